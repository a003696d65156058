// levelsolve_test.cpp -- the level solver's routes with margin and the late player's hand:
// a small course with a hole, searched by time alone and with the margin rules; the hand's
// lag and jitter by seed; the late player played twice on the same seeds.
#include <gtest/gtest.h>

#include "lateplayer.h"
#include "trace_testkit.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(LatePlayerHand, EveryChangeComesThreeToEightFramesLateWithTwoOfJitter) {
    for (int lev : {1, 17, 34})
        for (unsigned seed = 1; seed <= 20; seed++) {
            HandRandom r = handFor(lev, seed);
            std::set<int> lags, jitters;
            for (int k = 0; k < 400; k++) {
                int lag, jitter;
                handDelay(&r, &lag, &jitter);
                ASSERT_GE(lag, 3) << "level " << lev << " seed " << seed;
                ASSERT_LE(lag, 8) << "level " << lev << " seed " << seed;
                ASSERT_GE(jitter, -2) << "level " << lev << " seed " << seed;
                ASSERT_LE(jitter, 2) << "level " << lev << " seed " << seed;
                lags.insert(lag);
                jitters.insert(jitter);
            }
            EXPECT_EQ(lags.size(), 6u) << "every lag occurs, level " << lev << " seed " << seed;
            EXPECT_EQ(jitters.size(), 5u) << "every jitter occurs, level " << lev << " seed " << seed;
        }
}

std::vector<int> draws(int lev, unsigned seed) {
    HandRandom r = handFor(lev, seed);
    std::vector<int> v;
    for (int k = 0; k < 64; k++) {
        int lag, jitter;
        handDelay(&r, &lag, &jitter);
        v.push_back(lag * 10 + jitter);
    }
    return v;
}

TEST(LatePlayerHand, ASeedPlaysTheSameEveryTimeAndSeedsDiffer) {
    EXPECT_EQ(draws(5, 3), draws(5, 3));
    std::set<std::vector<int>> seen;
    for (unsigned seed = 1; seed <= 20; seed++)
        seen.insert(draws(5, seed));
    for (int lev = 1; lev <= 34; lev++)
        seen.insert(draws(lev, 1));
    EXPECT_EQ(seen.size(), 20u + 33u) << "twenty seeds and 34 levels draw 53 different hands";
}

// A course of 40 columns: the hero starts on the left, jumps a hole six wide (a jump that
// crosses it has about nine frames to spare), and ends at column 34; the leftmost columns
// are flat, where a route by time alone hops along, landing and jumping in one frame.
std::string courseSource() {
    std::ostringstream s;
    s << "; name: hole course\n";
    for (int r = 0; r < 15; r++) {
        std::string row(40, '.');
        for (int c = 0; c < 40; c++)
            if (c < 16 || c >= 22)
                row[c] = r == 13 ? '#' : r == 14 ? 'm' : '.';
        if (r == 12)
            row[2] = 'S';
        if (r == 0)
            row[34] = '|';
        s << row << "\n";
    }
    return s.str();
}

struct Press {
    int column, early, late;
};

class LevelSolve : public ::testing::Test {
protected:
    std::string dir, build;

    void SetUp() override {
        char tmpl[] = "/tmp/zeblon-levelsolve-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        build = testFolder("ZEBLON_BUILD_DIR", ".");
        std::ofstream(dir + "/course.txt") << courseSource();
        std::string legend = testFolder("ZEBLON_SOURCE_DIR", "..") + "/assets/maps/legend.txt";
        std::string cmd = build + "/tools/levelc compile " + legend + " " + dir + "/course.txt " + dir + "/level01.bin";
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    }

    void TearDown() override {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << dir;
    }

    // levelsolve on the course (as level 1) with the environment given
    int run(const std::string &env, const std::string &args) {
        std::string cmd = "LEVELSOLVE_MAPS='" + dir + "' " + env + " '" + build + "/tools/levelsolve' " + args +
                          " > '" + dir + "/out.txt' 2>&1";
        return system(cmd.c_str());
    }

    std::vector<Press> presses(const std::string &demo) {
        std::vector<Press> v;
        std::ifstream in(demo);
        std::string line;
        while (std::getline(in, line)) {
            Press p;
            if (sscanf(line.c_str(), "# press %d %d %d", &p.column, &p.early, &p.late) == 3)
                v.push_back(p);
        }
        return v;
    }

    std::string read(const std::string &path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Time alone takes a press that cannot come a frame or two early; the margin rules find the
// same course's presses movable by three frames either way.
TEST_F(LevelSolve, TheSearchKeepsPressesThatHoldThreeFramesEarlyOrLate) {
    ASSERT_EQ(run("LEVELSOLVE_NO_MARGIN=1", "solve 1 '" + build + "' '" + dir + "/tight.demo'"), 0)
        << read(dir + "/out.txt");
    ASSERT_EQ(run("", "solve 1 '" + build + "' '" + dir + "/margin.demo'"), 0) << read(dir + "/out.txt");
    std::vector<Press> tight = presses(dir + "/tight.demo"), margin = presses(dir + "/margin.demo");
    ASSERT_FALSE(tight.empty());
    ASSERT_FALSE(margin.empty());
    int tightest = 99, crossed = 0;
    for (const Press &p : tight)
        tightest = std::min(tightest, std::min(p.early, p.late));
    EXPECT_LT(tightest, 3) << "the course has a route without margin";
    for (const Press &p : margin) {
        EXPECT_GE(std::min(p.early, p.late), 3)
            << "the press at column " << p.column << ": " << p.early << " early, " << p.late << " late";
        crossed += p.column >= 12 && p.column < 16;
    }
    EXPECT_EQ(crossed, 1) << "one jump over the hole";
}

// The late player twice on the same seeds plays the same game: the same figures, the same
// spots; and it writes what became of every seed.
TEST_F(LevelSolve, TheLatePlayerIsReproducibleBySeed) {
    const int kSeeds = 4;
    for (const char *name : {"a", "b"})
        ASSERT_EQ(run("", "model 1 '" + build + "' '" + dir + "/" + name + ".model' " + std::to_string(kSeeds) + " 7"),
                  0)
            << read(dir + "/out.txt");
    std::string a = read(dir + "/a.model"), b = read(dir + "/b.model");
    EXPECT_EQ(a, b);
    int seeds = -1, finished = -1, ends = 0;
    std::istringstream in(a);
    std::string line;
    while (std::getline(in, line)) {
        sscanf(line.c_str(), "seeds %d finished %d", &seeds, &finished);
        ends += line.compare(0, 4, "end ") == 0;
    }
    EXPECT_EQ(seeds, kSeeds);
    EXPECT_GE(finished, 0);
    EXPECT_EQ(finished + ends, kSeeds) << "every seed finishes or ends somewhere:\n" << a;
}

}  // namespace
