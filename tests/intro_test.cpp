// intro_test.cpp -- the maker-logo screen's slide-in, its ending rules, and the credits screen
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "gfx_sdl2.h"
#include "keyhelper_sdl2.h"
#include "opensourcescreen.h"
#include "winqva.h"
#include "zormscreen.h"

namespace {

// Writes a magenta-framed picture as a loose "NAME.bmp", which overrides the archive.
void writePicture(const char *name, int w, int h)
{
    SDL_Surface *s = SDL_CreateRGBSurface(0, w, h, 24, 0, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 0, 255));
    SDL_Rect inner = {1, 1, w - 2, h - 2};
    SDL_FillRect(s, &inner, SDL_MapRGB(s->format, 200, 180, 40));
    ASSERT_EQ(SDL_SaveBMP(s, (std::string(name) + ".bmp").c_str()), 0);
    SDL_FreeSurface(s);
}

// The logo screen on its own: loose pictures, no music data (so no jingle), a bare surface.
class Logo : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zeblon-intro-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        screen = SDL_CreateRGBSurface(0, kScreenWidth, kScreenHeight, 16, 0, 0, 0, 0);
        ASSERT_NE(screen, nullptr);
        gfxInitColors();
        writePicture("qv-zorm", 40, 30);
        lastKeyTyped = lastMouse = 0;
    }
    void TearDown() override
    {
        zormShutdown();
        SDL_FreeSurface(screen);
        screen = nullptr;
        SDL_Quit();
        if (chdir("/tmp") == 0) {
            EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
        }
    }
    // Runs frames (update, render) until update ends the screen or the limit is reached;
    // returns the frames run. The poll before frame pressAt reports the control typed.
    int runFrames(int limit, int pressAt, int typed)
    {
        for (int frame = 0; frame < limit; frame++) {
            lastKeyTyped = frame == pressAt ? typed : 0;
            if (zormUpdate())
                return frame;
            zormRender(screen);
        }
        return limit;
    }
    std::string dir;
};

TEST_F(Logo, SlidesInAndRestsCentredForEvenAndOddWidths)
{
    struct Case {
        int width, target;
    } cases[] = {{100, 110}, {101, 109}, {320, 0}, {7, 156}};
    for (const Case &c : cases) {
        writePicture("qv-logo", c.width, 20);
        zormInit();
        EXPECT_EQ(zormLogoX(), kLogoStartX);
        runFrames(400, -1, 0);
        EXPECT_EQ(zormLogoX(), c.target) << c.width;
        zormShutdown();
    }
}

TEST_F(Logo, KeysCountOnlyOnceTheLogoRests)
{
    writePicture("qv-logo", 101, 20);  // an odd target: the logo must still arrive
    zormInit();
    int slide = (kLogoStartX - 109 + 1) / 2;  // frames until it rests
    EXPECT_EQ(runFrames(400, 10, INPUT_START), 400);  // pressed during the slide: ignored
    zormShutdown();

    struct Case {
        int typed, mouse, ends;
    } cases[] = {
        {INPUT_START, 0, 1}, {INPUT_JUMP, 0, 1}, {0, 1, 1},
        {INPUT_PAUSE, 0, 0}, {INPUT_LEFT, 0, 0}, {INPUT_SELECT, 0, 0},
    };
    for (const Case &c : cases) {
        zormInit();
        EXPECT_EQ(runFrames(slide + 5, -1, 0), slide + 5);  // no jingle: nothing ends it alone
        lastKeyTyped = c.typed;
        lastMouse = c.mouse;
        EXPECT_EQ(zormUpdate(), c.ends) << c.typed << " " << c.mouse;
        zormShutdown();
    }
}

TEST(Credits, EndsOnPressesAfterItsStartOnly)
{
    struct Case {
        int keySym, button, mouse, ends;
    } cases[] = {
        {0, -1, 0, 0}, {'a', -1, 0, 1}, {0, 0, 0, 1}, {0, 5, 0, 1}, {0, -1, 2, 1},
    };
    for (const Case &c : cases) {
        lastKeySym = 'q';  // a press from before the screen
        lastJButton = 3;
        lastMouse = 1;
        opensourceInit();
        EXPECT_EQ(opensourceUpdate(), 0);
        lastKeySym = c.keySym;
        lastJButton = c.button;
        lastMouse = c.mouse;
        EXPECT_EQ(opensourceUpdate(), c.ends) << c.keySym << " " << c.button << " " << c.mouse;
    }
}

