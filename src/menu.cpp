// menu.cpp -- title menu, options page, hiscore view, story pages and hiscore name entry
#include "menu.h"

#include <SDL2/SDL.h>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "debug.h"
#include "fpshelper.h"
#include "gfx_sdl2.h"
#include "hiscores.h"
#include "i18n.h"
#include "keyhelper_sdl2.h"
#include "main.h"
#include "sound.h"
#include "zeblon_config.h"

int cfgIndex = 0;
int cfgCount = 0;
int cfgChanged = 0;
int reinitScreen = 0;
int curMusic = 0;
const char *scroller = nullptr;
int scrollidx = 0;
int scrolldx = 0;
int scrollmax = 0;

static const char *const kVersionText = "ZEBLON V1.10";

// Screen settings in force when the options page was opened, so that Escape can drop a
// screen change that was never applied.
static int screenOnEntry = 0;
static int scalingOnEntry = 1;

// Title face: five entries of 18 pixels from y 104, in workflow order 1-5.
static const int kTitleTop = 104;
static const int kTitleRowHeight = 18;
static const int kTitleEntries = 5;
static const int kTitleEntryText[kTitleEntries] = {TXT_NEW_GAME, TXT_CONTINUE, TXT_HISCORES, TXT_OPTIONS, TXT_EXIT};
// Options page: ten rows of 10 pixels from y 100.
static const int kOptionsTop = 100;
static const int kOptionsRowHeight = 10;
static const int kOptionsRows = 10;
static const int kRepeatDelay = 10;      // frames before held input moves the options cursor again
static const int kStripBlock = 266;      // block image of the strip under the scroller
static const int kScrollerChars = 41;    // characters of the scroller on screen at once

static int isConfirm(int t)
{
    return t == INPUT_START || t == INPUT_PAUSE || (t == INPUT_JUMP && JUMP_KEY != UP_KEY);
}

// Jump moves up the title list for players who jump with the up key.
static int isTitleUp(int t)
{
    return t == INPUT_UP || t == INPUT_LEFT || (t == INPUT_JUMP && JUMP_KEY == UP_KEY);
}

static void presentMenuFrame()
{
    if (!skipFrame)
        flipScreen();
    controlFPS();
}

// ---- input ----

static void titleMouse()
{
    int top = kTitleTop, x = 0, line = -1;
    checkMouseLine(&x, &top, 0, kTitleEntries * kTitleRowHeight, kTitleRowHeight, &line);
    if (line < 1)
        return;
    if (line != workflow)
        workflow = line;
    else
        lastKeyTyped = INPUT_JUMP;  // a click on the chosen entry confirms it
}

static void optionsMouse()
{
    int clickX = lastmx;
    int top = kOptionsTop, x = 0, line = -1;
    checkMouseLine(&x, &top, 0, kOptionsRows * kOptionsRowHeight, kOptionsRowHeight, &line);
    if (cfgStatus || line < 1)
        return;  // during a binding the click is swallowed
    int row = line - 1;
    if (row != cfgIndex)
        cfgIndex = row;
    else if (row == 8 || row == 9)
        lastKeyTyped = INPUT_JUMP;
    else
        lastKeyTyped = clickX < 160 ? INPUT_LEFT : INPUT_RIGHT;
}

