// soakgen.cpp -- plays the whole game by itself with random but plausible input and records it
//
//   soakgen OUT.demo FRAMES SEED [game options...]
//
// Runs the real program (intro screens, title menu, options page, levels, pause menu, deaths,
// game over, name entry, continue) in the current folder, answering every read of the input
// from a small player that looks at the game's state, and writes what it pressed as a demo
// (the game's own -record). The demo ends after FRAMES presented frames; replayed with
// -timedemo in a folder that starts the same way (no zeblon.cfg, hiscores.dat, savegame.dat)
// it takes the same course frame for frame.
//
// The player never asks the program to quit: no Escape outside the options page, no window
// close, and EXIT on the title is passed over, never chosen.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fpshelper.h"
#include "demo.h"
#include "keyhelper_sdl2.h"
#include "main.h"
#include "menu.h"
#include "zeblon_config.h"

namespace {

// SDL scancodes and key codes of the keys the player uses (default bindings).
struct Key { int scancode, keycode; };
const Key kReturn = {40, 13};
const Key kSpace  = {44, 32};
const Key kTab    = {43, 9};
const Key kEscape = {41, 27};
const Key kRight  = {79, 1073741903};
const Key kLeft   = {80, 1073741904};
const Key kDown   = {81, 1073741905};
const Key kUp     = {82, 1073741906};

const int kMaxHeld = 8;

struct Held { Key key; int releaseTick; int onTitle; };

Held held[kMaxHeld];          // keys down now, each with the read that lets it go
int heldCount = 0;
int targetFrames = 0;         // frames presented when the recording ends
unsigned rng = 1;             // the player's own generator: the game's is not touched
int titleGoal = 1;            // title entry the player walks to (never 5, EXIT)
int optionsTicks = 0;         // reads spent on the options page this visit
int waitTicks = 0;            // reads until the player acts again on a menu face

unsigned nextRandom()
{
    // xorshift32: deterministic from the seed given on the command line
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return rng;
}

int chance(int percent) { return (int)(nextRandom() % 1000) < percent * 10; }
int between(int low, int high) { return low + (int)(nextRandom() % (unsigned)(high - low + 1)); }

int onTitleMenu() { return strcmp(runningScreen, "game") == 0 && level == 0; }

int isHeld(Key k)
{
    for (int i = 0; i < heldCount; i++)
        if (held[i].key.scancode == k.scancode)
            return 1;
    return 0;
}

// Presses k now and lets it go after the given number of reads (at least one).
void press(Key k, int tick, int reads)
{
    if (isHeld(k) || heldCount == kMaxHeld)
        return;
    keyEvent(1, k.scancode, k.keycode);
    held[heldCount++] = {k, tick + (reads < 1 ? 1 : reads), onTitleMenu()};
}

void releaseDue(int tick)
{
    for (int i = 0; i < heldCount;) {
        // Keys held from a level wait on the title: see leaveKeysFromPlay.
        if (held[i].releaseTick <= tick && (held[i].onTitle || !onTitleMenu())) {
            keyEvent(0, held[i].key.scancode, held[i].key.keycode);
            held[i] = held[--heldCount];
        } else {
            i++;
        }
    }
}

// A level can end while keys are down (a death, the pause menu's EXIT). Let go on the title,
// each is typed: up or left would move the cursor back (from NEW GAME onto EXIT) and jump or
// start would then choose it. So they go one a read, never while EXIT is selected. Returns 1
// while such keys are left.
int leaveKeysFromPlay(int tick)
{
    int i = 0;
    while (i < heldCount && held[i].onTitle)
        i++;
    if (i == heldCount)
        return 0;
    if (workflow == 5) {
        for (int j = 0; j < heldCount; j++)
            if (!held[j].onTitle && (held[j].key.scancode == kDown.scancode ||
                                     held[j].key.scancode == kRight.scancode)) {
                keyEvent(0, held[j].key.scancode, held[j].key.keycode);
                held[j] = held[--heldCount];
                return 1;
            }
        if (!isHeld(kDown))
            press(kDown, tick, 1);
        return 1;
    }
    keyEvent(0, held[i].key.scancode, held[i].key.keycode);
    held[i] = held[--heldCount];
    return 1;
}

// Intro screens, the story pages and other waits: a confirm now and then.
void introPlayer(int tick)
{
    if (chance(3))
        press(kReturn, tick, 2);
}

// Title menu: walk to a chosen entry and take it; the hiscore table and the options page are
// left again after a while.
void titlePlayer(int tick)
{
    if (workflow == -4)
        optionsTicks++;
    if (waitTicks > 0) {
        waitTicks--;
        return;
    }
    if (workflow == 0) {
        press(kReturn, tick, 2);
        waitTicks = between(20, 60);
        return;
    }
    if (workflow >= 1 && workflow <= 5) {
        optionsTicks = 0;
        if (workflow != titleGoal) {
            press(chance(50) ? kDown : kRight, tick, 2);
            waitTicks = between(4, 12);
            return;
        }
        press(kReturn, tick, 2);
        // new game and continue most often; the hiscores and the options page sometimes
        static const int goals[] = {1, 1, 1, 2, 2, 2, 3, 4, 4};
        titleGoal = goals[nextRandom() % (sizeof goals / sizeof goals[0])];
        waitTicks = between(30, 90);
        return;
    }
    if (workflow == -3) {
        press(kReturn, tick, 2);
        waitTicks = between(10, 40);
        return;
    }
    if (workflow == -4) {
        if (cfgStatus) {
            // A binding never starts on purpose; should one run, its own timeout ends it.
            return;
        }
        if (optionsTicks > 900) {
            if (chance(30)) {
                press(kEscape, tick, 2);   // leaves without storing
            } else if (cfgIndex != 9) {
                press(kDown, tick, 2);
            } else if (reinitScreen && (cfgScreen == 0 || cfgScreen == 1)) {
                // Full screen is left to the tests: its first switch there makes the heap keep
                // the desktop-sized picture's memory once (3 MiB on the headless driver), which
                // would read as growth against the windowed first minute.
                press(kEscape, tick, 2);
            } else {
                press(kReturn, tick, 2);   // stores the settings
            }
            waitTicks = between(12, 20);
            return;
        }
        // Rows 0 and 1 start a binding and 8 resets everything: move on from them unconfirmed.
        int r = (int)(nextRandom() % 100);
        if (r < 40)
            press(kDown, tick, 2);
        else if (r < 55)
            press(kUp, tick, 2);
        else if (cfgIndex >= 2 && cfgIndex <= 7)
            press(r < 80 ? kRight : kLeft, tick, 2);
        else if (cfgIndex == 8 && r < 60)
            press(kReturn, tick, 2);
        waitTicks = between(12, 40);
    }
}

// In a level: mostly onwards with jumps, sometimes back, climbing, the pause menu, letters for
// the name entry and confirms for the screens between levels.
void levelPlayer(int tick)
{
    if (paused) {
        if (waitTicks > 0) {
            waitTicks--;
            return;
        }
        // Mostly back to the game at once; now and then another line of the menu.
        if (chance(25))
            press(chance(50) ? kDown : kUp, tick, 2);
        else
            press(kReturn, tick, 2);
        waitTicks = between(8, 30);
        return;
    }
    if (!isHeld(kRight) && !isHeld(kLeft) && chance(20))
        press(chance(78) ? kRight : kLeft, tick, between(10, 180));
    if (chance(5))
        press(kSpace, tick, between(1, 22));
    if (chance(1))
        press(chance(50) ? kUp : kDown, tick, between(4, 60));
    if ((nextRandom() % 3000) == 0)
        press(kTab, tick, 2);
    if ((nextRandom() % 1500) == 0)
        press(kReturn, tick, 2);
    if ((nextRandom() % 150) == 0) {
        int letter = between(0, 25);
        press({4 + letter, 'a' + letter}, tick, 2);
    }
}

void player(int tick)
{
    // Nobody waits for a recording made by a program: no frame limit.
    fpsUnlimited = 1;
    releaseDue(tick);
    if (framesPresented >= targetFrames) {
        demoFinish();
        exitGame();
        exit(0);
    }
    if (onTitleMenu() && leaveKeysFromPlay(tick))
        return;
    if (strcmp(runningScreen, "game") != 0)
        introPlayer(tick);
    else if (level == 0)
        titlePlayer(tick);
    else
        levelPlayer(tick);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: soakgen OUT.demo FRAMES SEED [game options...]\n");
        return 2;
    }
    targetFrames = atoi(argv[2]);
    rng = (unsigned)strtoul(argv[3], nullptr, 10) | 1u;
    if (targetFrames <= 0) {
        fprintf(stderr, "soakgen: FRAMES must be positive\n");
        return 2;
    }
    static char *args[64];
    int n = 0;
    static char program[] = "zeblon", record[] = "-record";
    args[n++] = program;
    args[n++] = record;
    args[n++] = argv[1];
    for (int i = 4; i < argc && n < 63; i++)
        args[n++] = argv[i];
    args[n] = nullptr;
    liveInputHook = player;
    return gameMain(n, args);
}
