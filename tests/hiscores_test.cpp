// hiscores_test.cpp -- scrambling, the hiscore table and its file, the save game, and the
// crash-safe replacement of both files
#include <gtest/gtest.h>

#include <cstring>
#include <sys/file.h>
#include <set>
#include <string>

#include "debug.h"
#include "hiscores.h"
#include "main.h"
#include "menu_testkit.h"
#include "zeblon_config.h"

using namespace menukit;

static const char *kHiscoreFile = "./hiscores.dat";
static const char *kSaveFile = "./savegame.dat";

// ---- scrambling ----

TEST(Scramble, RoundTripsAnyBuffer) {
    const Bytes cases[] = {
        {},
        {0},
        {0xFF, 0x00, 0xFF},
        Bytes(160, 0),
        {'Z', 'E', 'B', 'L', 'O', 'N', 0, 1, 2, 3, 250, 251},
    };
    for (const Bytes &plain : cases) {
        Bytes b = plain;
        codebuf(b.data(), (int)b.size(), kScrambleSeed);
        decodebuf(b.data(), (int)b.size(), kScrambleSeed);
        EXPECT_EQ(b, plain);
    }
}

TEST(Scramble, ZerosBecomeCopiesOfTheSeed) {
    Bytes b(160, 0);
    codebuf(b.data(), 160, kScrambleSeed);
    EXPECT_EQ(b, Bytes(160, (unsigned char)kScrambleSeed));
}

TEST(Scramble, ZeroOrNegativeLengthLeavesTheBuffer) {
    Bytes b = {1, 2, 3};
    codebuf(b.data(), 0, kScrambleSeed);
    decodebuf(b.data(), -4, kScrambleSeed);
    EXPECT_EQ(b, (Bytes{1, 2, 3}));
}

TEST(Scramble, OneDamagedByteSpoilsItselfAndTheNext) {
    Bytes plain(160);
    for (int i = 0; i < 160; i++) plain[i] = (unsigned char)(i * 7 + 3);
    for (int at : {0, 1, 80, 158, 159}) {
        Bytes b = plain;
        codebuf(b.data(), 160, kScrambleSeed);
        b[at] ^= 0x24;
        decodebuf(b.data(), 160, kScrambleSeed);
        std::set<int> changed;
        for (int i = 0; i < 160; i++)
            if (b[i] != plain[i]) changed.insert(i);
        std::set<int> expected = {at};
        if (at + 1 < 160) expected.insert(at + 1);
        EXPECT_EQ(changed, expected) << "damaged byte " << at;
    }
}

TEST(Paths, FilenameReusesOneBuffer) {
    const char *a = filename(nullptr, "hiscores", "dat");
    EXPECT_STREQ(a, "./hiscores.dat");
    const char *b = filename("cfg", "zeblon", "cfg");
    EXPECT_EQ(a, b);
    EXPECT_STREQ(b, "./cfg/zeblon.cfg");
}

// ---- the table ----

class Hiscores : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        clearCheats();
        seedGameRandom(1234);
    }
    static bool isDefaultName(const char *n) {
        for (int k = 0; k < kDefaultNameCount; k++)
            if (strcmp(n, score_names[k]) == 0) return true;
        return false;
    }
    // Stores a table of player rows with the given scores (best first) as the file.
    static void storePlayerTable(const int *scores) {
        for (int p = 0; p < kHiscoreCount; p++) {
            memset(hiscores[p].name, 0, 9);
            snprintf(hiscores[p].name, 9, "P%d", p);
            hiscores[p].kind = 0;
            hiscores[p].score = scores[p];
        }
        saveBuffer();
    }
    static void expectCheaterTable() {
        for (int p = 0; p < kHiscoreCount; p++) {
            EXPECT_STREQ(hiscores[p].name, "CHEATER") << p;
            EXPECT_EQ(hiscores[p].kind, 2) << p;
            EXPECT_EQ((unsigned)hiscores[p].score, kPlausibleScoreLimit) << p;
        }
    }
};

