// keyhelper_sdl2.h -- input polling, pads and control bindings
#ifndef KEYHELPER_SDL2_H
#define KEYHELPER_SDL2_H

// ==== input polling [foundation] ====
#include <cstdio>

// The eight controls, as bits of lastKey and values of lastKeyTyped.
enum InputBits {
    INPUT_SELECT = 1,
    INPUT_START = 2,   // also confirm and pause
    INPUT_PAUSE = 4,
    INPUT_JUMP = 8,    // also confirm
    INPUT_LEFT = 16,
    INPUT_RIGHT = 32,
    INPUT_DOWN = 64,
    INPUT_UP = 128
};

const int kStickThreshold = 31000;    // pad axis deflection (of 32767) that counts as a direction
const int kScancodes = 512;           // SDL_NUM_SCANCODES: key scancodes lie in 0..511
const int kPadButtons = 256;          // pad button numbers arrive as one byte
const int kScreenshotKey = 69;        // SDL_SCANCODE_F12: saves the frame, never reaches the game

extern int lastKey;        // InputBits held now; never left with right, nor up with down
extern int lastKeyTyped;   // InputBits value of the control released in the latest poll, 0 none
extern int lastKeySym;     // key code of the last key pressed, 0 after a pad button or waitKeyUp
extern int keyScancode;    // scancode of the last key pressed or released
extern int lastJButton;    // last pad button pressed, -1 after a key event or waitKeyUp
extern int lastMouse;      // last mouse button pressed + 1, 0 none; cleared by the screen using it
extern int lastmx;         // game x (0..319) of the last click, -1 none or consumed
extern int lastmy;         // game y (0..239) of the last click, -1 none or consumed
extern int done;           // quit request: window closed or Escape
extern int space;          // 1 while start is held (set by checkKey)
extern int left;           // 1 while left is held
extern int right;          // 1 while right is held
extern int up;             // 1 while up is held
extern int jump;           // 1 while jump is held (or up, with cfgUp2Jump)
extern int crawl;          // 1 while down is held

// Bindings: keys are scancodes, buttons pad button numbers, the four direction "buttons" hat
// masks; -1 = nothing bound.
extern int JUMP_KEY;       // scancode for jump
extern int PAUSE_KEY;      // scancode for pause
extern int START_KEY;      // scancode for start
extern int LEFT_KEY;       // scancode for left
extern int RIGHT_KEY;      // scancode for right
extern int UP_KEY;         // scancode for up
extern int DOWN_KEY;       // scancode for down
extern int JUMP_BUTTON;    // pad button for jump; -1 lets stick-up jump
extern int PAUSE_BUTTON;   // pad button for pause
extern int START_BUTTON;   // pad button for start
extern int SELECT_BUTTON;  // pad button for select
extern int UP_BUTTON;      // hat mask for up
extern int RIGHT_BUTTON;   // hat mask for right
extern int DOWN_BUTTON;    // hat mask for down
extern int LEFT_BUTTON;    // hat mask for left

const int DEFAULT_JUMP_KEY = 44;     // SDL_SCANCODE_SPACE
const int DEFAULT_PAUSE_KEY = 43;    // SDL_SCANCODE_TAB
const int DEFAULT_START_KEY = 40;    // SDL_SCANCODE_RETURN
const int DEFAULT_LEFT_KEY = 80;     // SDL_SCANCODE_LEFT
const int DEFAULT_RIGHT_KEY = 79;    // SDL_SCANCODE_RIGHT
const int DEFAULT_UP_KEY = 82;       // SDL_SCANCODE_UP
const int DEFAULT_DOWN_KEY = 81;     // SDL_SCANCODE_DOWN
const int DEFAULT_JUMP_BUTTON = 0;
const int DEFAULT_PAUSE_BUTTON = 3;
const int DEFAULT_START_BUTTON = 7;
const int DEFAULT_SELECT_BUTTON = 6;
const int DEFAULT_UP_BUTTON = 1;     // SDL_HAT_UP
const int DEFAULT_RIGHT_BUTTON = 2;  // SDL_HAT_RIGHT
const int DEFAULT_DOWN_BUTTON = 4;   // SDL_HAT_DOWN
const int DEFAULT_LEFT_BUTTON = 8;   // SDL_HAT_LEFT

void checkInput();   // one poll (one tick): folds every pending event into the globals above
void waitKeyUp();    // blocks until no key and no pad button is held; clears the one-shot state
// Consumes the pending click. With line: *line = row (from 1) of a column of rows starting at
// *py (0 without py), height pixels tall, lineHeight per row; -1 outside. Without line:
// *px, *py = the click position. The third argument is unused.
void checkMouseLine(int *px, int *py, int reserved, int height, int lineHeight, int *line);
void inputDelay(int ms);   // sleeps ms between polls of a wait; no sleep during a timed demo
// A program that plays the game by itself (tools/soakgen) answers every live read here, before the
// platform's events, with keyEvent(); recorded like typed keys. Null in the game itself.
extern void (*liveInputHook)(int tick);
void keyEvent(int down, int scancode, int keycode); // takes one key event as if typed now
void clearHeldInput();     // forgets held keys and buttons and events not yet folded
// InputBits of the direction controls (keys, hat, stick) held as the events read so far leave
// them, whatever lastKey says; the level start gives them back after its freeze.
int heldDirections();

// A tick is one read of the platform's input (each checkInput and each waitKeyUp round); a
// recorded demo holds every event read, stamped with its tick (demo.h).
extern int inputTick;              // reads of the input so far

// The open pad is read through SDL's game-controller database when it knows the pad (built-in
// mappings, SDL_GAMECONTROLLERCONFIG, gamecontrollerdb.txt in the working directory): its
// buttons then arrive under the default layout's numbers (south 0, east 1, west 2, north 3,
// shoulders 4 and 5, back 6, start 7), its d-pad as the hat, its left stick as axes 0 and 1.
// One pad is open at a time: the first attached at start-up, or the first plugged in later
// while none is open (the polls open it); an unplugged pad is closed by the poll that sees it
// go, what it held is let go without counting as typed ("padgone" in a demo), and another pad
// still plugged in is opened in its place.
void padOpen(int deviceIndex);  // opens device deviceIndex as joystick, unless a pad is open
void padClose();                // closes joystick and its mapping; joystick becomes null
void padOpenMapping();    // after joystick is opened; an unknown pad stays raw
void padCloseMapping();   // before joystick is closed
int padMapped();          // 1 while the open pad is read through its mapping
// ==== end input polling [foundation] ====

// ==== control binding [menus] ====
extern int cfgStatus;        // 1 while a binding sequence runs on the options page
extern int cfgStep;          // step of the running sequence, from 0
extern int cfgUsed;          // 1 when the last key or button offered was refused
extern int key_timeout;      // frames left for the current step (10 s: 600, 500 at 50 Hz)
extern int old_inputs[10];   // bindings saved when the sequence started (first six used)

void resetDefaultControls();          // every binding takes its DEFAULT_ value
void startKeyBinding();               // options row 0: begin the six-key sequence
void startPadBinding();               // options row 1: begin the start/jump button sequence
void configKeyOrPad();                // one frame of the running sequence
void configKey(int *target);          // bind the key just pressed to *target, or refuse it
void configButton(int *target);       // bind the pad button just pressed to *target, or refuse it
int keySymIsOk(int keycode);          // 1 when a key code may be bound
// ==== end control binding [menus] ====

#endif
