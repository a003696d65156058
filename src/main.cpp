// main.cpp -- program entry, game loop and its state, level loading, level screen, save game, image catalogue
#include "main.h"

// ==== start-up [foundation] ====
// ==== end start-up [foundation] ====

// ==== input entry: checkKey, isSpace [foundation] ====
// ==== end input entry: checkKey, isSpace [foundation] ====

// ==== image catalogue [gfx] ====
#include "boss.h"
#include "gfx_sdl2.h"

SDL_Surface *title = nullptr;
SDL_Surface *storyA = nullptr;
SDL_Surface *storyB = nullptr;
SDL_Surface *storyC = nullptr;
SDL_Surface *pooAccident = nullptr;
SDL_Surface *time2go = nullptr;
SDL_Surface *checkered = nullptr;
SDL_Surface *bckground1 = nullptr;
SDL_Surface *bckground2 = nullptr;
SDL_Surface *bckground3 = nullptr;
SDL_Surface *bckground4 = nullptr;
SDL_Surface *continueyes = nullptr;
SDL_Surface *continueno = nullptr;
SDL_Surface *backgrnd = nullptr;

// 8 x 8 pixels, 24 bits, rows bottom-up: black where x + y is even, magenta (transparent) where
// it is odd, so drawn over a menu line it dims every other pixel.
const unsigned char checkeredData[kCheckeredBytes] = {
    // file header: "BM", 246 bytes, pixels at offset 54
    0x42, 0x4d, 0xf6, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
    // info header: 40 bytes, 8 x 8, 1 plane, 24 bits, uncompressed, 192 bytes, 2835 px/m
    0x28, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x13, 0x0b, 0x00, 0x00,
    0x13, 0x0b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // y = 7 (first row in the file) down to y = 0; pixels in blue, green, red order
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
};

// A missing or undecodable picture ends the program inside loadGFX.
void loadSurfaces() {
    loadSpriteFont();
    title = loadGFX("title", 1, 255, 0, 255);
    storyA = loadGFX("storya", 1, 255, 0, 255);
    storyB = loadGFX("storyb", 1, 255, 0, 255);
    storyC = loadGFX("storyc", 1, 255, 0, 255);
    pooAccident = loadGFX("poop", 1, 255, 0, 255);
    time2go = loadGFX("time2go", 1, 255, 0, 255);
    boss_surface = loadGFX("boss", 1, 255, 0, 255);
    checkered = loadGFXFromMemory(checkeredData, kCheckeredBytes, 1, 255, 0, 255);
    bckground1 = loadGFX("back", 0, 0, 0, 0);
    bckground2 = loadGFX("back2", 0, 0, 0, 0);
    bckground3 = loadGFX("back3", 0, 0, 0, 0);
    bckground4 = loadGFX("back4", 0, 0, 0, 0);
    continueyes = loadGFX("ok", 1, 255, 0, 255);
    continueno = loadGFX("no", 1, 255, 0, 255);
    initBlocks();
    setBackground();
}

// The boss picture stays: the boss keeps it until the program ends and reloads it only when
// it is missing.
void freeSurfaces() {
    freeSurface(title);
    freeSurface(storyA);
    freeSurface(storyB);
    freeSurface(storyC);
    title = storyA = storyB = storyC = nullptr;
    backgrnd = nullptr;
    freeSurface(bckground1);
    freeSurface(bckground2);
    freeSurface(bckground3);
    freeSurface(bckground4);
    bckground1 = bckground2 = bckground3 = bckground4 = nullptr;
    freeSurface(continueyes);
    freeSurface(continueno);
    continueyes = continueno = nullptr;
    freeSurface(pooAccident);
    freeSurface(checkered);
    pooAccident = checkered = nullptr;
    for (int n = 0; n < kBlockCount; n++) {
        freeSurface(blocks[n]);
        blocks[n] = nullptr;
    }
    for (int i = 0; i < kWaterFrames; i++) {
        for (int k = 0; k < 2; k++) {
            freeSurface(wblocks[i][k]);
            wblocks[i][k] = nullptr;
        }
    }
    freeSurface(time2go);
    time2go = nullptr;
    destroyFonts();
}
// ==== end image catalogue [gfx] ====

