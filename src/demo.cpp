// demo.cpp -- demo recording and playback, the frame trace and screenshots
#include "demo.h"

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
#include "keyhelper_sdl2.h"
#include "main.h"

static const int kMouseCoordMax = 65535; // a demo's mouse positions lie within +-this, in window pixels

int framesPresented = 0;
const char *runningScreen = "startup";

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

void startDemoClock()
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

void recordEvent(const InputEvent *e)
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

// The next event of the demo due at this read, or null when none is left for it; the demo's
// end line ends the program here.
const InputEvent *demoNextEvent()
{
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
        return e;
    }
    return nullptr;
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
