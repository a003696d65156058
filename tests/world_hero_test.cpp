// world_hero_test.cpp -- the hero's movement, level blocks, digestion, deaths and scrolling,
// driven frame by frame on small maps
#include "world_fixture.h"

#include "case_names.h"

// Sound numbers of the effect table.
enum { JUMP = 0, KLONK = 1, BELLYNOISE = 7, FART = 8, FOODOVERKILL = 13, LANDING = 18,
       SPIKEDEAD = 20, FALLINTOHOLE = 22, CLOSEDOOR = 6, OPENDOOR = 5, LADDERCLIMB = 25 };

// A flat floor: the hero stands at y 192 (row 12) on rows 13-14.
static const std::vector<std::string> kFloor40 = {
    "........................................",
    "########################################",
    "########################################",
};

// The plain tests share this empty subclass. Each value-parameterised group needs its own fixture
// class because googletest binds one parameter type to one suite.
class HeroTest : public WorldTest {};

// The table follows from a vertical speed that starts at -18, grows by 1 a frame and moves the
// hero by speed >> 2. So -18 and -17 give -5, -16 to -13 give -4, and so on to -1, then 0 to 3
// give the four hanging frames. The rise is 2*5 + 4*4 + 4*3 + 4*2 + 4*1 = 50 pixels.
TEST_F(HeroTest, JumpArcRisesFiftyPixelsInEighteenFramesThenHangsFour) {
    map(kFloor40);
    place(64, 192);
    settle();
    ASSERT_EQ(hero.y, 192);
    const int expected[22] = {-5, -5, -4, -4, -4, -4, -3, -3, -3, -3, -2, -2, -2, -2, -1, -1, -1, -1,
                              0, 0, 0, 0};
    // Read after settle(), so that only the 22 frames of the loop are charged below.
    int startEnergy = energyLeft;
    for (int k = 0; k < 22; k++) {
        int y = hero.y;
        frame(0, 0, 0, 1, 0);
        EXPECT_EQ(hero.y - y, expected[k]) << "frame " << k + 1;
        EXPECT_EQ(hero.speed, 4) << "frame " << k + 1;
    }
    EXPECT_EQ(hero.y, 192 - 50);
    EXPECT_EQ(startEnergy - energyLeft, 80 + 22 * 20);   // one jump, then idle frames
    // falls back and lands aligned; the held key does not jump again
    frames(60, 0, 0, 0, 1, 0);
    EXPECT_EQ(hero.y, 192);
    // A hero resting on ground has vy 8, not 0. Tests that place the hero without settle() often
    // set 8 by hand for this reason, and a hero who loses the ground sinks by 8 >> 2 = 2 pixels in
    // the next frame.
    EXPECT_EQ(hero.vy, 8);
    EXPECT_EQ(hero.jumpHeld, 1);
    // One frame without the key clears jumpHeld. Only then does the next press count as a new
    // jump.
    frame(0, 0, 0, 0, 0);
    EXPECT_EQ(hero.jumpHeld, 0);
    frame(0, 0, 0, 1, 0);
    EXPECT_EQ(hero.y, 192 - 5);
}

// Positions are kept in half pixels: walking adds 3 a frame (1.5 pixels), jumping adds 4. The
// speed of 4 takes effect in the frame after take-off, so x is sampled after the first frame.
TEST_F(HeroTest, JumpMovesTwoPixelsPerFrameSideways) {
    map(kFloor40);
    place(64, 192);
    settle();
    frame(0, 1, 0, 1, 0);                 // the first frame still walks at 3 half pixels
    int x = hero.x;
    frame(0, 1, 0, 1, 0);
    EXPECT_EQ(hero.x - x, 2);
}

// The glide keeps the walking speed until a multiple of 16. From 2 * 37 = 74 half pixels the hero
// passes 77, 80, 83, 86, 89, 92 and 95, which read as x 38, 40, 41, 43, 44, 46 and 47. The next
// step would reach 98 and is cut to 96, which is x 48.
TEST_F(HeroTest, ReleasedKeyGlidesToTheNextCellBoundary) {
    map(kFloor40);
    place(37, 192);
    settle();
    // Stands in for a right key that was held until just now. Without a remembered direction there
    // is nothing to glide towards.
    last_right = 1;
    const int path[] = {38, 40, 41, 43, 44, 46, 47, 48, 48, 48};
    for (int expected : path) {
        frame(0, 0, 0, 0, 0);
        EXPECT_EQ(hero.x, expected);
    }
    // x alone would hide a leftover half pixel, since 96 and 97 both read as 48.
    EXPECT_EQ(hero.xHalf, 96);
}

// Three frames of glide bring the hero to x 41, still short of the boundary at 48, so the left key
// arrives in the middle of the movement.
TEST_F(HeroTest, PressingLeftDuringTheGlideTurnsAtOnce) {
    map(kFloor40);
    place(37, 192);
    settle();
    last_right = 1;
    frames(3, 0, 0, 0, 0, 0);
    int x = hero.x;
    frame(1, 0, 0, 0, 0);
    EXPECT_LT(hero.x, x);
    EXPECT_EQ(last_right, 0);
    EXPECT_EQ(last_left, 1);
}

struct WallCase {
    int startX;
    int dir;        // +1 right, -1 left
    // Left edge of the hero's 16 pixel wide box: 192 - 16 = 176 at the right wall, 48 + 16 = 64 at
    // the left one.
    int expectX;    // flush against the wall
};

// googletest finds PrintTo through the argument's type and uses it to describe the parameter, in
// place of a dump of the struct's bytes.
inline void PrintTo(const WallCase &c, std::ostream *os) {
    *os << "from " << c.startX << (c.dir > 0 ? " right" : " left") << " stops at " << c.expectX;
}
class HeroWallTest : public WorldTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(HeroWallTest, WalkingIntoAWallEndsFlushAndNeverEntersIt) {
    // walls at columns 3 (x 48-63) and 12 (x 192-207)
    map({"...#........#...........",
         "...#........#...........",
         "########################",
         "########################"});
    // map() puts the last string at row 14 and counts upwards, so these four strings are rows 11
    // to 14 and the hero at y 192 stands in row 12, between the walls.
    WallCase c = GetParam();
    place(c.startX, 192);
    settle();
    for (int k = 0; k < 120; k++) {
        frame(c.dir < 0, c.dir > 0, 0, 0, 0);
        // Checked in each frame, not just at the end, so that a hero who enters the wall for one
        // frame and is pushed out again still fails the test.
        ASSERT_GE(hero.x, 64) << "frame " << k;
        ASSERT_LE(hero.x, 176) << "frame " << k;
    }
    EXPECT_EQ(hero.x, c.expectX);
    // The start at 175 shows why this is needed: 350 + 3 = 353 half pixels already reads as x 176,
    // yet the hero is flush only at 352.
    EXPECT_EQ(hero.xHalf, 2 * c.expectX);
}

