// world_demo_test.cpp -- the game loop replayed from hand-written demos on small test maps:
// the traces pin the jump arc, the level-start freeze, breath and drowning, lives and game over
#include "trace_testkit.h"
#include "world_fixture.h"

#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

// Keys as the demo records them: scancode and key code.
static const char *kReturn = "40 13";
static const char *kSpace = "44 32";
static const char *kRight = "79 1073741903";
static const char *kLeft = "80 1073741904";

class DemoTest : public ::testing::Test {
protected:
    std::string dir;
    std::vector<std::pair<int, std::string>> events;

    void SetUp() override {
        char tmpl[] = "/tmp/zeblon-demo-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string data = buildDir();
        if (data[0] != '/') {
            char here[4096];
            ASSERT_NE(getcwd(here, sizeof here), nullptr);
            data = std::string(here) + "/" + data;
        }
        ASSERT_EQ(symlink((data + "/data").c_str(), (dir + "/data").c_str()), 0);
        ASSERT_EQ(mkdir((dir + "/maps").c_str(), 0755), 0);
        // the intro screen waits for a key
        key(5, kReturn);
    }

    void TearDown() override {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << dir;
    }

    void testMap(const std::vector<std::string> &rows) {
        std::vector<unsigned char> bin = levelBytes(rows);
        ASSERT_EQ(levelmap::writeFile((dir + "/maps/test.bin").c_str(), bin.data(), bin.size()), 0);
    }

    void at(int tick, const std::string &event) { events.push_back({tick, event}); }
    void down(int tick, const char *k) { at(tick, std::string("keydown ") + k); }
    void up(int tick, const char *k) { at(tick, std::string("keyup ") + k); }
    void key(int tick, const char *k) {
        down(tick, k);
        up(tick + 2, k);
    }

    // Runs the game until the demo's end at `endTick`, by default in test mode on maps/test.bin.
    Trace play(int endTick, const char *options = "-t") {
        std::ofstream demo(dir + "/demo.txt");
        demo << "zeblon-demo 1\nseed 12345\n";
        std::vector<std::pair<int, std::string>> sorted = events;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto &e : sorted)
            demo << e.first << " " << e.second << "\n";
        demo << endTick << " end\n";
        demo.close();
        std::string bin = buildDir() + "/zeblon";
        if (bin[0] != '/') {
            char here[4096];
            if (getcwd(here, sizeof here))
                bin = std::string(here) + "/" + bin;
        }
        std::string cmd = "cd '" + dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + bin +
                          "' -timedemo demo.txt -trace trace.txt " + options + " > out.txt 2>&1";
        EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
        return readTrace();
    }

    Trace readTrace() {
        Trace t;
        if (readTraceFile(dir + "/trace.txt", &t) != 0)
            ADD_FAILURE() << "no trace";
        return t;
    }

    // Row of frame i of the first attempt on the test map, or -1.
    static long frameRow(const Trace &t, int i) {
        for (size_t k = 0; k < t.rows.size(); k++)
            if (t.get(k, "level") == -1 && t.get(k, "active") == 1 && t.get(k, "i") == i)
                return (long)k;
        return -1;
    }

    // Tick of frame i of the first attempt: an input event at that tick is read by that frame.
    static int frameTick(const Trace &t, int i) {
        long r = frameRow(t, 0);
        return r < 0 ? -1 : (int)t.get(r, "tick") + i;
    }
};

static const std::vector<std::string> kFlat = {
    "....................................",
    "..S.................................",
    "####################################",
    "####################################",
};

TEST_F(DemoTest, JumpArcThroughTheGameLoop) {
    testMap(kFlat);
    Trace first = play(120);
    int t0 = frameTick(first, 0);
    ASSERT_GT(t0, 0);
    events.clear();
    key(5, kReturn);
    down(t0 + 100, kSpace);
    up(t0 + 170, kSpace);
    Trace t = play(t0 + 200);
    long r = frameRow(t, 100);
    ASSERT_GE(r, 1);
    const int arc[] = {-5, -5, -4, -4, -4, -4, -3, -3, -3, -3, -2, -2, -2, -2, -1, -1, -1, -1, 0, 0, 0, 0};
    for (int k = 0; k < 22; k++)
        EXPECT_EQ(t.get(r + k, "y") - t.get(r + k - 1, "y"), arc[k]) << "frame " << 100 + k;
    EXPECT_EQ(t.get(r + 17, "y"), 192 - 50);
    EXPECT_EQ(t.get(r - 1, "y"), 192);
    long back = frameRow(t, 160);
    EXPECT_EQ(t.get(back, "y"), 192);
    EXPECT_EQ(t.get(back, "vy"), 8);
}