static int titleKeys(Figure *hero, int frame)
{
    int t = lastKeyTyped;
    if (t == INPUT_LEFT || t == INPUT_RIGHT || t == INPUT_DOWN || t == INPUT_UP) {
        if (checkCheatKey(t))
            playSFX(SFX_ONE_UP);
    }
    t = lastKeyTyped;

    if (workflow == TITLE_IDLE) {
        if (isConfirm(t)) {
            // Let go of the confirm first, so that it does not choose an entry as well.
            do {
                updateAnims();
                updateMonsters(hero);
                animateActors();
                drawScreen(frame, hero, 1);
                checkKey(0, 0);
            } while (isConfirm(lastKeyTyped));
            workflow = saved > 0 ? TITLE_CONTINUE : TITLE_NEW_GAME;  // with a save the cursor lands on CONTINUE
            return 0;
        }
        if (t == INPUT_RIGHT || t == INPUT_DOWN) {
            workflow = TITLE_NEW_GAME;
            playSFX(SFX_SELECT_MENU);
        } else if (isTitleUp(t)) {
            workflow = kTitleEntries;
            playSFX(SFX_SELECT_MENU);
        }
        return 0;
    }

    if (t == INPUT_RIGHT || t == INPUT_DOWN) {
        workflow = workflow == kTitleEntries ? TITLE_NEW_GAME : workflow + 1;
        playSFX(SFX_SELECT_MENU);
        return 0;
    }
    if (isTitleUp(t)) {
        workflow = workflow == TITLE_NEW_GAME ? kTitleEntries : workflow - 1;
        playSFX(SFX_SELECT_MENU);
        return 0;
    }
    if (!isConfirm(t))
        return 0;
    playSFX(workflow == TITLE_QUIT ? SFX_INJURE : SFX_PRESS_START);
    if (workflow == TITLE_HISCORES) {
        workflow = TITLE_SHOW_HISCORES;
        lastMouse = 0;
        return 0;
    }
    if (workflow == TITLE_OPTIONS) {
        workflow = TITLE_SHOW_OPTIONS;
        lastMouse = 0;
        cfgIndex = cfgStatus = cfgCount = cfgChanged = reinitScreen = 0;
        screenOnEntry = cfgScreen;
        scalingOnEntry = ScalingMethod;
        return 0;
    }
    return 1;  // new game, continue or exit: the game loop acts on workflow
}

static int stepPercent(int p, int stepRight)
{
    if (stepRight) {
        p += 5;
        if (p > 95)
            p = 100;
    } else {
        p -= 5;
        if (p < 5)
            p = 0;
    }
    return p;
}

#ifndef ZEBLON_FIXED_CONTROLS
// Screen modes cycle 0 -> 2 -> 3 -> 0; the 1280 x 960 modes only step out of it.
static int stepScreenMode(int mode, int forward)
{
    static const int next[5] = {2, 2, 3, 0, 0};
    static const int prev[5] = {3, 0, 0, 2, 3};
    if (mode < 0 || mode > 4)
        mode = 0;
    return forward ? next[mode] : prev[mode];
}
#endif

// Scaling methods 1-4 cycle; 0 (none) and 5 (antialias) are never chosen here.
static int stepScaling(int method, int forward)
{
    if (forward)
        return (method >= 1 && method < 4) ? method + 1 : 1;
    return (method > 1 && method <= 4) ? method - 1 : 4;
}

static void resetBindingTimer()
{
    key_timeout = set50HZMode ? 10 * kFrameRate50Hz : 10 * kFrameRate;
    cfgStep = 0;
    cfgCount = kRepeatDelay;
}

static void applySfxVolume()
{
    _sfx_volume_ = _sfx_volume_100_ * 128 / 100;
    setSFXVolume(_sfx_volume_);
}

static void activateOptionsRow()
{
    switch (cfgIndex) {
    case 0:
#ifdef ZEBLON_FIXED_CONTROLS
        resetBindingTimer();  // this build keeps its keys
#else
        startKeyBinding();
#endif
        break;
    case 1:
#ifdef ZEBLON_FIXED_CONTROLS
        startPadBinding();    // offered even without a pad open
#else
        if (joystick)
            startPadBinding();
        else
            resetBindingTimer();
#endif
        break;
    case 8:
        // Screen mode and scaling are kept: they need a new window; the module quality is
        // not on this page.
        resetSettings();
        resetDefaultControls();
        resetHiscores();
        _mus_volume_ = _mus_volume_100_ * 128 / 100;
        MP_VolumeMusic(_mus_volume_);
        applySfxVolume();
        cfgChanged = 1;
        cfgCount = kRepeatDelay;
        playSFX(SFX_PRESS_START);
        break;
    case 9:
        workflow = TITLE_OPTIONS;
        if (reinitScreen) {
            fs = (cfgScreen == 0 || cfgScreen == 1) ? 1 : 0;
            ScalingMethod = cfgScalingMethod;
            reinitScreen = 0;
            screen = gfxSetVideoMode();
            if (!screen)
                error("Unable to set video mode", SDL_GetError());
            prepareSurfaces();
        }
        if (cfgChanged)
            dumpConfig();
        playSFX(SFX_PRESS_START);
        break;
    default:
        break;
    }
}

