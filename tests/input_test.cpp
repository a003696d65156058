// input_test.cpp -- folding of keyboard, pad and mouse events into the input globals
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <vector>

#include "debug.h"
#include "gfx_sdl2.h"
#include "keyhelper_sdl2.h"
#include "main.h"
#include "zeblon_config.h"

namespace {

// One platform event of a scripted poll.
struct Ev {
    // Poll is no platform event: push() queues nothing for it, and play() runs checkInput at that
    // place instead.
    enum Kind { KeyDown, KeyUp, Axis, Hat, ButtonDown, ButtonUp, Quit, Poll } kind;
    int a, b;  // scancode or axis/hat value/button; b: axis value
};

Ev down(int s) { return {Ev::KeyDown, s, 0}; }
Ev upk(int s) { return {Ev::KeyUp, s, 0}; }
Ev axis(int a, int v) { return {Ev::Axis, a, v}; }
Ev hat(int h) { return {Ev::Hat, h, 0}; }
Ev bdown(int b) { return {Ev::ButtonDown, b, 0}; }
Ev bup(int b) { return {Ev::ButtonUp, b, 0}; }
const Ev quit = {Ev::Quit, 0, 0};
const Ev poll = {Ev::Poll, 0, 0};  // a checkInput between the events around it

// Only queues the event; the input globals change when something polls. A failed ASSERT returns
// from this helper alone, so the calling test carries on.
void push(const Ev &e)
{
    SDL_Event ev;
    // Fields the switch leaves alone, such as the device or hat index, are then zero instead of
    // stack garbage.
    SDL_zero(ev);
    switch (e.kind) {
    case Ev::KeyDown:
    case Ev::KeyUp:
        ev.type = e.kind == Ev::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.keysym.scancode = (SDL_Scancode)e.a;
        // Letters as on a US layout, every other key by its scancode form.
        ev.key.keysym.sym = e.a >= SDL_SCANCODE_A && e.a <= SDL_SCANCODE_Z
                                ? SDLK_a + (e.a - SDL_SCANCODE_A)
                                : SDL_SCANCODE_TO_KEYCODE(e.a);
        break;
    case Ev::Axis:
        ev.type = SDL_JOYAXISMOTION;
        ev.jaxis.axis = (Uint8)e.a;
        ev.jaxis.value = (Sint16)e.b;
        break;
    case Ev::Hat:
        ev.type = SDL_JOYHATMOTION;
        ev.jhat.value = (Uint8)e.a;
        break;
    case Ev::ButtonDown:
    case Ev::ButtonUp:
        ev.type = e.kind == Ev::ButtonDown ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        ev.jbutton.button = (Uint8)e.a;
        break;
    case Ev::Quit: ev.type = SDL_QUIT; break;
    case Ev::Poll: return;
    }
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative value on
    // error, so only 1 means the poll will see it.
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

// Pushes the events, polling at each Poll mark and once at the end.
void play(const std::vector<Ev> &events)
{
    for (const Ev &e : events) {
        if (e.kind == Ev::Poll)
            checkInput();
        else
            push(e);
    }
    // A list that ends in a Poll mark is therefore polled twice, the second time with an empty
    // queue. The rows "held across polls" and "typed lives one poll" depend on that.
    checkInput();
}

// Also serves the table tests, which call SetUp and SDL_Quit for each row. SDL_Quit shuts down
// every subsystem however often SDL_Init ran, so the extra SetUp calls need no matching quits.
class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // Tests rebind controls through globals that outlive them, and the expected values assume
        // the default bindings.
        resetDefaultControls();
        cfgUp2Jump = 0;
        checkInput();  // drain anything the platform queued
        // Held controls survive polls and SDL_Quit, so a key left down by one row would show up in
        // the next. The clearing comes after the poll, which may itself write these globals.
        clearHeldInput();
        lastKey = lastKeyTyped = lastKeySym = keyScancode = lastMouse = 0;
        // The empty value is -1 here because 0 is a real pad button and a real coordinate.
        lastJButton = lastmx = lastmy = -1;
        done = escape = paused = workflow = skipLevel = 0;
        cheatStruct[CHEAT_SKIP_NOW] = 0;
    }
    void TearDown() override { SDL_Quit(); }
};

