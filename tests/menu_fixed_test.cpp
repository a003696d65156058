// menu_fixed_test.cpp -- what zeblon-fixed does differently: no key binding, no screen modes,
// pad binding without a pad, and only Escape refused as a key
#define MENUKIT_MENUS
#include "menu_testkit.h"

#include <SDL2/SDL.h>

using namespace menukit;

class Fixed : public MenuTest {};

TEST_F(Fixed, OnlyEscapeIsRefusedAsAKey) {
    struct Case { int keycode; int ok; };
    const Case cases[] = {
        {SDLK_ESCAPE, 0}, {SDLK_F1, 1}, {SDLK_F5, 1}, {SDLK_F12, 1}, {SDLK_F15, 1}, {'a', 1}, {SDLK_TAB, 1},
    };
    for (const Case &c : cases) EXPECT_EQ(keySymIsOk(c.keycode), c.ok) << c.keycode;
}

// A binding that had begun would have set the keys to -1 until they were answered, as the pad test
// below sees for START_BUTTON. Defaults and a cfgStatus of 0 together show that none began.
TEST_F(Fixed, KeyRowStartsNoBinding) {
    openOptionsAt(0);
    frame(INPUT_JUMP);
    EXPECT_EQ(cfgStatus, 0);
    EXPECT_EQ(JUMP_KEY, DEFAULT_JUMP_KEY);
    EXPECT_EQ(START_KEY, DEFAULT_START_KEY);
    EXPECT_EQ(workflow, -4);
}

TEST_F(Fixed, PadRowStartsWithoutAPadAndEndsByItsTimeout) {
    ASSERT_EQ(joystick, nullptr);
    openOptionsAt(1);
    frame(INPUT_START);
    ASSERT_EQ(cfgStatus, 1);
    EXPECT_EQ(START_BUTTON, -1);
    // At most 611 frames: ten that take no answer, 600 of countdown, and one more that puts the
    // old buttons back. The cfgStatus condition ends the loop as soon as the binding is over.
    for (int i = 0; i < 10 + 600 + 1 && cfgStatus; i++) frame(0);
    EXPECT_EQ(cfgStatus, 0);
    EXPECT_EQ(START_BUTTON, DEFAULT_START_BUTTON);
    EXPECT_EQ(JUMP_BUTTON, DEFAULT_JUMP_BUTTON);
}

TEST_F(Fixed, ScreenModeRowDoesNothing) {
    for (int typed : {INPUT_LEFT, INPUT_RIGHT}) {
        openOptionsAt(5);
        cfgScreen = 0;
        frame(typed);
        EXPECT_EQ(cfgScreen, 0);
        EXPECT_EQ(reinitScreen, 0);
        EXPECT_EQ(cfgChanged, 0);
    }
}

TEST_F(Fixed, OtherRowsWorkAsInTheGame) {
    openOptionsAt(2);
    // A step is 5 but stops at the limit, so 97 gives 100 and not 102.
    _mus_volume_100_ = 97;
    frame(INPUT_RIGHT);
    EXPECT_EQ(_mus_volume_100_, 100);
    openOptionsAt(6);
    cfgScreen = 0;
    cfgScalingMethod = ScalingMethod = 4;
    // The methods wrap within 1 to 4, so a step right from 4 gives 1.
    frame(INPUT_RIGHT);
    EXPECT_EQ(cfgScalingMethod, 1);
}
