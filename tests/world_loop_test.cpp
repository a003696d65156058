// world_loop_test.cpp -- the pause menu: line wrapping, the crossed-out START OVER with one
// life, activation, the skip line of the cheat, mouse rows; hunger and breath; the speed boost
// and the goal effect; the game-state columns of the trace
#include "world_fixture.h"

#include "case_names.h"

#include "keyhelper_sdl2.h"
#include "winqva.h"

// Sets up game globals, runs a single step of the game logic and checks what it changed, from the
// pause menu through hunger, breath and the speed boost to the trace output. The pause cases are a
// table: each row gives the menu's state and one key or click, followed by the expected flags. The
// hunger and breath tests place the hero in or beside one water cell, and the boost tests load
// real music, because the boost changes its tempo. Values shared between frames, such as
// flagInWater and savedTempo, are carried from call to call.
struct PauseCase {
    const char *what;
    int lives;
    int skipCheat;
    int workflow;
    int typed;          // lastKeyTyped
    int clickY;         // -1 none
    int jumpIsUp;
    int expectWorkflow;
    int expectPaused;
    int expectEscape;
    int expectSkip;
    int expectDying;
};

inline void PrintTo(const PauseCase &c, std::ostream *os) { *os << c.what; }

class PauseMenuTest : public WorldTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseMenuTest, OneFrameOfThePauseMenu) {
    const PauseCase c = GetParam();
    map({"........", "########", "########"});
    place(32, 192);
    lives = c.lives;
    cheatStruct[CHEAT_SKIP_OFFER] = c.skipCheat;
    paused = 1;
    escape = 0;
    skipLevel = 0;
    workflow = c.workflow;
    lastKeyTyped = c.typed;
    // A click needs its flag and a position; x = 160 is the middle of the 320-pixel screen, so
    // only y decides which line is hit.
    lastMouse = c.clickY >= 0;
    lastmx = c.clickY >= 0 ? 160 : -1;
    lastmy = c.clickY;
    // The key binding is a global that outlives the test, so it is put back right after the call.
    int savedJump = JUMP_KEY;
    JUMP_KEY = c.jumpIsUp ? UP_KEY : DEFAULT_JUMP_KEY;
    pauseMenu(&hero);
    JUMP_KEY = savedJump;
    EXPECT_EQ(workflow, c.expectWorkflow) << c.what;
    EXPECT_EQ(paused, c.expectPaused) << c.what;
    EXPECT_EQ(escape, c.expectEscape) << c.what;
    EXPECT_EQ(skipLevel, c.expectSkip) << c.what;
    EXPECT_EQ(hero.dying, c.expectDying) << c.what;
    EXPECT_EQ(lastmy, -1) << c.what;          // the click is consumed
    if (c.expectDying) {
        EXPECT_STREQ(messageString, "START OVER");
    }
}

// Short names keep the rows of the table below in line.
const int DOWN = INPUT_DOWN, UP = INPUT_UP, LEFT = INPUT_LEFT, RIGHT = INPUT_RIGHT;
const int START = INPUT_START, JUMP = INPUT_JUMP;

INSTANTIATE_TEST_SUITE_P(Lines, PauseMenuTest, ::testing::Values(
    //           what                                  lives skip wf  typed  click up  -> wf paused esc skip dying
    PauseCase{"down moves to the next line",           3, 0, 2, DOWN,  -1, 0,     3, 1, 0, 0, 0},
    PauseCase{"down from the last line wraps to 1",    3, 0, 3, DOWN,  -1, 0,     1, 1, 0, 0, 0},
    PauseCase{"right is down",                         3, 0, 3, RIGHT, -1, 0,     1, 1, 0, 0, 0},
    PauseCase{"up from 1 wraps to the last",           3, 0, 1, UP,    -1, 0,     3, 1, 0, 0, 0},
    PauseCase{"left is up",                            3, 0, 2, LEFT,  -1, 0,     1, 1, 0, 0, 0},
    PauseCase{"one life: down wraps to GO ON",         1, 0, 3, DOWN,  -1, 0,     2, 1, 0, 0, 0},
    PauseCase{"one life: up skips START OVER",         1, 0, 2, UP,    -1, 0,     3, 1, 0, 0, 0},
    PauseCase{"one life: down from none selects 1",    1, 0, 0, DOWN,  -1, 0,     1, 1, 0, 0, 0},
    PauseCase{"one life: START OVER does nothing",     1, 0, 1, START, -1, 0,     0, 1, 0, 0, 0},
    PauseCase{"START OVER costs the attempt",          3, 0, 1, START, -1, 0,     0, 0, 0, 0, 1},
    PauseCase{"GO ON resumes",                         1, 0, 2, START, -1, 0,     0, 0, 0, 0, 0},
    PauseCase{"pause in the open menu does nothing",   3, 0, 2, INPUT_PAUSE, -1, 0, 2, 1, 0, 0, 0},
    PauseCase{"EXIT leaves the level",                 1, 0, 3, START, -1, 0,     0, 0, 1, 0, 0},
    PauseCase{"jump confirms when it is not up",       3, 0, 2, JUMP,  -1, 0,     0, 0, 0, 0, 0},
    PauseCase{"jump is up when bound to the same key", 3, 0, 2, JUMP,  -1, 1,     1, 1, 0, 0, 0},
    PauseCase{"the skip line follows EXIT",            3, 1, 3, DOWN,  -1, 0,     4, 1, 0, 0, 0},
    PauseCase{"and wraps to 1",                        3, 1, 4, DOWN,  -1, 0,     1, 1, 0, 0, 0},
    PauseCase{"up from 1 wraps to the skip line",      3, 1, 1, UP,    -1, 0,     4, 1, 0, 0, 0},
    PauseCase{"SKIP LEVEL asks for the skip",          3, 1, 4, START, -1, 0,     0, 0, 0, 1, 0},
    PauseCase{"a click selects its line",              3, 0, 2, 0,    165, 0,     3, 1, 0, 0, 0},
    PauseCase{"a click on the selected line confirms", 3, 0, 2, 0,    146, 0,     0, 0, 0, 0, 0},
    PauseCase{"one life: a click on 1 is ignored",     1, 0, 2, 0,    130, 0,     2, 1, 0, 0, 0},
    PauseCase{"a click below the lines does nothing",  3, 0, 2, 0,    200, 0,     2, 1, 0, 0, 0}),
    caseNameOf<PauseCase>);

class HungerBreathTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // water at column 1 on the hero's row
        map({".~......", "########"});
        // Cleared so that the first frame in the water counts as entering it, which is what
        // triggers the dive sound.
        flagInWater = 0;
    }
};

TEST_F(HungerBreathTest, AnEmptyHungerMeterFloatsTheHeroAwaySayingGoodbye) {
    // Column 4 is dry, so only the hunger meter acts here; column 1, at x = 16, is the water.
    place(64, 208);
    energyLeft = 0;
    hungerAndBreath(&hero);
    EXPECT_EQ(hero.dying, 1);
    EXPECT_STREQ(messageString, "GOODBYE");
    // Without loaded sounds none can be heard, so checks that expect a sound are guarded; checks
    // that expect silence hold either way.
    if (soundsLoaded()) {
        EXPECT_TRUE(heard(15));
    }
}

TEST_F(HungerBreathTest, AMonsterDeathKeepsItsOwnSoundOverTheTimeUp) {
    place(64, 208);
    energyLeft = 0;
    hero.deathSound = 3;                   // the killed-by-enemy sound already plays
    hungerAndBreath(&hero);
    EXPECT_EQ(hero.dying, 1);
    EXPECT_EQ(heard(15), 0);
}

TEST_F(HungerBreathTest, BreathDrainsUnderWaterAndTheDiveSoundsOnce) {
    place(16, 208);
    // One unit is used per frame under water, so a full meter of 1500 lasts 1500 frames.
    airLeft = 1500;
    hungerAndBreath(&hero);
    EXPECT_EQ(airLeft, 1499);
    EXPECT_EQ(flagInWater, 1);
    if (soundsLoaded()) {
        EXPECT_TRUE(heard(19));
    }
    // Forgets the sounds heard so far, so the check after the second frame sees only that frame.
    silence();
    hungerAndBreath(&hero);
    EXPECT_EQ(airLeft, 1498);
    EXPECT_EQ(heard(19), 0);
}

TEST_F(HungerBreathTest, TheLastBreathDrownsTheHeroAndItStaysEmpty) {
    place(16, 208);
    airLeft = 1;
    // The hero is already under water, so the dive sound plays no part and this frame only takes
    // the last unit, from 1 to 0.
    flagInWater = 1;
    hungerAndBreath(&hero);
    EXPECT_EQ(airLeft, 0);
    EXPECT_EQ(hero.dying, 4);
    if (soundsLoaded()) {
        EXPECT_TRUE(heard(23));
    }
    silence();
    hungerAndBreath(&hero);
    EXPECT_EQ(airLeft, 0);
    EXPECT_EQ(heard(23), 0);               // "drained" sounds once per drowning
}

TEST_F(HungerBreathTest, DryFramesRefillByTwoUpTo1499) {
    place(64, 208);
    // Two are added only when the result stays within 1499: 1497 becomes 1499, while 1498 would
    // reach 1500 and is left alone. A full 1500 is not lowered.
    const struct { int before; int after; } cases[] = {
        {1497, 1499}, {1498, 1498}, {1499, 1499}, {1500, 1500}, {0, 2}, {1000, 1002}};
    for (auto &c : cases) {
        airLeft = c.before;
        flagInWater = 1;
        hungerAndBreath(&hero);
        EXPECT_EQ(airLeft, c.after) << c.before;
        EXPECT_EQ(flagInWater, 0);
    }
}

class BoostTest : public WorldTest {
protected:
    ModPlugFile *saved = nullptr;
    // A member and not a local, because TearDown needs the old directory to go back to.
    char here[4096];