TEST(Circle, TablesAreTruncatedCosineAndSine)
{
    EXPECT_EQ(tcos[0], 1024);
    EXPECT_EQ(tsin[0], 0);
    EXPECT_EQ(tsin[1], 12);
    EXPECT_EQ(tcos[128], 0);
    EXPECT_EQ(tsin[128], 1024);
    EXPECT_EQ(tcos[256], -1024);
    EXPECT_EQ(tsin[384], -1024);
    EXPECT_EQ(tcos[511], 1023);
    EXPECT_EQ(tsin[511], -12);  // toward zero, not down
}

// The credits page's frame comes from the tile sheet and goes round the fixed texts: drawn
// with every sheet image an opaque square, it shows, and it keeps clear of every letter.
TEST(Credits, FrameFromTheTileSheetNeverCoversALetter)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    screen = SDL_CreateRGBSurface(0, kScreenWidth, kScreenHeight, 16, 0, 0, 0, 0);
    ASSERT_NE(screen, nullptr);
    gfxInitColors();
    openArchives();   // the tests run in the build folder, which holds data/
    loadSpriteFont();
    ASSERT_NE(font, nullptr);
    ASSERT_NE(fontbig, nullptr);
    SDL_Surface *bare = SDL_CreateRGBSurface(0, kScreenWidth, kScreenHeight, 16, 0, 0, 0, 0);
    SDL_Surface *framed = SDL_CreateRGBSurface(0, kScreenWidth, kScreenHeight, 16, 0, 0, 0, 0);
    SDL_Surface *square = SDL_CreateRGBSurface(0, 16, 16, 16, 0, 0, 0, 0);
    ASSERT_TRUE(bare && framed && square);
    SDL_FillRect(square, nullptr, SDL_MapRGB(square->format, 40, 200, 90));
    SDL_Surface *saved[kBlockCount];
    for (int n = 0; n < kBlockCount; n++) {
        saved[n] = blocks[n];
        blocks[n] = nullptr;
    }
    opensourceRender(bare);   // no sheet: the texts alone
    for (int n = 0; n < kBlockCount; n++) blocks[n] = square;
    opensourceRender(framed);
    for (int n = 0; n < kBlockCount; n++) blocks[n] = saved[n];
    // The texts are drawn over the frame, so a frame under a letter would not change it:
    // instead no frame pixel may come within two pixels of a letter.
    Uint16 *a = (Uint16 *)bare->pixels, *b = (Uint16 *)framed->pixels;
    auto at = [](Uint16 *px, SDL_Surface *s, int x, int y) { return px[y * s->pitch / 2 + x]; };
    Uint16 black = a[0];
    auto nearLetter = [&](int x, int y) {
        for (int yy = std::max(y - 2, 0); yy <= std::min(y + 2, kScreenHeight - 1); yy++)
            for (int xx = std::max(x - 2, 0); xx <= std::min(x + 2, kScreenWidth - 1); xx++)
                if (at(a, bare, xx, yy) != black)
                    return true;
        return false;
    };
    int letters = 0, frame = 0, crowded = 0;
    for (int y = 0; y < kScreenHeight; y++)
        for (int x = 0; x < kScreenWidth; x++) {
            letters += at(a, bare, x, y) != black;
            if (at(a, bare, x, y) != at(b, framed, x, y)) {
                frame++;
                crowded += nearLetter(x, y);
            }
        }
    EXPECT_GT(letters, 1000) << "the texts are drawn";
    EXPECT_GT(frame, 16 * 16 * 20) << "the frame is drawn";
    EXPECT_EQ(crowded, 0) << "frame pixels touching a letter";
    SDL_FreeSurface(square);
    SDL_FreeSurface(framed);
    SDL_FreeSurface(bare);
    destroyFonts();
    closeArchives();
    SDL_FreeSurface(screen);
    screen = nullptr;
    SDL_Quit();
}

}  // namespace
