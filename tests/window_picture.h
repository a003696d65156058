// window_picture.h -- what the window must show of a game picture under each scaling method, at
// any window size, worked out the plain way for the tests to compare with
#ifndef WINDOW_PICTURE_H
#define WINDOW_PICTURE_H

#include <SDL2/SDL.h>

#include <vector>

#include "Scaling.h"

namespace windowkit {

inline Uint32 pixelAt(SDL_Surface *s, int x, int y) {
    const Uint8 *p = (const Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    Uint32 v = 0;
    memcpy(&v, p, s->format->BytesPerPixel);
    return v;
}

inline Uint32 rgbOf(SDL_Surface *s, int x, int y) {
    Uint8 r, g, b;
    SDL_GetRGB(pixelAt(s, x, y), s->format, &r, &g, &b);
    return (Uint32)(r << 16 | g << 8 | b);
}

// The method's 640 x 480 picture of game (320 x 240, 2 or 4 bytes a pixel), as 0xRRGGBB words:
// plain doubling for methods 0, 1 and unknown ones, else the method's 2x filter.
inline std::vector<Uint32> twoTimesPicture(SDL_Surface *game, int method) {
    std::vector<Uint32> out(640 * 480);
    SDL_LockSurface(game);
    PixelRows src = {game->pixels, game->pitch, 320, 240};
    if (method == 4) {  // bilinear is made in 8-bit channels
        SDL_PixelFormat *words = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
        PixelConvert conv;
        pixelConvertInit(&conv, game->format, words);
        filterFrame(FILTER_BILINEAR, &src, out.data(), 640 * 4, &conv, 0, 0);
        SDL_FreeFormat(words);
        for (Uint32 &v : out) v &= 0xFFFFFF;
    } else if (method == 2 || method == 3 || method == 5) {
        SDL_Surface *two = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, game->format->BitsPerPixel,
                                                          game->format->format);
        PixelConvert same;
        pixelConvertInit(&same, game->format, game->format);
        FilterKind kind = method == 2 ? FILTER_SCALE2X : method == 3 ? FILTER_SCANLINE : FILTER_ANTIALIAS;
        filterFrame(kind, &src, two->pixels, two->pitch, &same, scanlineDarkMask(game->format),
                    channelLowBits(game->format));
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) out[(size_t)(y * 640 + x)] = rgbOf(two, x, y);
        SDL_FreeSurface(two);
    } else {
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) out[(size_t)(y * 640 + x)] = rgbOf(game, x / 2, y / 2);
    }
    SDL_UnlockSurface(game);
    return out;
}

// The whole window (w x h, 0xRRGGBB): the picture at the largest whole factor k that fits,
// centred on black; every game pixel a k x k block whose four quarters (the upper and left
// ones a pixel larger at odd k) show the 2 x 2 block of the 2x picture.
inline std::vector<Uint32> windowPicture(SDL_Surface *game, int method, int w, int h) {
    std::vector<Uint32> two = twoTimesPicture(game, method);
    int k = w / 320 < h / 240 ? w / 320 : h / 240;
    int x0 = (w - 320 * k) / 2, y0 = (h - 240 * k) / 2;
    int half = (k + 1) / 2;
    std::vector<Uint32> out((size_t)(w * h), 0);
    for (int y = 0; y < 240 * k; y++)
        for (int x = 0; x < 320 * k; x++) {
            int tx = 2 * (x / k) + (x % k >= half), ty = 2 * (y / k) + (y % k >= half);
            out[(size_t)((y0 + y) * w + x0 + x)] = two[(size_t)(ty * 640 + tx)];
        }
    return out;
}

// First difference of two pictures of width w as "x,y: got want", or "" when equal.
inline std::string firstDifference(const std::vector<Uint32> &got, const std::vector<Uint32> &want, int w) {
    if (got.size() != want.size()) return "sizes differ";
    for (size_t i = 0; i < got.size(); i++)
        if (got[i] != want[i]) {
            char text[96];
            snprintf(text, sizeof text, "%d,%d: %06X, want %06X", (int)(i % (size_t)w), (int)(i / (size_t)w),
                     got[i], want[i]);
            return text;
        }
    return "";
}

}  // namespace windowkit

#endif
