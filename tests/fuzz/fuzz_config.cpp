// fuzz_config.cpp -- the settings file: any bytes as zeblon.cfg, read in both steps of start-up;
// every setting must come out inside its range.
#include "fuzzkit.h"
#include "keyhelper_sdl2.h"
#include "main.h"
#include "sound.h"
#include "zeblon_config.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnterFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzWriteFile("zeblon.cfg", data, size);
    ScalingMethod = 1;
    loadGfxConfig();
    resetDefaultControls();
    _mus_volume_100_ = 80;
    _sfx_volume_100_ = 60;
    loadConfig();
    if (_mus_volume_100_ < 0 || _mus_volume_100_ > 100 || _sfx_volume_100_ < 0 ||
        _sfx_volume_100_ > 100 || mpResamplingMode < 0 || mpResamplingMode > 3 ||
        cfgScreen < 0 || cfgScreen > 7)
        abort();
    return 0;
}
