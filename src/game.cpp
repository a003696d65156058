// game.cpp -- tile queries, column scan, tile rendering, the hero, monsters, platforms, effects, tally
#include "game.h"

// ==== tile queries, scan, rendering [world] ====
#include "defines.h"
#include "gfx_sdl2.h"

MapCell *mapData = nullptr;
int mapLength = 0;
int step = 0;

// Cell of a map pixel; callers have checked that (x, y) lies inside the map.
static inline MapCell &cellAt(int x, int y) {
    return mapData[(x >> 4) * kMapRows + (y >> 4)];
}

int getBlockAtPos(int x, int y) {
    if (x < 0 || x >= mapLength * kCell || y < 0 || y > 239)
        return 0;
    return cellAt(x, y).block;
}

int isSolidBlock(int code, int ladderSolid) {
    // Codes above the map blocks (sprite frames, 596) are solid for everyone; negative ones too.
    if ((unsigned)code > (unsigned)(kMapBlocks - 1))
        return 1;
    int t = block_type[code];
    return t == BT_SOLID || (t == BT_LADDER && ladderSolid != 0);
}

int isSolidPos(int x, int y, int ladderSolid) {
    if (x < 0 || x >= mapLength * kCell)
        return 1;                       // the level's ends are walls
    if (y > 239)
        return 0;                       // open below the screen: holes are deadly, not floors
    if (y < 0)
        y = 0;                          // above the screen the top row continues upwards
    return isSolidBlock(cellAt(x, y).block, ladderSolid);
}

int isSolidPosInMap(int x, int y, int ladderSolid) {
    if (y < 0)
        y = 0;
    if (x < 0 || x >= mapLength * kCell || y > 239)
        return 0;
    return isSolidBlock(cellAt(x, y).block, ladderSolid);
}

int isLadderBlock(int x, int y) {
    if (x < 0 || x >= mapLength * kCell || y < 0 || y > 239)
        return 0;
    int code = cellAt(x, y).block;
    return code >= 0 && code < kMapBlocks && block_type[code] == BT_LADDER;
}

int isLeathalPos(int x, int y) {
    if (x < 0 || x >= mapLength * kCell || y < 0 || y > 239)
        return 0;
    int code = cellAt(x, y).block;
    return code >= 0 && code < kMapBlocks && block_type[code] == BT_LETHAL;
}

void (*blockWritten)(int cell) = nullptr;

void setBlock(int column, int row, int code) {
    if (row < 0 || row >= kMapRows || column < 0 || column >= mapLength)
        return;
    mapData[column * kMapRows + row].block = code;
    if (blockWritten)
        blockWritten(column * kMapRows + row);
}

// Every cell of the column goes through the monsters' spawn rule, which rewrites spawning codes,
// so scanning a column again (it happens once per scrolled pixel) creates nothing twice.
void tileScan(int x, int spawnAll) {
    if (x < 0 || x >= mapLength * kCell)
        return;
    for (int r = 0; r < kMapRows; r++)
        spawnMonsterAt(x, r * kCell, spawnAll);
}

void drawBlock(int x, int y, int code) {
    int sx = x - step;
    if (sx < -15 || sx > 319 || y < -15 || y > 239 || code < 0 || code >= kBlockCount)
        return;
    if (blocks[code])
        blitImage(blocks[code], sx, y, screen);
}

void drawWBlock(int x, int y, int frame, int k) {
    int sx = x - step;
    if (sx < -15 || sx > 319 || y < -15 || y > 239)
        return;
    SDL_Surface *img = wblocks[frame & (kWaterFrames - 1)][k & 1];
    if (img)
        blitImage(img, sx, y, screen);
}

// The food drink 41 swings back and forth over two rows of four images, 4 ticks per image.
static const int drinkCycle[16] = {
    206, 207, 208, 209,     // first row, forwards
    226, 227, 228, 229,     // second row, forwards
    229, 228, 227, 226,     // second row, back
    209, 208, 207, 206,     // first row, back
};

void drawTiles(int tick, int plane) {
    int t8 = tick >> 3;
    int firstColumn = step >> 4;
    for (int j = 0; j <= 20; j++) {
        int c = firstColumn + j;
        int sx = 16 * j - (step & 15);
        if (c < 0 || c >= mapLength || sx < -15 || sx > 319)
            continue;
        const MapCell *column = &mapData[c * kMapRows];
        for (int r = 0; r < kMapRows; r++) {
            int code = column[r].block;
            // Revealed codes like 596 draw in the plane of code & 511; anything beyond the table is
            // drawn behind the actors.
            int planeIndex = code & 511;
            int cellPlane = planeIndex < kBlockImages ? block_plan[planeIndex] : 0;
            if (cellPlane != plane)
                continue;
            int v = column[r].phase + tick;
            int image;
            switch (code) {
            case 160:
            case 161:
                drawWBlock(c * kCell, kCell * r, t8, code - 160);
                continue;
            case 127: case 147: image = 127 + 20 * (t8 & 1); break;
            case 167: case 168: image = 167 + (t8 & 1); break;
            case 42: image = 184 + ((v / 8) & 3); break;
            case 41: image = drinkCycle[(v / 4) & 15]; break;
            case 105: image = trap[(v / 16) & 3]; break;
            case 84: continue;                       // the hidden goal block stays invisible
            case 596: image = 84; break;             // ... until a bump reveals it
            default: image = code; break;
            }
            if (image <= 0 || image >= kBlockCount)
                continue;
            if (blocks[image])
                blitImage(blocks[image], sx, 16 * r, screen);
        }
    }
}

void drawLoop(SDL_Surface *image, int offset) {
    if (!image || image->w <= 0 || image->h <= 0)
        return;
    int w = image->w, h = image->h;
    int first = offset % w;
    if (first < 0)
        first += w;
    for (int y = 0; y < kScreenHeight; y += h) {
        int sh = (y + h > kScreenHeight) ? kScreenHeight - y : h;
        int x = 0;
        int sxStart = first;
        while (x < kScreenWidth) {
            SDL_Rect src = { sxStart, 0, w - sxStart, sh };
            SDL_Rect dst = { x, y, w - sxStart, sh };
            blitSurface(image, &src, screen, &dst);
            x += w - sxStart;
            sxStart = 0;
        }
    }
}
// ==== end tile queries, scan, rendering [world] ====

// ==== hero [world] ====
#include <cstring>
#include "debug.h"
#include "i18n.h"
#include "main.h"
#include "sound.h"

int last_right = 0;
int last_left = 0;

// Tuning, in the hero's units.
const int kJumpSpeed = -18;        // quarter pixels per frame: -5,-5,-4,... a 50-pixel apex in 18 frames
const int kHopSpeed = -7;          // stomp hop, about 10 pixels
const int kRestingVy = 8;          // vy after a landing: standing heroes land again every frame
const int kFallCapEarly = 11;      // vy cap during the first 50 frames of a fall
const int kFallCapLate = 12;       // vy cap afterwards: 3 pixels per frame
const int kLongFall = 50;          // frames of falling before the late cap and the landing sound
const int kSpeedFast = 4;          // half pixels per frame in the air, boosted or with the fast cheat
const int kSpeedSlow = 2;          // the last approach to a wall
const int kIdleLimit = 500;        // idle frames before the hero turns to face the viewer
const int kWalkCost = 40;          // energyLeft per frame of horizontal movement
const int kIdleCost = 20;          // energyLeft per frame standing or climbing
const int kJumpCost = 80;          // energyLeft per jump start
const int kDrinkEnergy = 3720;     // energyLeft from block 41
const int kDoughnutEnergy = 7440;  // energyLeft from block 42
const int kHoleSoundY = 224;       // below this y the hole sound starts
const int kHoleDeathY = 260;       // below this y the hero is lost
const int kToiletEnd = 192;        // frames of a toilet visit
const int kFartFrames = 48;        // frames of the fart animation (16 per image)
const int kMaxLives = 99;
const int kMaxScore = 99999;

