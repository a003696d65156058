// world_screen_test.cpp -- the level screen: hunger, breath and boss bars, life icons, the
// title without a HUD, the dimmed level start, skipped frames, the pause menu with its blinking
// line and the crossed-out START OVER, the blinking messages and when the scene is dimmed
#include "world_fixture.h"

#include "fpshelper.h"
#include "gfx_sdl2.h"
#include "i18n.h"
#include "winqva.h"

// Checks the level screen by drawing single frames into an off-screen 320 x 240 surface and
// reading pixels back. The fixture swaps the game's block pictures for plain squares, so a colour
// on the screen tells which block was drawn there. A test sets the game's globals and the hero,
// passes drawScreen a tick, then probes chosen points or compares an area with a reference picture
// it has built itself. The globals outlive a single frame, so cases drawn in one loop set again
// whatever an earlier case changed. BlinkTest builds on this fixture to follow messages over many
// frames, because their blink advances with the frames drawn rather than with the tick.
class ScreenTest : public WorldTest {
protected:
    SDL_Surface *savedBlocks[kBlockCount];
    char here[4096];

    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(buildDir().c_str()), 0);
        openArchives();
        // 32 bits with these masks and no alpha make a pixel one 0xRRGGBB word, which pixel() can
        // compare directly with the game's colour values.
        screen = SDL_CreateRGBSurface(0, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        gfxInitColors();
        gfxPrepareBlackScreen();
        loadSpriteFont();
        // Only the pointers are saved, not the pictures. The loop below overwrites the table, and
        // TearDown needs the old pointers to put it back.
        std::memcpy(savedBlocks, blocks, sizeof savedBlocks);
        for (int n = 0; n < kBlockCount; n++) {
            blocks[n] = SDL_CreateRGBSurface(0, 16, 16, 32, 0xFF0000, 0xFF00, 0xFF, 0);
            // Block n gets colour n + 1, so block 0 also differs from a black pixel. Block 26, for
            // example, shows up as the value 27.
            SDL_FillRect(blocks[n], nullptr, (Uint32)(n + 1));
        }
        // With no picture the background is plain DRED, the value the tests take as an undimmed,
        // empty scene.
        backgrnd = nullptr;
        drawBackground = 1;
        skipFrame = 0;
        paused = 0;
        escape = 0;
        flagInWater = 0;
        bossEnergy = 100;
        map({"....................", "####################"});
        // The hero's 16 x 16 square starts at 160, 192, so pixel 168, 200 lies in its middle.
        // Tests probe that point to see whether the hero was drawn.
        place(160, 192);
    }

    void TearDown() override {
        // The squares must be freed while the table still points at them. After the memcpy below
        // their addresses are lost and the game's own pictures are back.
        for (int n = 0; n < kBlockCount; n++)
            SDL_FreeSurface(blocks[n]);
        std::memcpy(blocks, savedBlocks, sizeof savedBlocks);
        destroyFonts();
        SDL_FreeSurface(black);
        black = nullptr;
        SDL_FreeSurface(screen);
        screen = nullptr;
        closeArchives();
        // SetUp moved to the build folder. Later tests in the same process must start from the
        // folder this one found.
        if (chdir(here) != 0)
            ADD_FAILURE() << "cannot return to " << here;
        WorldTest::TearDown();
    }

    Uint32 pixel(int x, int y) const {
        // pitch counts bytes and may include padding, so the row is found with a byte pointer
        // before x is counted in 32-bit words. Nothing checks the range: x must stay below 320 and
        // y below 240.
        const Uint8 *row = (const Uint8 *)screen->pixels + y * screen->pitch;
        return ((const Uint32 *)row)[x];
    }
};

