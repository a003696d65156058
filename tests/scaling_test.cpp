// scaling_test.cpp -- the pixel loops: scanline filter, every 2x method, darken, conversion
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

// ---- every 2x method on a small hand-made picture, expected result written out ----

namespace {

// Pixel values of the letters used in the pictures below, per surface layout.
struct Palette {
    Uint32 black, red, darkRed, halfRed;  // '.', 'R', 'r' (scanline dark form), 'h' (red averaged with black)
};

Uint32 letterValue(const Palette &p, char c) {
    switch (c) {
    case 'R': return p.red;
    case 'r': return p.darkRed;
    case 'h': return p.halfRed;
    default: return p.black;
    }
}

// A diagonal staircase of red on black, 4 x 4.
const char *const kDiagonal[4] = {
    "R...",
    ".R..",
    "..R.",
    "....",
};

// Runs kind over the 4 x 4 picture in a surface of format, returns the 8 x 8 result as letters
// (a value matching none of the palette is '?').
std::vector<std::string> enlarge(FilterKind kind, Uint32 format, const Palette &p) {
    SDL_Surface *in = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, format);
    SDL_Surface *out = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, format);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) setRawPixel(in, x, y, letterValue(p, kDiagonal[y][x]));
    SDL_FillRect(out, nullptr, 0x1234);
    PixelConvert same;
    EXPECT_EQ(pixelConvertInit(&same, in->format, in->format), 1);
    PixelRows src = {in->pixels, in->pitch, 4, 4};
    filterFrame(kind, &src, out->pixels, out->pitch, &same, scanlineDarkMask(in->format),
                channelLowBits(in->format));
    std::vector<std::string> rows;
    for (int y = 0; y < 8; y++) {
        std::string row;
        for (int x = 0; x < 8; x++) {
            Uint32 v = rawPixel(out, x, y);
            row += v == p.black ? '.' : v == p.red ? 'R' : v == p.darkRed ? 'r' : v == p.halfRed ? 'h' : '?';
        }
        rows.push_back(row);
    }
    SDL_FreeSurface(in);
    SDL_FreeSurface(out);
    return rows;
}

struct Layout {
    Uint32 format;
    Palette palette;
};

// RGB565: red 31 of 31; dark form red 4; the average with black red 15 (rounded down).
// RGB888 (the 24-bit layout): 255; 32; 127.
const Layout kLayouts[] = {
    {SDL_PIXELFORMAT_RGB565, {0, 31u << 11, 4u << 11, 15u << 11}},
    {SDL_PIXELFORMAT_RGB888, {0, 255u << 16, 32u << 16, 127u << 16}},
};

}  // namespace

class HandMadePicture : public ::testing::TestWithParam<int> {
protected:
    const Layout &layout() { return kLayouts[GetParam()]; }
};

TEST_P(HandMadePicture, PlainDoublingOfMethodsZeroAndOne) {
    const std::vector<std::string> expected = {
        "RR......", "RR......", "..RR....", "..RR....",
        "....RR..", "....RR..", "........", "........",
    };
    EXPECT_EQ(enlarge(FILTER_DOUBLE, layout().format, layout().palette), expected);
}

TEST_P(HandMadePicture, Scale2xOfMethodTwoFillsTheStaircase) {
    // A corner takes the colour of its two neighbours where they agree and the other two
    // differ: each step of the staircase gets its inner corner filled, the line's ends stay.
    const std::vector<std::string> expected = {
        "RR......",
        "R.R.....",
        ".RRR....",
        "..RRR...",
        "...RRR..",
        "....RR..",
        "........",
        "........",
    };
    EXPECT_EQ(enlarge(FILTER_SCALE2X, layout().format, layout().palette), expected);
}

TEST_P(HandMadePicture, ScanlineOfMethodThreeDarkensEveryOddRow) {
    const std::vector<std::string> expected = {
        "RR......", "rr......", "..RR....", "..rr....",
        "....RR..", "....rr..", "........", "........",
    };
    EXPECT_EQ(enlarge(FILTER_SCANLINE, layout().format, layout().palette), expected);
}