TEST_F(Hiscores, ConstantsAreWhatTheGameNeeds) {
    std::set<std::string> names;
    for (int k = 0; k < kDefaultNameCount; k++) {
        std::string n = score_names[k];
        EXPECT_GE(n.size(), 3u) << n;
        EXPECT_LE(n.size(), 8u) << n;
        for (char c : n) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << n;
        names.insert(n);
    }
    EXPECT_EQ(names.size(), (size_t)kDefaultNameCount);
    EXPECT_EQ(strlen(kSkipLevelWord), 6u);
    EXPECT_FALSE(isDefaultName(kSkipLevelWord));
    EXPECT_GT(kPlausibleScoreLimit, 99999u);
    EXPECT_NE(kSaveFallbackMask, 0x0000);
    EXPECT_NE(kSaveFallbackMask, 0xFFFF);
    EXPECT_EQ(kSaveFallbackMask & ~0xFFFF, 0);
}

TEST_F(Hiscores, MissingFileGivesSortedDefaultRowsAndSavesThem) {
    loadHiscores();
    std::set<std::string> names;
    for (int p = 0; p < kHiscoreCount; p++) {
        EXPECT_EQ(hiscores[p].kind, 1);
        EXPECT_GE(hiscores[p].score, 1000 - 100 * p);
        EXPECT_LE(hiscores[p].score, 1099 - 100 * p);
        EXPECT_TRUE(isDefaultName(hiscores[p].name)) << hiscores[p].name;
        names.insert(hiscores[p].name);
    }
    EXPECT_EQ(names.size(), (size_t)kHiscoreCount) << "a name drawn twice";
    Bytes file = readFile(kHiscoreFile);
    ASSERT_EQ(file.size(), 160u);
    decodebuf(file.data(), 160, kScrambleSeed);
    unsigned char plain[160];
    hiscoresToBytes(plain);
    EXPECT_EQ(memcmp(file.data(), plain, 160), 0);
}

TEST_F(Hiscores, FileLayoutIsLittleEndianRecordsOfSixteenBytes) {
    int scores[10] = {70000, 9000, 800, 700, 600, 500, 400, 300, 258, 1};
    storePlayerTable(scores);
    Bytes file = readFile(kHiscoreFile);
    ASSERT_EQ(file.size(), 160u);
    decodebuf(file.data(), 160, kScrambleSeed);
    EXPECT_EQ(std::string((char *)file.data(), 2), "P0");
    EXPECT_EQ(file[2], 0);
    EXPECT_EQ(file[9], 0);  // kind: entered by a player
    EXPECT_EQ(file[12] | file[13] << 8 | file[14] << 16 | file[15] << 24, 70000);
    EXPECT_EQ(file[8 * 16 + 12], 2);  // 258 = 0x0102
    EXPECT_EQ(file[8 * 16 + 13], 1);
}

TEST_F(Hiscores, PlayerRowsKeepTheirNamesDefaultRowsDrawAgain) {
    loadHiscores();
    // Place 0 entered by a player; the other nine stay default rows.
    saveHiscores(5000, "BOB");
    std::string defaultsBefore;
    for (int p = 1; p < kHiscoreCount; p++) defaultsBefore += std::string(hiscores[p].name) + ",";
    bool redrawn = false;
    for (int start = 0; start < 5 && !redrawn; start++) {
        seedGameRandom(777 + start);
        loadHiscores();
        EXPECT_STREQ(hiscores[0].name, "BOB");
        EXPECT_EQ(hiscores[0].kind, 0);
        std::string defaultsAfter;
        for (int p = 1; p < kHiscoreCount; p++) {
            EXPECT_TRUE(isDefaultName(hiscores[p].name));
            defaultsAfter += std::string(hiscores[p].name) + ",";
        }
        redrawn = defaultsAfter != defaultsBefore;
    }
    EXPECT_TRUE(redrawn) << "default names never changed between starts";
}

