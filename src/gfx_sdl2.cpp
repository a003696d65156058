// gfx_sdl2.cpp -- video output, surfaces, sprites, block images and bitmap fonts over SDL2
#include "gfx_sdl2.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Scaling.h"
#include "mediacheck.h"
#include "debug.h"
#include "game.h"
#include "keyhelper_sdl2.h"
#include "main.h"
#include "winqva.h"

SDL_Surface *screen = nullptr;
SDL_Surface *fscreen = nullptr;
SDL_Surface *black = nullptr;
VideoOutput *sdl2 = nullptr;

Uint32 BLACK, RED, DRED, BLUE, LBLUE, DBLUE, PURPLE, GREY, LGREY, DGREY;

SDL_Surface *blocks[kBlockCount];
SDL_Surface *wblocks[kWaterFrames][2];

SpriteFont *font = nullptr;
SpriteFont *fontbig = nullptr;

static const char *kWindowTitle = "ZEBLON V1.10";
static const int kWindowWidth = 640;    // boxed window, pixels; full screen takes the desktop
static const int kWindowHeight = 480;
static const int kMethodNone = -1;      // VideoOutput.method before the first texture is built
static const int kDarkenAlpha = 128;    // surface alpha of the black overlay: half brightness

// ---------------------------------------------------------------------------
// Video output and presentation
// ---------------------------------------------------------------------------

// Tears down whatever the video output holds, in the order texture, renderer, window.
static void destroyVideoOutput() {
    if (!sdl2) return;
    if (sdl2->texture) SDL_DestroyTexture(sdl2->texture);
    if (sdl2->renderer) SDL_DestroyRenderer(sdl2->renderer);
    if (sdl2->window) SDL_DestroyWindow(sdl2->window);
    free(sdl2);
    sdl2 = nullptr;
}