static int optionsKeys()
{
    int t = lastKeyTyped;
    if (escape) {
        // Leaving without saving: a pending screen change is dropped, the rest stays in effect.
        // The dropped mode must not linger in cfgScreen (shown on the next visit and stored
        // by the next save), nor the scaling it forced on the window still open.
        waitKeyUp();
        workflow = TITLE_OPTIONS;
        escape = 0;
        done = 0;
        if (reinitScreen) {
            cfgScreen = screenOnEntry;
            ScalingMethod = scalingOnEntry;
        }
        cfgScalingMethod = ScalingMethod;
        reinitScreen = 0;
        return 0;
    }
    if (t == INPUT_JUMP || t == INPUT_START) {
        waitKeyUp();
        activateOptionsRow();
        return 0;
    }
    if (cfgCount) {
        cfgCount--;
        return 0;
    }
    if (t == INPUT_UP || (lastKey & INPUT_UP)) {
        cfgIndex = cfgIndex == 0 ? kOptionsRows - 1 : cfgIndex - 1;
        cfgCount = kRepeatDelay;
        playSFX(SFX_SELECT_MENU);
        return 0;
    }
    if (t == INPUT_DOWN || (lastKey & INPUT_DOWN)) {
        cfgIndex = cfgIndex == kOptionsRows - 1 ? 0 : cfgIndex + 1;
        cfgCount = kRepeatDelay;
        playSFX(SFX_SELECT_MENU);
        return 0;
    }
    int goLeft = t == INPUT_LEFT || (lastKey & INPUT_LEFT);
    int goRight = t == INPUT_RIGHT || (lastKey & INPUT_RIGHT);
    if (!goLeft && !goRight)
        return 0;
    switch (cfgIndex) {
    case 2:
        _mus_volume_100_ = stepPercent(_mus_volume_100_, goRight);
        cfgChanged = 1;
        _mus_volume_ = _mus_volume_100_ * 128 / 100;
        MP_VolumeMusic(_mus_volume_);
        cfgCount = kRepeatDelay;
        break;
    case 3:
        _sfx_volume_100_ = stepPercent(_sfx_volume_100_, goRight);
        cfgChanged = 1;
        applySfxVolume();
        playSFX(SFX_KLONK);
        cfgCount = kRepeatDelay;
        break;
    case 4:
        cfgUp2Jump = !cfgUp2Jump;
        cfgChanged = 1;
        cfgCount = kRepeatDelay;
        break;
    case 5:
#ifndef ZEBLON_FIXED_CONTROLS
        cfgScreen = stepScreenMode(cfgScreen, !goLeft);
        cfgChanged = 1;
        // The boxed 320 x 240 window shows the surface as it is; the others always zoom.
        if (cfgScreen == 2)
            cfgScalingMethod = 0;
        else if (cfgScalingMethod == 0)
            cfgScalingMethod = 1;
        ScalingMethod = cfgScalingMethod;
        reinitScreen = 1;
        cfgCount = kRepeatDelay;
#endif
        break;
    case 6:
        if (cfgScreen == 2)
            break;
        cfgScalingMethod = stepScaling(cfgScalingMethod, goRight);  // right wins a tie
        cfgChanged = 1;
        ScalingMethod = cfgScalingMethod;  // the new filter shows from the next frame
        cfgCount = kRepeatDelay;
        break;
    case 7:
        if (goRight)
            curMusic = curMusic >= MUSIC_TITLE_COUNT - 1 ? 0 : curMusic + 1;
        else
            curMusic = curMusic <= 0 ? MUSIC_TITLE_COUNT - 1 : curMusic - 1;
        stopMusic(music);
        music = loadMusic(curMusic);
        MP_PlayMusic(music, -1);  // keeps playing after the page is left
        cfgCount = kRepeatDelay;
        break;
    default:
        break;
    }
    return 0;
}

