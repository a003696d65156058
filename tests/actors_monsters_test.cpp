// actors_monsters_test.cpp -- the monster table, spawning from the map and each kind's movement
#include "actors_fixture.h"

namespace {

// Checks how monsters enter the table, how map codes turn into monsters, and how updateMonsters
// moves each kind frame by frame. Most movement tests build a map in memory, start one monster,
// set its fields directly to reach the tick of interest, and step with frames(), which passes the
// fixture's hero. That hero stands at x 5000 unless a test moves him, and several kinds react to
// his position. Cases in a loop call killMonsters first, so that the next monster lands in
// monst[0] again. The globals level, step, endx and the PRNG seed steer the results and are set
// before the frames that depend on them.
class MonsterTable : public ActorsTest {};

// ---- the table ---------------------------------------------------------------------------------

struct StartValues {
    int kind, dx, stompable, aux, tick, frame;  // aux / frame: -99 means "kept from before"
};

TEST_F(MonsterTable, SetMonsterGivesEachKindItsStartingValues) {
    const StartValues cases[] = {
        {MON_WALKER, -1, 1, -99, 0, -99},  {MON_SPIKY, -1, 0, -99, 0, -99}, {MON_BAT, -1, 1, -99, 0, -99},
        {MON_STOMPED_BAT, -1, 0, -99, 0, -99},  {MON_CRAWLER, -1, 0, -99, 0, -99}, {MON_FAST_WALKER, -2, 1, -2, 0, -99},
        {MON_CHICKEN, 0, 1, 0, 0, -99},     {MON_JUMPER, 0, 0, -99, -1, -99}, {MON_BOBBER, -1, 0, -99, 0, -99},
        {MON_BIG_CHICKEN, 0, 0, -99, 0, 0},
    };
    for (const StartValues &c : cases) {
        SCOPED_TRACE(c.kind);
        // An entry last used by something else: fields the kind does not use are kept.
        monst[3] = Monster{1, 2, 3, 4, 77, 6, 7, 8, 2, 0, 1, 99};
        setMonster(3, 48, 160, c.kind);
        const Monster &m = monst[3];
        EXPECT_EQ(m.x, 48);
        EXPECT_EQ(m.y, 160);
        EXPECT_EQ(m.homeY, 160);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.active, 1);
        EXPECT_EQ(m.fall, 0);
        EXPECT_EQ(m.life, 0);
        EXPECT_EQ(m.dx, c.dx);
        EXPECT_EQ(m.stompable, c.stompable);
        EXPECT_EQ(m.tick, c.tick);
        // The old entry held aux 77 and frame 2. Of the kinds listed, only the fast walker and the
        // chicken set aux, and only the big chicken sets frame, so the rest must still show the
        // old values.
        EXPECT_EQ(m.aux, c.aux == -99 ? 77 : c.aux);
        EXPECT_EQ(m.frame, c.frame == -99 ? 2 : c.frame);
    }
}

TEST_F(MonsterTable, RunnerDrawsItsLifeAndFirstTurnFromTheGamePrng) {
    seedGameRandom(777);
    // The order of the draws matters: life comes first (255 to 1278), then the tick of the first
    // possible turn (25 to 88). Swapping them would give other values from the same seed.
    int life = 255 + (gameRandom() & 1023);
    int aux = 25 + (gameRandom() & 63);
    seedGameRandom(777);
    ASSERT_EQ(startMonster(64, 96, MON_RUNNER), 1);
    EXPECT_EQ(monst[0].life, life);
    EXPECT_EQ(monst[0].aux, aux);
    EXPECT_EQ(monst[0].stompable, 1);
    EXPECT_EQ(monst[0].dx, -1);
}

