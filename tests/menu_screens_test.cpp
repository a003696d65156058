// menu_screens_test.cpp -- the blocking screens with real pictures and scripted input: the
// hiscore name entry, the level-complete tally, the story pages, the title faces' drawing
#define MENUKIT_MENUS
#include "menu_testkit.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "boss.h"
#include "fpshelper.h"
#include "gfx_sdl2.h"
#include "hiscores.h"
#include "i18n.h"
#include "winqva.h"

using namespace menukit;

// A demo that ends while a screen still waits would end the process with status 0;
// inside a test that is a failure.
static int insideScreen = 0;
// Runs from atexit. It leaves through _exit because calling exit again inside an exit handler is
// undefined, and _exit(1) replaces the status 0 the process was about to report. Outside a screen
// insideScreen is 0 and the handler does nothing.
static void failOnEarlyExit() {
    if (insideScreen) {
        fprintf(stderr, "the demo ended before the screen returned\n");
        _exit(1);
    }
}

// One scripted event, at a tick counted from the first read of the screen under test.
struct Ev {
    int tick;
    std::string what;
};

static const char *kStart = "keydown 40 13";
static const char *kStartUp = "keyup 40 13";

// Fixture for screens that loop until input lets them go. A test sets the globals, calls script,
// raises insideScreen around the blocking call and then checks the globals and the pixels left in
// screen.
class Screens : public MenuTest {
protected:
    void SetUp() override {
        // The tests run in the build folder unless ZEBLON_BUILD_DIR names it; no sound device.
        char cwd[4096];
        // Taken before the base SetUp runs, so the link to the data made below gets a full path
        // whatever the working folder is by then.
        std::string build = getenv("ZEBLON_BUILD_DIR") ? getenv("ZEBLON_BUILD_DIR")
                                                       : (getcwd(cwd, sizeof cwd) ? cwd : ".");
        // The last argument 0 keeps a driver already named in the environment. Both must be set
        // before SDL_Init and SDL_InitSubSystem, which read them.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        MenuTest::SetUp();
        ASSERT_EQ(symlink((build + "/data").c_str(), "data"), 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The mode is requested through these globals, since gfxSetVideoMode takes no arguments;
        // they have to be set first.
        fs = 0;
        bpp = 16;
        ScalingMethod = 0;
        screen = gfxSetVideoMode();
        ASSERT_NE(screen, nullptr);
        gfxInitColors();
        gfxPrepareBlackScreen();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(MP_OpenAudio(44100, AUDIO_S16LSB, 2, 1024), 0);
        Mix_AllocateChannels(16);
        openArchives();
        loadSurfaces();
        boss_Init();
        resetDefaultControls();
        // A real level and a placed hero give the screens a scene to draw over.
        level = 1;
        loadLevel("level01");
        placeFigure(&hero, startx, starty);
        // Registered again for each test in the process. The repeats do no harm, because the first
        // one that finds insideScreen set ends the process at once.
        atexit(failOnEarlyExit);
    }
    // Replays events from the next read on; the demo ends long after the last one.
    void script(const std::vector<Ev> &events) {
        std::string path = dir + "/script.dem";
        FILE *f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "zeblon-demo 1\n");
        // inputTick keeps counting from one script to the next, so event ticks are shifted by it.
        // With inputTick at 500, base is 501 and an event at tick 3 is written as 504.
        int base = inputTick + 1, last = base;
        for (const Ev &e : events) {
            fprintf(f, "%d %s\n", base + e.tick, e.what.c_str());
            last = base + e.tick;
        }
        // The slack covers a tally of 200 frames and the extra reads after a name entry. A screen
        // that never returns runs into this end, and failOnEarlyExit then turns the hang into a
        // failure. last comes from the final event listed, so events belong in rising order.
        fprintf(f, "%d end\n", last + 2000);
        fclose(f);
        demoPlayOpen(path.c_str(), 1);
        fpsUnlimited = 1;  // as in a timed demo: no frame waits
    }
    // Player rows 1000, 900, ..., 100.
    static void playerTable() {
        for (int p = 0; p < kHiscoreCount; p++) {
            // Clears all nine bytes, eight letters and the terminator, so nothing of a longer name
            // from the case before stays behind the new one.
            memset(hiscores[p].name, 0, 9);
            snprintf(hiscores[p].name, 9, "ROW%d", p);
            hiscores[p].kind = 0;
            hiscores[p].score = 1000 - 100 * p;
        }
    }
    // Presses and releases a key, one read apart, from tick t.
    static void key(std::vector<Ev> &v, int t, int scancode, int keycode) {
        // The release takes tick t + 1, so the next key can start at t + 2 at the earliest; the
        // scripts mostly step by 3.
        v.push_back({t, "keydown " + std::to_string(scancode) + " " + std::to_string(keycode)});
        v.push_back({t + 1, "keyup " + std::to_string(scancode) + " " + std::to_string(keycode)});
    }
    // Capitals A to Z only. SDL numbers the letter scancodes from 4 and uses the lower-case
    // character as key code, so 'B' becomes 5 and 98.
    static void letter(std::vector<Ev> &v, int t, char c) { key(v, t, 4 + (c - 'A'), 'a' + (c - 'A')); }
    static void start(std::vector<Ev> &v, int t) { key(v, t, 40, 13); }
};