int checkMenuKeys(Figure *hero, int frame)
{
    // One draw per call on every face keeps the random sequence tied to the frames.
    gameRandom();

    if (workflow >= TITLE_IDLE && workflow <= TITLE_QUIT)
        titleMouse();
    else if (workflow == TITLE_SHOW_OPTIONS)
        optionsMouse();

    if (workflow == TITLE_SHOW_OPTIONS && cfgStatus) {
        configKeyOrPad();
        return 0;
    }

    moveForward(1);

    if (workflow >= TITLE_IDLE && workflow <= TITLE_QUIT)
        return titleKeys(hero, frame);
    if (workflow == TITLE_SHOW_HISCORES) {
        if (isConfirm(lastKeyTyped) || lastMouse) {
            hsRank = -1;
            workflow = TITLE_HISCORES;
            // The click that closed the table is spent: left pending, it would pick a title
            // entry on the next frame (or reopen the table through the HISCORES row).
            lastMouse = 0;
            lastmx = lastmy = -1;
        }
        return 0;
    }
    if (workflow == TITLE_SHOW_OPTIONS)
        return optionsKeys();
    return 0;
}

// ---- drawing ----

void drawMainMenu(int frame)
{
    if (!skipFrame) {
        if (title)
            blitImage(title, (kScreenWidth - title->w) >> 1, 4, screen);
        for (int k = 0; k <= 20; k++)
            blitImage(blocks[kStripBlock], 16 * k + scrolldx / 2 - 16, 198, screen);
        if (!scroller)
            scroller = gameText(TXT_SCROLLER);
        if (scrollidx < 0 || scrollidx >= (int)strlen(scroller))
            scrollidx = 0;
        drawTextNAt(screen, scroller + scrollidx, kScrollerChars, -(scrolldx / 2), 200, font);
        drawTextCenterAt(screen, kVersionText, 216, fontbig);
        int blinkOff = (frame & 32) != 0;
        if (workflow == TITLE_IDLE) {
            if (!blinkOff)
                drawTextCenterAt(screen, gameText(TXT_PRESS_START), 112, fontbig);
        } else {
            for (int e = 0; e < kTitleEntries; e++) {
                if (blinkOff && workflow == TITLE_NEW_GAME + e)
                    continue;
                drawTextCenterAt(screen, gameText(kTitleEntryText[e]), kTitleTop + kTitleRowHeight * e, fontbig);
            }
        }
    }
    presentMenuFrame();
}

static void drawHiscoreTable(int frame)
{
    if (!skipFrame) {
        darken();
        drawTextCenterAt(screen, gameText(TXT_HISCORES), 16, fontbig);
        for (int i = 0; i < kHiscoreCount; i++) {
            if ((frame & 32) && i == hsRank)
                continue;  // the newest entry blinks
            char num[16];
            snprintf(num, sizeof(num), "%05d", hiscores[i].score);
            drawTextAt(screen, hiscores[i].name, 48, 48 + 18 * i, fontbig);
            drawTextAt(screen, num, 192, 48 + 18 * i, fontbig);
        }
    }
    presentMenuFrame();
}

static void drawBindingPrompt()
{
    static const int keyPrompts[6] = {29, 30, 31, 32, 33, 34};
    static const int padPrompts[2] = {37, 38};
    int prompt;
    if (cfgIndex == 0)
        prompt = keyPrompts[cfgStep >= 0 && cfgStep < 6 ? cfgStep : 0];
    else
        prompt = padPrompts[cfgStep >= 0 && cfgStep < 2 ? cfgStep : 0];
    drawTextCenterAt(screen, gameText(prompt), 124, font);
    if (cfgUsed)
        drawTextCenterAt(screen, gameText(TXT_ALREADY_USED), 140, font);
    if (cfgIndex == 0) {
        int rate = set50HZMode ? kFrameRate50Hz : kFrameRate;
        char line[64];
        snprintf(line, sizeof(line), gameText(TXT_REVERTING), (key_timeout + rate - 1) / rate);
        drawTextCenterAt(screen, line, 156, font);
    }
}

