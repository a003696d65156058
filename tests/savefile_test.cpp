// savefile_test.cpp -- how a save meets odd files in its place, a full disk, failing system
// calls and a second copy of the game saving at the same time
//
// This program is linked with the system's write, fsync, rename and mkstemp wrapped (see
// tests/CMakeLists.txt): the wrappers below record the order of the calls a save makes and
// can make one of them fail with a chosen error.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <vector>

#include "debug.h"
#include "hiscores.h"
#include "main.h"
#include "menu_testkit.h"
#include "zeblon_config.h"

using namespace menukit;

namespace {

bool recording = false;               // calls are noted only while a test asks for them
std::vector<std::string> calls;       // "write F", "fsync F", "fsync folder", "rename F G"
int fsyncError = 0, renameError = 0, mkstempError = 0;  // errno to fail with, 0: pass through

// The name of what fd is open on, with a temporary file's random part made "<tmp>".
std::string nameOf(const char *path) {
    std::string s = path;
    size_t slash = s.rfind('/');
    if (slash != std::string::npos) s = s.substr(slash + 1);
    size_t mark = s.find(".zeblon-tmp-");
    if (mark != std::string::npos) s = "<tmp>";
    return s;
}

std::string nameOfFd(int fd) {
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0) return "?";
    target[n] = '\0';
    return nameOf(target);
}

}  // namespace

extern "C" {
ssize_t __real_write(int fd, const void *buf, size_t n);
int __real_fsync(int fd);
int __real_rename(const char *from, const char *to);
int __real_mkstemp(char *name);
int __real_mkstemp64(char *name);

ssize_t __wrap_write(int fd, const void *buf, size_t n) {
    struct stat st;
    if (recording && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string name = nameOfFd(fd);
        if (name != "zeblon.log") calls.push_back("write " + name);
    }
    return __real_write(fd, buf, n);
}

int __wrap_fsync(int fd) {
    struct stat st;
    if (recording)
        calls.push_back(fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "fsync folder" : "fsync " + nameOfFd(fd));
    if (fsyncError) {
        errno = fsyncError;
        return -1;
    }
    return __real_fsync(fd);
}

int __wrap_rename(const char *from, const char *to) {
    if (recording) calls.push_back("rename " + nameOf(from) + " " + nameOf(to));
    if (renameError) {
        errno = renameError;
        return -1;
    }
    return __real_rename(from, to);
}

int __wrap_mkstemp(char *name) {
    if (mkstempError) {
        errno = mkstempError;
        return -1;
    }
    return __real_mkstemp(name);
}

int __wrap_mkstemp64(char *name) {
    if (mkstempError) {
        errno = mkstempError;
        return -1;
    }
    return __real_mkstemp64(name);
}
}

namespace {

class SaveFile : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        recording = false;
        calls.clear();
        fsyncError = renameError = mkstempError = 0;
        seedGameRandom(77);
    }
    void TearDown() override {
        recording = false;
        fsyncError = renameError = mkstempError = 0;
        TempDirTest::TearDown();
    }
    static ino_t inodeOf(const char *path) {
        struct stat st;
        return stat(path, &st) == 0 ? st.st_ino : 0;
    }
    static mode_t kindOf(const char *path) {
        struct stat st;
        return stat(path, &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    }
    static bool isLink(const char *path) {
        struct stat st;
        return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
    }
    static int logLinesWith(const std::string &text) {
        std::string log = readText("zeblon.log");
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
        return n;
    }
};

// Each step depends on the one before it: bytes on disk before the name points at them, the
// new name on disk with its folder. Leaving any call out, or moving one, changes the list.
TEST_F(SaveFile, TheCallsComeInTheOrderThatMakesASaveDurable) {
    struct Case {
        const char *file;
        void (*save)();
    } cases[] = {
        {"hiscores.dat", [] { saveBuffer(); }},
        {"savegame.dat", [] { level = 12; saveGame(); }},
        {"zeblon.cfg", [] { dumpConfig(); }},
    };
    for (int existing = 0; existing < 2; existing++) {
        for (const Case &c : cases) {
            calls.clear();
            recording = true;
            c.save();
            recording = false;
            std::vector<std::string> expected = {"write <tmp>", "fsync <tmp>",
                                                 std::string("rename <tmp> ") + c.file, "fsync folder"};
            EXPECT_EQ(calls, expected) << c.file << (existing ? " over an old file" : " as a new file");
            EXPECT_TRUE(fileExists(c.file)) << c.file;
        }
    }
    EXPECT_EQ(temporariesIn("."), 0);
}

