// boss_fight_test.cpp -- the whole program through the boss level: a save after level 33,
// CONTINUE, ten stomps on Flibbo's head in one life, the tally, the ending and the title
#include <gtest/gtest.h>

#include "trace_testkit.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class BossFight : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        char tmpl[] = "/tmp/zeblon-boss-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string data = testFolder("ZEBLON_BUILD_DIR", ".") + "/data";
        ASSERT_EQ(symlink(data.c_str(), (dir + "/data").c_str()), 0);
        // Level 33 completed, under the mask 0x1234: CONTINUE opens the boss level.
        std::ofstream save(dir + "/savegame.dat", std::ios::binary);
        const unsigned char bytes[4] = {0x12, 33 ^ 0x34, 0x34, 33 ^ 0x12};
        save.write((const char *)bytes, 4);
    }

    void TearDown() override {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << dir;
    }

    Trace play(const std::string &demo) {
        Trace t;
        EXPECT_EQ(playTimedDemo(dir, demo, &t), 0) << demo << " in " << dir;
        return t;
    }
};

TEST_F(BossFight, TenStompsInOneLifeWinTheLastLevelAndTheEndingLeadsToTheTitle) {
    Trace t = play(testFolder("ZEBLON_SOURCE_DIR", "..") + "/tests/demos/boss_fight.demo");
    ASSERT_FALSE(t.rows.empty());

    size_t first = 0;
    while (first < t.rows.size() && t.get(first, "level") != 34)
        first++;
    ASSERT_LT(first, t.rows.size()) << "CONTINUE after level 33 opens the boss level";
    EXPECT_EQ(t.get(first, "boss_state"), 2) << "the boss waits at its start";
    EXPECT_EQ(t.get(first, "bossEnergy"), 100);

    // The fight, up to the frame that leaves the boss level.
    std::vector<int> energy, states;
    size_t won = 0, last = first;
    for (size_t r = first; r < t.rows.size() && t.get(r, "level") == 34; r++) {
        last = r;
        EXPECT_EQ(t.get(r, "lives"), 3) << "row " << r << ": all in the first attempt";
        int e = t.get(r, "bossEnergy"), s = t.get(r, "boss_state");
        if (energy.empty() || energy.back() != e)
            energy.push_back(e);
        if (states.empty() || states.back() != s)
            states.push_back(s);
        if (e == 0 && !won)
            won = r;
    }
    EXPECT_EQ(energy, (std::vector<int>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0}));
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[1], 4) << "woken, it dives at the hero";
    for (size_t k = 1; k < states.size(); k++)
        EXPECT_TRUE(states[k] == 3 || states[k] == 4) << "it never waits again";
    ASSERT_NE(won, 0u);
    EXPECT_EQ(t.get(won, "madeIt"), 1) << "the tenth hit wins the level";
    EXPECT_EQ(t.get(won - 1, "madeIt"), 0);

    // After the tally, the ending picture with level 35, then the title.
    ASSERT_LT(last + 1, t.rows.size());
    EXPECT_EQ(t.get(last + 1, "level"), 35);
    size_t title = last + 1;
    while (title < t.rows.size() && t.get(title, "level") == 35)
        title++;
    ASSERT_LT(title, t.rows.size()) << "a key on the ending picture returns to the title";
    EXPECT_EQ(t.get(title, "level"), 0);
    EXPECT_EQ(t.get(title, "boss_state"), 0);
    EXPECT_EQ(t.get(title, "bossEnergy"), 100);
    EXPECT_EQ(t.get(title, "lives"), 3);
    EXPECT_EQ(t.get(title, "score"), 0);

    // Winning the last level saves nothing: the save (written again, under a new mask, when
    // CONTINUE started level 34) still names level 33.
    std::ifstream save(dir + "/savegame.dat", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(save)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 4u);
    const unsigned char *b = (const unsigned char *)bytes.data();
    EXPECT_EQ(b[1] ^ b[2], 33);
    EXPECT_EQ(b[3] ^ b[0], 33);
}

}  // namespace
