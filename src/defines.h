// defines.h -- the constant tables: block types and planes, level names, monster kinds, sine tables
#ifndef DEFINES_H
#define DEFINES_H

// ==== blocks, levels, sine [world] ====
const int kBlockImages = 280;   // block codes 0-239 and sprite frames 240-279 share one image list
const int kMapBlocks = 240;     // codes below this are map blocks with a type and a plane
const int kLevelCount = 35;     // level00 (title) .. level34 (boss)
const int kBossLevel = 34;      // the chicken's own arena
const int kSineSteps = 128;     // entries of sinusWave

// block types
const int BT_PASSABLE = 0;
const int BT_SOLID = 1;
const int BT_LETHAL = 2;
const int BT_LADDER = 3;

extern const int block_type[kBlockImages];        // BT_* of each block code
extern const int block_plan[kBlockImages];        // 1 = drawn in front of the actors, 0 = behind
extern const char *const levelNames[kLevelCount]; // archive entry names "level00".."level34"
// What a level is besides its map, one row per level in levelInfo.
enum LevelWorld { WORLD_MEADOW, WORLD_FOREST, WORLD_COAST, WORLD_CASTLE, kWorlds };
enum LevelRole {
    ROLE_TITLE,        // level 0: the title menu plays on its map
    ROLE_PLAIN,        // a chase that ends at the exit
    ROLE_LAST_CHASE,   // level 33: the tally announces the boss
    ROLE_BOSS,         // level 34: the fight ends it
};
struct LevelInfo {
    int world;         // LevelWorld: its ground and scenery
    int background;    // 1-4: bckground1..bckground4
    int music;         // module index of loadMusic
    int role;          // LevelRole
};
extern const LevelInfo levelInfo[kLevelCount];
int levelRole(int level);                         // its role; ROLE_PLAIN outside the table (the test map)
extern const int sinusWave[kSineSteps];           // 48 x sin(pi k / 127), pixels: float death, bobbing
extern const int trap[4];                         // images of the animated trap block 105
// ==== end blocks, levels, sine [world] ====

// ==== monster kinds [actors] ====
// The kinds of monster. The numbers are stored in maps' spawn rules, demos and traces: never
// renumber them.
enum MonsterKindId {
    MON_NONE = 0,          // no monster (a spawn code that places none); unknown kinds act like it
    MON_WALKER = 1,        // walks and falls; flattened when stomped
    MON_SPIKY = 2,         // spiky walker: cannot be stomped
    MON_BAT = 3,           // flies level; a stomp turns it into MON_STOMPED_BAT
    MON_STOMPED_BAT = 4,   // the short dying picture of a stomped bat
    MON_CRAWLER = 5,       // crawls along its track at a changing speed
    MON_FAST_WALKER = 6,   // walks at 2; a stomp stuns it
    MON_CHICKEN = 7,       // the chicken the hero chases
    MON_JUMPER = 8,        // jumps up out of its place at intervals
    MON_BOBBER = 9,        // bobbing spike on its track
    MON_RUNNER = 10,       // the runners the boss drops
    MON_BIG_CHICKEN = 11,  // the chicken's escape at a level's end
    kMonsterKinds          // table rows
};

// How a kind starts, moves and what its touch costs. Kinds outside the table act like row 0.
struct MonsterKind {
    int dx;             // starting step, pixels per frame (negative: left)
    int stompable;      // starting stompable: 1 a hero falling onto it stomps it
    int setsAux;        // 1: aux starts at startAux; 0: aux keeps what the entry held
    int startAux;       // starting aux when setsAux
    int startTick;      // starting tick
    int resetsFrame;    // 1: frame starts at 0; 0: frame keeps what the entry held
    int randomTimers;   // 1: life 255 + (rand & 1023), then aux 25 + (rand & 63)
    int stompScore;     // points for a stomp (the fast walker's first stomp only)
    int damage;         // energyLeft taken by a touch (full meter 148800)
    int falls;          // 1: pulled down by gravity
    int wallTest;       // 1: turns at walls and at the map's ends
    int groundTest;     // 1: turns where the ground ends ahead
    int homeRow;        // 1: walls and ground are tested at homeY, not y
};
extern const MonsterKind monsterKinds[kMonsterKinds];

// Pictures of an alarmed chicken while it looks round before running.
struct ChickenLook {
    int lastTick;  // the picture holds up to this tick
    int picture;   // block image
};
const int kChickenLooks = 6;
extern const ChickenLook chickenLooks[kChickenLooks];

// What a scanned map cell turns into.
struct SpawnCode {
    int code;      // map code met by the column scan
    int kind;      // monster kind placed, 0 none
    int chicken;   // 1: a chicken marker (placed only when the scan allows chickens)
    int after;     // code left in the cell afterwards
};
const int kSpawnCodes = 12;
extern const SpawnCode spawnCodes[kSpawnCodes];

// Monster pictures (block image numbers), indexed by (tick / 6) & 3.
extern const int blobbas[4];   // MON_WALKER walking
extern const int bat[4];       // MON_BAT
extern const int chicken[4];   // MON_CHICKEN fleeing

// Effect frame tables (map codes).
extern const int krack[16];       // types 1 and 2, index (type - 1) * 8 + count / 8
extern const int shine[5];        // type 5, index count / 2
extern const int newMonsters[4];  // kinds a type 11 effect may release

// Effect types: how many updates each runs and the code it leaves behind.
struct AnimType {
    int length;   // it finishes on the update whose count before it equals this
    int endCode;  // code written into the cell at the end (type 11 draws its outcome instead)
};
const int kAnimTypes = 13;                  // types 1..12; row 0 and 3, 4 are never started
extern const AnimType animTypes[kAnimTypes];
// ==== end monster kinds [actors] ====

#endif
