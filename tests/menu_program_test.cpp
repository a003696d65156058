// menu_program_test.cpp -- the whole game driven by demos: title menu, options page and its
// settings file, hiscore view, CONTINUE from a save, new game through the story pages, quitting
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hiscores.h"
#include "main.h"
#include "menu_testkit.h"

using namespace menukit;

// One run of a program in a private folder with the built data.
struct GameRun {
    int status = -1;
    std::vector<std::map<std::string, std::string>> frames;  // one per presented frame
    int value(size_t i, const char *column) const { return atoi(frames[i].at(column).c_str()); }
    // The values a column took, each change once.
    std::vector<int> changes(const char *column, int fromTick = 0) const {
        std::vector<int> v;
        for (size_t i = 0; i < frames.size(); i++) {
            if (value(i, "tick") < fromTick) continue;
            int x = value(i, column);
            if (v.empty() || v.back() != x) v.push_back(x);
        }
        return v;
    }
    int last(const char *column) const { return value(frames.size() - 1, column); }
};

static std::string buildDir;

// Keys as the demo names them: scancode and key code.
static const char *kStart = "40 13";
static const char *kDown = "81 1073741905";
static const char *kUp = "82 1073741906";
static const char *kRight = "79 1073741903";
static const char *kEscape = "41 27";

// Ticks at which the title menu is sure to be up: the logo and the credits are passed by
// a start and a letter key first.
static const int kTitleTick = 300;

class WholeGame : public TempDirTest {
protected:
    std::ostringstream demo;
    int t = kTitleTick;
    void SetUp() override {
        char cwd[4096];
        buildDir = getenv("ZEBLON_BUILD_DIR") ? getenv("ZEBLON_BUILD_DIR") : (getcwd(cwd, sizeof cwd) ? cwd : ".");
        TempDirTest::SetUp();
        ASSERT_EQ(symlink((buildDir + "/data").c_str(), "data"), 0);
        resetDemo();
    }
    void resetDemo() {
        demo.str("");
        demo << "zeblon-demo 1\nseed 4321\n"
             << "200 keydown 40 13\n202 keyup 40 13\n230 keydown 4 97\n232 keyup 4 97\n";
        t = kTitleTick;
    }
    // Presses and releases a key, then waits gap ticks (one tick per menu frame).
    void press(const char *k, int gap = 15) {
        demo << t << " keydown " << k << "\n" << t + 1 << " keyup " << k << "\n";
        t += gap;
    }
    void click(int x, int y, int gap = 15) {
        demo << t << " mousedown 1 " << x << " " << y << "\n";
        t += gap;
    }
    GameRun play(const char *program = "zeblon", int endTick = 0) {
        demo << (endTick ? endTick : t + 60) << " end\n";
        writeText("run.dem", demo.str());
        GameRun r;
        fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (!freopen("/dev/null", "w", stdout)) _exit(126);
            std::string path = buildDir + "/" + program;
            execl(path.c_str(), program, "-timedemo", "run.dem", "-trace", "trace.txt", "-w", "-x1", (char *)nullptr);
            _exit(127);
        }
        waitpid(pid, &r.status, 0);
        std::istringstream in(readText("trace.txt"));
        std::string line;
        std::vector<std::string> names;
        if (std::getline(in, line)) {
            std::istringstream h(line);
            for (std::string n; h >> n;) names.push_back(n);
        }
        while (std::getline(in, line)) {
            std::istringstream l(line);
            std::map<std::string, std::string> f;
            for (size_t k = 0; k < names.size(); k++) l >> f[names[k]];
            r.frames.push_back(f);
        }
        return r;
    }
    void optionsRun(const char *program);
    static bool exitedCleanly(const GameRun &r) { return WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0; }
};

// Subsequence test: want appears in have in this order, other values may come between.
static bool inOrder(const std::vector<int> &have, const std::vector<int> &want) {
    size_t k = 0;
    for (int x : have)
        if (k < want.size() && x == want[k]) k++;
    return k == want.size();
}

static std::string show(const std::vector<int> &v) {
    std::string s;
    for (int x : v) s += std::to_string(x) + " ";
    return s;
}

TEST_F(WholeGame, TitleNavigationAndTheHiscoreTable) {
    press(kStart);   // PRESS START -> NEW GAME (no save yet)
    press(kDown);    // CONTINUE
    press(kDown);    // HISCORES
    press(kStart);   // the table
    click(100, 100); // back to the title
    press(kUp);      // CONTINUE
    press(kUp);      // NEW GAME
    press(kUp);      // wraps to EXIT
    press(kStart);   // quits
    GameRun r = play();
    ASSERT_TRUE(exitedCleanly(r)) << r.status;
    ASSERT_FALSE(r.frames.empty());
    std::vector<int> wf = r.changes("workflow", kTitleTick);
    EXPECT_TRUE(inOrder(wf, {0, 1, 2, 3, -3, 3, 2, 1, 5})) << show(wf);
    EXPECT_LT(r.value(r.frames.size() - 1, "tick"), t) << "EXIT ended the game before the demo";
    EXPECT_TRUE(fileExists("hiscores.dat")) << "a first start stores the default table";
    // Nothing changed: the settings file is the first start's, the windowed mode and defaults.
    std::string cfg = readText("zeblon.cfg");
    EXPECT_NE(cfg.find("gfxsetting=3\n"), std::string::npos) << cfg;  // BOXED 640 X 480, "-x1"
    EXPECT_NE(cfg.find("mus_volume=80\n"), std::string::npos) << cfg;
}

