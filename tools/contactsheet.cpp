// contactsheet.cpp -- one PNG for reviewing the pictures: the tile sheet at 4x with every
// cell's number, then every actor's frames in a row (hero, monsters, effects, the boss sheet),
// each frame with its cell number, then the monsters over every backdrop with their least
// luminance contrast, all taken from the images the game itself loads.
//
//   contactsheet [--data DIR] OUT.png
//
// DIR is the folder holding data/ (the game's working directory, default "."); loose picture
// files there ("blocks.bmp", "boss.bmp") replace the archive's, as in the game.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "contrast.h"
#include "pngwrite.h"

#include "boss.h"
#include "gfx_sdl2.h"
#include "main.h"
#include "winqva.h"

static const int kZoom = 4;                  // every picture is shown 4 times its size
static const int kCellShown = 16 * kZoom;    // 64 pixels per tile cell on the sheet
static const int kNameWidth = 232;           // left column of the actor rows
static const int kRowGap = 20;               // pixels under a frame for its number
static const int kBossFrame = 32;            // boss sheet: 7 x 2 frames of 32 x 32

// The actors' frames by cell number, in the order the game plays them.
struct ActorRow {
    const char *name;
    int cells[16];    // -1 ends the row
};

static const ActorRow kActors[] = {
    {"ZEBLON WALK R", {1, 2, 3, 4, -1}},
    {"ZEBLON WALK L", {5, 6, 7, 8, -1}},
    {"ZEBLON STAND", {24, 65, 68, 26, -1}},
    {"ZEBLON CLIMB", {27, 28, -1}},
    {"FULL BELLY", {241, 242, 243, 244, 245, 246, 247, 248, 249, -1}},
    {"WIND", {251, 252, 253, 254, 255, 256, -1}},
    {"TOILET", {169, 260, 261, 262, 263, 264, 265, -1}},
    {"DEATH FLOAT", {214, 215, 216, -1}},
    {"DEATH SQUASH", {217, 218, 219, -1}},
    {"DEATH SPIKES", {234, 235, 236, 237, 238, 239, -1}},
    {"DEATH DROWN", {272, 273, 274, 275, 276, 277, 278, 279, -1}},
    {"BLOB", {9, 10, 11, 10, 12, -1}},
    {"SPIKY", {13, 14, 15, 16, -1}},
    {"BAT", {33, 57, 34, 57, 35, 36, 37, -1}},
    {"FISH", {53, 54, 55, 56, -1}},
    {"BEETLE", {121, 122, 123, 124, 144, 143, 142, 141, 125, 126, -1}},
    {"FLIBBO", {77, 79, 78, -1}},
    {"MOLE", {211, 212, 213, 231, 232, 233, -1}},
    {"JELLYFISH", {220, 221, 222, 223, -1}},
    {"PLATFORM", {66, 86, -1}},
    {"DRINK", {206, 207, 208, 209, 226, 227, 228, 229, -1}},
    {"DOUGHNUT", {184, 185, 186, 187, -1}},
    {"SPIKE TRAP", {87, 105, -1}},
    {"TORCH", {127, 147, -1}},
    {"BUBBLES", {167, 168, -1}},
    {"CHECKPOINT", {17, 18, 19, -1}},
    {"CRUMBLE", {22, 180, 181, 182, 183, -1}},
    {"CRACK", {40, 200, 201, 202, 203, -1}},
    {"SHINE", {20, 80, 100, 120, -1}},
    {"BONUS BLOCKS", {81, 101, 82, 102, 83, 103, 84, 104, -1}},
    {"GATE", {69, 88, 89, -1}},
};
static const int kActorRows = sizeof kActors / sizeof kActors[0];

// The monsters shown over every backdrop, at 2x, with the least contrast the levels' test
// measures for each: where one melts into a backdrop it shows here first.
struct Backdrop {
    const char *name;
    SDL_Surface **image;
};
static const int kMonsterCells[] = {9, 13, 33, 53, 121, 220, 211, 213};
static const int kMonsterCount = sizeof kMonsterCells / sizeof kMonsterCells[0];
static const int kBackdropZoom = 2;
static const int kBackdropRowH = (contrast::kBandBottom - contrast::kBandTop) * kBackdropZoom + 40;

static void putPixel(SDL_Surface *s, int x, int y, Uint32 c) {
    if (x < 0 || y < 0 || x >= s->w || y >= s->h)
        return;
    ((Uint32 *)((Uint8 *)s->pixels + y * s->pitch))[x] = c;
}

// A grey checkerboard of 8-pixel squares, so transparent parts of a picture show as such.
static void checker(SDL_Surface *s, int x0, int y0, int w, int h) {
    Uint32 a = SDL_MapRGB(s->format, 104, 104, 112);
    Uint32 b = SDL_MapRGB(s->format, 136, 136, 144);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            putPixel(s, x0 + x, y0 + y, ((x >> 3) + (y >> 3)) & 1 ? a : b);
}

