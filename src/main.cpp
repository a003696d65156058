// main.cpp -- program entry, game loop and its state, level loading, level screen, save game, image catalogue
#include "main.h"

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
// Temporary until the game loop lands: the program ends after the intro screens.
int run(int testMode) { return 0; }
// Extra trace columns of the game state; header != 0 asks for the column names.
void traceGameState(FILE *f, int header) {}
// ==== end game loop and state [world] ====

// ==== level screen [world] ====
// ==== end level screen [world] ====

// ==== save game [menus] ====
// ==== end save game [menus] ====