TEST_F(MonsterTable, StartMonsterTakesTheFirstFreeEntryAndAFullTableRefuses) {
    for (int i = 0; i < kMaxMonsters; i++)
        ASSERT_EQ(startMonster(16 * i, 0, MON_WALKER), 1);
    // With two gaps, the lower index must be filled first and the other left alone until the next
    // start.
    monst[5].active = 0;
    monst[9].active = 0;
    EXPECT_EQ(startMonster(300, 32, MON_SPIKY), 1);
    EXPECT_EQ(monst[5].kind, MON_SPIKY);
    EXPECT_EQ(monst[5].x, 300);
    EXPECT_EQ(monst[9].active, 0);
    EXPECT_EQ(startMonster(400, 32, MON_BAT), 1);
    EXPECT_EQ(monst[9].kind, MON_BAT);

    Monster before[kMaxMonsters];
    std::memcpy(before, monst, sizeof before);
    EXPECT_EQ(startMonster(500, 48, MON_FAST_WALKER), 0);
    // The byte comparison shows that a refused start leaves no half-written entry behind.
    EXPECT_EQ(std::memcmp(before, monst, sizeof before), 0);

    killMonsters();
    EXPECT_EQ(activeMonsters(), 0);
}

// ---- spawning from the map ---------------------------------------------------------------------

struct SpawnCase {
    // The field after is the code left in the cell. It can change without a monster appearing: 77
    // to 79 are cleared when spawnAll is 0, and 87 becomes 86.
    int code, spawnAll, kind, after;  // MON_NONE: nothing placed
};

TEST_F(MonsterTable, EachMapCodeSpawnsItsKindAndLeavesItsCode) {
    const SpawnCase cases[] = {
        {9, 1, MON_WALKER, 0},     {13, 1, MON_SPIKY, 0},    {33, 1, MON_BAT, 0},   {53, 1, MON_CRAWLER, 162},  {67, 1, MON_FAST_WALKER, 0},
        {121, 1, MON_FAST_WALKER, 0},   {77, 1, MON_CHICKEN, 0},    {79, 1, MON_CHICKEN, 0},   {78, 1, MON_BIG_CHICKEN, 0},   {140, 1, MON_BOBBER, 162},
        {210, 1, MON_JUMPER, 0},   {87, 1, MON_NONE, 86},   {77, 0, MON_NONE, 0},   {78, 0, MON_NONE, 0},    {79, 0, MON_NONE, 0},
        {9, 0, MON_WALKER, 0},     {53, 0, MON_CRAWLER, 162},  {20, 1, MON_NONE, 20},  {41, 1, MON_NONE, 41},   {0, 1, MON_NONE, 0},
        {66, 1, MON_NONE, 66},
    };
    for (const SpawnCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " spawnAll " << c.spawnAll);
        killMonsters();
        put(7, 9, c.code);
        spawnMonsterAt(7 * 16, 9 * 16, c.spawnAll);
        // Most spawners leave an empty cell, but 53 and 140 leave 162. Either way the code that
        // spawns is gone, so a later scan cannot repeat it.
        EXPECT_EQ(at(7, 9), c.after);
        if (c.kind == MON_NONE) {
            EXPECT_EQ(activeMonsters(), 0);
        } else {
            ASSERT_EQ(activeMonsters(), 1);
            EXPECT_EQ(monst[0].kind, c.kind);
            EXPECT_EQ(monst[0].x, 112);
            EXPECT_EQ(monst[0].y, 144);
        }
    }
}

TEST_F(MonsterTable, TheBackwardScanPositionIsUsedAsGiven) {
    put(4, 3, 9);
    // Pixel 79 still belongs to column 4 (79 / 16 = 4), so the marker is found, but the monster
    // keeps x 79 and is not moved to the column's left edge at 64.
    spawnMonsterAt(4 * 16 + 15, 3 * 16, 1);
    ASSERT_EQ(activeMonsters(), 1);
    EXPECT_EQ(monst[0].x, 79);
    EXPECT_EQ(monst[0].y, 48);
}