TEST_F(Screens, NameEntry) {
    // The events come from a plain function pointer, so the lambdas in the table must not capture
    // anything.
    struct Case { const char *what; std::vector<Ev> (*events)(); const char *name; };
    const Case cases[] = {
        {"B, O, B, start", [] { std::vector<Ev> v; letter(v, 2, 'B'); letter(v, 5, 'O'); letter(v, 8, 'B'); start(v, 11); return v; }, "BOB"},
        {"start at once", [] { std::vector<Ev> v; start(v, 2); return v; }, "."},
        {"nine letters", [] {
             // There is no start key in this script: the entry has to end by itself once the name
             // is full, and the ninth letter must not show up in it.
             std::vector<Ev> v;
             for (int i = 0; i < 9; i++) letter(v, 2 + 3 * i, (char)('A' + i));
             return v; }, "ABCDEFGH"},
        {"eight letters then start", [] {
             std::vector<Ev> v;
             for (int i = 0; i < 8; i++) letter(v, 2 + 3 * i, (char)('Q' + i % 8));
             start(v, 40);
             return v; }, "QRSTUVWX"},
        {"right to the end", [] {
             // No start key here either. Seven presses reach the eighth position, each opening an
             // 'A', and the eighth press runs past the end and finishes the name. The untouched
             // first position keeps its dot.
             std::vector<Ev> v;
             for (int i = 0; i < 8; i++) key(v, 2 + 3 * i, 79, 0x4000004F);
             return v; }, ".AAAAAAA"},
        {"down and up", [] {
             std::vector<Ev> v;
             key(v, 2, 81, 0x40000051);  // '.' -> 'Z'
             key(v, 5, 81, 0x40000051);  // 'Y'
             key(v, 8, 79, 0x4000004F);  // next: 'A'
             key(v, 11, 82, 0x40000052); // 'B'
             key(v, 14, 80, 0x40000050); // back to 'Y'
             key(v, 17, 82, 0x40000052); // 'Z'
             key(v, 20, 82, 0x40000052); // blank
             key(v, 23, 82, 0x40000052); // 'A'
             start(v, 26);
             return v; }, "A"},  // cut after the cursor, which went back to the first letter
        {"jump ends it too", [] { std::vector<Ev> v; letter(v, 2, 'K'); key(v, 5, 44, 32); return v; }, "K"},
        {"escape does not end it", [] {
             std::vector<Ev> v;
             key(v, 2, 41, 27);
             letter(v, 5, 'E');
             start(v, 8);
             return v; }, "E"},
        {"letters after moving left", [] {
             // The name is cut after the cursor, so with 'C' typed over 'A' the 'B' to its right
             // is dropped.
             std::vector<Ev> v;
             letter(v, 2, 'A');
             letter(v, 5, 'B');
             key(v, 8, 80, 0x40000050);  // back onto 'A'
             letter(v, 11, 'C');          // overwrites it
             start(v, 14);
             return v; }, "C"},
    };
    for (const Case &c : cases) {
        // Each case needs a fresh table, because the one before pushed a row into it. 550 lies
        // between ROW4 with 600 and ROW5 with 500, hence place 5 and ROW5 moving down to 6.
        playerTable();
        score = 550;
        // The escape case leaves this at 1, so it is cleared for the case that follows.
        escape = 0;
        done = 0;
        script(c.events());
        insideScreen = 1;
        int place = checkHiscore(&hero);
        // The screen returns on a press, with its release still in the script; reading on keeps
        // that key from counting as held in the next case.
        for (int i = 0; i < 40; i++) checkInput();  // the releases still to come
        insideScreen = 0;
        EXPECT_EQ(place, 5) << c.what;
        EXPECT_STREQ(hiscores[5].name, c.name) << c.what;
        EXPECT_EQ(hiscores[5].score, 550) << c.what;
        EXPECT_STREQ(hiscores[6].name, "ROW5") << c.what;
        // The case is found by the word in its label, so rewording the label would silently drop
        // this check.
        if (strstr(c.what, "escape")) {
            EXPECT_EQ(escape, 1) << "the quit request waits for the game loop";
        }
    }
}

