// defines.h -- the constant tables: block types and planes, level names, monster kinds, sine tables
#ifndef DEFINES_H
#define DEFINES_H

// ==== blocks, levels, sine [world] ====
// ==== end blocks, levels, sine [world] ====

// ==== monster kinds [actors] ====
// ==== end monster kinds [actors] ====

#endif