TEST_F(Hiscores, InsertionPlacesAndEqualScoresGoBelow) {
    struct Case { int score; int place; };
    const Case cases[] = {
        {99999, 0},  // above all
        {1000, 1},   // equal to the best: below it
        {999, 1},
        {600, 5},    // equal to place 4
        {101, 9},    // below all but the last
        {100, 9},    // equal to the last: still overwrites place 9
        {5, 9},      // below everything: place 9 is always overwritten
    };
    const int table[10] = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};
    for (const Case &c : cases) {
        storePlayerTable(table);
        int place = saveHiscores(c.score, "NEW");
        EXPECT_EQ(place, c.place) << c.score;
        EXPECT_STREQ(hiscores[place].name, "NEW");
        EXPECT_EQ(hiscores[place].kind, 0);
        for (int p = 1; p < kHiscoreCount; p++)
            EXPECT_GE(hiscores[p - 1].score, hiscores[p].score) << c.score;
        // Rows above the new one are untouched, rows below moved down by one.
        for (int p = 0; p < place; p++) EXPECT_EQ(hiscores[p].score, table[p]);
        for (int p = place + 1; p < kHiscoreCount; p++) EXPECT_EQ(hiscores[p].score, table[p - 1]);
        // And the file holds the new table.
        Hiscore mem[kHiscoreCount];
        memcpy(mem, hiscores, sizeof(mem));
        loadHiscores();
        EXPECT_EQ(memcmp(mem, hiscores, sizeof(mem)), 0);
    }
}

TEST_F(Hiscores, LongNamesAreCutToEightCharacters) {
    loadHiscores();
    int p = saveHiscores(3000, "ABCDEFGHIJK");
    EXPECT_STREQ(hiscores[p].name, "ABCDEFGH");
    EXPECT_EQ(hiscores[p].name[8], 0);
}

TEST_F(Hiscores, EditedOrDamagedFilesBecomeCheaterRows) {
    const int table[10] = {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000, 500};
    struct Damage { const char *what; int offset; int plainValue; };
    // plainValue: the value the decoded byte is made to hold (the stored byte is re-scrambled).
    const Damage cases[] = {
        {"byte 8 of a name", 3 * 16 + 8, 'X'},
        {"kind above 2", 5 * 16 + 9, 3},
        {"score above the limit", 9 * 16 + 14, 0x7F},
        {"negative score", 0 * 16 + 15, 0x80},
    };
    for (const Damage &d : cases) {
        storePlayerTable(table);
        Bytes file = readFile(kHiscoreFile);
        decodebuf(file.data(), 160, kScrambleSeed);
        file[d.offset] = (unsigned char)d.plainValue;
        codebuf(file.data(), 160, kScrambleSeed);
        writeFile(kHiscoreFile, file);
        loadHiscores();
        SCOPED_TRACE(d.what);
        expectCheaterTable();
        // The rejected table is stored at once and loads as itself.
        loadHiscores();
        expectCheaterTable();
    }
}

TEST_F(Hiscores, ScoreExactlyAtTheLimitIsAccepted) {
    int table[10] = {(int)kPlausibleScoreLimit, 900, 800, 700, 600, 500, 400, 300, 200, 100};
    storePlayerTable(table);
    loadHiscores();
    EXPECT_STREQ(hiscores[0].name, "P0");
    EXPECT_EQ(hiscores[0].kind, 0);
}

TEST_F(Hiscores, OneEditedNameByteChangesTheNameAndTheNextByteOnly) {
    const int table[10] = {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000, 500};
    storePlayerTable(table);
    Bytes file = readFile(kHiscoreFile);
    file[2 * 16 + 0] ^= 0x03;  // first letter of place 2, "P2"
    writeFile(kHiscoreFile, file);
    loadHiscores();
    EXPECT_EQ(hiscores[2].name[0], 'P' ^ 0x03);
    EXPECT_EQ(hiscores[2].name[1], '2' ^ 0x03);
    EXPECT_EQ(hiscores[2].score, 7000);
    EXPECT_STREQ(hiscores[3].name, "P3");
}

TEST_F(Hiscores, ShortOrEmptyFilesNeverCrashAndLeaveAValidTable) {
    const int table[10] = {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000, 500};
    for (int length : {0, 1, 15, 16, 100, 159}) {
        storePlayerTable(table);
        Bytes file = readFile(kHiscoreFile);
        file.resize(length);
        writeFile(kHiscoreFile, file);
        loadHiscores();
        for (int p = 0; p < kHiscoreCount; p++) {
            EXPECT_EQ(hiscores[p].name[8], 0) << length;
            EXPECT_LE(hiscores[p].kind, 2) << length;
            EXPECT_LE((unsigned)hiscores[p].score, kPlausibleScoreLimit) << length;
        }
    }
}

