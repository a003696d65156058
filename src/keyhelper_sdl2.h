// keyhelper_sdl2.h -- input polling, demos and control bindings
#ifndef KEYHELPER_SDL2_H
#define KEYHELPER_SDL2_H

// ==== input polling, demos [foundation] ====
// ==== end input polling, demos [foundation] ====

// ==== control binding [menus] ====
// ==== end control binding [menus] ====

#endif
