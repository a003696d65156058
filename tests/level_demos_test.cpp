// level_demos_test.cpp -- every level 1-34 finished by the game itself: its demo (found by
// tools/levelsolve over the game's own frames) replayed through the whole program, from the
// start through CONTINUE (NEW GAME for level 1) to the tally and the next level's start (after
// the boss: the ending picture). The hero must be where the search had it at every listed
// frame, so a level edit that breaks the route fails here with the level and the frame.
#include <gtest/gtest.h>

#include "trace_testkit.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int kLevels = 34;
const int kTallyFrames = 200;   // the tally's frames before it waits for a key

struct Expected {
    int frame, x, y, energy;
};

// What the demo says of itself, in comment lines the game does not read.
struct DemoRoute {
    int save = -1;     // the level completed in the save it starts from, 0 none
    int finish = -1;   // the frame that finishes the level
    long start = -1;   // the tick of the level's first frame when the demo was made
    std::vector<Expected> at;
};

DemoRoute readRoute(const std::string &path) {
    DemoRoute d;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        Expected e;
        if (sscanf(line.c_str(), "# save %d", &d.save) == 1 || sscanf(line.c_str(), "# finish %d", &d.finish) == 1 ||
            sscanf(line.c_str(), "# level starts at tick %ld", &d.start) == 1)
            continue;
        if (sscanf(line.c_str(), "# at %d %d %d %d", &e.frame, &e.x, &e.y, &e.energy) == 4)
            d.at.push_back(e);
    }
    return d;
}

class LevelDemo : public ::testing::TestWithParam<int> {
protected:
    std::string dir;

    void SetUp() override {
        char tmpl[] = "/tmp/zeblon-leveldemo-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string data = testFolder("ZEBLON_BUILD_DIR", ".") + "/data";
        ASSERT_EQ(symlink(data.c_str(), (dir + "/data").c_str()), 0);
    }

    void TearDown() override {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << dir;
    }

    void writeSave(int completed) {
        // under the mask 0x1234, as the demo was made
        std::ofstream save(dir + "/savegame.dat", std::ios::binary);
        const unsigned char b[4] = {0x12, (unsigned char)(completed ^ 0x34), 0x34, (unsigned char)(completed ^ 0x12)};
        save.write((const char *)b, 4);
    }

    Trace play(const std::string &demo) {
        Trace t;
        EXPECT_EQ(playTimedDemo(dir, demo, &t), 0) << demo << " in " << dir;
        return t;
    }
};

