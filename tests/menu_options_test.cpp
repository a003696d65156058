// menu_options_test.cpp -- the options page: rows and their limits, repeat delay, screen and
// scaling rows, reset, leaving by the last row or by Escape, mouse rows, control binding
#define MENUKIT_MENUS
#include "menu_testkit.h"

#include <SDL2/SDL.h>

#include "fpshelper.h"
#include "gfx_sdl2.h"
#include "hiscores.h"

using namespace menukit;

class Options : public MenuTest {};

// A step is 5 percent, cut off at 0 and 100. The mixer value is percent * 128 / 100 rounded down:
// 80 gives 102 (from 102.4) and 65 gives 83 (from 83.2). A held direction must step just as a
// typed one does.
TEST_F(Options, VolumeStepsAndTheirLimits) {
    struct Case { int row; int from; int typed; int held; int percent; int mixer; };
    const Case cases[] = {
        {2, 97, INPUT_RIGHT, 0, 100, 128}, {2, 3, INPUT_LEFT, 0, 0, 0},
        {2, 85, 0, INPUT_LEFT, 80, 102},   {2, 100, INPUT_RIGHT, 0, 100, 128},
        {2, 0, INPUT_LEFT, 0, 0, 0},       {2, 91, INPUT_RIGHT, 0, 100, 128},
        {2, 7, INPUT_LEFT, 0, 0, 0},       {3, 60, INPUT_RIGHT, 0, 65, 83},
        {3, 97, 0, INPUT_RIGHT, 100, 128}, {3, 3, INPUT_LEFT, 0, 0, 0},
    };
    for (const Case &c : cases) {
        openOptionsAt(c.row);
        int *percent = c.row == 2 ? &_mus_volume_100_ : &_sfx_volume_100_;
        int *mixer = c.row == 2 ? &_mus_volume_ : &_sfx_volume_;
        *percent = c.from;
        frame(c.typed, c.held);
        EXPECT_EQ(*percent, c.percent) << c.row << " from " << c.from;
        EXPECT_EQ(*mixer, c.mixer) << c.row << " from " << c.from;
        // The change flag is set even when the value was at its limit already, as for 100 with
        // right or 0 with left.
        EXPECT_EQ(cfgChanged, 1);
        // Each step leaves a repeat delay of ten frames behind. Tests that step twice in a row set
        // cfgCount to 0 in between, so that this delay cannot hold back the second step.
        EXPECT_EQ(cfgCount, 10);
    }
}

TEST_F(Options, HeldDownMovesOnceThenEveryElevenFrames) {
    openOptionsAt(0);
    std::vector<int> movedAt;
    for (int f = 0; f < 34; f++) {
        int before = cfgIndex;
        frame(0, INPUT_DOWN);
        if (cfgIndex != before) movedAt.push_back(f);
    }
    // The move in frame 0 starts the delay of ten, frames 1 to 10 use it up, and frame 11 moves
    // again. The 34 frames (0 to 33) therefore hold four moves, from row 0 to row 4.
    EXPECT_EQ(movedAt, (std::vector<int>{0, 11, 22, 33}));
    EXPECT_EQ(cfgIndex, 4);
}

TEST_F(Options, CursorWrapsBothWays) {
    openOptionsAt(0);
    frame(INPUT_UP);
    EXPECT_EQ(cfgIndex, 9);
    cfgCount = 0;
    frame(INPUT_DOWN);
    EXPECT_EQ(cfgIndex, 0);
}

TEST_F(Options, UseUpToJumpToggles) {
    openOptionsAt(4);
    frame(INPUT_LEFT);
    EXPECT_EQ(cfgUp2Jump, 1);
    cfgCount = 0;
    frame(INPUT_RIGHT);
    EXPECT_EQ(cfgUp2Jump, 0);
}

