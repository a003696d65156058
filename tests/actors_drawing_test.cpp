// actors_drawing_test.cpp -- which picture each monster and platform shows, and the chicken's
// timers that run while drawing
#include "actors_fixture.h"

namespace {

// Draws monsters and platforms through the real drawing calls and reads back which picture or
// colour landed on chosen pixels. The tests write straight into the shared monst and platforms
// entries and the scroll position step, then draw. Where time matters, updateMonsters runs first,
// then animateActors, then the draw call, because some changes come only with shown frames. The
// screen is cleared before a reading that an earlier picture could spoil.
class Drawing : public ActorsDrawTest {
protected:
    // One monster at screen (100, 50) with the view scrolled to 40.
    Monster &only(int kind, int dx, int tick, int aux, int frame) {
        // Clearing the other entries first matters because a later entry would be drawn over this
        // one.
        killMonsters();
        step = 40;
        Monster &m = monst[0];
        // The whole entry is replaced, so nothing from the previous table row survives. Level x
        // 140 less step 40 gives screen x 100.
        m = Monster{140, 50, 50, dx, aux, 3, tick, kind, frame, 1, 0, 0};
        return m;
    }
};

// The first five fields are the monster's state, passed to only() in this order.
struct PictureCase {
    int kind, dx, tick, aux, frame;
    int picture;  // -1: not drawn
};

TEST_F(Drawing, EachKindShowsItsPicture) {
    // Rows sit on both sides of the ticks where a picture changes. A walking walker changes every
    // 6 ticks through 9, 10, 11, 10 and is back at 9 on tick 24. A flattened one is steady up to
    // tick 63, then blinks in blocks of 8: 72 / 8 = 9 is odd and shows 12, while 80 / 8 = 10 is
    // even and shows nothing.
    const PictureCase cases[] = {
        // walker: walking cycle, then flattened and blinking out
        {MON_WALKER, -1, 0, 0, 0, 9},    {MON_WALKER, -1, 6, 0, 0, 10},   {MON_WALKER, -1, 12, 0, 0, 11}, {MON_WALKER, 1, 18, 0, 0, 10},
        {MON_WALKER, -1, 24, 0, 0, 9},   {MON_WALKER, 0, 0, 0, 0, 12},    {MON_WALKER, 0, 63, 0, 0, 12},  {MON_WALKER, 0, 64, 0, 0, -1},
        {MON_WALKER, 0, 71, 0, 0, -1},   {MON_WALKER, 0, 72, 0, 0, 12},   {MON_WALKER, 0, 79, 0, 0, 12},  {MON_WALKER, 0, 80, 0, 0, -1},
        {MON_WALKER, 0, 104, 0, 0, 12},  {MON_WALKER, 0, 119, 0, 0, -1},
        // spiky walker: the pair follows the direction at once
        {MON_SPIKY, -1, 0, 0, 0, 13},   {MON_SPIKY, -1, 8, 0, 0, 14},   {MON_SPIKY, 1, 0, 0, 0, 15},   {MON_SPIKY, 1, 15, 0, 0, 16},
        {MON_BAT, -1, 0, 0, 0, 33},   {MON_BAT, -1, 6, 0, 0, 57},   {MON_BAT, -1, 12, 0, 0, 34}, {MON_BAT, 1, 23, 0, 0, 57},
        {MON_STOMPED_BAT, 0, 0, 0, 0, 35},    {MON_STOMPED_BAT, 0, 4, 0, 0, 36},    {MON_STOMPED_BAT, 0, 11, 0, 0, 37},
        {MON_CRAWLER, -1, 0, 0, 0, 53},   {MON_CRAWLER, -2, 15, 0, 0, 54},  {MON_CRAWLER, 1, 0, 0, 0, 55},   {MON_CRAWLER, 2, 29, 0, 0, 56},
        {MON_FAST_WALKER, 2, 0, 0, 0, 121},   {MON_FAST_WALKER, 2, 4, 0, 0, 122},   {MON_FAST_WALKER, 2, 12, 0, 0, 124}, {MON_FAST_WALKER, -2, 0, 0, 0, 144},
        {MON_FAST_WALKER, -2, 4, 0, 0, 143},  {MON_FAST_WALKER, -2, 12, 0, 0, 141}, {MON_FAST_WALKER, 0, 185, 2, 0, 125}, {MON_FAST_WALKER, 0, 186, 2, 0, 126},
        // chicken: calm, alarmed (looking round), fleeing
        {MON_CHICKEN, 0, 0, 0, 0, 77},    {MON_CHICKEN, 0, 0, 1, 0, 79},    {MON_CHICKEN, 0, 9, 1, 0, 79},   {MON_CHICKEN, 0, 10, 1, 0, 78},
        {MON_CHICKEN, 0, 39, 1, 0, 78},   {MON_CHICKEN, 0, 40, 1, 0, 79},   {MON_CHICKEN, 0, 45, 1, 0, 78},  {MON_CHICKEN, 0, 50, 1, 0, 79},
        {MON_CHICKEN, 0, 54, 1, 0, 79},   {MON_CHICKEN, 0, 55, 1, 0, 78},   {MON_CHICKEN, 0, 84, 1, 0, 78},  {MON_CHICKEN, 3, 0, 3, 0, 78},
        {MON_CHICKEN, 3, 6, 3, 0, 79},
        // jumper: 20 further on when the hero is on its left or level with it
        {MON_JUMPER, 0, 0, -1, 0, 211},  {MON_JUMPER, 0, 0, -1, 2, 213},  {MON_JUMPER, 0, 0, 1, 0, 231},  {MON_JUMPER, 0, 0, 0, 1, 232},
        {MON_JUMPER, 0, 0, 0, 2, 233},
        {MON_BOBBER, -1, 0, 0, 0, 220},  {MON_BOBBER, -1, 8, 0, 0, 221},  {MON_BOBBER, 1, 31, 0, 0, 223},
        {MON_RUNNER, 1, 0, 0, 0, 78},   {MON_RUNNER, -1, 0, 0, 0, 77},  {MON_RUNNER, 0, 0, 0, 0, 78},
        {MON_BIG_CHICKEN, 0, 0, 0, 0, 78},   {MON_BIG_CHICKEN, -1, 0, 0, 0, 77},
        {12, -1, 0, 0, 0, 20},  {MON_NONE, -1, 0, 0, 0, 20},
    };
    for (const PictureCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " dx " << c.dx << " tick " << c.tick
                                        << " aux " << c.aux << " frame " << c.frame);
        only(c.kind, c.dx, c.tick, c.aux, c.frame);
        clearScreen();
        // Neither updateMonsters nor animateActors runs here, so the picture comes from exactly
        // the state in the row.
        drawMonsters();
        EXPECT_EQ(pictureAt(100, 50), c.picture);
        // This is the opposite corner of the 16 x 16 picture: 100 + 15 and 50 + 15.
        EXPECT_EQ(pictureAt(115, 65), c.picture);
    }
}

