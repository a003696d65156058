// keyhelper_sdl2.cpp -- input polling, pads and control bindings
#include "keyhelper_sdl2.h"

// ==== input polling [foundation] ====
#include <SDL2/SDL.h>
#include <cstdlib>
#include <cstring>
#include "demo.h"
#include "files.h"
#include "gfx_sdl2.h"
#include "main.h"

int lastKey = 0;
int lastKeyTyped = 0;
int lastKeySym = 0;
int keyScancode = 0;
int lastJButton = -1;
int lastMouse = 0;
int lastmx = -1;
int lastmy = -1;
int done = 0;
int space = 0;
int left = 0;
int right = 0;
int up = 0;
int jump = 0;
int crawl = 0;

int JUMP_KEY = DEFAULT_JUMP_KEY;
int PAUSE_KEY = DEFAULT_PAUSE_KEY;
int START_KEY = DEFAULT_START_KEY;
int LEFT_KEY = DEFAULT_LEFT_KEY;
int RIGHT_KEY = DEFAULT_RIGHT_KEY;
int UP_KEY = DEFAULT_UP_KEY;
int DOWN_KEY = DEFAULT_DOWN_KEY;
int JUMP_BUTTON = DEFAULT_JUMP_BUTTON;
int PAUSE_BUTTON = DEFAULT_PAUSE_BUTTON;
int START_BUTTON = DEFAULT_START_BUTTON;
int SELECT_BUTTON = DEFAULT_SELECT_BUTTON;
int UP_BUTTON = DEFAULT_UP_BUTTON;
int RIGHT_BUTTON = DEFAULT_RIGHT_BUTTON;
int DOWN_BUTTON = DEFAULT_DOWN_BUTTON;
int LEFT_BUTTON = DEFAULT_LEFT_BUTTON;

int inputTick = 0;
static const int kEscapeScancode = 41;   // SDL_SCANCODE_ESCAPE
static const int kCapsLock = 57, kScrollLock = 71, kNumLock = 83; // report held while locked
static const int kWaitKeyUpPollMs = 10;

// Held state as the events of all reads so far leave it; waitKeyUp reads it, so it follows
// replayed events exactly as it follows live ones.
static unsigned char keyHeld[kScancodes];
static unsigned char buttonHeld[kPadButtons];
static int hatHeld = 0;               // the last hat value read, 0 centred
static int axisHeld[2] = {0, 0};      // the last values read of the stick's axes 0 and 1

// Events read but not yet folded by checkInput (waitKeyUp reads without folding: the releases
// that end its wait are still seen by the next poll). A full queue drops new events silently.
static const int kPendingMax = 4096;
static InputEvent pending[kPendingMax];
static int pendingHead = 0, pendingCount = 0;

static void pushPending(const InputEvent *e)
{
    if (pendingCount == kPendingMax)
        return;
    pending[(pendingHead + pendingCount) % kPendingMax] = *e;
    pendingCount++;
}

static int popPending(InputEvent *e)
{
    if (pendingCount == 0)
        return 0;
    *e = pending[pendingHead];
    pendingHead = (pendingHead + 1) % kPendingMax;
    pendingCount--;
    return 1;
}

// Window events are taken while a wait sleeps, so that a screen waiting for a key shows its
// picture again within a frame or two of being uncovered; input events stay queued, in order,
// for the next read.
static const int kRepaintSliceMs = 16;  // about a frame at 60 Hz

void inputDelay(int ms)
{
    // A program answering the reads itself has nobody to wait for.
    if (demoTimed() || liveInputHook)
        return;
    for (int left = ms; left > 0; left -= kRepaintSliceMs) {
        SDL_Delay((Uint32)(left < kRepaintSliceMs ? left : kRepaintSliceMs));
        SDL_PumpEvents();
        SDL_Event ev;
        while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0)
            gfxWindowEvent(ev.window.event);
        gfxRepaint();
    }
}

// ---- reading: one tick ----