TEST_F(Hiscores, EmptyFileUnderAFreshTableIsRejected) {
    // The bytes a short file does not cover keep the table's plain bytes and are unscrambled
    // with the rest; for the fresh table that decodes to an implausible first score.
    writeFile(kHiscoreFile, Bytes());
    loadHiscores();
    expectCheaterTable();
}

TEST_F(Hiscores, SkipLevelWordUnlocksSkippingNowAndAtEveryStart) {
    loadHiscores();
    EXPECT_EQ(cheatStruct[CHEAT_SKIP_OFFER], 0);
    saveHiscores(4000, kSkipLevelWord);
    EXPECT_EQ(cheatStruct[CHEAT_SKIP_OFFER], 1);
    cheatStruct[CHEAT_SKIP_OFFER] = 0;  // a new run of the game loop clears the cheat flags
    loadHiscores();
    EXPECT_EQ(cheatStruct[CHEAT_SKIP_OFFER], 1);
}

TEST_F(Hiscores, ResetStoresNewDefaultRows) {
    const int table[10] = {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000, 500};
    storePlayerTable(table);
    resetHiscores();
    for (int p = 0; p < kHiscoreCount; p++) {
        EXPECT_EQ(hiscores[p].kind, 1);
        EXPECT_TRUE(isDefaultName(hiscores[p].name));
    }
    int best = hiscores[0].score;
    loadHiscores();
    EXPECT_EQ(hiscores[0].score, best);
    EXPECT_EQ(hiscores[0].kind, 1);
}

// ---- the save game ----

class SaveGame : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        seedGameRandom(99);
        saved = 0;
    }
    static void saveAfterCompleting(int completed) {
        level = completed + 1;
        saveGame();
    }
};

TEST_F(SaveGame, StoresTheLevelJustCompleted) {
    for (int completed : {1, 2, 17, 33, 34}) {
        saveAfterCompleting(completed);
        EXPECT_EQ(saved, completed);
        EXPECT_EQ(loadGame(), completed);
        Bytes b = readFile(kSaveFile);
        ASSERT_EQ(b.size(), 4u);
        EXPECT_EQ(b[1] ^ b[2], completed);
        EXPECT_EQ(b[3] ^ b[0], completed);
        int m = b[0] * 256 + b[2];
        EXPECT_NE(m, 0x0000);
        EXPECT_NE(m, 0xFFFF);
    }
}

TEST_F(SaveGame, TwoSavesOfOneLevelDifferButBothLoad) {
    saveAfterCompleting(12);
    Bytes first = readFile(kSaveFile);
    saveAfterCompleting(12);
    Bytes second = readFile(kSaveFile);
    EXPECT_NE(first, second);
    EXPECT_EQ(loadGame(), 12);
    writeFile(kSaveFile, first);
    EXPECT_EQ(loadGame(), 12);
}

