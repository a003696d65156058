// main.cpp -- program entry, game loop and its state, level loading, level screen, save game, image catalogue
#include "main.h"

// ==== start-up [foundation] ====
#include <SDL2/SDL_mixer.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include "boss.h"
#include "debug.h"
#include "files.h"
#include "fpshelper.h"
#include "game.h"
#include "gfx_sdl2.h"
#include "demo.h"
#include "keyhelper_sdl2.h"
#include "screen.h"
#include "sound.h"
#include "winqva.h"
#include "zeblon_config.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <sys/stat.h>
#include "hiscores.h"

// In a browser the working folder lives in the page's memory. Our own files go to "save",
// the folder the page keeps in the browser's storage (IndexedDB) and fills from it before the
// game starts; each save is copied there at once.
static const char kBrowserSaveFolder[] = "save";

static void storeSavesInBrowser()
{
    // Our page queues the copies (one at a time); any other page copies at once.
    emscripten_run_script("if (Module.storeSaves) Module.storeSaves();"
                          "else FS.syncfs(false, function (err) {"
                          "  if (err) console.warn('zeblon: the browser did not keep the save: ' + err);"
                          "});");
}
#endif

SDL_Joystick *joystick = nullptr;

static const int kEffectChannels = 16;
static const int kAudioRate = 44100;     // Hz
static const int kAudioChunk = 1024;     // sample frames per mixer buffer
#ifdef ZEBLON_FIXED_CONTROLS
const char *const kVersionLine = "zeblon-fixed 1.10";
#else
const char *const kVersionLine = "zeblon 1.10";
#endif

void printHelp()
{
    static const char *const lines[] = {
        "-w : window mode (not fullscreen)",
        "-fs : fullscreen (-x2 automatically added)",
        "-x1 : no zoom",
        "-x2 : zoom with no antialiasing",
        "-s2x: zoom with Scale2X algorithm",
        "-sl2: zoom with Scanline algorithm",
        "-bl2: zoom with Bilinear algorithm",
        "-aa : zoom with antialiasing",
        "-50HZ: run at 50hz",
        "-b16 : 16 bits video mode",
        "-b24 : 24 bits video mode (may be useful if fade in/fade out looks crappy)",
        "-h : help",
    };
    for (const char *line : lines)
        printf("%s\n", line);
}

// The file name that follows a demo or trace option.
static const char *optionFile(int argc, char **argv, int *i)
{
    if (*i + 1 >= argc)
        error("Missing file name after", argv[*i]);
    *i += 1;
    return argv[*i];
}

// The options that set one setting to one value.
struct SettingOption {
    const char *name;
    int *setting;
    int value;
};

static const SettingOption kSettingOptions[] = {
    {"-w",    &fs,            0},  // window
    {"-fs",   &fs,            1},  // full screen
    {"-x1",   &ScalingMethod, 0},  // no zoom
    {"-x2",   &ScalingMethod, 1},  // plain 2x
    {"-s2x",  &ScalingMethod, 2},  // Scale2X
    {"-sl2",  &ScalingMethod, 3},  // scanlines
    {"-bl2",  &ScalingMethod, 4},  // bilinear
    {"-aa",   &ScalingMethod, 5},  // antialias
    {"-50HZ", &set50HZMode,   1},  // the display refreshes at 50 Hz
    {"-b16",  &bpp,           16}, // colour depth
    {"-b24",  &bpp,           24},
};

static const SettingOption *settingOption(const char *arg)
{
    for (const SettingOption &o : kSettingOptions)
        if (strcmp(arg, o.name) == 0)
            return &o;
    return nullptr;
}

void parseCommandLine(int argc, char **argv, StartOptions *options)
{
    memset(options, 0, sizeof *options);
    fs = (cfgScreen == 0 || cfgScreen == 1) ? 1 : 0;
    ScalingMethod = cfgScalingMethod;
    bpp = cfgbpp;

    // Left to right, later arguments win; unknown arguments are ignored.
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const SettingOption *o = settingOption(a);
        if (o) {
            *o->setting = o->value;
        } else if (strcmp(a, "-t") == 0) {
            ScalingMethod = 0;
            fs = 0;
            bpp = 16;
            options->testMode = 1;
        } else if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
            printHelp();
            options->help = 1;
            return;
        } else if (strcmp(a, "--version") == 0) {
            printf("%s\n", kVersionLine);
            options->help = 1;
            return;
        } else if (strcmp(a, "-record") == 0)
            options->recordFile = optionFile(argc, argv, &i);
        else if (strcmp(a, "-playdemo") == 0) {
            options->playFile = optionFile(argc, argv, &i);
            options->timed = 0;
        } else if (strcmp(a, "-timedemo") == 0) {
            options->playFile = optionFile(argc, argv, &i);
            options->timed = 1;
        } else if (strcmp(a, "-trace") == 0)
            options->traceFile = optionFile(argc, argv, &i);
    }
    // Full screen always zooms; the stored settings keep what the command line chose.
    if (fs == 1 && ScalingMethod == 0)
        ScalingMethod = 1;
    cfgScalingMethod = ScalingMethod;
    cfgbpp = bpp;
    // So does the screen: the options page shows the mode in use ("-w" over a stored full
    // screen is a boxed 640 x 480 window, "-fs" over a stored window is full screen).
    if (fs == 0 && (cfgScreen == 0 || cfgScreen == 1))
        cfgScreen = kFirstStartScreen;
    else if (fs == 1 && cfgScreen != 0 && cfgScreen != 1)
        cfgScreen = 0;
}

int exitGame()
{
    padClose();
    gfxShutdown();
    freeSurfaces();
    for (int i = 0; i < SFX_COUNT; i++)
        freeSFX(i);
    if (mapData) {
        free(mapData);
        mapData = nullptr;
    }
    closeArchives();
    Mix_CloseAudio();
    SDL_Quit();
    return 0;
}

// The whole program: start-up, the intro screens, the game, shut-down. Tools that play the
// game by themselves call it too, so its entry stays outside the renamed main.
// A fatal error reaches a player who started the game from the desktop: a message box,
// when there is a display to show it on. Headless drivers have none; before the video is up
// the environment says whether an X or Wayland display is there.
static void showFatalError(const char *line)
{
    const char *driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0))
        return;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        return;
    char text[1100];
    snprintf(text, sizeof text, "%s\n\n(Also written to %s.)", line, kLogFile);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "ZEBLON V1.10", text, nullptr);
}

int soundDeviceMissing = 0;