static void trackHeld(const InputEvent *e)
{
    if ((e->type == EV_KEYDOWN || e->type == EV_KEYUP) && e->a >= 0 && e->a < kScancodes)
        keyHeld[e->a] = e->type == EV_KEYDOWN;
    if (e->type == EV_JOYBUTTON && e->b >= 0 && e->b < kPadButtons)
        buttonHeld[e->b] = (unsigned char)e->a;
    if (e->type == EV_JOYHAT)
        hatHeld = e->a;
    if (e->type == EV_JOYAXIS && (e->a == 0 || e->a == 1))
        axisHeld[e->a] = e->b;
    if (e->type == EV_PADGONE) {
        memset(buttonHeld, 0, sizeof buttonHeld);
        hatHeld = 0;
        axisHeld[0] = axisHeld[1] = 0;
    }
}

// F12 belongs to the screenshot: it is recorded and replayed, but never folded. The picture is
// saved the moment the press is read: every screen polls only after presenting its frame or
// before drawing the next, so screen then holds what is shown (and a level start, which clears
// screen before its first frame, holds a copy of the shown picture). A screen that waits without
// presenting (a story page) would otherwise hand the shot to the screen after it.
static void takeEvent(const InputEvent *e)
{
    recordEvent(e);
    if ((e->type == EV_KEYDOWN || e->type == EV_KEYUP) && e->a == kScreenshotKey) {
        if (e->type == EV_KEYDOWN)
            saveScreenshot();
        return;
    }
    trackHeld(e);
    pushPending(e);
}

// ---- pads SDL knows ----

// A pad found in SDL's game-controller database (its built-in mappings, the
// SDL_GAMECONTROLLERCONFIG variable and gamecontrollerdb.txt in the working directory) is read
// through its mapping, so its buttons reach the game under the numbers of the default layout
// whatever numbers its driver gives them: south 0 (jump), east 1, west 2, north 3 (pause),
// shoulders 4 and 5, back 6 (select), start 7, guide 8, stick clicks 9 and 10; its d-pad is
// the hat and its left stick axes 0 and 1. The bindings and the "j_*" lines then hold these
// numbers; for any other pad they are its driver's, as ever. A pad is known or unknown to SDL
// every time it is plugged in, so a stored binding keeps its meaning on the pad it was made
// with. Demos record the translated events, so a demo replays the same with any pad or none.
static const char *const kPadMappingsFile = "gamecontrollerdb.txt";
static const int kPadLayout[SDL_CONTROLLER_BUTTON_MAX] = {
    0,  // A, south
    1,  // B, east
    2,  // X, west
    3,  // Y, north
    6,  // back
    8,  // guide
    7,  // start
    9,  // left stick click
    10, // right stick click
    4,  // left shoulder
    5,  // right shoulder
    -1, -1, -1, -1, // d-pad up, down, left, right: the hat
    11, // misc
    12, 13, 14, 15, // paddles
    16, // touchpad click
};
static_assert(SDL_CONTROLLER_BUTTON_MAX == 21, "one layout number per controller button");

static SDL_GameController *padController = nullptr;  // the open pad, when SDL knows it
static SDL_JoystickID padInstance = -1;              // its instance, whose raw events are dropped
static Uint32 padButtonsDown = 0;                    // controller buttons held, bit per button
static int padDpad = 0;                              // SDL_HAT_* bits of the d-pad buttons held

// The device index of the open pad (device indices shift as pads come and go), or -1.
static int padDeviceIndex()
{
    if (!joystick)
        return -1;
    SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
            return i;
    return -1;
}

void padOpenMapping()
{
    if (!joystick)
        return;
    // The subsystem counts its initialisations: taken once, whatever the number of pads.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return;
    // Read through our own checks (a FIFO or a huge file there is ignored); none is no error.
    int mappingsSize = 0;
    unsigned char *mappings = readInputFile(kPadMappingsFile, FILE_PAD_MAPPINGS, &mappingsSize);
    if (mappings) {
        SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(mappings, mappingsSize), 1);
        free(mappings);
    }
    int index = padDeviceIndex();
    if (index < 0 || !SDL_IsGameController(index))
        return;
    padController = SDL_GameControllerOpen(index);
    if (!padController)
        return;
    padInstance = SDL_JoystickInstanceID(joystick);
    padButtonsDown = 0;
    padDpad = 0;
    SDL_GameControllerEventState(SDL_ENABLE);
}

void padCloseMapping()
{
    if (padController)
        SDL_GameControllerClose(padController);
    padController = nullptr;
    padInstance = -1;
    padButtonsDown = 0;
    padDpad = 0;
}

