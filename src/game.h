// game.h -- tile queries, column scan, tile rendering, the hero, monsters, platforms, effects, tally
#ifndef GAME_H
#define GAME_H

// ==== tile queries, scan, rendering [world] ====
#include <SDL2/SDL.h>

#include "gamestate.h"

const int kMapRows = 15;        // cells per column: 15 x 16 = the 240-pixel play area
const int kCell = 16;           // pixels per map cell edge
const int kViewWidth = 320;     // map pixels visible at once

struct MapCell {
    int block;                  // block code; the game may write codes above 255 (596: shown block 84)
    int phase;                  // 0-31, random per cell, desynchronises animated blocks
};

extern MapCell *mapData;        // mapLength x 15 cells, column-major (index = column x 15 + row)
extern int mapLength;           // map width in columns

int getBlockAtPos(int x, int y);                     // block code at a map pixel, 0 outside
int isSolidBlock(int code, int ladderSolid);         // codes > 239 are always solid
int isSolidPos(int x, int y, int ladderSolid);       // map ends are walls, above = row 0, below = open
int isSolidPosInMap(int x, int y, int ladderSolid);  // like isSolidPos but outside the map is open
int isLadderBlock(int x, int y);                     // 1 on a ladder cell
int isLeathalPos(int x, int y);                      // 1 on a lethal cell (spikes, traps)
void setBlock(int column, int row, int code);        // ignored outside the map
// Called after every setBlock with the cell's index (column x 15 + row); null in the game.
// Tools that step copies of a level use it to learn which cells a frame changed.
extern void (*blockWritten)(int cell);
void tileScan(int x, int spawnAll);                  // brings the column holding x to life
void drawTiles(int tick, int plane);                 // visible cells of one plane (0 back, 1 front)
void drawLoop(SDL_Surface *image, int offset);       // tiles the screen with image, shifted left
void drawBlock(int x, int y, int code);              // blocks[code] at map position (x, y)
void drawWBlock(int x, int y, int frame, int k);     // water frame 0-3, k 0 for 160, 1 for 161
// ==== end tile queries, scan, rendering [world] ====

// ==== hero [world] ====
#include <libmodplug/modplug.h>

// The hero: a 16 x 16 box at (x, y). One record lives in the game loop and is passed by pointer.
struct Figure {
    int x;            // left edge, map pixels
    int y;            // top edge, pixels (may leave 0..239 above the screen or in a hole)
    int xHalf;        // x in half pixels; horizontal movement works on it, x = xHalf >> 1
    int deathX;       // x at the moment of death; the floating death sways around it
    int vy;           // vertical speed, quarter pixels per frame (+ down); 8 = resting
    int fallTicks;    // frames since the fall or jump began, 0 after landing
    int animTick;     // walk, climb and death animation counter
    int waitTicks;    // alive: idle frames; dead: frames the loop still waits
    int sprite;       // image index in blocks
    int active;       // 1 while in the level (alive or dying)
    int dying;        // DeathKind: DEATH_NONE while alive
    int madeIt;       // LevelResult: LEVEL_PLAYING until the level is done
    int jumpHeld;     // 1 from a jump start until jump is released
    int bounce;       // 1 when a monster was stomped this frame
    int onGate;       // 1 while standing in a gate block
    int gateX;        // pixel x of that gate cell
    int gateY;        // pixel y of that gate cell
    int platform;     // index into platforms carrying the hero, -1 none
    int starsEaten;   // food eaten since the last toilet visit
    int boostTimer;   // frames of speed boost left
    int hurtTimer;    // frames of invulnerability left after a hit
    int toiletTicks;  // frame counter of the fart and toilet sequences
    int toiletState;  // ToiletState
    int speed;        // half pixels per frame: 3 walk, 4 fast, 2 in front of a wall
    int deathSound;   // mixer channel of the hole or enemy death sound, -1 none yet
};

// Figure::dying: how the hero leaves the level.
enum DeathKind {
    DEATH_NONE = 0,       // alive
    DEATH_FLOAT = 1,      // floats away (a monster, hunger, a fall, eating too much)
    DEATH_SQUASHED = 2,   // under a lift or the boss
    DEATH_SPIKED = 3,     // spikes and traps
    DEATH_DROWNED = 4,    // out of breath
};
// Figure::toiletState
enum ToiletState {
    TOILET_NONE = 0,      // walking as usual
    TOILET_FARTING = 1,   // the fart picture over the walk
    TOILET_SITTING = 2,   // on the toilet: still, untouchable
};
// Figure::madeIt: how the level ended.
enum LevelResult {
    LEVEL_PLAYING = 0,
    LEVEL_EXIT = 1,       // the exit door or end column, or the boss beaten
    LEVEL_GOAL = 2,       // the goal block's effect finished (the warp bonus)
    LEVEL_SKIPPED = 3,    // the skip-level cheat
};
// Digestion: food eaten since the last toilet visit.
const int kBellyFullWarning = 16;   // the belly rumbles, the full-bellied look begins
const int kBellyFart = 18;          // the hero farts
const int kBellyBurst = 20;         // eating this much kills

// death causes of killFigure besides text entries of translation
const int KILL_REMOVE = 65535;  // take the hero out of the level (title), no death
const int KILL_SPIKES = 0;
const int KILL_SQUASH = 2;
const int KILL_DROWN = -1;
const int KILL_OVEREAT = -3;

const int kEnergyFull = 148800; // energyLeft of a full hunger meter
const int kAirFull = 1500;      // airLeft of full breath, frames