TEST_F(Screens, NameEntryWithTheMouse) {
    // The dotted name stands centred at x 96; each letter is 16 pixels wide.
    struct Case { const char *what; std::vector<Ev> events; const char *name; };
    // The letter is (x - 96) / 16: x 100 gives 0, x 150 gives 3, and x 300 gives 12, which is
    // beyond the eight letters. A click at y 143 still raises the letter, one at 144 lowers it.
    // Raising goes from '.' to 'A' to 'B', while lowering 'A' gives a blank, not the dot again.
    const Case cases[] = {
        // (The first read comes before the name was first drawn.)
        {"raise twice", {{4, "mousedown 1 100 130"}, {6, "mousedown 1 110 143"}, {8, kStart}, {9, kStartUp}}, "B"},
        {"raise then lower", {{4, "mousedown 1 100 120"}, {6, "mousedown 1 100 144"}, {8, kStart}, {9, kStartUp}}, " "},
        {"pick position 3", {{4, "mousedown 1 150 136"}, {6, kStart}, {7, kStartUp}}, "...A"},
        {"beside the letters", {{4, "mousedown 1 300 136"}, {6, kStart}, {7, kStartUp}}, "."},
    };
    for (const Case &c : cases) {
        playerTable();
        score = 2000;
        script(c.events);
        insideScreen = 1;
        int place = checkHiscore(&hero);
        insideScreen = 0;
        EXPECT_EQ(place, 0) << c.what;
        EXPECT_STREQ(hiscores[0].name, c.name) << c.what;
    }
}

TEST_F(Screens, NoNameWithoutAPlace) {
    // No script is needed: without a place checkHiscore returns -1 before it asks for a name.
    playerTable();
    score = 100;  // equal to the tenth: no place
    EXPECT_EQ(checkHiscore(&hero), -1);
    EXPECT_EQ(hsRank, -1);
    EXPECT_STREQ(hiscores[9].name, "ROW9");
}