TEST_F(MonsterTable, OnTheBossLevelAChickenMarkerPlacesTheBoss) {
    level = 34;
    for (int code : {77, 78, 79}) {
        SCOPED_TRACE(code);
        // Resetting the position in each round proves that this marker moved the boss, not the one
        // before.
        bossSetStartPos(0, 0);
        put(12, 11, code);
        spawnMonsterAt(12 * 16, 11 * 16, 1);
        EXPECT_EQ(at(12, 11), 0);
        EXPECT_EQ(activeMonsters(), 0);
        EXPECT_EQ(bossMonster.x, 192);
        // The marker is in row 11, at y 176; the boss is placed one row higher, at 160.
        EXPECT_EQ(bossMonster.y, 160);
    }
    // Behind the view (no chickens allowed) the marker just disappears.
    bossSetStartPos(0, 0);
    put(12, 11, 77);
    spawnMonsterAt(12 * 16, 11 * 16, 0);
    EXPECT_EQ(at(12, 11), 0);
    EXPECT_EQ(bossMonster.x, 0);
    EXPECT_EQ(bossMonster.y, 0);
}

TEST_F(MonsterTable, AFullTableLosesTheSpawnerForGood) {
    for (int i = 0; i < kMaxMonsters; i++)
        startMonster(0, 0, MON_SPIKY);
    put(10, 13, 9);
    put(10, 12, 53);
    // Both markers are used up although no entry is free. Emptying the table afterwards does not
    // bring the monsters back, because the second scan finds only 0 and 162.
    tileScan(10 * 16, 1);
    EXPECT_EQ(at(10, 13), 0);
    EXPECT_EQ(at(10, 12), 162);
    killMonsters();
    tileScan(10 * 16, 1);
    EXPECT_EQ(activeMonsters(), 0);
}

TEST_F(MonsterTable, ScanningAColumnTwiceSpawnsOnce) {
    put(6, 2, 33);
    put(6, 13, 9);
    put(6, 14, 140);
    // Pixel 101 lies in column 6, and the monsters take over this x unrounded. The second scan
    // uses x 96, the same column, and must find nothing left to spawn.
    tileScan(6 * 16 + 5, 1);
    ASSERT_EQ(activeMonsters(), 3);
    // Top to bottom: the bat first.
    EXPECT_EQ(monst[0].kind, MON_BAT);
    EXPECT_EQ(monst[1].kind, MON_WALKER);
    EXPECT_EQ(monst[2].kind, MON_BOBBER);
    EXPECT_EQ(monst[0].x, 6 * 16 + 5);
    tileScan(6 * 16, 1);
    EXPECT_EQ(activeMonsters(), 3);
}

// ---- walking, turning, falling -----------------------------------------------------------------

class MonsterMoves : public ActorsTest {};

TEST_F(MonsterMoves, WalkersTurnAtWallsWithoutMoving) {
    // A wall block at column 5, the floor below; the hero far away.
    floorMap(20);
    put(5, 13, 20);
    for (int kind : {MON_WALKER, MON_SPIKY, MON_BAT, MON_CRAWLER, MON_BOBBER, MON_RUNNER}) {
        SCOPED_TRACE(kind);
        killMonsters();
        // The wall covers x 80 to 95, so a monster at 96 facing left touches it at once. The first
        // frame only reverses dx; the step to 97 follows in the second.
        startMonster(96, 208, kind);
        frames(1);
        EXPECT_EQ(monst[0].x, 96);
        EXPECT_EQ(monst[0].dx, 1);
        frames(1);
        EXPECT_EQ(monst[0].x, 97);
    }
    // Off a row boundary nothing walks or turns.
    killMonsters();
    // 200 is not a multiple of 16, so the bat neither steps nor tests for a wall.
    startMonster(96, 200, MON_BAT);
    frames(1);
    EXPECT_EQ(monst[0].x, 96);
    EXPECT_EQ(monst[0].dx, -1);
}

TEST_F(MonsterMoves, GroundWalkersTurnAtLedgesAndFlyersDoNot) {
    textMap({
        "....................",
        ".....######.........",
    });
    // Kind 1 patrols its platform of columns 5..10 (x 80..175).
    startMonster(80, 208, MON_WALKER);
    // With fall at 3, a walker that lost its ground would drop in the very first frame, and the
    // check on y would catch it.
    monst[0].fall = 3;
    int lowest = 1000, highest = -1000;
    // The walker covers 80 pixels each way at one pixel a frame, so 400 frames take in more than
    // two full rounds and both turning points.
    for (int i = 0; i < 400; i++) {
        frames(1);
        ASSERT_EQ(monst[0].y, 208);
        lowest = std::min(lowest, monst[0].x);
        highest = std::max(highest, monst[0].x);
    }
    EXPECT_EQ(lowest, 80);
    EXPECT_EQ(highest, 160);

    // A bat walks off the edge and stays at its height.
    killMonsters();
    startMonster(80, 208, MON_BAT);
    frames(20);
    EXPECT_EQ(monst[0].x, 60);
    EXPECT_EQ(monst[0].y, 208);
}

