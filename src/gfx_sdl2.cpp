// gfx_sdl2.cpp -- video output, surfaces, sprites, block images and bitmap fonts over SDL2
#include "gfx_sdl2.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "Scaling.h"
#include "mediacheck.h"
#include "debug.h"
#include "files.h"
#include "gamestate.h"
#include "demo.h"
#include "winqva.h"

int fs = 1;
int ScalingMethod = 1;
int bpp = 16;

SDL_Surface *screen = nullptr;
SDL_Surface *fscreen = nullptr;
SDL_Surface *black = nullptr;
VideoOutput *sdl2 = nullptr;

Uint32 BLACK, RED, DRED, BLUE, LBLUE, DBLUE, PURPLE, GREY, LGREY, DGREY, INK;

SDL_Surface *blocks[kBlockCount];
SDL_Surface *wblocks[kWaterFrames][2];

SpriteFont *font = nullptr;
SpriteFont *fontbig = nullptr;

static const char *kWindowTitle = "ZEBLON V1.10";
static const int kWindowWidth = 640;    // boxed window, pixels; full screen takes the desktop
static const int kWindowHeight = 480;
static const int kMethodNone = -1;      // VideoOutput.method before the first texture is built
static const int kDarkenAlpha = 128;    // surface alpha of the black overlay: half brightness
static Uint64 filterPairs[65536];       // 16-bit pixel value -> two window pixels, for the 2x filters

// ---------------------------------------------------------------------------
// Video output and presentation
// ---------------------------------------------------------------------------

// The source of the picture now in the window's memory, for writing only what changed. Any
// doubt about that memory (a new output, a window event, another way of filling it) drops it,
// and every kFullPictureFrames frames the whole picture is written anyway.
static Uint8 shownSource[kScreenWidth * kScreenHeight * 4];
static Uint8 shownTwo[2][kScreenWidth * 2 * kScreenHeight * 4]; // the same for the 2x filters' picture, by halves
static int shownValid = 0;
static const void *shownPixels = nullptr;  // the window memory shownSource describes
static int shownWidth = 0, shownHeight = 0; // its size in pixels
static int shownMethod = -1;               // the method that made it
static int shownFrames = 0;                // frames since the last whole picture
static int bordersValid = 0;               // 1: the window memory's borders are black
static const int kFullPictureFrames = 64;
static const int kMaxBands = 16;           // rectangles handed to the display server a frame

// A window shown again, uncovered or resized needs its picture again, though nothing moved:
// the display keeps no hidden pixels of ours.
static int repaintPending = 0;
static int presentedSinceMode = 0;         // 1 once the current output has shown a frame

void gfxForgetShownPixels() {
    shownValid = 0;
    bordersValid = 0;
}

void gfxWindowEvent(int event) {
    gfxForgetShownPixels();
    if (event == SDL_WINDOWEVENT_EXPOSED || event == SDL_WINDOWEVENT_SHOWN ||
        event == SDL_WINDOWEVENT_RESTORED || event == SDL_WINDOWEVENT_SIZE_CHANGED ||
        event == SDL_WINDOWEVENT_RESIZED || event == SDL_WINDOWEVENT_MAXIMIZED)
        repaintPending = 1;
}

// Tears down whatever the video output holds, in the order texture, renderer, window.
static void destroyVideoOutput() {
    gfxForgetShownPixels();
    shownPixels = nullptr;
    presentedSinceMode = 0;
    repaintPending = 0;
    if (!sdl2) return;
    if (sdl2->texture) SDL_DestroyTexture(sdl2->texture);
    if (sdl2->renderer) SDL_DestroyRenderer(sdl2->renderer);
    if (sdl2->window) SDL_DestroyWindow(sdl2->window);
    free(sdl2);
    sdl2 = nullptr;
}

// 1 when the machine has a device node of a graphics processor. Without one every OpenGL is
// a software rasteriser, and the renderer choice need not start one to find that out.
static int gpuDevicePresent() {
    static const char *const kDevices[] = {"/dev/nvidia0", "/dev/mali0", "/dev/vchiq"};
    for (const char *d : kDevices)
        if (access(d, F_OK) == 0) return 1;
    DIR *dri = opendir("/dev/dri");
    if (!dri) return 0;
    int found = 0;
    while (struct dirent *e = readdir(dri))
        if (strncmp(e->d_name, "card", 4) == 0 || strncmp(e->d_name, "renderD", 7) == 0) found = 1;
    closedir(dri);
    return found;
}

// 1 when an OpenGL renderer's GL is a software rasteriser (Mesa's llvmpipe, softpipe or
// swrast): it costs a thread per core and tens of megabytes and is slower than SDL's own
// software renderer for our one copy a frame.
static int glIsSoftware(SDL_Renderer *renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return 0;
    if (info.flags & SDL_RENDERER_SOFTWARE) return 1;
    if (!info.name || strncmp(info.name, "opengl", 6) != 0) return 0;
    typedef const unsigned char *(*GetString)(unsigned int);
    GetString getString = (GetString)SDL_GL_GetProcAddress("glGetString");
    const unsigned int kGlRenderer = 0x1F01;  // GL_RENDERER
    const char *name = getString ? (const char *)getString(kGlRenderer) : nullptr;
    if (!name) return 0;
    return strstr(name, "llvmpipe") || strstr(name, "softpipe") || strstr(name, "swrast") ||
           strstr(name, "Software Rasterizer");
}