// Opens the sound device. A missing or busy device is no reason to refuse the game: the
// reason goes to standard output and the log, and the mixer then plays into SDL's dummy
// driver, where every music and effect call works as with a device (demos replay the same).
static void openSound()
{
    const char *failed = nullptr;
    char reason[512] = "";
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        failed = "SDL_Init";
        snprintf(reason, sizeof reason, "%s", SDL_GetError());
    } else if (MP_OpenAudio(kAudioRate, AUDIO_S16LSB, 2, kAudioChunk) < 0) {
        failed = "Mix_OpenAudio";
        snprintf(reason, sizeof reason, "%s", Mix_GetError());
    }
    if (!failed)
        return;
    char line[600];
    snprintf(line, sizeof line, "%s (no sound device: playing without sound)", reason);
    printf("%s: %s\n", failed, line);
    fflush(stdout);
    logLine("%s: %s", failed, line);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
        error("SDL_Init", SDL_GetError());
    if (MP_OpenAudio(kAudioRate, AUDIO_S16LSB, 2, kAudioChunk) < 0)
        error("Mix_OpenAudio", Mix_GetError());
    soundDeviceMissing = 1;
}

int gameMain(int argc, char **argv)
{
    StartOptions options;
    getConfigFolder(argc);
#ifdef __EMSCRIPTEN__
    configFolder = kBrowserSaveFolder;
    fileSavedHook = storeSavesInBrowser;
    // Emscripten's C library starts with a umask of 0777: every file we make would be stored
    // without read permission and refused to the next page. The usual one instead.
    umask(022);
#endif
    loadGfxConfig();
    parseCommandLine(argc, argv, &options);
    if (options.help)
        return 0;
    rotateLog();
    // A first start plays in a window, as the file now says; the command line still wins.
    if (writeFirstConfig()) {
        loadGfxConfig();
        parseCommandLine(argc, argv, &options);
    }
    // A timed demo measures; a box waiting for a click would stop the measurement.
    if (!(options.playFile && options.timed))
        errorShow = showFatalError;
    if (options.playFile)
        demoPlayOpen(options.playFile, options.timed);
    if (options.recordFile)
        demoRecordOpen(options.recordFile);
    if (options.traceFile)
        traceOpen(options.traceFile);

    // A timed demo runs as fast as it can: presentation must not wait for the retrace (nor
    // for the retrace SDL simulates where the renderer has none).
    if (options.playFile && options.timed)
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // Interrupt and terminate signals keep their usual meaning and end the process at once.
    // SDL would turn them into a window-close request, which the intro screens ignore and
    // which opens the pause menu in a level, so a shutdown or a Ctrl-C could not stop the
    // game. Our files survive an abrupt end: each is replaced whole (see hiscores.cpp).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    gfxBeforeVideoInit();
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        error("Unable to init SDL", SDL_GetError());
    screen = gfxSetVideoMode();
    if (!screen)
        error("Unable to set video mode", SDL_GetError());
    gfxInitColors();
    gfxPrepareBlackScreen();

    // No pad is no error: the game runs with the keyboard alone.
    // Pads plugged in later are opened by the polls (keyhelper_sdl2).
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        SDL_JoystickEventState(SDL_ENABLE);
        padOpen(0);
    }

    openSound();
    Mix_AllocateChannels(kEffectChannels);
    SDL_ShowCursor(SDL_DISABLE);
    // A replayed demo brings its own seed; a recorded one keeps the clock's.
    unsigned seed = (unsigned)time(nullptr);
    demoSeed(&seed);
    seedGameRandom(seed);
    demoSetSeed(seed);

    openArchives();
    loadSurfaces();
    boss_Init();
    resetDefaultControls();
    loadConfig();   // after the defaults: stored bindings replace them

    _mus_volume_ = _mus_volume_100_ * 128 / 100;
    _sfx_volume_ = _sfx_volume_100_ * 128 / 100;
    setSFXVolume(_sfx_volume_);
    MP_VolumeMusic(_mus_volume_);
    done = 0;

    runIntroScreens(options.testMode ? gameScreen : 0);

    // A start or jump that ended the last intro screen must not reach the title menu.
    runningScreen = "release";
    do
        checkKey(0, 0);
    while (space || jump);

    done = 0;
    runningScreen = "game";
    run(options.testMode);
    // The game ended before its demo: the demo options end as at its end.
    demoFinish();
    return exitGame();
}

#ifndef ZEBLON_NO_ENTRY
int main(int argc, char **argv)
{
    return gameMain(argc, argv);
}
#endif
// ==== end start-up [foundation] ====

// ==== input entry: checkKey, isSpace [foundation] ====
#include "debug.h"
#include "keyhelper_sdl2.h"
#include "zeblon_config.h"

void checkKey(int level, int allowPause)
{
    checkInput();
    int k = lastKey;
    space = (k & INPUT_START) != 0;
    left = (k & INPUT_LEFT) != 0;
    right = (k & INPUT_RIGHT) != 0;
    up = (k & INPUT_UP) != 0;
    crawl = (k & INPUT_DOWN) != 0;
    jump = (k & INPUT_JUMP) != 0 || ((k & INPUT_UP) != 0 && cfgUp2Jump);

    int inPlay = allowPause && level > 0;
    if (done) {
        if (inPlay) {
            // Closing the window or Escape during play opens the pause menu on its second row.
            done = 0;
            if (!paused) {
                paused = 1;
                workflow = PAUSE_GO_ON;
            }
        } else {
            escape = 1;
        }
    }
    // A released start or pause control (Tab, pad button 3) opens the pause menu. When already
    // paused the code stays for the menu: start is its confirm, pause does nothing there.
    if (inPlay && (lastKeyTyped == INPUT_START || lastKeyTyped == INPUT_PAUSE) && !paused) {
        lastKeyTyped = 0;
        paused = 1;
        workflow = PAUSE_GO_ON;
    }
    if (skipLevel) {
        skipLevel = 0;
        cheatStruct[CHEAT_SKIP_NOW] = 1;  // the game loop turns this into the level skip
    }
}

int isSpace()
{
    // Players who jump with the up key must not confirm by moving up.
    return lastKeyTyped == INPUT_PAUSE || lastKeyTyped == INPUT_SELECT ||
           lastKeyTyped == INPUT_START || (lastKeyTyped == INPUT_JUMP && JUMP_KEY != UP_KEY);
}
// ==== end input entry: checkKey, isSpace [foundation] ====

