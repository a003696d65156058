// fpshelper.cpp -- frame pacing: one logic step, one drawing and one presentation per frame
#include "fpshelper.h"

#include <SDL2/SDL.h>
#include <cerrno>
#include <ctime>
#include "gfx_sdl2.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

int skipFrame = 0;
int set50HZMode = 0;
int use50HzMode = 0;
int fpsUnlimited = 0;

// The game's timings count frames, so the loop must not run faster than 60 (50) per second.
// Presentation waits for the retrace where the renderer really syncs (a GPU with vsync) and
// sets the pace by itself; elsewhere (SDL's software renderer, the dummy driver, a driver
// that ignores vsync) the clock does: one sleep to an absolute deadline per frame, so the
// wake-up's lateness never adds up and no time is spent spinning.
static Sint64 nextFrameNs = 0;     // CLOCK_MONOTONIC time at which the next frame may start
static Sint64 lastFrameEnd = 0;    // CLOCK_MONOTONIC time when the previous controlFPS returned
static int quickFrames = 0;        // consecutive frames far shorter than one display refresh
static const int kQuickFramesToDistrust = 30; // half a second of them: vsync is not happening
static const Sint64 kNsPerSecond = 1000000000;
#ifdef __EMSCRIPTEN__
// In a page only a sleep gives the browser its turn (to show the canvas, deliver keys, play
// sound); unpaced frames still hand it over every so often.
static const int kUnpacedFramesPerYield = 60;
static int unpacedFrames = 0;
#endif

static Sint64 monotonicNs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (Sint64)t.tv_sec * kNsPerSecond + t.tv_nsec;
}

void initFPS()
{
    use50HzMode = set50HZMode;
    skipFrame = 0;
    nextFrameNs = 0;
}

// 1 when the renderer waits for the retrace and the frame times agree.
static int presentationWaits(Sint64 now)
{
    if (!sdl2 || !sdl2->renderer || !sdl2->vsync)
        return 0;
    int refresh = 0;
    SDL_DisplayMode mode;
    if (sdl2->window && SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(sdl2->window), &mode) == 0)
        refresh = mode.refresh_rate;
    if (refresh <= 0)
        refresh = kFrameRate;
    // A frame that waited for the retrace lasts about one refresh; under half of one, it did not.
    if (lastFrameEnd != 0 && (now - lastFrameEnd) * 2 * refresh < kNsPerSecond) {
        if (quickFrames < kQuickFramesToDistrust)
            quickFrames++;
    } else if (quickFrames < kQuickFramesToDistrust) {
        quickFrames = 0;
    }
    return quickFrames < kQuickFramesToDistrust;
}

void controlFPS()
{
    Sint64 now = monotonicNs();
    if (fpsUnlimited || presentationWaits(now)) {
#ifdef __EMSCRIPTEN__
        if (++unpacedFrames % kUnpacedFramesPerYield == 0)
            emscripten_sleep(0);
#endif
        lastFrameEnd = now;
        nextFrameNs = 0;
        return;
    }
    Sint64 period = kNsPerSecond / (use50HzMode ? kFrameRate50Hz : kFrameRate);
    // A frame more than one period late starts a new schedule rather than racing to catch up.
    if (nextFrameNs == 0 || now > nextFrameNs + period) {
        nextFrameNs = now + period;
    } else {
        struct timespec deadline;
        deadline.tv_sec = (time_t)(nextFrameNs / kNsPerSecond);
        deadline.tv_nsec = (long)(nextFrameNs % kNsPerSecond);
#ifdef __EMSCRIPTEN__
        (void)deadline;
        Sint64 left = nextFrameNs - monotonicNs();
        emscripten_sleep(left > 0 ? (unsigned)(left / 1000000) : 0);  // whole milliseconds
#else
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
#endif
        nextFrameNs += period;
    }
    lastFrameEnd = monotonicNs();
}

double clockSeconds()
{
    return (double)SDL_GetPerformanceCounter() / (double)SDL_GetPerformanceFrequency();
}
