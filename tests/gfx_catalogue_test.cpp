// gfx_catalogue_test.cpp -- the pictures loaded at start-up: sources, keys, block cutting, release
#include <gtest/gtest.h>

#include "boss.h"
#include "debug.h"
#include "gfx_sdl2.h"
#include "gfx_testkit.h"
#include "main.h"
#include "winqva.h"

using namespace gfxkit;

static const RGB kMagenta{255, 0, 255};
static const RGB kMarker{0, 255, 255};

// The named pictures of the catalogue, in loading order, each with the global it fills.
struct Picture {
    const char *name;
    SDL_Surface **global;
    bool keyed;
};
static const Picture kPictures[] = {
    {"title", &title, true},         {"storya", &storyA, true},      {"storyb", &storyB, true},
    {"storyc", &storyC, true},       {"poop", &pooAccident, true},   {"time2go", &time2go, true},
    {"boss", &boss_surface, true},   {"back", &bckground1, false},   {"back2", &bckground2, false},
    {"back3", &bckground3, false},   {"back4", &bckground4, false},  {"ok", &continueyes, true},
    {"no", &continueno, true},
};

// Tile sheet colours: cell n is (8 (n mod 32), 28 (n / 32), 0) with a magenta corner on even
// cells; the water strip (row 8, x 0..31) is (8 x, 0, 200) by column.
static RGB cellColour(int n) { return RGB{(n % 32) * 8, (n / 32) * 28, 0}; }
static RGB stripColour(int x) { return RGB{x * 8, 0, 200}; }
static int stripColumnOf(RGB c) { return c.b > 100 ? c.r >> 3 : -1; }  // -1: not strip

static std::vector<unsigned char> tileSheet() {
    std::vector<RGB> p(320 * 224);
    for (int y = 0; y < 224; y++)
        for (int x = 0; x < 320; x++) {
            int n = (y / 16) * 20 + x / 16;
            p[y * 320 + x] = cellColour(n);
            if (n % 2 == 0 && x % 16 == 15 && y % 16 == 15) p[y * 320 + x] = kMagenta;
            if (y >= 128 && y < 144 && x < 32) p[y * 320 + x] = stripColour(x);
        }
    return makeBmp(k24, 320, 224, p);
}

class GfxCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(enterTempDir().empty());
        screen = SDL_CreateRGBSurface(0, 320, 240, 16, 0, 0, 0, 0);
        gfxInitColors();
        level = 0;
    }
    void TearDown() override {
        freeSurfaces();
        freeSurface(boss_surface);
        boss_surface = nullptr;
        closeArchives();
        SDL_FreeSurface(screen);
        screen = nullptr;
    }
    // Every picture as a loose file: picture i is (10 + i) x 4 with a magenta pixel at 0,0.
    void writeLooseCatalogue() {
        int i = 0;
        for (const Picture &p : kPictures) {
            int w = 10 + i++;
            std::vector<RGB> pixels(w * 4, RGB{40, 80, 120});
            pixels[0] = kMagenta;
            ASSERT_TRUE(writeFile(std::string(p.name) + ".bmp", makeBmp(k24, w, 4, pixels)));
        }
        ASSERT_TRUE(writeFile("font.bmp", solidBmp(128, 48, RGB{255, 255, 255})));
        ASSERT_TRUE(writeFile("fontbig.bmp", solidBmp(256, 96, RGB{255, 255, 255})));
        ASSERT_TRUE(writeFile("blocks.bmp", tileSheet()));
    }
    bool transparentAt(SDL_Surface *image, int x, int y) {
        SDL_Surface *t = SDL_CreateRGBSurfaceWithFormat(0, image->w, image->h, 16, screen->format->format);
        SDL_FillRect(t, nullptr, SDL_MapRGB(t->format, kMarker.r, kMarker.g, kMarker.b));
        blitImage(image, 0, 0, t);
        bool seeThrough = pixelRGB(t, x, y) == kMarker;
        SDL_FreeSurface(t);
        return seeThrough;
    }
    // Offset a of water pair i, read back from its first image; -1 when the pair is no strip.
    int waterOffset(int i) { return stripColumnOf(pixelRGB(wblocks[i][0], 0, 0)); }
};

