// gfx_test.cpp -- image decoding and colour keys, sprites in level coordinates, fonts and numbers
#include <gtest/gtest.h>

#include <climits>

#include "game.h"
#include "gfx_sdl2.h"
#include "gfx_testkit.h"
#include "main.h"
#include "winqva.h"

using namespace gfxkit;

static const RGB kMagenta{255, 0, 255};
static const RGB kBlack{0, 0, 0};
static const RGB kRed{255, 0, 0};
static const RGB kGreen{0, 255, 0};
static const RGB kBlue{0, 0, 255};
static const RGB kWhite{255, 255, 255};
static const RGB kMarker{0, 255, 255};  // background the tests blit onto, in no test picture

// A 16-bit game surface as at start-up, with the named colours mapped.
class GfxSurfaces : public ::testing::Test {
protected:
    void SetUp() override { useScreen(16); }
    void TearDown() override {
        SDL_FreeSurface(screen);
        screen = nullptr;
    }
    void useScreen(int depth) {
        if (screen) SDL_FreeSurface(screen);
        screen = SDL_CreateRGBSurface(0, 320, 240, depth, 0, 0, 0, 0);
        gfxInitColors();
    }
    // Which pixels of image are transparent: blit it over the marker and look.
    std::vector<bool> transparentPixels(SDL_Surface *image) {
        SDL_Surface *target = SDL_CreateRGBSurfaceWithFormat(0, image->w, image->h,
                                                             screen->format->BitsPerPixel,
                                                             screen->format->format);
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, kMarker.r, kMarker.g, kMarker.b));
        blitImage(image, 0, 0, target);
        std::vector<bool> seeThrough;
        for (int y = 0; y < image->h; y++)
            for (int x = 0; x < image->w; x++) seeThrough.push_back(pixelRGB(target, x, y) == kMarker);
        SDL_FreeSurface(target);
        return seeThrough;
    }
};

// ---- colour keys ----

struct KeyCase {
    const char *what;
    BmpKind kind;
    std::vector<RGB> pixels;    // 4 x 1
    std::vector<RGB> palette;   // paletted kinds only
    std::vector<bool> seeThrough;
};

TEST_F(GfxSurfaces, ColourKeyRulesByImageKind) {
    const KeyCase cases[] = {
        {"palette: first magenta entry", kPal8, {kRed, kMagenta, kBlack, kGreen},
         {kBlack, kRed, kMagenta, kGreen, kMagenta}, {false, true, false, false}},
        {"palette without magenta: entry 0", kPal8, {kRed, kBlack, kGreen, kBlack},
         {kBlack, kRed, kGreen}, {false, true, false, true}},
        {"4-bit palette without magenta: entry 0", kPal4, {kBlue, kWhite, kBlue, kRed},
         {kBlue, kWhite, kRed}, {true, false, true, false}},
        {"16-bit 565 with magenta", k16Bitfields565, {kMagenta, kBlack, kRed, kMagenta}, {},
         {true, false, false, true}},
        {"16-bit 555 with magenta", k16Rgb555, {kBlack, kMagenta, kRed, kBlack}, {},
         {false, true, false, false}},
        {"16-bit without magenta stays opaque", k16Bitfields565, {kBlack, kBlack, kRed, kGreen}, {},
         {false, false, false, false}},
        {"24-bit with magenta", k24, {kMagenta, kRed, kMagenta, kBlack}, {}, {true, false, true, false}},
        {"32-bit with magenta", k32, {kBlack, kRed, kGreen, kMagenta}, {}, {false, false, false, true}},
    };
    for (const KeyCase &c : cases) {
        std::vector<unsigned char> bmp = makeBmp(c.kind, 4, 1, c.pixels, false, c.palette);
        SDL_Surface *image = loadGFXFromMemory(bmp.data(), (int)bmp.size(), 1, 255, 0, 255);
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(image->format->format, screen->format->format) << c.what;
        EXPECT_EQ(transparentPixels(image), c.seeThrough) << c.what;
        freeSurface(image);
    }
}