// Blocks the hero reacts to.
const int BLOCK_EXIT = 58, BLOCK_GATE = 88, BLOCK_LIFE = 26, BLOCK_DRINK = 41, BLOCK_DOUGHNUT = 42;
const int BLOCK_TOILET = 169, BLOCK_CHECKPOINT = 17, BLOCK_CRUMBLE = 22, BLOCK_SCORE = 40;
const int BLOCK_SHINE = 20, BLOCK_BOOST = 81, BLOCK_GOAL = 84;

// Effect types the hero starts on map cells.
const int ANIM_CRACK = 1, ANIM_CRUMBLE = 2, ANIM_SHINE = 5, ANIM_GATE = 6, ANIM_FLAG = 7;
const int ANIM_PICKUP = 8;

// Toilet visit pictures by (frame counter >> 4): sit down, door closes, the long wait, door opens.
static const int toiletImages[kToiletEnd / 16] = {
    260, 261, 262, 263, 263, 263, 263, 263, 263, 263, 264, 265,
};
static_assert(sizeof(toiletImages) / sizeof(toiletImages[0]) == kToiletEnd / 16, "12 phases");

static int normalSpeed() { return cheatStruct[CHEAT_FAST] ? kSpeedFast : 3; }   // fast cheat
static int fullBelly(const Figure *fig) { return fig->starsEaten >= kBellyFullWarning || cheatStruct[CHEAT_FULL_BELLY]; }
static inline int inMapX(int x) { return x >= 0 && x < mapLength * kCell; }

// Ground under a foot: any code above the map blocks, solid or ladder; nothing below the screen.
static int firm(int px, int py) {
    if (!inMapX(px) || py > 239)
        return 0;
    if (py < 0)
        py = 0;
    int code = getBlockAtPos(px, py);
    if ((unsigned)code > (unsigned)(kMapBlocks - 1))
        return 1;
    return block_type[code] == BT_SOLID || block_type[code] == BT_LADDER;
}

static void setX(Figure *fig, int x) {
    fig->x = x;
    fig->xHalf = 2 * x;
}

void addLife() {
    if (lives > kMaxLives - 1)
        return;
    playSFX(SFX_ONE_UP);
    lives++;
}

void addScore(int n) {
    if (score > kMaxScore - 1)
        return;
    score += n;
    if (score > kMaxScore)
        score = kMaxScore;
}

void decreaseEnergy(int n) {
    energyLeft = n < energyLeft ? energyLeft - n : 0;
}

void increaseEnergy(int n) {
    energyLeft += n;
    if (energyLeft > kEnergyFull)
        energyLeft = kEnergyFull;
}

void setDeath(int cause) {
    if (cause < 0) {
        messageString[0] = 0;
        pooAction = 1;
        return;
    }
    snprintf(messageString, sizeof messageString, "%s", gameText(cause));
    pooAction = 0;
}

void placeFigure(Figure *fig, int x, int y) {
    fig->active = 1;
    fig->sprite = cheatStruct[CHEAT_FULL_BELLY] ? 241 : 24;
    fig->speed = normalSpeed();
    fig->x = x;
    fig->y = y;
    fig->xHalf = 2 * x;
    fig->deathSound = -1;
    fig->platform = -1;
    fig->dying = DEATH_NONE;
    fig->madeIt = LEVEL_PLAYING;
    fig->onGate = 0;
    fig->bounce = 0;
    fig->vy = 0;
    fig->jumpHeld = 0;
    fig->animTick = 0;
    fig->waitTicks = 0;
    fig->starsEaten = 0;
    fig->boostTimer = 0;
    fig->hurtTimer = 0;
    fig->toiletState = TOILET_NONE;
}

void killFigure(Figure *fig, int cause) {
    if (fig->dying)
        return;                         // the first cause of a frame decides
    if (cause == KILL_REMOVE) {
        fig->active = 0;
        fig->waitTicks = 0;
        return;
    }
    fig->vy = 0;
    fig->deathX = fig->x;
    fig->boostTimer = 0;
    fig->hurtTimer = 0;
    fig->animTick = -1;
    fig->speed = normalSpeed();
    fig->waitTicks = 0;
    if (cause == KILL_SPIKES) {
        fig->dying = DEATH_SPIKED;
        fig->waitTicks = 20;
    } else if (cause == KILL_SQUASH) {
        fig->dying = DEATH_SQUASHED;
        fig->waitTicks = 160;
        setDeath(cause);
    } else if (cause == KILL_DROWN) {
        fig->dying = DEATH_DROWNED;
    } else if (cause == KILL_OVEREAT || cause > 0) {
        fig->dying = DEATH_FLOAT;
        setDeath(cause);
    } else {
        fig->dying = DEATH_FLOAT;                 // fell out of the level: floats back up in silence
    }
}

int haveMadeit(Figure *fig) { return fig->active && fig->madeIt; }

int isActive(Figure *fig) { return fig->active && !fig->dying && fig->toiletState != TOILET_SITTING; }

int isWet(Figure *fig) {
    int cx = fig->x + 8, cy = fig->y + 8;
    if (!inMapX(cx) || cy < 0 || cy > 239)
        return 0;
    int code = getBlockAtPos(cx, cy);
    return code == 145 || code == 146 || (code >= 160 && code <= 168);
}

int onLadder(Figure *fig, int dy) {
    int px1 = fig->x + 4, px2 = fig->x + 11, py = fig->y + dy;
    if (px1 < 0)
        return 0;
    if (isLadderBlock(px1, py) && isLadderBlock(px2, py))
        return 1;
    return isLadderBlock(px1, py + 12) && isLadderBlock(px2, py + 12);
}

void drawFigure(Figure *fig) {
    if (!fig->active)
        return;
    // On a ladder every frame shows one of the two climbing pictures.
    int image = onLadder(fig, 0) ? 27 + ((fig->sprite >> 1) & 1) : fig->sprite;
    drawSprite(fig->x, fig->y, image);
}

void eatStar(Figure *fig) {
    addScore(10);
    fig->starsEaten++;
    switch (fig->starsEaten) {
    case kBellyFullWarning:             // the belly warns: time to find a toilet
        t2go = 120;
        playSFX(SFX_BELLY_NOISE);
        break;
    case kBellyFart:
        fig->toiletState = TOILET_FARTING;
        fig->toiletTicks = 0;
        playSFX(SFX_FART);
        break;
    case kBellyBurst:
        playSFX(SFX_FOOD_OVERKILL);
        if (!fig->dying)
            killFigure(fig, KILL_OVEREAT);
        break;
    default:
        break;
    }
}

void moveForward(int n) {
    for (int k = 0; k < n; k++) {
        if (step + kViewWidth < mapLength * kCell)
            step++;
        if (step + kViewWidth + 16 < mapLength * kCell)
            tileScan(step + kViewWidth + 16, 1);
    }
}

void moveBackward(int n) {
    for (int k = 0; k < n; k++) {
        if (step > 0)
            step--;
        int c = step - 16;
        if (c < 0 || c >= mapLength * kCell)
            continue;
        // Nothing chases the hero from behind: chicken markers met here just vanish.
        for (int r = 0; r < kMapRows; r++)
            spawnMonsterAt(c, r * kCell, 0);
    }
}