// ==== image catalogue [gfx] ====
#include "boss.h"
#include "gfx_sdl2.h"

SDL_Surface *title = nullptr;
SDL_Surface *storyA = nullptr;
SDL_Surface *storyB = nullptr;
SDL_Surface *storyC = nullptr;
SDL_Surface *pooAccident = nullptr;
SDL_Surface *time2go = nullptr;
SDL_Surface *checkered = nullptr;
SDL_Surface *bckground1 = nullptr;
SDL_Surface *bckground2 = nullptr;
SDL_Surface *bckground3 = nullptr;
SDL_Surface *bckground4 = nullptr;
SDL_Surface *continueyes = nullptr;
SDL_Surface *continueno = nullptr;
SDL_Surface *backgrnd = nullptr;

// 8 x 8 pixels, 24 bits, rows bottom-up: black where x + y is even, magenta (transparent) where
// it is odd, so drawn over a menu line it dims every other pixel.
const unsigned char checkeredData[kCheckeredBytes] = {
    // file header: "BM", 246 bytes, pixels at offset 54
    0x42, 0x4d, 0xf6, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
    // info header: 40 bytes, 8 x 8, 1 plane, 24 bits, uncompressed, 192 bytes, 2835 px/m
    0x28, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x13, 0x0b, 0x00, 0x00,
    0x13, 0x0b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // y = 7 (first row in the file) down to y = 0; pixels in blue, green, red order
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff,
};

// A missing or undecodable picture ends the program inside loadGFX.
void loadSurfaces() {
    loadSpriteFont();
    title = loadGFX("title", 1, 255, 0, 255);
    storyA = loadGFX("storya", 1, 255, 0, 255);
    storyB = loadGFX("storyb", 1, 255, 0, 255);
    storyC = loadGFX("storyc", 1, 255, 0, 255);
    pooAccident = loadGFX("poop", 1, 255, 0, 255);
    time2go = loadGFX("time2go", 1, 255, 0, 255);
    // A second catalogue load replaces the boss picture rather than losing the first one.
    SDL_Surface *oldBoss = boss_surface;
    boss_surface = loadGFX("boss", 1, 255, 0, 255);
    freeSurface(oldBoss);
    checkered = loadGFXFromMemory(checkeredData, kCheckeredBytes, 1, 255, 0, 255);
    bckground1 = loadGFX("back", 0, 0, 0, 0);
    bckground2 = loadGFX("back2", 0, 0, 0, 0);
    bckground3 = loadGFX("back3", 0, 0, 0, 0);
    bckground4 = loadGFX("back4", 0, 0, 0, 0);
    continueyes = loadGFX("ok", 1, 255, 0, 255);
    continueno = loadGFX("no", 1, 255, 0, 255);
    initBlocks();
    setBackground();
}

void prepareSurfaces() {
    SDL_Surface *const pictures[] = {title, storyA, storyB, storyC, pooAccident, time2go, checkered,
                                     bckground1, bckground2, bckground3, bckground4, continueyes,
                                     continueno, boss_surface};
    for (SDL_Surface *p : pictures) prepareImage(p);
    prepareBlocksAndFonts();
}

// The boss picture stays: the boss keeps it until the program ends and reloads it only when
// it is missing.
void freeSurfaces() {
    freeSurface(title);
    freeSurface(storyA);
    freeSurface(storyB);
    freeSurface(storyC);
    title = storyA = storyB = storyC = nullptr;
    backgrnd = nullptr;
    freeSurface(bckground1);
    freeSurface(bckground2);
    freeSurface(bckground3);
    freeSurface(bckground4);
    bckground1 = bckground2 = bckground3 = bckground4 = nullptr;
    freeSurface(continueyes);
    freeSurface(continueno);
    continueyes = continueno = nullptr;
    freeSurface(pooAccident);
    freeSurface(checkered);
    pooAccident = checkered = nullptr;
    freeBlocks();
    freeSurface(time2go);
    time2go = nullptr;
    destroyFonts();
}
// ==== end image catalogue [gfx] ====

// ==== level loading [world] ====
#include <cstdlib>
#include <cstring>
#include "debug.h"
#include "defines.h"
#include "files.h"
#include "game.h"
#include "winqva.h"

int startx = 16;
int starty = 100;
int startf = 0;
int endx = -1;
int stars0 = 0;
int stars = 0;

const int kLevelHeaderBytes = 2;    // little-endian column count minus one
const int kMarkerEnd = 79;          // level end column
const int kMarkerPlatform = 66;     // a moving platform starts here
const int kCheckpointDown = 17;     // checkpoint flag lowered
const int kCheckpointUp = 19;       // checkpoint flag raised
const int kSafeBlock = 20;          // what spikes become with the no-hazard cheat

static int isStartMarker(int code) {
    return (code >= 1 && code <= 8) || code == 65 || code == 68;
}

static int isFood(int code) {
    return code == 41 || code == 42;
}

void setStart(int x, int y, int fixed) {
    startx = x;
    starty = y;
    startf = fixed;
}

void setBackground() {
    SDL_Surface *const byNumber[4] = {bckground1, bckground2, bckground3, bckground4};
    int b = level >= 0 && level < kLevelCount ? levelInfo[level].background : 1;   // the test map: 1
    backgrnd = byNumber[b - 1];
}