TEST_F(Screens, TallyBonusesAndCaps) {
    // Food is energy / 744, so 148800 gives 200, 74400 gives 100 and 743 gives 0. Lives count 20
    // each, but twelve give 199 instead of 240. madeIt 2 adds 100. The sum stops at 99999: 99850 +
    // 260 would be 100110.
    struct Case { int energy; int lives; int madeIt; int scoreBefore; int scoreAfter; };
    const Case cases[] = {
        {148800, 3, 1, 1000, 1260},    // food 200, lives 60
        {148800, 12, 1, 0, 399},       // ten lives or more: 199
        {74400, 1, 2, 500, 500 + 100 + 20 + 100}, // half a belly, warp bonus
        {743, 0, 1, 7, 7},             // nothing to count
        {148800, 3, 1, 99850, 99999},  // capped
        {148800, 3, 1, 99999, 99999},  // at the top nothing is added
        {148800, 3, 3, 1000, 1000},    // skipped: no tally at all
    };
    for (const Case &c : cases) {
        energyLeft = c.energy;
        lives = c.lives;
        hero.madeIt = c.madeIt;
        score = c.scoreBefore;
        // The key comes after the 200 counting frames, when the screen is waiting for it. A press
        // during the count would be thrown away and the screen would never return.
        script({{210, kStart}, {211, kStartUp}});
        // Both counters run on through the whole process, so only their differences say anything
        // about this case.
        int frames = framesPresented, tick = inputTick;
        insideScreen = 1;
        showMadeIt(&hero);
        insideScreen = 0;
        EXPECT_EQ(score, c.scoreAfter) << c.scoreBefore << " " << c.lives;
        EXPECT_EQ(hero.active, 1);
        if (c.madeIt != 3) {
            EXPECT_GE(framesPresented - frames, 200);
            EXPECT_GE(inputTick - tick, 210) << "returned at the key press";
        } else {
            EXPECT_EQ(framesPresented, frames);
        }
    }
}

// The box of a centred line on its band (4 pixels wider than the text either side, the
// glyphs' height) holds exactly the band colour and the glyphs: nothing of the scene.
static int sceneInBand(const char *text, int y, SpriteFont *f) {
    // Takes all glyphs to be as wide as the first. Ten letters of 16 pixels give a box from x 76,
    // 168 wide. The box must fit into the 320 pixels of a row, since its bytes are compared
    // without clipping.
    int len = (int)strlen(text), cell = f->glyph[0]->w;
    SDL_Rect box = {160 - len * cell / 2 - 4, y, len * cell + 8, f->glyph[0]->h};
    // Same pixel format as the screen, so equal colours are equal bytes. The pitches may still
    // differ, which is why each row is addressed separately below.
    SDL_Surface *ref = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, screen->format->BitsPerPixel,
                                                      screen->format->format);
    SDL_FillRect(ref, nullptr, INK);
    drawTextCenterAt(ref, text, y, f);
    // Counts rows that differ, not pixels; 0 means the whole box matches.
    int bytes = screen->format->BytesPerPixel, wrong = 0;
    for (int r = box.y; r < box.y + box.h; r++)
        wrong += memcmp((const Uint8 *)screen->pixels + r * screen->pitch + box.x * bytes,
                        (const Uint8 *)ref->pixels + r * ref->pitch + box.x * bytes,
                        (size_t)(box.w * bytes)) != 0;
    SDL_FreeSurface(ref);
    return wrong;
}

TEST_F(Screens, EveryLineOfTheTallyStandsOnABand) {
    energyLeft = 148800;
    lives = 3;
    hero.madeIt = 1;
    score = 0;
    script({{210, kStart}, {211, kStartUp}});
    insideScreen = 1;
    showMadeIt(&hero);
    insideScreen = 0;
    // The texts lie in one flat array, language after language, so the expected lines follow
    // whichever language is set.
    auto entry = [](int k) { return translation[lang_id * kTextsPerLanguage + k]; };
    char food[64], life[64], warp[64], next[64];
    snprintf(food, sizeof food, "%s: %04d", entry(71), 200);
    snprintf(life, sizeof life, "%s: %04d", entry(72), 60);
    snprintf(warp, sizeof warp, "%s: %04d", entry(75), 0);
    // This entry is itself a format string; 2 is the level that follows level 1.
    snprintf(next, sizeof next, entry(81), 2);
    const struct { const char *text; int y; SpriteFont *f; } lines[] = {
        {entry(77), 60, fontbig}, {food, 90, fontbig}, {life, 110, fontbig}, {warp, 130, fontbig},
        {entry(80), 160, fontbig}, {next, 180, fontbig}, {entry(104), 208, font},
    };
    // The last frame of the tally is still in screen after showMadeIt has returned.
    for (auto &l : lines)
        EXPECT_EQ(sceneInBand(l.text, l.y, l.f), 0) << l.text;
}