// Text in the small font at twice its size, on a black box.
static void text2x(SDL_Surface *target, const char *t, int x, int y) {
    int n = (int)strlen(t);
    SDL_Surface *tmp = SDL_CreateRGBSurface(0, n * 8 + 2, 10, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (!tmp)
        return;
    SDL_FillRect(tmp, nullptr, SDL_MapRGB(tmp->format, 0, 0, 0));
    drawTextAt(tmp, t, 1, 1, font);
    SDL_Rect to = {x, y, tmp->w * 2, tmp->h * 2};
    SDL_BlitScaled(tmp, nullptr, target, &to);
    SDL_FreeSurface(tmp);
}

// Text in the small font at its own size, on a black box.
static void text1x(SDL_Surface *target, const char *t, int x, int y) {
    fillRect(target, x - 1, y - 1, (int)strlen(t) * 8 + 2, 10, BLACK);
    drawTextAt(target, t, x, y, font);
}

static void zoomed(SDL_Surface *image, SDL_Rect *from, SDL_Surface *target, int x, int y) {
    int w = from ? from->w : image->w;
    int h = from ? from->h : image->h;
    SDL_Rect to = {x, y, w * kZoom, h * kZoom};
    SDL_BlitScaled(image, from, target, &to);
}

int main(int argc, char **argv) {
    std::string data = ".";
    std::string out;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--data") && i + 1 < argc)
            data = argv[++i];
        else if (argv[i][0] == '-' || !out.empty()) {
            fprintf(stderr, "usage: contactsheet [--data DIR] OUT.png\n");
            return 2;
        } else
            out = argv[i];
    }
    if (out.empty()) {
        fprintf(stderr, "usage: contactsheet [--data DIR] OUT.png\n");
        return 2;
    }
    if (out[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here))
            out = std::string(here) + "/" + out;
    }
    if (chdir(data.c_str()) != 0) {
        fprintf(stderr, "contactsheet: cannot enter %s\n", data.c_str());
        return 1;
    }

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    screen = SDL_CreateRGBSurface(0, kScreenWidth, kScreenHeight, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (!screen)
        return 1;
    gfxInitColors();
    openArchives();
    loadSurfaces();

    // layout: the sheet (20 x 14 cells), then one row per actor, then the water and the boss
    int sheetRows = kBlockCount / 20;
    int actorRowH = kCellShown + kRowGap + 8;
    int bossRowH = kBossFrame * kZoom + kRowGap + 8;
    int top = 40;
    int sheetH = sheetRows * (kCellShown + 1);
    int width = kNameWidth + 7 * kBossFrame * kZoom + 8;
    if (width < 20 * (kCellShown + 1) + 16)
        width = 20 * (kCellShown + 1) + 16;
    const Backdrop backdrops[] = {{"BACK (MEADOW)", &bckground1}, {"BACK2 (FOREST)", &bckground2},
                                  {"BACK3 (COAST)", &bckground3}, {"BACK4 (CASTLE)", &bckground4}};
    int height = top + sheetH + 40 + (kActorRows + 1) * actorRowH + 2 * bossRowH + 16 +
                 40 + 4 * kBackdropRowH;
    SDL_Surface *sheet = SDL_CreateRGBSurface(0, width, height, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (!sheet)
        return 1;
    SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 24, 24, 32));

    text2x(sheet, "TILE SHEET \"BLOCKS\", CELL NUMBERS", 8, 8);
    for (int n = 0; n < kBlockCount; n++) {
        int x = 8 + (n % 20) * (kCellShown + 1);
        int y = top + (n / 20) * (kCellShown + 1);
        checker(sheet, x, y, kCellShown, kCellShown);
        if (blocks[n])
            zoomed(blocks[n], nullptr, sheet, x, y);
        char num[16];
        snprintf(num, sizeof num, "%d", n);
        text1x(sheet, num, x + 1, y + 1);
    }

    int y = top + sheetH + 16;
    text2x(sheet, "ACTORS, FRAMES IN PLAYING ORDER", 8, y);
    y += 28;
    for (int r = 0; r < kActorRows; r++) {
        text2x(sheet, kActors[r].name, 8, y + 20);
        for (int k = 0; k < 16 && kActors[r].cells[k] >= 0; k++) {
            int n = kActors[r].cells[k];
            int x = kNameWidth + k * (kCellShown + 8);
            checker(sheet, x, y, kCellShown, kCellShown);
            if (n < kBlockCount && blocks[n])
                zoomed(blocks[n], nullptr, sheet, x, y);
            char num[16];
            snprintf(num, sizeof num, "%d", n);
            text1x(sheet, num, x + 1, y + kCellShown + 4);
        }
        y += actorRowH;
    }

    // the water surface: four frames of the two cells 160 and 161, side by side
    text2x(sheet, "WATER 160 161", 8, y + 20);
    for (int f = 0; f < kWaterFrames; f++) {
        for (int k = 0; k < 2; k++) {
            int x = kNameWidth + (2 * f + k) * kCellShown + f * 8;
            checker(sheet, x, y, kCellShown, kCellShown);
            if (wblocks[f][k])
                zoomed(wblocks[f][k], nullptr, sheet, x, y);
        }
        char num[16];
        snprintf(num, sizeof num, "FRAME %d", f);
        text1x(sheet, num, kNameWidth + 2 * f * kCellShown + f * 8 + 1, y + kCellShown + 4);
    }
    y += actorRowH;

    // the boss sheet: 7 columns x 2 rows of 32 x 32 frames, labelled column,row
    for (int row = 0; row < 2; row++) {
        text2x(sheet, row == 0 ? "BOSS ROW 0" : "BOSS ROW 1", 8, y + 40);
        for (int col = 0; col < 7; col++) {
            int x = kNameWidth + col * (kBossFrame * kZoom + 8);
            checker(sheet, x, y, kBossFrame * kZoom, kBossFrame * kZoom);
            SDL_Rect from = {col * kBossFrame, row * kBossFrame, kBossFrame, kBossFrame};
            if (boss_surface && from.x + kBossFrame <= boss_surface->w &&
                from.y + kBossFrame <= boss_surface->h)
                zoomed(boss_surface, &from, sheet, x, y);
            char num[16];
            snprintf(num, sizeof num, "%d,%d", col, row);
            text1x(sheet, num, x + 1, y + kBossFrame * kZoom + 4);
        }
        y += bossRowH;
    }

    // monsters over the backdrops' band where monsters move, a low and a high row of them
    y += 8;
    text2x(sheet, "MONSTERS OVER THE BACKDROPS, LEAST CONTRAST", 8, y);
    y += 28;
    for (const Backdrop &b : backdrops) {
        SDL_Surface *back = *b.image;
        text1x(sheet, b.name, 8, y);
        if (back) {
            int bandH = contrast::kBandBottom - contrast::kBandTop;
            SDL_Surface *band = SDL_CreateRGBSurface(0, kScreenWidth, bandH, 32, 0xFF0000, 0xFF00, 0xFF, 0);
            if (band) {
                SDL_Rect from = {0, contrast::kBandTop, kScreenWidth, bandH};
                SDL_BlitSurface(back, &from, band, nullptr);
                for (int k = 0; k < kMonsterCount; k++) {
                    SDL_Surface *m = blocks[kMonsterCells[k]];
                    if (!m)
                        continue;
                    SDL_Rect low = {8 + k * 38, bandH - 24, 16, 16};
                    SDL_Rect high = {24 + k * 38, 16, 16, 16};
                    SDL_BlitSurface(m, nullptr, band, &low);
                    SDL_BlitSurface(m, nullptr, band, &high);
                }
                SDL_Rect to = {kNameWidth, y, kScreenWidth * kBackdropZoom, bandH * kBackdropZoom};
                SDL_BlitScaled(band, nullptr, sheet, &to);
                SDL_FreeSurface(band);
            }
            for (int k = 0; k < kMonsterCount; k++) {
                SDL_Surface *m = blocks[kMonsterCells[k]];
                if (!m)
                    continue;
                char figure[16];
                snprintf(figure, sizeof figure, "%.1f",
                         contrast::leastAgainst(back, contrast::bodyLuminance(m)));
                text1x(sheet, figure, kNameWidth + (8 + k * 38) * kBackdropZoom,
                       y + bandH * kBackdropZoom + 4);
            }
        }
        y += kBackdropRowH;
    }

    std::vector<unsigned char> rgb((size_t)width * height * 3);
    for (int py = 0; py < height; py++) {
        const Uint32 *line = (const Uint32 *)((const Uint8 *)sheet->pixels + py * sheet->pitch);
        for (int px = 0; px < width; px++) {
            Uint8 r, g, b;
            SDL_GetRGB(line[px], sheet->format, &r, &g, &b);
            unsigned char *p = &rgb[((size_t)py * width + px) * 3];
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
    int result = pngwrite::writeRGB(out.c_str(), rgb.data(), width, height);
    SDL_FreeSurface(sheet);
    freeSurfaces();
    closeArchives();
    SDL_FreeSurface(screen);
    if (result == 0)
        printf("%s: %d x %d\n", out.c_str(), width, height);
    return result == 0 ? 0 : 1;
}
