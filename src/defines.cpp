// defines.cpp -- the constant tables: block types and planes, level names, monster kinds, sine tables
#include "defines.h"

// ==== blocks, levels, sine [world] ====
// ==== end blocks, levels, sine [world] ====

// ==== monster kinds [actors] ====
// A fifth (29760) or a half (74400) of the full hunger meter (148800).
const int monsterDamage[kMonsterKinds] = {
    0,      // 0 (unused)
    29760,  // 1 walker
    29760,  // 2 spiky walker
    74400,  // 3 bat
    29760,  // 4 dying bat (harmless: dx 0)
    29760,  // 5 crawler
    74400,  // 6 fast walker
    29760,  // 7 chicken
    29760,  // 8 jumper
    29760,  // 9 bobbing spike
    29760,  // 10 boss runner
    29760,  // 11 big chicken
};
static_assert(sizeof(monsterDamage) / sizeof(monsterDamage[0]) == kMonsterKinds, "one damage per kind");

const SpawnCode spawnCodes[kSpawnCodes] = {
    //code kind chicken after
    {   9,  1,  0,    0 },  // walker
    {  13,  2,  0,    0 },  // spiky walker
    {  33,  3,  0,    0 },  // bat
    {  53,  5,  0,  162 },  // crawler, leaves its track
    {  67,  6,  0,    0 },  // fast walker
    { 121,  6,  0,    0 },  // fast walker (right-facing picture)
    {  77,  7,  1,    0 },  // chicken
    {  79,  7,  1,    0 },  // chicken on the level end (normally taken by the loader)
    {  78, 11,  1,    0 },  // big chicken escape
    { 140,  9,  0,  162 },  // bobbing spike, leaves its track
    { 210,  8,  0,    0 },  // jumper
    {  87,  0,  0,   86 },  // trap cell becomes its resting block
    {   0,  0,  0,    0 },  // end of table (code 0 is never a spawner)
};
static_assert(sizeof(spawnCodes) / sizeof(spawnCodes[0]) == kSpawnCodes, "spawn table size");

const int blobbas[4] = { 9, 10, 11, 10 };
const int bat[4] = { 33, 57, 34, 57 };
const int chicken[4] = { 78, 79, 78, 79 };

const int krack[16] = {
    200, 201, 202, 203, 0, 0, 0, 0,  // type 1: breaking brick
    180, 181, 182, 183, 0, 0, 0, 0,  // type 2: crumbling ground
};
const int shine[5] = { 80, 100, 120, 20, 20 };
const int newMonsters[4] = { 1, 3, 6, 2 };
// ==== end monster kinds [actors] ====
