// gfx_video_test.cpp -- window, surfaces, presentation per scaling method, darken, the antialias filter
#include <gtest/gtest.h>

#include "gfx_sdl2.h"
#include "gfx_testkit.h"
#include "demo.h"
#include "keyhelper_sdl2.h"
#include "main.h"
#include "Scaling.h"
#include "window_picture.h"

using namespace gfxkit;

// A headless window (dummy driver) opened the way start-up opens it.
class GfxVideo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        fs = 0;
        bpp = 16;
        ScalingMethod = 1;
    }
    void TearDown() override {
        gfxShutdown();
        SDL_FreeSurface(screen);
        SDL_FreeSurface(fscreen);
        SDL_FreeSurface(black);
        screen = fscreen = black = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void open(int depth) {
        bpp = depth;
        ASSERT_NE(gfxSetVideoMode(), nullptr) << SDL_GetError();
        gfxInitColors();
        gfxPrepareBlackScreen();
    }
    // The window's pixels as the renderer last drew them, one RGB888 word each.
    std::vector<Uint32> windowPixels(int *w, int *h) {
        SDL_GetRendererOutputSize(sdl2->renderer, w, h);
        std::vector<Uint32> p((size_t)(*w * *h));
        SDL_Rect all = {0, 0, *w, *h};
        SDL_RenderSetLogicalSize(sdl2->renderer, 0, 0);  // read in window pixels
        SDL_RenderReadPixels(sdl2->renderer, &all, SDL_PIXELFORMAT_RGB888, p.data(), *w * 4);
        SDL_RenderSetLogicalSize(sdl2->renderer, 320, 240);
        for (Uint32 &v : p) v &= 0xFFFFFF;  // the unused byte is not part of the picture
        return p;
    }
    // A picture with detail in every direction: horizontal bars, vertical bars, a diagonal.
    void drawPattern() {
        SDL_FillRect(screen, nullptr, BLACK);
        for (int y = 0; y < 240; y += 4) fillRect(screen, 0, y, 160, 2, RED);
        for (int x = 160; x < 320; x += 6) fillRect(screen, x, 0, 3, 120, LBLUE);
        for (int i = 0; i < 100; i++) fillRect(screen, 170 + i, 130 + i / 2, 1, 1, LGREY);
    }
};

TEST_F(GfxVideo, OpensBoxedWindowAndMatchingSurfaces) {
    for (int depth : {16, 24}) {
        open(depth);
        EXPECT_STREQ(SDL_GetWindowTitle(sdl2->window), "ZEBLON V1.10");
        int w, h;
        SDL_GetWindowSize(sdl2->window, &w, &h);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        SDL_RenderGetLogicalSize(sdl2->renderer, &w, &h);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
        EXPECT_EQ(sdl2->texture, nullptr);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->w, 320);
        EXPECT_EQ(screen->h, 240);
        EXPECT_EQ(fscreen->w, 640);
        EXPECT_EQ(fscreen->h, 480);
        EXPECT_EQ(screen->format->format, fscreen->format->format);
        // 24 bits of colour are kept in 4-byte words, 8 bits a channel.
        EXPECT_EQ((int)SDL_BITSPERPIXEL(screen->format->format), depth);
        EXPECT_EQ(screen->format->format,
                  depth == 16 ? (Uint32)SDL_PIXELFORMAT_RGB565 : (Uint32)SDL_PIXELFORMAT_RGB888);
        EXPECT_EQ(pixelRGB(screen, 0, 0), (RGB{0, 0, 0}));
        Uint8 r, g, b;
        SDL_GetRGB(LBLUE, screen->format, &r, &g, &b);
        EXPECT_NEAR(r, 55, 8);
        EXPECT_NEAR(g, 114, 4);
        EXPECT_EQ(b, 255);
    }
}

TEST_F(GfxVideo, ModeChangeGivesFreshBlackSurfacesAndRebuildsTexture) {
    open(16);
    flipScreen();
    SDL_FillRect(screen, nullptr, RED);
    SDL_FillRect(fscreen, nullptr, RED);
    SDL_Surface *again = gfxSetVideoMode();
    ASSERT_EQ(again, screen);
    EXPECT_EQ(sdl2->texture, nullptr);
    EXPECT_EQ(pixelRGB(screen, 10, 10), (RGB{0, 0, 0}));
    EXPECT_EQ(pixelRGB(fscreen, 600, 400), (RGB{0, 0, 0}));
    EXPECT_EQ(sdl2->method, -1);
    flipScreen();
    EXPECT_EQ(sdl2->method, 1);
    EXPECT_EQ(sdl2->sourceWidth, 640);
}