// One frame of the toilet visit; the hero sits still and spends no energy.
static void toiletStep(Figure *fig) {
    int c = ++fig->toiletTicks;
    if (c >= kToiletEnd) {
        fig->starsEaten = 0;
        fig->toiletState = TOILET_NONE;
        // A walking picture: the next frame's walk step turns it into a standing one.
        if (cheatStruct[CHEAT_FULL_BELLY])
            fig->sprite = last_right == 1 ? 242 : 246;
        else
            fig->sprite = last_right == 1 ? 5 : 1;
        return;
    }
    fig->sprite = toiletImages[c >> 4];
    if (c == 40 || c == 185)
        playSFX(SFX_CLOSE_DOOR);
    else if (c == 104)
        playSFX(SFX_FART);
    else if (c == 150)
        playSFX(SFX_OPEN_DOOR);
}

// One frame of the death animation; the end clears active and the game loop takes over.
static void deathStep(Figure *fig) {
    int t = ++fig->animTick;
    switch (fig->dying) {
    case 1:                             // float away, swaying 12 pixels each side, 64-frame period
        fig->y += fig->vy >> 4;
        fig->vy -= 1;
        setX(fig, fig->deathX + 12 - (sinusWave[(2 * t) & 126] >> 1));
        fig->sprite = 214 + ((t >> 2) % 3);
        if (t > 150)
            fig->active = 0;
        break;
    case 2:
        fig->sprite = 217 + ((t >> 4) % 3);
        if (t > 47)
            fig->active = 0;
        break;
    case 3:
        fig->sprite = 234 + ((t >> 3) % 6);
        if (t > 47)
            fig->active = 0;
        break;
    case 4:
        fig->sprite = 272 + ((t >> 4) & 7);
        if (t > 127)
            fig->active = 0;
        break;
    default:
        break;
    }
}

// Falling out of the bottom: the hole sound once per attempt, then the silent death.
static void bottomCheck(Figure *fig) {
    if (fig->y > kHoleSoundY && fig->deathSound == -1)
        fig->deathSound = playSFX(SFX_FALL_INTO_HOLE);
    if (fig->y > kHoleDeathY)
        killFigure(fig, -2);
}

// The reaction of the block hit from below at the hero's centre top.
static void bumpBlock(int px, int py) {
    int code = getBlockAtPos(px, py);
    int cx = px & ~15, cy = py & ~15;
    int type = 0;
    if (code == BLOCK_SCORE)
        type = ANIM_CRACK;
    else if (code == BLOCK_SHINE)
        type = ANIM_SHINE;
    else if (code >= BLOCK_BOOST && code <= BLOCK_GOAL)
        type = code - 72;               // boost 9, doughnut 10, prize 11, goal 12
    if (type && startAnim(cx, cy, type))
        playSFX(SFX_KLONK);
    if (code == BLOCK_SCORE)
        addScore(1);                    // every bump counts, even while it cracks
}

static void closeGate(Figure *fig) {
    if (startAnim(fig->gateX, fig->gateY, ANIM_GATE))
        playSFX(SFX_FOOT_GATE);
}

// Exit, spikes, gate, extra life, food, toilet, checkpoint; y lies in 0..239.
static void levelChecks(Figure *fig) {
    int x = fig->x, y = fig->y;

    // exit
    if (inMapX(x) && getBlockAtPos(x, y) == BLOCK_EXIT)
        fig->madeIt = LEVEL_EXIT;
    else if (endx != -1 && x > endx)
        fig->madeIt = LEVEL_EXIT;

    // spikes: a 2-pixel inset lets the hero brush their edges
    if (fig->boostTimer == 0 &&
        (isLeathalPos(x + 2, y + 2) || isLeathalPos(x + 13, y + 2) ||
         isLeathalPos(x + 13, y + 13) || isLeathalPos(x + 2, y + 13))) {
        killFigure(fig, KILL_SPIKES);
        playSFX(SFX_SPIKE_DEAD);
    }

    // gates close behind the hero: each can be passed once
    int gx = -1, gy = -1;
    if (getBlockAtPos(x, y + 8) == BLOCK_GATE) {
        gx = x & ~15;
        gy = (y + 8) & ~15;
    } else if (getBlockAtPos(x + 15, y + 8) == BLOCK_GATE) {
        gx = (x + 15) & ~15;
        gy = (y + 8) & ~15;
    }
    if (gx != -1) {
        if (!fig->onGate) {
            fig->onGate = 1;
        } else if (gx != fig->gateX || gy != fig->gateY) {
            closeGate(fig);
        }
        fig->gateX = gx;
        fig->gateY = gy;
    } else if (fig->onGate) {
        closeGate(fig);
        fig->onGate = 0;
    }

    // items at the centre
    int px = x + 8, py = y + 8;
    int cx = px & ~15, cy = py & ~15;
    int code = getBlockAtPos(px, py);
    if (code == BLOCK_LIFE) {
        if (startAnim(cx, cy, ANIM_PICKUP))
            addLife();
    }
    if (code == BLOCK_DRINK || code == BLOCK_DOUGHNUT) {
        increaseEnergy(code == BLOCK_DRINK ? kDrinkEnergy : kDoughnutEnergy);
        if (startAnim(cx, cy, ANIM_PICKUP))
            playSFX(code == BLOCK_DRINK ? SFX_DRINK : SFX_DOUGHNUT);
        eatStar(fig);
    }
    if (getBlockAtPos(px, py) == BLOCK_TOILET && fig->starsEaten > 0 && fig->toiletState == TOILET_NONE) {
        setX(fig, (x + 8) & ~15);
        fig->y = (y + 8) & ~15;
        t2go = 0;
        fig->toiletTicks = 0;
        fig->starsEaten = 0;
        fig->toiletState = TOILET_SITTING;
        playSFX(SFX_OPEN_DOOR);
    }

    // checkpoint under the feet: a lost life restarts here
    x = fig->x;
    y = fig->y;
    if (getBlockAtPos(x + 8, y + 14) == BLOCK_CHECKPOINT) {
        int fx = (x + 8) & ~15, fy = (y + 14) & ~15;
        setStart(fx, fy, 1);
        if (!isAnimStarted(fx, fy, ANIM_FLAG) && startAnim(fx, fy, ANIM_FLAG))
            playSFX(SFX_CHECKPOINT);
    }
}

// Head bump, then crumbling ground under the feet; y lies in 0..239.
static void headAndFeet(Figure *fig) {
    int x = fig->x, y = fig->y;
    int blocked = x < 0 || !inMapX(x + 15) || isSolidPos(x, y, 0) || isSolidPos(x + 15, y, 0);
    if (blocked || (fig->vy < 0 && getBlockAtPos(x + 8, y) == BLOCK_GOAL)) {
        if (inMapX(x + 8))
            bumpBlock(x + 8, y);
        fig->y = (y + 15) & ~15;
        fig->vy = kRestingVy;
    }

    y = fig->y;
    int code = getBlockAtPos(x + 8, y + 16);
    if (inMapX(x + 8) && code == BLOCK_CRUMBLE)
        startAnim((x + 8) & ~15, (y + 16) & ~15, ANIM_CRUMBLE);
    int noGround = y + 16 > 239 ||
                   (code >= 0 && code < kMapBlocks && block_type[code] != BT_SOLID &&
                    block_type[code] != BT_LADDER);
    if (noGround) {
        if (getBlockAtPos(x, y + 16) == BLOCK_CRUMBLE)
            startAnim(x & ~15, (fig->y + 16) & ~15, ANIM_CRUMBLE);
        if (getBlockAtPos(x + 15, fig->y + 16) == BLOCK_CRUMBLE)
            startAnim((x + 15) & ~15, (fig->y + 16) & ~15, ANIM_CRUMBLE);
    }
}

