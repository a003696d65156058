// boss_test.cpp -- the giant chicken: waking, its route and eggs, the bite, hits, and its pictures
#include "actors_fixture.h"

namespace {

// Positions of the route's corners, in flying order.
const int kRoute[4][2] = {{8, 144}, {8, 80}, {224, 80}, {224, 144}};

// Tests place the boss and the hero by hand, run updateBoss for some frames and read the globals
// it changes, so the rules of the fight are checked without playing the level. State carries over
// from one step to the next within a test, so the loops put back energy, position or state
// themselves.
class Boss : public ActorsDrawTest {
protected:
    void SetUp() override {
        ActorsDrawTest::SetUp();
        level = 34;
        boss_Init();  // the sheet is present, so nothing is loaded
        // boss_Init leaves the route index as it was, so it is cleared here; otherwise a test
        // could begin on the leg where the previous one ended.
        bossCircleIndex = 0;
        floorMap(20);
    }
    // Clears the timer and the cooldown as well as setting the place, so a test that wants either
    // sets it after this call. Facing, animation frame, energy and route index are left alone.
    void at(int state, int x, int y) {
        boss_state = state;
        bossMonster.x = x;
        bossMonster.y = y;
        bossMonster.tick = 0;
        bossMonster.life = 0;
    }
    void frames(int n) {
        for (int i = 0; i < n; i++)
            updateBoss(&hero);
    }
};

TEST_F(Boss, InitResetsStateEnergyAndPositionButKeepsTheRoutePoint) {
    SDL_Surface *sheet = boss_surface;
    boss_state = 4;
    bossEnergy = 30;
    bossMonster = Monster{1, 2, 3, -1, 5, 6, 7, 8, 9, 10, 11, 12};
    bossCircleIndex = 2;
    boss_Init();
    EXPECT_EQ(boss_state, kBossInactive);
    EXPECT_EQ(bossEnergy, 100);
    EXPECT_EQ(bossMonster.x, 256);
    EXPECT_EQ(bossMonster.y, 176);
    EXPECT_EQ(bossMonster.dx, 1);
    EXPECT_EQ(bossMonster.tick, 0);
    EXPECT_EQ(bossMonster.life, 0);
    EXPECT_EQ(bossCircleIndex, 2);
    EXPECT_EQ(boss_surface, sheet);
    bossSetState(2);
    EXPECT_EQ(boss_state, 2);
}

TEST_F(Boss, InactiveItNeitherMovesNorDraws) {
    at(kBossInactive, 100, 100);
    // A hero 14 pixels above an active boss and falling at 4 would hit it, so the unchanged energy
    // shows that the inactive state shuts hits out.
    heroAt(100, 86, 4);
    seedGameRandom(9);
    frames(10);
    EXPECT_EQ(bossMonster.x, 100);
    EXPECT_EQ(bossEnergy, 100);
    int next = gameRandom();
    seedGameRandom(9);
    EXPECT_EQ(next, gameRandom());  // no draws were taken
    drawBoss();
    EXPECT_EQ(pixel(100, 100), 0u);
}

// c.e is the boss's x minus the hero's: for 159 the hero is at 400 - 159 = 241 and the boss wakes,
// for 160 he is at 240 and it waits on. It turns towards him either way, and keeps its facing when
// both have the same x.
TEST_F(Boss, TheWaitingBossWakesWhenTheHeroIsWithin159Pixels) {
    struct { int e, dxBefore, state, dx; } cases[] = {
        {159, 1, kBossAttacking, -1}, {160, 1, kBossWaiting, -1}, {-159, -1, kBossAttacking, 1},
        {-160, -1, kBossWaiting, 1},  {0, 1, kBossAttacking, 1},   {0, -1, kBossAttacking, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.e);
        at(kBossWaiting, 400, 100);
        bossMonster.dx = c.dxBefore;
        bossMonster.tick = 7;
        heroAt(400 - c.e, 200, 0);
        frames(1);
        EXPECT_EQ(boss_state, c.state);
        EXPECT_EQ(bossMonster.dx, c.dx);
        EXPECT_EQ(bossMonster.x, 400);
        EXPECT_EQ(bossMonster.y, 100);
        EXPECT_EQ(bossMonster.tick, c.state == kBossAttacking ? 0 : 7);
    }
}

TEST_F(Boss, CirclingFollowsTheRouteInStepsOfTwoAndDropsRunnersBelowItself) {
    at(kBossCircling, 100, 100);
    heroAt(5000, 0, 0);  // far away: no attack
    std::vector<int> reached;
    int eggs = 0;
    for (int n = 0; n < 3000; n++) {
        int oldX = bossMonster.x, oldY = bossMonster.y, oldIndex = bossCircleIndex;
        frames(1);
        const Monster &b = bossMonster;
        ASSERT_LE(std::abs(b.x - oldX), 2);
        ASSERT_LE(std::abs(b.y - oldY), 2);
        if (b.x != oldX) {
            ASSERT_EQ(b.dx, b.x > oldX ? 1 : -1);
        }
        // Arriving and advancing take separate frames: the boss first reaches the point, and in
        // the next frame the index changes without a step sideways.
        if (bossCircleIndex != oldIndex) {
            // It advances while standing on the point it was flying to.
            ASSERT_EQ(oldX, kRoute[oldIndex][0]);
            ASSERT_EQ(oldY, kRoute[oldIndex][1]);
            ASSERT_EQ(b.x, oldX);
            ASSERT_EQ(bossCircleIndex, (oldIndex + 1) % 4);
            reached.push_back(oldIndex);
        }
        for (int i = 0; i < kMaxMonsters; i++) {
            if (!monst[i].active)
                continue;
            EXPECT_EQ(monst[i].kind, MON_RUNNER);
            EXPECT_EQ(monst[i].x, b.x + 8);
            EXPECT_EQ(monst[i].y, b.y + 31);
            eggs++;
        }
        killMonsters();
    }
    ASSERT_GE(reached.size(), 8u);
    for (size_t i = 0; i < reached.size(); i++)
        EXPECT_EQ(reached[i], (int)(i % 4));
    EXPECT_GT(eggs, 10);
    EXPECT_LT(eggs, 100);
}

// A point counts as reached only on exact equality. From x = 101, steps of two give odd values, so
// the boss swings between 9 and 7 around x = 8 and the index stays 0; y starts even and settles on
// 144. A start for circling must share the parity of the route's points.
TEST_F(Boss, FromAnOddStartItHoversAtItsFirstPointForever) {
    at(kBossCircling, 101, 100);
    heroAt(5000, 0, 0);
    for (int n = 0; n < 1000; n++) {
        frames(1);
        ASSERT_EQ(bossCircleIndex, 0);
        killMonsters();
    }
    EXPECT_TRUE(bossMonster.x == 7 || bossMonster.x == 9) << bossMonster.x;
    EXPECT_EQ(bossMonster.y, 144);
}

TEST_F(Boss, NearTheHeroTheCirclingBossDivesUnlessRecoveringFromAHit) {
    // Rising from its first point at (8, 144) to (8, 80) right past the hero at (8, 112).
    at(kBossCircling, 8, 144);
    heroAt(8, 112, 0);
    int attackedAt = -1;
    for (int n = 1; n <= 34 && attackedAt < 0; n++) {
        frames(1);
        if (boss_state == kBossAttacking) {
            attackedAt = n;
            EXPECT_EQ(bossMonster.tick, 0);  // the dive starts without a timer
        }
    }
    EXPECT_GT(attackedAt, 0);

    at(kBossCircling, 8, 144);
    // The first run moved the index on and at() does not restore it. The cooldown of 100 outlasts
    // the 34 frames, so it holds the dive off throughout.
    bossCircleIndex = 0;
    bossMonster.life = 100;
    for (int n = 1; n <= 34; n++) {
        frames(1);
        ASSERT_EQ(boss_state, kBossCircling);
    }
}

struct BiteCase {
    int bx, by, fx, fy, hurtTimer, dying;
    int bites;
};

// For a boss at x = 100 with the hero to its right, the beak is at x = 132: a hero at 117 is
// bitten, one at 132 is not. The boss steps two pixels towards him in the same frame whether or
// not it bites.
TEST_F(Boss, TheBiteTakesAFifthOfTheEnergyAndSendsItBackToCircling) {
    const BiteCase cases[] = {
        {100, 90, 120, 115, 0, 0, 1},   // hero to its right: beak at (bx + 32, y + 32)
        {100, 90, 117, 115, 0, 0, 1},   {100, 90, 132, 115, 0, 0, 0},
        {140, 90, 126, 115, 0, 0, 1},   // hero to its left: beak at (bx, y + 32)
        {140, 90, 120, 115, 0, 0, 0},   {100, 70, 120, 115, 0, 0, 0},  // too high
        {100, 90, 120, 115, 3, 0, 0},   // still immune from the last hit
        {100, 90, 120, 115, 0, 1, 1},   // a dying hero is still bitten
    };
    for (const BiteCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "boss " << c.bx << "," << c.by << " hero " << c.fx << ","
                                        << c.fy);
        energyLeft = kEnergyFull;
        at(kBossAttacking, c.bx, c.by);
        heroAt(c.fx, c.fy, 0);
        hero.hurtTimer = c.hurtTimer;
        hero.dying = c.dying;
        frames(1);
        EXPECT_EQ(energyLeft, c.bites ? kEnergyFull - 29760 : kEnergyFull);
        EXPECT_EQ(hero.hurtTimer, c.bites ? 100 : c.hurtTimer);
        EXPECT_EQ(boss_state, c.bites ? kBossCircling : kBossAttacking);
        EXPECT_EQ(bossMonster.dx, c.fx > c.bx ? 1 : -1);
        EXPECT_EQ(bossMonster.x, c.bx + 2 * bossMonster.dx);  // chasing
    }
}