TEST_F(MonsterMoves, TheMapEndsTurnAMonsterButALedgeProbeOutsideLetsItGoOn) {
    floorMap(20);
    startMonster(0, 208, MON_WALKER);
    frames(1);
    EXPECT_EQ(monst[0].x, 0);
    EXPECT_EQ(monst[0].dx, 1);

    // The big chicken has no wall test: at the last column its ledge probe lies outside the map.
    killMonsters();
    // A far level end keeps the big chicken from stopping, so that only the ledge probe decides.
    endx = 100000;
    startMonster(19 * 16, 208, MON_BIG_CHICKEN);
    monst[0].dx = 2;
    monst[0].tick = 75;  // running
    frames(1);
    EXPECT_EQ(monst[0].x, 19 * 16 + 2);
    // The same chicken with a hole ahead inside the map turns.
    killMonsters();
    put(11, 14, 0);
    startMonster(10 * 16, 208, MON_BIG_CHICKEN);
    monst[0].dx = 2;
    monst[0].tick = 75;
    frames(1);
    EXPECT_EQ(monst[0].x, 160);
    EXPECT_EQ(monst[0].dx, 2);  // turned to -2, then its run sets 2 again

    // In the last column, or beyond the map, a walker counts as standing on ground.
    emptyMap(20);
    for (int x : {304, 320, -16}) {
        SCOPED_TRACE(x);
        killMonsters();
        startMonster(x, 100, MON_WALKER);
        frames(1);
        // Counting as grounded also snaps the walker from y 100 to the row boundary at 96 and sets
        // fall to 3.
        EXPECT_EQ(monst[0].y, 96);
        EXPECT_EQ(monst[0].fall, 3);
    }
    killMonsters();
    // 303 / 16 is column 18, inside the map, where the empty cell below lets the walker fall. The
    // first frame moves it by 0 pixels and only raises fall to 1.
    startMonster(303, 100, MON_WALKER);
    frames(1);
    EXPECT_EQ(monst[0].y, 100);
    EXPECT_EQ(monst[0].fall, 1);
}

TEST_F(MonsterMoves, FallingSpeedsUpEveryThreeFramesAndLandsOnTheRow) {
    floorMap(20);
    startMonster(160, 100, MON_WALKER);
    // The drop per frame matches fall / 3 in whole numbers: three frames of 0, three of 1 (101,
    // 102, 103), three of 2 (105, 107, 109), then 3, which gives 112.
    const int expected[] = {100, 100, 100, 101, 102, 103, 105, 107, 109, 112};
    for (int y : expected) {
        frames(1);
        EXPECT_EQ(monst[0].y, y);
    }
    EXPECT_EQ(monst[0].x, 160);  // off a row boundary: no walking while falling
    frames(60);
    EXPECT_EQ(monst[0].y, 208);
    EXPECT_EQ(monst[0].fall, 3);

    // Only walkers and the boss's runners fall; the others hold their height in mid-air.
    struct { int kind, falls; } kinds[] = {
        {MON_WALKER, 1}, {MON_SPIKY, 1}, {MON_FAST_WALKER, 1}, {MON_RUNNER, 1}, {MON_BAT, 0}, {MON_CRAWLER, 0}, {MON_CHICKEN, 0}, {MON_BIG_CHICKEN, 0},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        killMonsters();
        startMonster(160, 96, k.kind);
        frames(30);
        EXPECT_EQ(monst[0].y > 96, k.falls == 1);
    }
}