SDL_Surface *gfxSetVideoMode() {
    static int quitRegistered = 0;

    // Old surfaces and output go first; images keep their pixel format, so they stay valid.
    if (fscreen) SDL_FreeSurface(fscreen);
    if (screen) SDL_FreeSurface(screen);
    fscreen = nullptr;
    screen = nullptr;
    destroyVideoOutput();

    sdl2 = (VideoOutput *)calloc(1, sizeof(VideoOutput));
    if (!sdl2) return nullptr;

    if (fs)
        sdl2->window = SDL_CreateWindow(kWindowTitle, 0, 0, 0, 0, SDL_WINDOW_FULLSCREEN_DESKTOP);
    else
        sdl2->window = SDL_CreateWindow(kWindowTitle, 0, 0, kWindowWidth, kWindowHeight, 0);
    if (!sdl2->window) {
        destroyVideoOutput();
        return nullptr;
    }

    // Vsync is asked for, but a software renderer ignores it: frame pacing never relies on it.
    sdl2->renderer = SDL_CreateRenderer(sdl2->window, -1,
                                        SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Without an accelerated driver (headless, no GL) the software renderer takes over.
    if (!sdl2->renderer)
        sdl2->renderer = SDL_CreateRenderer(sdl2->window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!sdl2->renderer) sdl2->renderer = SDL_CreateRenderer(sdl2->window, -1, 0);
    if (!sdl2->renderer) {
        destroyVideoOutput();
        return nullptr;
    }

    sdl2->texture = nullptr;
    sdl2->source = nullptr;
    sdl2->sourceWidth = 0;
    sdl2->method = kMethodNone;
    SDL_RenderSetLogicalSize(sdl2->renderer, kScreenWidth, kScreenHeight);

    fscreen = SDL_CreateRGBSurface(0, 2 * kScreenWidth, 2 * kScreenHeight, bpp, 0, 0, 0, 0);
    if (!fscreen) {
        destroyVideoOutput();
        return nullptr;
    }
    SDL_PixelFormat *f = fscreen->format;
    screen = SDL_CreateRGBSurface(0, kScreenWidth, kScreenHeight, f->BitsPerPixel, f->Rmask,
                                  f->Gmask, f->Bmask, f->Amask);
    if (!screen) {
        SDL_FreeSurface(fscreen);
        fscreen = nullptr;
        destroyVideoOutput();
        return nullptr;
    }

    // error() exits without freeing: the platform is shut down by this handler.
    if (!quitRegistered) {
        atexit(SDL_Quit);
        quitRegistered = 1;
    }
    return screen;
}

void gfxInitColors() {
    SDL_PixelFormat *f = screen->format;
    BLACK = SDL_MapRGB(f, 0, 0, 0);
    RED = SDL_MapRGB(f, 255, 0, 0);
    DRED = SDL_MapRGB(f, 128, 0, 0);
    BLUE = SDL_MapRGB(f, 0, 0, 255);
    LBLUE = SDL_MapRGB(f, 55, 114, 255);
    DBLUE = SDL_MapRGB(f, 0, 0, 128);
    PURPLE = SDL_MapRGB(f, 255, 0, 255);
    GREY = SDL_MapRGB(f, 128, 128, 128);
    LGREY = SDL_MapRGB(f, 192, 192, 192);
    DGREY = SDL_MapRGB(f, 96, 96, 96);
}

void gfxPrepareBlackScreen() {
    if (black) SDL_FreeSurface(black);
    black = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight,
                                           screen->format->BitsPerPixel, screen->format->format);
    if (!black) return;
    SDL_FillRect(black, nullptr, BLACK);
    SDL_SetSurfaceBlendMode(black, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(black, kDarkenAlpha);
}

void darken() {
    SDL_Rect origin = {0, 0, 0, 0};
    SDL_BlitSurface(black, nullptr, screen, &origin);
}

// Averages two pixels channel by channel. low holds the lowest bit of every channel, so the
// halved difference never borrows from the channel below.
static inline Uint32 average16(Uint32 a, Uint32 b, Uint32 low) {
    return (a & b) + (((a ^ b) & ~low & 0xFFFFu) >> 1);
}

// Reads / writes one pixel of 3 or 4 bytes as a little-endian word (byte order does not matter:
// the filter only compares pixels and averages bytes).
static inline Uint32 readPixelBytes(const Uint8 *p, int bytes) {
    Uint32 v = p[0] | (p[1] << 8) | (p[2] << 16);
    if (bytes == 4) v |= (Uint32)p[3] << 24;
    return v;
}

static inline void writePixelBytes(Uint8 *p, int bytes, Uint32 v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    if (bytes == 4) p[3] = (v >> 24) & 0xFF;
}

static inline Uint32 averageBytes(Uint32 a, Uint32 b) {
    return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1);
}

