// menu_title_test.cpp -- title menu navigation and wrap rules, mouse rows, hiscore view, cheats
#define MENUKIT_MENUS
#include "menu_testkit.h"

using namespace menukit;

// Tests here drive the title screen by setting globals, running one menu frame through frame() or
// click(), and reading the globals back. The state sits in workflow: 0 is the PRESS START face, 1
// to 5 the chosen entry, and -3 or -4 the page opened from entry 3 or 4. The cheat tests further
// down feed codes either straight to checkCheatKey() or through whole menu frames. Cases in a loop
// share one SetUp unless they call it again, so each loop sets what its cases depend on.
class Title : public MenuTest {};

// Down and right step forward, up and left step back, and both wrap: 5 goes to 1 and 1 to 5. From
// 0 the first step lands on 1 going forward or 5 going back.
TEST_F(Title, NavigationAndWrapRules) {
    struct Case { int from; int typed; int jumpIsUp; int to; };
    const Case cases[] = {
        {1, INPUT_DOWN, 0, 2},   {1, INPUT_RIGHT, 0, 2},  {5, INPUT_DOWN, 0, 1},
        {5, INPUT_RIGHT, 0, 1},  {1, INPUT_UP, 0, 5},     {3, INPUT_UP, 0, 2},
        {3, INPUT_LEFT, 0, 2},   {1, INPUT_LEFT, 0, 5},   {2, INPUT_JUMP, 1, 1},
        {1, INPUT_JUMP, 1, 5},   {0, INPUT_DOWN, 0, 1},   {0, INPUT_RIGHT, 0, 1},
        {0, INPUT_UP, 0, 5},     {0, INPUT_LEFT, 0, 5},   {0, INPUT_JUMP, 1, 5},
        {2, INPUT_SELECT, 0, 2}, {4, 0, 0, 4},
    };
    for (const Case &c : cases) {
        resetDefaultControls();
        // With jump and up on one key, INPUT_JUMP has to move the cursor up instead of confirming,
        // so 2 goes to 1.
        if (c.jumpIsUp) JUMP_KEY = UP_KEY;
        workflow = c.from;
        EXPECT_EQ(frame(c.typed), 0);
        EXPECT_EQ(workflow, c.to) << "from " << c.from << " typed " << c.typed;
    }
}

// Entries 1, 2 and 5 leave the menu: the frame returns 1 and workflow stays. Entries 3 and 4 open
// a page inside it: the frame returns 0 and workflow turns negative.
TEST_F(Title, ConfirmsLeaveForNewGameContinueAndExit) {
    struct Case { int entry; int typed; int jumpIsUp; int result; int after; };
    const Case cases[] = {
        {1, INPUT_START, 0, 1, 1},  {2, INPUT_PAUSE, 0, 1, 2},  {5, INPUT_JUMP, 0, 1, 5},
        {3, INPUT_START, 0, 0, -3}, {4, INPUT_JUMP, 0, 0, -4},
        {1, INPUT_START, 1, 1, 1},  {2, INPUT_PAUSE, 1, 1, 2},
    };
    for (const Case &c : cases) {
        resetDefaultControls();
        if (c.jumpIsUp) JUMP_KEY = UP_KEY;
        workflow = c.entry;
        EXPECT_EQ(frame(c.typed), c.result) << c.entry;
        EXPECT_EQ(workflow, c.after) << c.entry;
    }
}

TEST_F(Title, OpeningTheOptionsResetsThePageState) {
    // Each of these starts nonzero, so a zero after the confirm proves that opening the page
    // cleared it.
    cfgIndex = 7;
    cfgStatus = 1;
    cfgCount = 4;
    cfgChanged = 1;
    reinitScreen = 1;
    lastMouse = 3;
    workflow = 4;
    // A binding left running must not eat the confirm: the title face reads its own input.
    frame(INPUT_START);
    EXPECT_EQ(workflow, -4);
    EXPECT_EQ(cfgIndex, 0);
    EXPECT_EQ(cfgStatus, 0);
    EXPECT_EQ(cfgCount, 0);
    EXPECT_EQ(cfgChanged, 0);
    EXPECT_EQ(reinitScreen, 0);
    EXPECT_EQ(lastMouse, 0);
}