// SDL scancodes, the same numbers the key bindings hold. By default Space is jump, Tab pause and
// Return start; A is bound to nothing.
const int kUp = 82, kDown = 81, kLeft = 80, kRight = 79, kSpace = 44, kTab = 43, kReturn = 40;
const int kEscape = 41, kCapsLock = 57, kF12 = 69, kA = 4;

// lastKey is the expected mask of controls still held after the final poll; lastKeyTyped is the
// one control whose release that poll reported.
struct FoldCase {
    const char *what;
    std::vector<Ev> events;
    int lastKey, lastKeyTyped;
};

// Opposite directions exclude each other in the held mask, yet a release is still typed. Left down
// gives LEFT, right down then gives RIGHT alone, and letting go of left types LEFT while RIGHT
// stays held.
TEST_F(Input, EventSequencesFoldIntoHeldAndTypedControls)
{
    // The stick rows bracket the threshold: 31000 does not count, 32000 does, in both directions.
    // Axis 0 is horizontal and axis 1 vertical, with negative values up. When one poll sees
    // several releases the last overwrites the others, so centring the hat from up-left leaves
    // LEFT typed.
    const FoldCase cases[] = {
        {"press and release in one poll", {down(kSpace), upk(kSpace)}, 0, INPUT_JUMP},
        {"held across polls", {down(kSpace), poll}, INPUT_JUMP, 0},
        {"right replaces left; releasing left types it",
         {down(kLeft), poll, down(kRight), poll, upk(kLeft)}, INPUT_RIGHT, INPUT_LEFT},
        {"up replaces down", {down(kDown), down(kUp)}, INPUT_UP, 0},
        {"last release in a poll wins",
         {down(kReturn), down(kTab), poll, upk(kReturn), upk(kTab)}, 0, INPUT_PAUSE},
        {"typed lives one poll", {down(kReturn), upk(kReturn), poll}, 0, 0},
        {"unbound key does nothing", {down(kA), upk(kA)}, 0, 0},
        {"stick right then centre", {axis(0, 32000), poll, axis(0, 100)}, 0, INPUT_RIGHT},
        {"stick below the threshold", {axis(0, 31000), axis(1, -31000)}, 0, 0},
        {"stick down then up", {axis(1, 32000), axis(1, -32000)}, INPUT_UP, 0},
        {"stick centre releases down first", {axis(1, 32000), poll, axis(1, 0)}, 0, INPUT_DOWN},
        {"other axes are ignored", {axis(2, 32000), axis(3, -32000)}, 0, 0},
        {"hat up-left", {hat(SDL_HAT_LEFTUP)}, INPUT_UP | INPUT_LEFT, 0},
        {"hat up-left to up keeps left", {hat(SDL_HAT_LEFTUP), poll, hat(SDL_HAT_UP)},
         INPUT_UP | INPUT_LEFT, 0},
        {"hat centre releases vertical then horizontal",
         {hat(SDL_HAT_LEFTUP), poll, hat(SDL_HAT_CENTERED)}, 0, INPUT_LEFT},
        {"hat down-right", {hat(SDL_HAT_RIGHTDOWN)}, INPUT_DOWN | INPUT_RIGHT, 0},
        {"pad buttons", {bdown(0), bdown(3), bdown(7), bdown(6)},
         INPUT_JUMP | INPUT_PAUSE | INPUT_START | INPUT_SELECT, 0},
        {"pad start released", {bdown(7), poll, bup(7)}, 0, INPUT_START},
        {"unbound pad button", {bdown(9), bup(9)}, 0, 0},
        {"F12 never reaches the game", {down(kF12), upk(kF12)}, 0, 0},
    };
    for (const FoldCase &c : cases) {
        SetUp();
        play(c.events);
        EXPECT_EQ(lastKey, c.lastKey) << c.what;
        EXPECT_EQ(lastKeyTyped, c.lastKeyTyped) << c.what;
        SDL_Quit();
    }
}

