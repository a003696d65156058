// fuzz_demo.cpp -- a demo file: any bytes as a demo given to -timedemo, read into events or
// refused as malformed; one that is read is then played for a few seconds of reads, so every
// event it holds is folded into the input state (keys, pad, mouse positions mapped onto the
// screen) as in the game.
#include "fuzzkit.h"
#include "demo.h"
#include "keyhelper_sdl2.h"
#include "main.h"

static const int kPlayedReads = 300;  // five seconds of input at 60 reads a second

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnterFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzWriteFile("fuzz.demo", data, size);
    if (FUZZ_TRY(demoPlayOpen("fuzz.demo", 1))) {
        demoFinish();
        return 0;
    }
    if (!demoPlaying())
        abort(); // read without a complaint: it must be playing
    // The demo's end line ends the program (exit, caught here) as in the game. Its ticks count
    // from the first read, as at the start of the game.
    inputTick = 0;
    FUZZ_TRY(for (int i = 0; i < kPlayedReads; i++) checkKey(1, 1));
    demoFinish();
    return 0;
}