TEST_F(Screens, TallyIgnoresKeysWhileCounting) {
    energyLeft = 148800;
    lives = 3;
    hero.madeIt = 1;
    score = 0;
    // Everything up to tick 199 falls into the 200-frame count, including a start key held across
    // most of its last quarter. The space key at 260 is the first input that may end the wait.
    script({{5, kStart}, {6, kStartUp}, {100, "mousedown 1 10 10"}, {150, kStart}, {199, kStartUp},
            {230, "keydown 4 97"}, {231, "keyup 4 97"},  // not a bound key: the wait goes on
            {260, "keydown 44 32"}, {262, "keyup 44 32"}});
    int tick = inputTick;
    insideScreen = 1;
    showMadeIt(&hero);
    insideScreen = 0;
    EXPECT_GE(inputTick - tick, 260);
    EXPECT_LE(inputTick - tick, 262);
    EXPECT_EQ(score, 260);
    EXPECT_EQ(lastmy, -1) << "the click thrown away during the count stays thrown away";
}

TEST_F(Screens, TheClickThatEndsTheTallyIsUsedUp) {
    energyLeft = 148800;
    lives = 3;
    hero.madeIt = 1;
    score = 0;
    // Tick 230 is past the count, so this click does end the screen and must then be cleared from
    // the mouse globals.
    script({{230, "mousedown 1 10 150"}});
    insideScreen = 1;
    showMadeIt(&hero);
    insideScreen = 0;
    EXPECT_EQ(lastMouse, 0);
    EXPECT_EQ(lastmy, -1) << "the next level's pause menu must not see it";
}

TEST_F(Screens, StoryPages) {
    struct Case { const char *what; std::vector<Ev> events; int aborted; };
    const Case cases[] = {
        {"two presses", {{3, kStart}, {4, kStartUp}, {8, kStart}, {9, kStartUp}}, 0},
        {"clicks", {{3, "mousedown 1 5 5"}, {8, "mousedown 1 5 5"}}, 0},
        {"escape on the first page", {{3, "keydown 41 27"}, {4, "keyup 41 27"}}, 1},
        {"escape on the second page", {{3, kStart}, {4, kStartUp}, {8, "keydown 41 27"}, {9, "keyup 41 27"}}, 1},
        {"window closed", {{3, "quit"}}, 1},
    };
    for (const Case &c : cases) {
        level = 1;
        workflow = 1;
        // Set anew for each case, as an aborted intro sets level to 0. The checks below want
        // escape and done back at 0 even when escape or the closed window caused the abort.
        escape = done = 0;
        int restart = 0;
        script(c.events);
        int frames = framesPresented;
        insideScreen = 1;
        drawGameIntro(&restart);
        insideScreen = 0;
        EXPECT_EQ(restart, c.aborted) << c.what;
        EXPECT_EQ(level, c.aborted ? 0 : 1) << c.what;
        EXPECT_EQ(escape, 0) << c.what;
        EXPECT_EQ(done, 0) << c.what;
        // A click that turned a page must not wait for the pause menu of level 1.
        EXPECT_EQ(lastmy, -1) << c.what;
        if (!c.aborted) {
            // A page is drawn once and not again while it waits, so the count doesn't depend on
            // how late the key comes.
            EXPECT_EQ(framesPresented - frames, 2) << "one frame per page";
        }
    }
}