// A full disk, a full quota or an I/O error at any step: the old file stays as it was (same
// bytes, same file), the temporary file goes, and the log says why. Only a folder that refuses
// new files for want of rights gets the file rewritten in place.
TEST_F(SaveFile, FailuresKeepTheOldFileAndSayWhy) {
    struct Case {
        const char *what;
        int *call;
        int error;
        bool inPlace;
    } cases[] = {
        {"no space for the temporary file", &mkstempError, ENOSPC, false},
        {"quota full", &mkstempError, EDQUOT, false},
        {"I/O error making it", &mkstempError, EIO, false},
        {"sync fails", &fsyncError, EIO, false},
        {"sync finds the disk full", &fsyncError, ENOSPC, false},
        {"rename fails", &renameError, EIO, false},
        {"folder not writable", &mkstempError, EACCES, true},
        {"read-only file system", &mkstempError, EROFS, true},
    };
    const Bytes oldBytes = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    const Bytes newBytes = {'t', 'h', 'e', ' ', 'n', 'e', 'w', ' ', 'o', 'n', 'e'};
    for (const Case &c : cases) {
        writeFile("./hiscores.dat", oldBytes);
        ino_t inode = inodeOf("./hiscores.dat");
        remove("zeblon.log");
        *c.call = c.error;
        int result = saveFileAtomically("./hiscores.dat", newBytes.data(), newBytes.size());
        *c.call = 0;
        EXPECT_EQ(inodeOf("./hiscores.dat"), inode) << c.what;
        EXPECT_EQ(temporariesIn("."), 0) << c.what;
        if (c.inPlace) {
            EXPECT_EQ(result, 0) << c.what;
            EXPECT_EQ(readFile("./hiscores.dat"), newBytes) << c.what;
            EXPECT_EQ(logLinesWith("not saved"), 0) << c.what;
        } else {
            EXPECT_EQ(result, -1) << c.what;
            EXPECT_EQ(readFile("./hiscores.dat"), oldBytes) << c.what;
            EXPECT_EQ(logLinesWith(std::string("not saved: ./hiscores.dat: ") + strerror(c.error)), 1) << c.what;
        }
    }
    // With no old file there is nothing to rewrite in place: not saved, and nothing made.
    remove("./hiscores.dat");
    mkstempError = EACCES;
    EXPECT_EQ(saveFileAtomically("./hiscores.dat", newBytes.data(), newBytes.size()), -1);
    mkstempError = 0;
    EXPECT_FALSE(fileExists("./hiscores.dat"));
}

// The game plays on with its settings when the disk is full: the file keeps the old ones.
TEST_F(SaveFile, ADiskFullOfSettingsKeepsThemInMemory) {
    _mus_volume_100_ = 40;
    dumpConfig();
    Bytes before = readFile("./zeblon.cfg");
    _mus_volume_100_ = 90;
    mkstempError = ENOSPC;
    dumpConfig();
    mkstempError = 0;
    EXPECT_EQ(_mus_volume_100_, 90);
    EXPECT_EQ(readFile("./zeblon.cfg"), before);
    EXPECT_EQ(logLinesWith("not saved: ./zeblon.cfg: No space left on device"), 1);
    loadConfig();
    EXPECT_EQ(_mus_volume_100_, 40);
    _mus_volume_100_ = 80;
}

enum Outcome { kSaved, kDiscarded, kRefused };

