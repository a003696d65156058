// menu_testkit.h -- helpers of the menu and persistence tests: a private working folder,
// whole-file reads and writes, and a child process that dies in the middle of a write
#ifndef MENU_TESTKIT_H
#define MENU_TESTKIT_H

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace menukit {

typedef std::vector<unsigned char> Bytes;

inline Bytes readFile(const char *path) {
    Bytes b;
    FILE *f = fopen(path, "rb");
    if (!f) return b;
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back((unsigned char)c);
    fclose(f);
    return b;
}

inline bool fileExists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}

inline void writeFile(const char *path, const Bytes &b) {
    FILE *f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

inline void writeText(const char *path, const std::string &s) {
    writeFile(path, Bytes(s.begin(), s.end()));
}

inline std::string readText(const char *path) {
    Bytes b = readFile(path);
    return std::string(b.begin(), b.end());
}

// Every test runs in a fresh folder of its own (each test case is its own process).
class TempDirTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/zeblon-menus-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        if (chdir("/tmp") == 0) {
            std::string cmd = "rm -rf '" + dir + "'";
            if (system(cmd.c_str()) != 0) {}
        }
    }
};

// How a child's write is cut short: killed by the file-size signal, or a failing write().
enum Interrupt { kKilled, kWriteFails };

// Runs fn in a child whose files may not grow beyond limit bytes; returns the wait status.
template <typename Fn>
int runWithFileLimit(Interrupt how, long limit, Fn fn) {
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        struct rlimit rl;
        rl.rlim_cur = rl.rlim_max = limit;
        setrlimit(RLIMIT_FSIZE, &rl);
        signal(SIGXFSZ, how == kKilled ? SIG_DFL : SIG_IGN);
        fn();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace menukit

#endif