void WholeGame::optionsRun(const char *program) {
    {
        for (int viaEscape : {0, 1}) {
            SCOPED_TRACE(std::string(program) + (viaEscape ? " escape" : " back"));
            remove("zeblon.cfg");
            resetDemo();
            press(kStart);                   // NEW GAME
            press(kDown); press(kDown); press(kDown);  // OPTIONS
            press(kStart);                   // the options page, row 0
            press(kDown); press(kDown);      // row 2, music volume
            press(kRight); press(kRight);    // 80 -> 90
            if (viaEscape) {
                press(kEscape);
            } else {
                press(kUp); press(kUp); press(kUp);  // 1, 0, wraps to 9
                press(kStart);
            }
            press(kDown);                    // EXIT
            press(kStart);
            GameRun r = play(program);
            ASSERT_TRUE(exitedCleanly(r)) << r.status;
            std::vector<int> wf = r.changes("workflow", kTitleTick);
            EXPECT_TRUE(inOrder(wf, {0, 1, 4, -4, 4, 5})) << show(wf);
            if (viaEscape) {
                // Only the first start's file: the change was not saved.
                EXPECT_NE(readText("zeblon.cfg").find("mus_volume=80\n"), std::string::npos);
            } else {
                std::string cfg = readText("zeblon.cfg");
                EXPECT_NE(cfg.find("mus_volume=90\n"), std::string::npos) << cfg;
                EXPECT_NE(cfg.find("k_jump=44\n"), std::string::npos) << cfg;
            }
        }
    }
}

TEST_F(WholeGame, OptionsAreSavedOnlyThroughTheLastRow) { optionsRun("zeblon"); }
TEST_F(WholeGame, OptionsAreSavedOnlyThroughTheLastRowInTheFixedBuild) { optionsRun("zeblon-fixed"); }