TEST_F(Input, SharedBindingsFirstMatchWins)
{
    UP_KEY = kSpace;  // jump and up on one key: both bits
    play({down(kSpace)});
    EXPECT_EQ(lastKey, INPUT_UP | INPUT_JUMP);
    play({upk(kSpace)});
    EXPECT_EQ(lastKey, 0);
    EXPECT_EQ(lastKeyTyped, INPUT_JUMP);  // the second of the two releases

    // Takes Space off up again; otherwise the next press would set INPUT_UP as well.
    resetDefaultControls();
    PAUSE_KEY = kSpace;  // jump and pause on one key: jump only
    play({down(kSpace)});
    EXPECT_EQ(lastKey, INPUT_JUMP);
    play({upk(kSpace)});
    EXPECT_EQ(lastKeyTyped, INPUT_JUMP);
}

TEST_F(Input, EscapeAndCloseRequestQuit)
{
    play({down(kEscape)});
    EXPECT_EQ(done, 1);
    // Cleared by hand so that the 0 below proves the bound Escape did not set it again.
    done = 0;
    START_KEY = kEscape;  // bound: it is start, not quit
    play({down(kEscape)});
    EXPECT_EQ(done, 0);
    EXPECT_EQ(lastKey, INPUT_START);
    // A close request quits whatever Escape is bound to.
    play({quit});
    EXPECT_EQ(done, 1);
}

TEST_F(Input, RawCodesOfKeysAndButtons)
{
    play({down(kA)});
    EXPECT_EQ(keyScancode, kA);
    EXPECT_EQ(lastKeySym, (int)SDLK_a);
    EXPECT_EQ(lastJButton, -1);
    // The pad press leaves lastKeySym at 0, and after the key events further down lastJButton is
    // back at -1, so the pair tells which kind of device spoke last.
    play({bdown(5)});
    EXPECT_EQ(lastJButton, 5);
    EXPECT_EQ(lastKeySym, 0);
    play({down(kA), poll, upk(kTab)});
    EXPECT_EQ(keyScancode, kTab);
    EXPECT_EQ(lastKeySym, (int)SDLK_a);  // a release keeps the last pressed key code
    EXPECT_EQ(lastJButton, -1);
}

// With no pad button for jump, stick up sets both bits. Centring releases up first and jump
// second, so jump is what remains typed.
TEST_F(Input, StickUpJumpsWhenJumpHasNoButton)
{
    JUMP_BUTTON = -1;
    play({axis(1, -32000)});
    EXPECT_EQ(lastKey, INPUT_UP | INPUT_JUMP);
    play({axis(1, 0)});
    EXPECT_EQ(lastKey, 0);
    EXPECT_EQ(lastKeyTyped, INPUT_JUMP);
}

TEST_F(Input, WaitKeyUpLeavesTheReleaseForTheNextPoll)
{
    play({down(kSpace), down(kCapsLock)});  // a lock key reads as held while locked
    ASSERT_EQ(lastKey, INPUT_JUMP);
    // Queued before the call because nothing in this test could push it while waitKeyUp runs. Caps
    // Lock gets no release at all, so waitKeyUp has to return without one.
    push(upk(kSpace));
    waitKeyUp();
    EXPECT_EQ(lastKey, 0);
    EXPECT_EQ(lastKeySym, 0);
    EXPECT_EQ(lastJButton, -1);
    // Types the jump only because waitKeyUp left the release in the queue.
    checkInput();
    EXPECT_EQ(lastKeyTyped, INPUT_JUMP);
}

