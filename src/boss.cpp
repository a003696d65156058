// boss.cpp -- the giant chicken Flibbo of the last level
#include "boss.h"

#include "debug.h"
#include "defines.h"
#include "gfx_sdl2.h"
#include "gamestate.h"
#include "sound.h"

int boss_state;
int bossEnergy;
SDL_Surface *boss_surface;
Monster bossMonster;
int bossCircleIndex;

const int kBossSize = 32;           // pixels, the boss is a 32 x 32 box
const int kBossFullEnergy = 100;
const int kBossHitDamage = 10;      // ten hits win the level
const int kBossWakeDistance = 159;  // hero within this many pixels wakes the waiting boss
const int kBossBiteDamage = 29760;  // a fifth of a full hunger meter
const int kBossStep = 2;            // pixels per frame on each axis
const int kHeroHurtFrames = 100;
const int kEggKind = MON_RUNNER;    // the runners it drops

// The route, as positions of the boss's top-left corner, ended by (-1, -1). All even, as the
// boss moves in steps of 2: from an odd start it never meets a point exactly and hovers there.
struct RoutePoint {
    int x, y;
};
static const RoutePoint KCirclePoints[] = {
    {   8, 144 },  // bottom left
    {   8,  80 },  // top left
    { 224,  80 },  // top right
    { 224, 144 },  // bottom right
    {  -1,  -1 },  // end: back to the first point
};

void boss_Init() {
    if (!boss_surface)
        boss_surface = loadGFX("boss", 1, 255, 0, 255);
    bossReset();
}

void bossReset() {
    boss_state = kBossInactive;
    bossEnergy = kBossFullEnergy;
    bossMonster.x = 256;
    bossMonster.y = 176;
    bossMonster.dx = 1;
    bossMonster.tick = 0;
    bossMonster.life = 0;
}

void bossSetState(int s) {
    boss_state = s;
}

void bossSetStartPos(int x, int y) {
    bossMonster.x = x;
    bossMonster.y = y;
}

static void waitStep(Monster *b, int e) {
    if (e >= -kBossWakeDistance && e <= kBossWakeDistance) {
        boss_state = kBossAttacking;
        b->tick = 0;
    }
    if (e < 0)
        b->dx = 1;
    else if (e > 0)
        b->dx = -1;
}

static void circleStep(Monster *b, int bx, int by, int fy, int e) {
    // 1. Close to the hero: an even chance to dive at it, unless still recovering from a hit.
    int dy = by - fy;
    if (dy >= -31 && dy <= 31 && e >= -31 && e <= 31) {
        if ((gameRandom() & 31) <= 15 && b->life == 0) {
            boss_state = kBossAttacking;
            b->tick = 1;
        }
    }

    // 2. Fly towards the current route point; on it, aim at the next one.
    const RoutePoint *p = &KCirclePoints[bossCircleIndex];
    if (bx == p->x && by == p->y) {
        bossCircleIndex++;
        if (KCirclePoints[bossCircleIndex].x == -1)
            bossCircleIndex = 0;
    } else {
        if (bx > p->x) {
            b->x -= kBossStep;
            b->dx = -1;
        } else if (bx < p->x) {
            b->x += kBossStep;
            b->dx = 1;
        }
        if (by > p->y)
            b->y -= kBossStep;
        else if (by < p->y)
            b->y += kBossStep;
    }

    // 3. The egg timer: while it runs, 2 chances in 128 per frame to drop a runner.
    if (b->tick == 0) {
        b->tick = 1 + (gameRandom() & 511);
    } else {
        b->tick -= 1;
        if ((gameRandom() & 127) <= 1)
            startMonster(b->x + 8, b->y + kBossSize - 1, kEggKind);
    }
}

