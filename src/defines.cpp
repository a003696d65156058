// defines.cpp -- the constant tables: block types and planes, level names, monster kinds, sine tables
#include "defines.h"

// ==== blocks, levels, sine [world] ====
// ==== end blocks, levels, sine [world] ====

// ==== monster kinds [actors] ====
// ==== end monster kinds [actors] ====