// Step 4: horizontal movement; returns bit 1 when the right branch ran, bit 2 the left one.
static int moveSideways(Figure *fig, int left, int right, int airborne, int viewStep) {
    int xfrac = fig->x & 15;
    int ran = 0;
    int held = left || right;
    if (held) {
        last_right = 0;
        last_left = 0;
    }
    int A = airborne;

    if (right || (!held && last_right == 1 && xfrac != 0)) {
        last_right = 1;
        ran |= 1;
        int x = fig->x, y = fig->y;
        if (isSolidPos(x + 16, y, A) || isSolidPos(x + 16, y + 15, A)) {
            setX(fig, (x + 7) & ~15);   // flush against the wall
        } else {
            if (fig->speed > kSpeedSlow && (isSolidPos(x + 17, y, A) || isSolidPos(x + 17, y + 15, A)))
                fig->speed = kSpeedSlow;
            fig->xHalf += fig->speed;
            fig->x = fig->xHalf >> 1;
            if (!right && (fig->x & 15) < xfrac)
                setX(fig, fig->x & ~15);  // a released key glides to the next cell boundary
        }
    } else if (!held) {
        last_right = 0;
    }

    if (left || (last_left == 1 && xfrac != 0)) {
        last_left = 1;
        ran |= 2;
        int x = fig->x, y = fig->y;
        if (x <= viewStep || isSolidPos(x - 1, y, A) || isSolidPos(x - 1, y + 15, A)) {
            setX(fig, (x + 7) & ~15);
        } else {
            if (fig->speed > kSpeedSlow && (isSolidPos(x - 2, y, A) || isSolidPos(x - 2, y + 15, A)))
                fig->speed = kSpeedSlow;
            fig->xHalf -= fig->speed;
            fig->x = fig->xHalf >> 1;
            if (!left && xfrac < (fig->x & 15))
                setX(fig, (fig->x + 7) & ~15);
        }
    } else {
        last_left = left;
    }
    return ran;
}

// Step 7: may the hero start a jump from where it is?
static int mayJump(Figure *fig) {
    int x = fig->x, y = fig->y;
    int ladder = onLadder(fig, 0);
    if (!inMapX(x))
        return ladder;
    int supported = firm(x, y + 16) || !inMapX(x + 15) || firm(x + 15, y + 16) ||
                    fig->bounce == 1 || fig->platform >= 0;
    if (!supported || ladder)
        return ladder;
    // head room: solid blocks refuse the jump, ladders above do not
    return !isSolidPos(x, y - 2, 0) && inMapX(x + 15) && !isSolidPos(x + 15, y - 2, 0);
}

static void climb(Figure *fig, int down) {
    fig->animTick++;
    fig->sprite = ((fig->animTick / 3) & 3) + 1;
    int x = fig->x;
    if (down) {
        int ny = fig->y + 2;
        fig->y = ny;
        if (!inMapX(x) || !inMapX(x + 15) || isSolidPos(x, ny + 16, 0) ||
            isSolidPos(x + 15, ny + 16, 0)) {
            fig->y = ny & ~15;          // reached the floor
            fig->vy = kRestingVy;
        } else {
            fig->vy = 0;
            if ((ny & 15) == 0)
                playSFX(SFX_LADDER_CLIMB);
        }
        return;
    }
    fig->speed = normalSpeed();
    int ny = fig->y - 2;
    fig->y = ny;
    if (inMapX(x) && isSolidPos(x, ny, 0) && !isSolidPos(x, ny - 16, 0) && inMapX(x + 15) &&
        !isSolidPos(x + 15, ny, 0)) {
        fig->y = ny & ~15;              // pushed off the top of the ladder
        fig->vy = kRestingVy;
    } else {
        fig->vy = 0;
        if ((ny & 15) == 0)
            playSFX(SFX_LADDER_CLIMB);
    }
}

static void gravity(Figure *fig) {
    int x = fig->x;
    fig->fallTicks++;
    int ny = fig->y + (fig->vy >> 2);
    fig->vy++;
    int cap = fig->fallTicks <= kLongFall ? kFallCapEarly : kFallCapLate;
    if (fig->vy > cap)
        fig->vy = cap;
    fig->y = ny;
    if (!inMapX(x) || !inMapX(x + 15) || isSolidPos(x, ny + 16, 1) || isSolidPos(x + 15, ny + 16, 1)) {
        if (fig->vy != kRestingVy && fig->speed == kSpeedFast && fig->fallTicks > kLongFall &&
            fig->boostTimer == 0)
            playSFX(SFX_LANDING);
        fig->y = ny & ~15;              // stands exactly on the block
        fig->speed = normalSpeed();
        fig->fallTicks = 0;
        fig->vy = kRestingVy;
    }
}

// Step 8 for a hero on a platform; returns 1 when the hero was squashed.
static int ride(Figure *fig) {
    const Platform *p = &platforms[fig->platform];
    int x = fig->x;
    fig->y = p->y - 16;
    if ((fig->y & 15) == 0 && p->dy < 0) {
        int hy = p->y - 32;             // the row above the hero's head
        int squash = !inMapX(x) || (hy <= 239 && isSolidPos(x, hy, 0)) || !inMapX(x + 15) ||
                     isSolidPos(x + 15, hy, 0) ||
                     (hy >= 0 && hy <= 239 && (isLeathalPos(x, hy) || isLeathalPos(x + 15, hy)));
        if (squash) {
            killFigure(fig, KILL_SQUASH);
            playSFX(SFX_SQUEEZED);
            return 1;
        }
    } else if ((fig->y & 15) == 0 && p->dy > 0) {
        if (!inMapX(x) || firm(x, p->y) || !inMapX(x + 15) || isSolidPos(x + 15, p->y, 1)) {
            fig->y &= ~15;              // steps off onto the ground the platform sinks past
            fig->platform = -1;
        }
    }
    fig->vy = kRestingVy;
    return 0;
}

