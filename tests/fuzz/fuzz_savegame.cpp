// fuzz_savegame.cpp -- the save file: any bytes as savegame.dat; it reads as level 1-34 or as
// no save, and a level read back is written and read again unchanged.
#include "fuzzkit.h"
#include "main.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnterFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzWriteFile("savegame.dat", data, size);
    int stored = loadGame();
    if (stored < 0 || stored > 34)
        abort();
    if (stored > 0) {
        level = stored + 1;
        saveGame();
        if (loadGame() != stored || saved != stored)
            abort();
    }
    return 0;
}