void loadLevel(const char *name) {
    // 1. The bytes: a loose "%s.bin" first, then the maps archive; the test map is loose only.
    int size = 0;
    unsigned char *bytes = nullptr;
    if (name) {
        char path[256];
        snprintf(path, sizeof path, "%s.bin", name);
        bytes = loadBINFile(path, &size);
        if (!bytes)
            bytes = loadQVAFile(QVA_MAPS, name, "bin", &size);
    } else {
        bytes = loadBINFile("maps/test.bin", &size);
    }
    if (!bytes || size <= 0)
        error("Can't load file", name);

    // 2. The map. A file shorter than its header announces is read only as far as it goes: the
    // missing cells stay empty (a damaged download must not crash the game).
    int header = bytes[0] | (size > 1 ? bytes[1] << 8 : 0);
    int cells = (header + 1) * kMapRows;
    int available = size - kLevelHeaderBytes;
    if (available < 0)
        available = 0;
    if (available > cells)
        available = cells;               // bytes after the last cell are ignored
    free(mapData);
    mapLength = header + 1;
    mapData = (MapCell *)calloc(cells, sizeof(MapCell));
    if (!mapData) {
        free(bytes);
        mapLength = 0;
        error("Can't load file", name ? name : "out of memory");
    }
    const unsigned char *cellBytes = bytes + kLevelHeaderBytes;

    // 3. First pass: blocks, phases, start markers.
    for (int k = 0; k < cells; k++) {
        int code = k < available ? cellBytes[k] : 0;
        if (cheatStruct[CHEAT_NO_HAZARDS] && block_type[code] == BT_LETHAL)
            code = kSafeBlock;
        mapData[k].block = code;
        mapData[k].phase = gameRandom() & 31;
        if (isStartMarker(code)) {
            if (!startf) {
                startx = (k / kMapRows) * kCell;
                starty = (k % kMapRows) * kCell;
            }
            mapData[k].block = 0;
        }
    }

    // 4. Second pass: food count, level end, platforms. It stops once the platform table is
    // full, so codes after the 64th platform stay ordinary blocks.
    pcount = 0;
    stars0 = 0;
    endx = -1;
    for (int k = 0; k < cells && pcount < kMaxPlatforms; k++) {
        int code = mapData[k].block;
        int cx = (k / kMapRows) * kCell;
        int cy = (k % kMapRows) * kCell;
        if (isFood(code) && cx >= startx - 16)
            stars0++;
        if (code == kMarkerEnd) {
            mapData[k].block = 0;
            endx = cx;
        }
        if (code == kMarkerPlatform) {
            mapData[k].block = 0;
            platforms[pcount].x = cx;
            platforms[pcount].y = cy;
            platforms[pcount].dy = 1;
            platforms[pcount].frame = 0;
            pcount++;
        }
    }
    stars = stars0;
    free(bytes);

    // 5. The first view: the start column 16 pixels from the left screen edge.
    int left = startx - 16;
    if (left < 0)
        left = 0;
    step = left - kViewWidth;
    if (getBlockAtPos(startx, starty) == kCheckpointDown)
        setBlock(startx >> 4, starty >> 4, kCheckpointUp);

    // 6. Bring the start screen to life: behind the view and its first three columns nothing
    // may chase the hero (chickens there vanish), the rest of the view and the next column spawn.
    for (int x = left - 160; x <= left + 32; x += kCell)
        tileScan(x, 0);
    for (int x = left + 48; x <= left + 320; x += kCell)
        tileScan(x, 1);
    moveForward(kViewWidth);
}
// ==== end level loading [world] ====

// ==== game loop and state [world] ====
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "boss.h"
#include "debug.h"
#include "files.h"
#include "fpshelper.h"
#include "gfx_sdl2.h"
#include "hiscores.h"
#include "i18n.h"
#include "keyhelper_sdl2.h"
#include "menu.h"
#include "sound.h"

int level = 0;
int lives = 3;
int score = 0;
int energyLeft = kEnergyFull;
int airLeft = kAirFull;
int flagInWater = 0;
int workflow = 0;
int paused = 0;
int escape = 0;
int skipLevel = 0;
int saved = 0;
int hsRank = -1;
char messageString[256] = "";
int pooAction = 0;
int t2go = 0;
int drawBackground = 1;
ModPlugFile *music = nullptr;

// The one hero record and the frame counter of the level being played; file-wide so that the
// trace can report them.
static Figure hero;
static int frameNo = 0;

void resetWorld() {
    energyLeft = kEnergyFull;
    airLeft = kAirFull;
    drawBackground = 1;
    killMonsters();
    // Effects still running would write into the new map (a goal effect finishing there would
    // even end the new level at once): every level starts without any.
    killAnims();
    bossReset();
    if (level == kBossLevel)
        bossSetState(kBossWaiting);
    last_left = last_right = 0;
}

void placeAtStart(Figure *fig) {
    // Stand on the first floor below the start marker; with none the hero drops into the hole
    // below the screen.
    int y = starty;
    while (y < kScreenHeight && !isSolidPos(startx, y + 16, 1))
        y++;
    placeFigure(fig, startx, y);
}

void levelStart(Figure *fig, const char *mapName) {
    resetWorld();
    loadLevel(mapName);
    setBackground();
    if (level == 0)
        killFigure(fig, KILL_REMOVE);   // the title plays its map without a hero
    else
        placeAtStart(fig);
}

void snapshotWorld(WorldSnapshot *s, const Figure *fig, int frame) {
    s->hero = *fig;
    memcpy(s->monst, monst, sizeof monst);
    s->pcount = pcount;
    memcpy(s->platforms, platforms, sizeof(Platform) * pcount);
    memcpy(s->aos, aos, sizeof aos);
    s->boss = bossMonster;
    s->bossState = boss_state;
    s->bossEnergy = bossEnergy;
    s->bossCircle = bossCircleIndex;
    s->energy = energyLeft;
    s->air = airLeft;
    s->inWater = flagInWater;
    s->score = score;
    s->lives = lives;
    s->t2go = t2go;
    s->step = step;
    s->lastL = last_left;
    s->lastR = last_right;
    s->startx = startx;
    s->starty = starty;
    s->startf = startf;
    s->drawBg = drawBackground;
    s->pooAction = pooAction;
    s->stars = stars;
    s->frame = frame;
    s->rng = gameRandomState();
}

void restoreWorld(const WorldSnapshot *s, Figure *fig, int *frame) {
    *fig = s->hero;
    memcpy(monst, s->monst, sizeof monst);
    pcount = s->pcount;
    memcpy(platforms, s->platforms, sizeof(Platform) * pcount);
    memcpy(aos, s->aos, sizeof aos);
    bossMonster = s->boss;
    boss_state = s->bossState;
    bossEnergy = s->bossEnergy;
    bossCircleIndex = s->bossCircle;
    energyLeft = s->energy;
    airLeft = s->air;
    flagInWater = s->inWater;
    score = s->score;
    lives = s->lives;
    t2go = s->t2go;
    step = s->step;
    last_left = s->lastL;
    last_right = s->lastR;
    startx = s->startx;
    starty = s->starty;
    startf = s->startf;
    drawBackground = s->drawBg;
    pooAction = s->pooAction;
    stars = s->stars;
    if (frame)
        *frame = s->frame;
    seedGameRandom(s->rng);
}

const int kBossAfterLevel = 35;     // level number after the boss: the ending
const int kPauseFirstY = 124;       // first pause-menu line, pixels
const int kPauseLineH = 18;         // pixels per pause-menu line
const int kCrossOutRow = 8;         // pixels per row of the checkered cross-out
const int kBigLetterWidth = 16;     // pixels per letter of fontbig