// The renderer: a GPU's accelerated one with vsync where there is a GPU, else SDL's software
// renderer (asked without vsync: it has none and would sleep whole milliseconds to fake it;
// our limiter keeps the pace). A driver named in SDL_RENDER_DRIVER is taken as it is.
static SDL_Renderer *openRenderer(SDL_Window *window) {
    const char *named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    int choose = !named || !*named;
    SDL_Renderer *r = nullptr;
    if (!choose || gpuDevicePresent()) {
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (r && choose && glIsSoftware(r)) {
            SDL_DestroyRenderer(r);
            r = nullptr;
        }
    }
    // SDL would back the software renderer's window surface with a texture of the default
    // GPU renderer (OpenGL, that is the same software rasteriser again): keep it on plain
    // X11 shared memory. A value set in the environment still wins.
    if (!r) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) r = SDL_CreateRenderer(window, -1, 0);
    return r;
}

// Packed RGB of 2 or 4 bytes: what our loops write.
static int writableFormat(Uint32 f) {
    if (SDL_ISPIXELFORMAT_FOURCC(f) || SDL_ISPIXELFORMAT_INDEXED(f)) return 0;
    int bytes = SDL_BYTESPERPIXEL(f);
    return (bytes == 2 || bytes == 4) && SDL_PIXELTYPE(f) != SDL_PIXELTYPE_PACKED8 &&
           f != SDL_PIXELFORMAT_ARGB2101010;
}

// The texture format the renderer draws without converting: the software renderer copies a
// texture of its window surface's format row by row; a GPU renderer takes the formats it
// lists, of which the window's own (or any 32-bit one without alpha) is best.
static Uint32 nativeFormat(SDL_Renderer *renderer, SDL_Window *window, int software) {
    Uint32 windowFormat = SDL_GetWindowPixelFormat(window);
    if (software) {
        SDL_Surface *target = SDL_GetWindowSurface(window);
        if (target) windowFormat = target->format->format;
        if (writableFormat(windowFormat)) return windowFormat;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        for (Uint32 k = 0; k < info.num_texture_formats; k++)
            if (info.texture_formats[k] == windowFormat && writableFormat(windowFormat))
                return windowFormat;
        for (Uint32 k = 0; k < info.num_texture_formats; k++) {
            Uint32 f = info.texture_formats[k];
            if (writableFormat(f) && SDL_BYTESPERPIXEL(f) == 4 && !SDL_ISPIXELFORMAT_ALPHA(f)) return f;
        }
        for (Uint32 k = 0; k < info.num_texture_formats; k++)
            if (writableFormat(info.texture_formats[k])) return info.texture_formats[k];
    }
    return SDL_PIXELFORMAT_RGB888;
}

void gfxBeforeVideoInit() {
    // SDL's X11 start opens an input method, which reads the locale's whole compose table
    // (5700 lines for UTF-8, about a third of the time to the first frame). The game takes
    // no text input, only keys, so an empty table changes nothing it reads. A table the
    // player names stays theirs.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
}

SDL_Surface *gfxSetVideoMode() {
    static int quitRegistered = 0;

    // Old surfaces and output go first; images keep their pixel format, so they stay valid.
    if (fscreen) SDL_FreeSurface(fscreen);
    if (screen) SDL_FreeSurface(screen);
    fscreen = nullptr;
    screen = nullptr;
    destroyVideoOutput();

    sdl2 = (VideoOutput *)calloc(1, sizeof(VideoOutput));
    if (!sdl2) return nullptr;

#ifdef __EMSCRIPTEN__
    // A page's canvas stays 640 x 480 in every screen setting: the page itself goes full
    // screen (F11 or its button) and enlarges the canvas.
    const int fullScreen = 0;
#else
    const int fullScreen = fs;
#endif
    if (fullScreen) {
        // The desktop's own size: without a window manager nobody else would size the window.
        SDL_DisplayMode desktop;
        int w = kWindowWidth, h = kWindowHeight;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            w = desktop.w;
            h = desktop.h;
        }
        sdl2->window = SDL_CreateWindow(kWindowTitle, 0, 0, w, h, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else
        sdl2->window = SDL_CreateWindow(kWindowTitle, 0, 0, kWindowWidth, kWindowHeight, 0);
    if (!sdl2->window) {
        destroyVideoOutput();
        return nullptr;
    }

    sdl2->renderer = openRenderer(sdl2->window);
    if (!sdl2->renderer) {
        destroyVideoOutput();
        return nullptr;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdl2->renderer, &info) == 0) {
        sdl2->software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        sdl2->vsync = !sdl2->software && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }

    sdl2->texture = nullptr;
    sdl2->source = nullptr;
    sdl2->sourceWidth = 0;
    sdl2->method = kMethodNone;
    SDL_RenderSetLogicalSize(sdl2->renderer, kScreenWidth, kScreenHeight);
    // The picture is enlarged by a whole factor and centred: mouse positions map back the same way.
    SDL_RenderSetIntegerScale(sdl2->renderer, SDL_TRUE);
    SDL_GetRendererOutputSize(sdl2->renderer, &sdl2->outputWidth, &sdl2->outputHeight);
    sdl2->textureFormat = nativeFormat(sdl2->renderer, sdl2->window, sdl2->software);

    // 24 bits a pixel are kept in 4-byte words (8 bits a channel, the top byte unused): the
    // renderers take that layout as it is, and SDL blits and our loops handle whole words.
    if (bpp == 24)
        fscreen = SDL_CreateRGBSurfaceWithFormat(0, 2 * kScreenWidth, 2 * kScreenHeight, 32,
                                                 SDL_PIXELFORMAT_RGB888);
    else
        fscreen = SDL_CreateRGBSurface(0, 2 * kScreenWidth, 2 * kScreenHeight, bpp, 0, 0, 0, 0);
    if (!fscreen) {
        destroyVideoOutput();
        return nullptr;
    }
    SDL_PixelFormat *f = fscreen->format;
    screen = SDL_CreateRGBSurface(0, kScreenWidth, kScreenHeight, f->BitsPerPixel, f->Rmask,
                                  f->Gmask, f->Bmask, f->Amask);
    if (!screen) {
        SDL_FreeSurface(fscreen);
        fscreen = nullptr;
        destroyVideoOutput();
        return nullptr;
    }

    // How the game's pixels become the texture's, worked out once per mode.
    SDL_PixelFormat *target = SDL_AllocFormat(sdl2->textureFormat);
    if (!target || !pixelConvertInit(&sdl2->convert, screen->format, target)) {
        // A format our loops cannot write: present through one of theirs that they can.
        sdl2->textureFormat = SDL_PIXELFORMAT_RGB888;
        if (target) SDL_FreeFormat(target);
        target = SDL_AllocFormat(sdl2->textureFormat);
        if (target) pixelConvertInit(&sdl2->convert, screen->format, target);
    }
    if (target && !sdl2->convert.identity && sdl2->convert.srcBytes == 2)
        pixelConvertPairs(&sdl2->convert, filterPairs);
    if (target) SDL_FreeFormat(target);
    sdl2->darkMask = scanlineDarkMask(screen->format);
    sdl2->lowBits = channelLowBits(screen->format);

    // error() exits without freeing: the platform is shut down by this handler.
    if (!quitRegistered) {
        atexit(SDL_Quit);
        quitRegistered = 1;
    }
    return screen;
}