// The first 81 frames (0-80) discard input; a direction still held when they end counts as
// held from frame 81 on, as if pressed then. A key pressed and let go during the freeze stays
// forgotten, and a held jump needs a fresh press.
struct FreezeCase {
    const char *what;
    std::vector<std::pair<int, std::string>> events;  // ticks after frame 0
    int x81;         // x in frame 81 (32 standing; 33 after a first walking frame to the right)
    int xLast;       // x in frame 120
    int jumped;      // 1 when the hero leaves the floor (y 192) before frame 120
};

TEST_F(DemoTest, ADirectionHeldThroughTheLevelStartFreezeCountsFromItsEnd) {
    testMap(kFlat);
    Trace first = play(120);
    int t0 = frameTick(first, 0);
    ASSERT_GT(t0, 0);
    const std::string r = kRight, l = kLeft, sp = kSpace;
    const FreezeCase cases[] = {
        {"right held through the freeze walks from frame 81", {{40, "keydown " + r}}, 33, 92, 0},
        {"right pressed and let go during the freeze is forgotten",
         {{40, "keydown " + r}, {50, "keyup " + r}}, 32, 32, 0},
        {"released in frame 81 itself: never walks", {{40, "keydown " + r}, {81, "keyup " + r}},
         32, 32, 0},
        {"released in frame 82: one frame of walking and the glide to the cell",
         {{40, "keydown " + r}, {82, "keyup " + r}}, 33, 48, 0},
        {"left held walks left to the map's end", {{10, "keydown " + l}}, 30, 0, 0},
        {"jump held through the freeze does not jump", {{40, "keydown " + sp}}, 32, 32, 0},
        {"a fresh jump press after the freeze jumps",
         {{40, "keydown " + sp}, {90, "keyup " + sp}, {95, "keydown " + sp}}, 32, 32, 1},
        {"the pad's hat held right walks", {{40, "joyhat 2"}}, 33, 92, 0},
        {"the stick held right walks", {{40, "joyaxis 0 32767"}}, 33, 92, 0},
        {"the hat centred again before the end is forgotten",
         {{40, "joyhat 2"}, {60, "joyhat 0"}}, 32, 32, 0},
    };
    for (const FreezeCase &c : cases) {
        events.clear();
        key(5, kReturn);
        for (auto &e : c.events)
            at(t0 + e.first, e.second);
        Trace t = play(t0 + 125);
        long r0 = frameRow(t, 0), r80 = frameRow(t, 80), r81 = frameRow(t, 81),
             r120 = frameRow(t, 120);
        ASSERT_GE(r0, 0) << c.what;
        ASSERT_GE(r81, 0) << c.what;
        ASSERT_GE(r120, 0) << c.what;
        for (long k = r0; k <= r80; k++)
            ASSERT_EQ(t.get(k, "x"), 32) << c.what << ", frame " << t.get(k, "i");
        EXPECT_EQ(t.get(r81, "x"), c.x81) << c.what;
        EXPECT_EQ(t.get(r120, "x"), c.xLast) << c.what;
        int left = 0;
        for (long k = r81; k <= r120; k++)
            left |= t.get(k, "y") != 192;
        EXPECT_EQ(left, c.jumped) << c.what;
    }
}