TEST_F(Boss, StraightAboveTheHeroItNeitherMovesNorBitesAndGivesUpIn15To30Frames) {
    at(kBossAttacking, 100, 90);
    heroAt(100, 115, 0);
    int n = 0;
    while (boss_state == kBossAttacking && n < 100) {
        frames(1);
        n++;
        ASSERT_EQ(bossMonster.x, 100);
    }
    EXPECT_EQ(boss_state, kBossCircling);
    EXPECT_GE(n, 15);
    EXPECT_LE(n, 30);
    EXPECT_EQ(energyLeft, kEnergyFull);
    EXPECT_EQ(hero.hurtTimer, 0);
}

struct HitCase {
    int ox, oy, vy;  // hero relative to the boss's top-left
    int hit;
};

// The cases mark the edges of the target: x offsets 0 to 16 and y offsets -15 to -8 with a
// downward speed hit, while one pixel further out on each side, standing still or rising misses.
TEST_F(Boss, OnlyFeetComingDownOnTheTopOfItsHeadHitIt) {
    const HitCase cases[] = {
        {0, -15, 1, 1},  {0, -8, 1, 1},   {16, -12, 4, 1}, {0, -16, 4, 0}, {0, -7, 4, 0},
        {-1, -12, 4, 0}, {17, -12, 4, 0}, {0, -12, 0, 0},  {0, -12, -4, 0}, {8, 10, 4, 0},
    };
    for (const HitCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ox << "," << c.oy << " vy " << c.vy);
        bossEnergy = 100;
        at(kBossWaiting, 100, 100);  // waiting: it does not move in this frame
        heroAt(100 + c.ox, 100 + c.oy, c.vy);
        frames(1);
        EXPECT_EQ(bossEnergy, c.hit ? 90 : 100);
        EXPECT_EQ(hero.madeIt, 0);
        if (c.hit) {
            // A hero this close would wake the waiting boss into an attack; a hit takes precedence
            // and leaves it circling.
            EXPECT_EQ(boss_state, kBossCircling);
            EXPECT_EQ(bossMonster.tick, 0);
            EXPECT_GE(bossMonster.life, 63);
            EXPECT_LE(bossMonster.life, 126);
        }
    }
}

