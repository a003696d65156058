// boss.h -- the giant chicken Flibbo of the last level
#ifndef BOSS_H
#define BOSS_H

#include "game.h"

struct SDL_Surface;

// boss_state values
const int kBossInactive = 0;   // every level but the boss level
const int kBossWaiting = 2;    // waits at its start until the hero comes near
const int kBossCircling = 3;   // flies its route and drops runners
const int kBossAttacking = 4;  // dives at the hero to bite

extern int boss_state;             // kBoss* state, 0 inactive
extern int bossEnergy;             // 100 at every attempt, -10 per hit; 0 wins the level
extern SDL_Surface *boss_surface;  // picture sheet "boss": 7 columns x 2 rows of 32 x 32 frames
extern Monster bossMonster;        // x, y (top-left, level pixels), dx facing, tick timer, frame 0..15, life hit cooldown
extern int bossCircleIndex;        // current point of the route; kept across attempts

void boss_Init();                          // loads the sheet if missing, then bossReset
void bossReset();                          // inactive, full energy, default position (every attempt)
void bossSetState(int s);                  // boss_state = s
void bossSetStartPos(int x, int y);        // start position (top-left, level pixels)
void updateBoss(Figure *fig);              // one frame of the boss; nothing while inactive
// The sheet's picture counter (bossMonster.frame) steps once for each sheet picture a shown
// frame holds (every big escaping chicken, then the boss), in animateActors; drawing reads it.
void drawBoss();                           // draws the boss; nothing while inactive
void drawBigFlibbo(int state, int sx, int sy, int frame);  // sheet frame 0..15 at screen (sx, sy) as in that state

#endif