TEST_P(HandMadePicture, AntialiasOfMethodFiveHalfTonesTheScale2xCorners) {
    // Where Scale2X changes a corner, the antialias filter shows the mean of the two colours.
    const std::vector<std::string> expected = {
        "RR......",
        "Rhh.....",
        ".hRR....",
        "..RRh...",
        "...hRR..",
        "....RR..",
        "........",
        "........",
    };
    EXPECT_EQ(enlarge(FILTER_ANTIALIAS, layout().format, layout().palette), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, HandMadePicture, ::testing::Values(0, 1));

TEST(HandMadePictureBilinear, MethodFourWeighsTheFourNearestPixelsNineThreeThreeOne) {
    // One white pixel in the corner of a black 4 x 2 picture, in 8-bit channels (the filter
    // writes the renderer's 4-byte words). Each output channel is (9 x nearest + 3 x each side
    // neighbour + 1 x diagonal) / 16, rounded down; past the border the border repeats.
    SDL_PixelFormat *f = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
    Uint32 in[2][4] = {{0xFFFFFF, 0, 0, 0}, {0, 0, 0, 0}};
    Uint32 out[4][8];
    memset(out, 0x55, sizeof out);
    PixelConvert same;
    ASSERT_EQ(pixelConvertInit(&same, f, f), 1);
    PixelRows src = {in, (int)sizeof in[0], 4, 2};
    filterFrame(FILTER_BILINEAR, &src, out, (int)sizeof out[0], &same, 0, channelLowBits(f));
    const int expected[4][8] = {
        {255, 191, 63, 0, 0, 0, 0, 0},
        {191, 143, 47, 0, 0, 0, 0, 0},
        {63, 47, 15, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++) {
            Uint32 v = (Uint32)expected[y][x];
            EXPECT_EQ(out[y][x], v | (v << 8) | (v << 16)) << x << "," << y;
        }
    SDL_FreeFormat(f);
}

// ---- the direct loops against the straightforward versions, on random frames ----

namespace {

Uint32 lcg(Uint32 *state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

// A random frame of few colours (so that Scale2X's equal-neighbour rules fire often) with
// some fully random pixels, in surface s.
void randomFrame(SDL_Surface *s, Uint32 seed) {
    Uint32 state = seed;
    Uint32 colours[4];
    for (Uint32 &c : colours) c = SDL_MapRGB(s->format, lcg(&state), lcg(&state), lcg(&state));
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) {
            Uint32 r = lcg(&state);
            Uint32 v = (r & 7) == 0 ? SDL_MapRGB(s->format, r, r >> 3, r >> 6) : colours[(r >> 4) & 3];
            setRawPixel(s, x, y, v);
        }
}

Uint32 at(SDL_Surface *s, int x, int y) {
    x = x < 0 ? 0 : x >= s->w ? s->w - 1 : x;
    y = y < 0 ? 0 : y >= s->h ? s->h - 1 : y;
    return rawPixel(s, x, y);
}

// Scale2X written out plainly: each corner by its own rule, neighbours clamped at the border.
Uint32 scale2xCorner(SDL_Surface *s, int x, int y, int corner) {
    Uint32 E = at(s, x, y), B = at(s, x, y - 1), H = at(s, x, y + 1), D = at(s, x - 1, y),
           F = at(s, x + 1, y);
    switch (corner) {
    case 0: return (D == B && B != F && D != H) ? D : E;
    case 1: return (B == F && B != D && F != H) ? F : E;
    case 2: return (D == H && D != B && H != F) ? D : E;
    default: return (H == F && D != H && B != F) ? F : E;
    }
}

// The mean of two pixels channel by channel, rounded down.
Uint32 mean(SDL_Surface *s, Uint32 a, Uint32 b) {
    Uint8 r1, g1, b1, r2, g2, b2;
    const SDL_PixelFormat *f = s->format;
    Uint32 out = 0;
    const Uint32 masks[3] = {f->Rmask, f->Gmask, f->Bmask};
    const Uint8 shifts[3] = {f->Rshift, f->Gshift, f->Bshift};
    for (int c = 0; c < 3; c++) {
        Uint32 x = (a & masks[c]) >> shifts[c], y = (b & masks[c]) >> shifts[c];
        out |= ((x + y) / 2) << shifts[c];
    }
    (void)r1; (void)g1; (void)b1; (void)r2; (void)g2; (void)b2;
    return out;
}

// The scanline's dark form as the rule says it: 16 bits by the channel-top mask, otherwise
// byte by byte, 32 for a byte of 128 or more.
Uint32 darkForm(SDL_Surface *s, Uint32 p) {
    if (s->format->BytesPerPixel == 2) {
        const SDL_PixelFormat *f = s->format;
        Uint32 m = ((32u << f->Gshift) | (16u << f->Rshift) | (16u << f->Bshift)) & 0xFFFF;
        return (p & m) >> 2;
    }
    Uint32 out = 0;
    for (int k = 0; k < 3; k++) out |= ((((p >> (8 * k)) & 255) >> 2) & 32) << (8 * k);
    return out;
}

}  // namespace

class RandomFrame : public ::testing::TestWithParam<Uint32> {
protected:
    void SetUp() override {
        screen = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, GetParam());
        fscreen = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, GetParam());
        ASSERT_NE(screen, nullptr);
        randomFrame(screen, 99);
    }
    void TearDown() override {
        SDL_FreeSurface(screen);
        SDL_FreeSurface(fscreen);
        screen = fscreen = nullptr;
    }
    void run(FilterKind kind) {
        PixelConvert same;
        ASSERT_EQ(pixelConvertInit(&same, screen->format, screen->format), 1);
        PixelRows src = {screen->pixels, screen->pitch, 320, 240};
        filterFrame(kind, &src, fscreen->pixels, fscreen->pitch, &same, scanlineDarkMask(screen->format),
                    channelLowBits(screen->format));
    }
};