TEST_F(MonsterMoves, FastWalkerStridesOverAOneTileHoleWhereAWalkerFalls) {
    // The block under column 10 is gone; the ground goes on at column 9.
    floorMap(20);
    put(10, 14, 0);
    // Both walkers reach x 160, exactly over the hole, in one frame: this one from 162 by 2
    // pixels, the plain walker below from 161 by 1.
    startMonster(162, 208, MON_FAST_WALKER);  // reaches x 160 this frame
    monst[0].fall = 3;
    frames(1);
    EXPECT_EQ(monst[0].x, 160);
    EXPECT_EQ(monst[0].y, 208);
    frames(10);
    EXPECT_EQ(monst[0].y, 208);
    EXPECT_LT(monst[0].x, 150);

    killMonsters();
    startMonster(161, 208, MON_WALKER);
    monst[0].fall = 3;
    frames(1);
    EXPECT_EQ(monst[0].x, 160);
    // With fall at 3 the drop is 3 / 3 = 1 pixel, so a missing floor shows in the same frame.
    EXPECT_EQ(monst[0].y, 209);
    frames(60);
    EXPECT_EQ(monst[0].active, 0);  // fell out of the bottom
}

TEST_F(MonsterMoves, FlattenedWalkerVanishesAtTick120EvenWhileFalling) {
    floorMap(20);
    startMonster(160, 208, MON_WALKER);
    monst[0].dx = 0;
    monst[0].tick = 118;
    frames(1);
    EXPECT_EQ(monst[0].active, 1);
    frames(1);
    EXPECT_EQ(monst[0].active, 0);

    killMonsters();
    emptyMap(20);
    startMonster(160, 101, MON_WALKER);  // walking but in mid-air
    // This walker keeps its dx of -1, so the limit of 120 is seen to act in the air even on one
    // that was never flattened.
    monst[0].tick = 119;
    frames(1);
    EXPECT_EQ(monst[0].active, 0);
}

TEST_F(MonsterMoves, CrawlerSpeedFollowsTheSineOfItsTick) {
    floorMap(40);
    struct { int tickAfter, dxIn, dxOut; } cases[] = {
        {28, -1, -1}, {29, -1, -2}, {98, -2, -2}, {99, -2, -1}, {157, 1, 2}, {0, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tickAfter);
        killMonsters();
        startMonster(320, 208, MON_CRAWLER);
        // The mask wraps the tick in front of 0 to 255, so the last case also covers the tick
        // counter starting over.
        monst[0].tick = (c.tickAfter - 1) & 255;
        monst[0].dx = c.dxIn;
        frames(1);
        EXPECT_EQ(monst[0].dx, c.dxOut);
        // The crawler moves with the speed it came in with; the new dx counts from the next frame.
        EXPECT_EQ(monst[0].x, 320 + c.dxIn);
    }
}

TEST_F(MonsterMoves, BobbingSpikeWalksAtItsHomeRowWhileBobbing) {
    floorMap(20);
    startMonster(240, 208, MON_BOBBER);
    frames(10);
    // The bobber is off the row boundary while it bobs, yet it has walked 10 pixels in 10 frames,
    // unlike the bat that stands still at such a height.
    EXPECT_EQ(monst[0].x, 230);
    EXPECT_EQ(monst[0].y, 208 - (sinusWave[10] >> 2));
    frames(54);
    EXPECT_EQ(monst[0].y, 208 - 12);  // top of the bob at tick 64
    frames(64);
    EXPECT_EQ(monst[0].y, 208);
}

