// config_test.cpp -- the settings file: the exact text written, and the reader's edge cases
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hiscores.h"
#include "keyhelper_sdl2.h"
#include "gfx_sdl2.h"
#include "main.h"
#include "menu_testkit.h"
#include "sound.h"
#include "zeblon_config.h"

using namespace menukit;

static const char *kCfgFile = "./zeblon.cfg";

// The order of the lines is part of the expectation. The last number packs two settings: screen 0
// plus 16 times scaling method 1 gives 16.
static const char *kFreshFile =
    "mus_volume=80\n"
    "sfx_volume=60\n"
    "j_jump=0\n"
    "j_pause=3\n"
    "j_start=7\n"
    "j_up=1\n"
    "j_down=4\n"
    "j_left=8\n"
    "j_right=2\n"
    "k_jump=44\n"
    "k_start=40\n"
    "k_up=82\n"
    "k_down=81\n"
    "k_left=80\n"
    "k_right=79\n"
    "mpFlagsOVERSAMPLING=1\n"
    "mpResamplingMode=1\n"
    "mpFlagsNOISE_REDUCTION=1\n"
    "mpFlagsREVERB=0\n"
    "mpReverbDepth=0\n"
    "mpReverbDelay=0\n"
    "mpFlagsMEGABASS=0\n"
    "mpBassAmount=0\n"
    "mpBassRange=0\n"
    "mpFlagsSURROUND=0\n"
    "mpSurroundDepth=0\n"
    "mpSurroundDelay=0\n"
    "up2jump=0\n"
    "gfxsetting=16\n";

// The settings are globals that outlive a test, so SetUp puts them back once the temporary folder
// is ready. Tests then write a file, call the loaders and compare the globals.
class Config : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        resetSettings();
    }
    // The delays and the bass range are 0, below what the reader accepts, so an untouched value
    // differs from one read and raised. Calling this between a dump and a load makes sure that
    // changed values come back from the file.
    static void resetSettings() {
        resetDefaultControls();
        PAUSE_KEY = DEFAULT_PAUSE_KEY;
        mpFlags = MP_OVERSAMPLING | MP_NOISE_REDUCTION;
        mpResamplingMode = 1;
        mpReverbDepth = mpReverbDelay = mpBassAmount = mpBassRange = 0;
        mpSurroundDepth = mpSurroundDelay = 0;
        cfgUp2Jump = 0;
        _mus_volume_100_ = 80;
        _sfx_volume_100_ = 60;
        cfgScreen = 0;
        cfgScalingMethod = 1;
        cfgbpp = 16;
        ScalingMethod = 1;
    }
    void load(const std::string &text) {
        writeText(kCfgFile, text);
        loadConfig();
    }
};

TEST_F(Config, FreshInstallationWritesTheseExactBytes) {
    dumpConfig();
    EXPECT_EQ(readText(kCfgFile), kFreshFile);
}

// A fresh file does not come back unchanged: the written 0 lies below the range of three settings,
// which rise to 40, 10 and 5, while a depth of 0 is in range and stays.
TEST_F(Config, FreshFileReadsBackWithTheMinimaOfTheClampedRanges) {
    load(kFreshFile);
    EXPECT_EQ(mpReverbDelay, 40);
    EXPECT_EQ(mpBassRange, 10);
    EXPECT_EQ(mpSurroundDelay, 5);
    EXPECT_EQ(mpReverbDepth, 0);
    EXPECT_EQ(mpFlags, MP_OVERSAMPLING | MP_NOISE_REDUCTION);
    EXPECT_EQ(_mus_volume_100_, 80);
    EXPECT_EQ(JUMP_KEY, 44);
    EXPECT_EQ(START_BUTTON, 7);
}

// The settings table is what load and save walk: every row is written once, at a line start,
// and a value inside its range read back from the file is the value written.
TEST_F(Config, EverySettingsRowIsWrittenOnceAndReadsBack) {
    for (int k = 0; k < kSettings; k++) {
        // Flag rows can share one variable, so each adds its own bit instead of overwriting the
        // others. Volumes take 37, a value unlike either default, and the remaining rows their
        // upper limit.
        const Setting &s = settings[k];
        if (s.read == READ_FLAG_ON)
            *s.value |= s.other;
        else if (s.read == READ_VOLUME)
            *s.value = 37;
        else
            *s.value = s.hi;
    }
    int expected[kSettings];
    for (int k = 0; k < kSettings; k++)
        expected[k] = settings[k].read == READ_FLAG_ON ? (*settings[k].value & settings[k].other) : *settings[k].value;
    dumpConfig();
    std::string text = readText(kCfgFile);
    // The newline put before both key and text makes a key match at a line start, the first line
    // included. The second search starts one past the first match and must find nothing.
    for (int k = 0; k < kSettings; k++) {
        std::string line = std::string("\n") + settings[k].key;
        size_t first = ("\n" + text).find(line);
        EXPECT_NE(first, std::string::npos) << settings[k].key;
        EXPECT_EQ(("\n" + text).find(line, first + 1), std::string::npos) << settings[k].key << " twice";
    }
    resetSettings();
    mpFlags = 0;   // the flags can only be switched on by the file
    loadConfig();
    for (int k = 0; k < kSettings; k++) {
        int got = settings[k].read == READ_FLAG_ON ? (*settings[k].value & settings[k].other) : *settings[k].value;
        EXPECT_EQ(got, expected[k]) << settings[k].key;
    }
}

