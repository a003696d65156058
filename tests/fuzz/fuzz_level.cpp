// fuzz_level.cpp -- a level file: any bytes as a loose level, loaded as the game loads a level,
// then 300 frames of play on it with the hero steered by the file's own bytes.
#include <cstring>

#include "boss.h"
#include "debug.h"
#include "fuzzkit.h"
#include "game.h"
#include "main.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnterFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzWriteFile("fuzzlevel.bin", data, size);
    killMonsters();
    killAnims();
    seedGameRandom(4711);
    level = 1;
    lives = 3;
    energyLeft = kEnergyFull;
    airLeft = kAirFull;
    boss_state = kBossInactive;
    clearCheats();
    cheatStruct[CHEAT_NO_HAZARDS] = size > 0 && (data[0] & 1); // the no-hazard cheat rewrites lethal blocks
    setStart(16, 100, 0);
    if (FUZZ_TRY(loadLevel("fuzzlevel")))
        return 0; // "Can't load file": an empty file is no level
    Figure hero;
    memset(&hero, 0, sizeof hero);
    placeFigure(&hero, startx, starty);
    for (int frame = 0; frame < 300 && size > 0; frame++) {
        int keys = data[(frame * 7) % size];
        updateAnims();
        updateMonsters(&hero);
        updateBoss(&hero);
        updatePlatforms(&hero);
        if (hero.active)
            walk(&hero, keys & 1, keys & 2, keys & 4, keys & 8, keys & 16, step, nullptr, 0);
    }
    return 0;
}
