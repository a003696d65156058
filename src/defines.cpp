// defines.cpp -- the constant tables: block types and planes, level names, monster kinds, sine tables
#include "defines.h"

// ==== blocks, levels, sine [world] ====
// Block type of every code, BT_*: one row per 20 codes (one row of the tile sheet).
// Codes 240-279 are sprite frames; the queries treat any code above 239 as solid without
// reading this table, the rows are only kept so that it covers the whole image list.
const int block_type[kBlockImages] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0-19
    1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 20-39
    1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 40-59
    0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, // 60-79
    1, 1, 1, 1, 0, 0, 1, 2, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, // 80-99
    1, 1, 1, 1, 0, 2, 0, 0, 3, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, // 100-119
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 120-139
    2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 140-159
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 160-179
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 180-199
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 200-219
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 220-239
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 240-259
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 260-279
};
static_assert(sizeof(block_type) / sizeof(block_type[0]) == kBlockImages, "one type per image");

// Drawing plane of every code: 1 in front of the actors (tree tops, railings, water surface), 0 behind.
const int block_plan[kBlockImages] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0-19
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 20-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 40-59
    1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 60-79
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, // 80-99
    0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, // 100-119
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 120-139
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 140-159
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 160-179
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 180-199
    0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 200-219
    0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 220-239
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 240-259
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 260-279
};
static_assert(sizeof(block_plan) / sizeof(block_plan[0]) == kBlockImages, "one plane per image");

// Level names by number: 0 the title backdrop, 1-33 played in order, 34 the boss arena.
const char *const levelNames[kLevelCount] = {
    "level00", "level01", "level02", "level03", "level04", "level05", "level06",
    "level07", "level08", "level09", "level10", "level11", "level12", "level13",
    "level14", "level15", "level16", "level17", "level18", "level19", "level20",
    "level21", "level22", "level23", "level24", "level25", "level26", "level27",
    "level28", "level29", "level30", "level31", "level32", "level33", "level34",
};
static_assert(sizeof(levelNames) / sizeof(levelNames[0]) == kLevelCount, "one name per level");

// Worlds: meadow 1-3, 11-13, 25-28; forest 7-10, 14-17, 21-24, 29-31; coast 4-6, 18-20; castle
// 32-34; the title plays in the forest. A world has one background; the tune changes every
// four levels, 33 and 34 sharing the last.
const LevelInfo levelInfo[kLevelCount] = {
    //  world         bg  music role
    { WORLD_FOREST, 2, 0, ROLE_TITLE       },  // level00
    { WORLD_MEADOW, 1, 1, ROLE_PLAIN       },  // level01
    { WORLD_MEADOW, 1, 1, ROLE_PLAIN       },  // level02
    { WORLD_MEADOW, 1, 1, ROLE_PLAIN       },  // level03
    { WORLD_COAST,  3, 1, ROLE_PLAIN       },  // level04
    { WORLD_COAST,  3, 2, ROLE_PLAIN       },  // level05
    { WORLD_COAST,  3, 2, ROLE_PLAIN       },  // level06
    { WORLD_FOREST, 2, 2, ROLE_PLAIN       },  // level07
    { WORLD_FOREST, 2, 2, ROLE_PLAIN       },  // level08
    { WORLD_FOREST, 2, 3, ROLE_PLAIN       },  // level09
    { WORLD_FOREST, 2, 3, ROLE_PLAIN       },  // level10
    { WORLD_MEADOW, 1, 3, ROLE_PLAIN       },  // level11
    { WORLD_MEADOW, 1, 3, ROLE_PLAIN       },  // level12
    { WORLD_MEADOW, 1, 4, ROLE_PLAIN       },  // level13
    { WORLD_FOREST, 2, 4, ROLE_PLAIN       },  // level14
    { WORLD_FOREST, 2, 4, ROLE_PLAIN       },  // level15
    { WORLD_FOREST, 2, 4, ROLE_PLAIN       },  // level16
    { WORLD_FOREST, 2, 5, ROLE_PLAIN       },  // level17
    { WORLD_COAST,  3, 5, ROLE_PLAIN       },  // level18
    { WORLD_COAST,  3, 5, ROLE_PLAIN       },  // level19
    { WORLD_COAST,  3, 5, ROLE_PLAIN       },  // level20
    { WORLD_FOREST, 2, 6, ROLE_PLAIN       },  // level21
    { WORLD_FOREST, 2, 6, ROLE_PLAIN       },  // level22
    { WORLD_FOREST, 2, 6, ROLE_PLAIN       },  // level23
    { WORLD_FOREST, 2, 6, ROLE_PLAIN       },  // level24
    { WORLD_MEADOW, 1, 7, ROLE_PLAIN       },  // level25
    { WORLD_MEADOW, 1, 7, ROLE_PLAIN       },  // level26
    { WORLD_MEADOW, 1, 7, ROLE_PLAIN       },  // level27
    { WORLD_MEADOW, 1, 7, ROLE_PLAIN       },  // level28
    { WORLD_FOREST, 2, 8, ROLE_PLAIN       },  // level29
    { WORLD_FOREST, 2, 8, ROLE_PLAIN       },  // level30
    { WORLD_FOREST, 2, 8, ROLE_PLAIN       },  // level31
    { WORLD_CASTLE, 4, 8, ROLE_PLAIN       },  // level32
    { WORLD_CASTLE, 4, 9, ROLE_LAST_CHASE  },  // level33
    { WORLD_CASTLE, 4, 9, ROLE_BOSS        },  // level34
};
static_assert(sizeof(levelInfo) / sizeof(levelInfo[0]) == kLevelCount, "one row per level");