// ==== level loading [world] ====
#include <cstdlib>
#include <cstring>
#include "debug.h"
#include "defines.h"
#include "game.h"
#include "winqva.h"

int startx = 16;
int starty = 100;
int startf = 0;
int endx = -1;
int stars0 = 0;
int stars = 0;

const int kLevelHeaderBytes = 2;    // little-endian column count minus one
const int kMarkerEnd = 79;          // level end column
const int kMarkerPlatform = 66;     // a moving platform starts here
const int kCheckpointDown = 17;     // checkpoint flag lowered
const int kCheckpointUp = 19;       // checkpoint flag raised
const int kSafeBlock = 20;          // what spikes become with the no-hazard cheat

static int isStartMarker(int code) {
    return (code >= 1 && code <= 8) || code == 65 || code == 68;
}

static int isFood(int code) {
    return code == 41 || code == 42;
}

int binfilesize(FILE *file) {
    if (!file || fseek(file, 0, SEEK_END) != 0)
        return 0;
    long size = ftell(file);
    rewind(file);
    if (size <= 0 || size > 0x7fffffffL)
        return 0;
    return (int)size;
}

unsigned char *loadBINFile(const char *path, int *size) {
    FILE *f = fopen(path, "rb");
    if (!f)
        return nullptr;
    rewind(f);
    int n = binfilesize(f);
    unsigned char *data = nullptr;
    if (n > 0) {
        data = (unsigned char *)malloc(n);
        if (data && fread(data, 1, n, f) != (size_t)n) {
            free(data);
            data = nullptr;
        }
    }
    fclose(f);
    if (data && size)
        *size = n;
    return data;
}

void setStart(int x, int y, int fixed) {
    startx = x;
    starty = y;
    startf = fixed;
}

void setBackground() {
    if (level >= 32 && level <= 34)
        backgrnd = bckground4;
    else if (level == 0 || (level >= 7 && level <= 10) || (level >= 14 && level <= 17) ||
             (level >= 21 && level <= 24) || (level >= 29 && level <= 31))
        backgrnd = bckground2;
    else if ((level >= 4 && level <= 6) || (level >= 18 && level <= 20))
        backgrnd = bckground3;
    else
        backgrnd = bckground1;
}

void loadLevel(const char *name) {
    // 1. The bytes: a loose "%s.bin" first, then the maps archive; the test map is loose only.
    int size = 0;
    unsigned char *bytes = nullptr;
    if (name) {
        char path[256];
        snprintf(path, sizeof path, "%s.bin", name);
        bytes = loadBINFile(path, &size);
        if (!bytes)
            bytes = loadQVAFile(QVA_MAPS, name, "bin", &size);
    } else {
        bytes = loadBINFile("maps/test.bin", &size);
    }
    if (!bytes || size <= 0)
        error("Can't load file", name);

    // 2. The map. A file shorter than its header announces is read only as far as it goes: the
    // missing cells stay empty (a damaged download must not crash the game).
    int header = bytes[0] | (size > 1 ? bytes[1] << 8 : 0);
    int cells = (header + 1) * kMapRows;
    int available = size - kLevelHeaderBytes;
    if (available < 0)
        available = 0;
    if (available > cells)
        available = cells;               // bytes after the last cell are ignored
    free(mapData);
    mapLength = header + 1;
    mapData = (MapCell *)calloc(cells, sizeof(MapCell));
    if (!mapData) {
        free(bytes);
        mapLength = 0;
        error("Can't load file", name ? name : "out of memory");
    }
    const unsigned char *cellBytes = bytes + kLevelHeaderBytes;

    // 3. First pass: blocks, phases, start markers.
    for (int k = 0; k < cells; k++) {
        int code = k < available ? cellBytes[k] : 0;
        if (cheatStruct[0] && block_type[code] == BT_LETHAL)
            code = kSafeBlock;
        mapData[k].block = code;
        mapData[k].phase = gameRandom() & 31;
        if (isStartMarker(code)) {
            if (!startf) {
                startx = (k / kMapRows) * kCell;
                starty = (k % kMapRows) * kCell;
            }
            mapData[k].block = 0;
        }
    }

    // 4. Second pass: food count, level end, platforms. It stops once the platform table is
    // full, so codes after the 64th platform stay ordinary blocks.
    pcount = 0;
    stars0 = 0;
    endx = -1;
    for (int k = 0; k < cells && pcount < kMaxPlatforms; k++) {
        int code = mapData[k].block;
        int cx = (k / kMapRows) * kCell;
        int cy = (k % kMapRows) * kCell;
        if (isFood(code) && cx >= startx - 16)
            stars0++;
        if (code == kMarkerEnd) {
            mapData[k].block = 0;
            endx = cx;
        }
        if (code == kMarkerPlatform) {
            mapData[k].block = 0;
            platforms[pcount].x = cx;
            platforms[pcount].y = cy;
            platforms[pcount].dy = 1;
            platforms[pcount].frame = 0;
            pcount++;
        }
    }
    stars = stars0;
    free(bytes);

    // 5. The first view: the start column 16 pixels from the left screen edge.
    int left = startx - 16;
    if (left < 0)
        left = 0;
    step = left - kViewWidth;
    if (getBlockAtPos(startx, starty) == kCheckpointDown)
        setBlock(startx >> 4, starty >> 4, kCheckpointUp);

    // 6. Bring the start screen to life: behind the view and its first three columns nothing
    // may chase the hero (chickens there vanish), the rest of the view and the next column spawn.
    for (int x = left - 160; x <= left + 32; x += kCell)
        tileScan(x, 0);
    for (int x = left + 48; x <= left + 320; x += kCell)
        tileScan(x, 1);
    moveForward(kViewWidth);
}
// ==== end level loading [world] ====