// Right goes 0, 2, 3 and back to 0, and left goes the other way; neither stops at 1. From 1 or 4 a
// step still lands in the cycle: 4 goes right to 0 and left to 3. Entering mode 2 forces scaling
// method 0, and in the other modes a 0 becomes 1, while a method of 1 to 4 is kept, as 4 is from
// mode 3 to 0.
TEST_F(Options, ScreenModeCycleAndTheScalingLock) {
    struct Case { int from; int method; int typed; int to; int methodAfter; };
    const Case cases[] = {
        {0, 1, INPUT_RIGHT, 2, 0}, {2, 0, INPUT_RIGHT, 3, 1}, {3, 4, INPUT_RIGHT, 0, 4},
        {0, 1, INPUT_LEFT, 3, 1},  {3, 1, INPUT_LEFT, 2, 0},  {2, 0, INPUT_LEFT, 0, 1},
        {1, 2, INPUT_RIGHT, 2, 0}, {4, 3, INPUT_RIGHT, 0, 3}, {1, 2, INPUT_LEFT, 0, 2},
        {4, 0, INPUT_LEFT, 3, 1},
    };
    for (const Case &c : cases) {
        openOptionsAt(5);
        cfgScreen = c.from;
        cfgScalingMethod = ScalingMethod = c.method;
        frame(c.typed);
        EXPECT_EQ(cfgScreen, c.to) << c.from << " " << c.typed;
        EXPECT_EQ(cfgScalingMethod, c.methodAfter) << c.from << " " << c.typed;
        EXPECT_EQ(ScalingMethod, c.methodAfter);
        // The step only marks the new window as pending. It is opened when the page is left by the
        // last row, or dropped by Escape.
        EXPECT_EQ(reinitScreen, 1);
        EXPECT_EQ(cfgChanged, 1);
    }
    // In the boxed 320 x 240 mode the scaling row is locked.
    openOptionsAt(6);
    cfgScreen = 2;
    cfgScalingMethod = ScalingMethod = 0;
    frame(INPUT_RIGHT);
    EXPECT_EQ(cfgScalingMethod, 0);
    EXPECT_EQ(cfgChanged, 0);
}

// Values outside 1 to 4 are brought back into the cycle too: 5 with right gives 1, and 0 with left
// gives 4. Unlike a screen mode, a new method needs no new window, so reinitScreen stays 0.
TEST_F(Options, ScalingRowCyclesOneToFourAndActsAtOnce) {
    struct Case { int from; int typed; int to; };
    const Case cases[] = {
        {1, INPUT_RIGHT, 2}, {3, INPUT_RIGHT, 4}, {4, INPUT_RIGHT, 1}, {1, INPUT_LEFT, 4},
        {4, INPUT_LEFT, 3},  {5, INPUT_RIGHT, 1}, {0, INPUT_LEFT, 4},
    };
    for (const Case &c : cases) {
        openOptionsAt(6);
        cfgScalingMethod = ScalingMethod = c.from;
        frame(c.typed);
        EXPECT_EQ(cfgScalingMethod, c.to) << c.from;
        EXPECT_EQ(ScalingMethod, c.to) << c.from;
        EXPECT_EQ(reinitScreen, 0);
    }
}

// Left typed while right is held (or the reverse): each row settles the tie its own way.
TEST_F(Options, LeftAndRightTogether) {
    struct Case { int row; int typed; int held; int to; };
    const Case cases[] = {
        {2, INPUT_LEFT, INPUT_RIGHT, 85}, {3, INPUT_LEFT, INPUT_RIGHT, 85},  // right wins
        {6, INPUT_LEFT, INPUT_RIGHT, 3},  {6, INPUT_RIGHT, INPUT_LEFT, 3},   // right wins
        {7, INPUT_LEFT, INPUT_RIGHT, 6},                                      // right wins
        {5, INPUT_RIGHT, INPUT_LEFT, 2},                                      // left wins: 3 back to 2
    };
    for (const Case &c : cases) {
        openOptionsAt(c.row);
        // The starting values are chosen so that left and right give different results on every
        // row tested: 75 or 85 for the volumes, mode 2 or 0 from 3, method 1 or 3 from 2, title 4
        // or 6 from 5. The result thus tells which direction won.
        _mus_volume_100_ = _sfx_volume_100_ = 80;
        cfgScreen = 3;
        cfgScalingMethod = ScalingMethod = 2;
        curMusic = 5;
        frame(c.typed, c.held);
        int got = c.row == 2 ? _mus_volume_100_ : c.row == 3 ? _sfx_volume_100_
                : c.row == 5 ? cfgScreen : c.row == 6 ? cfgScalingMethod : curMusic;
        EXPECT_EQ(got, c.to) << "row " << c.row;
    }
}

