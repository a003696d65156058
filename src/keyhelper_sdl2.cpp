// keyhelper_sdl2.cpp -- input polling, demos and control bindings
#include "keyhelper_sdl2.h"

// ==== input polling, demos [foundation] ====
#include <SDL2/SDL.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include "debug.h"
#include "files.h"
#include "fpshelper.h"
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
int framesPresented = 0;
const char *runningScreen = "startup";

// ---- the events the game reads, live or from a demo ----

enum InputEventType {
    EV_KEYDOWN,    // a scancode, b key code
    EV_KEYUP,      // a scancode, b key code
    EV_MOUSEDOWN,  // a button, b x, c y (as the platform reports them)
    EV_JOYBUTTON,  // a 1 down / 0 up, b button
    EV_JOYAXIS,    // a axis, b value -32768..32767
    EV_JOYHAT,     // a hat value
    EV_QUIT,
    EV_MUSICEND,   // the jingle was found stopped (answered from the demo in playback)
    EV_PADGONE,    // the open pad was unplugged: what it held is let go, nothing is typed
    EV_END         // the demo ends here
};

struct InputEvent {
    int tick;      // the read that delivers it
    int type;      // InputEventType
    int a, b, c;
};

static const int kScancodes = 512;       // SDL_NUM_SCANCODES
static const int kMouseCoordMax = 65535; // a demo's mouse positions lie within +-this, in window pixels
static const int kPadButtons = 256;      // button numbers arrive as one byte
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

// ---- demos ----

static FILE *recordFile = nullptr;
static const char *recordPath = "";  // the recording's file, for the message when it fails
static int exitHandlersRunning = 0;  // set once the program has begun to exit
static InputEvent *demo = nullptr;   // the whole played demo, ending with an EV_END
static int demoLength = 0;
static int demoCursor = 0;
static int demoIsPlaying = 0;
static int demoIsTimed = 0;
static int demoHasSeed = 0;
static unsigned demoSeedValue = 0;
static Uint64 demoClockStart = 0;    // performance counter at the first read or frame
static FILE *traceFile = nullptr;
static const char *tracePath = "";

static void startDemoClock()
{
    if (demoClockStart == 0)
        demoClockStart = SDL_GetPerformanceCounter();
}

// The recording cannot take its bytes: closed (nothing more is written to it) and the run
// ends with status 1 naming the file.
static void recordingFailed()
{
    int why = errno;
    fclose(recordFile);
    recordFile = nullptr;
    writeFailed("Unable to write demo", recordPath, why, exitHandlersRunning);
}

static void recordEvent(const InputEvent *e)
{
    if (!recordFile)
        return;
    int n = 0;
    switch (e->type) {
    case EV_KEYDOWN: n = fprintf(recordFile, "%d keydown %d %d\n", e->tick, e->a, e->b); break;
    case EV_KEYUP: n = fprintf(recordFile, "%d keyup %d %d\n", e->tick, e->a, e->b); break;
    case EV_MOUSEDOWN:
        n = fprintf(recordFile, "%d mousedown %d %d %d\n", e->tick, e->a, e->b, e->c);
        break;
    case EV_JOYBUTTON:
        n = fprintf(recordFile, "%d joybutton %s %d\n", e->tick, e->a ? "down" : "up", e->b);
        break;
    case EV_JOYAXIS: n = fprintf(recordFile, "%d joyaxis %d %d\n", e->tick, e->a, e->b); break;
    case EV_JOYHAT: n = fprintf(recordFile, "%d joyhat %d\n", e->tick, e->a); break;
    case EV_QUIT: n = fprintf(recordFile, "%d quit\n", e->tick); break;
    case EV_MUSICEND: n = fprintf(recordFile, "%d musicend\n", e->tick); break;
    case EV_PADGONE: n = fprintf(recordFile, "%d padgone\n", e->tick); break;
    case EV_END: n = fprintf(recordFile, "%d end\n", e->tick); break;
    }
    // Flushed at every event, so a crash keeps all of the recording; a write that fails (a
    // full disk) ends the run rather than leave a demo cut off.
    if (n < 0 || fflush(recordFile) != 0)
        recordingFailed();
}

