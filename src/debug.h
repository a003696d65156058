// debug.h -- the fatal-error routine and the cheat matcher
#ifndef DEBUG_H
#define DEBUG_H

// ==== error [foundation] ====
// ==== end error [foundation] ====

// ==== cheats [menus] ====
// ==== end cheats [menus] ====

#endif