// ==== game loop and state [world] ====
#include <cstdio>
// Temporary until the game loop lands: the program ends after the intro screens.
int run(int testMode) { return 0; }
// Extra trace columns of the game state; header != 0 asks for the column names.
void traceGameState(FILE *f, int header) {}
// ==== end game loop and state [world] ====

// ==== level screen [world] ====
// ==== end level screen [world] ====

// ==== save game [menus] ====
#include <cstdio>
#include "debug.h"
#include "hiscores.h"

// The level number is stored twice under a random 16-bit mask carried in the file, so that a
// blank, a 0xFF-filled or a hand-edited file reads as no save. Layout, 4 bytes:
// mask high, value ^ mask low, mask low, value ^ mask high.
static const int kSaveBytes = 4;
static const int kLastSavedLevel = 34;   // the boss level is the last that can be continued from

void saveGame()
{
    int m = 0;
    int drawn = 0;
    for (int i = 0; i < 10 && !drawn; i++) {
        // gameRandom gives 15 bits; two draws make the 16-bit mask.
        m = ((gameRandom() << 1) ^ gameRandom()) & 0xFFFF;
        drawn = m != 0x0000 && m != 0xFFFF;
    }
    if (!drawn)
        m = kSaveFallbackMask;
    int v = level - 1;
    unsigned char b[kSaveBytes];
    b[0] = (unsigned char)(m >> 8);
    b[1] = (unsigned char)((v ^ m) & 0xFF);
    b[2] = (unsigned char)(m & 0xFF);
    b[3] = (unsigned char)((v ^ (m >> 8)) & 0xFF);
    const char *path = filename(configFolder, "savegame", "dat");
    FILE *f = beginAtomicWrite(path, "wb");
    if (f) {
        fwrite(b, 1, kSaveBytes, f);
        finishAtomicWrite(f, path);
    }
    // Kept for this run even when the file could not be written.
    saved = level - 1;
}

int loadGame()
{
    FILE *f = fopen(filename(configFolder, "savegame", "dat"), "rb");
    if (!f)
        return 0;
    unsigned char b[kSaveBytes];
    size_t got = fread(b, 1, kSaveBytes, f);
    fclose(f);
    if (got < (size_t)kSaveBytes)
        return 0;
    int m = b[0] * 256 + b[2];
    if (m == 0x0000 || m == 0xFFFF)
        return 0;
    int a = b[1] ^ b[2];
    int c = b[3] ^ b[0];
    if (a != c)
        return 0;
    return (a >= 1 && a <= kLastSavedLevel) ? a : 0;
}
// ==== end save game [menus] ====