// Tick of the end line of a recording: one read after the last, unless a replayed demo ended
// at its own end line, whose tick is kept.
static int recordEndTick = -1;

// Closes a recording with its end line, on every way out of the program (error() included).
static void closeRecording()
{
    if (!recordFile)
        return;
    InputEvent end = {recordEndTick >= 0 ? recordEndTick : inputTick + 1, EV_END, 0, 0, 0};
    recordEvent(&end);
    FILE *f = recordFile;
    recordFile = nullptr;
    if (fclose(f) != 0)
        writeFailed("Unable to write demo", recordPath, errno, exitHandlersRunning);
}

static void closeTrace()
{
    if (!traceFile)
        return;
    FILE *f = traceFile;
    traceFile = nullptr;
    int failed = ferror(f);
    int why = errno;
    if (fclose(f) != 0 && !failed) {
        failed = 1;
        why = errno;
    }
    if (failed)
        writeFailed("Unable to write trace", tracePath, why, exitHandlersRunning);
}

// On every way out of the program (error() included) the recording gets its end line and the
// trace its last frames.
static void closeOutputsAtExit()
{
    exitHandlersRunning = 1;
    closeRecording();
    closeTrace();
}

static void registerExitHandler()
{
    static int registered = 0;
    if (!registered)
        atexit(closeOutputsAtExit);
    registered = 1;
}

int demoRecordOpen(const char *path)
{
    recordFile = fopen(path, "w");
    if (!recordFile)
        writeFailed("Unable to write demo", path, errno, 0);
    recordPath = path;
    registerExitHandler();
    if (fprintf(recordFile, "zeblon-demo 1\n") < 0 || fflush(recordFile) != 0)
        recordingFailed();
    return 0;
}

void demoSetSeed(unsigned seed)
{
    if (!recordFile)
        return;
    if (fprintf(recordFile, "seed %u\n# tick event arguments\n", seed) < 0 || fflush(recordFile) != 0)
        recordingFailed();
}

int demoSeed(unsigned *seed)
{
    if (!demoIsPlaying)
        return 0;
    // A demo written without a seed line still replays the same way every time.
    *seed = demoHasSeed ? demoSeedValue : 0;
    return 1;
}

int demoPlaying() { return demoIsPlaying; }
int demoTimed() { return demoIsPlaying && demoIsTimed; }

static char demoProblem[512];

// Reads one decimal int that must lie in [low, high]; advances *p past it. 0 on failure.
static int parseInt(const char **p, long low, long high, int *out)
{
    while (**p == ' ' || **p == '\t')
        (*p)++;
    if (**p == '\0')
        return 0;
    char *end;
    errno = 0;
    long v = strtol(*p, &end, 10);
    if (end == *p || errno != 0 || v < low || v > high || (*end != '\0' && *end != ' ' && *end != '\t'))
        return 0;
    *p = end;
    *out = (int)v;
    return 1;
}

static int parseWord(const char **p, char *word, int size)
{
    while (**p == ' ' || **p == '\t')
        (*p)++;
    int n = 0;
    while (**p != '\0' && **p != ' ' && **p != '\t') {
        if (n + 1 >= size)
            return 0;
        word[n++] = *(*p)++;
    }
    word[n] = '\0';
    return n > 0;
}

static int atLineEnd(const char *p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    return *p == '\0';
}

