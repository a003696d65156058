// fuzz_demo.cpp -- a demo file: any bytes as a demo given to -timedemo, read into events or
// refused as malformed.
#include "fuzzkit.h"
#include "keyhelper_sdl2.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnterFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzWriteFile("fuzz.demo", data, size);
    if (!FUZZ_TRY(demoPlayOpen("fuzz.demo", 1)) && !demoPlaying())
        abort(); // read without a complaint: it must be playing
    demoFinish();
    return 0;
}