TEST_F(GfxSurfaces, PaletteKeyIsTheFirstMatchingEntry) {
    struct Case {
        std::vector<SDL_Color> colours;
        Uint32 key;
    } cases[] = {
        {{{0, 0, 0, 255}, {255, 0, 255, 255}, {255, 0, 0, 255}, {255, 0, 255, 255}}, 1},
        {{{9, 9, 9, 255}, {255, 0, 0, 255}, {254, 0, 255, 255}}, 0},  // near is not equal
        {{{255, 0, 255, 255}}, 0},
    };
    for (const Case &c : cases) {
        SDL_Surface *image = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 8, SDL_PIXELFORMAT_INDEX8);
        SDL_SetPaletteColors(image->format->palette, c.colours.data(), 0, (int)c.colours.size());
        image->format->palette->ncolors = (int)c.colours.size();
        setColorKey(image);
        Uint32 key = 99;
        ASSERT_EQ(SDL_GetColorKey(image, &key), 0);
        EXPECT_EQ(key, c.key);
        SDL_FreeSurface(image);
    }
}

TEST_F(GfxSurfaces, NoKeyRequestedLeavesMagentaOpaque) {
    std::vector<unsigned char> bmp = makeBmp(k24, 4, 1, {kMagenta, kRed, kMagenta, kBlack});
    SDL_Surface *image = loadGFXFromMemory(bmp.data(), (int)bmp.size(), 0, 0, 0, 0);
    EXPECT_EQ(transparentPixels(image), std::vector<bool>(4, false));
    freeSurface(image);
}

TEST_F(GfxSurfaces, OtherKeyColoursAreHonoured) {
    std::vector<unsigned char> bmp = makeBmp(k24, 4, 1, {kMagenta, kRed, kGreen, kRed});
    SDL_Surface *image = loadGFXFromMemory(bmp.data(), (int)bmp.size(), 1, 255, 0, 0);
    EXPECT_EQ(transparentPixels(image), (std::vector<bool>{false, true, false, true}));
    freeSurface(image);
}

TEST_F(GfxSurfaces, SixteenBitScanReadsRowsNotPadding) {
    // Width 3 at 2 bytes a pixel leaves 2 padding bytes a row: magenta there is no pixel.
    SDL_Surface *image = SDL_CreateRGBSurface(0, 3, 2, 16, 0, 0, 0, 0);
    ASSERT_GT(image->pitch, 6);
    Uint32 magenta = SDL_MapRGB(image->format, 255, 0, 255);
    SDL_FillRect(image, nullptr, 0);
    *(Uint16 *)((Uint8 *)image->pixels + 6) = (Uint16)magenta;
    setColorKey(image);
    Uint32 key;
    EXPECT_NE(SDL_GetColorKey(image, &key), 0) << "padding must not count";
    setRawPixel(image, 2, 1, magenta);  // last pixel of the last row
    setColorKey(image);
    ASSERT_EQ(SDL_GetColorKey(image, &key), 0);
    EXPECT_EQ(key, magenta);
    SDL_FreeSurface(image);
}

TEST_F(GfxSurfaces, KeySurvivesConversionTo24Bits) {
    useScreen(24);
    std::vector<unsigned char> bmp = makeBmp(k16Bitfields565, 4, 1, {kMagenta, kRed, kBlack, kMagenta});
    SDL_Surface *image = loadGFXFromMemory(bmp.data(), (int)bmp.size(), 1, 255, 0, 255);
    EXPECT_EQ(image->format->BytesPerPixel, 3);
    EXPECT_EQ(transparentPixels(image), (std::vector<bool>{true, false, false, true}));
    freeSurface(image);
}

// ---- BMP decoding ----