void gfxInitColors() {
    SDL_PixelFormat *f = screen->format;
    BLACK = SDL_MapRGB(f, 0, 0, 0);
    RED = SDL_MapRGB(f, 255, 0, 0);
    DRED = SDL_MapRGB(f, 128, 0, 0);
    BLUE = SDL_MapRGB(f, 0, 0, 255);
    LBLUE = SDL_MapRGB(f, 55, 114, 255);
    DBLUE = SDL_MapRGB(f, 0, 0, 128);
    PURPLE = SDL_MapRGB(f, 255, 0, 255);
    GREY = SDL_MapRGB(f, 128, 128, 128);
    LGREY = SDL_MapRGB(f, 192, 192, 192);
    DGREY = SDL_MapRGB(f, 96, 96, 96);
    INK = SDL_MapRGB(f, 28, 20, 36);    // palette key k, the outline the big font is drawn with
}

void gfxPrepareBlackScreen() {
    if (black) SDL_FreeSurface(black);
    black = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight,
                                           screen->format->BitsPerPixel, screen->format->format);
    if (!black) return;
    SDL_FillRect(black, nullptr, BLACK);
    SDL_SetSurfaceBlendMode(black, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(black, kDarkenAlpha);
}

void darken() {
    if (!black || !screen) return;
    int bytes = screen->format->BytesPerPixel;
    if (bytes != 2 && bytes != 4) {
        SDL_Rect origin = {0, 0, 0, 0};
        SDL_BlitSurface(black, nullptr, screen, &origin);
        return;
    }
    // Black at half alpha over every pixel is every channel halved: one mask and one shift
    // per word, the very result of SDL's own half-alpha blend of these formats.
    int w = black->w < screen->w ? black->w : screen->w;
    int h = black->h < screen->h ? black->h : screen->h;
    if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
    darkenPixels(screen->pixels, screen->pitch, w, h, bytes, channelLowBits(screen->format));
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
}

// Method 5 ("ANTIALIASING"): every source pixel P becomes a 2 x 2 block. Each quarter first
// takes the edge-following choice of Scale2X (the neighbour colour where two neighbours that
// meet at that corner agree and the other two do not), then is averaged with P. Flat areas
// and straight edges stay as sharp as plain doubling; stair-stepped diagonals get a half-tone
// between the two colours, which smooths their jaggies. Neighbours past the border repeat
// the border pixel.
void gfxAntialias2x() { filterScreen2x(FILTER_ANTIALIAS); }

// How a scaling method reaches the screen through a texture (a GPU renderer, or a window our
// loops cannot write): the loop that fills the picture, its size in game pixels, and the
// renderer's sampling when it scales the picture further.
struct PresentWay {
    FilterKind filter;
    int scale;                // 1: a 320 x 240 picture, 2: 640 x 480
    const char *sampling;     // "nearest" or "linear"
};

static PresentWay presentWay(int method) {
    switch (method) {
    case 2: return {FILTER_SCALE2X, 2, "nearest"};
    case 3: return {FILTER_SCANLINE, 2, "nearest"};
    case 4: return {FILTER_COPY, 1, "linear"};
    case 5: return {FILTER_ANTIALIAS, 2, "nearest"};
    default: return {FILTER_COPY, 1, "nearest"};  // 0, 1 and anything unknown: plain enlargement
    }
}

// The loop that makes a method's picture in the window's own memory, at any whole factor.
static FilterKind windowFilter(int method) {
    switch (method) {
    case 2: return FILTER_SCALE2X;
    case 3: return FILTER_SCANLINE;
    case 4: return FILTER_BILINEAR;
    case 5: return FILTER_ANTIALIAS;
    default: return FILTER_DOUBLE;  // 0, 1 and anything unknown: plain enlargement
    }
}