void padOpen(int deviceIndex)
{
    if (joystick || deviceIndex < 0 || deviceIndex >= SDL_NumJoysticks())
        return;
    joystick = SDL_JoystickOpen(deviceIndex);
    if (!joystick)
        return;  // a pad that will not open is no pad; the keyboard still plays
    SDL_JoystickEventState(SDL_ENABLE);
    padOpenMapping();   // a pad SDL knows is read by its own buttons' meaning
}

void padClose()
{
    padCloseMapping();
    if (joystick)
        SDL_JoystickClose(joystick);
    joystick = nullptr;
}

int padMapped() { return padController != nullptr; }

// Whether any held controller button has layout number n.
static int padLayoutHeld(int n)
{
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
        if ((padButtonsDown & (1u << b)) && kPadLayout[b] == n)
            return 1;
    return 0;
}

// A controller button into a layout button or the hat; 0 when nothing changes for the game.
static int fromController(const SDL_ControllerButtonEvent *cb, InputEvent *e)
{
    int b = cb->button, pressed = cb->state == SDL_PRESSED;
    if (b < 0 || b >= SDL_CONTROLLER_BUTTON_MAX)
        return 0;
    static const int dpadBits[4] = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};
    if (b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
        int bit = dpadBits[b - SDL_CONTROLLER_BUTTON_DPAD_UP];
        padDpad = pressed ? padDpad | bit : padDpad & ~bit;
        e->type = EV_JOYHAT;
        e->a = padDpad;
        return 1;
    }
    int n = kPadLayout[b];
    int before = padLayoutHeld(n);
    padButtonsDown = pressed ? padButtonsDown | (1u << b) : padButtonsDown & ~(1u << b);
    int after = padLayoutHeld(n);
    if (before == after)
        return 0;  // west and north: the second of them down, or the first of them up
    e->type = EV_JOYBUTTON;
    e->a = after;
    e->b = n;
    return 1;
}

// Converts one platform event into ours; 0 for events the game does not read.
static int fromPlatform(const SDL_Event *ev, InputEvent *e)
{
    e->tick = inputTick;
    e->a = e->b = e->c = 0;
    switch (ev->type) {
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        return ev->cbutton.which == padInstance && fromController(&ev->cbutton, e);
    case SDL_CONTROLLERAXISMOTION:
        if (ev->caxis.which != padInstance || ev->caxis.axis > SDL_CONTROLLER_AXIS_LEFTY)
            return 0;
        e->type = EV_JOYAXIS;
        e->a = ev->caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1;
        e->b = ev->caxis.value;
        return 1;
    case SDL_QUIT: e->type = EV_QUIT; return 1;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        e->type = ev->type == SDL_KEYDOWN ? EV_KEYDOWN : EV_KEYUP;
        e->a = (int)ev->key.keysym.scancode;
        e->b = (int)ev->key.keysym.sym;
        return e->a >= 0 && e->a < kScancodes;
    case SDL_MOUSEBUTTONDOWN:
        e->type = EV_MOUSEDOWN;
        e->a = ev->button.button;
        e->b = ev->button.x;
        e->c = ev->button.y;
        return 1;
    case SDL_JOYAXISMOTION:
        if (ev->jaxis.which == padInstance || ev->jaxis.axis > 1)
            return 0;  // a mapped pad speaks through its controller events
        e->type = EV_JOYAXIS;
        e->a = ev->jaxis.axis;
        e->b = ev->jaxis.value;
        return 1;
    case SDL_JOYHATMOTION:
        if (ev->jhat.which == padInstance)
            return 0;
        e->type = EV_JOYHAT;
        e->a = ev->jhat.value;
        return 1;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (ev->jbutton.which == padInstance)
            return 0;
        e->type = EV_JOYBUTTON;
        e->a = ev->type == SDL_JOYBUTTONDOWN;
        e->b = ev->jbutton.button;
        return 1;
    default: return 0;
    }
}

// Whether the open pad's removal waits in the queue. SDL lets go of everything the pad held
// just before it reports the removal; those releases are no presses of the player's, so the
// read that meets the removal drops them and lets go of the pad's controls by itself.
static int padRemovalQueued()
{
    if (!joystick)
        return 0;
    SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_Event queued[64];
    SDL_PumpEvents();
    int n = SDL_PeepEvents(queued, 64, SDL_PEEKEVENT, SDL_JOYDEVICEREMOVED, SDL_JOYDEVICEREMOVED);
    for (int i = 0; i < n; i++)
        if (queued[i].jdevice.which == id)
            return 1;
    return 0;
}