// Level 0 is the title, and allowPause 0 stands for dying. A release that starts a pause is
// swallowed, so typed is 0 and the pause menu does not take it as a confirm; where no pause
// starts, the release stays typed for the menu.
TEST_F(Input, CheckKeyTurnsQuitAndStartIntoPauseInPlay)
{
    struct Case {
        const char *what;
        int level, allowPause, alreadyPaused;
        std::vector<Ev> events;
        int paused, workflow, escape, done, typed;
    } cases[] = {
        {"close in play pauses", 5, 1, 0, {quit}, 1, 2, 0, 0, 0},
        {"close while paused stays paused", 5, 1, 1, {quit}, 1, 7, 0, 0, 0},
        {"close on the title leaves", 0, 1, 0, {quit}, 0, 7, 1, 1, 0},
        {"close while dying leaves", 5, 0, 0, {down(kEscape)}, 0, 7, 1, 1, 0},
        {"start released in play pauses", 3, 1, 0, {down(kReturn), upk(kReturn)}, 1, 2, 0, 0, 0},
        {"start released while paused is a confirm", 3, 1, 1, {down(kReturn), upk(kReturn)},
         1, 7, 0, 0, INPUT_START},
        {"start on the title is a confirm", 0, 1, 0, {down(kReturn), upk(kReturn)}, 0, 7, 0, 0,
         INPUT_START},
        {"pause key released in play pauses", 3, 1, 0, {down(kTab), upk(kTab)}, 1, 2, 0, 0, 0},
        {"pad pause button released in play pauses", 3, 1, 0, {bdown(3), bup(3)}, 1, 2, 0, 0, 0},
        {"pause key held does not pause yet", 3, 1, 0, {down(kTab)}, 0, 7, 0, 0, 0},
        {"pause released while paused stays for the menu", 3, 1, 1, {down(kTab), upk(kTab)},
         1, 7, 0, 0, INPUT_PAUSE},
        {"pause released while dying does not pause", 3, 0, 0, {down(kTab), upk(kTab)}, 0, 7,
         0, 0, INPUT_PAUSE},
        {"pause on the title is a confirm", 0, 1, 0, {down(kTab), upk(kTab)}, 0, 7, 0, 0,
         INPUT_PAUSE},
    };
    for (const Case &c : cases) {
        SetUp();
        paused = c.alreadyPaused;
        // An arbitrary marker: still 7 afterwards means checkKey left workflow alone, while a
        // newly started pause sets it to 2.
        workflow = 7;
        for (const Ev &e : c.events)
            push(e);
        // checkKey polls by itself, so the events are pushed without play(). A poll beforehand
        // would use up the release, since a typed control lasts a single poll.
        checkKey(c.level, c.allowPause);
        EXPECT_EQ(paused, c.paused) << c.what;
        EXPECT_EQ(workflow, c.paused && !c.alreadyPaused ? 2 : 7) << c.what;
        EXPECT_EQ(escape, c.escape) << c.what;
        EXPECT_EQ(done, c.done) << c.what;
        EXPECT_EQ(lastKeyTyped, c.typed) << c.what;
        SDL_Quit();
    }
}

TEST_F(Input, CheckKeyActionFlags)
{
    // These keys are held, not typed, so they survive the second poll inside checkKey.
    play({down(kRight), down(kDown), down(kSpace), down(kReturn)});
    checkKey(1, 1);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(crawl, 1);
    EXPECT_EQ(jump, 1);
    EXPECT_EQ(space, 1);
    EXPECT_EQ(up, 0);

    SetUp();
    cfgUp2Jump = 1;
    play({down(kUp)});
    checkKey(1, 1);
    EXPECT_EQ(up, 1);
    EXPECT_EQ(jump, 1);

    // skipLevel is a one-shot request: checkKey clears it and passes it on as the skip cheat.
    skipLevel = 1;
    checkKey(2, 1);
    EXPECT_EQ(skipLevel, 0);
    EXPECT_EQ(cheatStruct[CHEAT_SKIP_NOW], 1);
}

// Jump stops confirming once it shares the up key. Releasing such a key types INPUT_JUMP, so every
// move up in a menu would otherwise count as a confirm.
TEST_F(Input, IsSpaceConfirms)
{
    struct Case {
        int typed, jumpOnUp, confirms;
    } cases[] = {
        {INPUT_START, 0, 1}, {INPUT_PAUSE, 0, 1}, {INPUT_SELECT, 0, 1}, {INPUT_JUMP, 0, 1},
        {INPUT_JUMP, 1, 0},  {INPUT_UP, 0, 0},    {INPUT_LEFT, 0, 0},   {0, 0, 0},
    };
    for (const Case &c : cases) {
        resetDefaultControls();
        if (c.jumpOnUp)
            JUMP_KEY = UP_KEY;
        lastKeyTyped = c.typed;
        EXPECT_EQ(isSpace(), c.confirms) << c.typed << " " << c.jumpOnUp;
    }
}

