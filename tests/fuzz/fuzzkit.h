// fuzzkit.h -- what every libFuzzer harness shares: a private working folder, the input as a
// file there, and fatal stops of the game caught so the next input can run.
#ifndef FUZZKIT_H
#define FUZZKIT_H

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The harnesses are linked with --wrap=exit: error() ends the program through exit(), and a
// fatal stop is an expected answer to a bad file, not a finding. Inside FUZZ_TRY it jumps back
// to the harness instead; anywhere else the program really exits.
extern "C" void __real_exit(int status);
static jmp_buf fuzzFatal;
static volatile int fuzzTrapping = 0;
static volatile int fuzzFatalCount = 0;

extern "C" void __wrap_exit(int status)
{
    if (fuzzTrapping) {
        fuzzTrapping = 0;
        fuzzFatalCount = fuzzFatalCount + 1;
        longjmp(fuzzFatal, 1);
    }
    __real_exit(status);
}

// They are also linked with --wrap=fsync: the saves' flushes to disk prove nothing here and
// would make each input of the hiscore and save harnesses wait for the disk.
extern "C" int __wrap_fsync(int) { return 0; }

// Runs the statement; 1 when it ended in a fatal stop.
#define FUZZ_TRY(statement)                                                                    \
    ([&]() -> int {                                                                            \
        if (setjmp(fuzzFatal) != 0)                                                            \
            return 1;                                                                          \
        fuzzTrapping = 1;                                                                      \
        statement;                                                                             \
        fuzzTrapping = 0;                                                                      \
        return 0;                                                                              \
    }())

// A folder of our own under /dev/shm (memory: every input is written as a file) or /tmp, made
// the working directory, removed when the program exits.
static std::string fuzzFolder;
static void fuzzRemoveFolder()
{
    if (!fuzzFolder.empty() && chdir("/tmp") == 0)
        if (system(("rm -rf '" + fuzzFolder + "'").c_str()) != 0)
            fprintf(stderr, "cannot remove %s\n", fuzzFolder.c_str());
}
inline void fuzzEnterFolder()
{
    char shm[] = "/dev/shm/zeblon-fuzz-XXXXXX", tmp[] = "/tmp/zeblon-fuzz-XXXXXX";
    char *tmpl = mkdtemp(shm) ? shm : mkdtemp(tmp);
    if (!tmpl || chdir(tmpl) != 0) {
        perror("zeblon fuzz folder");
        abort();
    }
    fuzzFolder = tmpl;
    atexit(fuzzRemoveFolder);
}

inline void fuzzWriteFile(const char *path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path, "wb");
    if (!f) {
        perror(path);
        abort();
    }
    if (size > 0 && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);
}

#endif
