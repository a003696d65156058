// fuzz_bmp.cpp -- a picture: any bytes through the picture loader into a 16-bit game surface,
// with and without the magenta key; bad bytes end in the loader's fatal stop.
#include <SDL2/SDL.h>

#include "fuzzkit.h"
#include "gfx_sdl2.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnterFolder();
    screen = SDL_CreateRGBSurface(0, 320, 240, 16, 0, 0, 0, 0);
    if (!screen)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int useKey = size > 0 && (data[size - 1] & 1);
    SDL_Surface *image = nullptr;
    FUZZ_TRY(image = loadGFXFromMemory(data, (int)size, useKey, 255, 0, 255));
    if (image) {
        blitImage(image, 0, 0, screen);
        freeSurface(image);
    }
    return 0;
}