TEST_F(SaveGame, BlankDamagedAndEditedFilesReadAsNoSave) {
    struct Case { const char *what; Bytes bytes; int expected; };
    // A valid file for level 5 under the mask 0x1234: 12, 5^34, 34, 5^12.
    const Case cases[] = {
        {"valid", {0x12, 0x05 ^ 0x34, 0x34, 0x05 ^ 0x12}, 5},
        {"four zeros", {0, 0, 0, 0}, 0},
        {"four 0xFF", {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"byte 1 edited", {0x12, 0x06 ^ 0x34, 0x34, 0x05 ^ 0x12}, 0},
        {"bytes 1 and 3 edited alike", {0x12, 0x09 ^ 0x34, 0x34, 0x09 ^ 0x12}, 9},
        {"consistent but level 35", {0x12, 35 ^ 0x34, 0x34, 35 ^ 0x12}, 0},
        {"consistent but level 0", {0x12, 0x34, 0x34, 0x12}, 0},
        {"mask 0xFFFF", {0xFF, 0x05 ^ 0xFF, 0xFF, 0x05 ^ 0xFF}, 0},
        {"three bytes", {0x12, 0x05 ^ 0x34, 0x34}, 0},
        {"empty", {}, 0},
        {"longer file", {0x12, 0x05 ^ 0x34, 0x34, 0x05 ^ 0x12, 0x77}, 5},
    };
    for (const Case &c : cases) {
        writeFile(kSaveFile, c.bytes);
        EXPECT_EQ(loadGame(), c.expected) << c.what;
    }
    remove(kSaveFile);
    EXPECT_EQ(loadGame(), 0) << "no file";
}

// ---- crash-safe writes ----

class AtomicWrites : public TempDirTest {};

TEST_F(AtomicWrites, InterruptedHiscoreSaveLeavesTheOldFile) {
    seedGameRandom(5);
    loadHiscores();
    saveHiscores(4242, "OLD");
    Bytes before = readFile(kHiscoreFile);
    ASSERT_EQ(before.size(), 160u);
    for (Interrupt how : {kKilled, kWriteFails}) {
        int status = runWithFileLimit(how, 50, [] { saveHiscores(9999, "NEW"); });
        if (how == kKilled) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        }
        EXPECT_EQ(readFile(kHiscoreFile), before);
        loadHiscores();
        EXPECT_STREQ(hiscores[0].name, "OLD");
        // A failed write cleans up after itself; a killed one leaves its temporary file,
        // which the next save removes.
        if (how == kWriteFails) {
            EXPECT_EQ(temporariesIn("."), 0);
        }
    }
    saveHiscores(9999, "NEW");
    EXPECT_EQ(temporariesIn("."), 0);
    loadHiscores();
    EXPECT_STREQ(hiscores[0].name, "NEW");
    EXPECT_STREQ(hiscores[1].name, "OLD");
}

TEST_F(AtomicWrites, InterruptedSaveGameLeavesTheOldFile) {
    level = 8;
    saveGame();
    Bytes before = readFile(kSaveFile);
    for (Interrupt how : {kKilled, kWriteFails}) {
        // Limit 0: not a single byte of the new file can be written.
        int status = runWithFileLimit(how, 0, [] {
            level = 20;
            saveGame();
            _exit(saved == 19 ? 0 : 3);  // kept in memory even though the file failed
        });
        if (how == kWriteFails) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(readFile(kSaveFile), before);
        EXPECT_EQ(loadGame(), 7);
    }
}

TEST_F(AtomicWrites, SuccessfulWriteLeavesNoTemporaryFile) {
    loadHiscores();
    level = 3;
    saveGame();
    EXPECT_TRUE(fileExists(kHiscoreFile));
    EXPECT_TRUE(fileExists(kSaveFile));
    EXPECT_EQ(temporariesIn("."), 0);
}

// The browser keeps our files only when told after each save: the hook must follow every
// save of each of the three files, and no save that did not happen.
static int filesSavedSeen = 0;
static void countSavedFile() { filesSavedSeen++; }

TEST_F(AtomicWrites, TheSavedFileHookFollowsEverySaveAndNoRefusedOne) {
    fileSavedHook = countSavedFile;
    filesSavedSeen = 0;
    seedGameRandom(12);
    loadHiscores();                    // no file yet: default rows, saved
    EXPECT_EQ(filesSavedSeen, 1);
    saveHiscores(4242, "ANN");
    EXPECT_EQ(filesSavedSeen, 2);
    level = 5;
    saveGame();
    EXPECT_EQ(filesSavedSeen, 3);
    dumpConfig();
    EXPECT_EQ(filesSavedSeen, 4);
    // A folder that is gone takes no file: nothing saved, nothing to keep.
    for (const char *file : {kHiscoreFile, kSaveFile, "./zeblon.cfg"})
        ASSERT_EQ(unlink(file), 0) << file;
    unlink("./zeblon.log");
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    saveHiscores(5555, "BOB");
    saveGame();
    dumpConfig();
    EXPECT_EQ(filesSavedSeen, 4);
    fileSavedHook = nullptr;
}

