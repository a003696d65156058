// menu_testkit.h -- helpers of the menu and persistence tests: a private working folder,
// whole-file reads and writes, and a child process that dies in the middle of a write
#ifndef MENU_TESTKIT_H
#define MENU_TESTKIT_H

#include <gtest/gtest.h>
#include <dirent.h>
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

// How many of the saves' temporary files ("<file>.zeblon-tmp-XXXXXX") lie in a folder.
inline int temporariesIn(const char *folder) {
    int n = 0;
    DIR *d = opendir(folder);
    if (!d) return 0;
    while (struct dirent *e = readdir(d))
        if (std::string(e->d_name).find(".zeblon-tmp-") != std::string::npos) n++;
    closedir(d);
    return n;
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
        // Some tests start afresh by calling SetUp again: the folder of the last start goes.
        if (!dir.empty()) TearDown();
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

#ifdef MENUKIT_MENUS
#include <cstring>

#include "debug.h"
#include "game.h"
#include "demo.h"
#include "keyhelper_sdl2.h"
#include "main.h"
#include "menu.h"
#include "sound.h"
#include "zeblon_config.h"

namespace menukit {

// The title level without a map: the menus read and change only globals.
class MenuTest : public TempDirTest {
protected:
    Figure hero;
    void SetUp() override {
        TempDirTest::SetUp();
        memset(&hero, 0, sizeof(hero));
        clearCheats();
        for (int j = 0; j < 4; j++) indexesToCheck[j] = 1;
        resetDefaultControls();
        level = 0;
        lives = 3;
        workflow = 1;
        saved = 0;
        escape = 0;
        done = 0;
        lastKey = lastKeyTyped = lastMouse = 0;
        lastmx = lastmy = -1;
        cfgIndex = cfgStatus = cfgCount = cfgChanged = reinitScreen = 0;
        cfgScreen = 3;
        cfgScalingMethod = ScalingMethod = 1;
        cfgUp2Jump = 0;
        _mus_volume_100_ = 80;
        _sfx_volume_100_ = 60;
        seedGameRandom(42);
    }
    // One menu frame in which the control t was released (0: none) while held is down.
    int frame(int t, int held = 0) {
        lastKeyTyped = t;
        lastKey = held;
        return checkMenuKeys(&hero, 0);
    }
    int click(int x, int y) {
        lastmx = x;
        lastmy = y;
        lastMouse = 1;
        return frame(0);
    }
    void openOptionsAt(int row) {
        workflow = 4;
        frame(INPUT_START);
        ASSERT_EQ(workflow, -4);
        cfgIndex = row;
        cfgCount = 0;
    }
};

}  // namespace menukit
#endif

#endif