// The starts cover a long walk, a last step that would overshoot, a last step that ends half a
// pixel off, and a hero who already touches the wall.
INSTANTIATE_TEST_SUITE_P(Walls, HeroWallTest, ::testing::Values(
    WallCase{100, +1, 176}, WallCase{171, +1, 176}, WallCase{175, +1, 176}, WallCase{176, +1, 176},
    WallCase{150, -1, 64}, WallCase{66, -1, 64}, WallCase{64, -1, 64}), caseNameOf<WallCase>);

TEST_F(HeroTest, LeftScreenEdgeStopsTheHeroAndTheMapStartSnapsItBack) {
    map(kFloor40);
    // Starting with the view scrolled lets the test meet both limits in one walk: first the moving
    // screen edge, then the start of the map.
    step = 64;
    place(70, 192);
    settle();
    for (int k = 0; k < 200; k++) {
        frame(1, 0, 0, 0, 0);
        ASSERT_GE(hero.x, -1);
        // The hero may stick out one pixel to the left of the screen while walking, at the map's
        // start too. The final checks demand that this pixel is gone once the view stands at 0.
        ASSERT_GE(hero.x, step - 1);
    }
    EXPECT_EQ(step, 0);
    EXPECT_EQ(hero.x, 0);
}

struct LandingCase {
    int startY;
    int speed;
    // Boost frames left when the fall starts. The value 300 outlasts the loop of 200 frames, so
    // that case lands while still boosted.
    int boost;
    int heard;
};

inline void PrintTo(const LandingCase &c, std::ostream *os) {
    *os << "from y " << c.startY << " speed " << c.speed << " boost " << c.boost << (c.heard ? " heard" : " silent");
}
class HeroLandingTest : public WorldTest, public ::testing::WithParamInterface<LandingCase> {};

// The sound depends on the length of the fall, on speed 4 and on the absence of a boost. Each
// silent case breaks one of these conditions and keeps the other two.
TEST_P(HeroLandingTest, LandingSoundNeedsALongFastFallWithoutBoost) {
    if (!soundsLoaded())
        GTEST_SKIP() << "no effects loaded";
    map(kFloor40);
    LandingCase c = GetParam();
    place(64, c.startY);
    hero.vy = 8;
    hero.speed = c.speed;
    hero.boostTimer = c.boost;
    int landed = 0;
    for (int k = 0; k < 200 && !landed; k++) {
        // Cleared before each frame, so that heard() after the loop tells only about the frame of
        // the landing.
        silence();
        int y = hero.y;
        frame(0, 0, 0, 0, 0);
        // A fall counter back at 0 after a frame that began above the floor marks the landing. The
        // loop stops there, before another frame can clear the sound.
        if (hero.fallTicks == 0 && y != 192)
            landed = 1;
        // Put back after each frame, so that the case's speed is the one in force when the hero
        // touches the floor, whatever the frame did to it.
        hero.speed = c.boost ? 4 : c.speed;
    }
    ASSERT_TRUE(landed);
    EXPECT_EQ(hero.y, 192);
    EXPECT_EQ(heard(LANDING), c.heard);
}

INSTANTIATE_TEST_SUITE_P(Falls, HeroLandingTest, ::testing::Values(
    LandingCase{-16, 4, 0, 1},     // 208 pixels at speed 4: more than 50 frames
    LandingCase{-16, 3, 0, 0},     // a plain walk off a ledge lands silently
    LandingCase{100, 4, 0, 0},     // a short fall
    LandingCase{-16, 4, 300, 0}),  // boosted
    caseNameOf<LandingCase>);

// The arguments of frame() are left, right, up, jump and crawl; frames() takes the number of
// frames first. At 2 pixels a frame the 80 pixels from y 192 to 112 need 40 frames, so 60 leave
// room to show that the hero stops at the top.
TEST_F(HeroTest, LadderClimbsTwoPixelsAFrameAndEndsOnItsTop) {
    // ladder at column 5, rows 8-12
    map({".....H.........",
         ".....H.........",
         ".....H.........",
         ".....H.........",
         ".....H.........",
         "###############",
         "###############"});
    place(80, 192);
    settle();
    int y = hero.y;
    frame(0, 0, 1, 0, 0);
    EXPECT_EQ(hero.y, y - 2);
    // Zero vertical speed marks a hero who hangs on the ladder. Once he stands on its top cell the
    // value is 8 again, as on solid ground.
    EXPECT_EQ(hero.vy, 0);
    frames(60, 0, 0, 1, 0, 0);
    // Row 8 begins at y 128 and the hero is 16 pixels high, so his top edge is at 112.
    EXPECT_EQ(hero.y, 112);          // standing on the ladder's top cell (row 8)
    EXPECT_EQ(hero.vy, 8);
    // down again with the crawl key, onto the floor
    frames(60, 0, 0, 0, 0, 1);
    EXPECT_EQ(hero.y, 192);
    EXPECT_EQ(hero.sprite >= 1 && hero.sprite <= 4, true);
}

// On a ladder the jump key climbs 2 pixels a frame like the up key, but a new press still costs
// the 80 of a jump. Holding the key costs only the 20 of an ordinary frame.
TEST_F(HeroTest, JumpOnALadderClimbsSilentlyAndCostsOncePerPress) {
    map({".....H.........",
         ".....H.........",
         ".....H.........",
         ".....H.........",
         ".....H.........",
         "###############",
         "###############"});
    place(80, 160);
    // Puts the hero in the climbing state by hand, so that the first frame already counts as a
    // climb and not as a fall.
    hero.vy = 0;
    silence();
    int e = energyLeft;
    frame(0, 0, 0, 1, 0);
    EXPECT_EQ(hero.y, 158);
    EXPECT_EQ(e - energyLeft, 80 + 20);
    EXPECT_EQ(heard(JUMP), 0);
    e = energyLeft;
    frame(0, 0, 0, 1, 0);
    EXPECT_EQ(hero.y, 156);
    EXPECT_EQ(e - energyLeft, 20);
}

// The block sits in row 11, directly above the head. The press is not used up: jumpHeld stays 0
// and only the 20 of an idle frame are paid.
TEST_F(HeroTest, JumpUnderASolidBlockIsRefusedWithoutCharge) {
    map({".....=.........",
         "...............",
         "###############",
         "###############"});
    place(80, 192);
    settle();
    int e = energyLeft;
    frame(0, 0, 0, 1, 0);
    EXPECT_EQ(hero.y, 192);
    EXPECT_EQ(e - energyLeft, 20);
    EXPECT_EQ(hero.jumpHeld, 0);
}

struct BumpCase {
    char block;     // legend character at row 9 above the hero
    int anim;       // effect started at the cell, 0 none
    int points;
};

inline void PrintTo(const BumpCase &c, std::ostream *os) {
    *os << "block " << (isalnum((unsigned char)c.block) ? std::string(1, c.block) : std::to_string((int)c.block))
        << " effect " << c.anim << " points " << c.points;
}
class HeroBumpTest : public WorldTest, public ::testing::WithParamInterface<BumpCase> {};