TEST_F(GfxCatalogue, LoadsEveryPictureFromLooseFilesWithItsKey) {
    writeLooseCatalogue();
    loadSurfaces();
    int i = 0;
    for (const Picture &p : kPictures) {
        SDL_Surface *image = *p.global;
        ASSERT_NE(image, nullptr) << p.name;
        EXPECT_EQ(image->w, 10 + i++) << p.name;
        EXPECT_EQ(image->format->format, screen->format->format) << p.name;
        EXPECT_EQ(transparentAt(image, 0, 0), p.keyed) << p.name;
        EXPECT_FALSE(transparentAt(image, 1, 0)) << p.name;
    }
    EXPECT_EQ(backgrnd, bckground2);  // the title level's background
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->count, 96);
    EXPECT_EQ(font->glyph[0]->w, 8);
    ASSERT_NE(fontbig, nullptr);
    EXPECT_EQ(fontbig->count, 96);
    EXPECT_EQ(fontbig->glyph[0]->w, 16);
    EXPECT_EQ(readFile("zeblon.log"), "<missing>");  // loose files are not logged

    // The chessboard: black where x + y is even, see-through where odd.
    ASSERT_NE(checkered, nullptr);
    EXPECT_EQ(checkered->w, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            EXPECT_EQ(transparentAt(checkered, x, y), (x + y) % 2 == 1) << x << "," << y;
            if ((x + y) % 2 == 0) {
                EXPECT_EQ(pixelRGB(checkered, x, y), (RGB{0, 0, 0}));
            }
        }
}

// A new video mode brings a new game surface; the pictures, blocks and letters made for the
// old one draw onto it with their keys as before once they are prepared for it.
TEST_F(GfxCatalogue, PicturesPreparedForANewGameSurfaceDrawWithTheirKeys) {
    writeLooseCatalogue();
    loadSurfaces();
    SDL_FreeSurface(screen);
    screen = SDL_CreateRGBSurface(0, 320, 240, 16, 0, 0, 0, 0);
    gfxInitColors();
    prepareSurfaces();
    Uint32 marker = SDL_MapRGB(screen->format, kMarker.r, kMarker.g, kMarker.b);
    auto drawn = [&](SDL_Surface *image, int x, int y) {
        SDL_FillRect(screen, nullptr, marker);
        blitImage(image, 0, 0, screen);
        return pixelRGB(screen, x, y);
    };
    for (const Picture &p : kPictures) {
        EXPECT_EQ(drawn(*p.global, 0, 0) == kMarker, p.keyed) << p.name;
        EXPECT_FALSE(drawn(*p.global, 1, 0) == kMarker) << p.name;
    }
    for (int n : {0, 1, 36, 77, 199})
        EXPECT_EQ(drawn(blocks[n], 15, 15) == kMarker, n % 2 == 0) << "block " << n;
    EXPECT_FALSE(drawn(font->glyph[33], 0, 0) == kMarker);  // the solid test font covers its cell
}

TEST_F(GfxCatalogue, BlocksAreTheSheetCellsKeyedOnlyWhereMagentaOccurs) {
    writeLooseCatalogue();
    loadSurfaces();
    for (int n = 0; n < kBlockCount; n++) {
        ASSERT_NE(blocks[n], nullptr) << n;
        ASSERT_EQ(blocks[n]->w, 16);
        if (n == 160 || n == 161) continue;  // the water strip, below
        EXPECT_EQ(pixelRGB(blocks[n], 3, 3).r >> 3, n % 32) << n;
        EXPECT_EQ((pixelRGB(blocks[n], 3, 3).g >> 2) / 7, n / 32) << n;
        EXPECT_EQ(transparentAt(blocks[n], 15, 15), n % 2 == 0) << n;
    }
    for (int x = 0; x < 16; x++) {
        EXPECT_EQ(stripColumnOf(pixelRGB(blocks[160], x, 5)), x);
        EXPECT_EQ(stripColumnOf(pixelRGB(blocks[161], x, 5)), 16 + x);
    }
}

TEST_F(GfxCatalogue, WaterPairsContinueTheStripFromTheirOffset) {
    writeLooseCatalogue();
    seedGameRandom(2024);
    loadSurfaces();
    int offsets[kWaterFrames];
    for (int i = 0; i < kWaterFrames; i++) {
        int a = waterOffset(i);
        offsets[i] = a;
        ASSERT_GE(a, 0) << "pair " << i;
        ASSERT_LE(a, 14) << "pair " << i;
        // Side by side the two images show strip columns a, a + 1, ... wrapping after 31.
        for (int c = 0; c < 32; c++) {
            SDL_Surface *half = wblocks[i][c / 16];
            EXPECT_EQ(stripColumnOf(pixelRGB(half, c % 16, 7)), (a + c) % 32) << "pair " << i << " col " << c;
        }
    }
    // The offsets come from the game's generator: the same seed cuts the same pairs.
    freeSurfaces();
    seedGameRandom(2024);
    loadSurfaces();
    for (int i = 0; i < kWaterFrames; i++) EXPECT_EQ(waterOffset(i), offsets[i]) << "pair " << i;
}

