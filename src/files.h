// files.h -- reading outside files safely, and the game's log
#ifndef FILES_H
#define FILES_H

#include <cstddef>

// Appends one line (a newline is added) to "zeblon.log" in the working directory. The log is
// opened without blocking and only a plain file or a character device (a link to /dev/null)
// is written: a FIFO or anything odd in its place loses the line, never stalls the game.
void logLine(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#endif