// Row 9 covers y 144 to 159, so the hero's head meets it after a rise of 32 of the 50 pixels a
// jump can reach.
TEST_P(HeroBumpTest, HeadBumpStartsTheBlocksEffect) {
    BumpCase c = GetParam();
    std::string row9 = ".....";
    row9 += c.block;
    row9 += ".........";
    map({row9, "...............", "...............", "...............",
         "###############", "###############"});
    place(80, 192);
    settle();
    silence();
    int bumpedAt = -1;
    for (int k = 0; k < 20 && bumpedAt < 0; k++) {
        // walk() is called directly because frame() would also advance the effects, and the check
        // below wants the effect as the bump started it.
        walk(&hero, 0, 0, 0, 1, 0, step, nullptr, 0);   // no effect update: see the fresh effect
        // A bump sets the vertical speed to 8 at once. An undisturbed jump starts at -18 and gains
        // 1 a frame, so within these 20 frames it gets no further than 2 and cannot be mistaken
        // for a bump.
        if (hero.vy == 8 && hero.y < 192)
            bumpedAt = k;
    }
    ASSERT_GE(bumpedAt, 0) << "no bump";
    EXPECT_EQ(hero.y, 160);                 // pushed down to the cell boundary under the block
    EXPECT_EQ(animAt(80, 144), c.anim);
    EXPECT_EQ(score, c.points);
    if (soundsLoaded()) {
        // The knock belongs to blocks that react. Plain ground ('#') stops the head without effect
        // and without sound.
        EXPECT_EQ(heard(KLONK), c.anim != 0);
    }
}

// Only '$' pays a point; the other blocks differ in the effect they start.
INSTANTIATE_TEST_SUITE_P(Blocks, HeroBumpTest, ::testing::Values(
    BumpCase{'$', 1, 1}, BumpCase{'%', 5, 0}, BumpCase{'>', 9, 0}, BumpCase{'D', 10, 0},
    BumpCase{'?', 11, 0}, BumpCase{'G', 12, 0}, BumpCase{'#', 0, 0}), caseNameOf<BumpCase>);

TEST_F(HeroTest, CrumblingGroundCracksUnderTheCentreOrUnderAFootOverAGap) {
    // row 13: crumbling ground at columns 3, 4 and 6, a gap at 5, solid from 7 on
    map({"...............", "###**.*########", "###############"});
    // The centre is at x + 8. For 72 it is 80, column 5, the gap, so the left foot decides: 72 /
    // 16 = column 4. For 104 it is 112, column 7, which is solid, so column 6 stays whole although
    // the left foot rests on it.
    struct { int x; int cellX; int anim; } cases[] = {
        {48, 48, 2},     // centre over column 3
        {72, 64, 2},     // centre over the gap: the left foot's cell cracks
        {104, 96, 0},    // centre over solid ground: the feet are not tested
        {88, 96, 2},     // centre over column 6
    };
    for (auto &c : cases) {
        // The cases share one map, so a crack left over from an earlier case has to go before the
        // next one is checked.
        killAnims();
        place(c.x, 192);
        hero.vy = 8;
        walk(&hero, 0, 0, 0, 0, 0, step, nullptr, 0);
        EXPECT_EQ(animAt(c.cellX, 208), c.anim) << "x " << c.x;
    }
}

struct SpikeCase {
    int x;
    int boost;
    // 1 if the frame must start the spike death, 0 if the hero must stay alive.
    int dies;
};

inline void PrintTo(const SpikeCase &c, std::ostream *os) {
    *os << "at x " << c.x << " boost " << c.boost << (c.dies ? " dies" : " lives");
}
class HeroSpikeTest : public WorldTest, public ::testing::WithParamInterface<SpikeCase> {};