// Builds the streaming texture for method in the renderer's own format; null when that fails
// (the frame then stays black and the next one tries again).
static void buildTexture(int method, const PresentWay &way) {
    if (sdl2->texture) SDL_DestroyTexture(sdl2->texture);
    sdl2->texture = nullptr;
    int width = way.scale * kScreenWidth, height = way.scale * kScreenHeight;
    sdl2->method = method;
    sdl2->source = screen;
    sdl2->sourceWidth = width;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, way.sampling);
    sdl2->texture = SDL_CreateTexture(sdl2->renderer, sdl2->textureFormat,
                                      SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!sdl2->texture) {
        sdl2->method = kMethodNone;
        sdl2->sourceWidth = 0;
        return;
    }
    // The picture is opaque: no blending, whatever alpha the format carries.
    SDL_SetTextureBlendMode(sdl2->texture, SDL_BLENDMODE_NONE);
}

// The picture on display while screen is being drawn over without a present (a level start).
static SDL_Surface *shownCopy = nullptr;   // allocated at the first hold, in screen's format
static int shownHeld = 0;                  // 1 from a hold to the next present

void gfxHoldShownPicture() {
    if (!screen) return;
    if (shownCopy && (shownCopy->format->format != screen->format->format ||
                      shownCopy->w != screen->w || shownCopy->h != screen->h)) {
        SDL_FreeSurface(shownCopy);
        shownCopy = nullptr;
    }
    if (!shownCopy)
        shownCopy = SDL_CreateRGBSurfaceWithFormat(0, screen->w, screen->h, screen->format->BitsPerPixel,
                                                   screen->format->format);
    if (!shownCopy) return;                 // no copy: a shot then saves screen as it is
    // Same format, no key, no blending: SDL copies the rows as they are.
    if (SDL_BlitSurface(screen, nullptr, shownCopy, nullptr) != 0) return;
    shownHeld = 1;
}

SDL_Surface *gfxShownPicture() {
    return shownHeld && shownCopy ? shownCopy : screen;
}

int gfxPictureFactor(int windowWidth, int windowHeight) {
    int across = windowWidth / kScreenWidth, down = windowHeight / kScreenHeight;
    return across < down ? across : down;
}

// The software renderer's window: the picture is made in the window surface itself at the
// largest whole factor that fits, centred on black, and only the bands that changed are
// handed to the display server (no texture, no stretch, no copy). 0 when this window cannot
// be drawn that way (a GPU renderer, a format our loops do not write, a window under 320 x 240).
static int presentInWindow(SDL_Surface *picture, int method) {
    if (!sdl2->software) return 0;
    SDL_Surface *target = SDL_GetWindowSurface(sdl2->window);
    if (!target || target->format->format != sdl2->textureFormat) return 0;
    int k = gfxPictureFactor(target->w, target->h);
    FilterKind kind = windowFilter(method);
    if (k < 1 || (kind == FILTER_BILINEAR && target->format->BytesPerPixel != 4)) return 0;
    if (picture->format->format != screen->format->format) return 0;

    int bytes = target->format->BytesPerPixel;
    int x = (target->w - k * kScreenWidth) / 2, y = (target->h - k * kScreenHeight) / 2;
    bool newLayout = target->pixels != shownPixels || target->w != shownWidth || target->h != shownHeight;
    if (sdl2->texture) SDL_DestroyTexture(sdl2->texture);
    sdl2->texture = nullptr;
    sdl2->method = method;
    sdl2->source = screen;
    sdl2->sourceWidth = k * kScreenWidth;
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    // The borders: once for this window memory, and again when it may have lost its contents.
    if (newLayout || !bordersValid) {
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        shownValid = 0;
        bordersValid = 1;
    }
    int whole = !shownValid || method != shownMethod || ++shownFrames >= kFullPictureFrames;
    if (whole) shownFrames = 0;
    if (SDL_MUSTLOCK(picture)) SDL_LockSurface(picture);
    PixelRows src = {picture->pixels, picture->pitch, kScreenWidth, kScreenHeight};
    SDL_Rect bands[2 * kMaxBands];
    Uint8 *at = (Uint8 *)target->pixels + (size_t)y * target->pitch + (size_t)x * bytes;
    int count;
    if (k % 2 == 0 && k > 2 && kind != FILTER_DOUBLE && kind != FILTER_BILINEAR && bytes == 4) {
        // Scale2X, antialias and scanline at an even factor: their 640 x 480 picture whole (one
        // pass, as in the window), then that picture enlarged where it changed, in two halves
        // of 320 columns (each with its own record of what was shown). Bilinear's whole pass
        // costs more than working out its neighbourhoods: it goes the way of the odd factors.
        count = scaleFilteredPicture(kind, &src, shownTwo[0], shownTwo[1], !whole, k, at, target->pitch,
                                     &sdl2->convert, sdl2->darkMask, sdl2->lowBits, bands, kMaxBands);
    } else if (k == 2 && kind != FILTER_DOUBLE) {
        // The 2x filters in the window: one pass over the whole picture is cheaper than
        // working out what their neighbourhoods changed.
        filterFrame(kind, &src, at, target->pitch, &sdl2->convert, sdl2->darkMask, sdl2->lowBits);
        count = 0;
        whole = 1;
    } else {
        count = scalePicture(kind, &src, shownSource, !whole, k, at, target->pitch, &sdl2->convert,
                             sdl2->darkMask, sdl2->lowBits, bands, kMaxBands);
    }
    if (SDL_MUSTLOCK(picture)) SDL_UnlockSurface(picture);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (count < 0) {
        shownValid = 0;
        return 0;
    }
    shownValid = !(k == 2 && kind != FILTER_DOUBLE);  // the whole pass keeps no record of its source
    shownMethod = method;
    shownPixels = target->pixels;
    shownWidth = target->w;
    shownHeight = target->h;
    if (whole || newLayout) {
        SDL_UpdateWindowSurface(sdl2->window);
    } else if (count > 0) {
        for (int b = 0; b < count; b++) {
            bands[b].x += x;
            bands[b].y += y;
        }
        SDL_UpdateWindowSurfaceRects(sdl2->window, bands, count);
    }
    return 1;
}

