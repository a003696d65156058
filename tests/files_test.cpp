// files_test.cpp -- every input is checked before it is read: FIFOs, devices, folders and
// oversized files in place of the game's files, and the log that names what was ignored
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

#include "debug.h"
#include "files.h"
#include "hiscores.h"
#include "main.h"
#include "menu_testkit.h"
#include "winqva.h"
#include "zeblon_config.h"

using namespace menukit;

namespace {

class Inputs : public TempDirTest {
protected:
    // A file of the given length that takes no room (reading it gives zeros).
    static void sparseFile(const char *path, long long length) {
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, (off_t)length), 0);
        close(fd);
    }
    static bool logSays(const std::string &text) {
        return readText("zeblon.log").find(text) != std::string::npos;
    }
};

enum Made { kMissing, kFifo, kFolder, kDevNull, kAtBound, kOverBound, kPlain };

// What stands at the name, what the reader answers, and what the log says.
TEST_F(Inputs, EachKindRefusesWhatIsNotAPlainFileOfItsSize) {
    struct Case {
        FileKind kind;
        Made made;
        bool opened;
        const char *logged;  // "" when nothing is logged
    } cases[] = {
        {FILE_SETTINGS, kMissing, false, ""},
        {FILE_SETTINGS, kFifo, false, "not a regular file"},
        {FILE_SETTINGS, kFolder, false, "not a regular file"},
        {FILE_SETTINGS, kDevNull, false, "not a regular file"},
        {FILE_SETTINGS, kAtBound, true, ""},
        {FILE_SETTINGS, kOverBound, false, "1048577 bytes, more than a settings file may hold (1048576)"},
        {FILE_PAD_MAPPINGS, kFifo, false, "not a regular file"},
        {FILE_PAD_MAPPINGS, kOverBound, false, "more than a pad mappings file may hold"},
        {FILE_DEMO, kFifo, false, "not a regular file"},
        {FILE_DEMO, kAtBound, true, ""},
        {FILE_DEMO, kOverBound, false, "67108865 bytes, more than a demo may hold (67108864)"},
        {FILE_ASSET, kFifo, false, "not a regular file"},
        {FILE_ASSET, kAtBound, true, ""},
        {FILE_ASSET, kOverBound, false, "16777217 bytes, more than an asset may hold (16777216)"},
        {FILE_ARCHIVE, kFifo, false, "not a regular file"},
        {FILE_ARCHIVE, kPlain, true, ""},
        // The stored files are read only as far as their fixed size: any length opens.
        {FILE_HISCORES, kFifo, false, "not a regular file"},
        {FILE_HISCORES, kPlain, true, ""},
        {FILE_SAVE, kDevNull, false, "not a regular file"},
        {FILE_SAVE, kPlain, true, ""},
    };
    for (const Case &c : cases) {
        SetUp();
        const char *name = "input";
        long long bound = fileKinds[c.kind].maxBytes;
        switch (c.made) {
        case kMissing: break;
        case kFifo: ASSERT_EQ(mkfifo(name, 0644), 0); break;
        case kFolder: ASSERT_EQ(mkdir(name, 0755), 0); break;
        case kDevNull: ASSERT_EQ(symlink("/dev/null", name), 0); break;
        case kAtBound: sparseFile(name, bound); break;
        case kOverBound: sparseFile(name, bound + 1); break;
        case kPlain: sparseFile(name, 100000); break;
        }
        long long size = -1;
        const char *problem = nullptr;
        FILE *f = openInput(name, c.kind, &size, &problem);
        std::string what = std::string(fileKinds[c.kind].what) + " row " + std::to_string(&c - cases);
        EXPECT_EQ(f != nullptr, c.opened) << what;
        ASSERT_NE(problem, nullptr) << what;
        if (f) {
            struct stat st;
            stat(name, &st);
            EXPECT_EQ(size, (long long)st.st_size) << what;
            fclose(f);
        }
        if (c.logged[0]) {
            EXPECT_TRUE(logSays("ignored: input: ") && logSays(c.logged)) << what << ": " << readText("zeblon.log");
            EXPECT_NE(strstr(problem, c.logged), nullptr) << what << ": " << problem;
        } else {
            EXPECT_FALSE(fileExists("zeblon.log")) << what << ": " << readText("zeblon.log");
            EXPECT_STREQ(problem, "") << what;
        }
    }
}

// The game's readers meet FIFOs in place of each of its files at once. A plain open would
// wait for a writer for ever; here each reader answers at once as if the file were missing
// (an alarm ends the child otherwise), and the FIFOs are still FIFOs afterwards.
TEST_F(Inputs, FifosInPlaceOfTheGamesFilesBlockNothing) {
    ASSERT_EQ(mkdir("data", 0755), 0);
    for (const char *name : {"zeblon.cfg", "hiscores.dat", "savegame.dat", "zeblon.log", "font.bmp",
                             "data/gfx.qva", "data/maps.qva", "gamecontrollerdb.txt"})
        ASSERT_EQ(mkfifo(name, 0644), 0) << name;
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        _mus_volume_100_ = 80;
        loadGfxConfig();
        loadConfig();
        if (_mus_volume_100_ != 80) _exit(3);
        seedGameRandom(4);
        loadHiscores();          // defaults in memory; the save to the FIFO is refused
        if (hiscores[0].kind != 1) _exit(4);
        if (loadGame() != 0) _exit(5);
        int size = 0;
        if (loadBINFile("font.bmp", &size) != nullptr) _exit(6);
        openArchives();
        if (loadQVAFile(QVA_GFX, "font", "bmp", &size) != nullptr) _exit(7);
        if (readInputFile("gamecontrollerdb.txt", FILE_PAD_MAPPINGS, &size) != nullptr) _exit(8);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "a reader blocked (status " << status << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const char *name : {"zeblon.cfg", "hiscores.dat", "savegame.dat", "zeblon.log", "data/gfx.qva"}) {
        struct stat st;
        EXPECT_TRUE(lstat(name, &st) == 0 && S_ISFIFO(st.st_mode)) << name;
    }
}

// A gigabyte of settings is not read: the start takes no time and the defaults hold.
TEST_F(Inputs, AHugeSettingsFileIsIgnored) {
    _mus_volume_100_ = 40;
    dumpConfig();
    std::string text = readText("zeblon.cfg");
    int fd = open("zeblon.cfg", O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 1LL << 30), 0);
    close(fd);
    _mus_volume_100_ = 80;
    loadConfig();
    EXPECT_EQ(_mus_volume_100_, 80);
    EXPECT_TRUE(logSays("ignored: ./zeblon.cfg: 1073741824 bytes, more than a settings file may hold"));
    // Back to its own length, it is read again.
    ASSERT_EQ(truncate("zeblon.cfg", (off_t)text.size()), 0);
    loadConfig();
    EXPECT_EQ(_mus_volume_100_, 40);
    _mus_volume_100_ = 80;
}

}  // namespace
