// files.cpp -- reading outside files safely, the game's log, and output that must not fail quietly
#include "files.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "debug.h"

const FileKindInfo fileKinds[FILE_KIND_COUNT] = {
    // what                  most bytes
    {"a settings file",      1LL << 20},     // FILE_SETTINGS: ours are under 1 KiB
    {"a pad mappings file",  1LL << 20},     // FILE_PAD_MAPPINGS: a whole community database fits
    {"a hiscore file",       -1},            // FILE_HISCORES
    {"a save file",          -1},            // FILE_SAVE
    {"a demo",               64LL << 20},    // FILE_DEMO: a line is under 40 bytes, an event a frame is ~8 MiB an hour
    {"an asset",             16LL << 20},    // FILE_ASSET: our largest is ~110 KiB
    {"an archive",           0x7fffffffLL},  // FILE_ARCHIVE: entry offsets are 32-bit
};
static_assert(sizeof(fileKinds) / sizeof(fileKinds[0]) == FILE_KIND_COUNT, "one row per kind");

FILE *openInput(const char *path, FileKind kind, long long *size, const char **problem)
{
    static char reason[160];
    if (problem)
        *problem = "";
    if (size)
        *size = 0;
    // O_NONBLOCK: a FIFO with no writer would otherwise hold open() for ever.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            snprintf(reason, sizeof reason, "%s", strerror(errno));
            logLine("ignored: %s: %s", path, reason);
            if (problem)
                *problem = reason;
        }
        return nullptr;
    }
    struct stat st;
    reason[0] = '\0';
    if (fstat(fd, &st) != 0)
        snprintf(reason, sizeof reason, "%s", strerror(errno));
    else if (!S_ISREG(st.st_mode))
        snprintf(reason, sizeof reason, "not a regular file");
    else if (fileKinds[kind].maxBytes >= 0 && (long long)st.st_size > fileKinds[kind].maxBytes)
        snprintf(reason, sizeof reason, "%lld bytes, more than %s may hold (%lld)", (long long)st.st_size,
                 fileKinds[kind].what, fileKinds[kind].maxBytes);
    FILE *f = nullptr;
    if (!reason[0]) {
        // Reads of a plain file never wait; the flag goes so stdio sees an ordinary file.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        f = fdopen(fd, "rb");
        if (!f)
            snprintf(reason, sizeof reason, "%s", strerror(errno));
    }
    if (!f) {
        close(fd);
        logLine("ignored: %s: %s", path, reason);
        if (problem)
            *problem = reason;
        return nullptr;
    }
    if (size)
        *size = (long long)st.st_size;
    return f;
}

unsigned char *readInputFile(const char *path, FileKind kind, int *size)
{
    if (size)
        *size = 0;
    long long length = 0;
    FILE *f = openInput(path, kind, &length, nullptr);
    if (!f)
        return nullptr;
    unsigned char *data = nullptr;
    if (length > 0 && length <= 0x7fffffffLL) {
        // One spare byte: the readers may treat the buffer as text.
        data = (unsigned char *)malloc((size_t)length + 1);
        if (data && fread(data, 1, (size_t)length, f) != (size_t)length) {
            free(data);
            data = nullptr;
        }
        if (data)
            data[length] = 0;
    }
    fclose(f);
    if (data && size)
        *size = (int)length;
    return data;
}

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