// Shows picture (screen, or the held copy of what was last shown) by method.
static void presentPicture(SDL_Surface *picture, int method) {
    if (presentInWindow(picture, method)) {
        presentedSinceMode = 1;
        return;
    }

    // The renderer's copy below repaints the window's memory by itself.
    shownValid = 0;
    PresentWay way = presentWay(method);
    if (!sdl2->texture || sdl2->method != method) buildTexture(method, way);

    // Filter (and convert) the frame straight into the texture's memory.
    if (sdl2->texture) {
        void *pixels;
        int pitch;
        if (SDL_LockTexture(sdl2->texture, nullptr, &pixels, &pitch) == 0) {
            if (SDL_MUSTLOCK(picture)) SDL_LockSurface(picture);
            PixelRows src = {picture->pixels, picture->pitch, kScreenWidth, kScreenHeight};
            filterFrame(way.filter, &src, pixels, pitch, &sdl2->convert, sdl2->darkMask, sdl2->lowBits);
            if (SDL_MUSTLOCK(picture)) SDL_UnlockSurface(picture);
            SDL_UnlockTexture(sdl2->texture);
        }
    }

    // Copy onto the whole logical area and present.
    SDL_RenderClear(sdl2->renderer);
    if (sdl2->texture) SDL_RenderCopy(sdl2->renderer, sdl2->texture, nullptr, nullptr);
    SDL_RenderPresent(sdl2->renderer);
    presentedSinceMode = 1;
}

void flipScreen() {
    shownHeld = 0;                          // from now on the display shows screen again
    repaintPending = 0;                     // this frame shows it whole anyway
    if (!sdl2 || !screen) return;
    presentPicture(screen, ScalingMethod);
    framePresented();
}

void gfxRepaint() {
    if (!repaintPending) return;
    repaintPending = 0;
    // Before the first frame of a window there is nothing to show again; the frame will come.
    if (!sdl2 || !screen || !presentedSinceMode) return;
    int method = sdl2->method == kMethodNone ? ScalingMethod : sdl2->method;
    presentPicture(gfxShownPicture(), method);
}

void gfxShutdown() {
    destroyVideoOutput();
}

// ---------------------------------------------------------------------------
// Surfaces, sprites and block images
// ---------------------------------------------------------------------------

static const int kBlockSize = 16;        // pixels of a block image, both ways
static const int kSheetColumns = 20;     // cells per row of the tile sheet
static const int kWaterStripY = 128;     // sheet row 8: the 32 x 16 strip of blocks 160 and 161
static const int kWaterShiftRange = 15;  // a water pair is shifted by 0..14 pixels

// A new w x h image in the format of screen (pixels start at 0, which is black).
static SDL_Surface *newImage(int w, int h) {
    return SDL_CreateRGBSurfaceWithFormat(0, w, h, screen->format->BitsPerPixel,
                                          screen->format->format);
}

// SDL works out how to blit an image onto a surface the first time it does it, and keeps
// that (an allocation). Doing it once at load for the game surface keeps the frames free of
// allocations; screen's corner pixel, which the trial blit touches, is put back.
void prepareImage(SDL_Surface *image) {
    if (!image || !screen || image->format->format != screen->format->format) return;
    // Keyed sprites, tiles and letters blit as runs of opaque pixels (a copy a run instead of
    // a test a pixel). The encoding costs start-up time by the pixel, so the full-screen story
    // pages, drawn on still screens, keep the plain key.
    if (SDL_HasColorKey(image) && image->w * image->h <= kScreenWidth * kScreenHeight / 2)
        SDL_SetSurfaceRLE(image, 1);
    Uint8 corner[4];
    int bytes = screen->format->BytesPerPixel;
    memcpy(corner, screen->pixels, (size_t)bytes);
    SDL_Rect one = {0, 0, 1, 1};
    SDL_Rect at = {0, 0, 0, 0};
    SDL_BlitSurface(image, &one, screen, &at);
    memcpy(screen->pixels, corner, (size_t)bytes);
}

void prepareBlocksAndFonts() {
    for (int n = 0; n < kBlockCount; n++) prepareImage(blocks[n]);
    for (int i = 0; i < kWaterFrames; i++)
        for (int k = 0; k < 2; k++) prepareImage(wblocks[i][k]);
    SpriteFont *const fonts[] = {font, fontbig};
    for (SpriteFont *f : fonts)
        for (int k = 0; f && f->glyph && f->glyph[k]; k++) prepareImage(f->glyph[k]);
}