// The pause menu's last line: EXIT, or SKIP LEVEL with the cheat that offers it.
static int pauseLastLine() { return cheatStruct[CHEAT_SKIP_OFFER] ? PAUSE_SKIP_LEVEL : PAUSE_EXIT; }
const int kBoostFrames = 600;       // speed boost length
const int kReleaseWaitMs = 100;     // sleep between polls while a confirm key is let go

static int livesAtStart() { return cheatStruct[CHEAT_SIX_LIVES] ? 6 : 3; }

static void setScroller() {
    if (!scroller)
        scroller = gameText(TXT_SCROLLER);
    scrollidx = 0;
    scrolldx = 0;
    scrollmax = (int)strlen(scroller);
}

void initVars() {
    level = 0;
    lives = 3;
    score = 0;
    energyLeft = kEnergyFull;
    airLeft = kAirFull;
    flagInWater = 0;
    workflow = TITLE_IDLE;
    paused = 0;
    escape = 0;
    done = 0;
    skipLevel = 0;
    hsRank = -1;
    t2go = 0;
    messageString[0] = 0;
    pooAction = 0;
    setScroller();
    drawBackground = 1;
    jump = up = left = right = crawl = space = 0;
    last_left = last_right = 0;
    step = 0;
    stars = 0;
    mapLength = 0;
    clearCheats();
    for (int k = 0; k < kMaxAnims; k++)
        aos[k].active = 0;
    for (int k = 0; k < kMaxMonsters; k++)
        monst[k].active = 0;
}

// Back to the title: a fresh score and lives for the next game.
static void backToTitle(int place) {
    lives = livesAtStart();
    score = 0;
    level = 0;
    workflow = TITLE_IDLE;
    setScroller();
    t2go = 0;
    messageString[0] = 0;
    pooAction = 0;
    hsRank = place;
    setStart(16, 100, 0);
}

void initVars0(int place) {
    backToTitle(place);
    escape = 0;
    done = 0;
    stopMusic(music);
    music = nullptr;
}

static int musicTrack(int lev) {
    if (lev < 1)
        return 0;                         // the title and the test map
    return levelInfo[lev < kLevelCount ? lev : kLevelCount - 1].music;
}

// The pause menu's input for one frame; the world stays frozen.
void pauseMenu(Figure *fig) {
    int last = pauseLastLine();
    int px = 0, py = kPauseFirstY, n = -1;
    checkMouseLine(&px, &py, 0, last * kPauseLineH, kPauseLineH, &n);
    if (n > 0) {
        if (n == workflow)
            lastKeyTyped = INPUT_JUMP;        // a click on the selected line confirms it
        else if (!(n == PAUSE_START_OVER && lives <= 1))
            workflow = n;
    }
    int jumpIsUp = JUMP_KEY == UP_KEY;
    int typed = lastKeyTyped;
    if (typed == INPUT_RIGHT || typed == INPUT_DOWN) {
        // With one life START OVER would end the game: the wrap skips it.
        if (workflow < last)
            workflow++;
        else
            workflow = lives <= 1 ? PAUSE_GO_ON : PAUSE_START_OVER;
        playSFX(SFX_SELECT_MENU);
    } else if (typed == INPUT_UP || typed == INPUT_LEFT || (typed == INPUT_JUMP && jumpIsUp)) {
        if (workflow > PAUSE_START_OVER)
            workflow--;
        else
            workflow = last;
        if (workflow == PAUSE_START_OVER && lives <= 1)
            workflow = last;
        playSFX(SFX_SELECT_MENU);
    } else if (typed == INPUT_START || (typed == INPUT_JUMP && !jumpIsUp)) {
        paused = 0;
        switch (workflow) {
        case PAUSE_START_OVER:
            if (lives <= 1) {
                paused = 1;                   // crossed out: the last life is not thrown away
            } else {
                killFigure(fig, 14);
                playSFX(SFX_INJURE);
            }
            break;
        case PAUSE_EXIT:
            escape = 1;
            break;
        case PAUSE_SKIP_LEVEL:
            if (cheatStruct[CHEAT_SKIP_OFFER])
                skipLevel = 1;
            break;
        default:
            break;
        }
        workflow = PAUSE_NONE;
    }
}

void animsFinished(Figure *fig, int finished, int *savedTempo) {
    if (finished & kAnimBoostDone) {
        // the boost: 600 fast frames to music half as fast again
        fig->boostTimer = kBoostFrames;
        fig->speed = 4;
        *savedTempo = music ? MP_GetTempo(music) : 0;
        if (music)
            MP_SetTempo(music, (int)((unsigned)*savedTempo * 3 / 2));
    } else if (finished & kAnimGoalDone) {
        fig->madeIt = LEVEL_GOAL;                   // the goal block ends the level
    }
}

int playFrame(Figure *fig, int *savedTempo) {
    // The world in its fixed order: effects, monsters, boss, platforms; they write the
    // hero's platform and bounce before walk reads them.
    animsFinished(fig, updateAnims(), savedTempo);
    updateMonsters(fig);
    updateBoss(fig);
    updatePlatforms(fig);
    if (!fig->active)
        return 0;
    walk(fig, left, right, up, jump, crawl, step, music, *savedTempo);
    hungerAndBreath(fig);
    return 1;
}

void hungerAndBreath(Figure *fig) {
    // starvation: the hunger meter ran out
    if (energyLeft == 0 && !fig->dying) {
        if (fig->deathSound == -1)
            playSFX(SFX_TIME_UP);           // unless a fall or a monster spoke first
        killFigure(fig, 65);
    }
    // breath: one frame under water costs one, a dry frame gives two back
    if (isWet(fig)) {
        if (airLeft > 0)
            airLeft--;
        if (airLeft == 0 && !fig->dying) {
            playSFX(SFX_DRAINED);           // once: a drowning hero is dying
            killFigure(fig, KILL_DROWN);
        }
        if (!flagInWater && isActive(fig)) {
            playSFX(SFX_INTO_WATER);
            flagInWater = 1;
        }
    } else {
        if (airLeft <= kAirFull - 3)
            airLeft += 2;                   // refills to 1499, never 1500: intended
        flagInWater = 0;
    }
}

// A direction held through the level-start freeze counts as pressed in its first frame of
// play, so a player holding right walks off at once; jump (also up as jump) needs a fresh
// press, and a key pressed and let go during the freeze stays forgotten.
static void heldThroughFreeze(Figure *fig) {
    lastKey = heldDirections();
    if ((lastKey & INPUT_UP) && cfgUp2Jump)
        fig->jumpHeld = 1;
}