// What may stand where one of our files belongs, and what a save does with it. A save never
// turns anything but a plain file into a plain file, and never blocks (a FIFO with no reader
// would stall a plain open for writing); each save runs in a child with an alarm to show it.
TEST_F(SaveFile, OddThingsInPlaceOfOurFiles) {
    std::string deep = "d";
    while (deep.size() < 1200) deep += "/a-rather-long-folder-name";
    struct Case {
        const char *what;
        bool (*make)(const char *name, const std::string &deep);
        mode_t kindAfter;  // of what the name leads to
        Outcome outcome;
    } cases[] = {
        {"link to /dev/null", [](const char *n, const std::string &) { return symlink("/dev/null", n) == 0; },
         S_IFCHR, kDiscarded},
        {"FIFO", [](const char *n, const std::string &) { return mkfifo(n, 0644) == 0; }, S_IFIFO, kRefused},
        {"link to a FIFO",
         [](const char *n, const std::string &) {
             return mkfifo((std::string(n) + ".fifo").c_str(), 0644) == 0 &&
                    symlink((std::string(n) + ".fifo").c_str(), n) == 0;
         },
         S_IFIFO, kRefused},
        {"socket",
         [](const char *n, const std::string &) {
             int s = socket(AF_UNIX, SOCK_STREAM, 0);
             struct sockaddr_un a;
             memset(&a, 0, sizeof a);
             a.sun_family = AF_UNIX;
             snprintf(a.sun_path, sizeof a.sun_path, "%s", n);
             bool ok = s >= 0 && bind(s, (struct sockaddr *)&a, sizeof a) == 0;
             if (s >= 0) close(s);
             return ok;
         },
         S_IFSOCK, kRefused},
        {"folder", [](const char *n, const std::string &) { return mkdir(n, 0755) == 0; }, S_IFDIR, kRefused},
        {"block device",
         [](const char *n, const std::string &) { return mknod(n, S_IFBLK | 0600, makedev(7, 250)) == 0; },
         S_IFBLK, kRefused},
        {"link to a path of over 1100 bytes",
         [](const char *n, const std::string &d) {
             std::string cmd = "mkdir -p '" + d + "'";
             return system(cmd.c_str()) == 0 && symlink((d + "/" + n).c_str(), n) == 0;
         },
         S_IFREG, kSaved},
        {"link loop",
         [](const char *n, const std::string &) {
             return symlink((std::string(n) + ".loop").c_str(), n) == 0 &&
                    symlink(n, (std::string(n) + ".loop").c_str()) == 0;
         },
         0, kRefused},
    };
    const char *files[] = {"hiscores.dat", "savegame.dat", "zeblon.cfg"};
    for (const Case &c : cases) {
        SetUp();
        bool made = true;
        for (const char *f : files) made = made && c.make(f, deep);
        if (!made && c.kindAfter == S_IFBLK) {
            printf("(no block device node could be made here: %s; that row is skipped)\n", strerror(errno));
            continue;
        }
        ASSERT_TRUE(made) << c.what << ": " << strerror(errno);
        fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            alarm(10);
            saveBuffer();
            level = 5;
            saveGame();
            dumpConfig();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": status " << status;
        for (const char *f : files) {
            EXPECT_EQ(kindOf(f), c.kindAfter) << c.what << ": " << f;
            if (c.kindAfter != S_IFREG && c.kindAfter != 0) {
                EXPECT_EQ(logLinesWith(std::string("not saved: ./") + f), c.outcome == kRefused ? 1 : 0)
                    << c.what << ": " << f;
            }
        }
        EXPECT_EQ(temporariesIn("."), 0) << c.what;
        if (c.outcome == kSaved) {
            EXPECT_TRUE(isLink("savegame.dat")) << c.what;
            EXPECT_EQ(loadGame(), 4) << c.what;
            EXPECT_EQ(readFile("hiscores.dat").size(), (size_t)kHiscoreFileSize) << c.what;
        }
        if (c.outcome == kRefused && c.kindAfter == 0) {
            EXPECT_EQ(logLinesWith(strerror(ELOOP)), 3) << c.what;
        }
    }
}

// Two copies of the game saving the same three files, both killed at random moments, many
// times over: every file holds one whole version with its permission bits, never an empty
// or a mixed one. The rounds are tools/powercut's.
TEST_F(SaveFile, TwoGamesSavingAtOnceLeaveOneWholeVersion) {
    const char *build = getenv("ZEBLON_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    std::string cmd = std::string(build) + "/tools/powercut '" + dir + "/two' 300 19 2 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("2 savers at once, 300 rounds"), std::string::npos) << out;
    EXPECT_NE(out.find("damaged or missing 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("temporary files left after the next save: 0"), std::string::npos) << out;
}

}  // namespace