TEST_F(ScreenTest, HungerBarIsNinetyFourPixelsAtFullEnergy) {
    // The expected widths fit energy * 94 / 148800 rounded down: 74400 gives exactly 47, 1584
    // gives just over 1, and an energy of 1 gives no red pixel at all.
    const struct { int energy; int red; } cases[] = {{148800, 94}, {1, 0}, {74400, 47}, {1584, 1}};
    for (auto &c : cases) {
        energyLeft = c.energy;
        drawScreen(100, &hero, 0);
        // The whole bar is checked, x 64 to 157: red up to the expected width, DRED for the rest.
        // A bar one pixel too long or too short fails.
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
    // 750 units of air light 47 pixels, x 224 to 270, so offset 46 is the last light one and
    // offset 47 the first dark one.
    EXPECT_EQ(pixel(224 + 46, 219), LBLUE);
    EXPECT_EQ(pixel(224 + 47, 219), DBLUE);
    // flagInWater stays 1 here, so both bars have a reason to appear in the same place and the
    // boss bar has to win. With an energy of 10 its light part is 9 pixels, offsets 0 to 8.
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
        // Icons stand 16 pixels apart from x 4. Number 13 ends at x 227 and number 14 would reach
        // 243, under the score, so icons 0 to 13 are compared even in the case with 20 lives.
        for (int k = 0; k < 21; k++) {
            int x = 4 + 16 * k;
            if (x > 319)
                break;
            // the score covers the icons from x 236 on
            if (x + 15 >= 236)
                break;
            // 26 + 1 is the colour SetUp gave block 26, the life icon. The comparison runs both
            // ways: an icon too many fails just like a missing one.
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
    // Masking out the red channel shows that the picture got darker. The check above would accept
    // any other colour.
    EXPECT_LT(dim & 0xFF0000, DRED & 0xFF0000);
    EXPECT_NE(pixel(168, 200), (Uint32)(hero.sprite + 1));
    drawScreen(100, &hero, 0);
    EXPECT_EQ(pixel(300, 60), DRED);
    EXPECT_EQ(pixel(168, 200), (Uint32)(hero.sprite + 1));
}

TEST_F(ScreenTest, ABlinkingHeroShowsOnlyInPartOfEveryFrames16) {
    hero.hurtTimer = 50;
    // The ticks sit on the edges of a 16-frame period: 96 and 100 are steps 0 and 4, hidden; 101
    // and 111 are steps 5 and 15, shown; 112 is step 0 again.
    const struct { int tick; int shown; } cases[] = {{96, 0}, {100, 0}, {101, 1}, {111, 1}, {112, 0}};
    for (auto &c : cases) {
        drawScreen(c.tick, &hero, 0);
        EXPECT_EQ(pixel(168, 200) == (Uint32)(hero.sprite + 1), c.shown) << "tick " << c.tick;
    }
}

TEST_F(ScreenTest, ASkippedFrameDrawsNothing) {
    // An arbitrary colour fills the surface first. If it survives at both probes, neither the
    // background nor the HUD was painted there.
    SDL_FillRect(screen, nullptr, 12345);
    skipFrame = 1;
    drawScreen(100, &hero, 0);
    skipFrame = 0;
    EXPECT_EQ(pixel(0, 0), 12345u);
    EXPECT_EQ(pixel(64, 219), 12345u);
}

// Pixels of the rows [y, y + 16) that are none of the colours a, b and c.
static int otherPixels(SDL_Surface *s, int y, Uint32 a, Uint32 b, Uint32 c) {
    int n = 0;
    for (int r = y; r < y + 16; r++)
        for (int x = 0; x < 320; x++) {
            Uint32 p = ((const Uint32 *)((const Uint8 *)s->pixels + r * s->pitch))[x];
            // The comparison yields 0 or 1, so adding it counts the pixel. A caller with fewer
            // than three colours to leave out repeats one.
            n += p != a && p != b && p != c;
        }
    return n;
}

static const char *entry(int k) { return translation[lang_id * kTextsPerLanguage + k]; }

struct PauseDrawCase {
    const char *what;
    int lives;
    int skipCheat;
    int workflow;
    int tick;
    int shown;          // bit n - 1: line n has its text
    int crossed;        // START OVER covered by the checkered tiles
};

TEST_F(ScreenTest, PauseMenuBlinksTheSelectedLineAndCrossesOutStartOverOnTheLastLife) {
    const Uint32 kCheck = 0x123456;
    SDL_Surface *savedCheckered = checkered;
    // A plain colour replaces the checkered tile, so the cross-out can be told from glyphs, band
    // and scene by its value alone.
    checkered = SDL_CreateRGBSurface(0, 8, 8, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_FillRect(checkered, nullptr, kCheck);
    SDL_Surface *ref = SDL_CreateRGBSurface(0, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    level = 5;
    hero.active = 0;                        // only the menu over the dimmed sky
    paused = 1;
    // tick & 32 hides the selected line: 100 is in a hidden phase, 64 in a shown one
    const PauseDrawCase cases[] = {
        {"GO ON selected, hidden phase",           3, 0, 2, 100, 0x5, 0},
        {"GO ON selected, shown phase",            3, 0, 2,  64, 0x7, 0},
        {"nothing selected: nothing blinks",       3, 0, 0, 100, 0x7, 0},
        {"last life: START OVER crossed out",      1, 0, 2, 100, 0x5, 1},
        {"last life, no lives left: crossed too",  0, 0, 3,  64, 0x7, 1},
        {"crossed line selected, hidden phase",    1, 0, 1, 100, 0x6, 0},
        {"crossed line selected, shown phase",     1, 0, 1,  64, 0x7, 1},
        {"skip cheat: a fourth line",              3, 1, 2,  64, 0xF, 0},
        {"skip line selected, hidden phase",       3, 1, 4,  96, 0x7, 0},
    };
    for (auto &c : cases) {
        lives = c.lives;
        cheatStruct[CHEAT_SKIP_OFFER] = c.skipCheat;
        workflow = c.workflow;
        drawScreen(c.tick, &hero, 0);
        // x 2 lies left of the bands and of the text, so this is the dimmed scene itself. It
        // becomes the reference picture's background.
        Uint32 dim = pixel(2, 150);
        EXPECT_NE(dim, DRED) << c.what;     // the scene behind the menu is dimmed
        // the frame as it must look: each offered line on its band (4 pixels wider than the
        // text either side, the glyphs' height; it stays while its text blinks away), the
        // title, the shown lines, the cross-out
        SDL_FillRect(ref, nullptr, dim);
        char title[64];
        snprintf(title, sizeof title, "-PAUSE LEVEL %02d-", level);
        int len = (int)strlen(title);
        // A glyph is 16 pixels wide, so half the text is 8 * len. The 16 characters of "-PAUSE
        // LEVEL 05-" give a band from x 28, 264 wide.
        SDL_Rect titleBand = {160 - 8 * len - 4, 96, 16 * len + 8, 16};
        SDL_FillRect(ref, &titleBand, INK);
        drawTextCenterAt(ref, title, 96, fontbig);
        int startX = -1;
        for (int n = 1; n <= (c.skipCheat ? 4 : 3); n++) {
            len = (int)strlen(entry(13 + n));
            SDL_Rect band = {160 - 8 * len - 4, 124 + 18 * (n - 1), 16 * len + 8, 16};
            SDL_FillRect(ref, &band, INK);
            if (!(c.shown >> (n - 1) & 1))
                continue;
            int x = drawTextCenterAt(ref, entry(13 + n), 124 + 18 * (n - 1), fontbig);
            if (n == 1)
                startX = x;
        }
        if (c.crossed) {
            SDL_Rect cross = {startX, 124, 16 * (int)strlen(entry(14)), 16};
            SDL_FillRect(ref, &cross, kCheck);
        }
        int wrong = 0;
        for (int y = 96; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                Uint32 want = ((const Uint32 *)((const Uint8 *)ref->pixels + y * ref->pitch))[x];
                wrong += pixel(x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << c.what;
        for (int n = 1; n <= 4; n++)        // and the lines are really there or not
            EXPECT_EQ(otherPixels(screen, 124 + 18 * (n - 1), dim, kCheck, INK) > 0,
                      (c.shown >> (n - 1) & 1) && !(n == 1 && c.crossed)) << c.what << ", line " << n;
    }
    SDL_FreeSurface(ref);
    // The test's own tile has to be freed before the saved pointer goes back, or the game's
    // surface would be freed instead.
    SDL_FreeSurface(checkered);
    checkered = savedCheckered;
}

struct OverlayLineCase {
    const char *what;
    int isPaused;
    int workflow;
    int tick;
    int dying;
    const char *message;
    const char *text;   // the line as it must read, null: its band stands empty (a blink)
    int y;
};

// Over a wall of blocks (rows 5 to 12, every pixel of the scene behind the overlay) each line
// of the pause menu and each message reads on a plain band: inside the band's box there is only
// the band colour and the glyphs, never a dimmed block between letters or words.
TEST_F(ScreenTest, NoSceneShowsBetweenTheLettersOfAnOverlayLine) {
    std::vector<std::string> rows(15, std::string(20, '.'));
    for (int r = 5; r <= 12; r++)
        rows[r] = std::string(20, '#');
    map(rows);
    level = 5;
    lives = 3;
    cheatStruct[CHEAT_SKIP_OFFER] = 1;
    const OverlayLineCase cases[] = {
        {"pause title",                   1, 2,  64, 0, "",        "-PAUSE LEVEL 05-",   96},
        {"START OVER",                    1, 2,  64, 0, "",        "START OVER",        124},
        {"GO ON, selected, shown",        1, 2,  64, 0, "",        "GO ON",             142},
        {"GO ON, selected, blinked away", 1, 2, 100, 0, "",        nullptr,             142},
        {"EXIT",                          1, 2, 100, 0, "",        "EXIT",              160},
        {"SKIP LEVEL",                    1, 2, 100, 0, "",        "SKIP LEVEL",        178},
        {"death message",                 0, 0, 100, 1, "GOODBYE", "GOODBYE",            96},
        {"level start",                   0, 0,  40, 0, "",        "CATCH THE CHICKEN!", 96},
    };
    // A blinked-away line has no text to measure, so its band is sized from the text that is
    // hidden: 5 characters give x 116 to 203.
    const char *blinkedText = "GO ON";
    SDL_Surface *ref = SDL_CreateRGBSurface(0, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    for (auto &c : cases) {
        paused = c.isPaused;
        workflow = c.workflow;
        hero.dying = c.dying;
        strcpy(messageString, c.message);
        const char *text = c.text ? c.text : blinkedText;
        int len = (int)strlen(text);
        SDL_Rect box = {160 - 8 * len - 4, c.y, 16 * len + 8, 16};
        // messages blink by their own beat: draw until the band is up
        for (int k = 0; k < 32; k++) {
            // The tick stays the same on purpose: drawing alone moves the message blink on. Its
            // hidden run is 6 frames, so 32 tries are enough to meet a shown one.
            drawScreen(c.tick, &hero, 0);
            if (pixel(box.x, box.y) == INK)
                break;
        }
        // The whole reference is band colour, so a block pixel showing through between letters
        // counts as wrong. For a null text it stays empty and a leftover glyph is caught too.
        SDL_FillRect(ref, nullptr, INK);
        if (c.text)
            drawTextCenterAt(ref, c.text, c.y, fontbig);
        int wrong = 0;
        for (int y = box.y; y < box.y + box.h; y++)
            for (int x = box.x; x < box.x + box.w; x++)
                wrong += pixel(x, y) != ((const Uint32 *)((const Uint8 *)ref->pixels + y * ref->pitch))[x];
        EXPECT_EQ(wrong, 0) << c.what;
        // and the scene is there beside the band
        EXPECT_NE(pixel(box.x - 1, c.y + 8), INK) << c.what;
    }
    SDL_FreeSurface(ref);
    cheatStruct[CHEAT_SKIP_OFFER] = 0;
}

// One band of text at y 96: the death message or "CATCH THE CHICKEN!".
class BlinkTest : public ScreenTest {
protected:
    // Draws one frame, so each call also moves the blink on by one. The probe at x 2 is left of
    // the band and gives the scene colour, dimmed or not; anything else in rows 96 to 111 is the
    // message.
    int messageShown(int tick) {
        drawScreen(tick, &hero, 0);
        Uint32 bg = pixel(2, 100);
        return otherPixels(screen, 96, bg, bg, bg) > 0;
    }

    // 32 consecutive frames: 26 shown, then 6 hidden, in some phase.
    void expectBlinkCycle(const std::vector<int> &seen, const char *what) {
        ASSERT_EQ(seen.size(), 64u);
        int on = 0, starts = 0;
        for (int k = 0; k < 32; k++) {
            EXPECT_EQ(seen[k], seen[k + 32]) << what << " frame " << k;
            on += seen[k];
            // Counts frames that are shown after a hidden one. (k + 31) % 32 is the frame before
            // k, with 31 before 0, so a hidden run that wraps round the end still counts as one.
            starts += seen[k] && !seen[(k + 31) % 32];
        }
        EXPECT_EQ(on, 26) << what;
        EXPECT_EQ(starts, 1) << what << ": one run of 6 hidden frames";
    }
};

TEST_F(BlinkTest, TheDeathMessageBlinksTwentySixOnSixOffAndPausedFramesKeepTheBeat) {
    level = 5;
    hero.dying = 1;
    strcpy(messageString, "GOODBYE");
    std::vector<int> seen;
    for (int k = 0; k < 64; k++)
        seen.push_back(messageShown(100 + k));
    expectBlinkCycle(seen, "death message");
    // frames that stop before the message step do not advance the blink
    paused = 1;
    for (int k = 0; k < 3; k++)
        drawScreen(200 + k, &hero, 0);
    paused = 0;
    escape = 1;
    drawScreen(203, &hero, 0);
    escape = 0;
    hero.madeIt = 1;
    drawScreen(204, &hero, 0);
    hero.madeIt = 0;
    level = 0;
    drawScreen(205, &hero, 0);
    level = 5;
    // 64 counted frames are two whole cycles, so the next one must match seen[0]. Tick 300 is 200
    // after the first, 8 more than six cycles, so a blink taken from the tick would be out of step
    // here.
    for (int k = 0; k < 32; k++)
        EXPECT_EQ(messageShown(300 + k), seen[k]) << "frame " << k << " after the pause";
}

TEST_F(BlinkTest, CatchTheChickenBlinksDuringTheLevelStartButNotOnItsFirstFrame) {
    level = 5;
    std::vector<int> seen;
    // Starts at tick 1 because tick 0 has no text. All 64 ticks lie within the level start, so two
    // full cycles can be compared.
    for (int k = 0; k < 64; k++)
        seen.push_back(messageShown(1 + k));
    expectBlinkCycle(seen, "level start");
    SDL_FillRect(screen, nullptr, 0);
    EXPECT_EQ(messageShown(0), 0) << "frame 0 has no text";
    EXPECT_EQ(pixel(300, 60), DRED) << "and is not dimmed";
    int after = 0;
    // The range covers a full cycle of 32 frames, so a message that still blinked could not hide
    // in its 6 dark frames.
    for (int k = 81; k < 81 + 32; k++)
        after += messageShown(k);
    EXPECT_EQ(after, 0) << "no text once the freeze is over";
}

TEST_F(BlinkTest, ThePoopPictureBlinksInTheCentreWhenThereIsNoText) {
    const Uint32 kPoo = 0x00ABCD;
    SDL_Surface *savedPoo = pooAccident;
    pooAccident = SDL_CreateRGBSurface(0, 40, 20, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_FillRect(pooAccident, nullptr, kPoo);
    level = 5;
    hero.active = 0;
    pooAction = 1;
    int on = 0;
    for (int k = 0; k < 32; k++) {
        drawScreen(100 + k, &hero, 0);
        // A 40 x 20 picture centred on 320 x 240 covers x 140 to 179 and y 110 to 129. This is its
        // first pixel; the checks below take the last one and the neighbours just outside.
        int shown = pixel(140, 110) == kPoo;
        on += shown;
        if (shown) {
            EXPECT_EQ(pixel(179, 129), kPoo);
            EXPECT_NE(pixel(139, 110), kPoo);
            EXPECT_NE(pixel(180, 129), kPoo);
            EXPECT_NE(pixel(140, 109), kPoo);
            EXPECT_NE(pixel(140, 130), kPoo);
        }
        // Checked in the hidden frames too: the picture blinks, the dimming behind it does not.
        EXPECT_NE(pixel(300, 60), DRED) << "the scene is dimmed behind it";
    }
    EXPECT_EQ(on, 26);
    strcpy(messageString, "OOPS");               // a text wins over the picture
    for (int k = 0; k < 32; k++) {
        drawScreen(200 + k, &hero, 0);
        EXPECT_NE(pixel(140, 110), kPoo);
    }
    SDL_FreeSurface(pooAccident);
    pooAccident = savedPoo;
}

struct DimCase {
    const char *what;
    int level;
    int tick;
    int lives;
    int dying;
    int active;
    const char *message;
    int poo;
    int isPaused;
    int dimmed;
};

// A message dims the scene when the hero is dying or no longer active, but not with 0 lives and
// not on levels 0 and -1. The cases set these conditions against each other to show which one
// decides.
TEST_F(ScreenTest, TheSceneIsDimmedForTheStartThePauseAndADeathMessage) {
    const DimCase cases[] = {
        {"level start",                    5,  40, 3, 0, 1, "",        0, 0, 1},
        {"first frame of a level",         5,   0, 3, 0, 1, "",        0, 0, 0},
        {"in play",                        5, 100, 3, 0, 1, "",        0, 0, 0},
        {"paused",                         5, 100, 3, 0, 1, "",        0, 1, 1},
        {"dying with a message",           5, 100, 3, 1, 1, "GOODBYE", 0, 0, 1},
        {"dying without a message",        5, 100, 3, 1, 1, "",        0, 0, 0},
        {"dying with the poop picture",    5, 100, 3, 1, 1, "",        1, 0, 1},
        {"dead and gone, message",         5, 100, 3, 0, 0, "GOODBYE", 0, 0, 1},
        {"last life lost: no message",     5, 100, 0, 1, 1, "GOODBYE", 0, 0, 0},
        {"title",                          0,  40, 3, 0, 0, "GOODBYE", 0, 0, 0},
        {"test map",                      -1,  40, 3, 1, 1, "GOODBYE", 0, 0, 0},
    };
    for (auto &c : cases) {
        level = c.level;
        lives = c.lives;
        hero.dying = c.dying;
        hero.active = c.active;
        strcpy(messageString, c.message);
        pooAction = c.poo;
        paused = c.isPaused;
        workflow = 2;
        drawScreen(c.tick, &hero, 0);
        // Point 300, 60 is open background above the text rows, which start at y 96, so a change
        // from DRED comes from dimming and not from a message.
        EXPECT_EQ(pixel(300, 60) != DRED, c.dimmed) << c.what;
    }
}
