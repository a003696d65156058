// actors_effects_test.cpp -- effect animations on map cells and their result bits
#include "actors_fixture.h"

namespace {

// Drives effect animations with single updateAnims calls and compares the map cell, the
// isAnimStarted answer and the returned bits with expected values. A test writes a start code with
// put, calls startAnim with pixel coordinates (16 per cell), steps, and reads the cell back with
// at. The tests also look into the effect table aos, the monster table and the game PRNG. An
// effect left running would go on writing its cell, so killAnims runs between cases, and the PRNG
// is seeded right before the updates that draw from it.
class Effects : public ActorsTest {};

struct Frame {
    int update;  // 1 = the first updateAnims after the start
    int code;    // cell afterwards
    int active;  // effect still running afterwards
};

// Frames are listed in rising update order, because the test only steps forward. The type 11 list
// ends at update 15, since update 16 draws a random outcome that a separate test predicts.
struct EffectCase {
    int type;
    int startCode;
    std::vector<Frame> frames;
};

TEST_F(Effects, EachTypeWritesItsFramesAndItsFinalCode) {
    const EffectCase cases[] = {
        {1, 40, {{1, 200, 1}, {8, 200, 1}, {9, 201, 1}, {17, 202, 1}, {25, 203, 1}, {32, 203, 1},
                 {33, 0, 1}, {40, 0, 1}, {41, 0, 0}}},
        {2, 22, {{1, 180, 1}, {9, 181, 1}, {17, 182, 1}, {25, 183, 1}, {33, 0, 1}, {41, 0, 0}}},
        {5, 20, {{1, 80, 1}, {2, 80, 1}, {3, 100, 1}, {5, 120, 1}, {7, 20, 1}, {8, 20, 1},
                 {9, 20, 0}}},
        {6, 69, {{1, 89, 1}, {4, 89, 1}, {5, 69, 0}}},
        {7, 17, {{1, 17, 1}, {6, 17, 1}, {7, 18, 1}, {12, 18, 1}, {13, 19, 1}, {15, 19, 1},
                 {16, 19, 0}}},
        {8, 41, {{1, 0, 0}}},
        {9, 81, {{1, 101, 1}, {4, 101, 1}, {5, 81, 1}, {9, 101, 1}, {13, 81, 1}, {15, 81, 1},
                 {16, 0, 0}}},
        {10, 82, {{1, 102, 1}, {5, 82, 1}, {15, 82, 1}, {16, 42, 0}}},
        {11, 83, {{1, 103, 1}, {5, 83, 1}, {15, 83, 1}}},
        {12, 84, {{1, 104, 1}, {5, 596, 1}, {9, 104, 1}, {31, 596, 1}, {32, 104, 0}}},
    };
    for (const EffectCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        killAnims();
        put(3, 5, c.startCode);
        ASSERT_EQ(startAnim(48, 80, c.type), 1);
        int done = 0;
        for (const Frame &f : c.frames) {
            while (done < f.update) {
                updateAnims();
                done++;
            }
            SCOPED_TRACE(testing::Message() << "update " << f.update);
            EXPECT_EQ(at(3, 5), f.code);
            EXPECT_EQ(isAnimStarted(48, 80, c.type), f.active);
        }
    }
}

TEST_F(Effects, BoostAndGoalReportTheirBitsInTheFrameTheyFinish) {
    put(2, 4, 84);
    put(6, 4, 81);
    startAnim(32, 64, 12);  // finishes on its 32nd update
    int bits[40] = {0};
    for (int n = 1; n <= 40; n++) {
        if (n == 17)
            startAnim(96, 64, 9);  // its 16th update is the 32nd of the goal
        bits[n - 1] = updateAnims();
    }
    for (int n = 1; n <= 40; n++) {
        SCOPED_TRACE(n);
        // Both effects end in the same call, so their bits must be combined in one result; the
        // updates after 32 must report nothing again.
        EXPECT_EQ(bits[n - 1], n == 32 ? kAnimBoostDone | kAnimGoalDone : 0);
    }
    EXPECT_EQ(at(2, 4), 104);
    EXPECT_EQ(at(6, 4), 0);
}

TEST_F(Effects, OutsideTheMapNothingIsWrittenButBitsAreReported) {
    // Cells lie column after column, so an unchecked write to row 15 of column 2 would land in row
    // 0 of column 3. Comparing with this copy reveals that.
    std::vector<MapCell> before = cells;
    startAnim(-16, 64, 9);
    startAnim(32, 240, 12);
    startAnim(mapLength * 16, 0, 1);
    startAnim(32, -16, 5);
    int bits = 0;
    for (int n = 0; n < 41; n++)  // the longest, type 1, finishes on its 41st update
        bits |= updateAnims();
    EXPECT_EQ(bits, kAnimBoostDone | kAnimGoalDone);
    for (int i = 0; i < kMaxAnims; i++)
        EXPECT_EQ(aos[i].active, 0);
    for (size_t i = 0; i < cells.size(); i++)
        ASSERT_EQ(cells[i].block, before[i].block) << "cell " << i;
}

TEST_F(Effects, ACellHasOneEffectAndAFullTableRefuses) {
    ASSERT_EQ(startAnim(16, 32, 1), 1);
    updateAnims();
    updateAnims();
    // Same cell again: restarted with the new type, answered with 0.
    EXPECT_EQ(startAnim(16, 32, 5), 0);
    EXPECT_EQ(aos[0].type, 5);
    EXPECT_EQ(aos[0].count, 0);
    EXPECT_EQ(isAnimStarted(16, 32, 5), 1);
    EXPECT_EQ(isAnimStarted(16, 32, 1), 0);
    EXPECT_EQ(isAnimStarted(32, 32, 5), 0);

    // Row 3 gives each start a cell of its own, away from the running one in row 2, so each takes
    // a new entry.
    for (int i = 1; i < kMaxAnims; i++)
        ASSERT_EQ(startAnim(16 * i, 48, 7), 1);
    Anim before[kMaxAnims];
    std::memcpy(before, aos, sizeof before);
    EXPECT_EQ(startAnim(300, 200, 6), 0);
    EXPECT_EQ(std::memcmp(before, aos, sizeof before), 0);
    EXPECT_EQ(isAnimStarted(300, 200, 6), 0);
    // A running cell is still restarted while the table is full.
    EXPECT_EQ(startAnim(16, 48, 8), 0);
    EXPECT_EQ(aos[1].type, 8);

    // The next level starts without the old effects.
    killAnims();
    // This is the cell of the type 8 effect restarted above, which would write 0 here on its next
    // update if killAnims had left it running.
    put(1, 3, 55);
    for (int n = 0; n < 50; n++)
        EXPECT_EQ(updateAnims(), 0);
    EXPECT_EQ(at(1, 3), 55);
    EXPECT_EQ(startAnim(16, 32, 1), 1);
}

// The surprise block's outcome comes from the game PRNG: predict it with the same seed.
TEST_F(Effects, SurpriseBlockTurnsIntoGroundFoodOrAMonster) {
    int seen26 = 0, seenFood = 0, seenMonster = 0;
    for (unsigned seed = 1; seed <= 400; seed++) {
        SCOPED_TRACE(seed);
        seedGameRandom(seed);
        // Of the 128 values, 0 to 6 give code 26, 7 to 92 give food (41 or 42 by a second draw)
        // and 93 to 127 give a monster, also picked by a second draw.
        int r = gameRandom() & 127;
        int code = 0, kind = 0;
        if (r <= 6) {
            code = 26;
        } else if (r <= 92) {
            code = 41 + (gameRandom() & 1);
        } else {
            kind = newMonsters[gameRandom() & 3];
        }
        killAnims();
        killMonsters();
        put(5, 7, 83);
        startAnim(80, 112, 11);
        // Seeding again after the start makes the first draw inside the updates the same r as
        // above.
        seedGameRandom(seed);
        for (int n = 0; n < 16; n++)
            EXPECT_EQ(updateAnims(), 0);
        EXPECT_EQ(at(5, 7), code);
        if (kind) {
            ASSERT_EQ(activeMonsters(), 1);
            EXPECT_EQ(monst[0].kind, kind);
            EXPECT_EQ(monst[0].x, 80);
            EXPECT_EQ(monst[0].y, 112);
            seenMonster++;
        } else {
            EXPECT_EQ(activeMonsters(), 0);
            code == 26 ? seen26++ : seenFood++;
        }
    }
    EXPECT_GT(seen26, 0);
    EXPECT_GT(seenFood, 0);
    EXPECT_GT(seenMonster, 0);
}

TEST_F(Effects, ASurpriseMonsterIsLostWhenTheTableIsFull) {
    // Find a seed whose outcome is a monster.
    unsigned seed = 1;
    // The loop has no upper limit; the test above requires that some seed up to 400 gives a
    // monster.
    for (;; seed++) {
        seedGameRandom(seed);
        if ((gameRandom() & 127) >= 93)
            break;
    }
    for (int i = 0; i < kMaxMonsters; i++)
        startMonster(0, 0, MON_SPIKY);
    put(5, 7, 83);
    startAnim(80, 112, 11);
    seedGameRandom(seed);
    for (int n = 0; n < 16; n++)
        updateAnims();
    EXPECT_EQ(at(5, 7), 0);
    for (int i = 0; i < kMaxMonsters; i++) {
        EXPECT_EQ(monst[i].kind, MON_SPIKY);
        // A surprise monster would stand at x 80, so this catches an overwritten entry even if the
        // newcomer were spiky too.
        EXPECT_EQ(monst[i].x, 0);
    }
}

}  // namespace