// With "use up to jump" on, up held through the freeze does not jump either: like jump, it
// needs a fresh press.
TEST_F(DemoTest, UpAsJumpHeldThroughTheFreezeNeedsAFreshPress) {
    testMap(kFlat);
    ASSERT_EQ(levelmap::writeFile((dir + "/zeblon.cfg").c_str(), "up2jump=1\n", 10), 0);
    Trace first = play(120);
    int t0 = frameTick(first, 0);
    ASSERT_GT(t0, 0);
    const char *kUpKey = "82 1073741906";
    events.clear();
    key(5, kReturn);
    down(t0 + 40, kUpKey);
    up(t0 + 110, kUpKey);
    down(t0 + 120, kUpKey);
    Trace t = play(t0 + 150);
    long r81 = frameRow(t, 81), r119 = frameRow(t, 119), r130 = frameRow(t, 130);
    ASSERT_GE(r81, 0);
    ASSERT_GE(r130, 0);
    for (long k = r81; k <= r119; k++)
        ASSERT_EQ(t.get(k, "y"), 192) << "frame " << t.get(k, "i");
    EXPECT_LT(t.get(r130, "y"), 192) << "the fresh press jumps";
}

// A demo recorded while the freeze swallows a held key replays to the same frames.
TEST_F(DemoTest, AHeldKeyThroughTheFreezeReplaysIdentically) {
    testMap(kFlat);
    Trace first = play(120);
    int t0 = frameTick(first, 0);
    events.clear();
    key(5, kReturn);
    down(t0 + 40, kRight);
    up(t0 + 110, kRight);
    Trace played = play(t0 + 130, "-t -record again.txt");
    std::string bin = buildDir() + "/zeblon";
    if (bin[0] != '/') {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        bin = std::string(here) + "/" + bin;
    }
    std::string cmd = "cd '" + dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + bin +
                      "' -timedemo again.txt -trace trace.txt -t > out.txt 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    Trace replayed = readTrace();
    long a = frameRow(played, 81), b = frameRow(replayed, 81);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(played.get(a, "x"), 33);
    for (int i = 0; i <= 125; i++) {
        long pa = frameRow(played, i), pb = frameRow(replayed, i);
        ASSERT_GE(pa, 0) << i;
        ASSERT_GE(pb, 0) << i;
        ASSERT_EQ(played.get(pa, "xHalf"), replayed.get(pb, "xHalf")) << "frame " << i;
        ASSERT_EQ(played.get(pa, "y"), replayed.get(pb, "y")) << "frame " << i;
    }
}

TEST_F(DemoTest, ReleasingRightAtThirtySevenGlidesToFortyEight) {
    testMap(kFlat);
    Trace first = play(120);
    int t0 = frameTick(first, 0);
    events.clear();
    key(5, kReturn);
    // from x 32 the hero passes 37 in its fourth frame of walking (33, 35, 36, 38...): release
    // as it stands on 37 or just past it, and it glides to the cell boundary
    down(t0 + 81, kRight);
    up(t0 + 84, kRight);
    Trace t = play(t0 + 130);
    long r = frameRow(t, 110);
    ASSERT_GE(r, 0);
    EXPECT_EQ(t.get(r, "x"), 48);
    EXPECT_EQ(t.get(r, "xHalf"), 96);
}

// Water at the hero's feet row (a puddle on the floor), dry floor to the right.
static const std::vector<std::string> kPuddle = {
    "........................",
    "...S....................",
    ".~~~~~..................",
    "########################",
    "########################",
};

TEST_F(DemoTest, BreathRunsOutExactlyFifteenHundredFramesAfterTheDive) {
    testMap(kPuddle);
    Trace t = play(1700);
    long start = frameRow(t, 81);
    ASSERT_GE(start, 1);
    EXPECT_EQ(t.get(start - 1, "airLeft"), 1500);
    EXPECT_EQ(t.get(start, "airLeft"), 1499);
    long died = t.find("dying", 4);
    ASSERT_GE(died, 0);
    EXPECT_EQ(t.get(died, "i") - t.get(start, "i"), 1499);   // 1500 wet frames in all
    EXPECT_EQ(t.get(died, "airLeft"), 0);
    EXPECT_EQ(t.get(died - 1, "airLeft"), 1);
    EXPECT_EQ(t.get(died - 1, "dying"), 0);
    for (size_t r = died; r < t.rows.size() && t.get(r, "active"); r++)
        EXPECT_EQ(t.get(r, "airLeft"), 0);
}