// Tools that step copies of a level (tools/levelsolve) must start from the program's own
// state: with ZEBLON_LEVEL_STARTS naming a file, every level start appends one line to it:
// "level N tick T random S x X y Y", T the input read of the level's first frame, S the
// generator's state, (X, Y) the hero's place.
// The tools rely on every line: a file that cannot take one ends the run (status 1). Opened
// without blocking, so a FIFO nobody reads is an error, not a hang.
static void noteLevelStart(const Figure *fig) {
    const char *path = getenv("ZEBLON_LEVEL_STARTS");
    if (!path || !*path)
        return;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)))) {
        close(fd);
        fd = -1;
        errno = EINVAL;
    }
    FILE *f = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (!f) {
        int why = errno;
        if (fd >= 0)
            close(fd);
        writeFailed("Unable to write level starts", path, why, 0);
    }
    int n = fprintf(f, "level %d tick %d random %u x %d y %d\n", level, inputTick + 1, gameRandomState(),
                    fig->x, fig->y);
    int why = errno;
    if (fclose(f) != 0 || n < 0)
        writeFailed("Unable to write level starts", path, n < 0 ? why : errno, 0);
}

static int confirmTyped() {
    return isSpace();
}

// Waits until the key that ended the previous screen is let go, without taking a new press.
static void releaseWait() {
    while (confirmTyped()) {
        checkKey(level, 0);
        inputDelay(kReleaseWaitMs);
    }
}

// Game over: the score, the name entry, then "CONTINUE?". Returns 1 to continue on this level.
static int gameOver() {
    stopMusic(music);
    music = loadMusic(0);
    MP_PlayMusic(music, -1);
    releaseWait();
    char scoreText[64];
    snprintf(scoreText, sizeof scoreText, "%s: %d", gameText(TXT_SCORE), score);
    initFPS();
    lastMouse = 0;
    if (!confirmTyped()) {
        do {
            checkKey(level, 0);
            updateAnims();
            updateMonsters(&hero);
            animateActors();
            drawScreen(frameNo, &hero, 0);
            frameNo++;
            drawTextCenterOnBand(screen, gameText(TXT_GAME_OVER), 64, fontbig);
            drawTextCenterOnBand(screen, scoreText, 168, fontbig);
            if ((frameNo & 32) == 0) {
                if (pooAction && pooAccident)
                    blitImage(pooAccident, (kScreenWidth - pooAccident->w) / 2,
                              (kScreenHeight - pooAccident->h) / 2, screen);
                else
                    drawTextCenterOnBand(screen, messageString, 116, fontbig);
            }
            flipScreen();
            controlFPS();
            // A closed window must still be able to leave this screen.
        } while (!confirmTyped() && !lastMouse && !escape);
    }
    releaseWait();
    messageString[0] = 0;
    pooAction = 0;
    hsRank = checkHiscore(&hero);
    initFPS();
    lastMouse = 0;
    if (lastKeyTyped != INPUT_LEFT && lastKeyTyped != INPUT_RIGHT) {
        do {
            checkKey(level, 0);
            if (lastMouse) {
                lastKeyTyped = lastmx < kScreenWidth / 2 ? INPUT_LEFT : INPUT_RIGHT;
                lastMouse = 0;
            }
            if (escape)
                lastKeyTyped = INPUT_RIGHT;   // closing the window answers no
            updateAnims();
            updateMonsters(&hero);
            animateActors();
            drawScreen(frameNo, &hero, 0);
            frameNo++;
            darken();
            drawTextCenterOnBand(screen, gameText(TXT_CONTINUE_QUESTION), 96, fontbig);
            drawTextCenterOnBand(screen, gameText(TXT_CONTINUE_PROMPT), 144, font);
            if (continueyes)
                blitImage(continueyes, 16, 96, screen);
            if (continueno)
                blitImage(continueno, 208, 80, screen);
            flipScreen();
            controlFPS();
        } while (lastKeyTyped != INPUT_LEFT && lastKeyTyped != INPUT_RIGHT);
    }
    return lastKeyTyped == INPUT_LEFT;
}

// The picture after the boss, until any key, click or pad button other than 0.
static void ending(int *musicRestart) {
    initFPS();
    fillRect(screen, 0, 0, kScreenWidth, kScreenHeight, BLACK);
    if (storyC)
        blitImage(storyC, 0, 0, screen);
    drawTextCenterAt(screen, gameText(TXT_BON_APPETIT), 212, fontbig);
    flipScreen();
    lastKeySym = 0;
    lastMouse = 0;
    lastJButton = -1;
    while (!lastKeySym && !(lastJButton != -1 && lastJButton != 0) && !lastMouse && !escape) {
        checkKey(level, 0);
        controlFPS();
    }
    if (escape) {
        done = 0;
        escape = 0;
        *musicRestart = 1;
    }
    lastJButton = -1;
    lastKeySym = 0;
    lastMouse = 0;
    int place = checkHiscore(&hero);
    backToTitle(place);
    *musicRestart = 1;
    if (place >= 0)
        workflow = TITLE_SHOW_HISCORES;
}

