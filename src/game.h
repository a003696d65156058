// game.h -- tile queries, column scan, tile rendering, the hero, monsters, platforms, effects, tally
#ifndef GAME_H
#define GAME_H

// ==== tile queries, scan, rendering [world] ====
// ==== end tile queries, scan, rendering [world] ====

// ==== hero [world] ====
// ==== end hero [world] ====

// ==== monsters, platforms, effects [actors] ====
// ==== end monsters, platforms, effects [actors] ====

// ==== level-complete tally [menus] ====
// ==== end level-complete tally [menus] ====

#endif
