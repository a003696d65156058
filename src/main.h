// main.h -- program entry, game loop and its state, level loading, level screen, save game, image catalogue
#ifndef MAIN_H
#define MAIN_H

// ==== start-up [foundation] ====
// ==== end start-up [foundation] ====

// ==== input entry: checkKey, isSpace [foundation] ====
// ==== end input entry: checkKey, isSpace [foundation] ====

// ==== image catalogue [gfx] ====
// ==== end image catalogue [gfx] ====

// ==== level loading [world] ====
// ==== end level loading [world] ====

// ==== game loop and state [world] ====
#include <cstdio>
int run(int testMode);                       // plays levels until the player quits from the title
void traceGameState(FILE *f, int header);    // appends the game-state columns to a trace line
// ==== end game loop and state [world] ====

// ==== level screen [world] ====
// ==== end level screen [world] ====

// ==== save game [menus] ====
// ==== end save game [menus] ====

#endif