void walk(Figure *fig, int left, int right, int up, int jump, int crawl, int viewStep,
          ModPlugFile *music, int savedTempo) {
    // 1. dispatch: dying and toilet heroes run their own steps only
    if (fig->dying) {
        if (fig->toiletState == TOILET_SITTING)
            toiletStep(fig);
        deathStep(fig);
        return;
    }
    if (fig->toiletState == TOILET_SITTING) {
        toiletStep(fig);
        bottomCheck(fig);
        return;
    }

    // 2. timers
    if (fig->boostTimer > 0) {
        fig->boostTimer--;
        if (fig->boostTimer == 0) {
            if (music)
                MP_SetTempo(music, savedTempo);
            fig->speed = normalSpeed();
        } else {
            fig->speed = kSpeedFast;
        }
    }
    if (fig->hurtTimer > 0)
        fig->hurtTimer--;

    // 3. airborne: ladders are walls in the air
    int airborne = 0;
    if (((fig->y & 15) != 0 || jump) && inMapX(fig->x)) {
        int ground = firm(fig->x, fig->y + 16) || !inMapX(fig->x + 15) ||
                     firm(fig->x + 15, fig->y + 16);
        airborne = !ground;
    }

    // 4. horizontal movement
    int ran = moveSideways(fig, left, right, airborne, viewStep);

    // 5. walking animation and energy
    int base = cheatStruct[CHEAT_FULL_BELLY] ? 241 : 0;
    if (ran == 1) {
        fig->animTick++;
        fig->sprite = fig->starsEaten >= kBellyFullWarning ? 242 + ((fig->animTick / 4) & 3)
                                           : base + ((fig->animTick / 4) & 3) + 1;
    }
    if (ran & 2) {
        if (!(ran & 1))
            fig->animTick--;
        fig->sprite = fig->starsEaten >= kBellyFullWarning ? 246 + ((fig->animTick / 4) & 3)
                                           : base + ((fig->animTick / 4) & 3) + 5;
    }
    if (ran) {
        fig->waitTicks = 0;
        decreaseEnergy(kWalkCost);
    } else {
        fig->waitTicks++;
        if (fig->waitTicks > kIdleLimit) {
            if (!onLadder(fig, 0)) {
                fig->sprite = fullBelly(fig) ? 241 : 24;
                fig->animTick = 0;
            }
        } else if (!fullBelly(fig)) {
            if (fig->sprite >= 1 && fig->sprite <= 4)
                fig->sprite = 65;
            else if (fig->sprite >= 5 && fig->sprite <= 8)
                fig->sprite = 68;
        }
        decreaseEnergy(kIdleCost);
    }

    // 6. fart animation, over the walking picture
    if (fig->starsEaten >= kBellyFart && fig->toiletState == TOILET_FARTING) {
        fig->toiletTicks++;
        int c = fig->toiletTicks >> 4;
        if (c > 2) {
            fig->sprite = 241;
            fig->toiletState = TOILET_NONE;
        } else {
            fig->sprite = last_right == 1 ? 251 + c : 256 - c;
        }
    }

    // 7. jump start
    if (jump && !fig->jumpHeld && mayJump(fig)) {
        fig->vy = kJumpSpeed;
        fig->speed = kSpeedFast;
        decreaseEnergy(kJumpCost);
        fig->jumpHeld = 1;
        fig->bounce = 0;
        fig->platform = -1;
        int x = fig->x, y = fig->y;
        if (!onLadder(fig, -2) &&
            (!inMapX(x + 8) || !inMapX(x) || isSolidPos(x + 8, y - 2, 1) || isSolidPos(x, y - 2, 1)))
            fig->vy = 0;                // no room: cancelled, the price is paid anyway
        else if (!onLadder(fig, 0))
            playSFX(SFX_JUMP);
    }

    // 8. stomp hop and platform riding
    int riding = 0;
    if (fig->bounce == 1) {
        fig->vy = kHopSpeed;
        fig->bounce = 0;
    }
    if (fig->platform >= 0 && fig->platform < kMaxPlatforms) {
        if (ride(fig))
            return;                     // squashed: the death animation starts next frame
        riding = 1;
    }

    // 9. ladder or gravity
    if (!riding) {
        if (onLadder(fig, 0)) {
            if (crawl)
                climb(fig, 1);
            else if (jump || up)
                climb(fig, 0);
        } else if (crawl && onLadder(fig, 16)) {
            climb(fig, 1);
        } else {
            gravity(fig);
        }
    }

    // 10-11. level blocks, head bump and feet, only inside the play area
    if (fig->y >= 0 && fig->y <= 239) {
        levelChecks(fig);
        headAndFeet(fig);
    }

    // 12. jump latch and scrolling
    if (!jump)
        fig->jumpHeld = 0;
    int d = fig->x - step;
    if (last_right == 1) {
        if (d > 190)
            moveForward(2);
        else if (d > 160)
            moveForward(1);
    } else if (last_left == 1) {
        if (d <= 129)
            moveBackward(2);
        else if (d <= 159)
            moveBackward(1);
    }

    // 13. end of frame
    if (fig->toiletState == TOILET_SITTING)
        toiletStep(fig);
    if (fig->dying)
        deathStep(fig);
    else
        bottomCheck(fig);
}
// ==== end hero [world] ====

// ==== monsters, platforms, effects [actors] ====
#include "boss.h"
#include "debug.h"
#include "defines.h"
#include "gfx_sdl2.h"
#include "main.h"
#include "sound.h"

Monster monst[kMaxMonsters];
Platform platforms[kMaxPlatforms];
int pcount;
Anim aos[kMaxAnims];

const int kPlayHeight = 240;      // pixels of the playfield, rows 0..14
const int kHurtFrames = 100;      // hero's immunity after a touch

// ---- effects ----------------------------------------------------------------------------------

static void writeAnimCell(const Anim *a, int code) {
    // setBlock ignores rows and columns outside the map; a negative x must not round to column 0.
    if (a->x < 0 || a->y < 0)
        return;
    setBlock(a->x >> 4, a->y >> 4, code);
}

// The first free entry of monst, or -1 when all are in use.
static int freeMonster() {
    for (int i = 0; i < kMaxMonsters; i++)
        if (!monst[i].active)
            return i;
    return -1;
}

// The surprise block's outcome: rarely an extra life (26), mostly food, sometimes a monster.
static void finishSurprise(const Anim *a) {
    int r = gameRandom() & 127;
    if (r <= 6) {
        writeAnimCell(a, 26);
    } else if (r <= 92) {
        writeAnimCell(a, 41 + (gameRandom() & 1));
    } else {
        int k = gameRandom() & 3;
        int m = freeMonster();
        if (m >= 0)  // a full monster table releases nothing
            setMonster(m, a->x, a->y, newMonsters[k]);
        writeAnimCell(a, 0);
    }
}

int startAnim(int x, int y, int type) {
    for (int i = 0; i < kMaxAnims; i++) {
        if (aos[i].active && aos[i].x == x && aos[i].y == y) {
            // The same cell again: the running effect takes the new type and starts over.
            aos[i].type = type;
            aos[i].count = 0;
            return 0;
        }
    }
    for (int i = 0; i < kMaxAnims; i++) {
        if (!aos[i].active) {
            aos[i].x = x;
            aos[i].y = y;
            aos[i].type = type;
            aos[i].count = 0;
            aos[i].active = 1;
            return 1;
        }
    }
    return 0;  // table full: the effect is dropped silently
}

int isAnimStarted(int x, int y, int type) {
    for (int i = 0; i < kMaxAnims; i++)
        if (aos[i].active && aos[i].x == x && aos[i].y == y && aos[i].type == type)
            return 1;
    return 0;
}

void killAnims() {
    for (int i = 0; i < kMaxAnims; i++)
        aos[i].active = 0;
}

int updateAnims() {
    int result = 0;
    for (int i = 0; i < kMaxAnims; i++) {
        Anim *a = &aos[i];
        if (!a->active)
            continue;
        int c = a->count;
        a->count = c + 1;
        int type = a->type;
        if (type < 1 || type >= kAnimTypes) {
            a->active = 0;  // nothing starts other types; never let one hold an entry
            continue;
        }

        // Finished: write the outcome and free the entry.
        if (c >= animTypes[type].length) {
            a->active = 0;
            if (type == 11)
                finishSurprise(a);
            else
                writeAnimCell(a, animTypes[type].endCode);
            if (type == 9)
                result |= kAnimBoostDone;
            if (type == 12)
                result |= kAnimGoalDone;
            continue;
        }

        // Running: the frame of this count.
        switch (type) {
        case 1:
        case 2:
            writeAnimCell(a, krack[(type - 1) * 8 + c / 8]);
            break;
        case 5:
            writeAnimCell(a, shine[c / 2]);
            break;
        case 6:
            writeAnimCell(a, 89);
            break;
        case 7:
            writeAnimCell(a, 17 + (c / 3) / 2);
            break;
        case 9:
        case 10:
        case 11:
            // Blinks between the block's two pictures (81-83 and 101-103), 4 frames each.
            writeAnimCell(a, (c & 4) ? type + 72 : type + 92);
            break;
        case 12:
            // 596 is the solid, visible form of the invisible goal block 84.
            writeAnimCell(a, (c & 4) ? 596 : 104);
            break;
        }
    }
    return result;
}

// ---- monster table ----------------------------------------------------------------------------

