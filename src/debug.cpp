// debug.cpp -- the fatal-error routine and the cheat matcher
#include "debug.h"

// ==== error [foundation] ====
// ==== end error [foundation] ====

// ==== cheats [menus] ====
// ==== end cheats [menus] ====