static void attackStep(Monster *b, Figure *fig, int bx, int by, int fx, int fy, int e) {
    // 1. Creep to the height where its beak meets the hero (16 pixels above the hero's top).
    if (by >= fy - 15) {
        if ((gameRandom() & 7) <= 1)
            b->y -= kBossStep;
    } else if (by <= fy - 17) {
        if ((gameRandom() & 7) <= 1)
            b->y += kBossStep;
    }

    // 2. Face the hero; the beak is the lower front corner.
    int hasBite = 1, mx = 0, my = b->y + kBossSize;
    if (e < 0) {
        b->dx = 1;
        mx = bx + kBossSize;
    } else if (e > 0) {
        b->dx = -1;
        mx = bx;
    } else {
        hasBite = 0;  // straight above or below the hero: no beak in reach
    }

    // 3. Chase; once over the hero the attack has 15 to 30 frames left.
    if (bx == fx) {
        if (b->tick == 0)
            b->tick = 15 + (gameRandom() & 15);
    } else {
        b->x += kBossStep * b->dx;
    }

    // 4. Bite.
    if (hasBite && fx < mx && mx <= fx + 15 && fy < my && my <= fy + 15 && fig->hurtTimer == 0) {
        fig->hurtTimer = kHeroHurtFrames;
        decreaseEnergy(kBossBiteDamage);
        playSFX(SFX_INJURE);
        boss_state = kBossCircling;
    }

    // 5. Attack timer.
    if (b->tick != 0) {
        b->tick -= 1;
        if (b->tick == 0)
            boss_state = kBossCircling;
    }
}

void updateBoss(Figure *fig) {
    if (boss_state == kBossInactive)
        return;
    Monster *b = &bossMonster;
    int bx = b->x, by = b->y;
    int fx = fig->x, fy = fig->y;
    int e = bx - fx;

    switch (boss_state) {
    case kBossWaiting:
        waitStep(b, e);
        break;
    case kBossCircling:
        circleStep(b, bx, by, fy, e);
        break;
    case kBossAttacking:
        attackStep(b, fig, bx, by, fx, fy, e);
        break;
    default:
        break;
    }

    // Hit test: only the hero's feet coming down on the top 8 pixels of its head count. Alive or
    // not does not matter, and the hero does not bounce off.
    if (b->life != 0) {
        if (b->life > 0)
            b->life -= 1;
        return;
    }
    if (fig->vy > 0 && fx >= b->x && fx <= b->x + 16 && fy >= b->y - 15 && fy <= b->y - 8) {
        b->tick = 0;
        boss_state = kBossCircling;
        bossEnergy -= kBossHitDamage;
        b->life = 63 + (gameRandom() & 63);
        playSFX(SFX_FLIBBO_ESCAPE);
        if (bossEnergy <= 0)
            fig->madeIt = LEVEL_EXIT;
    }
}

// Sheet column of the boss in a state at sheet frame 0..15: waiting 1, circling 2-3,
// attacking 3-4, blinking 6.
static int sheetColumn(int state, int frame) {
    const Monster *b = &bossMonster;
    if (b->life != 0 && frame > 8)
        return 6;
    switch (state) {
    case kBossWaiting:
        return 1;
    case kBossCircling:
        return 2 + frame / 8;
    case kBossAttacking:
        return 3 + frame / 8;
    default:
        return 1;
    }
}

static void drawSheetFrame(int state, int sx, int sy, int frame) {
    const Monster *b = &bossMonster;
    if (boss_surface && screen) {
        SDL_Rect src;
        src.x = sheetColumn(state, frame) * kBossSize;
        src.y = (b->dx < 0 ? 1 : 0) * kBossSize;  // row 0 faces right, row 1 left
        src.w = kBossSize;
        src.h = kBossSize;
        SDL_Rect dst;
        dst.x = sx;
        dst.y = sy;
        dst.w = kBossSize;
        dst.h = kBossSize;
        blitSurface(boss_surface, &src, screen, &dst);
    }
}

void drawBoss() {
    if (boss_state == kBossInactive)
        return;
    // The boss is the last sheet picture of a frame: its value is the one before the counter.
    drawSheetFrame(boss_state, bossMonster.x - step, bossMonster.y, (bossMonster.frame - 1) & 15);
}

void drawBigFlibbo(int state, int sx, int sy, int frame) {
    drawSheetFrame(state, sx, sy, frame & 15);
}
