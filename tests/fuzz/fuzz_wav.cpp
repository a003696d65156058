// fuzz_wav.cpp -- a sound effect: any bytes through the effect loader's decoding step, on a
// dummy audio device opened as the game opens it; a decoded effect is played once.
#include "fuzzkit.h"
#include "mediacheck.h"
#include "sound.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnterFolder();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || MP_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) != 0)
        abort();
    Mix_AllocateChannels(16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char reason[BMP_REASON_BYTES];
    Mix_Chunk *chunk = decodeSFX(data, (int)size, reason);
    if (chunk) {
        Mix_PlayChannel(-1, chunk, 0);
        Mix_HaltChannel(-1);
        Mix_FreeChunk(chunk);
    }
    return 0;
}