extern int last_right;          // 1 while the hero heads right (held or gliding)
extern int last_left;           // 1 while the hero heads left

void placeFigure(Figure *fig, int x, int y);  // starts an attempt standing at (x, y)
void killFigure(Figure *fig, int cause);      // starts a death; nothing while dying
void setDeath(int cause);                     // death message: text entry, or < 0 the poo picture
int haveMadeit(Figure *fig);                  // active and madeIt
int isActive(Figure *fig);                    // alive, in play and not on the toilet
int isWet(Figure *fig);                       // centre point in water
int onLadder(Figure *fig, int dy);            // at a ladder when shifted down by dy pixels
void drawFigure(Figure *fig);
// One frame of the hero: movement, level blocks, scrolling, toilet and death steps.
// step is the scroll position; music and savedTempo restore the tempo when a boost ends.
void walk(Figure *fig, int left, int right, int up, int jump, int crawl, int step,
          ModPlugFile *music, int savedTempo);

void addLife();                   // +1 life up to 99, with "1up"
void addScore(int n);             // capped at 99999
void decreaseEnergy(int n);       // not below 0
void increaseEnergy(int n);       // capped at kEnergyFull
void eatStar(Figure *fig);        // score and digestion of one food item

void moveForward(int n);          // scroll right n pixels, scanning the column beyond the edge
void moveBackward(int n);         // scroll left n pixels, scanning the column behind the edge
// ==== end hero [world] ====

// ==== monsters, platforms, effects [actors] ====
// The hero's record (Figure) is declared in the hero section above.

// One creature of the level other than the hero and the boss. Every field is in pixels or frames.
struct Monster {
    int x;          // level x of the left edge, pixels
    int y;          // top edge, pixels, 0 = top of the 240-pixel playfield
    int homeY;      // y where it was placed; kinds 7, 8 and 9 move relative to it
    int dx;         // horizontal step, pixels per frame, negative = left, 0 = standing
    int aux;        // kind 6: direction kept while stunned; 7: alarm state; 8: facing; 10: tick of next turn
    int fall;       // fall counter: y grows by fall / 3 per frame while falling; 3 after landing
    int tick;       // frame counter (kind 8 counts by 2)
    int kind;       // 1..11
    int frame;      // picture selector of kinds 8 (0..2) and 11 (0 small, 1/2 big)
    int active;     // non-zero while the entry is in use
    int stompable;  // non-zero: a hero falling onto it stomps it instead of being hurt
    int life;       // kind 10: frames left; kind 6: times stomped
};

const int kMaxMonsters = 32;    // size of monst; a full table refuses new monsters silently
extern Monster monst[kMaxMonsters];  // the level's monsters, free entries have active 0

void setMonster(int m, int x, int y, int kind);  // fills entry m as a new monster of that kind at (x, y)
int startMonster(int x, int y, int kind);        // first free entry: 1 placed, 0 table full
void killMonsters();                             // frees all 32 entries
// The spawn rule for one map cell, called by the column scans for each row of a scanned column:
// (x, y) is the scan's level x and the row's y (row * 16). spawnAll 0 erases the chicken codes
// 77-79 without placing anything (level start behind the view, and the backward scan); with
// spawnAll 1 they place the chicken, or on level 34 set the boss's start position to (x, y - 16).
void spawnMonsterAt(int x, int y, int spawnAll);
void updateMonsters(Figure *fig);                // one frame of every active monster
void drawMonsters();                             // draws the active monsters, index order; reads only

// A one-tile lift shuttling up and down its column.
struct Platform {
    int x;      // level x of the left edge, multiple of 16
    int y;      // top edge, pixels
    int dy;     // vertical step per frame: +1 down, -1 up
    int frame;  // picture counter 0..15, advanced once per shown frame by animateActors
};

const int kMaxPlatforms = 64;              // a level makes at most this many platforms
extern Platform platforms[kMaxPlatforms];  // the level's platforms, entries 0..pcount-1
extern int pcount;                         // number of platforms in use

void updatePlatforms(Figure *fig);  // moves every platform one step, sets fig->platform, crushes
void drawPlatforms();               // draws every platform; reads only
// Once for every shown level frame, the world moving or frozen (start freeze, pause, tally,
// game over, name entry), before it is drawn: the chicken's own timers (the calm chicken's hop,
// the alarmed chicken's flight after 85 frames) and the platforms' picture counters.
void animateActors();

// A short change of one map cell (crumbling, sparkle, blinking bonus block).
struct Anim {
    int x;       // level x of the cell, multiple of 16
    int y;       // y of the cell, multiple of 16
    int count;   // frames since the effect (re)started
    int type;    // effect type 1..12
    int active;  // non-zero while in use
};

const int kMaxAnims = 16;        // size of aos; a full table refuses new effects silently
extern Anim aos[kMaxAnims];      // running effects

// Result bits of updateAnims.
const int kAnimBoostDone = 1;    // a type 9 effect (speed boost block) finished this frame
const int kAnimGoalDone = 2;     // a type 12 effect (goal block) finished this frame

int startAnim(int x, int y, int type);      // 1 started in a free entry; 0 restarted or table full
int isAnimStarted(int x, int y, int type);  // 1 if an effect of that type runs on that cell
int updateAnims();                          // one frame of every effect; returns kAnim* bits
void killAnims();                           // stops every effect (game start and every level start)
// ==== end monsters, platforms, effects [actors] ====

// ==== level-complete tally [menus] ====
void showMadeIt(Figure *hero);   // the level-complete tally over the frozen level; adds the bonuses
// ==== end level-complete tally [menus] ====

#endif