void setMonster(int m, int x, int y, int kind) {
    if (m < 0 || m >= kMaxMonsters)
        return;
    Monster *p = &monst[m];
    p->x = x;
    p->y = y;
    p->homeY = y;
    p->kind = kind;
    p->active = 1;
    p->fall = 0;
    p->life = 0;
    const MonsterKind *k = &monsterKinds[(kind >= 1 && kind < kMonsterKinds) ? kind : MON_NONE];
    p->dx = k->dx;
    p->stompable = k->stompable;
    p->tick = k->startTick;
    // aux and frame stay as the entry last had them unless the kind uses them.
    if (k->setsAux)
        p->aux = k->startAux;
    if (k->resetsFrame)
        p->frame = 0;
    if (k->randomTimers) {
        p->life = 255 + (gameRandom() & 1023);  // two draws of the shared generator, in this order
        p->aux = 25 + (gameRandom() & 63);
    }
}

int startMonster(int x, int y, int kind) {
    int m = freeMonster();
    if (m < 0)
        return 0;  // table full: refused silently
    setMonster(m, x, y, kind);
    return 1;
}

void killMonsters() {
    for (int i = 0; i < kMaxMonsters; i++)
        monst[i].active = 0;
}

void spawnMonsterAt(int x, int y, int spawnAll) {
    int code = getBlockAtPos(x, y);
    for (int i = 0; i < kSpawnCodes; i++) {
        const SpawnCode *s = &spawnCodes[i];
        if (s->code != code)
            continue;
        if (s->chicken) {
            if (spawnAll) {
                if (levelRole(level) == ROLE_BOSS)
                    bossSetStartPos(x, y - 16);  // the boss stands one row above its marker
                else
                    startMonster(x, y, s->kind);
            }
        } else if (s->kind) {
            startMonster(x, y, s->kind);
        }
        // Rewritten even when the table was full: that monster is gone for this level.
        setBlock(x >> 4, y >> 4, s->after);
        return;
    }
}

// ---- monster behaviour ------------------------------------------------------------------------

// Solid for monsters: a sprite-frame code (240 and above) or a solid block; ladders, lethal and
// empty blocks are not. The caller keeps px inside the map; rows above the map read row 0.
static int monsterSolidAt(int px, int py) {
    if (py < 0)
        py = 0;
    int code = getBlockAtPos(px, py);
    if (code >= 240 || code < 0)
        return 1;
    return block_type[code] == 1;
}

static const MonsterKind *kindOf(const Monster *m) {
    return &monsterKinds[(m->kind >= 1 && m->kind < kMonsterKinds) ? m->kind : MON_NONE];
}

static void chickenFlees(Monster *m) {
    m->aux = 3;
    m->dx = 3;
    m->tick = 0;
    m->y = m->homeY;
    playSFX(SFX_FLIBBO_ESCAPE);
}

// Horizontal movement: turns at walls and, for walkers, at ledges. Only on a row boundary.
static void moveMonster(Monster *m, int right) {
    int rowY = kindOf(m)->homeRow ? m->homeY : m->y;
    if (m->dx == 0 || (rowY & 15) != 0) {
        // A flattened walker lies still and vanishes after 120 frames.
        if (m->kind == MON_WALKER && m->tick == 120)
            m->active = 0;
        return;
    }
    if (kindOf(m)->wallTest) {
        int px = m->dx < 0 ? m->x + m->dx : m->x + 16;
        int wall = 0;
        if (px < 0 || px > right)
            wall = 1;
        else if (rowY < kPlayHeight && monsterSolidAt(px, rowY))
            wall = 1;
        else if (rowY + 15 < kPlayHeight && monsterSolidAt(px, rowY + 15))
            wall = 1;
        if (wall) {
            m->dx = -m->dx;
            return;
        }
    }
    if (kindOf(m)->groundTest && (m->x & 15) == 0) {
        int px = m->dx < 0 ? m->x - 1 : m->x + 16;
        int py = rowY + 16;
        if (px >= 0 && px <= right && (py >= kPlayHeight || !monsterSolidAt(px, py))) {
            m->dx = -m->dx;  // no ground ahead
            return;
        }
    }
    m->x += m->dx;
}

// Gravity of the walkers and the boss's runners.
static void dropMonster(Monster *m, int right) {
    int foot = m->y + 16;
    int land;
    if (m->x < 0 || m->x > right)
        land = 1;
    else if (foot < kPlayHeight && monsterSolidAt(m->x, foot))
        land = 1;
    else if (m->x + 15 >= right)
        land = 1;
    else if (foot >= kPlayHeight)
        land = 0;
    else
        land = monsterSolidAt(m->x + 15, foot);

    // The fast walker strides over a one-tile hole when the ground goes on ahead.
    if (!land && m->kind == MON_FAST_WALKER && m->dx != 0 && (m->x & 15) == 0 && (m->y & 15) == 0) {
        int nx = m->dx > 0 ? m->x + 16 : m->x - 1;
        if (!(m->dx < 0 && m->x == 0) && nx < right && nx >= 0) {
            int bodyFree = !monsterSolidAt(nx, m->y);
            int groundAhead = foot < kPlayHeight && monsterSolidAt(nx, foot);
            if (bodyFree && groundAhead)
                land = 1;
        }
    }

    if (land) {
        m->y &= ~15;
        m->fall = 3;
    } else {
        m->y += m->fall / 3;
        m->fall += 1;
    }
}

// The big chicken's escape at a level's end: stands, runs and flashes the background.
static void bigChickenStep(Monster *m) {
    if (m->x > endx) {
        m->dx = 0;
        m->frame = 1;
        return;
    }
    int t = m->tick - 70;  // it stands for its first 70 frames
    int toggleEvery = 0;
    if (t >= 1 && t <= 10) {
        m->dx = 2;
    } else if (t >= 11 && t <= 47) {
        m->dx = 2;
        if (t == 21)
            playSFX(SFX_EXPLODE);
        toggleEvery = 32;
    } else if (t >= 48 && t <= 79) {
        m->dx = 0;
        toggleEvery = 16;
    } else if (t >= 80 && t <= 100) {
        m->dx = 2;
        toggleEvery = 8;
    } else if (t >= 101 && t <= 127) {
        toggleEvery = 4;
    } else if (t > 127) {
        drawBackground = 1;
        m->frame = 2;
    }
    if (toggleEvery && t % toggleEvery == 0) {
        drawBackground = 1 - drawBackground;
        m->frame = 1 - m->frame;
    }
}

// The kind's own motion after walking and falling.
static void kindStep(Monster *m, Figure *fig) {
    switch (m->kind) {
    case MON_CRAWLER: {
        int speed = (sinusWave[m->tick & 127] >> 5) + 1;  // 2 in the middle of each 128 frames
        m->dx = m->dx < 0 ? -speed : speed;
        break;
    }
    case MON_CHICKEN: {
        int d = m->x - fig->x;
        if (d <= 112 && m->aux == 0) {
            m->tick = 0;
            m->aux = 1;  // alarmed; the drawing lets it flee on its own after 85 frames
        }
        if (d <= 48 && m->aux == 1)
            chickenFlees(m);
        if (m->dx != 0 && m->x > step + kViewWidth)
            m->active = 0;  // ran off the right edge of the screen
        break;
    }
    case MON_JUMPER: {
        m->tick = (m->tick + 1) & 255;  // two ticks per frame
        m->aux = fig->x == m->x ? 0 : (fig->x < m->x ? 1 : -1);
        int t = m->tick & 127;
        if (!(m->tick & 128)) {
            m->y = m->homeY;
            if (t < 3 || t > 124) {
                m->frame = 0;
            } else if (t >= 8 && t <= 119) {
                m->frame = 2;
                m->y = m->homeY + 6 - sinusWave[t];
            } else {
                m->frame = 1;
            }
        } else if (t > 30) {
            m->y = m->homeY;  // pause over: the next jump begins
            m->tick = 0;
        }
        break;
    }
    case MON_BOBBER:
        m->y = m->homeY - (sinusWave[m->tick & 127] >> 2);
        break;
    case MON_RUNNER:
        if (m->tick >= m->aux) {
            if ((gameRandom() & 31) <= 6)
                m->dx = fig->x >= m->x ? 1 : -1;
            m->tick = 0;
            m->aux = 25 + (gameRandom() & 63);
        }
        m->life -= 1;
        if (m->life <= 0)
            m->active = 0;
        break;
    case MON_BIG_CHICKEN:
        bigChickenStep(m);
        break;
    default:
        break;
    }
}