// Parses one event line into e; 0 with demoProblem set when it is malformed.
static int parseEventLine(const char *line, InputEvent *e)
{
    const char *p = line;
    char word[32];
    e->a = e->b = e->c = 0;
    if (!parseInt(&p, 0, INT_MAX - 1, &e->tick)) {
        snprintf(demoProblem, sizeof demoProblem, "expected a tick (0 or more) first");
        return 0;
    }
    if (!parseWord(&p, word, sizeof word)) {
        snprintf(demoProblem, sizeof demoProblem, "expected an event after the tick");
        return 0;
    }
    int ok = 1;
    if (strcmp(word, "keydown") == 0 || strcmp(word, "keyup") == 0) {
        e->type = word[3] == 'd' ? EV_KEYDOWN : EV_KEYUP;
        ok = parseInt(&p, 0, kScancodes - 1, &e->a) && parseInt(&p, INT_MIN, INT_MAX, &e->b);
        if (!ok)
            snprintf(demoProblem, sizeof demoProblem, "%s needs SCANCODE (0-511) KEYCODE", word);
    } else if (strcmp(word, "mousedown") == 0) {
        e->type = EV_MOUSEDOWN;
        // Positions are those of a click in the window, letterbox bars included (so below 0
        // too); no window is wider than the bound.
        ok = parseInt(&p, 0, 255, &e->a) && parseInt(&p, -kMouseCoordMax, kMouseCoordMax, &e->b) &&
             parseInt(&p, -kMouseCoordMax, kMouseCoordMax, &e->c);
        if (!ok)
            snprintf(demoProblem, sizeof demoProblem, "mousedown needs BUTTON (0-255) X Y (each -%d-%d)",
                     kMouseCoordMax, kMouseCoordMax);
    } else if (strcmp(word, "joybutton") == 0) {
        e->type = EV_JOYBUTTON;
        char dir[8];
        ok = parseWord(&p, dir, sizeof dir) && (strcmp(dir, "down") == 0 || strcmp(dir, "up") == 0) &&
             parseInt(&p, 0, kPadButtons - 1, &e->b);
        if (ok)
            e->a = strcmp(dir, "down") == 0;
        else
            snprintf(demoProblem, sizeof demoProblem, "joybutton needs down|up BUTTON (0-255)");
    } else if (strcmp(word, "joyaxis") == 0) {
        e->type = EV_JOYAXIS;
        ok = parseInt(&p, 0, 255, &e->a) && parseInt(&p, -32768, 32767, &e->b);
        if (!ok)
            snprintf(demoProblem, sizeof demoProblem, "joyaxis needs AXIS (0-255) VALUE (-32768-32767)");
    } else if (strcmp(word, "joyhat") == 0) {
        e->type = EV_JOYHAT;
        ok = parseInt(&p, 0, 15, &e->a);
        if (!ok)
            snprintf(demoProblem, sizeof demoProblem, "joyhat needs VALUE (0-15)");
    } else if (strcmp(word, "quit") == 0) {
        e->type = EV_QUIT;
    } else if (strcmp(word, "musicend") == 0) {
        e->type = EV_MUSICEND;
    } else if (strcmp(word, "padgone") == 0) {
        e->type = EV_PADGONE;
    } else if (strcmp(word, "end") == 0) {
        e->type = EV_END;
    } else {
        snprintf(demoProblem, sizeof demoProblem, "unknown event \"%s\"", word);
        return 0;
    }
    if (ok && !atLineEnd(p)) {
        snprintf(demoProblem, sizeof demoProblem, "unexpected text after the %s event", word);
        return 0;
    }
    return ok;
}

static FILE *demoReading; // the demo file while demoPlayOpen reads it

static void demoMalformed(const char *path, int lineNumber)
{
    if (demoReading) {
        fclose(demoReading);
        demoReading = nullptr;
    }
    char reason[700];
    snprintf(reason, sizeof reason, "%s line %d: %s", path, lineNumber, demoProblem);
    error("Malformed demo", reason);
}