TEST_F(Screens, PressStartLandsOnContinueOnlyWithASave) {
    for (int withSave : {0, 1}) {
        level = 0;
        loadLevel("level00");
        workflow = 0;
        saved = withSave ? 7 : 0;
        // No scripted events: the input reaches the menu through the argument of frame, which
        // returns 1 once an entry is confirmed.
        script({});
        EXPECT_EQ(frame(INPUT_START), 0);
        EXPECT_EQ(workflow, withSave ? 2 : 1);
        EXPECT_EQ(frame(0), 0) << "confirming needs a second press";
        EXPECT_EQ(frame(INPUT_START), 1);
    }
}

// Pixels of screen rows y0..y1 (exclusive) as one string, for comparing two drawings.
static std::string band(int y0, int y1) {
    std::string s;
    SDL_LockSurface(screen);
    // Copies only the visible bytes of each row and steps by pitch, so padding at the row ends
    // can't make equal pictures differ.
    for (int y = y0; y < y1; y++)
        s.append((const char *)screen->pixels + y * screen->pitch, screen->w * screen->format->BytesPerPixel);
    SDL_UnlockSurface(screen);
    return s;
}

static void drawFace(int f) {
    // Cleared first, so that an entry hidden in the blink phase really is missing and doesn't show
    // through from the drawing before. f is the frame count: 0 falls in the visible phase, 32 in
    // the hidden one.
    fillRect(screen, 0, 0, 320, 240, BLACK);
    drawMainMenuItems(f);
}

TEST_F(Screens, NewestHiscoreRowBlinks) {
    playerTable();
    workflow = -3;
    hsRank = 2;
    drawFace(0);
    // Rows stand 18 pixels apart and places count from 0, so place 2 starts at y 84, with places 1
    // and 3 at 66 and 102 as the neighbours that must not change.
    std::string row1On = band(66, 82), row2On = band(84, 100), row3On = band(102, 118);
    drawFace(32);
    EXPECT_EQ(band(66, 82), row1On);
    EXPECT_NE(band(84, 100), row2On) << "place 2 is hidden in the blink phase";
    EXPECT_EQ(band(102, 118), row3On);
    hsRank = -1;
    drawFace(32);
    EXPECT_EQ(band(84, 100), row2On);
}

TEST_F(Screens, TitleBlinksTheChosenEntryAndScrolls) {
    workflow = 2;
    // A null scroller makes the first drawing build the text and set scrollmax, which is checked
    // below.
    scroller = nullptr;
    scrollidx = scrolldx = scrollmax = 0;
    drawFace(0);
    std::string newGame = band(104, 120), cont = band(122, 138);
    drawFace(32);
    EXPECT_EQ(band(104, 120), newGame);
    EXPECT_NE(band(122, 138), cont);
    EXPECT_NE(scroller, nullptr);
    EXPECT_GT(scrollmax, 41);
    // Starts at 2 because the faces for 0 and 32 were already drawn. Sixteen drawings move the
    // text by one character: scrolldx is back at 0 and scrollidx is 1.
    for (int i = 2; i < 16; i++) drawFace(0);
    EXPECT_EQ(scrolldx, 0);
    EXPECT_EQ(scrollidx, 1);
    scrollidx = scrollmax - 1;
    for (int i = 0; i < 16; i++) drawFace(0);
    EXPECT_EQ(scrollidx, 0) << "the scroller wraps";
}

TEST_F(Screens, OptionsPageShowsSimpleForAnUnknownMethod) {
    workflow = -4;
    cfgScalingMethod = 7;
    drawFace(0);
    // Drawing the page writes the corrected method back into the setting, not just its label onto
    // the screen.
    EXPECT_EQ(cfgScalingMethod, 1);
    std::string rows = band(100, 200);
    cfgStatus = 1;
    cfgIndex = 0;
    cfgStep = 1;
    key_timeout = 600;
    drawFace(0);
    EXPECT_NE(band(100, 200), rows) << "the binding prompt replaces the rows";
    // The binding state is global, so it is put back for the tests that run later in this process.
    cfgStatus = 0;
}