TEST_F(Boss, AfterAHitItCannotBeHitAgainUntilItsCooldownRunsOut) {
    at(kBossWaiting, 100, 100);
    heroAt(100, 88, 4);
    frames(1);
    ASSERT_EQ(bossEnergy, 90);
    int cooldown = bossMonster.life;
    // The frame that brings the cooldown from 1 to 0 still refuses the hit, so a new one needs the
    // cooldown to be 0 when the frame begins.
    for (int n = 1; n <= cooldown; n++) {
        // Keep the hero on its head wherever it flies.
        bossMonster.x = 100;
        bossMonster.y = 100;
        boss_state = kBossWaiting;
        frames(1);
        ASSERT_EQ(bossEnergy, 90) << n;
        ASSERT_EQ(bossMonster.life, cooldown - n);
    }
    boss_state = kBossWaiting;
    bossMonster.x = 100;
    bossMonster.y = 100;
    frames(1);
    EXPECT_EQ(bossEnergy, 80);
}

TEST_F(Boss, TenHitsWinTheLevel) {
    for (int hit = 1; hit <= 10; hit++) {
        SCOPED_TRACE(hit);
        // Wait out the cooldown with the hero out of the way, then jump on its head.
        heroAt(5000, 0, 0);
        // The longest cooldown is 126, so 200 frames are enough to wait it out. Before the first
        // hit it is already 0 and the loop does nothing.
        for (int n = 0; n < 200 && bossMonster.life > 0; n++) {
            frames(1);
            killMonsters();
        }
        ASSERT_EQ(bossMonster.life, 0);
        boss_state = kBossWaiting;
        heroAt(bossMonster.x + 4, bossMonster.y - 10, 6);
        frames(1);
        EXPECT_EQ(bossEnergy, 100 - 10 * hit);
        EXPECT_EQ(hero.madeIt, hit == 10 ? 1 : 0);
    }
}