TEST_F(DemoTest, BreathRefillsByTwoUpToFourteenNinetyNine) {
    testMap(kPuddle);
    Trace first = play(120);
    int t0 = frameTick(first, 0);
    events.clear();
    key(5, kReturn);
    down(t0 + 81, kRight);
    up(t0 + 120, kRight);
    Trace t = play(t0 + 200);
    long r = frameRow(t, 81);
    // the lowest breath, then +2 per frame, never above 1499
    long low = r;
    for (long k = r; k < (long)t.rows.size(); k++)
        if (t.get(k, "airLeft") < t.get(low, "airLeft"))
            low = k;
    ASSERT_LT(t.get(low, "airLeft"), 1499);
    long last = t.get(low, "airLeft");
    for (long k = low + 1; k < (long)t.rows.size(); k++) {
        long a = t.get(k, "airLeft");
        EXPECT_TRUE(a == last + 2 || (a == last && last >= 1498)) << "frame " << t.get(k, "i");
        EXPECT_LE(a, 1499);
        last = a;
    }
    EXPECT_EQ(last, (t.get(low, "airLeft") & 1) ? 1499 : 1498);
}

// The start marker over a spike trap: the hero is placed in it and dies at the first frame
// of play, every attempt.
static const std::vector<std::string> kSpikes = {
    "..S.................................",
    "..^.................................",
    "####################################",
    "####################################",
};

class GameOverTest : public DemoTest {
protected:
    int tOver = -1;

    void SetUp() override {
        DemoTest::SetUp();
        testMap(kSpikes);
        Trace first = play(700);
        long over = first.find("lives", 0);
        ASSERT_GE(over, 0) << "three deaths on the spikes end the game";
        // each attempt: the spike death, its wait, one life less, the level again
        long second = first.find("lives", 2);
        long third = first.find("lives", 1);
        ASSERT_GE(second, 0);
        ASSERT_GE(third, 0);
        EXPECT_EQ(first.get(second, "i"), 0);
        EXPECT_EQ(first.get(third, "i"), 0);
        tOver = (int)first.get(over, "tick");
        events.clear();
        key(5, kReturn);
        key(tOver + 30, kReturn);     // leaves the game-over picture
    }
};

TEST_F(GameOverTest, ContinueYesKeepsTheLevelWithAFreshScoreAndLives) {
    key(tOver + 60, kLeft);
    Trace yes = play(tOver + 200);
    long back = yes.find("lives", 3, yes.find("lives", 0));
    ASSERT_GE(back, 0);
    EXPECT_EQ(yes.get(back, "level"), -1);
    EXPECT_EQ(yes.get(back, "score"), 0);
    EXPECT_EQ(yes.get(back, "i"), 0);
}

TEST_F(GameOverTest, ContinueNoReturnsToTheTitle) {
    key(tOver + 60, kRight);
    Trace no = play(tOver + 200);
    long title = no.find("level", 0, no.find("lives", 0));
    ASSERT_GE(title, 0);
    EXPECT_EQ(no.get(title, "lives"), 3);
    EXPECT_EQ(no.get(title, "active"), 0);
}

// Closing the window answers the continue prompt with no, on either screen of the game over.
class GameOverCloseTest : public GameOverTest, public ::testing::WithParamInterface<int> {};

TEST_P(GameOverCloseTest, ClosingTheWindowReturnsToTheTitle) {
    const int when = GetParam();             // ticks after the game over
    events.clear();
    key(5, kReturn);
    if (when > 30)
        key(tOver + 30, kReturn);            // past the picture: the continue prompt
    at(tOver + when, "quit");
    Trace t = play(tOver + 150);
    long title = t.find("level", 0, t.find("lives", 0));
    ASSERT_GE(title, 0);
    EXPECT_GE(t.get(title, "tick"), tOver + when);
    EXPECT_LT(t.get(title, "tick"), tOver + when + 20) << "no key needed";
    EXPECT_EQ(t.get(title, "lives"), 3);
    EXPECT_GE(t.rows.size(), (size_t)title + 50) << "the title goes on";
}

INSTANTIATE_TEST_SUITE_P(Screens, GameOverCloseTest, ::testing::Values(10, 60));

