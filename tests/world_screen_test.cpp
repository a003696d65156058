// world_screen_test.cpp -- the level screen: hunger, breath and boss bars, life icons, the
// title without a HUD, the dimmed level start, skipped frames
#include "world_fixture.h"

#include "fpshelper.h"
#include "gfx_sdl2.h"
#include "winqva.h"

class ScreenTest : public WorldTest {
protected:
    SDL_Surface *savedBlocks[kBlockCount];
    char here[4096];

    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(buildDir().c_str()), 0);
        openArchives();
        screen = SDL_CreateRGBSurface(0, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        gfxInitColors();
        gfxPrepareBlackScreen();
        loadSpriteFont();
        std::memcpy(savedBlocks, blocks, sizeof savedBlocks);
        for (int n = 0; n < kBlockCount; n++) {
            blocks[n] = SDL_CreateRGBSurface(0, 16, 16, 32, 0xFF0000, 0xFF00, 0xFF, 0);
            SDL_FillRect(blocks[n], nullptr, (Uint32)(n + 1));
        }
        backgrnd = nullptr;
        drawBackground = 1;
        skipFrame = 0;
        paused = 0;
        escape = 0;
        flagInWater = 0;
        bossEnergy = 100;
        map({"....................", "####################"});
        place(160, 192);
    }

    void TearDown() override {
        for (int n = 0; n < kBlockCount; n++)
            SDL_FreeSurface(blocks[n]);
        std::memcpy(blocks, savedBlocks, sizeof savedBlocks);
        destroyFonts();
        SDL_FreeSurface(black);
        black = nullptr;
        SDL_FreeSurface(screen);
        screen = nullptr;
        closeArchives();
        if (chdir(here) != 0)
            ADD_FAILURE() << "cannot return to " << here;
        WorldTest::TearDown();
    }

    Uint32 pixel(int x, int y) const {
        const Uint8 *row = (const Uint8 *)screen->pixels + y * screen->pitch;
        return ((const Uint32 *)row)[x];
    }
};

TEST_F(ScreenTest, HungerBarIsNinetyFourPixelsAtFullEnergy) {
    const struct { int energy; int red; } cases[] = {{148800, 94}, {1, 0}, {74400, 47}, {1584, 1}};
    for (auto &c : cases) {
        energyLeft = c.energy;
        drawScreen(100, &hero, 0);
        for (int x = 64; x < 64 + 94; x++)
            ASSERT_EQ(pixel(x, 219), x < 64 + c.red ? RED : DRED) << "energy " << c.energy << " x " << x;
    }
}

TEST_F(ScreenTest, BreathBarOnlyInWaterAndTheBossBarCoversIt) {
    airLeft = 750;
    flagInWater = 0;
    drawScreen(100, &hero, 0);
    EXPECT_NE(pixel(224, 219), LBLUE);
    flagInWater = 1;
    drawScreen(100, &hero, 0);
    EXPECT_EQ(pixel(224 + 46, 219), LBLUE);
    EXPECT_EQ(pixel(224 + 47, 219), DBLUE);
    level = 34;
    bossEnergy = 10;
    drawScreen(100, &hero, 0);
    EXPECT_EQ(pixel(224 + 8, 219), LGREY);
    EXPECT_EQ(pixel(224 + 9, 219), DGREY);
    EXPECT_EQ(pixel(224 + 47, 219), DGREY);
}

TEST_F(ScreenTest, OneLifeIconPerLife) {
    const struct { int lives; int icons; } cases[] = {{0, 0}, {3, 3}, {20, 20}};
    for (auto &c : cases) {
        lives = c.lives;
        drawScreen(100, &hero, 0);
        for (int k = 0; k < 21; k++) {
            int x = 4 + 16 * k;
            if (x > 319)
                break;
            // the score covers the icons from x 236 on
            if (x + 15 >= 236)
                break;
            EXPECT_EQ(pixel(x + 8, 24) == (Uint32)(26 + 1), k < c.icons) << c.lives << " lives, icon " << k;
        }
    }
}

TEST_F(ScreenTest, TitleAndTestLevelsHaveNoHud) {
    for (int lev : {0, -1}) {
        level = lev;
        drawScreen(100, &hero, 0);
        EXPECT_EQ(pixel(64, 219), DRED) << "level " << lev;     // the plain background
        EXPECT_EQ(pixel(8, 24), DRED) << "level " << lev;
    }
}

TEST_F(ScreenTest, TheLevelStartIsDimmedAndHidesTheHero) {
    drawScreen(40, &hero, 0);
    Uint32 dim = pixel(300, 60);
    EXPECT_NE(dim, DRED);
    EXPECT_LT(dim & 0xFF0000, DRED & 0xFF0000);
    EXPECT_NE(pixel(168, 200), (Uint32)(hero.sprite + 1));
    drawScreen(100, &hero, 0);
    EXPECT_EQ(pixel(300, 60), DRED);
    EXPECT_EQ(pixel(168, 200), (Uint32)(hero.sprite + 1));
}

TEST_F(ScreenTest, ABlinkingHeroShowsOnlyInPartOfEveryFrames16) {
    hero.hurtTimer = 50;
    const struct { int tick; int shown; } cases[] = {{96, 0}, {100, 0}, {101, 1}, {111, 1}, {112, 0}};
    for (auto &c : cases) {
        drawScreen(c.tick, &hero, 0);
        EXPECT_EQ(pixel(168, 200) == (Uint32)(hero.sprite + 1), c.shown) << "tick " << c.tick;
    }
}

TEST_F(ScreenTest, ASkippedFrameDrawsNothing) {
    SDL_FillRect(screen, nullptr, 12345);
    skipFrame = 1;
    drawScreen(100, &hero, 0);
    skipFrame = 0;
    EXPECT_EQ(pixel(0, 0), 12345u);
    EXPECT_EQ(pixel(64, 219), 12345u);
}