void setColorKey(SDL_Surface *image, int r, int g, int b) {
    if (!image) return;
    SDL_Palette *palette = image->format->palette;
    if (palette && palette->ncolors >= 1) {
        // First matching entry wins; a palette without the colour keys entry 0.
        int index = 0;
        for (int i = 0; i < palette->ncolors; i++) {
            SDL_Color c = palette->colors[i];
            if (c.r == r && c.g == g && c.b == b) {
                index = i;
                break;
            }
        }
        SDL_SetColorKey(image, SDL_TRUE, (Uint32)index);
        return;
    }
    Uint32 key = SDL_MapRGB(image->format, (Uint8)r, (Uint8)g, (Uint8)b);
    if (image->format->BytesPerPixel != 2) {
        SDL_SetColorKey(image, SDL_TRUE, key);
        return;
    }
    // 16-bit images get the key only when the colour occurs: an opaque black tile stays opaque.
    int found = 0;
    if (SDL_MUSTLOCK(image)) SDL_LockSurface(image);
    for (int y = 0; y < image->h && !found; y++) {
        const Uint16 *row = (const Uint16 *)((const Uint8 *)image->pixels + y * image->pitch);
        for (int x = 0; x < image->w; x++) {
            if (row[x] == key) {
                found = 1;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(image)) SDL_UnlockSurface(image);
    if (found)
        SDL_SetColorKey(image, SDL_TRUE, key);
    else
        SDL_SetColorKey(image, SDL_FALSE, 0);
}

void setColorKey(SDL_Surface *image) {
    setColorKey(image, 255, 0, 255);
}

// The pictures of our archives are 8-bit paletted BMPs. Those are decoded straight into the
// format of screen, a table lookup a pixel, with the very result of SDL's reader, the key
// rule of setColorKey and SDL's conversion (the key becomes the converted colour of the keyed
// entry): a third of the start-up cost of the catalogue. Anything else, and any file the
// plain reading does not fit, returns null and goes the general way.
static SDL_Surface *decodePalettedBitmap(const unsigned char *data, int length, int useKey, int r,
                                         int g, int b) {
    static const int kFileHeader = 14, kInfoHeader = 40, kColours = 256;
    if (!screen || length < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M') return nullptr;
    int bytes = screen->format->BytesPerPixel;
    if (bytes < 2 || bytes > 4 || screen->format->palette) return nullptr;
    long long offset = readLE32(data + 10);
    if (readLE32(data + 14) != (unsigned)kInfoHeader) return nullptr;
    long long w = (int)readLE32(data + 18), h = (int)readLE32(data + 22);
    unsigned bits = readLE16(data + 28), compression = readLE32(data + 30);
    long long used = readLE32(data + 46);
    if (bits != 8 || compression != 0 || w <= 0 || h == 0) return nullptr;
    bool topDown = h < 0;
    if (topDown) h = -h;
    if (!bmpFitsMemory(w, h)) return nullptr;
    if (used == 0) used = kColours;
    if (used > kColours) return nullptr;
    long long rowBytes = (w + 3) & ~3LL;
    if (kFileHeader + kInfoHeader + 4 * used > length || offset < 0 || offset + rowBytes * h > length)
        return nullptr;

    // Palette entries are blue, green, red and a spare byte; the image's own pixel for each.
    // Entries past the palette hold a mark no pixel of screen's format has (it has no alpha),
    // so one OR over the decoded values tells whether any pixel named one.
    const Uint32 kOutside = 0x80000000u;
    if (screen->format->Amask & kOutside) return nullptr;
    const unsigned char *entries = data + kFileHeader + kInfoHeader;
    Uint32 colour[kColours];
    int keyEntry = 0;  // the first entry of the key colour; without one, entry 0
    bool keyFound = false;
    for (int i = 0; i < kColours; i++) {
        if (i >= used) {
            colour[i] = kOutside;
            continue;
        }
        const unsigned char *e = entries + 4 * i;
        colour[i] = SDL_MapRGB(screen->format, e[2], e[1], e[0]);
        if (!keyFound && e[2] == r && e[1] == g && e[0] == b) {
            keyEntry = i;
            keyFound = true;
        }
    }

    SDL_Surface *image = newImage((int)w, (int)h);
    if (!image) return nullptr;
    const unsigned char *rows = data + offset;
    Uint32 seen = 0;
    for (int y = 0; y < h; y++) {
        const unsigned char *in = rows + (topDown ? y : h - 1 - y) * rowBytes;
        Uint8 *out = (Uint8 *)image->pixels + y * image->pitch;
        if (bytes == 2) {
            for (int x = 0; x < w; x++) {
                Uint32 v = colour[in[x]];
                seen |= v;
                Uint16 half = (Uint16)v;
                memcpy(out + 2 * x, &half, 2);
            }
        } else if (bytes == 4) {
            for (int x = 0; x < w; x++) {
                Uint32 v = colour[in[x]];
                seen |= v;
                memcpy(out + 4 * x, &v, 4);
            }
        } else {
            for (int x = 0; x < w; x++) {
                Uint32 v = colour[in[x]];
                seen |= v;
                out[3 * x] = (Uint8)v;
                out[3 * x + 1] = (Uint8)(v >> 8);
                out[3 * x + 2] = (Uint8)(v >> 16);
            }
        }
    }
    if (seen & kOutside) {  // a pixel past the palette: the general reader says what is wrong
        SDL_FreeSurface(image);
        return nullptr;
    }
    if (useKey) SDL_SetColorKey(image, SDL_TRUE, colour[keyEntry]);
    prepareImage(image);
    return image;
}

SDL_Surface *loadGFXFromMemory(const unsigned char *data, int length, int useKey, int r, int g,
                               int b) {
    SDL_Surface *direct = data && length > 0 ? decodePalettedBitmap(data, length, useKey, r, g, b) : nullptr;
    if (direct) return direct;
    SDL_Surface *decoded = nullptr;
    // The header's bounds are checked first: the reader allocates what the header claims.
    char refused[BMP_REASON_BYTES] = "";
    if (data && length > 0 && checkBitmap(data, length, refused))
        decoded = SDL_LoadBMP_RW(SDL_RWFromConstMem(data, length), 1);
    if (!decoded) {
        // Keep the bytes that failed for a look afterwards; the game cannot go on without them.
        char reason[256];
        snprintf(reason, sizeof reason, "%s", refused[0] ? refused : SDL_GetError());
        FILE *dump = fopen("fuu.xxx", "wb");
        if (dump) {
            if (data && length > 0) fwrite(data, 1, (size_t)length, dump);
            fclose(dump);
        }
        error("Unable to load bitmap", reason);
    }

    if (useKey)
        setColorKey(decoded, r, g, b);
    else
        SDL_SetColorKey(decoded, SDL_FALSE, 0);

    // The colour key survives the conversion to the 16- and 24-bit formats of screen.
    if (!screen) return decoded;
    SDL_Surface *converted = SDL_ConvertSurface(decoded, screen->format, 0);
    SDL_FreeSurface(decoded);
    if (!converted) error("Unable to load bitmap", SDL_GetError());
    prepareImage(converted);
    return converted;
}

SDL_Surface *loadGFX(const char *name, int useKey, int r, int g, int b) {
    char path[256];
    int size = 0;
    unsigned char *data = nullptr;

    // A loose file in the working directory overrides the archive.
    if (snprintf(path, sizeof path, "%s.bmp", name) < (int)sizeof path)
        data = loadBINFile(path, &size);
    if (!data) {
        data = loadQVAFile(QVA_GFX, name, "bmp", &size);
        // Every archive lookup is logged, found or not; the log only ever grows.
        logLine("%s", name);
    }
    if (!data) error("Error loading gfx file", name);

    SDL_Surface *image = loadGFXFromMemory(data, size, useKey, r, g, b);
    free(data);
    return image;
}

void blitImage(SDL_Surface *image, int x, int y, SDL_Surface *target) {
    SDL_Rect at = {x, y, 0, 0};
    SDL_BlitSurface(image, nullptr, target, &at);
}

void blitSurface(SDL_Surface *source, SDL_Rect *sourceRect, SDL_Surface *target,
                 SDL_Rect *targetRect) {
    SDL_BlitSurface(source, sourceRect, target, targetRect);
}

void drawSprite(int x, int y, int n) {
    // Sprites wholly outside the view issue no blit; partly visible ones are clipped by SDL.
    if (x + kBlockSize < step || x > step + kScreenWidth) return;
    if (y + kBlockSize - 1 < 0 || y + kBlockSize - 1 > 255) return;
    blitImage(blocks[n], x - step, y, screen);
}

void fillRect(SDL_Surface *target, int x, int y, int w, int h, Uint32 colour) {
    SDL_Rect r = {x, y, w, h};
    SDL_FillRect(target, &r, colour);
}

void freeSurface(SDL_Surface *image) {
    if (image) SDL_FreeSurface(image);
}

// Copies rectangle (sx, sy, w, h) of the sheet to (dx, 0) of image; the blit clips at the
// sheet's edges, so a short sheet leaves the missing part black.
static void copyCell(SDL_Surface *sheet, int sx, int sy, int w, int h, SDL_Surface *image,
                     int dx) {
    if (w <= 0 || h <= 0) return;
    SDL_Rect from = {sx, sy, w, h};
    SDL_Rect to = {dx, 0, 0, 0};
    SDL_BlitSurface(sheet, &from, image, &to);
}

static SDL_Surface *newBlackTile() {
    SDL_Surface *image = newImage(kBlockSize, kBlockSize);
    if (image) SDL_FillRect(image, nullptr, BLACK);
    return image;
}

int initBlocks() {
    SDL_Surface *sheet = loadGFX("blocks", 0, 0, 0, 0);

    for (int n = 0; n < kBlockCount; n++) {
        SDL_Surface *image = newBlackTile();
        copyCell(sheet, (n % kSheetColumns) * kBlockSize, (n / kSheetColumns) * kBlockSize,
                 kBlockSize, kBlockSize, image, 0);
        setColorKey(image);
        prepareImage(image);
        blocks[n] = image;
    }

    // Each water pair continues the 32-pixel strip seamlessly, shifted by its own random offset.
    for (int i = 0; i < kWaterFrames; i++) {
        int a = gameRandom() % kWaterShiftRange;
        SDL_Surface *first = newBlackTile();
        SDL_Surface *second = newBlackTile();
        copyCell(sheet, a, kWaterStripY, kBlockSize, kBlockSize, first, 0);
        copyCell(sheet, a + kBlockSize, kWaterStripY, kBlockSize - a, kBlockSize, second, 0);
        copyCell(sheet, 0, kWaterStripY, a, kBlockSize, second, kBlockSize - a);
        setColorKey(first);
        setColorKey(second);
        prepareImage(first);
        prepareImage(second);
        wblocks[i][0] = first;
        wblocks[i][1] = second;
    }

    SDL_FreeSurface(sheet);
    return 1;
}

void freeBlocks() {
    for (int n = 0; n < kBlockCount; n++) {
        freeSurface(blocks[n]);
        blocks[n] = nullptr;
    }
    for (int i = 0; i < kWaterFrames; i++)
        for (int k = 0; k < 2; k++) {
            freeSurface(wblocks[i][k]);
            wblocks[i][k] = nullptr;
        }
}

// ---------------------------------------------------------------------------
// Bitmap fonts and text
// ---------------------------------------------------------------------------

static const int kFirstGlyphCode = 32;   // glyph 0 is the space
static const int kSmallCell = 8;         // pixels of a "font" glyph
static const int kBigCell = 16;          // pixels of a "fontbig" glyph
static const int kMaxPadZeros = 8;       // drawNumberAt draws at most this many leading zeros
static char numberText[16];              // "%d" of drawNumberAt, reused by every call

SpriteFont *makeSpriteFont(SDL_Surface *image, int cell) {
    SpriteFont *f = (SpriteFont *)calloc(1, sizeof(SpriteFont));
    if (!f) return nullptr;
    int columns = image ? image->w / cell : 0;
    int rows = image ? image->h / cell : 0;
    f->glyph = (SDL_Surface **)calloc((size_t)(columns * rows + 1), sizeof(SDL_Surface *));
    if (!f->glyph) {
        free(f);
        return nullptr;
    }
    // Cells are read row by row; a glyph image that cannot be made (no memory) ends the font
    // there, so the glyphs present always stand for consecutive codes from 32.
    int count = 0;
    for (int c = 0; c < columns * rows; c++) {
        SDL_Surface *glyph = newImage(cell, cell);
        if (!glyph) break;
        SDL_Rect from = {(c % columns) * cell, (c / columns) * cell, cell, cell};
        SDL_Rect to = {0, 0, 0, 0};
        SDL_BlitSurface(image, &from, glyph, &to);
        setColorKey(glyph);
        prepareImage(glyph);
        f->glyph[count++] = glyph;
    }
    f->glyph[count] = nullptr;
    f->count = count;
    return f;
}

void freeSpriteFont(SpriteFont *f) {
    if (!f) return;
    for (int k = 0; f->glyph && f->glyph[k]; k++) SDL_FreeSurface(f->glyph[k]);
    free(f->glyph);
    free(f);
}

void loadSpriteFont() {
    SDL_Surface *image = loadGFX("font", 0, 0, 0, 0);
    font = makeSpriteFont(image, kSmallCell);
    SDL_FreeSurface(image);
    image = loadGFX("fontbig", 0, 0, 0, 0);
    fontbig = makeSpriteFont(image, kBigCell);
    SDL_FreeSurface(image);
}

void destroyFonts() {
    freeSpriteFont(font);
    font = nullptr;
    freeSpriteFont(fontbig);
    fontbig = nullptr;
}

// Pen advance of a font: the width of its space glyph.
static int advanceOf(const SpriteFont *f) {
    return (f && f->count > 0) ? f->glyph[0]->w : 0;
}

// Draws up to limit characters from pen x. Characters left of -advance are skipped (text may
// start off the left edge); a character without a glyph leaves a blank cell.
static void drawRun(SDL_Surface *target, const char *text, int limit, int x, int y,
                    const SpriteFont *f) {
    if (!f || !text) return;
    int advance = advanceOf(f);
    int pen = x;
    for (int i = 0; i < limit && text[i]; i++) {
        int k = (unsigned char)text[i] - kFirstGlyphCode;
        if (pen > -advance && k >= 0 && k < f->count) blitImage(f->glyph[k], pen, y, target);
        pen += advance;
    }
}

void drawTextAt(SDL_Surface *target, const char *text, int x, int y, SpriteFont *f) {
    if (!text) return;
    drawRun(target, text, (int)strlen(text), x, y, f);
}

void drawTextNAt(SDL_Surface *target, const char *text, int n, int x, int y, SpriteFont *f) {
    drawRun(target, text, n, x, y, f);
}

int drawTextCenterAt(SDL_Surface *target, const char *text, int y, SpriteFont *f) {
    int length = text ? (int)strlen(text) : 0;
    int x = kScreenWidth / 2 - length * (advanceOf(f) >> 1);
    drawRun(target, text, length, x, y, f);
    return x;
}

void drawTextBandCenterAt(SDL_Surface *target, int length, int y, SpriteFont *f) {
    if (!f || f->count < 1 || length < 1) return;
    int advance = advanceOf(f);
    int x = kScreenWidth / 2 - length * (advance >> 1);
    fillRect(target, x - kTextBandMargin, y, length * advance + 2 * kTextBandMargin, f->glyph[0]->h, INK);
}

int drawTextCenterOnBand(SDL_Surface *target, const char *text, int y, SpriteFont *f) {
    drawTextBandCenterAt(target, text ? (int)strlen(text) : 0, y, f);
    return drawTextCenterAt(target, text, y, f);
}

void drawNumberAt(SDL_Surface *target, int value, int x, int y, int width, int zeroPad,
                  SpriteFont *f) {
    if (!f) return;
    snprintf(numberText, sizeof numberText, "%d", value);
    int length = (int)strlen(numberText);
    int advance = advanceOf(f);

    // Leading zeros fill the empty cells from the left edge; the minus sign counts as a digit.
    if (zeroPad && length < width) {
        int zeros = width - length;
        if (zeros > kMaxPadZeros) zeros = kMaxPadZeros;
        for (int i = 0; i < zeros; i++) drawRun(target, "0", 1, x + i * advance, y, f);
    }
    int start = width > 0 ? x + (width - length) * advance : x;
    drawRun(target, numberText, length, start, y, f);
}