// A start marker above a hole: the hero is placed at the bottom edge of the screen and falls.
TEST_F(DemoTest, AStartAboveAHoleStandsTheHeroAtTheBottomEdge) {
    testMap({"....................",
             "..S.................",
             "##.#################",
             "##.#################"});
    Trace t = play(150);
    long r = frameRow(t, 0);
    ASSERT_GE(r, 0);
    EXPECT_EQ(t.get(r, "x"), 32);
    EXPECT_EQ(t.get(r, "y"), 240);
}

TEST_F(DemoTest, ALostLifeRestartsAtTheLastCheckpoint) {
    // checkpoint at column 6, spikes at column 10
    testMap({"....................................",
             "..S...k...^.........................",
             "####################################",
             "####################################"});
    Trace first = play(120);
    int t0 = frameTick(first, 0);
    events.clear();
    key(5, kReturn);
    down(t0 + 81, kRight);
    Trace t = play(t0 + 400);
    long died = t.find("dying", 3);
    ASSERT_GE(died, 0);
    long again = t.find("lives", 2);
    ASSERT_GE(again, 0);
    EXPECT_EQ(t.get(again, "i"), 0);
    EXPECT_EQ(t.get(again, "x"), 96);        // the checkpoint's column, not the start marker's
    EXPECT_EQ(t.get(again, "y"), 192);
    EXPECT_EQ(t.get(again, "energyLeft"), 148800);
}

TEST_F(DemoTest, FinishingTheTestLevelLeadsToTheTitleOnTheTestMap) {
    testMap({"....................................",
             "..S...X.............................",
             "####################################",
             "####################################"});
    Trace first = play(120);
    int t0 = frameTick(first, 0);
    events.clear();
    key(5, kReturn);
    down(t0 + 81, kRight);
    up(t0 + 140, kRight);
    key(t0 + 440, kReturn);                   // the tally counts, then waits for a key
    Trace t = play(t0 + 500);
    long done = t.find("madeIt", 1);
    ASSERT_GE(done, 0);
    EXPECT_EQ(t.get(done, "level"), -1);
    EXPECT_GE(t.get(done, "x"), 96);
    long title = t.find("level", 0, done);
    ASSERT_GE(title, 0) << "the title follows the test level";
    EXPECT_EQ(t.get(title, "active"), 0);
}

// A real level in play (the pause menu is offered on levels 1 and up only): a save naming
// the level before as done, so that CONTINUE on the title starts the loose level file.
class RealLevelTest : public DemoTest {
protected:
    int t0 = -1;            // tick of frame 0 of the level

    void startLevel(int lev, const std::vector<std::string> &rows) {
        char name[32];
        snprintf(name, sizeof name, "/level%02d.bin", lev);
        std::vector<unsigned char> bin = levelBytes(rows);
        ASSERT_EQ(levelmap::writeFile((dir + name).c_str(), bin.data(), bin.size()), 0);
        const unsigned char v = (unsigned char)(lev - 1);
        const unsigned char save[4] = {0x12, (unsigned char)(v ^ 0x34), 0x34, (unsigned char)(v ^ 0x12)};
        ASSERT_EQ(levelmap::writeFile((dir + "/savegame.dat").c_str(), save, 4), 0);
        Trace first = playLevel(450);      // the title is left near tick 320
        long r = row(first, lev, 0);
        ASSERT_GE(r, 0) << "CONTINUE leads to level " << lev;
        t0 = (int)first.get(r, "tick");
    }

    // The logo and the credits passed, CONTINUE chosen on the title.
    Trace playLevel(int endTick) {
        std::vector<std::pair<int, std::string>> mine = events;
        events.clear();
        key(200, kReturn);
        key(230, "4 97");
        key(300, kReturn);                   // the cursor lands on CONTINUE
        key(315, kReturn);
        for (auto &e : mine)
            if (e.first > 5)
                events.push_back(e);
        Trace t = play(endTick, "-w -x1");
        events = mine;
        return t;
    }

    long row(const Trace &t, int lev, int i) const {
        for (size_t k = 0; k < t.rows.size(); k++)
            if (t.get(k, "level") == lev && t.get(k, "i") == i)
                return (long)k;
        return -1;
    }
};

class PauseGameTest : public RealLevelTest {
protected:
    void SetUp() override {
        RealLevelTest::SetUp();
        startLevel(2, kFlat);
    }
};