TEST_F(MonsterMoves, JumperCyclesEvery80FramesAndFacesTheHero) {
    floorMap(20);
    startMonster(160, 208, MON_JUMPER);
    std::vector<int> restarts;
    int highest = 208, lowest = 0;
    for (int n = 1; n <= 240; n++) {
        frames(1);
        const Monster &m = monst[0];
        if (m.tick == 0)
            restarts.push_back(n);
        highest = std::min(highest, m.y);
        lowest = std::max(lowest, m.y);
        if (n == 1) {
            // The tick starts at -1 and grows by 2 a frame, giving 1, 3, and 9 after five frames,
            // and 129 after 65.
            EXPECT_EQ(m.tick, 1);
            EXPECT_EQ(m.frame, 0);
        }
        if (n == 2) {
            EXPECT_EQ(m.frame, 1);  // tick 3
        }
        if (n == 5) {
            EXPECT_EQ(m.frame, 2);  // tick 9
            EXPECT_EQ(m.y, 208 + 6 - sinusWave[9]);
        }
        if (n == 65) {
            EXPECT_EQ(m.tick, 129);  // resting
            EXPECT_EQ(m.y, 208);
        }
    }
    EXPECT_EQ(restarts, (std::vector<int>{80, 160, 240}));
    // The jump height is the sine value minus 6, so a peak of 48 lifts the jumper by 42 pixels.
    // The next check shows that it never sinks below its row.
    EXPECT_EQ(highest, 208 - 42);
    EXPECT_EQ(lowest, 208);
    EXPECT_EQ(monst[0].x, 160);

    struct { int heroX, aux; } facing[] = {{100, 1}, {160, 0}, {200, -1}};
    for (const auto &f : facing) {
        hero.x = f.heroX;
        frames(1);
        EXPECT_EQ(monst[0].aux, f.aux);
    }
}

TEST_F(MonsterMoves, RunnerChangesItsMindOnTimeAndRunsOut) {
    floorMap(40);
    heroAt(600, 0, 0);
    hero.active = 0;  // only its x matters here
    startMonster(320, 208, MON_RUNNER);
    monst[0].aux = 3;
    monst[0].life = 500;
    frames(2);
    // Life drops by one a frame. The 300 rounds below take one frame each, so 198 are left and the
    // runner outlives the loop.
    EXPECT_EQ(monst[0].life, 498);
    // When its tick reaches aux: the first draw decides a turn towards the hero (7 in 32),
    // the second the next interval.
    int seen6 = 0, seen7 = 0;
    for (unsigned seed = 1; seed <= 300; seed++) {
        SCOPED_TRACE(seed);
        seedGameRandom(seed);
        int r = gameRandom() & 31;
        int next = 25 + (gameRandom() & 63);
        seen6 += r == 6;
        seen7 += r == 7;
        monst[0].x = 320;
        // The hero is at 600, to the right, so facing left makes a turn towards him visible as dx
        // 1.
        monst[0].dx = -1;
        monst[0].tick = 2;
        monst[0].aux = 3;
        seedGameRandom(seed);
        frames(1);
        EXPECT_EQ(monst[0].tick, 0);
        EXPECT_EQ(monst[0].aux, next);
        EXPECT_EQ(monst[0].dx, r <= 6 ? 1 : -1);
    }
    // The values 6 and 7 lie on either side of the limit for turning. Without both among the
    // seeds, a limit off by one could pass unnoticed.
    EXPECT_GT(seen6, 0);
    EXPECT_GT(seen7, 0);

    monst[0].life = 2;
    // An aux far out of reach rules out another change of mind, so only life ends the run: 2
    // becomes 1 and stays active, then 0 removes the runner.
    monst[0].aux = 1000;
    frames(1);
    EXPECT_EQ(monst[0].active, 1);
    frames(1);
    EXPECT_EQ(monst[0].active, 0);
}