// An event of the pad with instance id (buttons, axes, hat, as a joystick or a controller).
static int fromPad(const SDL_Event *ev, SDL_JoystickID id)
{
    switch (ev->type) {
    case SDL_JOYAXISMOTION: return ev->jaxis.which == id;
    case SDL_JOYHATMOTION: return ev->jhat.which == id;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: return ev->jbutton.which == id;
    case SDL_CONTROLLERAXISMOTION: return ev->caxis.which == id;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: return ev->cbutton.which == id;
    default: return 0;
    }
}

// Pads plugged in and out: a pad attached while none is open is opened at once; the open
// pad's removal closes it, and another pad still plugged in takes its place. Returns 1 when
// the open pad was removed.
static int padDeviceEvent(const SDL_Event *ev)
{
    if (ev->type == SDL_JOYDEVICEADDED) {
        padOpen(ev->jdevice.which);
        return 0;
    }
    if (ev->type == SDL_JOYDEVICEREMOVED && joystick &&
        ev->jdevice.which == SDL_JoystickInstanceID(joystick)) {
        padClose();
        padOpen(0);
        return 1;
    }
    return 0;
}

// One read of the platform's input: live events, or in playback the demo's events of this
// tick (live input is then drained and dropped, so the replay is exact; pads are still opened
// and closed as they come and go, and the demo's own "padgone" lets go of what it held).
static void readInput()
{
    startDemoClock();
    inputTick++;
    SDL_Event ev;
    if (demoPlaying()) {
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_WINDOWEVENT)
                gfxWindowEvent(ev.window.event);
            padDeviceEvent(&ev);
        }
        gfxRepaint();
        while (const InputEvent *e = demoNextEvent())
            takeEvent(e);
        return;
    }
    if (liveInputHook)
        liveInputHook(inputTick);
    int padLeaving = padRemovalQueued();
    SDL_JoystickID leaving = padLeaving ? SDL_JoystickInstanceID(joystick) : -1;
    while (SDL_PollEvent(&ev)) {
        // A window shown again, moved or resized may have had its picture memory replaced, and
        // an uncovered one shows nothing of ours until we present again.
        if (ev.type == SDL_WINDOWEVENT)
            gfxWindowEvent(ev.window.event);
        if (padLeaving && fromPad(&ev, leaving))
            continue;
        if (padDeviceEvent(&ev)) {
            InputEvent gone = {inputTick, EV_PADGONE, 0, 0, 0};
            takeEvent(&gone);
            padLeaving = 0;
            continue;
        }
        InputEvent e;
        if (fromPlatform(&ev, &e))
            takeEvent(&e);
    }
    // Every screen reads input right after presenting or before drawing: screen (or the held
    // copy) is the picture on display, and the one to show again.
    gfxRepaint();
}

void (*liveInputHook)(int tick) = nullptr;

void keyEvent(int down, int scancode, int keycode)
{
    InputEvent e = {inputTick, down ? EV_KEYDOWN : EV_KEYUP, scancode, keycode, 0};
    takeEvent(&e);
}

// ---- folding events into the input globals ----

static void hold(int bit, int opposite)
{
    lastKey = (lastKey | bit) & ~opposite;
}

static void release(int bit)
{
    lastKey &= ~bit;
    lastKeyTyped = bit;
}


// Mouse positions into 320 x 240 game coordinates. With the renderer's logical size SDL
// already reports logical coordinates (clicks on letterbox bars fall outside and are clamped);
// without it they are window pixels.
// The products are taken in 64 bits: a window position times 320 need not fit an int.
static void mouseToGame(int mx, int my, int *gx, int *gy)
{
    long long x = mx, y = my;
    int lw = 0, lh = 0;
    if (sdl2 && sdl2->renderer)
        SDL_RenderGetLogicalSize(sdl2->renderer, &lw, &lh);
    if (lw > 0 && lh > 0) {
        x = x * kScreenWidth / lw;
        y = y * kScreenHeight / lh;
    } else {
        int ww = 0, wh = 0;
        if (sdl2 && sdl2->window)
            SDL_GetWindowSize(sdl2->window, &ww, &wh);
        if (ww <= 0 || wh <= 0) {
            ww = 2 * kScreenWidth;  // the 640 x 480 presentation
            wh = 2 * kScreenHeight;
        }
        x = x * kScreenWidth / ww;
        y = y * kScreenHeight / wh;
    }
    *gx = (int)(x < 0 ? 0 : x > kScreenWidth - 1 ? kScreenWidth - 1 : x);
    *gy = (int)(y < 0 ? 0 : y > kScreenHeight - 1 ? kScreenHeight - 1 : y);
}