static const char *kEscape = "41 27";
static const char *kDown = "81 1073741905";
static const char *kUp = "82 1073741906";

TEST_F(PauseGameTest, EscapeDuringTheLevelStartPausesAtFrame81AndExitLeadsToTheTitle) {
    key(t0 + 40, kEscape);                   // taken up when the freeze ends
    down(t0 + 82, kRight);                   // held in the menu: the world stays frozen
    key(t0 + 95, kEscape);                   // Escape in the open menu does nothing
    key(t0 + 105, kDown);                    // GO ON -> EXIT
    key(t0 + 120, kReturn);
    Trace t = playLevel(t0 + 200);
    for (int i = 0; i <= 80; i++) {
        long r = row(t, 2, i);
        ASSERT_GE(r, 0) << i;
        ASSERT_EQ(t.get(r, "paused"), 0) << "frame " << i;
    }
    long p = row(t, 2, 81);
    ASSERT_GE(p, 0);
    EXPECT_EQ(t.get(p, "paused"), 1);
    EXPECT_EQ(t.get(p, "workflow"), 2);
    long beforeDown = row(t, 2, 104);
    ASSERT_GE(beforeDown, 0);
    EXPECT_EQ(t.get(beforeDown, "paused"), 1) << "Escape with the menu open";
    EXPECT_EQ(t.get(beforeDown, "workflow"), 2);
    for (long r = p; r <= beforeDown; r++)
        EXPECT_EQ(t.get(r, "x"), t.get(p, "x")) << "frame " << t.get(r, "i");
    long exitLine = row(t, 2, 110);
    ASSERT_GE(exitLine, 0);
    EXPECT_EQ(t.get(exitLine, "workflow"), 3);
    long title = t.find("level", 0, exitLine);
    ASSERT_GE(title, 0) << "EXIT leads to the title";
    EXPECT_EQ(t.get(title, "lives"), 3);
    EXPECT_EQ(t.get(title, "score"), 0);
    EXPECT_EQ(t.get(title, "workflow"), 0) << "no hiscore table after EXIT";
    EXPECT_EQ(t.get(title, "paused"), 0);
    EXPECT_EQ(t.find("level", 2, title), -1);
}

TEST_F(PauseGameTest, StartOverCostsALifeAndRestartsTheLevel) {
    key(t0 + 90, kEscape);
    key(t0 + 100, kUp);                      // GO ON -> START OVER
    key(t0 + 110, kReturn);
    Trace t = playLevel(t0 + 330);
    long opened = row(t, 2, 90);
    ASSERT_GE(opened, 0);
    EXPECT_EQ(t.get(opened, "paused"), 1);
    long chosen = row(t, 2, 105);
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(t.get(chosen, "workflow"), 1);
    long dying = t.find("dying", 1, chosen);
    ASSERT_GE(dying, 0);
    EXPECT_EQ(t.get(dying, "paused"), 0);
    EXPECT_EQ(t.get(dying, "lives"), 3);
    long again = t.find("lives", 2, dying);
    ASSERT_GE(again, 0);
    EXPECT_EQ(t.get(again, "level"), 2);
    EXPECT_EQ(t.get(again, "i"), 0);
    EXPECT_EQ(t.get(again, "dying"), 0);
}

static const char *kTab = "43 9";

// The pause key opens the menu exactly as start does; pressed again in the open menu it does
// nothing (only start or jump confirm a line), and start on GO ON resumes.
TEST_F(PauseGameTest, ThePauseKeyOpensThePauseMenuInPlay) {
    down(t0 + 100, kRight);
    key(t0 + 110, kTab);                     // released at t0 + 112
    key(t0 + 130, kTab);                     // in the open menu: nothing
    key(t0 + 150, kReturn);                  // GO ON
    Trace t = playLevel(t0 + 200);
    long before = row(t, 2, 111);
    long opened = row(t, 2, 112);
    ASSERT_GE(before, 0);
    ASSERT_GE(opened, 0);
    EXPECT_EQ(t.get(before, "paused"), 0);
    EXPECT_EQ(t.get(opened, "paused"), 1);
    EXPECT_EQ(t.get(opened, "workflow"), 2);
    long again = row(t, 2, 140);
    ASSERT_GE(again, 0);
    EXPECT_EQ(t.get(again, "paused"), 1) << "a second pause leaves the menu open";
    EXPECT_EQ(t.get(again, "workflow"), 2);
    EXPECT_EQ(t.get(again, "x"), t.get(opened, "x")) << "the world stays frozen";
    long resumed = row(t, 2, 160);
    ASSERT_GE(resumed, 0);
    EXPECT_EQ(t.get(resumed, "paused"), 0);
    EXPECT_GT(t.get(resumed, "x"), t.get(opened, "x")) << "right is still held after GO ON";
}