TEST_F(Boss, ItsPictureFollowsStateFacingAndTheBlinkOfItsCooldown) {
    struct { int state, dx, frame, life, column, row; } cases[] = {
        {kBossWaiting, 1, 0, 0, 1, 0},    {kBossWaiting, -1, 0, 0, 1, 1},
        {kBossCircling, 1, 0, 0, 2, 0},   {kBossCircling, 1, 7, 0, 2, 0},
        {kBossCircling, -1, 8, 0, 3, 1},  {kBossAttacking, 1, 0, 0, 3, 0},
        {kBossAttacking, 1, 15, 0, 4, 0}, {kBossCircling, 1, 9, 5, 6, 0},
        {kBossCircling, 1, 8, 5, 3, 0},   {kBossWaiting, -1, 12, 1, 6, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " frame " << c.frame);
        step = 50;
        at(c.state, 150, 60);
        bossMonster.dx = c.dx;
        bossMonster.frame = c.frame;
        bossMonster.life = c.life;
        clearScreen();
        // The picture belongs to the counter's value before this call: from 7 the counter moves on
        // to 8, yet column 2 is still drawn. Column 6 is the blink, seen here for frames 9 and 12
        // but not for 8.
        animateActors();
        drawBoss();
        Uint32 colour = (Uint32)(1000 + c.column + 10 * c.row);
        // World x 150 less the scroll of 50 is screen x 100. The picture covers 32 by 32 pixels,
        // so 131 is its last column and 132 is background.
        EXPECT_EQ(pixel(100, 60), colour);
        EXPECT_EQ(pixel(131, 91), colour);
        EXPECT_EQ(pixel(132, 60), 0u);
        EXPECT_EQ(bossMonster.frame, (c.frame + 1) & 15);
    }
    // The big chicken's picture goes to a screen position as given.
    step = 50;
    bossMonster.dx = 1;
    bossMonster.frame = 3;
    bossMonster.life = 0;
    clearScreen();
    drawBigFlibbo(kBossAttacking, 10, 20, 3);
    EXPECT_EQ(pixel(10, 20), 1003u);
    EXPECT_EQ(bossMonster.frame, 3) << "drawing reads the counter only";
}

}  // namespace