TEST_F(Options, SoundCheckWrapsOverTheTenTitles) {
    struct Case { int from; int typed; int to; };
    const Case cases[] = {{0, INPUT_RIGHT, 1}, {9, INPUT_RIGHT, 0}, {0, INPUT_LEFT, 9}, {5, INPUT_LEFT, 4}};
    for (const Case &c : cases) {
        openOptionsAt(7);
        curMusic = c.from;
        frame(c.typed);
        EXPECT_EQ(curMusic, c.to);
        EXPECT_EQ(cfgChanged, 0) << "the sound check is no setting";
    }
}

TEST_F(Options, RowsWithoutValuesIgnoreLeftAndRight) {
    // These rows start an action (key binding, pad binding, reset, back) on start or jump, so a
    // sideways key must neither run it nor mark a change.
    for (int row : {0, 1, 8, 9}) {
        openOptionsAt(row);
        frame(INPUT_RIGHT);
        frame(INPUT_LEFT);
        EXPECT_EQ(cfgChanged, 0) << row;
        EXPECT_EQ(workflow, -4) << row;
        EXPECT_EQ(cfgStatus, 0) << row;
    }
}

TEST_F(Options, ResetToDefaults) {
    openOptionsAt(8);
    cfgUp2Jump = 1;
    JUMP_KEY = 4;
    START_BUTTON = 2;
    _mus_volume_100_ = 15;
    _sfx_volume_100_ = 95;
    cfgScreen = 3;
    cfgScalingMethod = 4;
    frame(INPUT_JUMP);
    EXPECT_EQ(cfgUp2Jump, 0);
    EXPECT_EQ(JUMP_KEY, DEFAULT_JUMP_KEY);
    EXPECT_EQ(START_BUTTON, DEFAULT_START_BUTTON);
    EXPECT_EQ(_mus_volume_100_, 80);
    EXPECT_EQ(_mus_volume_, 102);
    EXPECT_EQ(_sfx_volume_100_, 60);
    EXPECT_EQ(_sfx_volume_, 76);
    EXPECT_EQ(cfgScreen, 3) << "screen mode is kept";
    EXPECT_EQ(cfgScalingMethod, 4) << "scaling is kept";
    // The settings are only marked as changed here and are written when the page is left by its
    // last row, whereas the score table goes to its file during the reset itself.
    EXPECT_EQ(cfgChanged, 1);
    EXPECT_EQ(hiscores[0].kind, 1);
    EXPECT_TRUE(fileExists("./hiscores.dat")) << "the new table is saved at once";
    EXPECT_EQ(workflow, -4);
}

TEST_F(Options, BackSavesOnlyAfterAChange) {
    openOptionsAt(9);
    frame(INPUT_START);
    EXPECT_EQ(workflow, 4);
    EXPECT_FALSE(fileExists("./zeblon.cfg"));

    openOptionsAt(2);
    frame(INPUT_RIGHT);
    // Puts the cursor on the last row directly. The volume step before it has left cfgCount at 10,
    // so this also shows that activating a row does not wait for the repeat delay.
    cfgIndex = 9;
    frame(INPUT_JUMP);
    EXPECT_EQ(workflow, 4);
    EXPECT_NE(readText("./zeblon.cfg").find("mus_volume=85\n"), std::string::npos);
}

TEST_F(Options, PauseDoesNotActivateARow) {
    openOptionsAt(9);
    frame(INPUT_PAUSE);
    EXPECT_EQ(workflow, -4);
}