TEST_P(RandomFrame, DoublingAndScale2xMatchTheirPlainRules) {
    run(FILTER_DOUBLE);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) ASSERT_EQ(rawPixel(fscreen, x, y), rawPixel(screen, x / 2, y / 2)) << x << "," << y;
    run(FILTER_SCALE2X);
    int changed = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            for (int c = 0; c < 4; c++) {
                Uint32 want = scale2xCorner(screen, x, y, c);
                ASSERT_EQ(rawPixel(fscreen, 2 * x + (c & 1), 2 * y + (c >> 1)), want) << x << "," << y << " " << c;
                changed += want != rawPixel(screen, x, y);
            }
    EXPECT_GT(changed, 1000);  // the frame exercises the edge rules
}

TEST_P(RandomFrame, AntialiasAndScanlineMatchTheirPlainRules) {
    gfxAntialias2x();
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            for (int c = 0; c < 4; c++) {
                Uint32 want = mean(screen, scale2xCorner(screen, x, y, c), rawPixel(screen, x, y));
                ASSERT_EQ(rawPixel(fscreen, 2 * x + (c & 1), 2 * y + (c >> 1)), want) << x << "," << y;
            }
    Scanline2x();
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            Uint32 p = rawPixel(screen, x / 2, y / 2);
            ASSERT_EQ(rawPixel(fscreen, x, y), (y & 1) ? darkForm(screen, p) : p) << x << "," << y;
        }
}