// How each method reaches the display. Headless there is no GPU: SDL's software renderer.
// In its 640 x 480 window every picture is made right in the window surface (no texture); on
// a full screen of another size they go through a texture in the window's format that the
// renderer scales.
struct PresentCase {
    int method;
    int width;                // of the picture: 640 made by us, 320 scaled by the renderer
    bool texture;             // through a texture (else straight into the window surface)
    SDL_ScaleMode sampling;
};

static void expectPresentation(const PresentCase *cases, int n) {
    for (int k = 0; k < n; k++) {
        const PresentCase &c = cases[k];
        ScalingMethod = c.method;
        flipScreen();
        EXPECT_EQ(sdl2->method, c.method);
        EXPECT_EQ(sdl2->sourceWidth, c.width) << c.method;
        EXPECT_EQ(sdl2->source, screen) << c.method;
        ASSERT_EQ(sdl2->texture != nullptr, c.texture) << c.method;
        if (!c.texture) continue;
        int w, h;
        Uint32 format;
        SDL_QueryTexture(sdl2->texture, &format, nullptr, &w, &h);
        EXPECT_EQ(w, c.width) << c.method;
        EXPECT_EQ(h, c.width * 3 / 4) << c.method;
        EXPECT_EQ(format, sdl2->textureFormat) << c.method;
        SDL_ScaleMode mode;
        SDL_GetTextureScaleMode(sdl2->texture, &mode);
        EXPECT_EQ(mode, c.sampling) << c.method;
    }
}

TEST_F(GfxVideo, TextureFollowsTheScalingMethod) {
    open(16);
    ASSERT_EQ(sdl2->software, 1);
    EXPECT_EQ(sdl2->vsync, 0);
    SDL_Surface *target = SDL_GetWindowSurface(sdl2->window);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(sdl2->textureFormat, target->format->format);
    const PresentCase cases[] = {
        {0, 640, false, SDL_ScaleModeNearest}, {1, 640, false, SDL_ScaleModeNearest},
        {4, 640, false, SDL_ScaleModeLinear},  {1, 640, false, SDL_ScaleModeNearest},
        {2, 640, false, SDL_ScaleModeNearest}, {3, 640, false, SDL_ScaleModeNearest},
        {5, 640, false, SDL_ScaleModeNearest}, {4, 640, false, SDL_ScaleModeLinear},
        {9, 640, false, SDL_ScaleModeNearest}, {-1, 640, false, SDL_ScaleModeNearest},
    };
    expectPresentation(cases, (int)(sizeof cases / sizeof cases[0]));
    // Every present is reported once.
    int before = framesPresented;
    flipScreen();
    flipScreen();
    EXPECT_EQ(framesPresented, before + 2);
}