TEST_F(Drawing, LaterEntriesCoverEarlierOnesAndFreeEntriesAreSkipped) {
    step = 0;
    monst[0] = Monster{50, 60, 60, -1, 0, 3, 0, 3, 0, 1, 1, 0};
    monst[1] = Monster{58, 60, 60, -1, 0, 3, 0, 2, 0, 1, 0, 0};
    monst[2] = Monster{50, 100, 100, -1, 0, 3, 0, 9, 0, 0, 0, 0};  // free
    drawMonsters();
    EXPECT_EQ(pictureAt(50, 60), 33);
    EXPECT_EQ(pictureAt(58, 60), 13);
    // The last pixel of entry 0, at 50 + 15 and 60 + 15, also lies inside entry 1, which covers x
    // 58 to 73, so the later entry must win.
    EXPECT_EQ(pictureAt(65, 75), 13);
    EXPECT_EQ(pictureAt(50, 100), -1);
}

TEST_F(Drawing, ACalmChickenHopsOnePixelForFiveFramesInAHundred) {
    floorMap(40);
    startMonster(200, 208, MON_CHICKEN);
    hero.x = -5000;  // far to the left: stays calm
    std::vector<int> upFrames;
    for (int n = 1; n <= 300; n++) {
        updateMonsters(&hero);
        animateActors();
    drawMonsters();
        ASSERT_EQ(monst[0].aux, 0);
        if (monst[0].y != 208) {
            ASSERT_EQ(monst[0].y, 207);
            upFrames.push_back(n);
        }
    }
    // The raised spells start 105 frames apart, 100 on the ground and 5 up, so a third would start
    // at frame 310, after the loop has ended.
    EXPECT_EQ(upFrames, (std::vector<int>{100, 101, 102, 103, 104, 205, 206, 207, 208, 209}));
    // The picture is drawn at the raised y.
    monst[0].tick = 100;
    // Back on the ground at a tick inside the raised spell, the chicken must be lifted to 207
    // without another updateMonsters.
    monst[0].y = 208;
    clearScreen();
    animateActors();
    drawMonsters();
    EXPECT_EQ(pictureAt(200, 207), 77);
}

