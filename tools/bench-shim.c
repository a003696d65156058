/* bench-shim.c -- preloaded into a game by tools/bench: the time of the first presented frame
   and the heap allocations the presenting thread makes while frames are presented (the
   audio thread's are not counted).

   Built by tools/bench into a shared object and loaded with LD_PRELOAD. It wraps the ways a
   frame reaches the display: SDL_RenderPresent (a renderer's present) and
   SDL_UpdateWindowSurface / SDL_UpdateWindowSurfaceRects (the picture made in the window
   surface itself, whole or by bands; a frame that changed nothing sends nothing and is not
   counted), and malloc, calloc, realloc.
   Environment:
     BENCH_SHIM_OUT    file the results are written to at exit (or at the first frame, see
                       below): "first_present_ns N", "frames N", "allocs_after_warmup N",
                       "warmup_frames N"
     BENCH_SHIM_EXIT   "1": write the results and end the process right after the first
                       present (for the time to the first frame)
     BENCH_SHIM_WARMUP frames before allocations are counted (default 120)
   The allocations of the exit path (after the last frame) are counted too.
   Times are CLOCK_MONOTONIC nanoseconds, the clock Python's time.monotonic_ns() reads. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

extern void *__libc_malloc(size_t);
extern void *__libc_calloc(size_t, size_t);
extern void *__libc_realloc(void *, size_t);

static long long firstPresent = 0; /* ns, 0 until the first present */
static long frames = 0;            /* presents so far */
static long allocs = 0;            /* allocations after the warm-up frames */
static long warmup = -1;           /* frames before counting, read on the first present */
static pthread_t presenter;        /* the thread that presents: only its allocations count */

static void writeResults(void) {
    const char *path = getenv("BENCH_SHIM_OUT");
    if (!path) return;
    FILE *f = fopen(path, "w");
    if (!f) return;
    fprintf(f, "first_present_ns %lld\nframes %ld\nallocs_after_warmup %ld\nwarmup_frames %ld\n",
            firstPresent, frames, allocs, warmup < 0 ? 0 : warmup);
    fclose(f);
}

__attribute__((destructor)) static void atEnd(void) { writeResults(); }

static inline void counted(void) {
    if (warmup >= 0 && frames > warmup && pthread_equal(pthread_self(), presenter)) allocs++;
}

void *malloc(size_t n) {
    counted();
    return __libc_malloc(n);
}

void *calloc(size_t n, size_t m) {
    counted();
    return __libc_calloc(n, m);
}

void *realloc(void *p, size_t n) {
    counted();
    return __libc_realloc(p, n);
}

static void presented(void) {
    frames++;
    if (!firstPresent) {
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        firstPresent = (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
        presenter = pthread_self();
        const char *w = getenv("BENCH_SHIM_WARMUP");
        warmup = w ? atol(w) : 120;
        const char *e = getenv("BENCH_SHIM_EXIT");
        if (e && e[0] == '1') {
            writeResults();
            _exit(0);
        }
    }
}

void SDL_RenderPresent(void *renderer) {
    static void (*real)(void *) = 0;
    if (!real) real = (void (*)(void *))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    presented();
}

int SDL_UpdateWindowSurface(void *window) {
    static int (*real)(void *) = 0;
    if (!real) real = (int (*)(void *))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    int r = real(window);
    presented();
    return r;
}

int SDL_UpdateWindowSurfaceRects(void *window, const void *rects, int count) {
    static int (*real)(void *, const void *, int) = 0;
    if (!real) real = (int (*)(void *, const void *, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    int r = real(window, rects, count);
    presented();
    return r;
}
