// actors_platforms_test.cpp -- moving platforms: shuttling, turning, carrying and crushing the hero
#include "actors_fixture.h"

namespace {

// Places platforms with lift, steps them through updatePlatforms, and checks their position, their
// direction and what happens to the hero. A platform moves one pixel a frame, with y growing
// downwards, so the frame of a turn, a catch or a crush can be counted from its starting y. A
// catch shows in hero.platform as the platform's index, or -1 for none; a crush shows in
// hero.dying.
class Platforms : public ActorsTest {
protected:
    void lift(int i, int x, int y, int dy) {
        platforms[i] = Platform{x, y, dy, 0};
        if (pcount <= i)
            pcount = i + 1;
    }
    // Hides the fixture's frames, which steps monsters instead.
    void frames(int n) {
        for (int i = 0; i < n; i++)
            updatePlatforms(&hero);
    }
};

TEST_F(Platforms, AnOpenColumnIsTravelledFromTopToBottomAndBack) {
    lift(0, 160, 112, 1);
    // From 112 it needs 112 frames to reach 224, the top of row 14, then 224 more up to 0. In the
    // frame that reaches an end, dy already has its new sign.
    struct { int frame, y, dy; } path[] = {
        {1, 113, 1}, {111, 223, 1}, {112, 224, -1}, {113, 223, -1}, {336, 0, 1}, {337, 1, 1},
        {560, 224, -1},
    };
    int done = 0;
    for (const auto &p : path) {
        frames(p.frame - done);
        done = p.frame;
        SCOPED_TRACE(p.frame);
        EXPECT_EQ(platforms[0].y, p.y);
        EXPECT_EQ(platforms[0].dy, p.dy);
    }
}

TEST_F(Platforms, AnyNonEmptyBlockTurnsThem) {
    struct { int code, turnsAt; } cases[] = {
        {20, 144}, {108, 144}, {105, 144}, {596, 144}, {24, -1}, {0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        emptyMap(20);
        put(10, 10, c.code);  // y 160..175
        put(10, 2, c.code);   // y 32..47
        lift(0, 160, 112, 1);
        int lowest = 0;
        for (int n = 0; n < 60; n++) {
            frames(1);
            lowest = std::max(lowest, platforms[0].y);
        }
        // A platform 16 pixels high touches the block at 160 when its y is 144. Code 24 or 0 lets
        // it run on for all 60 frames: 112 + 60 = 172.
        EXPECT_EQ(lowest, c.turnsAt < 0 ? 172 : c.turnsAt);
        // Going up it turns under the block above.
        lift(0, 160, 100, -1);
        int highest = 240;
        for (int n = 0; n < 120; n++) {
            frames(1);
            highest = std::min(highest, platforms[0].y);
        }
        EXPECT_EQ(highest, c.turnsAt < 0 ? 0 : 48);
    }
}

TEST_F(Platforms, AFallingHeroIsCaughtWithinAWindowThatGrowsWithItsSpeed) {
    // An exact landing is hero y 85, 16 above the platform's 101. The cases fit a tolerance of vy
    // / 4: vy 8 accepts 83 to 87, vy 3 accepts 85 but not 84, and vy 0 or -8 catches nothing.
    // Sideways, hero x 149 to 172 rides.
    struct { int hx, hy, vy, rides; } cases[] = {
        {160, 85, 8, 1},  {160, 83, 8, 1},  {160, 87, 8, 1},  {160, 82, 8, 0},  {160, 88, 8, 0},
        {160, 81, 16, 1}, {160, 89, 16, 1}, {160, 80, 16, 0}, {160, 90, 16, 0}, {160, 85, 3, 1},
        {160, 84, 3, 0},  {160, 85, 0, 0},  {160, 85, -8, 0}, {149, 85, 8, 1},  {148, 85, 8, 0},
        {172, 85, 8, 1},  {173, 85, 8, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.hx << "," << c.hy << " vy " << c.vy);
        lift(0, 160, 100, 1);  // at y 101 after its move
        heroAt(c.hx, c.hy, c.vy);
        frames(1);
        EXPECT_EQ(hero.platform, c.rides ? 0 : -1);
    }
}

TEST_F(Platforms, TheHigherIndexWinsAndAnAbsentHeroRidesNothing) {
    lift(0, 160, 100, 1);
    lift(1, 164, 100, 1);
    heroAt(162, 85, 8);
    frames(1);
    EXPECT_EQ(hero.platform, 1);

    struct { int active, dying, toilet; } heroes[] = {{0, 0, 0}, {1, 1, 0}, {1, 0, 2}};
    for (const auto &h : heroes) {
        lift(0, 160, 100, 1);
        lift(1, 164, 100, 1);
        heroAt(162, 85, 8);
        hero.active = h.active;
        hero.dying = h.dying;
        hero.toiletState = h.toilet;
        // Set beforehand so that -1 afterwards proves the update clears an old ride.
        hero.platform = 0;
        frames(1);
        EXPECT_EQ(hero.platform, -1);
    }
}

TEST_F(Platforms, ADescendingPlatformCrushesAHeroStandingOnGround) {
    struct { int hx, crushed; } cases[] = {{160, 1}, {149, 1}, {172, 1}, {148, 0}, {173, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hx);
        floorMap(20);
        lift(0, 160, 176, 1);
        heroAt(c.hx, 208, 8);  // standing on the floor of row 14
        int crushedAt = -1;
        for (int n = 1; n <= 40 && crushedAt < 0; n++) {
            frames(1);
            if (hero.dying)
                crushedAt = platforms[0].y;
        }
        if (c.crushed) {
            EXPECT_EQ(crushedAt, 192);  // its bottom edge meets the hero's top
            EXPECT_EQ(hero.dying, 2);
        } else {
            EXPECT_EQ(crushedAt, -1);
        }
    }
}

TEST_F(Platforms, NoCrushUnderARisingPlatformOrOverAHole) {
    floorMap(20);
    // After 17 frames it too is at 192, the crushing height of the test above, but with dy -1.
    lift(0, 160, 209, -1);
    heroAt(160, 208, 8);
    frames(30);
    EXPECT_EQ(hero.dying, 0);

    floorMap(20);
    put(10, 14, 0);
    lift(0, 160, 176, 1);
    heroAt(160, 208, 8);
    frames(40);
    EXPECT_EQ(hero.dying, 0);
}

}  // namespace
