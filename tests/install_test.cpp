// install_test.cpp -- the installed game: cmake --install into a temporary prefix, then the
// launchers play a short demo headless in a fresh home, and everything the game writes lands
// in the player's own folder (or, for the demo options, where the player started)
#include <gtest/gtest.h>

#include "trace_testkit.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string envOr(const char *name, const char *fallback) {
    const char *v = getenv(name);
    return v && *v ? v : fallback;
}

std::string absoluteDir(const char *env, const char *fallback) {
    std::string dir = envOr(env, fallback);
    if (dir[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here))
            dir = std::string(here) + "/" + dir;
    }
    return dir;
}

// One word for sh, whatever it holds.
std::string shellWord(const std::string &s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

bool exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string linkTarget(const std::string &path) {
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0)
        return "";
    buf[n] = '\0';
    return buf;
}

// Every entry under a folder with what would show a write: type, size, mode and change time.
std::map<std::string, std::string> *walkInto = nullptr;
int noteEntry(const char *path, const struct stat *st, int, struct FTW *) {
    char line[160];
    snprintf(line, sizeof line, "mode %o size %lld mtime %lld.%09ld ctime %lld.%09ld", (unsigned)st->st_mode,
             (long long)st->st_size, (long long)st->st_mtim.tv_sec, st->st_mtim.tv_nsec,
             (long long)st->st_ctim.tv_sec, st->st_ctim.tv_nsec);
    (*walkInto)[path] = line;
    return 0;
}
std::map<std::string, std::string> snapshot(const std::string &dir) {
    std::map<std::string, std::string> entries;
    walkInto = &entries;
    nftw(dir.c_str(), noteEntry, 16, FTW_PHYS);
    walkInto = nullptr;
    return entries;
}

std::set<std::string> names(const std::string &dir) {
    std::set<std::string> out;
    for (auto &e : snapshot(dir))
        if (e.first != dir)
            out.insert(e.first.substr(dir.size() + 1));
    return out;
}

void removeTree(const std::string &dir) {
    if (!dir.empty() && system(("rm -rf " + shellWord(dir)).c_str()) != 0)
        ADD_FAILURE() << "cannot remove " << dir;
}

// Names with blanks, quotes, a dollar and a star: the launcher must pass every one unharmed.
const char *const kOddPrefix = "pre fix's";
const char *const kOddStart = "start $HOME \"x\" *";

class Installed : public ::testing::Test {
protected:
    static std::string root, prefix;
    std::string home, start;

    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/zeblon-install-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        prefix = root + "/" + kOddPrefix;
        std::string cmake = envOr("ZEBLON_CMAKE", "cmake");
        std::string cmd = shellWord(cmake) + " --install " + shellWord(absoluteDir("ZEBLON_BUILD_DIR", ".")) +
                          " --prefix " + shellWord(prefix) + " > " + shellWord(root + "/install.txt") + " 2>&1";
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    }

    static void TearDownTestSuite() { removeTree(root); }

    void SetUp() override {
        ASSERT_FALSE(root.empty());
        char tmpl[] = "/tmp/zeblon-player-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home = std::string(tmpl) + "/ho me";
        start = std::string(tmpl) + "/" + kOddStart;
        ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(start.c_str(), 0755), 0);
    }

    void TearDown() override { removeTree(home.substr(0, home.rfind('/'))); }

    // Runs an installed launcher from the start folder with HOME set (and XDG_DATA_HOME set
    // or removed); the arguments are given one by one. Returns the exit status.
    int launch(const char *program, const std::vector<std::string> &args, const std::string &xdg = "",
               bool setXdg = false) {
        std::string cmd = "cd " + shellWord(start) + " && env -u XDG_DATA_HOME HOME=" + shellWord(home);
        if (setXdg)
            cmd += " XDG_DATA_HOME=" + shellWord(xdg);
        cmd += " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + shellWord(installed("ZEBLON_INSTALL_BINDIR", "bin") + "/" + program);
        for (const std::string &a : args)
            cmd += " " + shellWord(a);
        cmd += " > " + shellWord(start + "/../out.txt") + " 2>&1";
        int status = system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string playerDir() const { return home + "/.local/share/zeblon"; }

    // A folder of the installed layout (as the build was configured) under the prefix.
    static std::string installed(const char *env, const char *fallback) {
        std::string dir = envOr(env, fallback);
        return dir[0] == '/' ? dir : prefix + "/" + dir;
    }
    static std::string share() { return installed("ZEBLON_INSTALL_DATADIR", "share/zeblon"); }
};
std::string Installed::root, Installed::prefix;

// The credits screen, a screenshot (F12) on the title, and the end.
const char *const kDemo =
    "zeblon-demo 1\n"
    "seed 1\n"
    "5 keydown 40 13\n"
    "7 keyup 40 13\n"
    "60 keydown 69 1073741893\n"
    "61 keyup 69 1073741893\n"
    "120 end\n";