// Full screen takes the desktop's size (headless: the dummy display's 1024 x 768) and the
// picture is made in the window surface like the window's, at the largest whole factor.
TEST_F(GfxVideo, FullScreenTakesTheDesktopAndKeepsTheLogicalSize) {
    fs = 1;
    open(16);
    EXPECT_NE(SDL_GetWindowFlags(sdl2->window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    int w, h;
    SDL_GetWindowSize(sdl2->window, &w, &h);
    EXPECT_EQ(w, desktop.w);
    EXPECT_EQ(h, desktop.h);
    SDL_RenderGetLogicalSize(sdl2->renderer, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(screen->w, 320);
    for (int method = 0; method <= 5; method++) {
        ScalingMethod = method;
        flipScreen();
        EXPECT_EQ(sdl2->texture, nullptr) << method;
        EXPECT_EQ(sdl2->sourceWidth, 320 * gfxPictureFactor(desktop.w, desktop.h)) << method;
    }
}

TEST(PictureFactor, LargestWholeFactorThatFits) {
    struct Case { int w, h, k; } cases[] = {
        {640, 480, 2}, {1920, 1080, 4}, {1280, 1024, 4}, {1024, 768, 3}, {1366, 768, 3},
        {3840, 2160, 9}, {800, 600, 2}, {320, 240, 1}, {319, 240, 0}, {2000, 239, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(gfxPictureFactor(c.w, c.h), c.k) << c.w << "x" << c.h;
}

// Every method at full screen, at both depths, frame after frame while the picture changes,
// shows exactly its picture at the whole factor, centred on black, every pixel of the window:
// whether the frame wrote all of it, only what changed, or came after the window's memory was
// painted over and a window event.
class GfxFullScreen : public GfxVideo, public ::testing::WithParamInterface<int> {};

TEST_P(GfxFullScreen, EveryMethodShowsItsPictureAtTheWholeFactorCentredOnBlack) {
    fs = 1;
    open(GetParam());
    int w, h;
    SDL_GetWindowSize(sdl2->window, &w, &h);
    ASSERT_EQ(gfxPictureFactor(w, h) * 320 < w || gfxPictureFactor(w, h) * 240 < h, true)
        << "the desktop leaves borders";
    Uint32 state = 3;
    auto next = [&state]() { state = state * 1664525u + 1013904223u; return state >> 8; };
    for (int method = 0; method <= 5; method++) {
        drawPattern();
        for (int frame = 0; frame < 6; frame++) {
            if (frame > 0)
                for (int r = 0; r < 4; r++)
                    fillRect(screen, (int)(next() % 320), (int)(next() % 240), 1 + (int)(next() % 30),
                             1 + (int)(next() % 20), SDL_MapRGB(screen->format, next(), next(), next()));
            if (frame == 4) {
                SDL_Surface *win = SDL_GetWindowSurface(sdl2->window);
                SDL_FillRect(win, nullptr, SDL_MapRGB(win->format, 1, 2, 3));
                gfxWindowEvent(SDL_WINDOWEVENT_EXPOSED);
            }
            ScalingMethod = method;
            flipScreen();
            std::vector<Uint32> got = windowPixels(&w, &h);
            std::string diff = windowkit::firstDifference(got, windowkit::windowPicture(screen, method, w, h), w);
            ASSERT_EQ(diff, "") << "method " << method << " frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, GfxFullScreen, ::testing::Values(16, 24));

// An uncovered window gets its picture again from the picture on display, without a frame.
TEST_F(GfxVideo, RepaintShowsThePictureOnDisplayAgain) {
    for (int full : {0, 1}) {
        fs = full;
        open(16);
        int w, h;
        gfxWindowEvent(SDL_WINDOWEVENT_EXPOSED);
        gfxRepaint();  // before the first frame there is nothing to show again
        drawPattern();
        ScalingMethod = 3;
        flipScreen();
        std::vector<Uint32> shown = windowPixels(&w, &h);
        SDL_Surface *win = SDL_GetWindowSurface(sdl2->window);
        SDL_FillRect(win, nullptr, SDL_MapRGB(win->format, 9, 9, 9));
        int frames = framesPresented;
        gfxRepaint();  // nothing asked for it
        EXPECT_NE(windowPixels(&w, &h), shown);
        gfxWindowEvent(SDL_WINDOWEVENT_EXPOSED);
        gfxRepaint();
        EXPECT_EQ(windowPixels(&w, &h), shown) << (full ? "full screen" : "window");
        EXPECT_EQ(framesPresented, frames) << "a repaint is no frame";
        // A level start draws over screen while the shown picture is held: that is shown.
        gfxHoldShownPicture();
        SDL_FillRect(screen, nullptr, RED);
        SDL_FillRect(win, nullptr, SDL_MapRGB(win->format, 9, 9, 9));
        gfxWindowEvent(SDL_WINDOWEVENT_RESTORED);
        gfxRepaint();
        EXPECT_EQ(windowPixels(&w, &h), shown);
        gfxShutdown();
    }
}

TEST_F(GfxVideo, PlainMethodsShowTheSamePicture) {
    open(16);
    drawPattern();
    int w, h;
    ScalingMethod = 1;
    flipScreen();
    std::vector<Uint32> simple = windowPixels(&w, &h);
    ASSERT_EQ(w, 640);
    // Each game pixel covers 2 x 2 window pixels.
    EXPECT_EQ(simple[0], 0xFF0000u);
    EXPECT_EQ(simple[1 * 640 + 1], 0xFF0000u);
    EXPECT_EQ(simple[4 * 640], 0x000000u);
    ScalingMethod = 0;
    flipScreen();
    EXPECT_EQ(windowPixels(&w, &h), simple);
    // Scale2X keeps long straight edges as they are (away from the bars' ends, whose corners
    // it rounds) and changes the one-pixel diagonal.
    ScalingMethod = 2;
    flipScreen();
    std::vector<Uint32> scale2x = windowPixels(&w, &h);
    int differ = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            if (x < 316) {
                ASSERT_EQ(scale2x[y * 640 + x], simple[y * 640 + x]) << x << "," << y;
            }
            differ += scale2x[y * 640 + x] != simple[y * 640 + x];
        }
    EXPECT_GT(differ, 50);
}

// The plain method writes into the window only what changed since the frame before. Whatever
// else touched the window's picture in between (another method, a window event), every
// frame shows exactly the game surface doubled.
TEST_F(GfxVideo, EveryFrameShowsTheWholeSurfaceWhenOnlyChangesAreWritten) {
    open(16);
    int w, h;
    auto doubled = [&]() {
        std::vector<Uint32> p(640 * 480);
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) {
                Uint8 r, g, b;
                SDL_GetRGB(rawPixel(screen, x / 2, y / 2), screen->format, &r, &g, &b);
                p[(size_t)(y * 640 + x)] = (Uint32)(r << 16 | g << 8 | b);
            }
        return p;
    };
    ScalingMethod = 1;
    drawPattern();
    flipScreen();
    ASSERT_EQ(windowPixels(&w, &h), doubled());
    struct Step { const char *what; int method; bool scribble, forget; } steps[] = {
        {"a moved block", 1, false, false},
        {"after a Scale2X frame", 2, false, false},
        {"back to the plain method", 1, false, false},
        {"window memory painted over, then a window event", 1, true, true},
        {"unchanged frame", 1, false, false},
    };
    int k = 0;
    for (const Step &s : steps) {
        fillRect(screen, 10 + 7 * k, 20 + 5 * k, 30, 9, k % 2 ? LGREY : LBLUE);
        k++;
        if (s.scribble) {
            SDL_Surface *win = SDL_GetWindowSurface(sdl2->window);
            SDL_FillRect(win, nullptr, SDL_MapRGB(win->format, 1, 2, 3));
        }
        if (s.forget) gfxForgetShownPixels();
        ScalingMethod = s.method;
        flipScreen();
        if (s.method == 1) {
            EXPECT_EQ(windowPixels(&w, &h), doubled()) << s.what;
        }
    }
}

TEST_F(GfxVideo, ScanlineMethodShowsDarkOddRows) {
    open(16);
    SDL_FillRect(screen, nullptr, RED);
    ScalingMethod = 3;
    flipScreen();
    int w, h;
    std::vector<Uint32> p = windowPixels(&w, &h);
    EXPECT_EQ(p[100 * 640 + 50], 0xFF0000u);
    Uint32 dark = p[101 * 640 + 50];
    EXPECT_EQ(dark & 0xFFFF, 0u);
    EXPECT_GT(dark >> 16, 0u);
    EXPECT_LT(dark >> 16, 0x30u);
}

TEST_F(GfxVideo, DarkenHalvesOncePerCall) {
    for (int depth : {16, 24}) {
        open(depth);
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 255, 255, 255));
        fillRect(screen, 0, 0, 1, 1, RED);
        darken();
        RGB once = pixelRGB(screen, 5, 5);
        EXPECT_NEAR(once.r, 128, 6) << depth;
        EXPECT_NEAR(once.g, 128, 6) << depth;
        EXPECT_NEAR(once.b, 128, 6) << depth;
        RGB red = pixelRGB(screen, 0, 0);
        EXPECT_NEAR(red.r, 128, 6);
        EXPECT_EQ(red.g, 0);
        darken();
        RGB twice = pixelRGB(screen, 319, 239);
        EXPECT_NEAR(twice.r, 64, 8) << depth;
        EXPECT_NEAR(twice.b, 64, 8) << depth;
    }
}

// ---- the antialias filter of method 5 ----

class GfxAntialias : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        screen = SDL_CreateRGBSurface(0, 320, 240, GetParam(), 0, 0, 0, 0);
        fscreen = SDL_CreateRGBSurface(0, 640, 480, GetParam(), 0, 0, 0, 0);
        gfxInitColors();
    }
    void TearDown() override {
        SDL_FreeSurface(screen);
        SDL_FreeSurface(fscreen);
        screen = fscreen = nullptr;
    }
};

TEST_P(GfxAntialias, FlatAreasAndStraightEdgesStaySharp) {
    SDL_FillRect(screen, nullptr, BLUE);
    fillRect(screen, 0, 0, 100, 240, RED);     // vertical edge at x 100
    fillRect(screen, 100, 0, 220, 50, LGREY);  // horizontal edge at y 50 (right part)
    SDL_FillRect(fscreen, nullptr, GREY);
    gfxAntialias2x();
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            ASSERT_EQ(rawPixel(fscreen, x, y), rawPixel(screen, x / 2, y / 2)) << x << "," << y;
}

TEST_P(GfxAntialias, StairStepDiagonalGetsHalfTones) {
    // White above the diagonal x + y = 40, black below.
    SDL_FillRect(screen, nullptr, BLACK);
    Uint32 white = SDL_MapRGB(screen->format, 255, 255, 255);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            if (x + y <= 40) setRawPixel(screen, x, y, white);
    gfxAntialias2x();
    // White pixel on the edge: its bottom-right quarter is half grey, the rest stays white.
    RGB corner = pixelRGB(fscreen, 2 * 20 + 1, 2 * 20 + 1);
    EXPECT_NEAR(corner.r, 128, 8);
    EXPECT_NEAR(corner.g, 128, 8);
    EXPECT_NEAR(corner.b, 128, 8);
    EXPECT_EQ(rawPixel(fscreen, 40, 40), white);
    // Black pixel just below the edge: its top-left quarter is half grey.
    RGB below = pixelRGB(fscreen, 2 * 21, 2 * 20);
    EXPECT_NEAR(below.r, 128, 8);
    EXPECT_EQ(rawPixel(fscreen, 2 * 21 + 1, 2 * 20 + 1), BLACK);
    // Only the two colours and their mid-tone appear anywhere.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            RGB c = pixelRGB(fscreen, x, y);
            bool known = c == (RGB{0, 0, 0}) || c == (RGB{255, 255, 255}) ||
                         (c.r == c.b && c.r > 100 && c.r < 156);
            ASSERT_TRUE(known) << x << "," << y << ": " << c.r << " " << c.g << " " << c.b;
        }
}

INSTANTIATE_TEST_SUITE_P(Depths, GfxAntialias, ::testing::Values(16, 24));

// ---- what the player sees equals SDL's own straightforward presentation ----

// A frame of random blocks, single pixels and a staircase, so that every filter has work.
static void drawBusyFrame() {
    Uint32 state = 17;
    auto next = [&state]() { state = state * 1664525u + 1013904223u; return state >> 8; };
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 20, 40, 90));
    for (int k = 0; k < 400; k++) {
        Uint32 r = next();
        fillRect(screen, r % 320, (r >> 9) % 240, 1 + (r >> 17) % 12, 1 + (r >> 21) % 9,
                 SDL_MapRGB(screen->format, next(), next(), next()));
    }
    for (int i = 0; i < 120; i++) fillRect(screen, 100 + i, 60 + i / 3, 1, 1, RED);
}