static int keyIsHeld(int scancode)
{
    return scancode >= 0 && scancode < kScancodes && keyHeld[scancode];
}

// The controls the keys held now hold, by the bindings.
static int keyboardHeld()
{
    int bits = 0;
    if (keyIsHeld(UP_KEY))
        bits |= INPUT_UP;
    else if (keyIsHeld(DOWN_KEY))
        bits |= INPUT_DOWN;
    if (keyIsHeld(LEFT_KEY))
        bits |= INPUT_LEFT;
    else if (keyIsHeld(RIGHT_KEY))
        bits |= INPUT_RIGHT;
    if (keyIsHeld(JUMP_KEY))
        bits |= INPUT_JUMP;
    if (keyIsHeld(PAUSE_KEY))
        bits |= INPUT_PAUSE;
    if (keyIsHeld(START_KEY))
        bits |= INPUT_START;
    return bits;
}

static void foldEvent(const InputEvent *e)
{
    switch (e->type) {
    case EV_QUIT: done = 1; break;
    case EV_KEYDOWN: {
        int s = e->a;
        keyScancode = s;
        lastKeySym = e->b;
        lastJButton = -1;
        if (s == UP_KEY)
            hold(INPUT_UP, INPUT_DOWN);
        else if (s == DOWN_KEY)
            hold(INPUT_DOWN, INPUT_UP);
        else if (s == RIGHT_KEY)
            hold(INPUT_RIGHT, INPUT_LEFT);
        else if (s == LEFT_KEY)
            hold(INPUT_LEFT, INPUT_RIGHT);
        if (s == JUMP_KEY)
            hold(INPUT_JUMP, 0);
        else if (s == PAUSE_KEY)
            hold(INPUT_PAUSE, 0);
        else if (s == START_KEY)
            hold(INPUT_START, 0);
        else if (s == kEscapeScancode)
            done = 1;
        break;
    }
    case EV_KEYUP: {
        int s = e->a;
        keyScancode = s;
        lastJButton = -1;
        if (s == UP_KEY)
            release(INPUT_UP);
        else if (s == DOWN_KEY)
            release(INPUT_DOWN);
        else if (s == RIGHT_KEY)
            release(INPUT_RIGHT);
        else if (s == LEFT_KEY)
            release(INPUT_LEFT);
        if (s == JUMP_KEY)
            release(INPUT_JUMP);
        else if (s == PAUSE_KEY)
            release(INPUT_PAUSE);
        else if (s == START_KEY)
            release(INPUT_START);
        break;
    }
    case EV_MOUSEDOWN:
        lastMouse = e->a + 1;
        mouseToGame(e->b, e->c, &lastmx, &lastmy);
        break;
    case EV_JOYAXIS: {
        int v = e->b;
        if (e->a == 1) {
            if (v < -kStickThreshold) {
                hold(INPUT_UP, INPUT_DOWN);
                if (JUMP_BUTTON == -1)
                    hold(INPUT_JUMP, 0);
            } else if (v > kStickThreshold) {
                hold(INPUT_DOWN, INPUT_UP);
            } else {
                if (lastKey & INPUT_DOWN)
                    release(INPUT_DOWN);
                else if (lastKey & INPUT_UP)
                    release(INPUT_UP);
                if (JUMP_BUTTON == -1 && (lastKey & INPUT_JUMP))
                    release(INPUT_JUMP);
            }
        } else if (e->a == 0) {
            if (v > kStickThreshold)
                hold(INPUT_RIGHT, INPUT_LEFT);
            else if (v < -kStickThreshold)
                hold(INPUT_LEFT, INPUT_RIGHT);
            else if (lastKey & INPUT_RIGHT)
                release(INPUT_RIGHT);
            else if (lastKey & INPUT_LEFT)
                release(INPUT_LEFT);
        }
        break;
    }
    case EV_JOYHAT: {
        int h = e->a;
        if (h & UP_BUTTON)
            hold(INPUT_UP, INPUT_DOWN);
        else if (h & DOWN_BUTTON)
            hold(INPUT_DOWN, INPUT_UP);
        if (h & LEFT_BUTTON)
            hold(INPUT_LEFT, INPUT_RIGHT);
        else if (h & RIGHT_BUTTON)
            hold(INPUT_RIGHT, INPUT_LEFT);
        else if (h == 0) {
            if (lastKey & INPUT_DOWN)
                release(INPUT_DOWN);
            else if (lastKey & INPUT_UP)
                release(INPUT_UP);
            if (lastKey & INPUT_RIGHT)
                release(INPUT_RIGHT);
            else if (lastKey & INPUT_LEFT)
                release(INPUT_LEFT);
        }
        break;
    }
    case EV_JOYBUTTON: {
        int b = e->b;
        lastKeySym = 0;
        if (e->a) {
            lastJButton = b;
            if (b == JUMP_BUTTON)
                hold(INPUT_JUMP, 0);
            else if (b == PAUSE_BUTTON)
                hold(INPUT_PAUSE, 0);
            else if (b == START_BUTTON)
                hold(INPUT_START, 0);
            else if (b == SELECT_BUTTON)
                hold(INPUT_SELECT, 0);
        } else {
            if (b == JUMP_BUTTON)
                release(INPUT_JUMP);
            else if (b == PAUSE_BUTTON)
                release(INPUT_PAUSE);
            else if (b == SELECT_BUTTON)
                release(INPUT_SELECT);
            else if (b == START_BUTTON)
                release(INPUT_START);
        }
        break;
    }
    case EV_PADGONE:
        // What the keyboard still holds stays held; nothing counts as typed.
        lastKey &= keyboardHeld();
        lastJButton = -1;
        break;
    default: break;
    }
}

