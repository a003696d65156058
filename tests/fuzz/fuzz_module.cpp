// fuzz_module.cpp -- a music module: any bytes through the module loader. Whatever the gate
// accepts must load as a ProTracker module and render three seconds through the player's
// music hook (with a tempo change); whatever it refuses never reaches the library.
#include "fuzzkit.h"
#include "modcheck.h"
#include "sound.h"

static const int kModTypeMod = 1;    // the library's type code of a ProTracker module
static const int kBufferBytes = 4096; // one mixer buffer: 1024 stereo 16-bit frames
static const int kBuffers = 130;      // about three seconds at 44100 Hz

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnterFolder();
    mpFrequency = 44100;
    mpChannels = 2;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int accepted = checkModule(data, (int)size, nullptr);
    ModPlugFile *module = MP_LoadMusic(data, (int)size, 2);
    if (!accepted) {
        if (module)
            abort(); // a refused module reached the library
        return 0;
    }
    if (!module || ModPlug_GetModuleType(module) != kModTypeMod)
        abort(); // the gate let through what the library reads as something else
    static Uint8 buffer[kBufferBytes];
    MP_PlayMusic(module, 2);
    for (int i = 0; i < kBuffers && MP_PlayingMusic(); i++) {
        MP_HookMusic(module, buffer, kBufferBytes);
        if (i == kBuffers / 2)
            MP_SetTempo(module, MP_GetTempo(module) * 3 / 2);
    }
    MP_FreeMusic(module);
    return 0;
}