TEST_P(RandomFrame, DarkenEqualsBlendingTheHalfAlphaBlackOverlay) {
    gfxInitColors();
    gfxPrepareBlackScreen();
    SDL_Surface *blended = SDL_ConvertSurface(screen, screen->format, 0);
    SDL_Rect origin = {0, 0, 0, 0};
    ASSERT_EQ(SDL_BlitSurface(black, nullptr, blended, &origin), 0);
    darken();
    Uint32 colour = screen->format->Rmask | screen->format->Gmask | screen->format->Bmask;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            ASSERT_EQ(rawPixel(screen, x, y) & colour, rawPixel(blended, x, y) & colour) << x << "," << y;
    SDL_FreeSurface(blended);
    SDL_FreeSurface(black);
    black = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Formats, RandomFrame,
                         ::testing::Values((Uint32)SDL_PIXELFORMAT_RGB565, (Uint32)SDL_PIXELFORMAT_RGB888,
                                           (Uint32)SDL_PIXELFORMAT_BGR24));

// ---- conversion to the renderer's format ----

TEST(PixelConvert, SixteenBitTablesWidenLikeSdlForEveryValue) {
    SDL_PixelFormat *from = SDL_AllocFormat(SDL_PIXELFORMAT_RGB565);
    for (Uint32 target : {(Uint32)SDL_PIXELFORMAT_RGB888, (Uint32)SDL_PIXELFORMAT_ARGB8888,
                          (Uint32)SDL_PIXELFORMAT_BGR888, (Uint32)SDL_PIXELFORMAT_RGB555}) {
        SDL_PixelFormat *to = SDL_AllocFormat(target);
        PixelConvert conv;
        ASSERT_EQ(pixelConvertInit(&conv, from, to), 1);
        SDL_Surface *in = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 16, SDL_PIXELFORMAT_RGB565);
        SDL_Surface *out = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, target);
        for (Uint32 p = 0; p < 65536; p++) setRawPixel(in, p & 255, p >> 8, p);
        PixelRows src = {in->pixels, in->pitch, 256, 256};
        filterFrame(FILTER_COPY, &src, out->pixels, out->pitch, &conv, 0, 0);
        for (Uint32 p = 0; p < 65536; p++) {
            Uint8 r, g, b;
            SDL_GetRGB(p, from, &r, &g, &b);
            ASSERT_EQ(rawPixel(out, p & 255, p >> 8), SDL_MapRGB(to, r, g, b))
                << SDL_GetPixelFormatName(target) << " " << p;
        }
        SDL_FreeSurface(in);
        SDL_FreeSurface(out);
        SDL_FreeFormat(to);
    }
    SDL_FreeFormat(from);
}

// The conversion the window's pictures go through (eight pixels at a time by arithmetic where
// the formats allow, else the channel tables) gives SDL's answer for every 16-bit value and
// for 4-byte words, from any start in a row.
TEST(PixelConvert, ConvertPixelsGivesSdlsAnswerForEveryValue) {
    struct Case { Uint32 from, to; } cases[] = {
        {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB888}, {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ARGB8888},
        {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_BGR888}, {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB555},
        {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB565}, {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888},
        {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB565}, {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB888},
    };
    std::vector<Uint32> out(65536 + 3);
    for (const Case &c : cases) {
        SDL_PixelFormat *from = SDL_AllocFormat(c.from), *to = SDL_AllocFormat(c.to);
        PixelConvert conv;
        ASSERT_EQ(pixelConvertInit(&conv, from, to), 1);
        int bytes = from->BytesPerPixel;
        std::vector<Uint8> in((size_t)(65536 + 3) * bytes);
        Uint32 state = 9;
        for (Uint32 p = 0; p < 65536 + 3; p++) {
            Uint32 v = bytes == 2 ? p & 0xFFFF : lcg(&state) & 0xFFFFFF;
            memcpy(&in[(size_t)p * bytes], &v, (size_t)bytes);
        }
        for (int start : {0, 3}) {  // off the vector grid too, and a tail shorter than a vector
            convertPixels(&conv, &in[(size_t)start * bytes], 65536, out.data());
            for (Uint32 p = 0; p < 65536; p++) {
                Uint32 v = 0;
                memcpy(&v, &in[(size_t)(p + start) * bytes], (size_t)bytes);
                Uint8 r, g, b;
                SDL_GetRGB(v, from, &r, &g, &b);
                ASSERT_EQ(out[p], SDL_MapRGB(to, r, g, b))
                    << SDL_GetPixelFormatName(c.from) << " to " << SDL_GetPixelFormatName(c.to) << " value " << v;
            }
        }
        SDL_FreeFormat(from);
        SDL_FreeFormat(to);
    }
}