// Stomped from above, or a touch that hurts the hero.
static void touchHero(Monster *m, Figure *fig) {
    if (!fig->active || fig->dying || fig->toiletState == TOILET_SITTING)
        return;
    if ((m->dx == 0 && m->kind != MON_JUMPER) || !m->active)
        return;
    int hx = fig->x;
    int hy = fig->y;
    if (m->stompable && fig->vy > 7 && hx >= m->x - 15 && hx <= m->x + 16 &&
        hy >= m->y - 15 && hy <= m->y - 1) {
        switch (m->kind) {
        case MON_WALKER:
            m->dx = 0;
            m->tick = 0;
            playSFX(SFX_STOMP);
            addScore(kindOf(m)->stompScore);
            break;
        case MON_BAT:
            playSFX(SFX_STOMP);
            m->tick = 0;
            m->dx = 0;
            addScore(kindOf(m)->stompScore);  // the bat's points, before it turns
            m->kind = MON_STOMPED_BAT;
            break;
        case MON_FAST_WALKER:
            playSFX(SFX_STOMP);
            m->life += 1;
            m->aux = m->dx;
            m->tick = 0;
            m->dx = 0;
            if (m->life == 1)  // points for the first stomp only
                addScore(kindOf(m)->stompScore);
            break;
        case MON_RUNNER:
            playSFX(SFX_STOMP);
            m->aux = m->dx;
            m->tick = 0;
            m->dx = 0;
            m->active = 0;
            break;
        default:
            break;  // the chicken is not hurt, the hero just hops off it
        }
        fig->bounce = 1;
        return;
    }
    if (fig->hurtTimer == 0 && fig->boostTimer == 0 && hx >= m->x - 12 && hx <= m->x + 13 &&
        hy >= m->y - 9 && hy <= m->y + 10) {
        fig->hurtTimer = kHurtFrames;
        int damage = kindOf(m)->damage;
        if (energyLeft <= damage) {
            energyLeft = 0;  // the game loop lets the hero die of it
            fig->deathSound = playSFX(SFX_KILLED_BY_ENEMY);
        } else {
            energyLeft -= damage;
            playSFX(SFX_INJURE);
        }
    }
}

void updateMonsters(Figure *fig) {
    int right = mapLength * kCell - 1;  // last level x
    for (int i = 0; i < kMaxMonsters; i++) {
        Monster *m = &monst[i];
        if (!m->active)
            continue;

        // 1. tick
        m->tick += 1;

        // 2. walk and turn
        moveMonster(m, right);
        if (!m->active)
            continue;

        // 3. gravity
        if (kindOf(m)->falls)
            dropMonster(m, right);

        // 4. the kind's own motion
        kindStep(m, fig);

        // 5. the hero
        touchHero(m, fig);

        // 6. ageing: a stunned fast walker recovers the other way, a dying bat vanishes
        if (m->tick > 225) {
            if (m->kind == MON_FAST_WALKER && m->dx == 0)
                m->dx = -m->aux;
            if (m->kind == MON_STOMPED_BAT)
                m->active = 0;
        } else if (m->tick >= 12 && m->kind == MON_STOMPED_BAT) {
            m->active = 0;
        }

        // 7. left behind the screen or fallen out of the bottom
        if (m->x + 250 < step || m->y > 248)
            m->active = 0;
    }
}

// ---- monster drawing --------------------------------------------------------------------------

const int kChickenAlarmFrames = 85;  // an alarmed chicken runs on its own after this many frames

static int alarmedPicture(int tick) {
    int i = 0;
    while (i < kChickenLooks - 1 && tick > chickenLooks[i].lastTick)
        i++;
    return chickenLooks[i].picture;
}

// The chicken's own timers, once per shown frame: a calm chicken hops up one pixel for five
// frames every hundred frames, an alarmed one runs off on its own after 85 frames. They run in
// the start freeze and the pause as well, where the world's update does not.
static void chickenShownFrame(Monster *m) {
    if (m->aux == 0) {
        if (m->tick == 5 && m->y != m->homeY) {
            m->y = m->homeY;
            m->tick = 0;
        } else if (m->tick == 100 && m->y == m->homeY) {
            m->y = m->homeY - 1;
            m->tick = 0;
        }
    } else if (m->aux == 1 && m->tick >= kChickenAlarmFrames) {
        chickenFlees(m);
    }
}

// 1 for a big escaping chicken, drawn from the boss sheet.
static int bigChickenShown(const Monster *m) {
    return m->active && m->kind == MON_BIG_CHICKEN && m->frame != 0;
}

// Pictures from the boss sheet in a shown frame: the big chickens and the boss.
static int sheetPictures() {
    int n = boss_state != kBossInactive;
    for (int i = 0; i < kMaxMonsters; i++)
        n += bigChickenShown(&monst[i]);
    return n;
}

void animateActors() {
    for (int i = 0; i < kMaxMonsters; i++)
        if (monst[i].active && monst[i].kind == MON_CHICKEN)
            chickenShownFrame(&monst[i]);
    for (int i = 0; i < pcount && i < kMaxPlatforms; i++)
        platforms[i].frame = (platforms[i].frame + 1) & 15;
    bossMonster.frame = (bossMonster.frame + sheetPictures()) & 15;
}

// Block image of the monster this frame, or -1 when it is not drawn.
static int monsterPicture(const Monster *m) {
    switch (m->kind) {
    case MON_WALKER:
        if (m->dx != 0)
            return blobbas[(m->tick / 6) & 3];
        if (m->tick <= 63 || (m->tick & 8))
            return 12;  // flattened; blinks in its last frames
        return -1;
    case MON_SPIKY:
        return 14 + m->dx + ((m->tick >> 3) & 1);
    case MON_BAT:
        return bat[(m->tick / 6) & 3];
    case MON_STOMPED_BAT:
        return 35 + m->tick / 4;
    case MON_CRAWLER:
        return 54 + ((m->tick / 15) & 1) + (m->dx > 0 ? 1 : -1);
    case MON_FAST_WALKER:
        if (m->dx > 0)
            return 121 + ((m->tick >> 2) & 3);
        if (m->dx < 0)
            return 144 - ((m->tick >> 2) & 3);
        return m->tick <= 185 ? 125 : 126;  // stunned, waking up
    case MON_CHICKEN:
        if (m->aux == 0)
            return 77;
        if (m->aux == 1)
            return alarmedPicture(m->tick);
        return chicken[(m->tick / 6) & 3];
    case MON_JUMPER:
        return 211 + m->frame + (m->aux >= 0 ? 20 : 0);
    case MON_BOBBER:
        return 220 + ((m->tick >> 3) & 3);
    case MON_RUNNER:
        return m->dx >= 0 ? 78 : 77;
    case MON_BIG_CHICKEN:
        return m->dx >= 0 ? 78 : 77;  // small picture; the big ones are drawn by the caller
    default:
        return 20;
    }
}

