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

extern const char *const kLogFile;    // "zeblon.log" in the working directory
const long kLogKeepBytes = 64 * 1024; // a longer log is moved aside at start-up
void logLine(const char *message, const char *reason); // appends "message: reason" to the log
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
extern int cheatStruct[7];              // 0 no hazards, 1 six lives, 2 full belly, 3 fast, 4 skip-level offer, 5 skip now, 6 sequence position (low byte)
extern const int cheatCodes[24];        // four six-direction sequences, sequence j position p at 6 j + p
extern unsigned char indexesToCheck[4]; // 1 while that sequence still matches the current attempt

int checkCheatKey(int code);            // feed one typed direction; 1 when it completed a sequence
// ==== end cheats [menus] ====

#endif