// Codes 97 and 122 are written as the letters a and z while 4 stays a number, and the reader turns
// both forms back into the same codes.
TEST_F(Config, ChangedSettingsRoundTrip) {
    _mus_volume_100_ = 35;
    _sfx_volume_100_ = 0;
    JUMP_KEY = 97;          // stored as the letter a
    START_KEY = 4;
    UP_KEY = 122;           // z
    JUMP_BUTTON = 2;
    LEFT_BUTTON = 16;
    mpFlags = MP_OVERSAMPLING | MP_NOISE_REDUCTION | MP_REVERB | MP_SURROUND;
    mpReverbDepth = 30;
    mpReverbDelay = 120;
    mpSurroundDelay = 20;
    cfgUp2Jump = 1;
    cfgScreen = 3;
    cfgScalingMethod = 4;
    dumpConfig();
    std::string text = readText(kCfgFile);
    EXPECT_NE(text.find("k_jump=a\n"), std::string::npos);
    EXPECT_NE(text.find("k_up=z\n"), std::string::npos);
    EXPECT_NE(text.find("k_start=4\n"), std::string::npos);
    resetSettings();
    loadConfig();
    loadGfxConfig();
    EXPECT_EQ(_mus_volume_100_, 35);
    EXPECT_EQ(_sfx_volume_100_, 0);
    EXPECT_EQ(JUMP_KEY, 97);
    EXPECT_EQ(START_KEY, 4);
    EXPECT_EQ(UP_KEY, 122);
    EXPECT_EQ(JUMP_BUTTON, 2);
    EXPECT_EQ(LEFT_BUTTON, 16);
    EXPECT_EQ(mpFlags, MP_OVERSAMPLING | MP_NOISE_REDUCTION | MP_REVERB | MP_SURROUND);
    EXPECT_EQ(mpReverbDepth, 30);
    EXPECT_EQ(mpReverbDelay, 120);
    EXPECT_EQ(mpSurroundDelay, 20);
    EXPECT_EQ(cfgUp2Jump, 1);
    EXPECT_EQ(cfgScreen, 3);
    EXPECT_EQ(cfgScalingMethod, 4);
}

// The packed number is screen + 16 * method, plus 8 for a depth of 24: 3 + 64 + 8 = 75. Without
// the 8 it is 67, and both read back as screen 3 and method 4. Likewise 33 = 1 + 2 * 16 gives
// screen 1 and method 2.
TEST_F(Config, PackedScreenSetting) {
    cfgScreen = 3;
    cfgScalingMethod = 4;
    cfgbpp = 24;
    dumpConfig();
    EXPECT_NE(readText(kCfgFile).find("gfxsetting=75\n"), std::string::npos);
    struct Case { const char *text; int screen, method; };
    const Case cases[] = {
        {"gfxsetting=75\n", 3, 4},     // the depth bit is written but not read
        {"gfxsetting=67\n", 3, 4},
        {"gfxsetting=2\n", 2, 0},
        {"gfxsetting=112\n", 0, 7},    // an unknown method is left to the options page
        {"gfxsetting=\n", 0, 0},       // no digits read as 0
        {"gfxsetting=33 gfxsetting=48\n", 1, 2}, // the first one counts
        {"xx gfxsetting=20", 4, 1},    // a number may end the file
        {"gfxsetting", 0, 1},          // key cut short: the method in force, screen 0
        {"", 0, 1},
    };
    for (const Case &c : cases) {
        writeText(kCfgFile, c.text);
        ScalingMethod = 1;
        loadGfxConfig();
        EXPECT_EQ(cfgScreen, c.screen) << c.text;
        EXPECT_EQ(cfgScalingMethod, c.method) << c.text;
    }
    remove(kCfgFile);
    // The last case left cfgScalingMethod at 1, so a result of 2 proves that the fallback takes
    // ScalingMethod and is neither a leftover nor a constant.
    ScalingMethod = 2;
    loadGfxConfig();
    EXPECT_EQ(cfgScalingMethod, 2) << "no file: the method in force";
    EXPECT_EQ(cfgScreen, 0);
}