void drawMonsters() {
    int sheetFrame = bossMonster.frame - sheetPictures();   // the first sheet picture's value
    for (int i = 0; i < kMaxMonsters; i++) {
        const Monster *m = &monst[i];
        if (!m->active)
            continue;
        if (bigChickenShown(m)) {
            drawBigFlibbo(m->frame == 1 ? kBossWaiting : kBossCircling, m->x - 8 - step, m->y - 16,
                          sheetFrame++);
            continue;
        }
        int picture = monsterPicture(m);
        if (picture >= 0)
            drawSprite(m->x, m->y, picture);
    }
}

// ---- moving platforms -------------------------------------------------------------------------

// Any non-empty block stops a platform; codes beyond the block table (596) count as non-empty.
static int platformBlocked(int x, int y) {
    int code = getBlockAtPos(x, y);
    if (code < 0 || code >= kBlockImages)
        return 1;
    return block_type[code] != 0;
}

void updatePlatforms(Figure *fig) {
    int width = mapLength * kCell;
    fig->platform = -1;
    for (int i = 0; i < pcount && i < kMaxPlatforms; i++) {
        Platform *p = &platforms[i];

        // Move, turning at the top, the lowest row, and before any block.
        p->y += p->dy;
        if ((p->y & 15) == 0) {
            int ahead = p->y + 16 * p->dy;
            if (p->y == 224 || p->y == 0)
                p->dy = -p->dy;
            else if (p->x >= 0 && p->x < width && ahead >= 0 && ahead < kPlayHeight &&
                     platformBlocked(p->x, ahead))
                p->dy = -p->dy;
        }

        // The hero rides it, or is crushed under it.
        if (!fig->active || fig->dying || fig->toiletState == TOILET_SITTING)
            continue;
        int hx = fig->x, hy = fig->y, vy = fig->vy;
        int px = p->x, py = p->y;
        if (hx > px + 12 || hx < px - 11)
            continue;
        // Catch window grows with the fall speed so a fast fall cannot pass through.
        int reach = vy >> 2;
        if (vy > 0 && hy >= py - 16 - reach && hy <= py - 16 + reach) {
            fig->platform = i;  // a later platform wins
            continue;
        }
        if (hy >= py + 1 && hy <= py + 16 && p->dy == 1 && (py & 15) == 0 && py <= 223 &&
            px >= 0 && px < width && py + 32 < kPlayHeight && platformBlocked(px, py + 32)) {
            killFigure(fig, KILL_SQUASH);
            playSFX(SFX_SQUEEZED);
        }
    }
}

void drawPlatforms() {
    for (int i = 0; i < pcount && i < kMaxPlatforms; i++) {
        const Platform *p = &platforms[i];
        drawSprite(p->x, p->y, p->frame <= 7 ? 66 : 86);
    }
}
// ==== end monsters, platforms, effects [actors] ====

// ==== level-complete tally [menus] ====
#include <cstdio>
#include "fpshelper.h"
#include "gfx_sdl2.h"
#include "i18n.h"
#include "keyhelper_sdl2.h"
#include "main.h"
#include "sound.h"

static const int kTallyFirstTick = 192;   // tick of the first tally frame (the level stays frozen)
static const int kTallyFrames = 200;      // frames the tally runs before it waits for a key
static const int kFoodBonusTick = 242;
static const int kLivesBonusTick = 292;
static const int kWarpBonusTick = 342;
static const int kEnergyPerFoodPoint = 744;  // 148800 / 744 = 200 points for a full belly
static const int kScoreMax = 99999;
static const int kJingleLevelComplete = 10;  // module "x.levelcomplete"

// Adds a bonus unless the score is already at its top; the sum stops at 99999.
static void addBonus(int bonus)
{
    if (score > kScoreMax - 1)
        return;
    score = score + bonus > kScoreMax ? kScoreMax : score + bonus;
}

void showMadeIt(Figure *hero)
{
    int foodBonus = energyLeft / kEnergyPerFoodPoint;
    int livesBonus = lives >= 10 ? 199 : lives * 20;
    int warpBonus = hero->madeIt == LEVEL_GOAL ? 100 : 0;
    char foodText[64], livesText[64], warpText[64];
    snprintf(foodText, sizeof(foodText), "%s: %04d", gameText(TXT_FOOD_BONUS), foodBonus);
    snprintf(livesText, sizeof(livesText), "%s: %04d", gameText(TXT_LIFE_BONUS), livesBonus);
    snprintf(warpText, sizeof(warpText), "%s: %04d", gameText(TXT_WARP_BONUS), warpBonus);

    stopMusic(music);
    music = loadMusic(kJingleLevelComplete);
    MP_PlayMusic(music, 0);

    hero->active = 0;
    initFPS();
    if (hero->madeIt == LEVEL_SKIPPED) {
        // A skipped level earns nothing and shows no tally.
        hero->active = 1;
        return;
    }

    for (int t = kTallyFirstTick; t < kTallyFirstTick + kTallyFrames; t++) {
        // The tally cannot be cut short: input is read and thrown away.
        checkInput();
        skipLevel = 0;
        lastKey = 0;
        lastKeyTyped = 0;
        lastMouse = 0;
        lastmx = lastmy = -1;  // a discarded click must not reach the next level's pause menu

        if (t == kFoodBonusTick)
            addBonus(foodBonus);
        if (t == kLivesBonusTick)
            addBonus(livesBonus);
        if (t == kWarpBonusTick)
            addBonus(warpBonus);

        animateActors();
        drawScreen(t, hero, 0);
        if (!skipFrame) {
            darken();
            int titleEntry;
            if (hero->madeIt == LEVEL_GOAL) {
                titleEntry = TXT_WARPED;
            } else if (levelRole(level) == ROLE_BOSS) {
                titleEntry = TXT_VICTORY;
                // The victory flashes the background until the lives bonus is in.
                drawBackground = t < kLivesBonusTick ? (t >> 4) & 1 : 1;
            } else if (levelRole(level) == ROLE_LAST_CHASE) {
                titleEntry = TXT_GOTCHA;
            } else {
                titleEntry = TXT_NO_MEAT_FOR_YOU;
            }
            drawTextCenterOnBand(screen, gameText(titleEntry), 60, fontbig);
            if (t >= kFoodBonusTick)
                drawTextCenterOnBand(screen, foodText, 90, fontbig);
            if (t >= kLivesBonusTick)
                drawTextCenterOnBand(screen, livesText, 110, fontbig);
            if (t >= kWarpBonusTick && levelRole(level) == ROLE_PLAIN)
                drawTextCenterOnBand(screen, warpText, 130, fontbig);
            if (levelRole(level) == ROLE_LAST_CHASE) {
                drawTextCenterOnBand(screen, gameText(TXT_FRESH_MEAT_AHEAD), 160, fontbig);
                drawTextCenterOnBand(screen, gameText(TXT_YUMMY_YUMMY), 180, fontbig);
            } else if (levelRole(level) == ROLE_PLAIN) {
                char next[64];
                snprintf(next, sizeof(next), gameText(TXT_TRY_LEVEL_NEXT), level + 1);
                drawTextCenterOnBand(screen, gameText(TXT_FLIBBO_IS_TOO_FAST), 160, fontbig);
                drawTextCenterOnBand(screen, next, 180, fontbig);
            }
            flipScreen();
        }
        controlFPS();
    }

    while (!lastKey && !lastMouse) {
        if (!skipFrame) {
            drawTextCenterOnBand(screen, gameText(TXT_HIT_ANY_KEY), 208, font);
            flipScreen();
        }
        checkInput();
        controlFPS();
    }
    // The click that ended the wait is spent.
    lastMouse = 0;
    lastmx = lastmy = -1;
    hero->active = 1;
}
// ==== end level-complete tally [menus] ====
