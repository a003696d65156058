// fpshelper.cpp -- frame pacing: one logic step, one drawing and one presentation per frame
#include "fpshelper.h"

#include <SDL2/SDL.h>
#include "gfx_sdl2.h"

int skipFrame = 0;
int set50HZMode = 0;
int use50HzMode = 0;
int fpsUnlimited = 0;

// The game's timings count frames, so the loop must not run faster than 60 (50) per second.
// Presentation normally waits for the retrace and sets the pace by itself; when it does not
// (the software renderer, the dummy driver, a driver that ignores vsync) the clock does.
static Uint64 nextFrame = 0;       // performance counter at which the next frame may start
static Uint64 lastFrameEnd = 0;    // performance counter when the previous controlFPS returned
static int quickFrames = 0;        // consecutive frames far shorter than one display refresh
static const int kQuickFramesToDistrust = 30; // half a second of them: vsync is not happening

void initFPS()
{
    use50HzMode = set50HZMode;
    skipFrame = 0;
    nextFrame = 0;
}

// 1 when the renderer says it waits for the retrace and the frame times agree.
static int presentationWaits(Uint64 now, Uint64 frequency)
{
    if (!sdl2 || !sdl2->renderer)
        return 0;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdl2->renderer, &info) != 0 || !(info.flags & SDL_RENDERER_PRESENTVSYNC))
        return 0;
    int refresh = 0;
    SDL_DisplayMode mode;
    if (sdl2->window && SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(sdl2->window), &mode) == 0)
        refresh = mode.refresh_rate;
    if (refresh <= 0)
        refresh = kFrameRate;
    // A frame that waited for the retrace lasts about one refresh; under half of one, it did not.
    if (lastFrameEnd != 0 && (now - lastFrameEnd) * 2 * (Uint64)refresh < frequency) {
        if (quickFrames < kQuickFramesToDistrust)
            quickFrames++;
    } else if (quickFrames < kQuickFramesToDistrust) {
        quickFrames = 0;
    }
    return quickFrames < kQuickFramesToDistrust;
}

void controlFPS()
{
    Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 now = SDL_GetPerformanceCounter();
    if (fpsUnlimited || presentationWaits(now, frequency)) {
        lastFrameEnd = now;
        nextFrame = 0;
        return;
    }
    Uint64 period = frequency / (Uint64)(use50HzMode ? kFrameRate50Hz : kFrameRate);
    // A frame more than one period late starts a new schedule rather than racing to catch up.
    if (nextFrame == 0 || now > nextFrame + period)
        nextFrame = now + period;
    else {
        while (now < nextFrame) {
            Uint64 ms = (nextFrame - now) * 1000 / frequency;
            SDL_Delay(ms > 1 ? (Uint32)(ms - 1) : 0);
            now = SDL_GetPerformanceCounter();
        }
        nextFrame += period;
    }
    lastFrameEnd = SDL_GetPerformanceCounter();
}