    void SetUp() override {
        WorldTest::SetUp();
        saved = music;
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(buildDir().c_str()), 0);
        openArchives();
        // Loaded after the archives are opened; the fixture owns this music and must free it
        // before restoring the saved pointer.
        music = loadMusic(1);
        // The run needs 600 frames * 2 pixels = 1200 pixels, which from x = 64 ends at 1264, well
        // short of the map's end.
        map({std::string(100, '.'), std::string(100, '#')});   // 1600 pixels: room for the run
        place(64, 208);
    }

    void TearDown() override {
        if (music)
            MP_FreeMusic(music);
        music = saved;
        closeArchives();
        if (chdir(here) != 0)
            ADD_FAILURE() << "cannot return to " << here;
        WorldTest::TearDown();
    }
};

TEST_F(BoostTest, TheBoostRunsSixHundredFramesAtHalfAgainTheTempo) {
    ASSERT_NE(music, nullptr);
    int tempo = MP_GetTempo(music);
    ASSERT_GT(tempo, 0);
    int savedTempo = 0;
    // Stores the normal tempo in savedTempo before raising it; walk gets that value later to
    // restore it when the timer runs out.
    animsFinished(&hero, kAnimBoostDone, &savedTempo);
    EXPECT_EQ(savedTempo, tempo);
    EXPECT_EQ(MP_GetTempo(music), tempo * 3 / 2);
    EXPECT_EQ(hero.boostTimer, 600);
    EXPECT_EQ(hero.speed, 4);
    int frames = 0;
    // The limit of 1000 ends the loop if the timer never runs down, so the test fails rather than
    // hangs.
    while (hero.boostTimer > 0 && frames < 1000) {
        int h = hero.xHalf;
        walk(&hero, 0, 1, 0, 0, 0, step, music, savedTempo);
        frames++;
        // The last frame is left out, since the speed drops back to 3 when the timer reaches zero.
        // xHalf counts half pixels, so 4 of them are 2 pixels.
        if (hero.boostTimer > 0) {
            ASSERT_EQ(hero.xHalf - h, 4) << frames;   // 2 pixels a frame
        }
    }
    EXPECT_EQ(frames, 600);
    EXPECT_EQ(MP_GetTempo(music), tempo);
    EXPECT_EQ(hero.speed, 3);
}

TEST_F(BoostTest, TheGoalEffectFinishesTheLevelAndTheBoostWinsATie) {
    int savedTempo = 0;
    animsFinished(&hero, kAnimGoalDone, &savedTempo);
    EXPECT_EQ(hero.madeIt, 2);
    place(64, 208);
    // The finished effects arrive as bits of one value. With both set, the boost starts and madeIt
    // ends at 0, so the level goes on.
    animsFinished(&hero, kAnimBoostDone | kAnimGoalDone, &savedTempo);
    EXPECT_EQ(hero.madeIt, 0);
    EXPECT_EQ(hero.boostTimer, 600);
}

// The game's columns of a trace line: named by the game's own names, values in the same order.
TEST_F(WorldTest, TraceColumnsNameTheGameStateInOrder) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    ASSERT_NE(f, nullptr);
    traceGameState(f, 1);
    fputc('\n', f);
    level = 7;
    energyLeft = 1234;
    airLeft = 567;
    score = 89;
    lives = 4;
    step = 321;
    paused = 1;
    workflow = 3;
    monst[0].active = 1;
    monst[5].active = 1;
    // An active value of 2 must count as one monster: the column expects 3 for these slots, where
    // a plain sum would give 4.
    monst[31].active = 2;
    boss_state = kBossCircling;
    bossEnergy = 60;
    traceGameState(f, 0);
    // The buffer and its length are only final once the stream is closed or flushed; the memory
    // then belongs to the caller, hence the free below.
    fclose(f);
    std::string text(buf, len);
    free(buf);
    size_t cut = text.find('\n');
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(text.substr(0, cut),
              " level i x y xHalf vy sprite active dying madeIt starsEaten toiletState"
              " energyLeft airLeft score lives step paused workflow monsters boss_state bossEnergy");
    std::vector<int> v;
    const char *p = text.c_str() + cut + 1;
    char *end = nullptr;
    // strtol leaves end at p when it finds no further number, which ends the loop.
    for (long x = strtol(p, &end, 10); end != p; x = strtol(p, &end, 10)) {
        v.push_back((int)x);
        p = end;
    }
    ASSERT_EQ(v.size(), 22u);
    // The level and the ten columns from energyLeft on; the eleven hero columns between them, v[1]
    // to v[11], are covered only by the count of 22.
    const int want[] = {7, 1234, 567, 89, 4, 321, 1, 3, 3, kBossCircling, 60};
    EXPECT_EQ(v[0], want[0]);                                 // level
    for (int k = 1; k < 11; k++)
        EXPECT_EQ(v[11 + k], want[k]) << "column " << 11 + k; // energyLeft .. bossEnergy
    // These are globals, so the pause, the monsters and the boss state are cleared for whatever
    // test runs next.
    paused = 0;
    workflow = 0;
    killMonsters();
    boss_state = kBossInactive;
}