TEST_F(MonsterMoves, ChickenIsAlarmedAt112AndFleesAt48OrFromBehind) {
    floorMap(40);
    struct { int distance, aux, dx; } cases[] = {
        {113, 0, 0}, {112, 1, 0}, {49, 1, 0}, {48, 3, 3}, {0, 3, 3}, {-40, 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.distance);
        killMonsters();
        startMonster(320, 207, MON_CHICKEN);
        monst[0].homeY = 208;  // caught in its hop: fleeing puts it back on its row
        monst[0].tick = 40;
        // A positive distance puts the hero to the left of the chicken; -40 puts him at 360, on
        // its other side, where it flees at once.
        hero.x = 320 - c.distance;
        frames(1);
        EXPECT_EQ(monst[0].aux, c.aux);
        EXPECT_EQ(monst[0].dx, c.dx);
        EXPECT_EQ(monst[0].tick, c.aux == 0 ? 41 : 0);
        EXPECT_EQ(monst[0].y, c.aux == 3 ? 208 : 207);
        EXPECT_EQ(monst[0].x, 320);  // moves from the next frame on
    }

    // An alarmed chicken flees when the hero closes in, then runs off the screen.
    killMonsters();
    startMonster(320, 208, MON_CHICKEN);
    hero.x = 250;
    frames(1);
    ASSERT_EQ(monst[0].aux, 1);
    hero.x = 272;
    frames(1);
    ASSERT_EQ(monst[0].aux, 3);
    step = 100;
    int n = 0;
    // The count stops the loop if the chicken never leaves, so a failure shows in the check below
    // and does not hang the test.
    while (monst[0].active && n < 100) {
        frames(1);
        n++;
    }
    EXPECT_EQ(monst[0].active, 0);
    // The limit is 100 + 320 = 420. After 33 steps the chicken is at 419 and still active; the
    // 34th takes it to 422.
    EXPECT_EQ(monst[0].x, 422);  // the first x beyond step + 320, in steps of 3
}

TEST_F(MonsterMoves, BigChickenStandsRunsFlashesAndStopsPastTheEnd) {
    floorMap(60);
    endx = 600;
    startMonster(320, 208, MON_BIG_CHICKEN);
    frames(71);
    EXPECT_EQ(monst[0].x, 320);
    EXPECT_EQ(monst[0].dx, 2);
    frames(1);
    EXPECT_EQ(monst[0].x, 322);

    struct { int t, background, frame; } flashes[] = {
        {31, 1, 0}, {32, 0, 1}, {47, 0, 1}, {48, 1, 0}, {64, 0, 1}, {80, 1, 0},
        {88, 0, 1}, {96, 1, 0}, {104, 0, 1}, {108, 1, 0}, {124, 1, 0}, {128, 1, 2},
    };
    // The 71st frame, which set dx, is t 1, so the 72 frames run so far end at t 2. Each entry
    // then runs only the difference to its own t.
    int t = 2;
    for (const auto &f : flashes) {
        SCOPED_TRACE(f.t);
        frames(f.t - t);
        t = f.t;
        EXPECT_EQ(drawBackground, f.background);
        EXPECT_EQ(monst[0].frame, f.frame);
    }
    // It stands still from t 49 to 80: its x moved 2 a frame for t 2..48 and t 81..128.
    EXPECT_EQ(monst[0].x, 320 + 2 * 47 + 2 * 48);

    frames(200);
    EXPECT_GT(monst[0].x, endx);
    // From 510 in steps of 2, the first x beyond 600 is 602, so the chicken must stop in the frame
    // it passes the end.
    EXPECT_LE(monst[0].x, endx + 2);
    EXPECT_EQ(monst[0].dx, 0);
    EXPECT_EQ(monst[0].frame, 1);
    EXPECT_EQ(drawBackground, 1);
}

TEST_F(MonsterMoves, BigChickenWithoutALevelEndStopsAtOnce) {
    floorMap(20);
    // With endx at -1, x 160 already lies past the end, so the chicken stops in its first frame
    // without standing or running.
    endx = -1;
    startMonster(160, 208, MON_BIG_CHICKEN);
    frames(1);
    EXPECT_EQ(monst[0].dx, 0);
    EXPECT_EQ(monst[0].frame, 1);
}

TEST_F(MonsterMoves, MonstersFarBehindTheScreenOrBelowItAreRemoved) {
    emptyMap(100);
    // The limit on the left is step - 250: 350 stays and 349 goes. At x 1200 the bat is well
    // beyond the right edge at 920 and still stays, so there only y decides, with 248 the last
    // value kept.
    step = 600;
    struct { int x, y, active; } cases[] = {
        {350, 100, 1}, {349, 100, 0}, {1200, 248, 1}, {1200, 249, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        killMonsters();
        startMonster(c.x, c.y, MON_BAT);  // off a row boundary: it does not move
        frames(1);
        EXPECT_EQ(monst[0].active, c.active);
    }
}

}  // namespace
