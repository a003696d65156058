// debug.h -- the fatal-error routine and the cheat matcher
#ifndef DEBUG_H
#define DEBUG_H

// ==== error [foundation] ====
// Fatal stop: prints "message: reason" ("unknown" without a reason) to standard output,
// appends the same line to the log, shows it through errorShow when one is set, and exits
// with status 1.
[[noreturn]] void error(const char *message, const char *reason);
// Set by start-up: shows a fatal error's line to a player who sees no terminal (a message
// box); null shows nothing more. Called at most once.
extern void (*errorShow)(const char *line);

extern const char *const kLogFile;    // "zeblon.log" in the working directory (files.h writes it)
const long kLogKeepBytes = 64 * 1024; // a longer log is moved aside at start-up
// At start-up: a log over kLogKeepBytes becomes "zeblon.log.1" (replacing the older copy),
// so the log stays small.
void rotateLog();

const int kGameRandomMax = 32767;  // gameRandom() answers 0..kGameRandomMax, like rand()
// The game's one pseudo-random generator: every random draw of the game comes from it, so a
// demo seeded with the same value replays exactly.
int gameRandom();
void seedGameRandom(unsigned seed);
unsigned gameRandomState();   // the generator's whole state: seedGameRandom(it) resumes the sequence
// ==== end error [foundation] ====

// ==== cheats [menus] ====
// The cheat flags, 1 while on; cleared when a game run starts.
enum CheatSlot {
    CHEAT_NO_HAZARDS = 0,   // lethal blocks load as solid ground
    CHEAT_SIX_LIVES = 1,    // six lives at every new game
    CHEAT_FULL_BELLY = 2,   // the full-bellied look and its slower walk
    CHEAT_FAST = 3,         // walking speed 4
    CHEAT_SKIP_OFFER = 4,   // the pause menu offers SKIP LEVEL
    CHEAT_SKIP_NOW = 5,     // the game loop ends the level as skipped
    kCheatSlots = 6,
};
extern int cheatStruct[kCheatSlots];    // CheatSlot flags
extern int cheatPosition;               // directions of the current attempt matched so far, 0..5
extern const int cheatCodes[24];        // four six-direction sequences, sequence j position p at 6 j + p
extern unsigned char indexesToCheck[4]; // 1 while that sequence still matches the current attempt

int checkCheatKey(int code);            // feed one typed direction; 1 when it completed a sequence
void clearCheats();                     // every flag off, no attempt under way
// ==== end cheats [menus] ====

#endif