TEST_F(AtomicWrites, UnwritableFolderKeepsEverythingInMemory) {
    // A working folder that no longer exists cannot take new files, even for root.
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    seedGameRandom(8);
    loadHiscores();
    EXPECT_EQ(hiscores[0].kind, 1);
    int place = saveHiscores(5555, "ANN");
    EXPECT_EQ(place, 0);
    EXPECT_STREQ(hiscores[0].name, "ANN");
    level = 11;
    saveGame();
    EXPECT_EQ(saved, 10);
    EXPECT_EQ(loadGame(), 0);
}

// A file the player made read-only could never be opened for writing in place; replacing
// it by a rename would get round that, so it is left alone (the new values live in memory).
TEST_F(AtomicWrites, ReadOnlyFilesAreLeftAlone) {
    seedGameRandom(9);
    loadHiscores();
    saveHiscores(4242, "OLD");
    level = 8;
    saveGame();
    dumpConfig();
    const char *files[] = {kHiscoreFile, kSaveFile, "./zeblon.cfg"};
    Bytes before[3];
    for (int i = 0; i < 3; i++) {
        before[i] = readFile(files[i]);
        ASSERT_FALSE(before[i].empty()) << files[i];
        ASSERT_EQ(chmod(files[i], 0444), 0);
    }
    // The folder stays writable for anyone; only the files are read-only. Root may write
    // anything, so the saves run in a child with an ordinary user's rights.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        saveHiscores(9999, "NEW");
        level = 20;
        saveGame();
        _mus_volume_100_ = 5;
        dumpConfig();
        _exit(saved == 19 && strcmp(hiscores[0].name, "NEW") == 0 ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_NE(WEXITSTATUS(status), 2) << "could not take an ordinary user's rights";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the new values are kept in memory";
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(readFile(files[i]), before[i]) << files[i];
    }
    EXPECT_EQ(temporariesIn("."), 0);
}

static bool isLink(const char *path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

static mode_t permissionBits(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 ? (st.st_mode & 07777) : (mode_t)-1;
}

static ino_t inodeOf(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 ? st.st_ino : 0;
}

// Our three files kept elsewhere through links: a relative link, an absolute one and a chain
// of two. Each save replaces the file the link points to, in that file's folder, and the
// links stay links.
TEST_F(AtomicWrites, SymbolicLinksAreWrittenThroughToTheirTargets) {
    ASSERT_EQ(mkdir("real", 0755), 0);
    ASSERT_EQ(symlink("real/scores", "hiscores.dat"), 0);
    ASSERT_EQ(symlink((dir + "/real/save").c_str(), "savegame.dat"), 0);
    ASSERT_EQ(symlink("cfg-link", "zeblon.cfg"), 0);
    ASSERT_EQ(symlink("real/settings", "cfg-link"), 0);
    seedGameRandom(3);
    loadHiscores();  // no file behind the link yet: the defaults are saved through it
    saveHiscores(4321, "LINKED");
    level = 13;
    saveGame();
    _mus_volume_100_ = 33;
    dumpConfig();
    _mus_volume_100_ = 80;
    for (const char *link : {"hiscores.dat", "savegame.dat", "zeblon.cfg", "cfg-link"}) {
        EXPECT_TRUE(isLink(link)) << link;
    }
    EXPECT_EQ(readFile("real/scores").size(), 160u);
    EXPECT_EQ(readFile("real/save").size(), 4u);
    EXPECT_NE(readFile("real/settings").size(), 0u);
    loadHiscores();
    EXPECT_STREQ(hiscores[0].name, "LINKED");
    EXPECT_EQ(loadGame(), 12);
    loadConfig();
    EXPECT_EQ(_mus_volume_100_, 33);
    // Saved again over existing targets: still through the links, no temporary file anywhere.
    level = 21;
    saveGame();
    EXPECT_TRUE(isLink("savegame.dat"));
    EXPECT_EQ(loadGame(), 20);
    EXPECT_EQ(temporariesIn("."), 0);
    EXPECT_EQ(temporariesIn("real"), 0);
}

TEST_F(AtomicWrites, TheOldFilesPermissionBitsAreKept) {
    seedGameRandom(4);
    loadHiscores();
    level = 5;
    saveGame();
    dumpConfig();
    struct Case {
        const char *file;
        mode_t bits;
    } cases[] = {{kHiscoreFile, 0600}, {kSaveFile, 0640}, {"./zeblon.cfg", 0604}};
    for (const Case &c : cases) ASSERT_EQ(chmod(c.file, c.bits), 0);
    saveHiscores(1234, "KEPT");
    level = 6;
    saveGame();
    dumpConfig();
    for (const Case &c : cases) {
        EXPECT_EQ(permissionBits(c.file), c.bits) << c.file;
    }
    EXPECT_EQ(loadGame(), 5);
}

// A folder the player may not write but files in it that he may: no temporary file can be
// made there, so each file is rewritten in place (the same file, flushed and synced) rather
// than the change being dropped. Root may write anything: the saves run as an ordinary user.
TEST_F(AtomicWrites, WritableFilesInAnUnwritableFolderAreRewrittenInPlace) {
    seedGameRandom(6);
    loadHiscores();
    saveHiscores(1111, "BEFORE");
    level = 4;
    saveGame();
    dumpConfig();
    const char *files[] = {kHiscoreFile, kSaveFile, "./zeblon.cfg"};
    ino_t inode[3];
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(chmod(files[i], 0666), 0);
        inode[i] = inodeOf(files[i]);
    }
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        if (access(".", W_OK) == 0) _exit(4);
        saveHiscores(9999, "INPLACE");
        level = 30;
        saveGame();
        _mus_volume_100_ = 7;
        dumpConfig();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_NE(WEXITSTATUS(status), 2) << "could not take an ordinary user's rights";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    loadHiscores();
    EXPECT_STREQ(hiscores[0].name, "INPLACE");
    EXPECT_STREQ(hiscores[1].name, "BEFORE");
    EXPECT_EQ(loadGame(), 29);
    loadConfig();
    EXPECT_EQ(_mus_volume_100_, 7);
    _mus_volume_100_ = 80;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(inodeOf(files[i]), inode[i]) << files[i] << " was replaced, not rewritten";
    }
}

