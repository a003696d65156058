// Scaling.cpp -- the scanline filter: screen doubled into fscreen with dark odd rows
#include "Scaling.h"

#include <SDL2/SDL.h>

#include "gfx_sdl2.h"

// Every source pixel becomes a 2 x 2 block: the upper row repeats it, the lower row is its
// dark form, which keeps only the top bit of each channel and moves it two places down (a
// channel at least half bright becomes one eighth bright, any other channel goes dark).
void Scanline2x() {
    if (!screen || !fscreen) return;
    int bytes = screen->format->BytesPerPixel;
    if (fscreen->format->BytesPerPixel != bytes) return;
    int w = screen->w < fscreen->w / 2 ? screen->w : fscreen->w / 2;
    int h = screen->h < fscreen->h / 2 ? screen->h : fscreen->h / 2;

    SDL_LockSurface(fscreen);
    SDL_LockSurface(screen);
    if (bytes == 2) {
        const SDL_PixelFormat *f = screen->format;
        Uint16 mask = (Uint16)(((32u << f->Gshift) | (16u << f->Rshift) | (16u << f->Bshift)) &
                               0xFFFFu);
        for (int j = 0; j < h; j++) {
            const Uint16 *in = (const Uint16 *)((const Uint8 *)screen->pixels + j * screen->pitch);
            Uint16 *bright = (Uint16 *)((Uint8 *)fscreen->pixels + 2 * j * fscreen->pitch);
            Uint16 *dark = (Uint16 *)((Uint8 *)bright + fscreen->pitch);
            for (int i = 0; i < w; i++) {
                Uint16 p = in[i];
                Uint16 d = (Uint16)((p & mask) >> 2);
                bright[2 * i] = p;
                bright[2 * i + 1] = p;
                dark[2 * i] = d;
                dark[2 * i + 1] = d;
            }
        }
    } else if (bytes == 3 || bytes == 4) {
        // Byte by byte, whatever channel a byte carries: 128..255 gives 32, below gives 0.
        int rowBytes = w * bytes;
        for (int j = 0; j < h; j++) {
            const Uint8 *in = (const Uint8 *)screen->pixels + j * screen->pitch;
            Uint8 *bright = (Uint8 *)fscreen->pixels + 2 * j * fscreen->pitch;
            Uint8 *dark = bright + fscreen->pitch;
            for (int k = 0; k < rowBytes; k += bytes) {
                for (int c = 0; c < bytes; c++) {
                    Uint8 v = in[k + c];
                    Uint8 d = (Uint8)((v >> 2) & 32);
                    bright[2 * k + c] = v;
                    bright[2 * k + bytes + c] = v;
                    dark[2 * k + c] = d;
                    dark[2 * k + bytes + c] = d;
                }
            }
        }
    }
    SDL_UnlockSurface(screen);
    SDL_UnlockSurface(fscreen);
}