// Numbers out of range are treated in different ways: a volume becomes 100 on either side, so -5
// does not give 0; the resampling mode becomes 1; depths, delays and the bass range move to the
// nearer limit. Flags are bits of one number: the fresh 3 plus 8 and 16 gives 27.
TEST_F(Config, ValuesAreRangeCheckedAsEachKeyDemands) {
    struct Case { const char *text; std::function<int()> get; int expected; };
    const Case cases[] = {
        {"mus_volume=-5\n", [] { return _mus_volume_100_; }, 100},
        {"mus_volume=0\n", [] { return _mus_volume_100_; }, 0},
        {"mus_volume=7\n", [] { return _mus_volume_100_; }, 7},
        {"mus_volume=101\n", [] { return _mus_volume_100_; }, 100},
        {"sfx_volume=75\n", [] { return _sfx_volume_100_; }, 75},
        {"sfx_volume=x\n", [] { return _sfx_volume_100_; }, 0},  // no digits: 0
        {"mpResamplingMode=3\n", [] { return mpResamplingMode; }, 3},
        {"mpResamplingMode=7\n", [] { return mpResamplingMode; }, 1},
        {"mpResamplingMode=-5\n", [] { return mpResamplingMode; }, 1},
        {"mpReverbDepth=-5\n", [] { return mpReverbDepth; }, 0},
        {"mpReverbDepth=175\n", [] { return mpReverbDepth; }, 100},
        {"mpReverbDelay=7\n", [] { return mpReverbDelay; }, 40},
        {"mpReverbDelay=75\n", [] { return mpReverbDelay; }, 75},
        {"mpBassRange=0\n", [] { return mpBassRange; }, 10},
        {"mpBassAmount=75\n", [] { return mpBassAmount; }, 75},
        {"mpSurroundDelay=75\n", [] { return mpSurroundDelay; }, 40},
        {"mpSurroundDepth=7\n", [] { return mpSurroundDepth; }, 7},
        {"up2jump=7\n", [] { return cfgUp2Jump; }, 1},
        {"up2jump=-5\n", [] { return cfgUp2Jump; }, 0},
        {"mpFlagsOVERSAMPLING=0\n", [] { return mpFlags; }, 3},   // flags only switch on
        {"mpFlagsREVERB=1\n", [] { return mpFlags; }, 7},
        {"mpFlagsMEGABASS=7\n", [] { return mpFlags; }, 3},       // only 1 switches on
        {"mpFlagsSURROUND=1\nmpFlagsMEGABASS=1\n", [] { return mpFlags; }, 27},
        {"mus_volume=99999999999999999999\n", [] { return _mus_volume_100_; }, 100},
    };
    for (const Case &c : cases) {
        resetSettings();
        // The extra line keeps the key away from the end of the file, where the scan stops early,
        // so short texts test the range and not the cut-off.
        load(std::string(c.text) + "# padding line\n");
        EXPECT_EQ(c.get(), c.expected) << c.text;
    }
}

// Negative codes differ by device: -1 keeps the default for both, but -7 is stored for a key while
// -5 is ignored for a button. A capital Z is neither a small letter nor a digit and gives 0.
TEST_F(Config, BindingsInLetterFormAndMinusOne) {
    struct Case { const char *text; int *global; int expected; };
    const Case cases[] = {
        {"k_jump=a\n", &JUMP_KEY, 97},
        {"k_left=z\n", &LEFT_KEY, 122},
        {"k_left=Z\n", &LEFT_KEY, 0},          // capitals are not the letter form
        {"k_start=-1\n", &START_KEY, 40},      // -1 keeps the default
        {"j_start=-1\n", &START_BUTTON, 7},
        {"j_start=-5\n", &START_BUTTON, 7},    // pad values below 0 are not applied
        {"j_start=0\n", &START_BUTTON, 0},
        {"j_pause=5\n", &PAUSE_BUTTON, 5},
        {"k_pause=9\n", &PAUSE_KEY, 43},       // the pause key is never read
        {"j_up=16\n", &UP_BUTTON, 16},
        {"k_down=-7\n", &DOWN_KEY, -7},
        {"k_jump=12 k_jump=13\n", &JUMP_KEY, 12}, // the first one counts
    };
    for (const Case &c : cases) {
        resetSettings();
        load(c.text);
        EXPECT_EQ(*c.global, c.expected) << c.text;
    }
}