// A save cut short by a crash leaves its temporary file; the next save of that file removes
// it. Only files with the saves' own naming pattern go: a player's "<file>.tmp" stays, a link
// at one of our names is not followed, and a temporary file another running save holds
// (locked) is left to it.
TEST_F(AtomicWrites, OnlyOurOwnStaleTemporaryFilesGo) {
    struct Case {
        const char *name;
        bool removed;
    } cases[] = {
        {"savegame.dat.zeblon-tmp-a1B2c3", true},   // left by a killed save
        {"savegame.dat.zeblon-tmp-Zz9999", true},
        {"savegame.dat.tmp", false},                // the player's, or an older program's
        {"savegame.dat.zeblon-tmp-abc", false},     // not six characters
        {"savegame.dat.zeblon-tmp-abc-de", false},  // not letters and digits
        {"other.dat.zeblon-tmp-a1B2c3", false},     // another file's
        {"hiscores.dat.zeblon-tmp-a1B2c3", false},  // another of our files: its own save sweeps it
    };
    for (const Case &c : cases) writeText(c.name, "old");
    writeText("victim", "keep me");
    ASSERT_EQ(symlink("victim", "savegame.dat.zeblon-tmp-LiNk00"), 0);
    writeText("savegame.dat.zeblon-tmp-Busy00", "in progress");
    FILE *busy = fopen("savegame.dat.zeblon-tmp-Busy00", "rb");
    ASSERT_NE(busy, nullptr);
    ASSERT_EQ(flock(fileno(busy), LOCK_EX), 0);
    level = 9;
    saveGame();
    EXPECT_EQ(loadGame(), 8);
    for (const Case &c : cases) {
        EXPECT_EQ(fileExists(c.name), !c.removed) << c.name;
    }
    EXPECT_TRUE(isLink("savegame.dat.zeblon-tmp-LiNk00"));
    EXPECT_EQ(readText("victim"), "keep me");
    EXPECT_EQ(readText("savegame.dat.zeblon-tmp-Busy00"), "in progress");
    fclose(busy);
    EXPECT_FALSE(fileExists(kHiscoreFile)) << "only leftovers go; nothing new is made";
}
