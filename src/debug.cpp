// debug.cpp -- the fatal-error routine and the cheat matcher
#include "debug.h"

// ==== error [foundation] ====
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include "files.h"

const char *const kLogFile = "zeblon.log";
void (*errorShow)(const char *line) = nullptr;

void rotateLog()
{
    struct stat seen;
    if (stat(kLogFile, &seen) != 0 || !S_ISREG(seen.st_mode) || seen.st_size <= kLogKeepBytes)
        return;
    char old[64];
    snprintf(old, sizeof old, "%s.1", kLogFile);
    rename(kLogFile, old);
}

void error(const char *message, const char *reason)
{
    char line[1024];
    snprintf(line, sizeof line, "%s: %s", message ? message : "unknown", reason ? reason : "unknown");
    printf("%s\n", line);
    fflush(stdout);
    logLine("%s", line);
    // Taken before the call: a fatal error inside the box's own start ends here, not in a loop.
    void (*show)(const char *) = errorShow;
    errorShow = nullptr;
    if (show)
        show(line);
    exit(1);
}

// A 32-bit linear congruential generator (multiplier and increment of Numerical Recipes);
// the upper bits are the well-mixed ones, so the answer is taken from bits 16..30.
static unsigned int randomState = 1;

void seedGameRandom(unsigned seed) { randomState = seed; }

unsigned gameRandomState() { return randomState; }

int gameRandom()
{
    randomState = randomState * 1664525u + 1013904223u;
    return (int)((randomState >> 16) & (unsigned)kGameRandomMax);
}
// ==== end error [foundation] ====

// ==== cheats [menus] ====
#include "gamestate.h"

int cheatStruct[kCheatSlots];
int cheatPosition;

// Our four sequences, one direction per typed code (16 left, 32 right, 64 down, 128 up).
const int cheatCodes[24] = {
    16, 32, 16, 32, 128, 64,     // 0: lethal blocks become solid
    128, 128, 64, 128, 64, 64,   // 1: six lives
    64, 64, 16, 64, 64, 32,      // 2: the full-bellied look
    32, 32, 32, 16, 128, 128,    // 3: walking speed 4
};
unsigned char indexesToCheck[4] = {1, 1, 1, 1};

static const int kCheatLength = 6;   // directions per sequence
static const int kCheatCount = 4;    // sequences followed side by side

int checkCheatKey(int code)
{
    int p = cheatPosition;
    if (p >= kCheatLength)
        p = 0;
    int matched = -1;  // highest-numbered sequence still matching after this code
    for (int j = 0; j < kCheatCount; j++) {
        if (indexesToCheck[j] && code == cheatCodes[kCheatLength * j + p])
            matched = j;
        else
            indexesToCheck[j] = 0;
    }
    if (matched < 0) {
        // The code that broke the attempt does not begin the next one.
        for (int j = 0; j < kCheatCount; j++)
            indexesToCheck[j] = 1;
        cheatPosition = 0;
        return 0;
    }
    p++;
    cheatPosition = p;
    if (p < kCheatLength)
        return 0;
    for (int j = 0; j < kCheatCount; j++)
        indexesToCheck[j] = 1;
    cheatPosition = 0;
    cheatStruct[matched] = 1;
    if (matched == CHEAT_SIX_LIVES)
        lives = 6;
    return 1;
}

void clearCheats() {
    for (int k = 0; k < kCheatSlots; k++)
        cheatStruct[k] = 0;
    cheatPosition = 0;
}
// ==== end cheats [menus] ====