void clearHeldInput()
{
    memset(keyHeld, 0, sizeof keyHeld);
    memset(buttonHeld, 0, sizeof buttonHeld);
    hatHeld = 0;
    axisHeld[0] = axisHeld[1] = 0;
    pendingHead = pendingCount = 0;
}

static int hatHas(int mask)
{
    return mask > 0 && (hatHeld & mask) != 0;
}

int heldDirections()
{
    // Up before down and left before right, as the hat folds them; never both of a pair.
    int bits = 0;
    if (keyIsHeld(UP_KEY) || hatHas(UP_BUTTON) || axisHeld[1] < -kStickThreshold)
        bits |= INPUT_UP;
    else if (keyIsHeld(DOWN_KEY) || hatHas(DOWN_BUTTON) || axisHeld[1] > kStickThreshold)
        bits |= INPUT_DOWN;
    if (keyIsHeld(LEFT_KEY) || hatHas(LEFT_BUTTON) || axisHeld[0] < -kStickThreshold)
        bits |= INPUT_LEFT;
    else if (keyIsHeld(RIGHT_KEY) || hatHas(RIGHT_BUTTON) || axisHeld[0] > kStickThreshold)
        bits |= INPUT_RIGHT;
    return bits;
}

void checkInput()
{
    lastKeyTyped = 0;
    readInput();
    InputEvent e;
    while (popPending(&e))
        foldEvent(&e);
}

void waitKeyUp()
{
    for (;;) {
        readInput();
        int held = 0;
        for (int s = 0; s < kScancodes; s++)
            if (s != kCapsLock && s != kScrollLock && s != kNumLock)
                held += keyHeld[s];
        if (joystick || demoPlaying())
            for (int b = 0; b < kPadButtons; b++)
                held += buttonHeld[b];
        if (held == 0)
            break;
        inputDelay(kWaitKeyUpPollMs);
    }
    lastJButton = -1;
    lastKeySym = 0;
    lastKeyTyped = 0;
    lastKey = 0;
}

void checkMouseLine(int *px, int *py, int reserved, int height, int lineHeight, int *line)
{
    if (line) {
        int top = (px && py) ? *py : 0;
        *line = -1;
        if (lastmy >= top && lastmy < top + height && lineHeight > 0)
            *line = (lastmy - top) / lineHeight + 1;
    } else if (px) {
        *px = lastmx;
        if (py)
            *py = lastmy;
    }
    lastmx = lastmy = -1;
}

// ==== end input polling [foundation] ====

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