int run(int testMode) {
    // Where the loop goes after a frame or a screen.
    enum Next { LEVEL_START, FRAME, LEVEL_LEFT, LEVEL_END, NEXT_LEVEL, ESCAPE, RELEASE_WAIT };

    reinitScreen = 0;
    int musicRestart = 1;
    memset(&hero, 0, sizeof hero);
    initVars();
    loadHiscores();
    loadSFX();
    free(mapData);
    mapData = nullptr;
    saved = 0;
    if (testMode)
        level = kTestLevel;
    else
        saved = loadGame();
    setStart(16, 100, 0);
    int savedTempo = 0;

    Next next = LEVEL_START;
    for (;;) {
        switch (next) {
        case LEVEL_START: {
            if (escape) {
                stopMusic(music);
                music = nullptr;
                return 0;
            }
            // The display keeps the last picture until the first frame: F12 meanwhile saves that.
            gfxHoldShownPicture();
            fillRect(screen, 0, 0, kScreenWidth, kScreenHeight, BLACK);
            if (!testMode && (level < 0 || level >= kLevelCount))
                level = level < 0 ? 0 : kBossLevel;
            levelStart(&hero, testMode ? nullptr : levelNames[level]);
            noteLevelStart(&hero);
            if (musicRestart) {
                music = loadMusic(musicTrack(level));
                if (music)
                    MP_FadeInMusic(music, -1, 300);
                musicRestart = 0;
                savedTempo = 0;
            } else if (savedTempo && music) {
                MP_SetTempo(music, savedTempo);   // a boost cut short by a death ends here
            }
            paused = 0;
            frameNo = 0;
            initFPS();
            next = FRAME;
            break;
        }

        case FRAME: {
            int i = frameNo;
            // 1. a finished death or absent hero
            if (!hero.active) {
                hero.waitTicks--;
                if (hero.waitTicks <= 0 && level != 0) {
                    next = escape ? ESCAPE : LEVEL_END;
                    break;
                }
            }
            // 2-3. level done or left
            if (haveMadeit(&hero)) {
                next = LEVEL_LEFT;
                break;
            }
            if (escape) {
                next = ESCAPE;
                break;
            }
            // 4. input; the first frames of a level only show "CATCH THE CHICKEN!"
            int menuLeft = 0;
            if (level != 0 && i < kLevelStartFreeze) {
                checkInput();
                lastKeyTyped = 0;
                lastKey = 0;
                if (paused)
                    pauseMenu(&hero);
                else
                    checkMouseLine(nullptr, nullptr, 0, 0, 0, nullptr);  // no use in play, as below
            } else {
                if (level != 0 && i == kLevelStartFreeze)
                    heldThroughFreeze(&hero);
                checkKey(level, hero.active && !hero.dying);
                if (cheatStruct[CHEAT_SKIP_NOW]) {
                    hero.madeIt = LEVEL_SKIPPED;
                    cheatStruct[CHEAT_SKIP_NOW] = 0;
                }
                if (paused) {
                    pauseMenu(&hero);
                } else {
                    // A click in play has no use; left pending it would act on the next pause
                    // menu the moment it opens (a click on GO ON would close it at once).
                    if (level != 0)
                        checkMouseLine(nullptr, nullptr, 0, 0, 0, nullptr);
                    // 6-7. the world in its fixed order, then the hero
                    if (!playFrame(&hero, &savedTempo) && level == 0)
                        menuLeft = checkMenuKeys(&hero, i);
                }
            }
            if (menuLeft) {
                next = LEVEL_LEFT;
                break;
            }
            // Draw
            animateActors();
            drawScreen(i, &hero, level != 0);
            if (level == 0)
                drawMainMenuItems(i);
            frameNo = i + 1;
            if (t2go > 0)
                t2go--;
            break;
        }

        case LEVEL_LEFT:
            if (escape) {
                next = ESCAPE;
            } else if (level == 0 && workflow == TITLE_QUIT) {
                escape = 1;
                next = RELEASE_WAIT;
            } else {
                next = LEVEL_END;
            }
            break;

        case LEVEL_END:
            if (level != 0 && haveMadeit(&hero)) {
                showMadeIt(&hero);
                level++;
                skipLevel = 0;
                next = NEXT_LEVEL;
            } else if (level == 0) {
                if (workflow == TITLE_CONTINUE) {
                    level = saved + 1;
                    if (level > kBossLevel)
                        level = kBossLevel;   // a save names at most the boss level
                    next = NEXT_LEVEL;
                } else {
                    musicRestart = 1;
                    level = 1;
                    drawGameIntro(&musicRestart);
                    setStart(16, 100, 0);
                    next = RELEASE_WAIT;
                }
            } else {
                lives--;
                if (lives <= 0) {
                    int lost = level;
                    int yes = gameOver();
                    backToTitle(hsRank);
                    musicRestart = 1;
                    done = 0;
                    escape = 0;
                    if (yes) {
                        level = lost;
                    } else if (hsRank >= 0) {
                        workflow = TITLE_SHOW_HISCORES;
                    }
                } else {
                    messageString[0] = 0;
                    pooAction = 0;
                }
                next = RELEASE_WAIT;
            }
            break;

        case NEXT_LEVEL:
            musicRestart = 1;
            if (level == kBossAfterLevel) {
                ending(&musicRestart);
            } else {
                if (level == 1)
                    drawGameIntro(&musicRestart);
                else if (level >= 2)
                    saveGame();
                setStart(16, 100, 0);
            }
            next = RELEASE_WAIT;
            break;

        case ESCAPE:
            if (level > 0) {
                backToTitle(-1);
                musicRestart = 1;
                escape = 0;
                done = 0;
            }
            next = RELEASE_WAIT;
            break;

        case RELEASE_WAIT:
            if (musicRestart) {
                stopMusic(music);
                music = nullptr;
            }
            releaseWait();
            next = LEVEL_START;
            break;
        }
    }
}

// Game-state columns of the trace, after tick, frame and screen.
void traceGameState(FILE *f, int header) {
    if (header) {
        fputs(" level i x y xHalf vy sprite active dying madeIt starsEaten toiletState"
              " energyLeft airLeft score lives step paused workflow monsters boss_state bossEnergy",
              f);
        return;
    }
    int monsters = 0;
    for (int k = 0; k < kMaxMonsters; k++)
        monsters += monst[k].active != 0;
    fprintf(f, " %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", level, frameNo,
            hero.x, hero.y, hero.xHalf, hero.vy, hero.sprite, hero.active, hero.dying, hero.madeIt,
            hero.starsEaten, hero.toiletState, energyLeft, airLeft, score, lives, step, paused,
            workflow, monsters, boss_state, bossEnergy);
}
// ==== end game loop and state [world] ====

// ==== level screen [world] ====
#include "boss.h"
#include "debug.h"
#include "fpshelper.h"
#include "gfx_sdl2.h"
#include "i18n.h"

const int kMessageY = 96;           // y of death messages, "CATCH THE CHICKEN!" and the pause title
const int kBarX = 64;               // hunger bar, pixels
const int kBarY = 218;
const int kBarW = 94;
const int kBarH = 5;
const int kBar2X = 224;             // breath or boss bar
const int kHudTextY = 216;
const int kLifeIcon = 26;           // block image of a life

static void drawBar(int x, int w, Uint32 full, Uint32 empty) {
    if (w > 0)
        fillRect(screen, x, kBarY, w, kBarH, full);
    if (kBarW - w > 0)
        fillRect(screen, x + w, kBarY, kBarW - w, kBarH, empty);
}

