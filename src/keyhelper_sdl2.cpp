// keyhelper_sdl2.cpp -- input polling, demos and control bindings
#include "keyhelper_sdl2.h"

// ==== input polling, demos [foundation] ====
// ==== end input polling, demos [foundation] ====

// ==== control binding [menus] ====
// ==== end control binding [menus] ====
