// hiscores.h -- the game's own files: paths, byte scrambling, atomic writes, the hiscore table
#ifndef HISCORES_H
#define HISCORES_H

#include <cstddef>
#include <cstdio>

// Our fixed constants for the stored files, kept together.
const int kScrambleSeed = 0x5A;              // first byte of the chained XOR of the hiscore file
const int kDefaultNameCount = 36;            // names the default rows are drawn from
extern const char *const score_names[kDefaultNameCount]; // default hiscore names, 3-8 capitals/digits
extern const char kSkipLevelWord[7];         // six capitals; as a hiscore name it unlocks "SKIP LEVEL"
const unsigned kPlausibleScoreLimit = 100000u; // one above the best reachable score (99999): more means edited
const int kSaveFallbackMask = 0x5AC3;        // save-file mask when ten random draws gave 0000 or FFFF

const int kHiscoreCount = 10;                // places in the table
const int kHiscoreRecordSize = 16;           // bytes per place on disk
const int kHiscoreFileSize = kHiscoreCount * kHiscoreRecordSize; // 160 bytes, no header

struct Hiscore {
    char name[9];                // up to 8 characters, NUL-terminated; byte 8 always 0
    unsigned char kind;          // 0 entered by a player, 1 default row, 2 replacement after a rejected file
    unsigned char reserved[2];   // never written by the table logic
    int score;                   // points; little-endian at offset 12 on disk
};

extern Hiscore hiscores[kHiscoreCount];   // best first
extern char fname_buf[1024];              // every path built by filename(), overwritten each call
extern const char *configFolder;          // folder for our files; null: the working directory

const char *filename(const char *folder, const char *name, const char *extension);
void codebuf(unsigned char *buf, int length, int seed);    // scramble in place
void decodebuf(unsigned char *buf, int length, int seed);  // unscramble in place

// Crash-safe replacement of a file by length bytes: a temporary file of its own beside it,
// written, synced to disk, renamed over the file, the folder synced. A crash, a power cut, a
// second copy of the game saving the same file or a full disk leaves the old contents or the
// new, never a mix. A symbolic link is written through (its target is replaced, in the
// target's folder), the old file's permission bits are kept, a character device is written
// like a plain file (a link to /dev/null discards), and anything else that is not a plain file
// is left alone. Where the folder refuses new files but the file may be written, it is
// rewritten in place. Every save of the game goes through here: 0 when saved, -1 when not
// (the old file stays as it was, "not saved: <file>: <reason>" goes to zeblon.log).
int saveFileAtomically(const char *path, const void *data, size_t length);
extern void (*fileSavedHook)(); // run after each file saved here; null: nothing more to do

void hiscoresToBytes(unsigned char *out);        // the table as 160 plain bytes
void hiscoresFromBytes(const unsigned char *in); // the table from 160 plain bytes
void saveBuffer();                               // write the table to "hiscores.dat"
void resetHiscores();                            // new default rows, saved
void loadHiscores();                             // read, check and repair the table, or create it
int saveHiscores(int score, const char *name);   // insert a player's row, save; returns the place

#endif