int levelRole(int level) {
    return level >= 0 && level < kLevelCount ? levelInfo[level].role : ROLE_PLAIN;
}

// Half a sine period in 128 steps, 0 at both ends and 48 pixels in the middle.
const int sinusWave[kSineSteps] = {
     0,  1,  2,  4,  5,  6,  7,  8,  9, 11, 12, 13, 14, 15, 16, 17, // 0-15
    19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 32, 33, // 16-31
    34, 35, 36, 37, 37, 38, 39, 39, 40, 41, 41, 42, 43, 43, 44, 44, // 32-47
    45, 45, 45, 46, 46, 46, 47, 47, 47, 47, 48, 48, 48, 48, 48, 48, // 48-63
    48, 48, 48, 48, 48, 48, 47, 47, 47, 47, 46, 46, 46, 45, 45, 45, // 64-79
    44, 44, 43, 43, 42, 41, 41, 40, 39, 39, 38, 37, 37, 36, 35, 34, // 80-95
    33, 32, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, // 96-111
    17, 16, 15, 14, 13, 12, 11,  9,  8,  7,  6,  5,  4,  2,  1,  0, // 112-127
};
static_assert(sizeof(sinusWave) / sizeof(sinusWave[0]) == kSineSteps, "one value per step");

// The trap block 105 opens and closes: two phases closed (image 87), two open (105).
const int trap[4] = { 87, 87, 105, 105 };
// ==== end blocks, levels, sine [world] ====