int demoPlayOpen(const char *path, int timed)
{
    const char *problem = "";
    FILE *f = openInput(path, FILE_DEMO, nullptr, &problem);
    if (!f) {
        char reason[1200];
        snprintf(reason, sizeof reason, "%s%s%s", path, problem[0] ? ": " : "", problem);
        error("Unable to read demo", reason);
    }
    demoReading = f;
    demoHasSeed = 0; // a seed belongs to the demo that states it
    static const int kLineMax = 256;
    char line[kLineMax + 2];
    int lineNumber = 0, sawHeader = 0, capacity = 0, lastTick = 0;
    demoLength = 0;
    while (fgets(line, sizeof line, f)) {
        lineNumber++;
        size_t n = strlen(line);
        if (n > 0 && line[n - 1] == '\n')
            line[--n] = '\0';
        else if (!feof(f)) {
            snprintf(demoProblem, sizeof demoProblem, "line longer than %d characters", kLineMax);
            demoMalformed(path, lineNumber);
        }
        if (n > 0 && line[n - 1] == '\r')
            line[--n] = '\0';
        if (!sawHeader) {
            if (strcmp(line, "zeblon-demo 1") != 0) {
                snprintf(demoProblem, sizeof demoProblem, "expected \"zeblon-demo 1\"");
                demoMalformed(path, lineNumber);
            }
            sawHeader = 1;
            continue;
        }
        const char *p = line;
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == '\0' || *p == '#')
            continue;
        if (strncmp(p, "seed", 4) == 0 && (p[4] == ' ' || p[4] == '\t')) {
            const char *q = p + 4;
            char *end;
            while (*q == ' ' || *q == '\t')
                q++;
            errno = 0;
            long long wide = strtoll(q, &end, 10);
            if (demoHasSeed || demoLength > 0 || end == q || errno != 0 || wide < 0 ||
                wide > 4294967295LL || !atLineEnd(end)) {
                snprintf(demoProblem, sizeof demoProblem,
                         "seed needs one value 0-4294967295, once, before the events");
                demoMalformed(path, lineNumber);
            }
            demoHasSeed = 1;
            demoSeedValue = (unsigned)wide;
            continue;
        }
        InputEvent e;
        if (!parseEventLine(p, &e))
            demoMalformed(path, lineNumber);
        if (e.tick < lastTick) {
            snprintf(demoProblem, sizeof demoProblem, "tick %d is before the previous tick %d",
                     e.tick, lastTick);
            demoMalformed(path, lineNumber);
        }
        lastTick = e.tick;
        if (demoLength + 1 >= capacity) {
            capacity = capacity ? capacity * 2 : 256;
            InputEvent *grown = (InputEvent *)realloc(demo, sizeof(InputEvent) * capacity);
            if (!grown)
                error("Unable to read demo", "out of memory");
            demo = grown;
        }
        demo[demoLength++] = e;
        if (e.type == EV_END)
            break;  // the demo ends there; anything after it is not read
    }
    fclose(f);
    demoReading = nullptr;
    if (!sawHeader) {
        snprintf(demoProblem, sizeof demoProblem, "expected \"zeblon-demo 1\"");
        demoMalformed(path, lineNumber + 1);
    }
    if (demoLength == 0 || demo[demoLength - 1].type != EV_END) {
        // Without an end line the demo ends one read after its last event.
        if (demoLength + 1 > capacity) {
            InputEvent *grown = (InputEvent *)realloc(demo, sizeof(InputEvent) * (demoLength + 1));
            if (!grown)
                error("Unable to read demo", "out of memory");
            demo = grown;
        }
        InputEvent end = {lastTick + 1, EV_END, 0, 0, 0};
        demo[demoLength++] = end;
    }
    demoCursor = 0;
    demoIsPlaying = 1;
    demoIsTimed = timed;
    fpsUnlimited = timed;
    return 0;
}

int traceOpen(const char *path)
{
    traceFile = fopen(path, "w");
    if (!traceFile)
        writeFailed("Unable to write trace", path, errno, 0);
    tracePath = path;
    registerExitHandler();
#ifdef __EMSCRIPTEN__
    // A page's test reads the trace while the game still runs: each line as it is complete.
    setvbuf(traceFile, nullptr, _IOLBF, 0);
#endif
    fprintf(traceFile, "tick frame screen");
    traceGameState(traceFile, 1);
    fprintf(traceFile, "\n");
    if (fflush(traceFile) != 0)
        closeTrace();
    return 0;
}