TEST_F(Installed, FirstStartMakesThePlayersFolderAndTheGameWritesOnlyThereAndWhereThePlayerStarted) {
    for (const char *program : {"zeblon", "zeblon-fixed"}) {
        SCOPED_TRACE(program);
        std::map<std::string, std::string> before = snapshot(prefix);
        ASSERT_FALSE(before.empty());
        const std::string demoName = std::string("my demo's \"1\".txt");
        std::ofstream(start + "/" + demoName) << kDemo;
        std::string absoluteTrace = start + "/../abs trace.txt";

        // Relative file names mean the start folder; an absolute one stays as it is.
        ASSERT_EQ(launch(program, {"-t", "-timedemo", demoName, "-record", "again $1.txt", "-trace",
                                   absoluteTrace}),
                  0);

        std::string dir = playerDir();
        struct stat st;
        ASSERT_EQ(stat(dir.c_str(), &st), 0) << "the per-user folder";
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(linkTarget(dir + "/data"), share() + "/data");
        EXPECT_EQ(linkTarget(dir + "/maps"), share() + "/maps");
        EXPECT_TRUE(exists(dir + "/zeblon.log")) << "the image log lies in the player's folder";
        EXPECT_TRUE(exists(dir + "/screenshots/zeblon-0000.bmp")) << "F12 saved into the player's folder";

        std::set<std::string> here = names(start);
        EXPECT_EQ(here, (std::set<std::string>{demoName, "again $1.txt"})) << "the recording where the player started";
        Trace t;
        EXPECT_EQ(readTraceFile(absoluteTrace, &t), 0);
        EXPECT_GT(t.rows.size(), 50u);

        EXPECT_EQ(snapshot(prefix), before) << "nothing is written beside the installed data";
        removeTree(home + "/.local");
        remove(absoluteTrace.c_str());
        remove((start + "/again $1.txt").c_str());
    }
}

TEST_F(Installed, ThePlayersFolderFollowsXdgDataHomeWhenItIsAbsolute) {
    struct Case {
        const char *xdg;        // XDG_DATA_HOME, relative to the home folder when it has no '/'
        bool absolute;          // given as an absolute path
        const char *expected;   // the player's folder, under the home folder
    };
    const Case cases[] = {
        {"da ta's", true, "da ta's/zeblon"},
        {"relative", false, ".local/share/zeblon"},  // a relative value is invalid: ignored
        {"", false, ".local/share/zeblon"},          // empty: the default
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xdg);
        std::string xdg = c.absolute ? home + "/" + c.xdg : c.xdg;
        ASSERT_EQ(launch("zeblon", {"-h"}, xdg, true), 0);
        EXPECT_TRUE(exists(home + "/" + c.expected + "/data"));
        removeTree(home + "/" + c.expected);
    }
}

// Folder names that look like options reach cd, mkdir and ln as names: a HOME starting with
// "-" (relative, so the player's folder lies under the start folder).
TEST_F(Installed, AHomeStartingWithADashIsAFolderName) {
    std::string realHome = home;
    home = "-odd home";
    int status = launch("zeblon", {"-h"});
    home = realHome;
    std::ifstream out(start + "/../out.txt");
    std::string said((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(linkTarget(start + "/-odd home/.local/share/zeblon/data"), share() + "/data");
}

TEST_F(Installed, ALinkToAnotherInstallationIsRenewedAndAFolderOfThePlayersOwnStays) {
    std::string dir = playerDir();
    ASSERT_EQ(system(("mkdir -p " + shellWord(dir + "/data")).c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/zeblon/maps", (dir + "/maps").c_str()), 0);
    ASSERT_EQ(launch("zeblon", {"-h"}), 0);
    struct stat st;
    ASSERT_EQ(lstat((dir + "/data").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the player's own data folder is kept";
    EXPECT_EQ(linkTarget(dir + "/maps"), share() + "/maps");
}


// Installs into several prefixes at once (as parallel test runs or packagers do) each get a
// launcher that starts their own programs.
TEST(InstallRules, InstallsRunAtOnceEachWriteTheirOwnLaunchers) {
    char tmpl[] = "/tmp/zeblon-installs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string root = tmpl;
    std::string cmake = envOr("ZEBLON_CMAKE", "cmake");
    std::string build = absoluteDir("ZEBLON_BUILD_DIR", ".");
    const int kPrefixes = 6;
    std::string cmd;
    for (int i = 0; i < kPrefixes; i++)
        cmd += shellWord(cmake) + " --install " + shellWord(build) + " --prefix " +
               shellWord(root + "/p" + std::to_string(i)) + " > /dev/null 2>&1 & ";
    cmd += "wait";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string bindir = envOr("ZEBLON_INSTALL_BINDIR", "bin");
    std::string libexec = envOr("ZEBLON_INSTALL_LIBEXECDIR", "libexec/zeblon");
    for (int i = 0; i < kPrefixes; i++) {
        std::string prefix = root + "/p" + std::to_string(i);
        std::string launcher = (bindir[0] == '/' ? bindir : prefix + "/" + bindir) + "/zeblon";
        std::ifstream in(launcher);
        ASSERT_TRUE(in.good()) << launcher;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string game = (libexec[0] == '/' ? libexec : prefix + "/" + libexec) + "/zeblon";
        EXPECT_NE(text.find("game='" + game + "'"), std::string::npos) << launcher;
    }
    removeTree(root);
}

}  // namespace
