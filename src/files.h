// files.h -- reading outside files safely, the game's log, and output that must not fail quietly
#ifndef FILES_H
#define FILES_H

#include <cstddef>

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
