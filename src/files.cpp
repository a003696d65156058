// files.cpp -- reading outside files safely, the game's log, and output that must not fail quietly
#include "files.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "debug.h"

void logLine(const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (n > (int)sizeof line - 2)
        n = (int)sizeof line - 2;  // a longer line is cut, the newline kept
    line[n++] = '\n';
    int fd = open("zeblon.log", O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
        // One write with O_APPEND: lines of two games sharing the log never interleave.
        ssize_t written = write(fd, line, (size_t)n);
        (void)written;  // nothing better to do with a log that cannot take a line
    }
    close(fd);
}

void writeFailed(const char *message, const char *path, int why, int inExitHandler)
{
    char reason[1200];
    snprintf(reason, sizeof reason, "%s: %s", path, why ? strerror(why) : "write failed");
    if (inExitHandler) {
        // exit() may not be called again from an exit handler
        printf("%s: %s\n", message, reason);
        fflush(stdout);
        _exit(1);
    }
    error(message, reason);
}