// Only the hero's columns x + 2 to x + 13 count. At 82 the last one is 95, just left of the trap,
// and at 83 it is 96. At 109 the first one is 111, still on the trap, and at 110 it is 112.
TEST_P(HeroSpikeTest, SpikesKillThroughTheInnerBoxOnlyAndNotWhileBoosted) {
    // a spike trap at column 6 (x 96-111) on the hero's row
    map({"......^........", "###############", "###############"});
    SpikeCase c = GetParam();
    place(c.x, 192);
    hero.vy = 8;
    hero.boostTimer = c.boost;
    silence();
    frame(0, 0, 0, 0, 0);
    EXPECT_EQ(hero.dying, c.dies ? 3 : 0);
    if (c.dies) {
        // The same pair, dying 3 and a wait of 20, that killFigure() sets for cause 0 in the table
        // of causes.
        EXPECT_EQ(hero.waitTicks, 20);
        if (soundsLoaded()) {
            EXPECT_TRUE(heard(SPIKEDEAD));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inset, HeroSpikeTest, ::testing::Values(
    SpikeCase{82, 0, 0}, SpikeCase{83, 0, 1}, SpikeCase{96, 0, 1}, SpikeCase{109, 0, 1},
    SpikeCase{110, 0, 0}, SpikeCase{96, 100, 0},
    SpikeCase{96, 1, 1}),    // the boost runs out in this very frame
    caseNameOf<SpikeCase>);

// The gates are in columns 3 and 4, x 48 to 79. Each closes when the hero's left edge has passed
// its right edge, which is 64 for the first and 80 for the second.
TEST_F(HeroTest, GatesCloseBehindTheHeroOneAfterTheOther) {
    map({"...gg..........", "###############", "###############"});
    place(16, 192);
    settle();
    int closedFirstAt = -1, closedSecondAt = -1;
    for (int k = 0; k < 80; k++) {
        // walk() and updateAnims() are called separately, so that a closing effect is seen in the
        // frame that starts it. At 1.5 pixels a frame the position may overshoot the edge, hence
        // the two pixel windows below.
        walk(&hero, 0, 1, 0, 0, 0, step, nullptr, 0);
        if (closedFirstAt < 0 && animAt(48, 192) == 6)
            closedFirstAt = hero.x;
        if (closedSecondAt < 0 && animAt(64, 192) == 6)
            closedSecondAt = hero.x;
        updateAnims();
    }
    EXPECT_GE(closedFirstAt, 64);   // closed once the hero stands in the second gate
    EXPECT_LT(closedFirstAt, 66);
    EXPECT_GE(closedSecondAt, 80);  // closed once the hero left it
    EXPECT_LT(closedSecondAt, 82);
    // The finished closing effect leaves block 69 in the cell, and that block stops the hero on
    // his way back.
    EXPECT_EQ(at(3, 12), 69);
    EXPECT_EQ(at(4, 12), 69);
    // no way back
    frames(60, 1, 0, 0, 0, 0);
    // From about x 136, sixty frames to the left would carry him to about 46. He stops at 80,
    // flush with the second gate.
    EXPECT_EQ(hero.x, 80);
}

// Twenty doughnuts in a row are eaten one by one, and the state is recorded in the frame in which
// the belly count changes. The index into seen is that count, so the array has 21 entries and
// entry 0 stays unused.
TEST_F(HeroTest, DigestionWarnsAtSixteenFartsAtEighteenAndKillsAtTwenty) {
    map({".dddddddddddddddddddd.........", "##############################",
         "##############################"});
    place(0, 192);
    settle();
    struct Seen { int t2go, fart, dying, poo, belly, fartSound, overkill; } seen[21] = {};
    int last = 0;
    for (int k = 0; k < 400 && !hero.dying; k++) {
        silence();
        frame(0, 1, 0, 0, 0);
        if (hero.starsEaten != last) {
            last = hero.starsEaten;
            seen[last] = {t2go, hero.toiletState, hero.dying, pooAction, heard(BELLYNOISE),
                          heard(FART), heard(FOODOVERKILL)};
        }
    }
    ASSERT_EQ(last, 20);
    EXPECT_EQ(seen[15].t2go, 0);
    EXPECT_EQ(seen[16].t2go, 120);
    EXPECT_EQ(seen[18].fart, 1);
    // The next doughnut is 16 pixels on, about 11 frames of walking, while the fart lasts 48. It
    // is therefore still running at the nineteenth.
    EXPECT_EQ(seen[19].fart, 1);
    EXPECT_EQ(seen[20].dying, 1);
    // Dying 1, the emptied message and pooAction 1 are together what killFigure() sets for cause
    // -3.
    EXPECT_EQ(seen[20].poo, 1);
    EXPECT_STREQ(messageString, "");
    // Twenty doughnuts at 10 points each.
    EXPECT_EQ(score, 200);
    if (soundsLoaded()) {
        EXPECT_EQ(seen[16].belly, 1);
        EXPECT_EQ(seen[17].belly, 0);
        EXPECT_EQ(seen[18].fartSound, 1);
        EXPECT_EQ(seen[20].overkill, 1);
    }
}

// The picture changes every 16 frames: 251 for k 1 to 15, 252 for 16 to 31, 253 for 32 to 47.
// Frame 48 ends the state and shows 241 in the same call.
TEST_F(HeroTest, FartAnimationEndsAfterFortyEightFramesOnTheFullBelliedPicture) {
    map(kFloor40);
    place(64, 192);
    settle();
    hero.starsEaten = 18;
    hero.toiletState = 1;
    hero.toiletTicks = 0;
    for (int k = 1; k <= 47; k++) {
        frame(0, 1, 0, 0, 0);
        ASSERT_EQ(hero.toiletState, 1) << k;
        EXPECT_EQ(hero.sprite, 251 + (k >> 4));
    }
    frame(0, 1, 0, 0, 0);
    EXPECT_EQ(hero.toiletState, 0);
    EXPECT_EQ(hero.sprite, 241);
}

TEST_F(HeroTest, ToiletVisitLastsOneHundredNinetyTwoFramesAndEmptiesTheBelly) {
    map({".....T.........", "###############", "###############"});
    place(64, 192);
    settle();
    // Any belly above 0 would do; with an empty one the toilet is ignored and the visit would
    // never start.
    hero.starsEaten = 10;
    int sat = -1;
    for (int k = 0; k < 40 && sat < 0; k++) {
        frame(0, 1, 0, 0, 0);
        if (hero.toiletState == 2)
            sat = k;
    }
    ASSERT_GE(sat, 0);
    EXPECT_EQ(hero.x, 80);
    EXPECT_EQ(hero.starsEaten, 0);
    EXPECT_EQ(hero.toiletTicks, 1);   // the visit starts in the frame of sitting down
    // Taken after the frame of sitting down, so the comparison below covers only frames spent on
    // the toilet, and those cost nothing.
    int e = energyLeft;
    // This counter hides the fixture's frames() for the rest of the test, so single frame() calls
    // are used from here on. It starts at 1 because the frame of sitting down is part of the
    // visit.
    int frames = 1;
    while (hero.toiletState == 2 && frames < 400) {
        frame(1, 0, 0, 1, 0);         // input is ignored on the toilet
        frames++;
        EXPECT_EQ(hero.x, 80);
    }
    EXPECT_EQ(frames, 192);
    EXPECT_EQ(energyLeft, e);
    EXPECT_EQ(hero.starsEaten, 0);
}

// The first extra life raises the count from 98 to 99. The second is taken out of the map as well
// but leaves the count at 99.
TEST_F(HeroTest, ExtraLifeAtNinetyNineVanishesWithoutALife) {
    map({".....L...L.....", "###############", "###############"});
    place(64, 192);
    settle();
    lives = 98;
    frames(80, 0, 1, 0, 0, 0);
    EXPECT_EQ(lives, 99);
    EXPECT_EQ(at(5, 12), 0);
    EXPECT_EQ(at(9, 12), 0);
}

// A doughnut is worth 10, so the first would lead to 100005 and is cut to 99999. The other two
// must not move the score from there.
TEST_F(HeroTest, FoodNearTheCapLeavesTheScoreAtTheCap) {
    map({".....ddd.......", "###############", "###############"});
    place(64, 192);
    settle();
    score = 99995;
    frames(60, 0, 1, 0, 0, 0);
    EXPECT_EQ(score, 99999);
}

TEST_F(HeroTest, HoleSoundOncePastTwoTwentyFourAndDeathPastTwoSixty) {
    map({"...............", "#####.#########", "#####.#########"});
    place(80, 192);
    // -2 means that no sound has been noted yet. It has to differ from -1, which is the hero's own
    // value for no death sound.
    int channel = -2;
    for (int k = 0; k < 200 && !hero.dying; k++) {
        frame(0, 0, 0, 0, 0);
        if (hero.y <= 224) {
            EXPECT_EQ(hero.deathSound, -1);
        }
        if (channel == -2 && hero.deathSound != -1)
            channel = hero.deathSound;
        // Once set, the channel must not change, which shows that the sound is not started again
        // in later frames of the fall.
        if (channel != -2) {
            EXPECT_EQ(hero.deathSound, channel);
        }
    }
    EXPECT_EQ(hero.dying, 1);
    EXPECT_GT(hero.y, 260);
    if (soundsLoaded()) {
        EXPECT_GE(channel, 0);
    }
    // and floats back up
    int y = hero.y;
    frames(100, 0, 0, 0, 0, 0);
    EXPECT_LT(hero.y, y);
}

struct DeathCase {
    int cause;
    int dying;
    int wait;
    const char *message;
    int poo;
    // The length follows from the death animation and not from the wait: dying 2 and dying 3 both
    // last 49 calls although their waits are 160 and 20.
    int framesToGo;    // walk calls until active becomes 0
};
inline void PrintTo(const DeathCase &c, std::ostream *os) { *os << "cause " << c.cause; }

class HeroDeathTest : public WorldTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(HeroDeathTest, CausesPickAnimationWaitAndMessage) {
    map(kFloor40);
    place(64, 192);
    // A known text shows which causes leave the message alone ("BEFORE") and which replace it, be
    // it with an empty one.
    strcpy(messageString, "BEFORE");
    DeathCase c = GetParam();
    killFigure(&hero, c.cause);
    killFigure(&hero, 14);                // a second death in the same frame changes nothing
    EXPECT_EQ(hero.dying, c.dying);
    EXPECT_EQ(hero.waitTicks, c.wait);
    EXPECT_STREQ(messageString, c.message);
    EXPECT_EQ(pooAction, c.poo);
    int n = 0;
    // The limit of 1000 keeps the test from hanging if active is never cleared.
    while (hero.active && n < 1000) {
        walk(&hero, 0, 0, 0, 0, 0, step, nullptr, 0);
        n++;
    }
    EXPECT_EQ(n, c.framesToGo);
}

INSTANTIATE_TEST_SUITE_P(Causes, HeroDeathTest, ::testing::Values(
    DeathCase{0, 3, 20, "BEFORE", 0, 49},
    DeathCase{2, 2, 160, "OUCH!", 0, 49},
    DeathCase{-1, 4, 0, "BEFORE", 0, 129},
    DeathCase{-3, 1, 0, "", 1, 152},
    DeathCase{65, 1, 0, "GOODBYE", 0, 152},
    DeathCase{-7, 1, 0, "BEFORE", 0, 152}), caseNameOf<DeathCase>);

// Removal starts no death: dying stays 0 and the speed survives. Code that wants the hero gone
// without an animation relies on this.
TEST_F(HeroTest, RemovingTheHeroClearsOnlyActiveAndWait) {
    map(kFloor40);
    place(64, 192);
    hero.waitTicks = 7;
    hero.speed = 2;
    killFigure(&hero, KILL_REMOVE);
    EXPECT_EQ(hero.active, 0);
    EXPECT_EQ(hero.waitTicks, 0);
    EXPECT_EQ(hero.speed, 2);
    EXPECT_EQ(hero.dying, 0);
}

// The ladder covers x 80 to 95. At 84 the right probe, x + 11, is on 95, and at 85 it is on 96 and
// misses. At 70 that probe is on the ladder, at 81, so it is the left one that refuses.
TEST_F(HeroTest, OnLadderNeedsBothProbeColumnsOnTheLadder) {
    map({".....H.........", "###############", "###############"});
    struct { int x; int on; } cases[] = {{80, 1}, {76, 1}, {84, 1}, {70, 0}, {85, 0}};
    for (auto &c : cases) {
        place(c.x, 192);
        EXPECT_EQ(onLadder(&hero, 0), c.on) << "x " << c.x;
    }
}

TEST_F(HeroTest, RisingPlatformCarriesTheHeroAndCrushesItUnderACeiling) {
    // an open shaft at column 5 with a ceiling block at row 6
    map({".....=.........", "...............", "...............", "...............",
         "...............", "...............", "...............", "...............",
         "#####.#########"});
    // The platform starts at y 160 and moves up. The hero at 144 stands exactly on it, as his box
    // is 16 pixels high.
    platforms[0] = {80, 160, -1, 0};
    pcount = 1;
    place(80, 144);
    hero.vy = 8;
    int carried = 0;
    for (int k = 0; k < 200 && !hero.dying; k++) {
        // The platforms move before the hero in each round, so that the check below compares both
        // after the same step.
        updatePlatforms(&hero);
        walk(&hero, 0, 0, 0, 0, 0, step, nullptr, 0);
        if (!hero.dying && hero.platform == 0) {
            carried++;
            EXPECT_EQ(hero.y, platforms[0].y - 16);
        }
    }
    EXPECT_GT(carried, 20);
    EXPECT_EQ(hero.dying, 2);
    EXPECT_STREQ(messageString, "OUCH!");
    // Row 6 ends at y 111, so 112 is the highest place where the hero still fits under the
    // ceiling.
    EXPECT_EQ(hero.y, 112);               // squashed with the ceiling row just above the head
}

TEST_F(HeroTest, SinkingPlatformSetsTheHeroDownOnTheGroundItPasses) {
    // the hero straddles the shaft (column 5) and the ledge (column 6, top at row 11)
    map({"...............", "...............", "......#########", "......#########",
         "......#########", "#####.#########"});
    platforms[0] = {80, 112, 1, 0};
    pcount = 1;
    place(88, 96);
    hero.vy = 8;
    int steppedOffAt = -1;
    for (int k = 0; k < 100 && steppedOffAt < 0; k++) {
        updatePlatforms(&hero);
        // Noted between the two calls, so that the change from platform 0 to -1 is known to happen
        // inside walk() and not in the platform update.
        int riding = hero.platform;
        walk(&hero, 0, 0, 0, 0, 0, step, nullptr, 0);
        if (riding == 0 && hero.platform == -1)
            steppedOffAt = platforms[0].y;
    }
    // The ledge's top is at 11 * 16 = 176. When the platform reaches it, the hero at 176 - 16 =
    // 160 stands on both, and the ground takes him over.
    EXPECT_EQ(steppedOffAt, 176);         // the platform's top passes the ledge's top
    EXPECT_EQ(hero.y, 160);
    EXPECT_EQ(hero.dying, 0);
}

// The map is 1600 pixels wide and 600 frames cover only about 900, so the view does not reach its
// right limit and the distance is governed by the hero alone.
TEST_F(HeroTest, ScrollFollowsTheHeroInsideItsDeadZone) {
    std::vector<std::string> wide(3);
    wide[0] = std::string(100, '.');
    wide[1] = wide[2] = std::string(100, '#');
    map(wide);
    place(64, 192);
    settle();
    for (int k = 0; k < 600; k++) {
        frame(0, 1, 0, 0, 0);
        // The first 200 frames let the hero cross the screen from x 64 and the view catch up with
        // him; only then does the distance have to stay in the band.
        if (k > 200) {
            int d = hero.x - step;
            ASSERT_GE(d, 186) << k;
            ASSERT_LE(d, 193) << k;
        }
    }
    // standing still never re-centres
    frames(30, 0, 0, 0, 0, 0);
    // Sampled after 30 idle frames, when the glide to the cell boundary is over, so any later
    // change would come from the view alone.
    int s = step;
    frames(30, 0, 0, 0, 0, 0);
    EXPECT_EQ(step, s);
}

struct TurnCase {
    int d;          // hero x - step when turning left
    // The hero walks 1.5 pixels a frame. A scroll of 1 lets him drift towards the left edge and a
    // scroll of 2 pushes him back from it, which settles the distance where the two rates meet.
    int scroll;     // step change in the first frame
};

inline void PrintTo(const TurnCase &c, std::ostream *os) { *os << "at " << c.d << " scrolls " << c.scroll; }
class HeroTurnTest : public WorldTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(HeroTurnTest, TurningLeftScrollsOnlyOnceTheHeroIsLeftOfTheMiddle) {
    std::vector<std::string> wide(3);
    wide[0] = std::string(100, '.');
    wide[1] = wide[2] = std::string(100, '#');
    map(wide);
    TurnCase c = GetParam();
    step = 400;
    place(400 + c.d, 192);
    settle();
    frame(1, 0, 0, 0, 0);
    EXPECT_EQ(step - 400, c.scroll);
}

// The change from 1 to 2 pixels lies between the starts at 133 and 131. At 170 the hero is still
// right of the middle, and the view waits.
INSTANTIATE_TEST_SUITE_P(Turns, HeroTurnTest, ::testing::Values(
    TurnCase{150, -1}, TurnCase{170, 0}, TurnCase{100, -2}, TurnCase{133, -1}, TurnCase{131, -2}),
    caseNameOf<TurnCase>);

// The hero is 200 pixels from the left edge of the screen, beyond the band of 186 to 193. While he
// stands the view leaves him there, and his first step makes it catch up at 2 pixels a frame.
TEST_F(HeroTest, AHeroStoppedFarRightScrollsByTwoOnItsNextStep) {
    std::vector<std::string> wide(3);
    wide[0] = std::string(100, '.');
    wide[1] = wide[2] = std::string(100, '#');
    map(wide);
    step = 400;
    place(600, 192);
    settle();
    EXPECT_EQ(step, 400);
    frame(0, 1, 0, 0, 0);
    EXPECT_EQ(step, 402);
}

TEST_F(HeroTest, TheBoostKeepsTheFastSpeedUntilItRunsOut) {
    map(kFloor40);
    place(64, 192);
    settle();
    // One tick goes by in each frame, moving or not: the idle frame uses the first, and two steps
    // use the others.
    hero.boostTimer = 3;
    frame(0, 0, 0, 0, 0);
    EXPECT_EQ(hero.boostTimer, 2);
    EXPECT_EQ(hero.speed, 3);                 // the landing of a standing hero resets it
    int x = hero.x;
    frame(0, 1, 0, 0, 0);
    // The speed field fell back to 3 in the landing, yet the hero covers 4 half pixels, so the
    // running boost sets the pace again when he walks.
    EXPECT_EQ(hero.xHalf - 2 * x, 4);         // boosted: 4 half pixels
    frame(0, 1, 0, 0, 0);
    EXPECT_EQ(hero.boostTimer, 0);
    int h = hero.xHalf;
    frame(0, 1, 0, 0, 0);
    EXPECT_EQ(hero.xHalf - h, 3);
}

// Both cases store the speed after its gain of 1. The hop starts at -7, moves by -7 >> 2 = -2 and
// leaves -6; the jump starts at -18, moves by -5 and leaves -17.
TEST_F(HeroTest, AStompHopsUnlessJumpIsPressedThenItIsAFullJump) {
    const struct { int jump; int vyAfter; int dy; } cases[] = {
        {0, -6, -2},        // the hop: vy -7, moved by -7 >> 2
        {1, -17, -5},       // a fresh jump press: the full jump
    };
    for (auto &c : cases) {
        map(kFloor40);
        place(64, 160);
        hero.vy = 9;        // falling onto a monster
        hero.bounce = 1;
        frame(0, 0, 0, c.jump, 0);
        EXPECT_EQ(hero.vy, c.vyAfter) << "jump " << c.jump;
        EXPECT_EQ(hero.y - 160, c.dy) << "jump " << c.jump;
        // The flag is used up by the one frame, so a single stomp cannot lift the hero twice.
        EXPECT_EQ(hero.bounce, 0);
    }
}

// The ledge ends at x 80. From 64 fourteen frames cover 21 pixels, enough to lose the ground but
// too few to land on row 14.
TEST_F(HeroTest, WalkingOffALedgeFallsTwoPixelsAFrameAtOnce) {
    map({"#####..........", "#####..........", "###############"});
    place(64, 176);
    settle();
    ASSERT_EQ(hero.y, 176);
    frames(14, 0, 1, 0, 0, 0);      // off the ledge at column 5
    int y = hero.y;
    ASSERT_GT(y, 176);
    frame(0, 1, 0, 0, 0);
    EXPECT_EQ(hero.y - y, 2);
}

TEST_F(HeroTest, NothingIsPickedUpAboveTheScreen) {
    // a doughnut in the top row; the hero's centre reaches it while its top is above the screen
    std::vector<std::string> rows(15, "...............");
    rows[0] = ".....d.........";
    rows[14] = "###############";
    map(rows);
    // At y -4 the centre is at 4, inside row 0, so only the rule about the top edge keeps the
    // doughnut from being eaten.
    place(80, -4);
    walk(&hero, 0, 0, 0, 0, 0, step, nullptr, 0);
    ASSERT_LT(hero.y, 0);
    EXPECT_EQ(hero.starsEaten, 0);
    EXPECT_EQ(at(5, 0), 42);
    place(80, 0);
    walk(&hero, 0, 0, 0, 0, 0, step, nullptr, 0);
    EXPECT_EQ(hero.starsEaten, 1);           // inside the screen it is eaten
}

// Unlike a jump under a solid block, this one is paid for and marks the key as held, but the hero
// does not rise and no jump sound is played.
TEST_F(HeroTest, ALadderEndAboveTheHeadStartsAJumpThatIsCancelledAtOnce) {
    // the ladder's lowest cell is above the hero's right half (column 5, row 11)
    map({".....H.........", "...............", "###############", "###############"});
    place(72, 192);
    settle();
    silence();
    int e = energyLeft;
    frame(0, 0, 0, 1, 0);
    EXPECT_EQ(hero.y, 192);
    EXPECT_EQ(hero.jumpHeld, 1);
    EXPECT_EQ(e - energyLeft, 80 + 20);
    EXPECT_EQ(heard(JUMP), 0);
}

// ---- pick-ups, checkpoints and the toilet at their edges ----

struct FullTableCase {
    char item;          // legend character in front of the hero
    int livesGained;    // after two frames
    int starsEaten;     // after two frames
    int energyGained;   // after two frames, net of the two idle frames
};

inline void PrintTo(const FullTableCase &c, std::ostream *os) { *os << "item " << c.item; }
class HeroFullEffectTableTest : public WorldTest, public ::testing::WithParamInterface<FullTableCase> {};

// Taking an item away is the work of its effect. With no free slot the doughnut and the drink
// still act, and they act again in each following frame, while the extra life is granted only
// together with its effect.
TEST_P(HeroFullEffectTableTest, WithAllSixteenEffectsBusyTheItemStaysInTheMap) {
    FullTableCase c = GetParam();
    std::string row = ".....";
    row += c.item;
    row += ".........";
    map({row, "###############", "###############"});
    // sixteen long crack effects far beyond the map's right end
    for (int k = 0; k < kMaxAnims; k++)
        ASSERT_EQ(startAnim(16 * (100 + k), 0, 1), 1);
    place(80, 192);
    hero.vy = 8;
    // Large round starting values make the gain plain and keep it clear of the lower limit: for
    // the drink it is 2 * 3720 less the 2 * 20 that two idle frames cost.
    energyLeft = 100000;
    lives = 3;
    int cell = at(5, 12);
    frames(2, 0, 0, 0, 0, 0);
    EXPECT_EQ(at(5, 12), cell);              // nothing could take the item away
    EXPECT_EQ(lives - 3, c.livesGained);
    EXPECT_EQ(hero.starsEaten, c.starsEaten);
    EXPECT_EQ(energyLeft - 100000, c.energyGained - 2 * 20);
}

INSTANTIATE_TEST_SUITE_P(Items, HeroFullEffectTableTest, ::testing::Values(
    FullTableCase{'L', 0, 0, 0},             // no effect, no life
    FullTableCase{'o', 0, 2, 2 * 3720},      // the drink is drunk again in the next frame
    FullTableCase{'d', 0, 2, 2 * 7440}), caseNameOf<FullTableCase>);

// Touching a checkpoint does two things: it stores the start position, and it starts effect 7
// unless that one is already running in the cell.
TEST_F(HeroTest, ACheckpointTouchedAgainSetsTheStartButKeepsItsRisingFlag) {
    map({".....k.........", "###############", "###############"});
    place(80, 192);
    hero.vy = 8;
    silence();
    frame(0, 0, 0, 0, 0);
    EXPECT_EQ(startx, 80);
    EXPECT_EQ(starty, 192);
    EXPECT_EQ(startf, 1);
    ASSERT_TRUE(isAnimStarted(80, 192, 7));
    frames(3, 0, 0, 0, 0, 0);                // the flag is still at its first picture
    // Overwrites the stored start, so that only a second touch can bring 80 and 192 back.
    setStart(16, 100, 0);
    frame(0, 0, 0, 0, 0);
    EXPECT_EQ(startx, 80);
    EXPECT_EQ(starty, 192);
    EXPECT_EQ(startf, 1);
    int count = -1;
    for (int k = 0; k < kMaxAnims; k++)
        if (aos[k].active && aos[k].x == 80 && aos[k].y == 192)
            count = aos[k].count;
    EXPECT_EQ(count, 4);                     // not restarted: four updates since the first touch
    frames(20, 0, 0, 0, 0, 0);
    EXPECT_EQ(at(5, 12), 19);                // the raised flag triggers nothing any more
}

// Sitting down needs something in the belly and toiletState 0. The pair 18 and 19 shows that the
// running fart is what refuses the seat, not the fuller belly.
TEST_F(HeroTest, TheToiletIsIgnoredWithAnEmptyBellyAndWhileFarting) {
    const struct { int stars; int state; int sits; } cases[] = {
        {0, 0, 0},          // nothing to do there
        {18, 1, 0},         // the fart animation runs
        {1, 0, 1},
        {19, 0, 1},
    };
    for (auto &c : cases) {
        map({".....T.........", "###############", "###############"});
        place(80, 192);
        hero.vy = 8;
        hero.starsEaten = c.stars;
        hero.toiletState = c.state;
        frame(0, 0, 0, 0, 0);
        EXPECT_EQ(hero.toiletState == 2, c.sits) << "stars " << c.stars << " state " << c.state;
        if (c.sits) {
            EXPECT_EQ(hero.starsEaten, 0);
        }
    }
}

TEST_F(HeroTest, TheToiletVisitShowsItsPicturesAndPlaysTheDoorsAndTheFartOnCue) {
    if (!soundsLoaded())
        GTEST_SKIP() << "no effects loaded";
    map(kFloor40);
    place(80, 192);
    // The visit is set up by hand on plain floor, so that toiletTicks equals the loop counter from
    // the first frame on.
    hero.toiletState = 2;
    hero.toiletTicks = 0;
    hero.starsEaten = 0;
    const struct { int from, to, image; } pictures[] = {
        {1, 15, 260}, {16, 31, 261}, {32, 47, 262}, {48, 159, 263}, {160, 175, 264}, {176, 191, 265}};
    int heardAt[4] = {0, 0, 0, 0};           // closedoor, fart, opendoor, closedoor again
    // Stops at 191 because call 192 ends the visit and shows a walking picture instead.
    for (int c = 1; c <= 191; c++) {
        silence();
        frame(0, 0, 0, 0, 0);
        ASSERT_EQ(hero.toiletTicks, c);
        for (auto &p : pictures)
            if (c >= p.from && c <= p.to) {
                EXPECT_EQ(hero.sprite, p.image) << "c " << c;
            }
        // The door closes twice. The first time goes into slot 0, and with that slot filled the
        // later one goes into slot 3.
        if (heard(CLOSEDOOR))
            heardAt[heardAt[0] ? 3 : 0] = c;
        if (heard(FART))
            heardAt[1] = c;
        if (heard(OPENDOOR))
            heardAt[2] = c;
    }
    EXPECT_EQ(heardAt[0], 40);
    EXPECT_EQ(heardAt[1], 104);
    EXPECT_EQ(heardAt[2], 150);
    EXPECT_EQ(heardAt[3], 185);
}

// The first idle frame after the visit turns walking picture 5 into 68 and 1 into 65. With the
// full-belly cheat there is no standing picture, so 242 and 246 stay.
TEST_F(HeroTest, TheToiletVisitEndsOnAWalkingPictureOfTheHeading) {
    const struct { int lastRight; int cheat2; int sprite; int standing; } cases[] = {
        {1, 0, 5, 68}, {0, 0, 1, 65}, {1, 1, 242, 242}, {0, 1, 246, 246}};
    for (auto &c : cases) {
        map(kFloor40);
        place(80, 192);
        cheatStruct[CHEAT_FULL_BELLY] = c.cheat2;
        last_right = c.lastRight;
        last_left = 0;
        hero.toiletState = 2;
        hero.toiletTicks = 0;
        frames(192, 0, 0, 0, 0, 0);
        EXPECT_EQ(hero.toiletState, 0);
        EXPECT_EQ(hero.sprite, c.sprite) << "last_right " << c.lastRight << " cheat " << c.cheat2;
        frame(0, 0, 0, 0, 0);
        EXPECT_EQ(hero.sprite, c.standing) << "last_right " << c.lastRight << " cheat " << c.cheat2;
    }
}

// The mirror of the walk to the right: 256 for k 1 to 15, then 255 and 254, before the same
// closing picture 241.
TEST_F(HeroTest, FartAnimationFacingLeftCountsItsPicturesDown) {
    map(kFloor40);
    place(400, 192);
    settle();
    hero.starsEaten = 18;
    hero.toiletState = 1;
    hero.toiletTicks = 0;
    for (int k = 1; k <= 47; k++) {
        frame(1, 0, 0, 0, 0);
        ASSERT_EQ(hero.toiletState, 1) << k;
        EXPECT_EQ(hero.sprite, 256 - (k >> 4)) << k;
    }
    frame(1, 0, 0, 0, 0);
    EXPECT_EQ(hero.sprite, 241);
}

TEST_F(HeroTest, AfterFiveHundredIdleFramesTheHeroFacesTheViewerExceptOnALadder) {
    const struct { int stars; int cheat2; int ladder; int at500; int at501; } cases[] = {
        {0, 0, 0, 65, 24},          // a standing picture first, then facing the viewer
        {16, 0, 0, 242, 241},       // full-bellied: no standing picture, then the full front
        {0, 1, 0, 242, 241},
        {0, 0, 1, 65, 65},          // hanging on a ladder: it never turns to the viewer
    };
    for (auto &c : cases) {
        map({".....H.........", ".....H.........", "###############", "###############"});
        place(c.ladder ? 80 : 32, c.ladder ? 176 : 192);
        // On the ladder a vertical speed of 0 makes the hero hang; with 8 he would count as
        // standing or falling.
        hero.vy = c.ladder ? 0 : 8;
        cheatStruct[CHEAT_FULL_BELLY] = c.cheat2;
        hero.starsEaten = c.stars;
        // The starting picture has to match the belly, because idle frames derive the standing
        // picture from the one shown before. More than 15 doughnuts or the cheat call for the
        // full-bellied set.
        hero.sprite = c.stars > 15 || c.cheat2 ? 242 : 1;
        for (int k = 0; k < 500; k++)
            frame(0, 0, 0, 0, 0);
        // The turn comes one frame after the counter reaches 500, so frames 500 and 501 are
        // checked separately.
        EXPECT_EQ(hero.waitTicks, 500);
        EXPECT_EQ(hero.sprite, c.at500) << "case stars " << c.stars;
        frame(0, 0, 0, 0, 0);
        EXPECT_EQ(hero.sprite, c.at501) << "case stars " << c.stars;
    }
}

// The sway is centred on the x of the death: 64 + 12 = 76 and 64 - 12 = 52. Equal positions at t 0
// and t 64 show the period.
TEST_F(HeroTest, FloatingAwaySwaysTwelvePixelsEachSideEverySixtyFourFrames) {
    map(kFloor40);
    place(64, 100);
    killFigure(&hero, 65);
    const struct { int t; int x; int sprite; } cases[] = {
        {0, 76, 214}, {4, 72, 215}, {8, 67, 216}, {16, 59, 215}, {32, 52, 216}, {48, 60, 214},
        {64, 76, 215}};
    int t = 0, y = hero.y;
    for (auto &c : cases) {
        // t is 0 for the first call of walk(), so the loop runs up to and including the case's t
        // before the checks.
        while (t <= c.t) {
            walk(&hero, 0, 0, 0, 0, 0, step, nullptr, 0);
            t++;
        }
        EXPECT_EQ(hero.x, c.x) << "t " << c.t;
        // The half-pixel position has to follow the sway, or the two records of the hero's place
        // would drift apart.
        EXPECT_EQ(hero.xHalf, 2 * c.x) << "t " << c.t;
        EXPECT_EQ(hero.sprite, c.sprite) << "t " << c.t;
        EXPECT_LE(hero.y, y);
        y = hero.y;
    }
    EXPECT_LT(hero.y, 100 - 100);            // ever faster upwards
}

// The test looks at the one cell under the hero's centre, (x + 8, y + 8). From (16, 208) that is
// (24, 216), column 1 and row 13. The codes next to the water blocks make sure that the ranges do
// not spill over.
TEST_F(HeroTest, OnlyWaterBlocksAtTheCentreMakeTheHeroWet) {
    const struct { int code; int wet; } cases[] = {
        {145, 1}, {146, 1}, {160, 1}, {161, 1}, {162, 1}, {165, 1}, {168, 1},
        {144, 0}, {147, 0}, {159, 0}, {169, 0}, {0, 0}};
    map({"..", ".."});
    for (auto &c : cases) {
        // The map is stored column by column, so a cell's index is column * kMapRows + row.
        mapData[1 * kMapRows + 13].block = c.code;
        place(16, 208);
        EXPECT_EQ(isWet(&hero), c.wet) << "code " << c.code;
        place(8, 208);                       // centre at x 16: still the same cell
        EXPECT_EQ(isWet(&hero), c.wet) << "code " << c.code;
        // The centre is at x 32, which is column 2 of a map that has only columns 0 and 1. Such a
        // place counts as dry.
        place(24, 208);                      // centre beyond the right end of the map
        EXPECT_EQ(isWet(&hero), 0) << "code " << c.code;
    }
}

// The same shaft as in the crushing test, with spikes in place of the ceiling block. The squashing
// has to win, because the spike death would show as dying 3.
TEST_F(HeroTest, ARisingPlatformCrushesTheHeroIntoASpikeRow) {
    map({".....^.........", "...............", "...............", "...............",
         "...............", "...............", "...............", "...............",
         "#####.#########"});
    platforms[0] = {80, 160, -1, 0};
    pcount = 1;
    place(80, 144);
    hero.vy = 8;
    for (int k = 0; k < 200 && !hero.dying; k++) {
        updatePlatforms(&hero);
        walk(&hero, 0, 0, 0, 0, 0, step, nullptr, 0);
    }
    EXPECT_EQ(hero.dying, 2);                // squashed, not spiked
    EXPECT_EQ(hero.y, 112);
}

// The hole sound is started only while deathSound is still -1. Any channel already there stays,
// and the fall kills the hero all the same.
TEST_F(HeroTest, AnEnemySoundAlreadyPlayedKeepsTheHoleQuiet) {
    map({"...............", "#####.#########", "#####.#########"});
    place(80, 192);
    hero.deathSound = 5;                     // the killed-by-enemy sound's channel
    for (int k = 0; k < 200 && !hero.dying; k++) {
        frame(0, 0, 0, 0, 0);
        ASSERT_EQ(hero.deathSound, 5) << "frame " << k;
    }
    EXPECT_EQ(hero.dying, 1);
}

// Twenty columns make 320 pixels, exactly the width of the screen, so there is nothing to scroll
// to. The 300 frames each way would cover 450 pixels, more than the map has.
TEST_F(HeroTest, AOneScreenLevelNeverScrolls) {
    map({"....................", "####################", "####################"});
    place(16, 192);
    settle();
    for (int k = 0; k < 300; k++) {
        frame(0, 1, 0, 0, 0);
        ASSERT_EQ(step, 0) << "frame " << k;
    }
    EXPECT_EQ(hero.x, 304);                  // flush against the map's right end
    for (int k = 0; k < 300; k++) {
        frame(1, 0, 0, 0, 0);
        ASSERT_EQ(step, 0) << "frame " << k;
    }
    EXPECT_EQ(hero.x, 0);
}

// The hunger meter's price of each kind of frame on open ground: walking 40 per frame either
// way (held direction, the hero moving), standing 20; nothing else is charged.
TEST_F(HeroTest, WalkingCostsFortyPerFrameAndStandingTwenty) {
    map({"...............................",
         "...............................",
         "###############################",
         "###############################"});
    // A cell boundary matters here: twelve frames right and twelve left bring the hero back to
    // 160, so the standing case begins without a glide and its frames are true idle ones.
    place(160, 192);
    settle();
    struct Case {
        const char *what;
        int left, right, frames, cost;
    } cases[] = {
        {"walking right", 0, 1, 12, 12 * 40},
        {"walking left", 1, 0, 12, 12 * 40},
        {"standing", 0, 0, 12, 12 * 20},
    };
    for (const Case &c : cases) {
        // Both are read anew for each case, as the cases run one after the other on the same hero.
        int e = energyLeft, x = hero.x;
        frames(c.frames, c.left, c.right, 0, 0, 0);
        EXPECT_EQ(e - energyLeft, c.cost) << c.what;
        if (c.left || c.right) {
            EXPECT_NE(hero.x, x) << c.what << ": the hero moved";
        }
    }
}