// Method 5 ("ANTIALIASING"): every source pixel P becomes a 2 x 2 block. Each quarter first
// takes the edge-following choice of the classic 2x pixel-art rule (the neighbour colour where
// two neighbours that meet at that corner agree and the other two do not), then is averaged
// with P. Flat areas and straight edges stay as sharp as plain doubling; stair-stepped
// diagonals get a half-tone between the two colours, which smooths their jaggies.
// Neighbours past the border repeat the border pixel.
void gfxAntialias2x() {
    if (!screen || !fscreen) return;
    int bytes = screen->format->BytesPerPixel;
    if (bytes < 2 || bytes > 4 || fscreen->format->BytesPerPixel != bytes) return;
    SDL_PixelFormat *f = screen->format;
    Uint32 low = (1u << f->Rshift) | (1u << f->Gshift) | (1u << f->Bshift);
    if (f->Amask) low |= 1u << f->Ashift;

    SDL_LockSurface(fscreen);
    SDL_LockSurface(screen);
    int w = screen->w < fscreen->w / 2 ? screen->w : fscreen->w / 2;
    int h = screen->h < fscreen->h / 2 ? screen->h : fscreen->h / 2;
    for (int j = 0; j < h; j++) {
        const Uint8 *row = (const Uint8 *)screen->pixels + j * screen->pitch;
        const Uint8 *rowUp = (const Uint8 *)screen->pixels + (j > 0 ? j - 1 : j) * screen->pitch;
        const Uint8 *rowDown =
            (const Uint8 *)screen->pixels + (j < h - 1 ? j + 1 : j) * screen->pitch;
        Uint8 *out0 = (Uint8 *)fscreen->pixels + 2 * j * fscreen->pitch;
        Uint8 *out1 = out0 + fscreen->pitch;
        for (int i = 0; i < w; i++) {
            int il = i > 0 ? i - 1 : i;
            int ir = i < w - 1 ? i + 1 : i;
            Uint32 p, a, b, c, d;  // centre, above, right, left, below
            if (bytes == 2) {
                p = ((const Uint16 *)row)[i];
                a = ((const Uint16 *)rowUp)[i];
                b = ((const Uint16 *)row)[ir];
                c = ((const Uint16 *)row)[il];
                d = ((const Uint16 *)rowDown)[i];
            } else {
                p = readPixelBytes(row + i * bytes, bytes);
                a = readPixelBytes(rowUp + i * bytes, bytes);
                b = readPixelBytes(row + ir * bytes, bytes);
                c = readPixelBytes(row + il * bytes, bytes);
                d = readPixelBytes(rowDown + i * bytes, bytes);
            }
            Uint32 e0 = (c == a && c != d && a != b) ? a : p;  // top-left
            Uint32 e1 = (a == b && a != c && b != d) ? b : p;  // top-right
            Uint32 e2 = (d == c && d != b && c != a) ? c : p;  // bottom-left
            Uint32 e3 = (b == d && b != a && d != c) ? d : p;  // bottom-right
            if (bytes == 2) {
                ((Uint16 *)out0)[2 * i] = (Uint16)average16(e0, p, low);
                ((Uint16 *)out0)[2 * i + 1] = (Uint16)average16(e1, p, low);
                ((Uint16 *)out1)[2 * i] = (Uint16)average16(e2, p, low);
                ((Uint16 *)out1)[2 * i + 1] = (Uint16)average16(e3, p, low);
            } else {
                writePixelBytes(out0 + 2 * i * bytes, bytes, averageBytes(e0, p));
                writePixelBytes(out0 + (2 * i + 1) * bytes, bytes, averageBytes(e1, p));
                writePixelBytes(out1 + 2 * i * bytes, bytes, averageBytes(e2, p));
                writePixelBytes(out1 + (2 * i + 1) * bytes, bytes, averageBytes(e3, p));
            }
        }
    }
    SDL_UnlockSurface(screen);
    SDL_UnlockSurface(fscreen);
}

void flipScreen() {
    // Choose the presented surface and sampling; the filters run every frame.
    int method = ScalingMethod;
    SDL_Surface *source = screen;
    int width = kScreenWidth, height = kScreenHeight;
    const char *sampling = "nearest";
    switch (method) {
    case 3:
        Scanline2x();
        source = fscreen;
        width = 2 * kScreenWidth;
        height = 2 * kScreenHeight;
        break;
    case 4:
        sampling = "linear";
        break;
    case 5:
        gfxAntialias2x();
        source = fscreen;
        width = 2 * kScreenWidth;
        height = 2 * kScreenHeight;
        break;
    default:  // 0, 1, 2 and anything unknown: the renderer enlarges screen itself
        break;
    }
    if (!sdl2 || !source) return;

    // Rebuild the texture when the method changed (or none exists yet).
    if (!sdl2->texture || sdl2->method != method) {
        if (sdl2->texture) SDL_DestroyTexture(sdl2->texture);
        sdl2->method = method;
        sdl2->source = source;
        sdl2->sourceWidth = width;
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, sampling);
        sdl2->texture = SDL_CreateTexture(sdl2->renderer, source->format->format,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
        // Without a texture the frame stays black; the next frame tries again.
        if (!sdl2->texture) sdl2->method = kMethodNone;
    }

    // Upload, copy onto the whole logical area, present.
    if (sdl2->texture) {
        if (SDL_MUSTLOCK(source)) SDL_LockSurface(source);
        SDL_UpdateTexture(sdl2->texture, nullptr, source->pixels, source->pitch);
        if (SDL_MUSTLOCK(source)) SDL_UnlockSurface(source);
    }
    SDL_RenderClear(sdl2->renderer);
    if (sdl2->texture) SDL_RenderCopy(sdl2->renderer, sdl2->texture, nullptr, nullptr);
    SDL_RenderPresent(sdl2->renderer);
    framePresented();
}