TEST_F(Drawing, AnAlarmedChickenRunsOnItsOwnOnTheNextShownFrameAfter85) {
    floorMap(40);
    startMonster(200, 207, MON_CHICKEN);
    // The chicken starts one pixel above its home height, as if caught in mid-hop, so the final y
    // of 208 proves that fleeing puts it back on the ground.
    monst[0].homeY = 208;
    hero.x = 130;  // 70 to its left: alarmed, not caught up with
    updateMonsters(&hero);
    ASSERT_EQ(monst[0].aux, 1);
    // The first update only raised the alarm. These 84 rounds bring the tick to 84, the last value
    // before the limit.
    for (int n = 1; n < 85; n++) {
        updateMonsters(&hero);
        animateActors();
    drawMonsters();
    }
    EXPECT_EQ(monst[0].aux, 1);
    EXPECT_EQ(monst[0].tick, 84);
    // Frames computed but not shown do not fire it; the next shown one does.
    updateMonsters(&hero);
    updateMonsters(&hero);
    EXPECT_EQ(monst[0].aux, 1);
    clearScreen();
    animateActors();
    drawMonsters();
    EXPECT_EQ(monst[0].aux, 3);
    // The hero stands on the left, so the positive dx carries the chicken away from him.
    EXPECT_EQ(monst[0].dx, 3);
    EXPECT_EQ(monst[0].tick, 0);
    EXPECT_EQ(monst[0].y, 208);
    EXPECT_EQ(pictureAt(200, 208), 78);
}

TEST_F(Drawing, TheBigChickenUsesTheBossSheet) {
    bossMonster.dx = 1;
    bossMonster.frame = 0;
    bossMonster.life = 0;
    struct { int frame, colour; } cases[] = {{1, 1001}, {2, 1002}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        only(11, 0, 0, 0, c.frame);
        // Reset for each case, so the check for 1 below shows a single advance per shown frame.
        // The colour differs between the cases although this counter runs the same, so it follows
        // the monster's own frame.
        bossMonster.frame = 0;
        clearScreen();
        animateActors();
    drawMonsters();
        // 8 left of and 16 above the monster, 32 x 32.
        EXPECT_EQ(pixel(92, 34), (Uint32)c.colour);
        EXPECT_EQ(pixel(123, 65), (Uint32)c.colour);
        // One pixel beyond the far corner, since 92 + 32 = 124 and 34 + 32 = 66.
        EXPECT_EQ(pixel(124, 66), 0u);
        EXPECT_EQ(bossMonster.frame, 1);
    }
}

TEST_F(Drawing, PlatformsAlternateTheirPictureEveryEightShownFrames) {
    step = 16;
    platforms[0] = Platform{116, 40, 1, 0};
    pcount = 1;
    std::vector<int> shown;
    for (int n = 0; n < 17; n++) {
        clearScreen();
        animateActors();
        drawPlatforms();
        shown.push_back(pictureAt(100, 40));
    }
    std::vector<int> expected;
    // Counting starts at 1 because animateActors advances the frame before the platform is drawn.
    // Frames 1 to 7 show 66, 8 to 15 show 86, and 16 and 17 show 66 again.
    for (int n = 1; n <= 17; n++)
        expected.push_back((n & 15) <= 7 ? 66 : 86);
    EXPECT_EQ(shown, expected);
    // The counter wraps at 16, so 17 shown frames leave it at 1.
    EXPECT_EQ(platforms[0].frame, 1);
}

}  // namespace