void demoFinish()
{
    if (demoIsPlaying && demoIsTimed) {
        double seconds = 0;
        if (demoClockStart != 0)
            seconds = (double)(SDL_GetPerformanceCounter() - demoClockStart) /
                      (double)SDL_GetPerformanceFrequency();
        double fps = seconds > 0 ? framesPresented / seconds : 0;
        printf("timedemo: %d frames, %.3f s, %.1f fps\n", framesPresented, seconds, fps);
        fflush(stdout);
    }
    demoIsPlaying = 0;
    closeRecording();
    closeTrace();
}

// The demo's end line was reached: the program ends as after a normal quit.
static void demoReachedEnd(int tick)
{
    recordEndTick = tick;
    demoFinish();
    exitGame();
    exit(0);
}

int demoMusicPlaying(int live)
{
    if (demoIsPlaying) {
        // The stop recorded after read t is answered right after read t again.
        if (demoCursor < demoLength && demo[demoCursor].type == EV_MUSICEND &&
            demo[demoCursor].tick <= inputTick) {
            demoCursor++;
            InputEvent e = {inputTick, EV_MUSICEND, 0, 0, 0};
            recordEvent(&e);  // a replay recorded again keeps the answer
            return 0;
        }
        return 1;
    }
    if (!live) {
        InputEvent e = {inputTick, EV_MUSICEND, 0, 0, 0};
        recordEvent(&e);
    }
    return live;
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
    if (demoIsPlaying) {
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_WINDOWEVENT)
                gfxWindowEvent(ev.window.event);
            padDeviceEvent(&ev);
        }
        gfxRepaint();
        while (demoCursor < demoLength && demo[demoCursor].tick <= inputTick) {
            const InputEvent *e = &demo[demoCursor];
            if (e->type == EV_END)
                demoReachedEnd(e->tick);
            if (e->type == EV_MUSICEND) {
                if (e->tick == inputTick)
                    break;  // answered after this read, by demoMusicPlaying
                demoCursor++; // asked for by nobody: the game took another course
                continue;
            }
            demoCursor++;
            takeEvent(e);
        }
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
        if (joystick || demoIsPlaying)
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

// ---- frames, trace, screenshots ----

int saveScreenshot()
{
    if (!screen)
        return -1;
    mkdir("screenshots", 0755);
    static int next = 0;  // numbers below it are known taken
    for (int n = next; n <= 9999; n++) {
        char path[64];
        snprintf(path, sizeof path, "screenshots/zeblon-%04d.bmp", n);
        FILE *f = fopen(path, "wbx"); // claims the name: an existing picture is never replaced
        if (!f) {
            if (errno == EEXIST)
                continue;
            logLine("screenshot not saved: %s: %s", path, strerror(errno));
            return -1;
        }
        next = n + 1;
        // Written through our own stream, so that every failed write and the close are seen:
        // a full disk loses the picture (and says so in the log), never leaves half of one.
        SDL_RWops *rw = SDL_RWFromFP(f, SDL_FALSE);
        int ok = rw && SDL_SaveBMP_RW(gfxShownPicture(), rw, 1) == 0;
        int why = errno;
        if (ok && (ferror(f) || fflush(f) != 0)) {
            ok = 0;
            why = errno;
        }
        if (fclose(f) != 0 && ok) {
            ok = 0;
            why = errno;
        }
        if (!ok) {
            remove(path);
            logLine("screenshot not saved: %s: %s", path, why ? strerror(why) : SDL_GetError());
            return -1;
        }
#ifdef __EMSCRIPTEN__
        // The page may keep what its canvas shows at this frame beside our picture.
        emscripten_run_script("if (Module.onScreenshot) Module.onScreenshot()");
#endif
        return 0;
    }
    logLine("screenshot not saved: screenshots/ holds 10000 of them");
    return -1;
}

void framePresented()
{
    startDemoClock();
    framesPresented++;
    if (traceFile) {
        fprintf(traceFile, "%d %d %s", inputTick, framesPresented, runningScreen ? runningScreen : "-");
        traceGameState(traceFile, 0);
        fprintf(traceFile, "\n");
        // Buffered: a failed write shows here within a buffer's worth of frames.
        if (ferror(traceFile))
            closeTrace();
    }
}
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