// The mode and method are set before the page opens because they are what Escape has to bring
// back. The step right takes mode 0 to 2 and method 1 to 0, and Escape must undo both, since the
// method was changed only as a consequence of the mode.
TEST_F(Options, EscapeLeavesWithoutSavingAndDropsTheScreenChange) {
    cfgScreen = 0;  // full screen 640 x 480, zoomed simply
    ScalingMethod = cfgScalingMethod = 1;
    openOptionsAt(5);
    frame(INPUT_RIGHT);  // to the boxed 320 x 240 mode: a new window is pending
    ASSERT_EQ(reinitScreen, 1);
    ASSERT_EQ(ScalingMethod, 0);
    escape = 1;
    done = 1;
    frame(0);
    EXPECT_EQ(workflow, 4);
    EXPECT_EQ(escape, 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(reinitScreen, 0);
    EXPECT_EQ(cfgScreen, 0) << "the dropped mode does not linger";
    EXPECT_EQ(ScalingMethod, 1) << "nor the scaling it forced";
    EXPECT_EQ(cfgScalingMethod, 1);
    EXPECT_FALSE(fileExists("./zeblon.cfg"));
    // The next visit starts without the pending change.
    frame(INPUT_START);
    EXPECT_EQ(workflow, -4);
    EXPECT_EQ(reinitScreen, 0);
}

// Escape takes back only a pending screen mode. A method chosen on its own row and a new volume
// stay in force for the running program, though they are not written to the configuration file.
TEST_F(Options, EscapeKeepsTheOtherChangesOfTheVisit) {
    cfgScreen = 3;
    openOptionsAt(6);
    frame(INPUT_RIGHT);  // scaling 1 -> 2 acts at once
    cfgIndex = 2;
    cfgCount = 0;
    frame(INPUT_LEFT);   // music 80 -> 75
    escape = 1;
    frame(0);
    EXPECT_EQ(workflow, 4);
    EXPECT_EQ(ScalingMethod, 2);
    EXPECT_EQ(cfgScalingMethod, 2);
    EXPECT_EQ(cfgScreen, 3);
    EXPECT_EQ(_mus_volume_100_, 75);
    EXPECT_FALSE(fileExists("./zeblon.cfg"));
}

TEST_F(Options, ApplyReopensTheWindowInTheChosenMode) {
    // This test opens real windows, so it needs the video subsystem and a first screen that the
    // page can then replace.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    fs = 0;
    bpp = 16;
    screen = gfxSetVideoMode();
    ASSERT_NE(screen, nullptr);
    struct Case { int from; int typed; int fs; int method; };
    // The three cases end in modes 0, 2 and 3. Mode 0 must give fs 1 and the other two fs 0.
    // Method 0 belongs to mode 2 alone, so the last case, which leaves that mode, ends with 1.
    const Case cases[] = {{2, INPUT_LEFT, 1, 1}, {0, INPUT_RIGHT, 0, 0}, {2, INPUT_RIGHT, 0, 1}};
    for (const Case &c : cases) {
        openOptionsAt(5);
        cfgScreen = c.from;
        frame(c.typed);
        cfgIndex = 9;
        frame(INPUT_START);
        EXPECT_EQ(workflow, 4);
        EXPECT_EQ(fs, c.fs) << c.from;
        EXPECT_EQ(ScalingMethod, c.method) << c.from;
        EXPECT_EQ(reinitScreen, 0);
        EXPECT_NE(screen, nullptr);
        EXPECT_NE(sdl2, nullptr);
        EXPECT_TRUE(fileExists("./zeblon.cfg"));
    }
    gfxShutdown();
}

// Rows are 10 pixels high and start at y 100, so y 120 to 129 is row 2 and y 190 to 199 is row 9.
// The first click on a row only moves the cursor there; a click on the row already chosen changes
// its value or activates it.
TEST_F(Options, MouseRows) {
    openOptionsAt(0);
    click(100, 125);  // row 2
    EXPECT_EQ(cfgIndex, 2);
    EXPECT_EQ(_mus_volume_100_, 80);
    click(100, 129);  // row 2 again, left half: one step down
    EXPECT_EQ(_mus_volume_100_, 75);
    cfgCount = 0;
    click(200, 120);  // right half: up
    EXPECT_EQ(_mus_volume_100_, 80);
    click(100, 99);   // above the rows
    EXPECT_EQ(cfgIndex, 2);
    click(100, 199);  // last pixel line of row 9
    EXPECT_EQ(cfgIndex, 9);
    click(100, 195);  // on the chosen last row: activates it
    EXPECT_EQ(workflow, 4);
}

// ---- control binding ----

class Binding : public MenuTest {
protected:
    // The helpers call configKeyOrPad directly, one call standing for one frame. Each sets both
    // the key and the button variable, so that a frame carries a key, a button or neither, and
    // nothing left from an earlier call.
    void press(int scancode, int keycode) {
        keyScancode = scancode;
        lastKeySym = keycode;
        lastJButton = -1;
        configKeyOrPad();
    }
    void pressButton(int b) {
        lastKeySym = 0;
        lastJButton = b;
        configKeyOrPad();
    }
    void idle(int frames) {
        for (int i = 0; i < frames; i++) {
            lastKeySym = 0;
            lastJButton = -1;
            configKeyOrPad();
        }
    }
    void startKeys() {
        openOptionsAt(0);
        frame(INPUT_JUMP);
        ASSERT_EQ(cfgStatus, 1);
    }
};

TEST_F(Binding, KeySequenceBindsSixKeysInOrder) {
    startKeys();
    EXPECT_EQ(cfgChanged, 1);
    // The old keys are stored as start, left, right, down, up, jump, but the player is asked for
    // start, left, right, up, down, jump. Slots 3 and 4 are therefore not steps 3 and 4; restoring
    // by step number would swap up and down.
    EXPECT_EQ(old_inputs[0], 40);
    EXPECT_EQ(old_inputs[1], 80);
    EXPECT_EQ(old_inputs[2], 79);
    EXPECT_EQ(old_inputs[3], 81);
    EXPECT_EQ(old_inputs[4], 82);
    EXPECT_EQ(old_inputs[5], 44);
    EXPECT_EQ(START_KEY, -1);
    EXPECT_EQ(JUMP_KEY, -1);
    // The first ten frames take no answer.
    keyScancode = 4;
    lastKeySym = 'a';
    for (int i = 0; i < 10; i++) configKeyOrPad();
    EXPECT_EQ(START_KEY, -1);
    const int keys[6] = {4, 7, 9, 26, 22, 43};  // a, d, f, w, s, Tab (the pause key may jump)
    for (int s = 0; s < 6; s++) {
        // Letter scancodes run in alphabetical order from 4 for a, so 22 gives 'a' + 18, which is
        // 's'. Tab (43) lies outside that range and needs its keycode named.
        press(keys[s], keys[s] == 43 ? SDLK_TAB : 'a' + keys[s] - 4);
        EXPECT_EQ(cfgStep, s + 1);
    }
    EXPECT_EQ(cfgStatus, 0);
    EXPECT_EQ(START_KEY, 4);
    EXPECT_EQ(LEFT_KEY, 7);
    EXPECT_EQ(RIGHT_KEY, 9);
    EXPECT_EQ(UP_KEY, 26);
    EXPECT_EQ(DOWN_KEY, 22);
    EXPECT_EQ(JUMP_KEY, 43);
}

TEST_F(Binding, RefusedKeysKeepTheStep) {
    struct Case { int scancode; int keycode; int refused; };
    const Case cases[] = {
        {4, 'a', 1},                  // already chosen for start
        {62, SDLK_F5, 1},             // function keys stay with the program
        {58, SDLK_F1, 1},
        {69, SDLK_F12, 1},
        {104, SDLK_F13, 1},
        {106, SDLK_F15, 1},
        {41, SDLK_ESCAPE, 1},
        {107, SDLK_F16, 0},
        {5, 'b', 0},
    };
    for (const Case &c : cases) {
        startKeys();
        // Uses up the ten frames that take no answer; without it the press for start would be
        // ignored.
        idle(10);
        press(4, 'a');  // start
        ASSERT_EQ(cfgStep, 1);
        press(c.scancode, c.keycode);
        // A refusal raises cfgUsed, keeps the step and leaves LEFT_KEY at -1, so the same question
        // stays open for another key.
        EXPECT_EQ(cfgUsed, c.refused) << c.keycode;
        EXPECT_EQ(cfgStep, c.refused ? 1 : 2) << c.keycode;
        EXPECT_EQ(LEFT_KEY, c.refused ? -1 : c.scancode) << c.keycode;
        // Ends the unfinished binding and puts the old keys back, so that the next case can start
        // a new one from the options page.
        escape = 1;
        configKeyOrPad();
    }
}

TEST_F(Binding, CountdownRunsOnlyWithoutPressesAndRevertsAtZero) {
    startKeys();
    idle(10);
    EXPECT_EQ(key_timeout, 600);
    idle(59);
    // Seconds are rounded up: after 59 frames 541 remain, and (541 + 59) / 60 is 10; one frame
    // later 540 remain, which gives 9. The first ten frames do not count down.
    EXPECT_EQ((key_timeout + 59) / 60, 10) << "still shows 10 seconds";
    idle(1);
    EXPECT_EQ((key_timeout + 59) / 60, 9);
    press(4, 'a');
    EXPECT_EQ(key_timeout, 600) << "an accepted key restarts the step timer";
    // The ten frames without an answer come only at the start of a sequence, so these 600 run the
    // timer down to exactly 0. The binding is still active then, and the next frame without a
    // press undoes it.
    idle(600);
    EXPECT_EQ(key_timeout, 0);
    EXPECT_EQ(cfgStatus, 1);
    idle(1);
    EXPECT_EQ(cfgStatus, 0);
    EXPECT_EQ(START_KEY, 40) << "the start key chosen in this sequence is undone";
    EXPECT_EQ(LEFT_KEY, 80);
    EXPECT_EQ(JUMP_KEY, 44);
}

TEST_F(Binding, FiftyHertzStepsLastFiveHundredFrames) {
    // Must be set before the binding starts, because the timer gets its length there: ten seconds
    // are 500 frames at 50 per second. It is set back afterwards since it is a global variable.
    set50HZMode = 1;
    startKeys();
    EXPECT_EQ(key_timeout, 500);
    set50HZMode = 0;
}

TEST_F(Binding, EscapeRestoresAllSixKeys) {
    startKeys();
    idle(10);
    press(4, 'a');
    press(7, 'd');
    press(9, 'f');
    // Three keys are chosen by now and three are still -1. Both groups must return to their old
    // values, or a broken-off binding would leave actions without a key.
    escape = 1;
    done = 1;
    frame(0);  // through the options page, which hands the frame to the binding
    EXPECT_EQ(cfgStatus, 0);
    EXPECT_EQ(escape, 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(workflow, -4) << "Escape ends the binding, not the page";
    EXPECT_EQ(START_KEY, 40);
    EXPECT_EQ(LEFT_KEY, 80);
    EXPECT_EQ(RIGHT_KEY, 79);
    EXPECT_EQ(UP_KEY, 82);
    EXPECT_EQ(DOWN_KEY, 81);
    EXPECT_EQ(JUMP_KEY, 44);
}

TEST_F(Binding, ClicksDuringABindingAreSwallowed) {
    startKeys();
    click(100, 125);
    EXPECT_EQ(cfgIndex, 0);
    // The click must be used up, not just ignored, or it would choose row 2 as soon as the binding
    // is over.
    EXPECT_EQ(lastmy, -1);
    EXPECT_EQ(cfgStatus, 1);
}

TEST_F(Binding, PadRowNeedsAPad) {
    ASSERT_EQ(joystick, nullptr);
    openOptionsAt(1);
    frame(INPUT_START);
    EXPECT_EQ(cfgStatus, 0);
    EXPECT_EQ(START_BUTTON, DEFAULT_START_BUTTON);
}

TEST_F(Binding, PadSequenceIgnoresKeysAndRefusesTheSameButton) {
    cfgIndex = 1;
    // Called directly, with the cursor set by hand, because the pad row does nothing when no
    // joystick is open.
    startPadBinding();
    // The pad sequence has two steps and uses the first two slots of the same array as the keys:
    // the old start button, then the old jump button.
    EXPECT_EQ(old_inputs[0], 7);
    EXPECT_EQ(old_inputs[1], 0);
    EXPECT_EQ(START_BUTTON, -1);
    idle(10);
    press(4, 'a');
    EXPECT_EQ(cfgStep, 0) << "a key does nothing";
    EXPECT_EQ(key_timeout, 600);
    pressButton(5);
    EXPECT_EQ(START_BUTTON, 5);
    pressButton(5);
    EXPECT_EQ(cfgUsed, 1);
    EXPECT_EQ(cfgStep, 1);
    pressButton(2);
    EXPECT_EQ(cfgStatus, 0);
    EXPECT_EQ(JUMP_BUTTON, 2);
}

TEST_F(Binding, PadSequenceRevertsOnEscape) {
    cfgIndex = 1;
    startPadBinding();
    idle(10);
    pressButton(5);
    escape = 1;
    configKeyOrPad();
    EXPECT_EQ(START_BUTTON, 7);
    EXPECT_EQ(JUMP_BUTTON, 0);
    // Since keys and buttons share old_inputs, a restore must write back only the kind that was
    // being bound; otherwise button numbers would end up as keys.
    EXPECT_EQ(JUMP_KEY, 44) << "keys are not touched";
}