TEST(PixelConvert, TwentyFourBitWordsReachOtherLayoutsByteForByte) {
    SDL_PixelFormat *from = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
    Uint32 state = 5;
    for (Uint32 target : {(Uint32)SDL_PIXELFORMAT_ARGB8888, (Uint32)SDL_PIXELFORMAT_BGR888,
                          (Uint32)SDL_PIXELFORMAT_RGB565}) {
        SDL_PixelFormat *to = SDL_AllocFormat(target);
        PixelConvert conv;
        ASSERT_EQ(pixelConvertInit(&conv, from, to), 1);
        SDL_Surface *in = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGB888);
        SDL_Surface *out = SDL_CreateRGBSurfaceWithFormat(0, 128, 128, 32, target);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) setRawPixel(in, x, y, lcg(&state) & 0xFFFFFF);
        PixelRows src = {in->pixels, in->pitch, 64, 64};
        filterFrame(FILTER_DOUBLE, &src, out->pixels, out->pitch, &conv, 0, 0);
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++) {
                Uint8 r, g, b;
                SDL_GetRGB(rawPixel(in, x / 2, y / 2), from, &r, &g, &b);
                ASSERT_EQ(rawPixel(out, x, y), SDL_MapRGB(to, r, g, b)) << x << "," << y;
            }
        SDL_FreeSurface(in);
        SDL_FreeSurface(out);
        SDL_FreeFormat(to);
    }
    SDL_FreeFormat(from);
}

// 16-bit pixels into RGB888 words, as the game converts them.
class SixteenBitIntoWords : public ::testing::Test {
protected:
    void SetUp() override {
        from = SDL_AllocFormat(SDL_PIXELFORMAT_RGB565);
        to = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
        ASSERT_EQ(pixelConvertInit(&conv, from, to), 1);
    }
    void TearDown() override {
        SDL_FreeFormat(to);
        SDL_FreeFormat(from);
    }
    SDL_PixelFormat *from = nullptr, *to = nullptr;
    PixelConvert conv;
};

// The default mode's doubling from 16 bits into 4-byte pixels, with the destination aligned
// for whole-vector stores or not, and rows of odd width: every pixel lands in its 2 x 2 block
// and nothing past the picture is touched.
TEST_F(SixteenBitIntoWords, DoublingFillsEveryBlockAndNothingElse) {
    const Uint32 guard = 0xDEADBEEF;
    Uint32 state = 11;
    struct Case { int w, h, offsetWords, pitchWords; } cases[] = {
        {8, 3, 0, 16}, {7, 3, 0, 16}, {8, 3, 1, 17}, {9, 2, 3, 21}, {1, 1, 0, 4}, {320, 2, 0, 640},
    };
    for (const Case &c : cases) {
        std::vector<Uint16> in((size_t)(c.w * c.h));
        for (Uint16 &p : in) p = (Uint16)lcg(&state);
        std::vector<Uint32> out((size_t)(c.offsetWords + 2 * c.h * c.pitchWords + 4), guard);
        // vector's storage is 16-byte aligned here; offsetWords moves the picture off it
        PixelRows src = {in.data(), 2 * c.w, c.w, c.h};
        filterFrame(FILTER_DOUBLE, &src, out.data() + c.offsetWords, 4 * c.pitchWords, &conv, 0, 0);
        for (size_t k = 0; k < out.size(); k++) {
            long rel = (long)k - c.offsetWords;
            int y = rel >= 0 ? (int)(rel / c.pitchWords) : -1, x = rel >= 0 ? (int)(rel % c.pitchWords) : -1;
            bool inside = y >= 0 && y < 2 * c.h && x < 2 * c.w;
            Uint32 want = guard;
            if (inside) {
                Uint8 r, g, b;
                SDL_GetRGB(in[(size_t)((y / 2) * c.w + x / 2)], from, &r, &g, &b);
                want = SDL_MapRGB(to, r, g, b);
            }
            ASSERT_EQ(out[k], want) << c.w << "x" << c.h << " offset " << c.offsetWords << " at " << x
                                    << "," << y;
        }
    }
}