// A click in play is dropped: it must not act on a pause menu opened later (here it lies on
// the GO ON row, which would close the menu the moment it opens).
TEST_F(PauseGameTest, AClickInPlayDoesNotActOnTheNextPauseMenu) {
    at(t0 + 90, "mousedown 1 160 146");     // GO ON's row of the pause menu
    key(t0 + 100, kEscape);
    Trace t = playLevel(t0 + 140);
    long opened = row(t, 2, 100);
    ASSERT_GE(opened, 0);
    long later = row(t, 2, 100 + 20);
    ASSERT_GE(later, 0) << "the world stays frozen: the frame counter goes on while paused";
    for (long r = opened + 1; r <= later; r++) {
        ASSERT_EQ(t.get(r, "paused"), 1) << "frame " << t.get(r, "i");
        EXPECT_EQ(t.get(r, "workflow"), 2);
    }
}

// What ends the ending picture: a key, any pad button but button 0, a mouse click.
class EndingTest : public RealLevelTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(EndingTest, TheBossLevelWonShowsTheEndingUntilAKeyThenTheTitle) {
    startLevel(34, {"....................",
                    "..S...X.............",
                    "####################",
                    "####################"});
    down(t0 + 81, kRight);
    up(t0 + 140, kRight);
    key(t0 + 440, kReturn);                   // past the tally
    at(t0 + 455, "joybutton down 0");         // pad button 0 does not end it
    at(t0 + 457, "joybutton up 0");
    const std::string how = GetParam();
    if (how == "key") {
        key(t0 + 470, kReturn);
    } else if (how == "pad") {
        at(t0 + 470, "joybutton down 1");
        at(t0 + 472, "joybutton up 1");
    } else {
        at(t0 + 470, "mousedown 1 100 100");
    }
    key(t0 + 490, kReturn);                   // the name entry: the score earns a place
    Trace t = playLevel(t0 + 540);
    long won = t.find("madeIt", 1);
    ASSERT_GE(won, 0);
    EXPECT_EQ(t.get(won, "level"), 34);
    long ending = t.find("level", 35, won);
    ASSERT_GE(ending, 0) << "the ending picture";
    EXPECT_LT(t.get(ending, "tick"), t0 + 470);
    ASSERT_LT(ending + 1, (long)t.rows.size());
    EXPECT_GE(t.get(ending + 1, "tick"), t0 + 470) << "one picture, then it waits for a key";
    long title = t.find("level", 0, ending);
    ASSERT_GE(title, 0) << "the title follows the ending";
    EXPECT_EQ(t.get(title, "lives"), 3);
    EXPECT_EQ(t.get(title, "score"), 0);
    EXPECT_EQ(t.get(title, "workflow"), -3) << "the title shows the hiscore table";
}

// A save naming the boss level as done continues on the boss level, not at the ending.
TEST_F(RealLevelTest, ASaveOfTheBossLevelContinuesOnTheBossLevel) {
    std::vector<unsigned char> bin = levelBytes(kFlat);
    ASSERT_EQ(levelmap::writeFile((dir + "/level34.bin").c_str(), bin.data(), bin.size()), 0);
    const unsigned char save[4] = {0x12, 34 ^ 0x34, 0x34, 34 ^ 0x12};
    ASSERT_EQ(levelmap::writeFile((dir + "/savegame.dat").c_str(), save, 4), 0);
    Trace t = playLevel(450);
    EXPECT_GE(row(t, 34, 0), 0);
    EXPECT_EQ(t.find("level", 35), -1);
}

INSTANTIATE_TEST_SUITE_P(Ends, EndingTest, ::testing::Values("key", "pad", "click"));