static void drawHud() {
    drawTextAt(screen, gameText(level == kBossLevel ? TXT_HUD_ZEBLON : TXT_HUD_HUNGER), 4, kHudTextY, font);
    drawBar(kBarX, energyLeft * kBarW / kEnergyFull, RED, DRED);
    if (flagInWater) {
        drawTextAt(screen, gameText(TXT_HUD_BREATH), 164, kHudTextY, font);
        drawBar(kBar2X, airLeft * kBarW / kAirFull, LBLUE, DBLUE);
    }
    if (level == kBossLevel) {
        // drawn over the breath bar when both apply
        drawTextAt(screen, gameText(TXT_HUD_FLIBBO), 168, kHudTextY, font);
        drawBar(kBar2X, bossEnergy * kBarW / 100, LGREY, DGREY);
    }
    for (int k = 0; k < lives; k++)
        if (blocks[kLifeIcon])
            blitImage(blocks[kLifeIcon], 4 + 16 * k, 16, screen);
    drawNumberAt(screen, score, 236, 16, 5, 1, fontbig);
}

static void drawPauseMenu(int tick) {
    char title[64];
    snprintf(title, sizeof title, gameText(TXT_PAUSE_TITLE), level);
    drawTextCenterOnBand(screen, title, kMessageY, fontbig);
    int last = pauseLastLine();
    for (int n = PAUSE_START_OVER; n <= last; n++) {
        const char *line = gameText(TXT_START_OVER + (n - PAUSE_START_OVER));
        int y = kPauseFirstY + kPauseLineH * (n - PAUSE_START_OVER);
        // The band stays while the selected line blinks: the scene behind never flickers.
        drawTextBandCenterAt(screen, (int)strlen(line), y, fontbig);
        if (workflow == n && (tick & 32))
            continue;                   // the selected line blinks
        int x = drawTextCenterAt(screen, line, y, fontbig);
        if (n == PAUSE_START_OVER && lives <= 1 && checkered) {
            // crossed out: the last life cannot be thrown away
            int len = (int)strlen(line);
            for (int k = 0; kCrossOutRow * k < kBigLetterWidth * len; k++) {
                blitImage(checkered, x + kCrossOutRow * k, y, screen);
                blitImage(checkered, x + kCrossOutRow * k, y + kCrossOutRow, screen);
            }
        }
    }
}

void drawScreen(int tick, Figure *hero, int present) {
    static int ticker = 0;          // message blink, 26 frames on of every 32
    if (skipFrame) {
        if (present)
            controlFPS();
        return;
    }

    // scene, back to front
    if (backgrnd && drawBackground)
        drawLoop(backgrnd, step >> 1);
    else
        fillRect(screen, 0, 0, kScreenWidth, kScreenHeight, DRED);
    drawTiles(tick, 0);
    drawPlatforms();
    drawMonsters();
    drawBoss();
    if (tick < kLevelStartFreeze) {
        drawTiles(tick, 1);         // the hero appears when the freeze ends
    } else {
        if (hero->active) {
            int blinking = hero->boostTimer || hero->hurtTimer;
            if (!blinking || (tick & 15) > 4 || hero->toiletState == TOILET_SITTING)
                drawFigure(hero);
        }
        drawTiles(tick, 1);
        if (hero->active && t2go > 0 && time2go)
            blitImage(time2go, hero->x - step, hero->y - time2go->h, screen);
    }

    // the title and the test map have no HUD and no messages
    if (level >= 1) {
        drawHud();
        if (tick >= 1) {
            int dead = lives > 0 && (!hero->active || hero->dying);
            if (tick < kLevelStartFreeze || paused || (dead && (messageString[0] || pooAction)))
                darken();
            if (paused) {
                drawPauseMenu(tick);
            } else if (!escape && !hero->madeIt) {
                ticker = (ticker + 1) & 31;
                if (ticker <= 25) {
                    int shown = 0;
                    if (dead && messageString[0]) {
                        drawTextCenterOnBand(screen, messageString, kMessageY, fontbig);
                        shown = 1;
                    } else if (dead && pooAction && pooAccident) {
                        blitImage(pooAccident, (kScreenWidth - pooAccident->w) / 2,
                                  (kScreenHeight - pooAccident->h) / 2, screen);
                        shown = 1;
                    }
                    if (!shown && tick < kLevelStartFreeze)
                        drawTextCenterOnBand(screen, gameText(TXT_CATCH_THE_CHICKEN), kMessageY, fontbig);
                }
            }
        }
    }

    if (present) {
        flipScreen();
        controlFPS();
    }
}
// ==== end level screen [world] ====

// ==== save game [menus] ====
#include <cstdio>
#include "debug.h"
#include "files.h"
#include "hiscores.h"

// The level number is stored twice under a random 16-bit mask carried in the file, so that a
// blank, a 0xFF-filled or a hand-edited file reads as no save. Layout, 4 bytes:
// mask high, value ^ mask low, mask low, value ^ mask high.
static const int kSaveBytes = 4;
static const int kLastSavedLevel = 34;   // the boss level is the last that can be continued from

void saveGame()
{
    int m = 0;
    int drawn = 0;
    for (int i = 0; i < 10 && !drawn; i++) {
        // gameRandom gives 15 bits; two draws make the 16-bit mask.
        m = ((gameRandom() << 1) ^ gameRandom()) & 0xFFFF;
        drawn = m != 0x0000 && m != 0xFFFF;
    }
    if (!drawn)
        m = kSaveFallbackMask;
    int v = level - 1;
    unsigned char b[kSaveBytes];
    b[0] = (unsigned char)(m >> 8);
    b[1] = (unsigned char)((v ^ m) & 0xFF);
    b[2] = (unsigned char)(m & 0xFF);
    b[3] = (unsigned char)((v ^ (m >> 8)) & 0xFF);
    saveFileAtomically(filename(configFolder, "savegame", "dat"), b, kSaveBytes);
    // Kept for this run even when the file could not be written.
    saved = level - 1;
}

int loadGame()
{
    // Anything but a plain file there (a FIFO, a device) is no save.
    FILE *f = openInput(filename(configFolder, "savegame", "dat"), FILE_SAVE, nullptr, nullptr);
    if (!f)
        return 0;
    unsigned char b[kSaveBytes];
    size_t got = fread(b, 1, kSaveBytes, f);
    fclose(f);
    if (got < (size_t)kSaveBytes)
        return 0;
    int m = b[0] * 256 + b[2];
    if (m == 0x0000 || m == 0xFFFF)
        return 0;
    int a = b[1] ^ b[2];
    int c = b[3] ^ b[0];
    if (a != c)
        return 0;
    return (a >= 1 && a <= kLastSavedLevel) ? a : 0;
}
// ==== end save game [menus] ====
