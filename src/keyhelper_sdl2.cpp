// keyhelper_sdl2.cpp -- input polling, demos and control bindings
#include "keyhelper_sdl2.h"

// ==== input polling, demos [foundation] ====
// ==== end input polling, demos [foundation] ====

// ==== control binding [menus] ====
#include <SDL2/SDL.h>
#include "fpshelper.h"
#include "main.h"
#include "menu.h"

int cfgStatus = 0;
int cfgStep = 0;
int cfgUsed = 0;
int key_timeout = 0;
int old_inputs[10];

static const int kKeySteps = 6;   // start, left, right, up, down, jump
static const int kPadSteps = 2;   // start, jump

// Ten seconds of frames for one step.
static int stepTimeout()
{
    return set50HZMode ? 10 * kFrameRate50Hz : 10 * kFrameRate;
}

void resetDefaultControls()
{
    JUMP_KEY = DEFAULT_JUMP_KEY;
    PAUSE_KEY = DEFAULT_PAUSE_KEY;
    START_KEY = DEFAULT_START_KEY;
    LEFT_KEY = DEFAULT_LEFT_KEY;
    RIGHT_KEY = DEFAULT_RIGHT_KEY;
    UP_KEY = DEFAULT_UP_KEY;
    DOWN_KEY = DEFAULT_DOWN_KEY;
    JUMP_BUTTON = DEFAULT_JUMP_BUTTON;
    PAUSE_BUTTON = DEFAULT_PAUSE_BUTTON;
    START_BUTTON = DEFAULT_START_BUTTON;
    SELECT_BUTTON = DEFAULT_SELECT_BUTTON;
    UP_BUTTON = DEFAULT_UP_BUTTON;
    RIGHT_BUTTON = DEFAULT_RIGHT_BUTTON;
    DOWN_BUTTON = DEFAULT_DOWN_BUTTON;
    LEFT_BUTTON = DEFAULT_LEFT_BUTTON;
}

static void startSequence()
{
    cfgStatus = 1;
    cfgChanged = 1;
    cfgUsed = 0;
    key_timeout = stepTimeout();
    cfgStep = 0;
    cfgCount = 10;  // the press that chose the row is not the first answer
}

void startKeyBinding()
{
    waitKeyUp();
    old_inputs[0] = START_KEY;
    old_inputs[1] = LEFT_KEY;
    old_inputs[2] = RIGHT_KEY;
    old_inputs[3] = DOWN_KEY;
    old_inputs[4] = UP_KEY;
    old_inputs[5] = JUMP_KEY;
    START_KEY = LEFT_KEY = RIGHT_KEY = DOWN_KEY = UP_KEY = JUMP_KEY = -1;
    startSequence();
}

void startPadBinding()
{
    waitKeyUp();
    old_inputs[0] = START_BUTTON;
    old_inputs[1] = JUMP_BUTTON;
    START_BUTTON = JUMP_BUTTON = -1;
    startSequence();
}

static void restoreOldInputs()
{
    if (cfgIndex == 0) {
        START_KEY = old_inputs[0];
        LEFT_KEY = old_inputs[1];
        RIGHT_KEY = old_inputs[2];
        DOWN_KEY = old_inputs[3];
        UP_KEY = old_inputs[4];
        JUMP_KEY = old_inputs[5];
    } else {
        START_BUTTON = old_inputs[0];
        JUMP_BUTTON = old_inputs[1];
    }
}

void configKeyOrPad()
{
    // Timeout or Escape: the whole sequence is undone, bindings made so far included.
    if (escape || key_timeout == 0) {
        waitKeyUp();
        cfgStatus = 0;
        escape = 0;
        done = 0;
        restoreOldInputs();
        return;
    }
    if (cfgCount > 0) {
        cfgCount--;
        return;
    }
    // The countdown runs only in frames without a press.
    if (lastKeySym == 0 && lastJButton == -1) {
        key_timeout--;
        return;
    }
    if (cfgIndex == 0) {
        int *const keyTargets[kKeySteps] = {&START_KEY, &LEFT_KEY, &RIGHT_KEY, &UP_KEY, &DOWN_KEY, &JUMP_KEY};
        if (cfgStep >= 0 && cfgStep < kKeySteps)
            configKey(keyTargets[cfgStep]);
    } else {
        configButton(cfgStep == 0 ? &START_BUTTON : &JUMP_BUTTON);
    }
}

void configKey(int *target)
{
    if (lastKeySym > 0) {
        int s = keyScancode;
        int k = lastKeySym;
        // Keys of earlier steps are taken; the ones still to come are -1.
        if (s == START_KEY || s == DOWN_KEY || s == LEFT_KEY || s == RIGHT_KEY || s == UP_KEY ||
            s == JUMP_KEY || !keySymIsOk(k)) {
            cfgUsed = 1;
        } else {
            *target = s;
            cfgStep++;
            if (cfgStep == kKeySteps) {
                cfgStatus = 0;
                waitKeyUp();
                checkInput();  // swallows the release of the last key
            } else {
                key_timeout = stepTimeout();
            }
            cfgUsed = 0;
        }
    }
    waitKeyUp();  // one press, one answer
}

void configButton(int *target)
{
    cfgUsed = 0;
    if (lastJButton != -1) {
        int b = lastJButton;
        if (b == START_BUTTON || b == JUMP_BUTTON) {
            cfgUsed = 1;
        } else {
            *target = b;
            cfgStep++;
            if (cfgStep == kPadSteps) {
                cfgStatus = 0;
                lastKeyTyped = 0;
                waitKeyUp();
                checkInput();
            } else {
                key_timeout = stepTimeout();
            }
        }
    }
    // A key pressed during the pad sequence is ignored.
    waitKeyUp();
}

int keySymIsOk(int keycode)
{
    if (keycode == SDLK_ESCAPE)
        return 0;
#ifndef ZEBLON_FIXED_CONTROLS
    // Function keys stay with the program (F12 saves a screenshot).
    if ((keycode >= SDLK_F1 && keycode <= SDLK_F12) || (keycode >= SDLK_F13 && keycode <= SDLK_F15))
        return 0;
#endif
    return 1;
}
// ==== end control binding [menus] ====