static Uint32 lcg(Uint32 *state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

// An 8-bit BMP as our image builder writes them: a 40-byte info header, `used` palette entries
// (0 in the header for all 256), rows padded to 4 bytes, bottom-up unless topDown.
static std::vector<unsigned char> paletted8(int w, int h, bool topDown, int used, bool countInHeader,
                                            const std::vector<SDL_Color> &palette,
                                            const std::vector<Uint8> &indices) {
    int rowBytes = (w + 3) & ~3, offset = 14 + 40 + 4 * used;
    std::vector<unsigned char> v = bmpHeaders(w, h, topDown, 8, 0, rowBytes, offset, countInHeader ? used : 0);
    for (int i = 0; i < used; i++) {
        v.push_back(palette[i].b);
        v.push_back(palette[i].g);
        v.push_back(palette[i].r);
        v.push_back(0);
    }
    for (int row = 0; row < h; row++) {
        int y = topDown ? row : h - 1 - row;
        for (int x = 0; x < rowBytes; x++) v.push_back(x < w ? indices[(size_t)(y * w + x)] : 0);
    }
    return v;
}

// Our 8-bit pictures skip SDL's reader and conversion; the result must be theirs, pixel for
// pixel and key for key, at every depth of the game surface: a colour that only rounds to the
// key colour at 16 bits is see-through there and not at 24.
TEST_F(GfxSurfaces, PalettedPicturesDecodeExactlyAsSdlReadsAndConverts) {
    struct Case {
        const char *what;
        int w, h;
        bool topDown;
        int used;
        bool countInHeader, keyed;
        SDL_Color key;
    } cases[] = {
        {"all 256 entries, magenta key", 5, 3, false, 256, false, true, {255, 0, 255, 255}},
        {"17 entries, odd width, top-down", 7, 2, true, 17, true, true, {255, 0, 255, 255}},
        {"one pixel", 1, 1, false, 4, true, true, {255, 0, 255, 255}},
        {"no key wanted", 8, 3, false, 9, true, false, {255, 0, 255, 255}},
        {"key colour absent: entry 0", 3, 4, false, 6, true, true, {1, 2, 3, 255}},
        {"red key", 6, 2, true, 12, true, true, {255, 0, 0, 255}},
    };
    Uint32 state = 77;
    for (int depth : {16, 24, 32}) {
        useScreen(depth);
        for (const Case &c : cases) {
            std::vector<SDL_Color> palette(256);
            for (SDL_Color &e : palette) {
                Uint32 v = lcg(&state);
                e = {(Uint8)v, (Uint8)(v >> 8), (Uint8)(v >> 16), 255};
            }
            palette[1] = {255, 0, 255, 255};
            palette[2] = {250, 2, 251, 255};  // magenta once rounded to 5-6-5
            palette[3] = {255, 0, 255, 255};  // a second magenta entry
            palette[4] = {255, 0, 0, 255};
            std::vector<Uint8> indices((size_t)(c.w * c.h));
            for (Uint8 &k : indices) k = (Uint8)(lcg(&state) % (Uint32)c.used);
            indices[0] = 1;
            std::vector<unsigned char> bmp = paletted8(c.w, c.h, c.topDown, c.used, c.countInHeader, palette, indices);

            SDL_Surface *ours = loadGFXFromMemory(bmp.data(), (int)bmp.size(), c.keyed, c.key.r, c.key.g, c.key.b);
            SDL_Surface *read = SDL_LoadBMP_RW(SDL_RWFromConstMem(bmp.data(), (int)bmp.size()), 1);
            ASSERT_NE(read, nullptr) << c.what << ": " << SDL_GetError();
            if (c.keyed) setColorKey(read, c.key.r, c.key.g, c.key.b);
            SDL_Surface *sdl = SDL_ConvertSurface(read, screen->format, 0);
            SDL_FreeSurface(read);
            ASSERT_NE(ours, nullptr) << c.what;
            ASSERT_EQ(ours->format->format, sdl->format->format) << c.what;
            ASSERT_EQ(ours->w, sdl->w);
            ASSERT_EQ(ours->h, sdl->h);
            Uint32 ourKey = 0, sdlKey = 0;
            int ourHas = SDL_GetColorKey(ours, &ourKey), sdlHas = SDL_GetColorKey(sdl, &sdlKey);
            EXPECT_EQ(ourHas, sdlHas) << c.what << " at " << depth;
            if (ourHas == 0 && sdlHas == 0) {
                EXPECT_EQ(ourKey, sdlKey) << c.what << " at " << depth;
            }
            for (int y = 0; y < c.h; y++)
                for (int x = 0; x < c.w; x++)
                    ASSERT_EQ(rawPixel(ours, x, y), rawPixel(sdl, x, y)) << c.what << " at " << depth << ", " << x << "," << y;
            EXPECT_EQ(transparentPixels(ours), transparentPixels(sdl)) << c.what << " at " << depth;
            freeSurface(ours);
            SDL_FreeSurface(sdl);
        }
    }
}


struct DecodeCase {
    const char *what;
    BmpKind kind;
    bool topDown;
};

TEST_F(GfxSurfaces, DecodesEveryBmpKindIntoScreenFormat) {
    // 3 x 2, rows of different colours so a flipped picture shows.
    const std::vector<RGB> pixels = {kRed, kGreen, kBlue, kWhite, kBlack, kMagenta};
    const std::vector<RGB> palette = {kBlack, kRed, kGreen, kBlue, kWhite, kMagenta};
    const DecodeCase cases[] = {
        {"4-bit palette", kPal4, false},       {"8-bit palette", kPal8, false},
        {"16-bit plain 555", k16Rgb555, false}, {"16-bit bitfields 565", k16Bitfields565, false},
        {"24-bit bottom-up", k24, false},      {"24-bit top-down", k24, true},
        {"32-bit", k32, false},
    };
    for (int depth : {16, 24}) {
        useScreen(depth);
        for (const DecodeCase &c : cases) {
            std::vector<unsigned char> bmp = makeBmp(c.kind, 3, 2, pixels, c.topDown, palette);
            SDL_Surface *image = loadGFXFromMemory(bmp.data(), (int)bmp.size(), 0, 0, 0, 0);
            ASSERT_NE(image, nullptr) << c.what;
            EXPECT_EQ(image->w, 3);
            EXPECT_EQ(image->h, 2);
            EXPECT_EQ(image->format->format, screen->format->format) << c.what << " at " << depth;
            for (int i = 0; i < 6; i++)
                EXPECT_EQ(pixelRGB(image, i % 3, i / 3), pixels[i])
                    << c.what << " at " << depth << ", pixel " << i;
            freeSurface(image);
        }
    }
}

// ---- sprites in level coordinates ----

TEST_F(GfxSurfaces, DrawSpriteSkipsOnlyWhollyHiddenPositions) {
    // A 24 x 24 image in slot 7 shows whether a blit was issued at positions where a 16 x 16
    // block would be invisible anyway.
    SDL_Surface *big = SDL_CreateRGBSurfaceWithFormat(0, 24, 24, 16, screen->format->format);
    SDL_FillRect(big, nullptr, RED);
    blocks[7] = big;
    step = 100;
    struct Case {
        int x, y;
        int probeX, probeY;  // screen pixel that turns red exactly when the blit was issued
        bool drawn;
    } cases[] = {
        {100 - 16, 50, 0, 50, true},    // 16 columns left of the view: still blitted
        {100 - 17, 50, 0, 50, false},   // one more: skipped
        {100 + 319, 50, 319, 50, true}, // last column
        {100, -15, 0, 0, true},         // 15 rows above: blitted
        {100, -16, 0, 0, false},        // 16 rows above: skipped
        {100, 239, 0, 239, true},       // last row
        {100 + 50, 100, 50, 100, true}, // in the middle, at x - step
    };
    for (const Case &c : cases) {
        SDL_FillRect(screen, nullptr, BLACK);
        drawSprite(c.x, c.y, 7);
        EXPECT_EQ(pixelRGB(screen, c.probeX, c.probeY) == kRed, c.drawn) << "x " << c.x << " y " << c.y;
    }
    blocks[7] = nullptr;
    SDL_FreeSurface(big);
}

// ---- fonts and text ----

// A font image whose glyph k is a solid square of raw pixel value kGlyphBase + k with one
// magenta pixel in the bottom-right corner, so every glyph is keyed and readable back.
static const Uint32 kGlyphBase = 0x0100;

static SDL_Surface *glyphSheet(int cell, int columns, int rows, int extraW = 0, int extraH = 0) {
    SDL_Surface *sheet = SDL_CreateRGBSurfaceWithFormat(0, columns * cell + extraW, rows * cell + extraH, 16,
                                                        screen->format->format);
    Uint32 magenta = SDL_MapRGB(sheet->format, 255, 0, 255);
    SDL_FillRect(sheet, nullptr, magenta);
    for (int k = 0; k < columns * rows; k++) {
        SDL_Rect r = {(k % columns) * cell, (k / columns) * cell, cell, cell};
        SDL_FillRect(sheet, &r, kGlyphBase + k);
        setRawPixel(sheet, r.x + cell - 1, r.y + cell - 1, magenta);
    }
    return sheet;
}

class GfxText : public GfxSurfaces {
protected:
    SpriteFont *small = nullptr;  // 8 x 8 cells, 64 glyphs: codes 32 to 95 (no lower case)
    SpriteFont *big = nullptr;    // 16 x 16 cells, 96 glyphs
    void SetUp() override {
        GfxSurfaces::SetUp();
        SDL_Surface *sheet = glyphSheet(8, 16, 4);
        small = makeSpriteFont(sheet, 8);
        SDL_FreeSurface(sheet);
        sheet = glyphSheet(16, 16, 6);
        big = makeSpriteFont(sheet, 16);
        SDL_FreeSurface(sheet);
        SDL_FillRect(screen, nullptr, 0);
    }
    void TearDown() override {
        freeSpriteFont(small);
        freeSpriteFont(big);
        GfxSurfaces::TearDown();
    }
    // The characters drawn in `cells` cells of advance a from x at row y; '_' for an empty cell.
    std::string cellsAt(int x, int y, int cells, int advance = 8) {
        std::string s;
        for (int i = 0; i < cells; i++) {
            Uint32 v = rawPixel(screen, x + i * advance, y);
            s += v >= kGlyphBase && v < kGlyphBase + 96 ? (char)(v - kGlyphBase + 32) : '_';
        }
        return s;
    }
};

TEST_F(GfxText, FontIsCutRowByRowAndDropsPartialCells) {
    // 8 full columns and 2 full rows; the 4-pixel strips at the right and bottom are no cells.
    SDL_Surface *sheet = glyphSheet(8, 8, 2, 4, 4);
    SpriteFont *f = makeSpriteFont(sheet, 8);
    SDL_FreeSurface(sheet);
    ASSERT_EQ(f->count, 16);
    EXPECT_EQ(f->glyph[16], nullptr);
    for (int k = 0; k < 16; k++) {
        ASSERT_EQ(f->glyph[k]->w, 8);
        EXPECT_EQ(rawPixel(f->glyph[k], 0, 0), kGlyphBase + k) << "glyph " << k;
        Uint32 key;
        EXPECT_EQ(SDL_GetColorKey(f->glyph[k], &key), 0) << "glyph " << k << " keyed";
    }
    freeSpriteFont(f);
}

TEST_F(GfxText, StringsLimitsAndLeftClipping) {
    struct Case {
        const char *text;
        int limit;  // -1: drawTextAt
        int x;
        int readX, cells;
        const char *expect;
    } cases[] = {
        {"AB", -1, 10, 10, 3, "AB_"},
        {"HELLO", 3, 40, 40, 5, "HEL__"},
        {"HI", 9, 80, 80, 3, "HI_"},           // stops at the terminating zero
        {"XY", -1, -8, 0, 2, "Y_"},           // first cell at -advance: skipped, second at 0
        {"", -1, 100, 100, 1, "_"},
        {"A\tB", -1, 120, 120, 3, "A_B"},      // no glyph below the space: a blank cell
        {"AaB", -1, 160, 160, 3, "A_B"},       // beyond the last glyph: a blank cell
        {"A\xe9" "B", -1, 200, 200, 3, "A_B"}, // bytes above 127 likewise
    };
    for (const Case &c : cases) {
        SDL_FillRect(screen, nullptr, 0);
        if (c.limit < 0)
            drawTextAt(screen, c.text, c.x, 20, small);
        else
            drawTextNAt(screen, c.text, c.limit, c.x, 20, small);
        EXPECT_EQ(cellsAt(c.readX, 20, c.cells), c.expect) << "\"" << c.text << "\" at " << c.x;
    }
}

TEST_F(GfxText, CentredTextStartsAtHalfTheLengthLeftOf160) {
    EXPECT_EQ(drawTextCenterAt(screen, "ABCD", 10, small), 144);
    EXPECT_EQ(cellsAt(144, 10, 5), "ABCD_");
    EXPECT_EQ(drawTextCenterAt(screen, "ABC", 40, big), 160 - 3 * 8);
    EXPECT_EQ(cellsAt(136, 40, 3, 16), "ABC");
    SDL_FillRect(screen, nullptr, 0);
    EXPECT_EQ(drawTextCenterAt(screen, "", 10, small), 160);
    EXPECT_EQ(cellsAt(0, 10, 40), std::string(40, '_'));
}

TEST_F(GfxText, NumbersRightAlignedWithZeroPadding) {
    struct Case {
        int value, width, zeroPad;
        int readX, cells;
        const char *expect;
    } cases[] = {
        {1234, 5, 1, 80, 5, "01234"},
        {1234, 5, 0, 80, 5, "_1234"},
        {1234, 3, 1, 72, 5, "1234_"},        // longer than the field: grows to the left
        {-5, 3, 1, 80, 3, "0-5"},            // the minus sign takes a cell
        {7, 12, 1, 80, 12, "00000000___7"},  // at most eight zeros
        {42, 0, 1, 80, 3, "42_"},            // no field: starts at x
        {42, -3, 0, 80, 3, "42_"},
        {0, 1, 1, 80, 2, "0_"},
        {INT_MIN, 11, 0, 80, 11, "-2147483648"},
    };
    for (const Case &c : cases) {
        SDL_FillRect(screen, nullptr, 0);
        drawNumberAt(screen, c.value, 80, 30, c.width, c.zeroPad, small);
        EXPECT_EQ(cellsAt(c.readX, 30, c.cells), c.expect)
            << c.value << " width " << c.width << " pad " << c.zeroPad;
    }
}

TEST_F(GfxText, ZeroPaddingClipsAtTheLeftEdgeLikeText) {
    drawNumberAt(screen, 5, -16, 30, 4, 1, small);  // zeros at -16, -8 (skipped), 0; digit at 8
    EXPECT_EQ(cellsAt(0, 30, 3), "05_");
}

TEST_F(GfxText, GlyphsAreTransparentWhereMagenta) {
    SDL_FillRect(screen, nullptr, RED);
    drawTextAt(screen, "A", 0, 0, small);
    EXPECT_EQ(rawPixel(screen, 0, 0), kGlyphBase + 'A' - 32);
    EXPECT_EQ(rawPixel(screen, 7, 7), RED);
}