static const char *optionsValue(int row, char *buf, int size)
{
    switch (row) {
    case 0:
#ifdef ZEBLON_FIXED_CONTROLS
        return gameText(TXT_NOT_AVAILABLE);
#else
        return gameText(TXT_BINDING_PRESS_START);
#endif
    case 1:
        return gameText(joystick ? TXT_BINDING_PRESS_START : TXT_NOT_AVAILABLE);
    case 2:
        snprintf(buf, size, "%d", _mus_volume_100_);
        return buf;
    case 3:
        snprintf(buf, size, "%d", _sfx_volume_100_);
        return buf;
    case 4:
        return gameText(cfgUp2Jump ? TXT_YES : TXT_NO);
    case 5:
#ifdef ZEBLON_FIXED_CONTROLS
        return gameText(TXT_NOT_AVAILABLE);
#else
        static const int screenText[5] = {46, 47, 43, 44, 45};
        return (cfgScreen >= 0 && cfgScreen <= 4) ? gameText(screenText[cfgScreen]) : "";
#endif
    case 6:
        if (cfgScalingMethod < 0 || cfgScalingMethod > 5)
            cfgScalingMethod = 1;  // an unknown stored method falls back to SIMPLE
        return gameText(TXT_SCALING_NONE + cfgScalingMethod);
    case 7:
        return getMusicTitle(curMusic);
    default:
        return nullptr;
    }
}

static void drawOptionsPage()
{
    static const int labels[kOptionsRows] = {28, 36, 40, 41, 57, 42, 49, 60, 61, 62};
    if (!skipFrame) {
        darken();
        drawTextCenterAt(screen, gameText(TXT_OPTIONS), 64, fontbig);
        drawTextCenterAt(screen, kVersionText, 208, fontbig);
        if (cfgStatus && (cfgIndex == 0 || cfgIndex == 1)) {
            drawBindingPrompt();
        } else {
            drawTextAt(screen, ">", 14, kOptionsTop + kOptionsRowHeight * cfgIndex, font);
            for (int k = 0; k < kOptionsRows; k++) {
                int y = kOptionsTop + kOptionsRowHeight * k;
                int label = labels[k];
                if (k == 9 && reinitScreen)
                    label = 56;
                drawTextAt(screen, gameText(label), 24, y, font);
                char buf[32];
                const char *v = optionsValue(k, buf, sizeof(buf));
                if (v)
                    drawTextAt(screen, v, 160, y, font);
            }
        }
    }
    presentMenuFrame();
}

void drawMainMenuItems(int frame)
{
    if (workflow >= TITLE_IDLE && workflow <= TITLE_QUIT) {
        drawMainMenu(frame);
        if (!scroller)
            scroller = gameText(TXT_SCROLLER);
        if (scrollmax <= 0)
            scrollmax = (int)strlen(scroller);
        scrolldx++;
        if (scrolldx == 16) {
            scrolldx = 0;
            scrollidx++;
            if (scrollidx >= scrollmax)
                scrollidx = 0;
        }
    } else if (workflow == TITLE_SHOW_HISCORES) {
        drawHiscoreTable(frame);
    } else if (workflow == TITLE_SHOW_OPTIONS) {
        drawOptionsPage();
    }
}

// ---- story pages ----

void drawGameIntro(int *musicRestart)
{
    static const int kPollDelay = 100;  // ms between polls of a blocking wait
    while (isSpace()) {
        checkKey(level, 0);
        inputDelay(kPollDelay);
    }
    for (int page = 0; page < 2; page++) {
        if (escape)
            break;
        fillRect(screen, 0, 200, 320, 40, BLACK);
        SDL_Surface *picture = page == 0 ? storyA : storyB;
        if (picture)
            blitImage(picture, 0, 0, screen);
        drawTextCenterAt(screen, gameText(TXT_STORY_A + page), 212, fontbig);
        flipScreen();
        lastMouse = 0;
        while (!isSpace() && !escape && !lastMouse) {
            checkKey(level, 0);
            inputDelay(kPollDelay);
        }
        lastMouse = 0;
        lastmx = lastmy = -1;  // a click that turned the page is spent, not left for the pause menu
        while (isSpace() && !lastMouse) {
            checkKey(level, 0);
            inputDelay(kPollDelay);
        }
        lastmx = lastmy = -1;
    }
    if (!escape)
        return;
    // The quit request leads back to the title.
    if (musicRestart)
        *musicRestart = 1;
    done = 0;
    escape = 0;
    initVars0(-1);
}

// ---- hiscore name entry ----

static const int kNameLength = 8;
static const int kNameRepeat = 10;   // frames before the next change of the name