TEST_F(WholeGame, KeysRebindAndTheNewStartKeyWorks) {
    press(kStart);
    press(kDown); press(kDown); press(kDown);
    press(kStart);                 // options, row 0
    press(kStart, 30);             // CONFIGURE KEYS
    // start, left, right, up, down, jump: s, a, d, w, x, space
    press("22 115"); press("4 97"); press("7 100"); press("26 119"); press("27 120"); press("44 32");
    press("27 120"); press("27 120");  // the new down key: rows 1, 2 ... to row 9 is far, go up
    press("26 119"); press("26 119"); press("26 119"); // 1, 0, 9
    press("22 115");               // the new start key activates row 9
    press("27 120");               // EXIT
    press("22 115");
    GameRun r = play();
    ASSERT_TRUE(exitedCleanly(r)) << r.status;
    std::string cfg = readText("zeblon.cfg");
    EXPECT_NE(cfg.find("k_start=22\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("k_left=4\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("k_right=7\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("k_up=26\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("k_down=27\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("k_jump=44\n"), std::string::npos) << cfg;
    EXPECT_LT(r.value(r.frames.size() - 1, "tick"), t) << "EXIT through the new keys";
}

TEST_F(WholeGame, ContinueStartsTheLevelAfterTheSave) {
    // Level 2 completed, under the mask 0x1234.
    writeFile("savegame.dat", {0x12, 0x02 ^ 0x34, 0x34, 0x02 ^ 0x12});
    press(kStart);  // lands on CONTINUE
    press(kStart);
    GameRun r = play("zeblon", t + 200);
    std::vector<int> wf = r.changes("workflow", kTitleTick);
    EXPECT_TRUE(inOrder(wf, {0, 2})) << show(wf);
    EXPECT_EQ(r.last("level"), 3);
}

TEST_F(WholeGame, NewGameShowsTheStoryPagesThenLevelOne) {
    press(kStart);
    press(kStart, 20);   // NEW GAME
    press(kStart, 20);   // first story page
    press(kStart, 20);   // second
    GameRun r = play("zeblon", t + 100);
    EXPECT_EQ(r.last("level"), 1);
    EXPECT_EQ(r.last("lives"), 3);
    EXPECT_EQ(r.last("score"), 0);
}

TEST_F(WholeGame, EscapeOnTheStoryPagesReturnsToTheTitle) {
    press(kStart);
    press(kStart, 20);
    press(kEscape, 20);
    GameRun r = play("zeblon", t + 100);
    EXPECT_EQ(r.last("level"), 0);
    EXPECT_EQ(r.last("workflow"), 0);
}

TEST_F(WholeGame, CheatOnTheTitleGivesSixLives) {
    press(kStart);
    // Sequence 1: up, up, down, up, down, down; the cursor goes 5, 4, 5, 4, 5, 1.
    press(kUp); press(kUp); press(kDown); press(kUp); press(kDown); press(kDown);
    press(kStart, 20);   // NEW GAME
    press(kStart, 20);
    press(kStart, 20);
    GameRun r = play("zeblon", t + 100);
    EXPECT_EQ(r.last("level"), 1);
    EXPECT_EQ(r.last("lives"), 6);
}

// A loose level01 of our own: start, a drink (10 points), then spikes. Walking right after
// every level-start freeze loses the three lives quickly.
static const char *kShortCourse =
    "; a short course: a drink, then spikes\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "..So^...............................|..=\n"
    "#######################################=\n"
    "#######################################=\n"
    "#######################################=\n";

// Compiles a level source into the loose file the level loader takes before the archive.
static void looseLevel(const char *name, const char *text) {
    const char *src = getenv("ZEBLON_SOURCE_DIR");
    std::string legend = (src ? std::string(src) : buildDir + "/..") + "/assets/maps/legend.txt";
    writeText("course.txt", text);
    std::string compile = buildDir + "/tools/levelc compile '" + legend + "' course.txt " + name + ".bin";
    ASSERT_EQ(system(compile.c_str()), 0) << compile;
}

TEST_F(WholeGame, GameOverAsksForANameThatEntersTheTableAndBlinks) {
    looseLevel("level01", kShortCourse);
    // Player rows 60, 55, ..., 15: the 30 points of the run tie with place 6.
    for (int p = 0; p < kHiscoreCount; p++) {
        memset(hiscores[p].name, 0, 9);
        snprintf(hiscores[p].name, 9, "P%d", p);
        hiscores[p].kind = 0;
        hiscores[p].score = 60 - 5 * p;
    }
    saveBuffer();

    press(kStart);
    press(kStart);   // NEW GAME
    press(kStart);   // story pages
    press(kStart);
    for (t = 440; t < 870; t += 30) {
        demo << t << " keydown " << kRight << "\n" << t + 25 << " keyup " << kRight << "\n";
    }
    t = 950;
    press(kStart, 20);             // leaves the game-over picture
    press("29 122", 5);            // Z
    press("8 101", 5);             // E
    press("7 100", 10);            // D
    press(kStart, 20);             // the name is complete
    press(kRight, 40);             // no continue: back to the title
    GameRun r = play("zeblon", t);
    std::vector<int> lives = r.changes("lives");
    EXPECT_TRUE(inOrder(lives, {3, 2, 1, 0, 3})) << show(lives);
    EXPECT_EQ(r.last("level"), 0);
    EXPECT_EQ(r.last("workflow"), -3) << "the title opens on the hiscore table";
    loadHiscores();
    EXPECT_STREQ(hiscores[7].name, "ZED");
    EXPECT_EQ(hiscores[7].score, 30);
    EXPECT_EQ(hiscores[7].kind, 0);
    EXPECT_STREQ(hiscores[6].name, "P6") << "the older equal score stays above";
    EXPECT_STREQ(hiscores[9].name, "P8");
}

// A level that ends (the end marker stands in the top row) eight blocks after a drink.
static const char *kFinishCourse =
    "; a short course to the end of the level\n"
    "..........|.............................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "........................................\n"
    "..So...................................=\n"
    "#######################################=\n"
    "#######################################=\n"
    "#######################################=\n";

TEST_F(WholeGame, FinishedLevelShowsTheTallyAndSavesProgress) {
    looseLevel("level01", kFinishCourse);
    press(kStart);
    press(kStart);   // NEW GAME
    press(kStart);   // story pages
    press(kStart);
    // Walks to the end; the jump pressed during the tally is thrown away.
    demo << "440 keydown " << kRight << "\n600 keydown 44 32\n602 keyup 44 32\n640 keyup " << kRight << "\n";
    t = 800;
    press(kStart, 20);                             // after the tally: any bound key
    GameRun r = play("zeblon", t);
    // The frame the hero made it, and the score and belly then.
    size_t made = 0;
    while (made < r.frames.size() && r.value(made, "madeIt") == 0) made++;
    ASSERT_LT(made, r.frames.size()) << "the level was never finished";
    int before = r.value(made, "score");
    int food = r.value(made, "energyLeft") / 744;
    EXPECT_EQ(before, 10);
    std::vector<int> scores = r.changes("score");
    EXPECT_TRUE(inOrder(scores, {10, 10 + food, 10 + food + 60})) << show(scores) << " food " << food;
    // The tally runs its 200 frames whatever is pressed.
    size_t next = made;
    while (next < r.frames.size() && r.value(next, "level") == 1) next++;
    ASSERT_LT(next, r.frames.size()) << "level 2 never started";
    EXPECT_GE(next - made, 200u);
    EXPECT_EQ(r.last("level"), 2);
    EXPECT_EQ(r.last("score"), 10 + food + 60);
    EXPECT_EQ(loadGame(), 1) << "progress saved on reaching level 2";
}