// Keys are searched for in the text, not line by line, and a number ends at its first non-digit:
// 30junk gives 30, and j_jump is found right behind the 99. The dots supply the bytes a binding
// needs after its key.
TEST_F(Config, KeysAreFoundAnywhereInAnyOrder) {
    load("garbage k_right=30junk;mus_volume=15 mpReverbDelay=99j_jump=5\r\n\r\nup2jump=1 sfx_volume=40"
         "\nk_up=b....");
    EXPECT_EQ(RIGHT_KEY, 30);
    EXPECT_EQ(_mus_volume_100_, 15);
    EXPECT_EQ(mpReverbDelay, 99);
    EXPECT_EQ(JUMP_BUTTON, 5);
    EXPECT_EQ(cfgUp2Jump, 1);
    EXPECT_EQ(_sfx_volume_100_, 40);
    EXPECT_EQ(UP_KEY, 98);
}

// In the offset 11 case the text is 21 bytes long, so the last offset looked at is 10 and the key
// is missed; one letter less and a second newline keep the size and move the key to 10. In
// k_jump=5 a single byte follows the key, so the default 44 stays.
TEST_F(Config, TruncatedFilesAndTheEndOfTheScan) {
    struct Case { const char *text; std::function<int()> get; int expected; };
    const Case cases[] = {
        // A binding needs two more bytes after its key to be seen.
        {"k_jump=55", [] { return JUMP_KEY; }, 55},
        {"k_jump=5", [] { return JUMP_KEY; }, 44},
        {"j_jump=3\n", [] { return JUMP_BUTTON; }, 3},
        // Settings are only read in files of ten bytes or more, at offsets up to size - 11.
        {"up2jump=1", [] { return cfgUp2Jump; }, 0},
        {"up2jump=1\n", [] { return cfgUp2Jump; }, 1},
        {"mus_volume=4", [] { return _mus_volume_100_; }, 4},
        {"x mus_volume=4", [] { return _mus_volume_100_; }, 4},
        {"abcdefghij up2jump=1\n", [] { return cfgUp2Jump; }, 0},   // offset 11 > size - 11
        {"abcdefghi up2jump=1\n\n", [] { return cfgUp2Jump; }, 1}, // offset 10 = size - 11
        {"mus_volume=", [] { return _mus_volume_100_; }, 0},
        {"mus_volum", [] { return _mus_volume_100_; }, 80},
        {"sfx_volume=6", [] { return _sfx_volume_100_; }, 6},
    };
    for (const Case &c : cases) {
        resetSettings();
        load(c.text);
        EXPECT_EQ(c.get(), c.expected) << c.text;
    }
    // A fresh file cut at every length never crashes and never sets an out-of-range value.
    std::string full = kFreshFile;
    // The bound includes the full length. A volume cut after its first digit reads 8 or 6, still
    // in range; the reverb delay stays 0 until its line is read, then the written 0 is raised to
    // 40.
    for (size_t n = 0; n <= full.size(); n++) {
        resetSettings();
        load(full.substr(0, n));
        EXPECT_GE(_mus_volume_100_, 0);
        EXPECT_LE(_mus_volume_100_, 100);
        EXPECT_TRUE(mpReverbDelay == 0 || mpReverbDelay == 40) << n;
    }
}

TEST_F(Config, MissingEmptyOrUnreadableFileKeepsTheDefaults) {
    loadConfig();
    EXPECT_EQ(JUMP_KEY, 44);
    load("");
    EXPECT_EQ(_mus_volume_100_, 80);
    remove(kCfgFile);
    ASSERT_EQ(mkdir(kCfgFile, 0755), 0);  // a folder where the file should be
    loadConfig();
    loadGfxConfig();
    EXPECT_EQ(_mus_volume_100_, 80);
    EXPECT_EQ(cfgScalingMethod, 1);
    EXPECT_EQ(temporariesIn("."), 0);
}

TEST_F(Config, InterruptedWriteLeavesTheOldFile) {
    _mus_volume_100_ = 10;
    dumpConfig();
    std::string before = readText(kCfgFile);
    // The new volume belongs on the first line, within the 64 bytes allowed, so writing straight
    // into the old file would show. Both ways of failing must leave it byte for byte the same.
    for (Interrupt how : {kKilled, kWriteFails}) {
        runWithFileLimit(how, 64, [] {
            _mus_volume_100_ = 90;
            dumpConfig();
        });
        EXPECT_EQ(readText(kCfgFile), before);
    }
    resetSettings();
    loadConfig();
    EXPECT_EQ(_mus_volume_100_, 10);
}

TEST_F(Config, UnwritableFolderIsSkippedSilently) {
    // With the test's folder gone there is nowhere to create the file. The settings in memory must
    // survive the failed dump, and the load that follows finds no file and leaves 45 too.
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    _mus_volume_100_ = 45;
    dumpConfig();
    EXPECT_EQ(_mus_volume_100_, 45);
    loadConfig();
    EXPECT_EQ(_mus_volume_100_, 45);
}
