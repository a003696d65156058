// files.h -- reading outside files safely, the game's log, and output that must not fail quietly
#ifndef FILES_H
#define FILES_H

#include <cstddef>
#include <cstdio>

// What a file the game reads is, and the most bytes it may hold. Every input is opened without
// blocking and must be a plain file (a FIFO, device or folder in its place counts as no file),
// so nothing in the working folder can stall the start or make it read a gigabyte.
enum FileKind {
    FILE_SETTINGS,      // zeblon.cfg
    FILE_PAD_MAPPINGS,  // gamecontrollerdb.txt
    FILE_HISCORES,      // hiscores.dat: only its first 160 bytes are read
    FILE_SAVE,          // savegame.dat: only its first 4 bytes are read
    FILE_DEMO,          // a demo given on the command line
    FILE_ASSET,         // a loose picture, sound, module or level map, and each archive entry
    FILE_ARCHIVE,       // data/*.qva, read entry by entry
    FILE_KIND_COUNT
};

struct FileKindInfo {
    const char *what;    // for messages: "a settings file", ...
    long long maxBytes;  // a larger file is refused; -1: any size (only a fixed prefix is read)
};
extern const FileKindInfo fileKinds[FILE_KIND_COUNT]; // one row per FileKind

// Opens an input for reading ("rb"); null when it is missing or refused. A refused file (not
// a plain file, or larger than its kind allows) is named in zeblon.log as ignored, with the
// reason in *problem when problem is given ("" for a missing file). *size: its length.
FILE *openInput(const char *path, FileKind kind, long long *size, const char **problem);

// The whole of an input in a new buffer (the caller frees it), *size its length; null when
// the file is missing, refused or empty.
unsigned char *readInputFile(const char *path, FileKind kind, int *size);

// Appends one line (a newline is added) to "zeblon.log" in the working directory. The log is
// opened without blocking and only a plain file or a character device (a link to /dev/null)
// is written: a FIFO or anything odd in its place loses the line, never stalls the game.
void logLine(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A file the player asked the program to write (a demo recording, a trace, the level starts)
// that cannot take its bytes ends the run, as error() does: "message: path: reason" on
// standard output and exit status 1; a full disk never leaves a silently cut file behind.
// inExitHandler: called while the program is already exiting (it then leaves with _exit).
[[noreturn]] void writeFailed(const char *message, const char *path, int why, int inExitHandler);

#endif