void gfxShutdown() {
    destroyVideoOutput();
}

// ---------------------------------------------------------------------------
// Surfaces, sprites and block images
// ---------------------------------------------------------------------------

static const int kBlockSize = 16;        // pixels of a block image, both ways
static const int kSheetColumns = 20;     // cells per row of the tile sheet
static const int kWaterStripY = 128;     // sheet row 8: the 32 x 16 strip of blocks 160 and 161
static const int kWaterShiftRange = 15;  // a water pair is shifted by 0..14 pixels

// A new w x h image in the format of screen (pixels start at 0, which is black).
static SDL_Surface *newImage(int w, int h) {
    return SDL_CreateRGBSurfaceWithFormat(0, w, h, screen->format->BitsPerPixel,
                                          screen->format->format);
}

void setColorKey(SDL_Surface *image, int r, int g, int b) {
    if (!image) return;
    SDL_Palette *palette = image->format->palette;
    if (palette && palette->ncolors >= 1) {
        // First matching entry wins; a palette without the colour keys entry 0.
        int index = 0;
        for (int i = 0; i < palette->ncolors; i++) {
            SDL_Color c = palette->colors[i];
            if (c.r == r && c.g == g && c.b == b) {
                index = i;
                break;
            }
        }
        SDL_SetColorKey(image, SDL_TRUE, (Uint32)index);
        return;
    }
    Uint32 key = SDL_MapRGB(image->format, (Uint8)r, (Uint8)g, (Uint8)b);
    if (image->format->BytesPerPixel != 2) {
        SDL_SetColorKey(image, SDL_TRUE, key);
        return;
    }
    // 16-bit images get the key only when the colour occurs: an opaque black tile stays opaque.
    int found = 0;
    if (SDL_MUSTLOCK(image)) SDL_LockSurface(image);
    for (int y = 0; y < image->h && !found; y++) {
        const Uint16 *row = (const Uint16 *)((const Uint8 *)image->pixels + y * image->pitch);
        for (int x = 0; x < image->w; x++) {
            if (row[x] == key) {
                found = 1;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(image)) SDL_UnlockSurface(image);
    if (found)
        SDL_SetColorKey(image, SDL_TRUE, key);
    else
        SDL_SetColorKey(image, SDL_FALSE, 0);
}

void setColorKey(SDL_Surface *image) {
    setColorKey(image, 255, 0, 255);
}

SDL_Surface *loadGFXFromMemory(const unsigned char *data, int length, int useKey, int r, int g,
                               int b) {
    SDL_Surface *decoded = nullptr;
    // The header's bounds are checked first: the reader allocates what the header claims.
    char refused[BMP_REASON_BYTES] = "";
    if (data && length > 0 && checkBitmap(data, length, refused))
        decoded = SDL_LoadBMP_RW(SDL_RWFromConstMem(data, length), 1);
    if (!decoded) {
        // Keep the bytes that failed for a look afterwards; the game cannot go on without them.
        char reason[256];
        snprintf(reason, sizeof reason, "%s", refused[0] ? refused : SDL_GetError());
        FILE *dump = fopen("fuu.xxx", "wb");
        if (dump) {
            if (data && length > 0) fwrite(data, 1, (size_t)length, dump);
            fclose(dump);
        }
        error("Unable to load bitmap", reason);
    }

    if (useKey)
        setColorKey(decoded, r, g, b);
    else
        SDL_SetColorKey(decoded, SDL_FALSE, 0);

    // The colour key survives the conversion to the 16- and 24-bit formats of screen.
    if (!screen) return decoded;
    SDL_Surface *converted = SDL_ConvertSurface(decoded, screen->format, 0);
    SDL_FreeSurface(decoded);
    if (!converted) error("Unable to load bitmap", SDL_GetError());
    return converted;
}

SDL_Surface *loadGFX(const char *name, int useKey, int r, int g, int b) {
    char path[256];
    int size = 0;
    unsigned char *data = nullptr;

    // A loose file in the working directory overrides the archive.
    if (snprintf(path, sizeof path, "%s.bmp", name) < (int)sizeof path)
        data = loadBINFile(path, &size);
    if (!data) {
        data = loadQVAFile(QVA_GFX, name, "bmp", &size);
        // Every archive lookup is logged, found or not; the log only ever grows.
        FILE *log = fopen("zeblon.log", "a");
        if (log) {
            fprintf(log, "%s\n", name);
            fclose(log);
        }
    }
    if (!data) error("Error loading gfx file", name);

    SDL_Surface *image = loadGFXFromMemory(data, size, useKey, r, g, b);
    free(data);
    return image;
}

void blitImage(SDL_Surface *image, int x, int y, SDL_Surface *target) {
    SDL_Rect at = {x, y, 0, 0};
    SDL_BlitSurface(image, nullptr, target, &at);
}

void blitSurface(SDL_Surface *source, SDL_Rect *sourceRect, SDL_Surface *target,
                 SDL_Rect *targetRect) {
    SDL_BlitSurface(source, sourceRect, target, targetRect);
}

void drawSprite(int x, int y, int n) {
    // Sprites wholly outside the view issue no blit; partly visible ones are clipped by SDL.
    if (x + kBlockSize < step || x > step + kScreenWidth) return;
    if (y + kBlockSize - 1 < 0 || y + kBlockSize - 1 > 255) return;
    blitImage(blocks[n], x - step, y, screen);
}

void fillRect(SDL_Surface *target, int x, int y, int w, int h, Uint32 colour) {
    SDL_Rect r = {x, y, w, h};
    SDL_FillRect(target, &r, colour);
}

void freeSurface(SDL_Surface *image) {
    if (image) SDL_FreeSurface(image);
}

// Copies rectangle (sx, sy, w, h) of the sheet to (dx, 0) of image; the blit clips at the
// sheet's edges, so a short sheet leaves the missing part black.
static void copyCell(SDL_Surface *sheet, int sx, int sy, int w, int h, SDL_Surface *image,
                     int dx) {
    if (w <= 0 || h <= 0) return;
    SDL_Rect from = {sx, sy, w, h};
    SDL_Rect to = {dx, 0, 0, 0};
    SDL_BlitSurface(sheet, &from, image, &to);
}

static SDL_Surface *newBlackTile() {
    SDL_Surface *image = newImage(kBlockSize, kBlockSize);
    if (image) SDL_FillRect(image, nullptr, BLACK);
    return image;
}

int initBlocks() {
    SDL_Surface *sheet = loadGFX("blocks", 0, 0, 0, 0);

    for (int n = 0; n < kBlockCount; n++) {
        SDL_Surface *image = newBlackTile();
        copyCell(sheet, (n % kSheetColumns) * kBlockSize, (n / kSheetColumns) * kBlockSize,
                 kBlockSize, kBlockSize, image, 0);
        setColorKey(image);
        blocks[n] = image;
    }

    // Each water pair continues the 32-pixel strip seamlessly, shifted by its own random offset.
    for (int i = 0; i < kWaterFrames; i++) {
        int a = gameRandom() % kWaterShiftRange;
        SDL_Surface *first = newBlackTile();
        SDL_Surface *second = newBlackTile();
        copyCell(sheet, a, kWaterStripY, kBlockSize, kBlockSize, first, 0);
        copyCell(sheet, a + kBlockSize, kWaterStripY, kBlockSize - a, kBlockSize, second, 0);
        copyCell(sheet, 0, kWaterStripY, a, kBlockSize, second, kBlockSize - a);
        setColorKey(first);
        setColorKey(second);
        wblocks[i][0] = first;
        wblocks[i][1] = second;
    }

    SDL_FreeSurface(sheet);
    return 1;
}

// ---------------------------------------------------------------------------
// Bitmap fonts and text
// ---------------------------------------------------------------------------

static const int kFirstGlyphCode = 32;   // glyph 0 is the space
static const int kSmallCell = 8;         // pixels of a "font" glyph
static const int kBigCell = 16;          // pixels of a "fontbig" glyph
static const int kMaxPadZeros = 8;       // drawNumberAt draws at most this many leading zeros
static char numberText[16];              // "%d" of drawNumberAt, reused by every call

SpriteFont *makeSpriteFont(SDL_Surface *image, int cell) {
    SpriteFont *f = (SpriteFont *)calloc(1, sizeof(SpriteFont));
    if (!f) return nullptr;
    int columns = image ? image->w / cell : 0;
    int rows = image ? image->h / cell : 0;
    f->glyph = (SDL_Surface **)calloc((size_t)(columns * rows + 1), sizeof(SDL_Surface *));
    if (!f->glyph) {
        free(f);
        return nullptr;
    }
    // Cells are read row by row; a glyph image that cannot be made (no memory) ends the font
    // there, so the glyphs present always stand for consecutive codes from 32.
    int count = 0;
    for (int c = 0; c < columns * rows; c++) {
        SDL_Surface *glyph = newImage(cell, cell);
        if (!glyph) break;
        SDL_Rect from = {(c % columns) * cell, (c / columns) * cell, cell, cell};
        SDL_Rect to = {0, 0, 0, 0};
        SDL_BlitSurface(image, &from, glyph, &to);
        setColorKey(glyph);
        f->glyph[count++] = glyph;
    }
    f->glyph[count] = nullptr;
    f->count = count;
    return f;
}

void freeSpriteFont(SpriteFont *f) {
    if (!f) return;
    for (int k = 0; f->glyph && f->glyph[k]; k++) SDL_FreeSurface(f->glyph[k]);
    free(f->glyph);
    free(f);
}

void loadSpriteFont() {
    SDL_Surface *image = loadGFX("font", 0, 0, 0, 0);
    font = makeSpriteFont(image, kSmallCell);
    SDL_FreeSurface(image);
    image = loadGFX("fontbig", 0, 0, 0, 0);
    fontbig = makeSpriteFont(image, kBigCell);
    SDL_FreeSurface(image);
}

void destroyFonts() {
    freeSpriteFont(font);
    font = nullptr;
    freeSpriteFont(fontbig);
    fontbig = nullptr;
}

// Pen advance of a font: the width of its space glyph.
static int advanceOf(const SpriteFont *f) {
    return (f && f->count > 0) ? f->glyph[0]->w : 0;
}

// Draws up to limit characters from pen x. Characters left of -advance are skipped (text may
// start off the left edge); a character without a glyph leaves a blank cell.
static void drawRun(SDL_Surface *target, const char *text, int limit, int x, int y,
                    const SpriteFont *f) {
    if (!f || !text) return;
    int advance = advanceOf(f);
    int pen = x;
    for (int i = 0; i < limit && text[i]; i++) {
        int k = (unsigned char)text[i] - kFirstGlyphCode;
        if (pen > -advance && k >= 0 && k < f->count) blitImage(f->glyph[k], pen, y, target);
        pen += advance;
    }
}

void drawTextAt(SDL_Surface *target, const char *text, int x, int y, SpriteFont *f) {
    if (!text) return;
    drawRun(target, text, (int)strlen(text), x, y, f);
}

void drawTextNAt(SDL_Surface *target, const char *text, int n, int x, int y, SpriteFont *f) {
    drawRun(target, text, n, x, y, f);
}

int drawTextCenterAt(SDL_Surface *target, const char *text, int y, SpriteFont *f) {
    int length = text ? (int)strlen(text) : 0;
    int x = kScreenWidth / 2 - length * (advanceOf(f) >> 1);
    drawRun(target, text, length, x, y, f);
    return x;
}

void drawNumberAt(SDL_Surface *target, int value, int x, int y, int width, int zeroPad,
                  SpriteFont *f) {
    if (!f) return;
    snprintf(numberText, sizeof numberText, "%d", value);
    int length = (int)strlen(numberText);
    int advance = advanceOf(f);

    // Leading zeros fill the empty cells from the left edge; the minus sign counts as a digit.
    if (zeroPad && length < width) {
        int zeros = width - length;
        if (zeros > kMaxPadZeros) zeros = kMaxPadZeros;
        for (int i = 0; i < zeros; i++) drawRun(target, "0", 1, x + i * advance, y, f);
    }
    int start = width > 0 ? x + (width - length) * advance : x;
    drawRun(target, numberText, length, start, y, f);
}