// Rows are 10 high and numbered from 1: y 109 with top 100 gives 9 / 10 + 1 = 1, y 110 gives 2.
// The area ends before top + 30, so 130 is a miss. A null top counts as 0, so y 25 is row 3.
TEST_F(Input, CheckMouseLineHitsRowsAndConsumesTheClick)
{
    struct Case {
        int y, top, useTop, line;
    } cases[] = {
        {100, 100, 1, 1}, {109, 100, 1, 1}, {110, 100, 1, 2}, {129, 100, 1, 3},
        {130, 100, 1, -1}, {99, 100, 1, -1}, {25, 0, 0, 3}, {-1, 0, 0, -1},
    };
    for (const Case &c : cases) {
        lastmx = 50;
        lastmy = c.y;
        // Declared afresh for each row because the call can write the click position through the
        // pointers, as the last check shows. The 99 proves that a miss really stores -1.
        int x = 0, top = c.top, line = 99;
        checkMouseLine(c.useTop ? &x : nullptr, c.useTop ? &top : nullptr, 0, 3 * 10, 10, &line);
        EXPECT_EQ(line, c.line) << "y " << c.y;
        EXPECT_EQ(lastmx, -1);
        EXPECT_EQ(lastmy, -1);
    }
    lastmx = 12;
    lastmy = 34;
    int x = 0, y = 0;
    checkMouseLine(&x, &y, 0, 0, 0, nullptr);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    EXPECT_EQ(lastmy, -1);
}

// Mouse positions through the game's own window: with the renderer's logical size SDL already
// reports 320 x 240 coordinates, and the poll must not halve them again.
class Mouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        fs = 0;
        bpp = 16;
        cfgScreen = 3;
        ScalingMethod = 1;
        screen = gfxSetVideoMode();
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        ASSERT_NE(sdl2, nullptr);
        // Takes in the events raised by opening the window before the mouse globals are reset.
        checkInput();
        lastMouse = 0;
        lastmx = lastmy = -1;
    }
    void TearDown() override
    {
        // Goes first, while SDL's video subsystem is still up.
        gfxShutdown();
        SDL_Quit();
    }
    void click(int button, int x, int y)
    {
        SDL_Event ev;
        SDL_zero(ev);
        ev.type = SDL_MOUSEBUTTONDOWN;
        // SDL's renderer rescales mouse events only for its own window; without this ID the
        // coordinates would arrive in window pixels.
        ev.button.windowID = SDL_GetWindowID(sdl2->window);
        ev.button.button = (Uint8)button;
        ev.button.x = x;
        ev.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
        checkInput();
    }
};

TEST_F(Mouse, ClicksArriveInGameCoordinates)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl2->window, &w, &h);
    // The expected positions rest on a scale of exactly two: 639 becomes 319, and 400 becomes 200,
    // where a second halving would give 100.
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    struct Case {
        int x, y, gx, gy;
    } cases[] = {{400, 300, 200, 150}, {0, 0, 0, 0}, {639, 479, 319, 239}, {1, 1, 0, 0}};
    for (const Case &c : cases) {
        click(SDL_BUTTON_LEFT, c.x, c.y);
        EXPECT_EQ(lastmx, c.gx) << c.x;
        EXPECT_EQ(lastmy, c.gy) << c.y;
        // The button is stored one above SDL's number, so left, 1 in SDL, reads as 2.
        EXPECT_EQ(lastMouse, SDL_BUTTON_LEFT + 1);
    }
    click(SDL_BUTTON_RIGHT, 10, 10);
    EXPECT_EQ(lastMouse, SDL_BUTTON_RIGHT + 1);
}

// The scale stays 2, the smaller of 800 / 320 and 480 / 240. A click at x 10 maps to (10 - 80) / 2
// = -35 and is clamped to 0; x 795 maps to about 357 and is clamped to 319.
TEST_F(Mouse, LetterboxClicksAreClampedToThePicture)
{
    SDL_SetWindowSize(sdl2->window, 800, 480);  // bars of 80 pixels left and right
    // Lets SDL process the resize before the next click is scaled.
    SDL_PumpEvents();
    click(SDL_BUTTON_LEFT, 10, 240);
    EXPECT_EQ(lastmx, 0);
    EXPECT_EQ(lastmy, 120);
    click(SDL_BUTTON_LEFT, 795, 0);
    EXPECT_EQ(lastmx, 319);
    EXPECT_EQ(lastmy, 0);
}

}  // namespace
