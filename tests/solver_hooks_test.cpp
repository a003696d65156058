// solver_hooks_test.cpp -- what the level solver relies on to step copies of a level exactly:
// drawing leaves the actors as they were (their picture timers run in animateActors, which the
// solver steps too), and every block the play writes is reported through blockWritten
#include "actors_fixture.h"

#include <vector>

namespace {

class SolverHooks : public ActorsDrawTest {};

// Drawing reads the actors only: frame by frame, the monsters and platforms after drawing are
// those before it, while animateActors runs the chicken's own timers (the solver, which never
// draws, steps the same function).
TEST_F(SolverHooks, DrawingTheActorsChangesNothingTheirOwnTimersRunInAnimateActors) {
    floorMap(40);
    step = 0;
    heroAt(16, 208, 8);
    startMonster(200, 208, MON_CHICKEN);   // a calm chicken, alarmed when the hero comes near
    startMonster(120, 208, MON_CHICKEN);   // alarmed at once: it runs off on its own after 85 frames
    startMonster(300, 208, MON_WALKER);   // a walker
    startMonster(400, 208, MON_BIG_CHICKEN);  // the big escape, drawn by the boss sheet
    platforms[0] = Platform{64, 96, 1, 0};
    pcount = 1;
    const int kFrames = 400;
    int frames0 = 0;
    for (int f = 0; f < kFrames; f++) {
        updateMonsters(&hero);
        updatePlatforms(&hero);
        animateActors();
        Monster before[kMaxMonsters];
        std::memcpy(before, monst, sizeof monst);
        Platform lift = platforms[0];
        drawPlatforms();
        drawMonsters();
        ASSERT_EQ(std::memcmp(monst, before, sizeof monst), 0) << "frame " << f;
        ASSERT_EQ(std::memcmp(&platforms[0], &lift, sizeof lift), 0) << "frame " << f;
        frames0 += platforms[0].frame == 0;
    }
    int fled = 0;
    for (int i = 0; i < kMaxMonsters; i++)
        fled += monst[i].kind == MON_CHICKEN && (monst[i].aux == 3 || !monst[i].active);
    EXPECT_GE(fled, 1) << "the alarmed chicken ran off by its own timer";
    EXPECT_EQ(frames0, kFrames / 16) << "the lift's picture counter runs through 16 values";
}

std::vector<int> written;
void noteWrite(int cell) { written.push_back(cell); }

TEST_F(SolverHooks, EveryBlockWriteIsReportedWithItsCell) {
    floorMap(30);
    put(12, 5, 9);       // a walker's code, rewritten by the column scan
    put(20, 13, 42);     // a doughnut, emptied by its pick-up effect
    written.clear();
    blockWritten = noteWrite;
    tileScan(12 * 16, 1);
    EXPECT_EQ(written, (std::vector<int>{12 * kMapRows + 5}));
    written.clear();
    startAnim(20 * 16, 13 * 16, 8);
    updateAnims();
    EXPECT_EQ(written, (std::vector<int>{20 * kMapRows + 13}));
    EXPECT_EQ(at(20, 13), 0);
    written.clear();
    setBlock(30, 0, 20);     // outside the map: nothing written, nothing reported
    setBlock(3, 15, 20);
    EXPECT_TRUE(written.empty());
    blockWritten = nullptr;
    setBlock(3, 3, 20);
    EXPECT_TRUE(written.empty()) << "without a listener nothing is called";
}

}  // namespace
