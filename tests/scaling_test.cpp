// scaling_test.cpp -- the scanline filter at 16 and 24 bits
#include <gtest/gtest.h>

#include "Scaling.h"
#include "gfx_sdl2.h"
#include "gfx_testkit.h"

using namespace gfxkit;

class Scanline : public ::testing::Test {
protected:
    void make(int depth) {
        screen = SDL_CreateRGBSurface(0, 320, 240, depth, 0, 0, 0, 0);
        fscreen = SDL_CreateRGBSurface(0, 640, 480, depth, 0, 0, 0, 0);
    }
    void TearDown() override {
        SDL_FreeSurface(screen);
        SDL_FreeSurface(fscreen);
        screen = fscreen = nullptr;
    }
    // The 2 x 2 block of source pixel (i, j): both upper pixels must be p, both lower d.
    void expectBlock(int i, int j, Uint32 p, Uint32 d) {
        EXPECT_EQ(rawPixel(fscreen, 2 * i, 2 * j), p) << i << "," << j;
        EXPECT_EQ(rawPixel(fscreen, 2 * i + 1, 2 * j), p) << i << "," << j;
        EXPECT_EQ(rawPixel(fscreen, 2 * i, 2 * j + 1), d) << i << "," << j;
        EXPECT_EQ(rawPixel(fscreen, 2 * i + 1, 2 * j + 1), d) << i << "," << j;
    }
};

TEST_F(Scanline, Rgb565DarkRowsKeepOnlyTopBitsShiftedDown) {
    make(16);
    ASSERT_EQ(screen->format->format, (Uint32)SDL_PIXELFORMAT_RGB565);
    auto rgb565 = [](int r, int g, int b) { return (Uint32)((r << 11) | (g << 5) | b); };
    struct Case {
        int i, j;
        Uint32 p, dark;
    } cases[] = {
        {0, 0, rgb565(31, 63, 31), rgb565(4, 8, 4)},      // white
        {1, 0, rgb565(31, 0, 0), rgb565(4, 0, 0)},        // pure red
        {2, 0, rgb565(15, 31, 15), 0},                    // every channel below half
        {3, 5, rgb565(16, 32, 16), rgb565(4, 8, 4)},      // exactly half
        {319, 239, rgb565(0, 40, 20), rgb565(0, 8, 4)},   // last pixel: row 479 is written
        {100, 120, rgb565(0, 0, 0), 0},
    };
    SDL_FillRect(fscreen, nullptr, 0xFFFF);
    for (const Case &c : cases) setRawPixel(screen, c.i, c.j, c.p);
    Scanline2x();
    for (const Case &c : cases) expectBlock(c.i, c.j, c.p, c.dark);
    // Nothing of fscreen is left unwritten (the screen is black elsewhere).
    int untouched = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) untouched += rawPixel(fscreen, x, y) == 0xFFFF;
    EXPECT_EQ(untouched, 2);  // the upper half of the white block
}

TEST_F(Scanline, TwentyFourBitDarkBytesAre32OrNothing) {
    make(24);
    ASSERT_EQ(screen->format->BytesPerPixel, 3);
    struct Case {
        int i, j;
        RGB p, dark;
    } cases[] = {
        {0, 0, {200, 100, 255}, {32, 0, 32}},
        {5, 7, {127, 128, 0}, {0, 32, 0}},
        {319, 239, {255, 255, 255}, {32, 32, 32}},
    };
    SDL_FillRect(fscreen, nullptr, SDL_MapRGB(fscreen->format, 1, 2, 3));
    for (const Case &c : cases) setRawPixel(screen, c.i, c.j, SDL_MapRGB(screen->format, c.p.r, c.p.g, c.p.b));
    Scanline2x();
    for (const Case &c : cases) {
        Uint32 p = SDL_MapRGB(screen->format, c.p.r, c.p.g, c.p.b);
        Uint32 d = SDL_MapRGB(screen->format, c.dark.r, c.dark.g, c.dark.b);
        expectBlock(c.i, c.j, p, d);
    }
    EXPECT_EQ(pixelRGB(fscreen, 639, 479), (RGB{32, 32, 32}));
    EXPECT_EQ(pixelRGB(fscreen, 300, 300), (RGB{0, 0, 0}));
}