static void letterDown(char *c)
{
    if (*c == 'A')
        *c = ' ';
    else if (*c == '.' || *c == ' ')
        *c = 'Z';
    else
        *c = *c - 1;
}

static void letterUp(char *c)
{
    if (*c == 'Z')
        *c = ' ';
    else if (*c == '.' || *c == ' ')
        *c = 'A';
    else
        *c = *c + 1;
}

int checkHiscore(Figure *hero)
{
    hsRank = -1;
    if (hiscores[kHiscoreCount - 1].score >= score)
        return -1;

    // A dot marks a position never touched; the minus under the name is the cursor.
    char name[kNameLength + 1] = "........";
    char cursor[kNameLength + 1] = "-       ";
    int pos = 0, advance = 0, nameX = 0, delay = 0;
    initFPS();
    lastKeyTyped = 0;
    waitKeyUp();
    checkInput();
    lastKey = 0;
    space = 0;

    int finished = 0;
    while (!finished) {
        if (delay > 0) {
            delay--;
        } else {
            // A click's up or down lasts one read.
            if (lastMouse)
                lastKey = 0;
            lastMouse = 0;
            checkKey(-1, 0);

            if (lastMouse) {
                int mx = -1, my = -1;
                checkMouseLine(&mx, &my, 0, 0, 0, nullptr);
                int col = (mx - nameX) / 16;
                if (col == pos) {
                    lastKey |= my <= 143 ? INPUT_UP : INPUT_DOWN;
                    delay = kNameRepeat;
                } else if (col >= 0 && col < kNameLength) {
                    cursor[pos] = ' ';
                    cursor[col] = '-';
                    if (name[col] == '.')
                        name[col] = 'A';
                    pos = col;
                    delay = kNameRepeat;
                }
            }

            int acted = 1;
            if (lastKey & INPUT_DOWN) {
                letterDown(&name[pos]);
            } else if (lastKey & INPUT_UP) {
                letterUp(&name[pos]);
            } else if ((lastKey & INPUT_LEFT) && pos > 0) {
                cursor[pos] = ' ';
                if (advance && pos + 1 < kNameLength)
                    cursor[pos + 1] = ' ';
                pos--;
                cursor[pos] = '-';
                if (name[pos] == '.')
                    name[pos] = 'A';
            } else if (lastKey & INPUT_RIGHT) {
                cursor[pos] = ' ';
                pos++;
                if (pos == kNameLength) {
                    finished = 1;
                    break;
                }
                cursor[pos] = '-';
                if (name[pos] == '.')
                    name[pos] = 'A';
            } else {
                acted = 0;
            }
            if (acted) {
                advance = 0;
                delay = kNameRepeat;
            }

            int ks = lastKeySym;
            if (ks != 0 && ks >= -128 && ks <= 255 && tolower(ks & 0xFF) >= 'a' && tolower(ks & 0xFF) <= 'z') {
                // After a typed letter the next one goes one position further.
                if (advance) {
                    pos++;
                    if (pos == kNameLength) {
                        finished = 1;
                        break;
                    }
                }
                name[pos] = (char)toupper(ks & 0xFF);
                if (pos <= kNameLength - 2) {
                    cursor[pos] = ' ';
                    cursor[pos + 1] = '-';
                }
                lastKeySym = 0;
                advance = 1;
                delay = kNameRepeat;
            }
        }

        animateActors();
        drawScreen(-1, hero, 0);
        if (!skipFrame) {
            darken();
            drawTextCenterOnBand(screen, gameText(TXT_ENTER_YOUR_NAME), 96, fontbig);
            // the cursor row overlaps the name's: both bands first, then both texts
            drawTextBandCenterAt(screen, (int)strlen(name), 136, fontbig);
            drawTextBandCenterAt(screen, (int)strlen(cursor), 148, fontbig);
            nameX = drawTextCenterAt(screen, name, 136, fontbig);
            drawTextCenterAt(screen, cursor, 148, fontbig);
            flipScreen();
        }
        controlFPS();
        if (space || (lastKey & INPUT_JUMP))
            finished = 1;
    }

    while (space || jump) {
        checkKey(-1, 0);
        inputDelay(100);
    }
    if (pos < kNameLength - 1)
        name[pos + 1] = 0;  // the name ends after the cursor
    return saveHiscores(score, name);
}
