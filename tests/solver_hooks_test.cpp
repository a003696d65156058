// solver_hooks_test.cpp -- what the level solver relies on to step copies of a level exactly:
// monsterPictureTimers does to the monsters what drawing them does, and every block the play
// writes is reported through blockWritten
#include "actors_fixture.h"

#include <vector>

namespace {

class SolverHooks : public ActorsDrawTest {};

// The same monsters, frame by frame, once drawn and once only timed: the tables must agree.
TEST_F(SolverHooks, PictureTimersChangeTheMonstersAsDrawingDoes) {
    floorMap(40);
    step = 0;
    heroAt(16, 208, 8);
    startMonster(200, 208, 7);   // a calm chicken, alarmed when the hero comes near
    startMonster(120, 208, 7);   // alarmed at once: it runs off on its own after 85 frames
    startMonster(300, 208, 1);   // a walker, untouched by its picture
    startMonster(400, 208, 11);  // the big escape, drawn by the boss sheet
    Monster start[kMaxMonsters];
    std::memcpy(start, monst, sizeof monst);
    const int kFrames = 400;
    std::vector<std::vector<Monster>> drawn;
    for (int f = 0; f < kFrames; f++) {
        updateMonsters(&hero);
        drawMonsters();
        drawn.push_back(std::vector<Monster>(monst, monst + kMaxMonsters));
    }
    int fled = 0;
    for (const Monster &m : drawn.back())
        fled += m.kind == 7 && (m.aux == 3 || !m.active);
    EXPECT_GE(fled, 1) << "the alarmed chicken ran off: the drawing's timer was exercised";
    std::memcpy(monst, start, sizeof monst);
    for (int f = 0; f < kFrames; f++) {
        updateMonsters(&hero);
        monsterPictureTimers();
        ASSERT_EQ(std::memcmp(monst, drawn[f].data(), sizeof monst), 0) << "frame " << f;
    }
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