// ==== monster kinds [actors] ====
// Touches take a fifth (29760) or a half (74400) of the full hunger meter (148800).
const MonsterKind monsterKinds[kMonsterKinds] = {
    //dx stomp setAux aux tick frame0 random score damage falls wall ground home
    { -1,  0,    0,    0,   0,   0,     0,      0,   29760,  0,    1,   0,     0 },  // 0 unknown kind
    { -1,  1,    0,    0,   0,   0,     0,     20,   29760,  1,    1,   1,     0 },  // 1 walker
    { -1,  0,    0,    0,   0,   0,     0,      0,   29760,  1,    1,   1,     0 },  // 2 spiky walker
    { -1,  1,    0,    0,   0,   0,     0,     20,   74400,  0,    1,   0,     0 },  // 3 bat
    { -1,  0,    0,    0,   0,   0,     0,      0,   29760,  0,    1,   0,     0 },  // 4 stomped bat (made from a bat with dx 0)
    { -1,  0,    0,    0,   0,   0,     0,      0,   29760,  0,    1,   0,     0 },  // 5 crawler
    { -2,  1,    1,   -2,   0,   0,     0,     20,   74400,  1,    1,   1,     0 },  // 6 fast walker
    {  0,  1,    1,    0,   0,   0,     0,      0,   29760,  0,    0,   0,     0 },  // 7 chicken (not hurt by a stomp)
    {  0,  0,    0,    0,  -1,   0,     0,      0,   29760,  0,    1,   1,     0 },  // 8 jumper: odd ticks in its first jump
    { -1,  0,    0,    0,   0,   0,     0,      0,   29760,  0,    1,   1,     1 },  // 9 bobbing spike
    { -1,  1,    0,    0,   0,   0,     1,      0,   29760,  1,    1,   0,     0 },  // 10 boss's runner: removed, no points
    {  0,  0,    0,    0,   0,   1,     0,      0,   29760,  0,    0,   1,     0 },  // 11 big chicken escaping
};
static_assert(sizeof(monsterKinds) / sizeof(monsterKinds[0]) == kMonsterKinds, "one row per kind");

const ChickenLook chickenLooks[kChickenLooks] = {
    {  9, 79 },
    { 39, 78 },
    { 44, 79 },
    { 49, 78 },
    { 54, 79 },
    { 0x7FFFFFFF, 78 },  // then it waits to run
};
static_assert(sizeof(chickenLooks) / sizeof(chickenLooks[0]) == kChickenLooks, "look table size");

const SpawnCode spawnCodes[kSpawnCodes] = {
    //code kind          chicken after
    {   9, MON_WALKER,      0,    0 },  // walker
    {  13, MON_SPIKY,       0,    0 },  // spiky walker
    {  33, MON_BAT,         0,    0 },  // bat
    {  53, MON_CRAWLER,     0,  162 },  // crawler, leaves its track
    {  67, MON_FAST_WALKER, 0,    0 },  // fast walker
    { 121, MON_FAST_WALKER, 0,    0 },  // fast walker (right-facing picture)
    {  77, MON_CHICKEN,     1,    0 },  // chicken
    {  79, MON_CHICKEN,     1,    0 },  // chicken on the level end (normally taken by the loader)
    {  78, MON_BIG_CHICKEN, 1,    0 },  // big chicken escape
    { 140, MON_BOBBER,      0,  162 },  // bobbing spike, leaves its track
    { 210, MON_JUMPER,      0,    0 },  // jumper
    {  87, MON_NONE,        0,   86 },  // trap cell becomes its resting block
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
const int newMonsters[4] = { MON_WALKER, MON_BAT, MON_FAST_WALKER, MON_SPIKY };

const AnimType animTypes[kAnimTypes] = {
    //len end
    {  0,   0 },  // 0 (never started: ends at once)
    { 40,   0 },  // 1 breaking brick
    { 40,   0 },  // 2 crumbling ground
    {  0,   0 },  // 3 (never started)
    {  0,   0 },  // 4 (never started)
    {  8,  20 },  // 5 sparkle of a bumped block
    {  4,  69 },  // 6 gate closing behind the hero
    { 15,  19 },  // 7 checkpoint flag going up
    {  0,   0 },  // 8 collected item vanishes at once
    { 15,   0 },  // 9 speed boost block
    { 15,  42 },  // 10 food block
    { 15,   0 },  // 11 surprise block
    { 31, 104 },  // 12 goal block
};
static_assert(sizeof(animTypes) / sizeof(animTypes[0]) == kAnimTypes, "one row per effect type");
// ==== end monster kinds [actors] ====