TEST_F(GfxCatalogue, ShortSheetLeavesMissingCellsBlack) {
    writeLooseCatalogue();
    std::vector<RGB> p(40 * 20, RGB{255, 255, 255});
    ASSERT_TRUE(writeFile("blocks.bmp", makeBmp(k24, 40, 20, p)));
    loadSurfaces();
    EXPECT_EQ(pixelRGB(blocks[0], 5, 5), (RGB{255, 255, 255}));
    EXPECT_EQ(pixelRGB(blocks[2], 5, 5), (RGB{255, 255, 255})); // cell 2 starts at x 32: 8 columns left
    EXPECT_EQ(pixelRGB(blocks[2], 10, 5), (RGB{0, 0, 0}));
    EXPECT_EQ(pixelRGB(blocks[1], 15, 3), (RGB{255, 255, 255}));
    EXPECT_EQ(pixelRGB(blocks[20], 5, 2), (RGB{255, 255, 255})); // row 1 cut at y 20
    EXPECT_EQ(pixelRGB(blocks[20], 5, 6), (RGB{0, 0, 0}));
    EXPECT_EQ(pixelRGB(blocks[279], 5, 5), (RGB{0, 0, 0}));
}

TEST_F(GfxCatalogue, ReleaseClearsEverythingButTheBossPicture) {
    writeLooseCatalogue();
    loadSurfaces();
    freeSurfaces();
    for (const Picture &p : kPictures) {
        if (p.global != &boss_surface) {
            EXPECT_EQ(*p.global, nullptr) << p.name;
        }
    }
    EXPECT_NE(boss_surface, nullptr);
    EXPECT_EQ(backgrnd, nullptr);
    EXPECT_EQ(checkered, nullptr);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(fontbig, nullptr);
    for (int n = 0; n < kBlockCount; n++) ASSERT_EQ(blocks[n], nullptr);
    for (int i = 0; i < kWaterFrames; i++) EXPECT_EQ(wblocks[i][0], nullptr);
}

TEST_F(GfxCatalogue, NoDataAnywhereStopsAtTheFirstFont) {
    ChildResult r = runChild([] { loadSurfaces(); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "Error loading gfx file: font\n");
}

TEST_F(GfxCatalogue, OneMissingPictureStopsWithItsName) {
    writeLooseCatalogue();
    unlink("back3.bmp");
    ChildResult r = runChild([] { loadSurfaces(); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "Error loading gfx file: back3\n");
    EXPECT_EQ(readFile("zeblon.log"), "back3\nError loading gfx file: back3\n");  // the name, then the fatal line
}

// The game's own archive, as the build makes it.
TEST_F(GfxCatalogue, BuiltArchiveHoldsTheWholeCatalogue) {
    const char *build = getenv("ZEBLON_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    std::string archive = std::string(build) + "/data/gfx.qva";
    ASSERT_EQ(access(archive.c_str(), R_OK), 0) << archive << " is not built";
    ASSERT_EQ(mkdir("data", 0755), 0);
    ASSERT_EQ(symlink(archive.c_str(), "data/gfx.qva"), 0);
    // A loose title replaces the archived one.
    ASSERT_TRUE(writeFile("title.bmp", solidBmp(7, 5, RGB{10, 20, 30})));
    openArchives();
    loadSurfaces();
    for (const Picture &p : kPictures) EXPECT_NE(*p.global, nullptr) << p.name;
    EXPECT_EQ(title->w, 7);
    // Every glyph the texts use exists: codes 32 to 120 (the lower-case x).
    ASSERT_NE(font, nullptr);
    EXPECT_GE(font->count, 120 - 32 + 1);
    EXPECT_EQ(font->glyph[0]->w, 8);
    ASSERT_NE(fontbig, nullptr);
    EXPECT_GE(fontbig->count, 120 - 32 + 1);
    EXPECT_EQ(fontbig->glyph[0]->w, 16);
    EXPECT_EQ(readFile("zeblon.log"),
              "font\nfontbig\nstorya\nstoryb\nstoryc\npoop\ntime2go\nboss\nback\nback2\nback3\n"
              "back4\nok\nno\nblocks\n");
    // The tile sheet holds all 280 cells.
    SDL_Surface *sheet = loadGFX("blocks", 0, 0, 0, 0);
    EXPECT_GE(sheet->w, 320);
    EXPECT_GE(sheet->h, 224);
    freeSurface(sheet);
}