class GfxPresentation : public GfxVideo, public ::testing::WithParamInterface<int> {};

TEST_P(GfxPresentation, EveryMethodShowsWhatSdlItselfWouldShow) {
    open(GetParam());
    drawBusyFrame();
    for (int method = 0; method <= 5; method++) {
        ScalingMethod = method;
        flipScreen();
        int w, h;
        std::vector<Uint32> ours = windowPixels(&w, &h);

        // The reference: the method's picture in the game surface's own format, handed to SDL
        // as a texture of that format for SDL to convert and scale.
        SDL_Surface *picture = screen;
        if (method == 2 || method == 3 || method == 5) {
            picture = fscreen;
            if (method == 3) {
                Scanline2x();
            } else if (method == 5) {
                gfxAntialias2x();
            } else {
                PixelConvert same;
                ASSERT_EQ(pixelConvertInit(&same, screen->format, screen->format), 1);
                PixelRows src = {screen->pixels, screen->pitch, 320, 240};
                filterFrame(FILTER_SCALE2X, &src, fscreen->pixels, fscreen->pitch, &same, 0,
                            channelLowBits(screen->format));
            }
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, method == 4 ? "linear" : "nearest");
        SDL_Texture *t = SDL_CreateTexture(sdl2->renderer, picture->format->format,
                                           SDL_TEXTUREACCESS_STREAMING, picture->w, picture->h);
        ASSERT_NE(t, nullptr) << SDL_GetError();
        SDL_UpdateTexture(t, nullptr, picture->pixels, picture->pitch);
        SDL_RenderClear(sdl2->renderer);
        SDL_RenderCopy(sdl2->renderer, t, nullptr, nullptr);
        std::vector<Uint32> sdl = windowPixels(&w, &h);
        SDL_DestroyTexture(t);

        int worst = 0;
        for (size_t k = 0; k < ours.size(); k++)
            for (int shift = 0; shift < 24; shift += 8) {
                int d = abs((int)((ours[k] >> shift) & 255) - (int)((sdl[k] >> shift) & 255));
                worst = d > worst ? d : worst;
            }
        // At most 1/255 a channel where SDL's conversion paths round 16-bit colours apart.
        EXPECT_LE(worst, 1) << "method " << method;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, GfxPresentation, ::testing::Values(16, 24));

// The picture at whole factors, made where it changed, straight from the loops: at every
// factor the enlargement by channel tables and by vectors, every method, 16 and 24 bits, over
// frames of random changes, equals the plain rule pixel for pixel; nothing is written outside
// the bands reported; the even-factor way of the 2x filters makes the same picture.
TEST(ScaledPicture, EveryFactorAndMethodEqualsItsPictureFrameAfterFrame) {
    SDL_PixelFormat *words = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
    static Uint64 pairs[65536];
    struct Way { int method; FilterKind kind; bool wholeFilter; } ways[] = {
        {1, FILTER_DOUBLE, false}, {2, FILTER_SCALE2X, false}, {3, FILTER_SCANLINE, false},
        {4, FILTER_BILINEAR, false}, {5, FILTER_ANTIALIAS, false},
        {2, FILTER_SCALE2X, true}, {3, FILTER_SCANLINE, true}, {5, FILTER_ANTIALIAS, true},
    };
    for (Uint32 format : {(Uint32)SDL_PIXELFORMAT_RGB565, (Uint32)SDL_PIXELFORMAT_RGB888}) {
        SDL_Surface *game = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, SDL_BITSPERPIXEL(format), format);
        PixelConvert conv;
        ASSERT_EQ(pixelConvertInit(&conv, game->format, words), 1);
        if (conv.srcBytes == 2) pixelConvertPairs(&conv, pairs);
        std::vector<Uint8> last(320 * 240 * 4 * 2), lastRight(320 * 240 * 4 * 2);  // a half of the 2x picture each
        for (int k : {1, 3, 4}) {
            int w = 320 * k, h = 240 * k;
            std::vector<Uint32> out((size_t)(w * h)), before;
            for (const Way &way : ways) {
                if (way.wholeFilter && k % 2) continue;
                Uint32 state = 77;
                auto next = [&state]() { state = state * 1664525u + 1013904223u; return state >> 8; };
                SDL_FillRect(game, nullptr, SDL_MapRGB(game->format, 20, 40, 90));
                for (int frame = 0; frame < 3; frame++) {
                    for (int r = 0; r < (frame ? 6 : 300); r++)
                        fillRect(game, (int)(next() % 320), (int)(next() % 240), 1 + (int)(next() % 24),
                                 1 + (int)(next() % 9), SDL_MapRGB(game->format, next(), next(), next()));
                    before = out;
                    SDL_Rect bands[32];
                    PixelRows src = {game->pixels, game->pitch, 320, 240};
                    int n = way.wholeFilter
                                ? scaleFilteredPicture(way.kind, &src, last.data(), lastRight.data(), frame > 0, k,
                                                       out.data(), 4 * w, &conv, scanlineDarkMask(game->format),
                                                       channelLowBits(game->format), bands, 16)
                                : scalePicture(way.kind, &src, last.data(), frame > 0, k, out.data(), 4 * w, &conv,
                                               scanlineDarkMask(game->format), channelLowBits(game->format), bands, 16);
                    ASSERT_GE(n, 0) << k << " " << way.method;
                    std::vector<Uint32> got(out);
                    for (Uint32 &v : got) v &= 0xFFFFFF;
                    std::string diff = windowkit::firstDifference(got, windowkit::windowPicture(game, way.method, w, h), w);
                    ASSERT_EQ(diff, "") << SDL_GetPixelFormatName(format) << " factor " << k << " method "
                                        << way.method << (way.wholeFilter ? " (whole 2x pass)" : "") << " frame " << frame;
                    if (frame == 0) continue;
                    for (int y = 0; y < h; y++)
                        for (int x = 0; x < w; x++) {
                            if (out[(size_t)(y * w + x)] == before[(size_t)(y * w + x)]) continue;
                            bool inBand = false;
                            for (int b = 0; b < n && !inBand; b++)
                                inBand = x >= bands[b].x && x < bands[b].x + bands[b].w && y >= bands[b].y &&
                                         y < bands[b].y + bands[b].h;
                            ASSERT_TRUE(inBand) << "written outside the bands at " << x << "," << y << " factor " << k
                                                << " method " << way.method;
                        }
                }
            }
        }
        SDL_FreeSurface(game);
    }
    SDL_FreeFormat(words);
}