// Writing only what changed: over a run of frames in which random blocks of the source
// change, a destination that keeps its contents always ends up equal to the whole doubling;
// with the last frame unknown, everything is written over whatever was there. Widths that are
// no multiple of the compared run and destinations off the 16-byte grid are in the table.
TEST_F(SixteenBitIntoWords, ChangedRunsDoublingEndsEqualToTheWholeDoubling) {
    Uint32 state = 21;
    struct Case { int w, h, offsetWords, pitchWords; } cases[] = {
        {320, 240, 0, 640}, {13, 5, 1, 27}, {8, 1, 0, 16}, {3, 4, 0, 6},
    };
    for (const Case &c : cases) {
        std::vector<Uint16> in((size_t)(c.w * c.h)), last((size_t)(c.w * c.h));
        for (Uint16 &p : in) p = (Uint16)lcg(&state);
        std::vector<Uint32> out((size_t)(c.offsetWords + 2 * c.h * c.pitchWords), 0xDEADBEEF);
        std::vector<Uint32> want(out.size());
        PixelRows src = {in.data(), 2 * c.w, c.w, c.h};
        for (int frame = 0; frame < 12; frame++) {
            if (frame > 0) {
                // a few rectangles change, some of them to the colours they already had
                for (int r = 0; r < 3; r++) {
                    int x0 = (int)(lcg(&state) % (Uint32)c.w), y0 = (int)(lcg(&state) % (Uint32)c.h);
                    int x1 = x0 + 1 + (int)(lcg(&state) % 20), y1 = y0 + 1 + (int)(lcg(&state) % 20);
                    Uint16 v = frame % 4 == 0 ? in[(size_t)(y0 * c.w + x0)] : (Uint16)lcg(&state);
                    for (int y = y0; y < y1 && y < c.h; y++)
                        for (int x = x0; x < x1 && x < c.w; x++) in[(size_t)(y * c.w + x)] = v;
                }
            }
            if (frame == 6)  // the destination lost its picture, and the caller says so
                for (Uint32 &v : out) v = 0x12345678;
            int valid = frame != 0 && frame != 6;
            ASSERT_EQ(doubleChangedPixels(&src, last.data(), valid, out.data() + c.offsetWords,
                                          4 * c.pitchWords, &conv), 1);
            std::fill(want.begin(), want.end(), 0);
            filterFrame(FILTER_DOUBLE, &src, want.data() + c.offsetWords, 4 * c.pitchWords, &conv, 0, 0);
            for (int y = 0; y < 2 * c.h; y++)
                for (int x = 0; x < 2 * c.w; x++) {
                    size_t k = (size_t)(c.offsetWords + y * c.pitchWords + x);
                    ASSERT_EQ(out[k], want[k]) << c.w << "x" << c.h << " frame " << frame << " at " << x << "," << y;
                }
            EXPECT_EQ(last, in) << "the remembered source is this frame's";
        }
    }
    // Only a 2-byte source into 4-byte pixels is done this way.
    PixelConvert same;
    ASSERT_EQ(pixelConvertInit(&same, from, from), 1);
    Uint16 one = 0, mem = 0;
    PixelRows tiny = {&one, 2, 1, 1};
    EXPECT_EQ(doubleChangedPixels(&tiny, &mem, 0, &mem, 4, &same), 0);
}
