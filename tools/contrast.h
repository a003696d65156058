// contrast.h -- how well a monster stands out from a level backdrop: the luminance contrast
// between the monster's body (its picture without the dark outline) and every 16 x 16 patch of
// the backdrop where monsters walk and fly, as a ratio of relative luminances (1 = the same
// brightness, 21 = black on white). Used by the contact sheet of monsters over backdrops and by
// the test that keeps every pair the levels put together above a floor.
#ifndef CONTRAST_H
#define CONTRAST_H

#include <SDL2/SDL.h>

#include <cmath>

namespace contrast {

const int kPatch = 16;          // pixels of a backdrop patch, one cell
const int kBandTop = 96;        // monsters walk and fly in rows 6-12 of the screen
const int kBandBottom = 208;
const Uint8 kOutline[3] = {28, 20, 36};   // the near-black outline of every actor

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
inline double luminance(Uint8 r, Uint8 g, Uint8 b) {
    auto lin = [](Uint8 v) {
        double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

inline double ratio(double a, double b) {
    return a > b ? (a + 0.05) / (b + 0.05) : (b + 0.05) / (a + 0.05);
}

inline Uint32 pixelAt(SDL_Surface *s, int x, int y) {
    const Uint8 *p = (const Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: return *p;
    case 2: return *(const Uint16 *)p;
    case 4: return *(const Uint32 *)p;
    default: return (Uint32)p[0] | (Uint32)p[1] << 8 | (Uint32)p[2] << 16;
    }
}

// Mean luminance of a picture's body: its drawn pixels except the outline; -1 when it has none.
inline double bodyLuminance(SDL_Surface *picture) {
    Uint32 key = 0;
    int keyed = SDL_GetColorKey(picture, &key) == 0;
    double sum = 0;
    int count = 0;
    SDL_LockSurface(picture);
    for (int y = 0; y < picture->h; y++)
        for (int x = 0; x < picture->w; x++) {
            Uint32 v = pixelAt(picture, x, y);
            if (keyed && v == key)
                continue;
            Uint8 r, g, b;
            SDL_GetRGB(v, picture->format, &r, &g, &b);
            if (r == kOutline[0] && g == kOutline[1] && b == kOutline[2])
                continue;
            sum += luminance(r, g, b);
            count++;
        }
    SDL_UnlockSurface(picture);
    return count ? sum / count : -1;
}

const double kOutlineLuminance = 0.0087;  // luminance of kOutline

// The least contrast of a monster against the backdrop's patches in the monsters' band: on
// each patch, the better of its body's contrast and its outline's, for the picture reads when
// either stands apart from what is behind it.
inline double leastAgainst(SDL_Surface *backdrop, double body) {
    double least = 1e9;
    SDL_LockSurface(backdrop);
    for (int y0 = kBandTop; y0 + kPatch <= kBandBottom && y0 + kPatch <= backdrop->h; y0 += kPatch / 2)
        for (int x0 = 0; x0 + kPatch <= backdrop->w; x0 += kPatch / 2) {
            double sum = 0;
            for (int y = y0; y < y0 + kPatch; y++)
                for (int x = x0; x < x0 + kPatch; x++) {
                    Uint8 r, g, b;
                    SDL_GetRGB(pixelAt(backdrop, x, y), backdrop->format, &r, &g, &b);
                    sum += luminance(r, g, b);
                }
            double patch = sum / (kPatch * kPatch);
            double c = ratio(body, patch);
            double o = ratio(kOutlineLuminance, patch);
            c = o > c ? o : c;
            least = c < least ? c : least;
        }
    SDL_UnlockSurface(backdrop);
    return least;
}

}  // namespace contrast

#endif