TEST_P(LevelDemo, TheGameFinishesTheLevelAlongTheFoundRoute) {
    const int lev = GetParam();
    char name[64];
    snprintf(name, sizeof name, "/tests/demos/levels/level%02d.demo", lev);
    std::string demo = testFolder("ZEBLON_SOURCE_DIR", "..") + name;
    DemoRoute route = readRoute(demo);
    ASSERT_FALSE(route.at.empty()) << "level " << lev << ": no demo with a route at " << demo
                                   << " (make them with: cmake --build build --target level_demos)";
    ASSERT_EQ(route.save, lev - 1) << "level " << lev << ": the demo starts from another level";
    ASSERT_GE(route.finish, 0);
    if (lev >= 2)
        writeSave(lev - 1);
    Trace t = play(demo);
    ASSERT_FALSE(t.rows.empty());

    // the level's frames, by their number
    std::map<long, size_t> frame;
    long last = -1;
    for (size_t r = 0; r < t.rows.size(); r++)
        if (t.get(r, "level") == lev && t.get(r, "active") == 1 && !frame.count(t.get(r, "i"))) {
            frame[t.get(r, "i")] = r;
            last = std::max(last, t.get(r, "i"));
        }
    ASSERT_FALSE(frame.empty()) << "level " << lev << " never started";
    // The keys are stamped with ticks from the program's start: when the way there changed,
    // every key lands on another frame.
    EXPECT_EQ(t.get(frame.begin()->second, "tick"), route.start)
        << "level " << lev << " starts at another tick than when its demo was made: the way from the "
        << "program's start through the title changed; make the demos again "
        << "(cmake --build build --target level_demos)";
    int agreed = -1;   // the last listed frame the replay matched
    for (const Expected &e : route.at) {
        auto it = frame.find(e.frame);
        if (it == frame.end()) {
            size_t r = frame[last];
            FAIL() << "level " << lev << ": the replay never reached frame " << e.frame << " of the route; its last frame "
                   << last << " has the hero at " << t.get(r, "x") << "," << t.get(r, "y");
        }
        size_t r = it->second;
        if (t.get(r, "x") != e.x || t.get(r, "y") != e.y || t.get(r, "energyLeft") != e.energy ||
            t.get(r, "dying") != 0 || t.get(r, "lives") < 3) {
            FAIL() << "level " << lev << ": the replay left the route between frames " << agreed << " and "
                   << e.frame << ": at " << e.frame << " expected the hero at "
                   << e.x << "," << e.y << " with hunger " << e.energy << ", the game has " << t.get(r, "x") << ","
                   << t.get(r, "y") << " with hunger " << t.get(r, "energyLeft") << " (dying " << t.get(r, "dying")
                   << ", lives " << t.get(r, "lives") << ")";
        }
        agreed = e.frame;
    }

    // the finish, the tally over the frozen level, then the next level (or the ending)
    ASSERT_TRUE(frame.count(route.finish)) << "level " << lev;
    size_t r = frame[route.finish];
    long made = t.get(r, "madeIt");
    EXPECT_TRUE(made == 1 || made == 2) << "level " << lev << ": frame " << route.finish << " does not finish the level";
    int tally = 0;
    for (r++; r < t.rows.size() && t.get(r, "level") == lev && t.get(r, "active") == 0 && t.get(r, "madeIt") != 0; r++)
        tally++;
    EXPECT_GE(tally, kTallyFrames) << "level " << lev << ": no tally after the finish";
    while (r < t.rows.size() && t.get(r, "level") == lev)
        r++;
    ASSERT_LT(r, t.rows.size()) << "level " << lev << ": nothing after the tally";
    if (lev < kLevels) {
        EXPECT_EQ(t.get(r, "level"), lev + 1) << "level " << lev << ": the next level does not start";
        EXPECT_EQ(t.get(r, "i"), 0);
        EXPECT_EQ(t.get(r, "lives"), t.get(frame[route.finish], "lives")) << "level " << lev;
    } else {
        EXPECT_EQ(t.get(r, "level"), kLevels + 1) << "the ending picture does not follow the boss level";
    }
}

// The solver starts its copies where the program's own level start is: the line written to
// ZEBLON_LEVEL_STARTS names the tick and the hero's place of the level's first frame.
TEST_F(LevelDemo, LevelStartsNameTheFirstFrameOfEachLevel) {
    std::string demo = testFolder("ZEBLON_SOURCE_DIR", "..") + "/tests/demos/levels/level01.demo";
    std::string starts = dir + "/starts.txt";
    setenv("ZEBLON_LEVEL_STARTS", starts.c_str(), 1);
    Trace t = play(demo);
    unsetenv("ZEBLON_LEVEL_STARTS");
    std::ifstream in(starts);
    std::string line;
    std::vector<int> levels;
    while (std::getline(in, line)) {
        int lev, x, y;
        long tick;
        unsigned random;
        ASSERT_EQ(sscanf(line.c_str(), "level %d tick %ld random %u x %d y %d", &lev, &tick, &random, &x, &y), 5)
            << line;
        levels.push_back(lev);
        if (lev == 0)
            continue;   // the title's frame numbers are shared with the intro screens
        size_t r = 0;
        while (r < t.rows.size() && !(t.get(r, "level") == lev && t.get(r, "i") == 0))
            r++;
        ASSERT_LT(r, t.rows.size()) << line;
        EXPECT_EQ(t.get(r, "tick"), tick) << line;
        EXPECT_EQ(t.get(r, "x"), x) << line;
        EXPECT_EQ(t.get(r, "y"), y) << line;
    }
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 2})) << "the title, the level and the next one";
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelDemo, ::testing::Range(1, kLevels + 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             char name[16];
                             snprintf(name, sizeof name, "level%02d", info.param);
                             return std::string(name);
                         });

}  // namespace