// Rows are 18 pixels high from y 104, so y 125 is (125 - 104) / 18 = 1 full row down, which is row
// 2. Five rows end at 193, and a click outside them keeps the choice.
TEST_F(Title, MouseRows) {
    struct Case { int from; int y; int result; int to; };
    const Case cases[] = {
        {1, 104, 0, 1 /* click on the chosen entry confirms it */},
        {1, 140, 0, 3},  // row 3 starts at y 104 + 36
        {1, 193, 0, 5},  // the last pixel line of row 5
        {1, 194, 0, 1},  // below the rows
        {1, 103, 0, 1},
        {0, 125, 0, 2},  // on the PRESS START face a click picks the row
        {3, 141, 0, -3}, // a click on the chosen HISCORES opens the table
    };
    for (const Case &c : cases) {
        workflow = c.from;
        int r = click(100, c.y);
        EXPECT_EQ(workflow, c.to) << c.y;
        EXPECT_EQ(lastmy, -1) << "the click is consumed";
        if (c.from == 1 && c.y == 104) {
            EXPECT_EQ(r, 1) << "confirmed NEW GAME";
        }
    }
}

// Jump closes the table only while it has a key of its own. Leaving returns to entry 3 and sets
// hsRank to -1; otherwise both stay as they were.
TEST_F(Title, HiscoreTableLeavesOnConfirmOrClick) {
    struct Case { int typed; int mouse; int jumpIsUp; int leaves; };
    const Case cases[] = {
        {INPUT_START, 0, 0, 1}, {INPUT_PAUSE, 0, 0, 1}, {INPUT_JUMP, 0, 0, 1},
        {INPUT_JUMP, 0, 1, 0},  {INPUT_DOWN, 0, 0, 0},  {0, 1, 0, 1},
        {0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        resetDefaultControls();
        if (c.jumpIsUp) JUMP_KEY = UP_KEY;
        workflow = -3;
        hsRank = 4;
        lastMouse = c.mouse;
        // The keyboard cases need -1 here, or the position left by a mouse case could pass for a
        // click.
        lastmx = lastmy = c.mouse ? 100 : -1;
        frame(c.typed);
        EXPECT_EQ(workflow, c.leaves ? 3 : -3) << c.typed;
        EXPECT_EQ(hsRank, c.leaves ? -1 : 4) << c.typed;
    }
}

// The click that closes the table is used up: it neither reopens the table through the
// HISCORES row under it nor picks another entry on the next frame.
TEST_F(Title, TheClickThatLeavesTheHiscoreTableIsUsedUp) {
    // These heights lie on rows 3, 1 and 5 of the title menu beneath the table.
    for (int y : {141, 105, 180}) {
        workflow = -3;
        hsRank = 2;
        click(100, y);
        EXPECT_EQ(workflow, 3) << y;
        // frame() leaves the mouse globals alone, so a click not yet used up would act in this
        // second frame.
        frame(0);
        EXPECT_EQ(workflow, 3) << y;
        EXPECT_EQ(lastmy, -1) << y;
    }
}

// The second number after seed 7 is the expected one. If the frame drew nothing the first would
// come back, and if it drew twice, the third.
TEST_F(Title, EveryFrameDrawsOneRandomNumber) {
    seedGameRandom(7);
    gameRandom();
    int expected = gameRandom();
    seedGameRandom(7);
    workflow = -3;
    frame(0);
    EXPECT_EQ(gameRandom(), expected);
}

// ---- cheats ----

static void typeSequence(int j, int upTo = 6) {
    // cheatCodes is one flat array in which sequence j fills 6 * j to 6 * j + 5. A smaller upTo
    // leaves the attempt unfinished.
    for (int p = 0; p < upTo; p++) checkCheatKey(cheatCodes[6 * j + p]);
}

class Cheats : public MenuTest {};

TEST_F(Cheats, OurSequencesAreSixDistinctDirections) {
    for (int j = 0; j < 4; j++) {
        for (int p = 0; p < 6; p++) {
            int c = cheatCodes[6 * j + p];
            EXPECT_TRUE(c == 16 || c == 32 || c == 64 || c == 128) << j << "," << p;
        }
        // Comparing only with earlier sequences covers each pair once.
        for (int k = 0; k < j; k++)
            EXPECT_NE(memcmp(&cheatCodes[6 * j], &cheatCodes[6 * k], 6 * sizeof(int)), 0);
    }
}

TEST_F(Cheats, EachSequenceSwitchesOnItsCheatOnly) {
    for (int j = 0; j < 4; j++) {
        // A fresh start clears the cheat switched on by the previous round and puts lives back to
        // 3.
        SetUp();
        int results = 0;
        for (int p = 0; p < 6; p++) results += checkCheatKey(cheatCodes[6 * j + p]);
        // The sum is 1 when a single code of the six reports a completed cheat and the others
        // return 0.
        EXPECT_EQ(results, 1) << j;
        for (int k = 0; k < 4; k++) EXPECT_EQ(cheatStruct[k], k == j ? 1 : 0) << j;
        EXPECT_EQ(cheatPosition, 0);
        EXPECT_EQ(lives, j == 1 ? 6 : 3);
    }
}

TEST_F(Cheats, AWrongCodeInTheMiddleResetsTheAttempt) {
    for (int j = 0; j < 4; j++) {
        // Starts at 1 because a wrong first code has no attempt to break; that case has its own
        // test below.
        for (int wrongAt = 1; wrongAt < 6; wrongAt++) {
            SetUp();
            typeSequence(j, wrongAt);
            int right = cheatCodes[6 * j + wrongAt];
            // A direction that no sequence expects here breaks the attempt.
            int wrong = 0;
            for (int c : {16, 32, 64, 128}) {
                bool someoneExpects = false;
                for (int k = 0; k < 4; k++) {
                    // Sequence k is still in the running only if its first wrongAt codes equal
                    // those of j; its next code would then continue the attempt.
                    bool stillMatching = memcmp(&cheatCodes[6 * k], &cheatCodes[6 * j], wrongAt * sizeof(int)) == 0;
                    if (stillMatching && cheatCodes[6 * k + wrongAt] == c) someoneExpects = true;
                }
                if (c != right && !someoneExpects) wrong = c;
            }
            // Zero means that each direction is expected by some sequence at this point, so there
            // is nothing wrong to type.
            if (!wrong) continue;
            EXPECT_EQ(checkCheatKey(wrong), 0);
            EXPECT_EQ(cheatPosition, 0) << "broken attempt starts again";
            // The rest of the sequence alone does not complete it ...
            for (int p = wrongAt; p < 6; p++) checkCheatKey(cheatCodes[6 * j + p]);
            EXPECT_EQ(cheatStruct[j], 0) << j << " wrong at " << wrongAt;
            // ... typing it again from its first code does.
            cheatPosition = 0;
            // The leftover codes may have begun another attempt, so the position and all four
            // candidates are put back before retyping.
            for (int k = 0; k < 4; k++) indexesToCheck[k] = 1;
            typeSequence(j);
            EXPECT_EQ(cheatStruct[j], 1) << j;
        }
    }
}

TEST_F(Cheats, AnUnexpectedFirstCodeLeavesThePositionAtZero) {
    for (int c : {16, 32, 64, 128}) {
        SetUp();
        bool expected = false;
        // Several sequences may share a first code; one match is enough to move the position to 1.
        for (int j = 0; j < 4; j++) expected |= cheatCodes[6 * j] == c;
        checkCheatKey(c);
        EXPECT_EQ(cheatPosition, expected ? 1 : 0) << c;
    }
    SetUp();
    checkCheatKey(8);  // not a direction at all
    EXPECT_EQ(cheatPosition, 0);
}

// One key press must serve both the cursor and the cheat. Five wrapping entries mean a step always
// changes workflow, so six codes give six moves.
TEST_F(Cheats, TypedOnTheTitleWhileTheCursorMoves) {
    workflow = 1;
    int moves = 0;
    for (int p = 0; p < 6; p++) {
        int before = workflow;
        frame(cheatCodes[6 * 1 + p]);
        moves += workflow != before;
    }
    EXPECT_EQ(cheatStruct[CHEAT_SIX_LIVES], 1);
    EXPECT_EQ(lives, 6);
    EXPECT_EQ(moves, 6) << "every typed direction moved the cursor";
}

// Directions do not close the hiscore table, so all six codes arrive while it is open. The same
// codes are then typed on the options page.
TEST_F(Cheats, NotReachedFromTheOptionsPageOrTheHiscoreTable) {
    workflow = -3;
    for (int p = 0; p < 6; p++) frame(cheatCodes[6 * 1 + p]);
    EXPECT_EQ(cheatStruct[CHEAT_SIX_LIVES], 0);
    openOptionsAt(2);
    for (int p = 0; p < 6; p++) {
        // Zeroed before each code so that a count left by one frame cannot affect how the next is
        // handled.
        cfgCount = 0;
        frame(cheatCodes[6 * 1 + p]);
    }
    EXPECT_EQ(cheatStruct[CHEAT_SIX_LIVES], 0);
    // Lives still at the starting 3 confirms that neither page let the cheat take effect.
    EXPECT_EQ(lives, 3);
}
