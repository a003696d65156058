// modcheck_test.cpp -- only modules our own check accepts reach the module library: every accepted
// signature loads as a ProTracker module, every other format and every damaged header field is
// refused for its own reason and loads as no module, and every module we build passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <cstdint>
#include <libmodplug/modplug.h>
#include <libmodplug/stdafx.h>
#include <libmodplug/sndfile.h>

#include "modcheck.h"
#include "sound.h"
#include "winqva.h"

namespace {

const int kModTypeMod = 1; // the library's type code of a ProTracker module

void putBE16(std::vector<unsigned char> &m, size_t at, int v)
{
    m[at] = (unsigned char)((v >> 8) & 0xff);
    m[at + 1] = (unsigned char)(v & 0xff);
}

// A small valid module: `channels` named by `signature`, two patterns played in order 0 1, one
// looping sample of 64 bytes and one one-shot sample of 32 bytes, each with a note.
std::vector<unsigned char> makeModule(const char *signature, int channels)
{
    const int patterns = 2, sample1 = 64, sample2 = 32;
    size_t patternBytes = (size_t)patterns * 64 * channels * 4;
    std::vector<unsigned char> m(1084 + patternBytes + sample1 + sample2, 0);
    memcpy(&m[0], "gate test", 9);
    memcpy(&m[20], "square", 6);
    putBE16(m, 20 + 22, sample1 / 2);
    m[20 + 25] = 64;
    putBE16(m, 20 + 26, 0);
    putBE16(m, 20 + 28, sample1 / 2);
    memcpy(&m[50], "click", 5);
    putBE16(m, 50 + 22, sample2 / 2);
    m[50 + 25] = 48;
    putBE16(m, 50 + 28, 1);
    for (int s = 2; s < 31; s++)
        putBE16(m, 20 + 30 * s + 28, 1); // unused: loop length 1 word, as trackers write
    m[950] = 2;
    m[951] = 127;
    m[952] = 0;
    m[953] = 1;
    memcpy(&m[1080], signature, 4);
    for (int p = 0; p < patterns; p++)
        for (int r = 0; r < 64; r += 8) {
            size_t at = 1084 + (size_t)p * 64 * channels * 4 + (size_t)r * channels * 4;
            m[at] = 0x01;     // period 0x1ac = 428, sample 1 or 2
            m[at + 1] = 0xac;
            m[at + 2] = (unsigned char)((p + 1) << 4);
        }
    size_t at = 1084 + patternBytes;
    for (int i = 0; i < sample1; i++)
        m[at + i] = (unsigned char)(i < sample1 / 2 ? 0x60 : 0xa0);
    for (int i = 0; i < sample2; i++)
        m[at + sample1 + i] = (unsigned char)(i * 7);
    return m;
}

std::string checkReason(const std::vector<unsigned char> &bytes)
{
    const char *reason = nullptr;
    int ok = checkModule(bytes.empty() ? nullptr : bytes.data(), (int)bytes.size(), &reason);
    if (ok)
        return "accepted";
    return reason ? reason : "(no reason)";
}

class Gate : public ::testing::Test {
protected:
    void SetUp() override
    {
        mpFrequency = 44100;
        mpChannels = 2;
    }
};

// ---- accepted formats --------------------------------------------------------------------------

TEST_F(Gate, EveryAcceptedSignatureLoadsAsAProTrackerModuleOfItsChannelCount)
{
    struct Case {
        const char *signature;
        int channels;
    } cases[] = {
        {"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"4CHN", 4}, {"6CHN", 6}, {"FLT8", 8},
        {"8CHN", 8}, {"10CH", 10}, {"24CH", 24}, {"32CH", 32}, {"16CN", 16}, {"32CN", 32},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> mod = makeModule(c.signature, c.channels);
        EXPECT_EQ(modSignatureChannels(&mod[1080]), c.channels) << c.signature;
        EXPECT_EQ(checkReason(mod), "accepted") << c.signature;
        ModPlugFile *m = MP_LoadMusic(mod.data(), (int)mod.size(), 0);
        ASSERT_NE(m, nullptr) << c.signature;
        EXPECT_EQ(ModPlug_GetModuleType(m), kModTypeMod) << c.signature;
        EXPECT_EQ(ModPlug_NumChannels(m), c.channels) << c.signature;
        EXPECT_STREQ(ModPlug_GetName(m), "gate test") << c.signature;
        MP_FreeMusic(m);
    }
}

// ---- refused signatures ------------------------------------------------------------------------

TEST_F(Gate, SignaturesTheLibraryKnowsButWeDoNotAreRefused)
{
    // Each of these the library would read (as another channel count, a 15-sample module, or
    // another tracker's variant); none is a format we ship.
    const char *const refused[] = {"M&K!", "N.T.", "CD81", "OKTA", "FLT6", "FLT9", "2CHN",
                                   "5CHN", "9CHN", "TDZ4", "09CH", "33CH", "99CH", "12CN",
                                   "m.k.", "    ", "\0\0\0\0"};
    for (const char *signature : refused) {
        std::vector<unsigned char> mod = makeModule("M.K.", 4);
        memcpy(&mod[1080], signature, 4);
        EXPECT_EQ(checkReason(mod), "no module signature at offset 1080") << signature;
        EXPECT_EQ(MP_LoadMusic(mod.data(), (int)mod.size(), 0), nullptr) << signature;
    }
}

// Whole files of other formats, each with its format's own signature, as the library detects
// them; the MIDI and patch readers are among those that crash on damaged files.
std::vector<unsigned char> bytesOf(const char *text, size_t size)
{
    std::vector<unsigned char> b(size, 0);
    memcpy(b.data(), text, strlen(text) < size ? strlen(text) : size);
    return b;
}

TEST_F(Gate, OtherFormatsAreRefusedWhateverTheirSize)
{
    struct Case {
        const char *format;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"MIDI", bytesOf("MThd\0\0\0\6\0\1\0\1\0\x60MTrk", 30)});
    cases.push_back({"patch", bytesOf("GF1PATCH110\0ID#000002\0", 30)});
    cases.push_back({"XM", bytesOf("Extended Module: x", 2000)});
    cases.push_back({"IT", bytesOf("IMPM", 2000)});
    cases.push_back({"ABC", bytesOf("X:1\nT:tune\nK:C\nCDEF|\n", 22)});
    std::vector<unsigned char> s3m(2000, 0);
    memcpy(&s3m[44], "SCRM", 4);
    s3m[28] = 0x1a;
    s3m[29] = 16;
    cases.push_back({"S3M", s3m});
    // A 15-sample module has no signature at all: the library reads it by guesswork.
    std::vector<unsigned char> old = makeModule("M.K.", 4);
    old.erase(old.begin() + 470, old.begin() + 470 + 16 * 30);
    cases.push_back({"15-sample module", old});
    cases.push_back({"empty", {}});
    cases.push_back({"30 bytes of zero", std::vector<unsigned char>(30, 0)});
    for (const Case &c : cases) {
        EXPECT_NE(checkReason(c.bytes), "accepted") << c.format;
        EXPECT_EQ(MP_LoadMusic(c.bytes.empty() ? nullptr : c.bytes.data(), (int)c.bytes.size(), 0),
                  nullptr)
            << c.format;
    }
}

// ---- damaged header fields ---------------------------------------------------------------------

TEST_F(Gate, EachDamagedHeaderFieldIsRefusedForItsOwnReason)
{
    struct Case {
        const char *what;
        void (*damage)(std::vector<unsigned char> &m);
        const char *reason;
    } cases[] = {
        {"cut inside the header", [](std::vector<unsigned char> &m) { m.resize(1083); },
         "shorter than a module header"},
        {"song length 0", [](std::vector<unsigned char> &m) { m[950] = 0; },
         "song length outside 1-128"},
        {"song length 129", [](std::vector<unsigned char> &m) { m[950] = 129; },
         "song length outside 1-128"},
        {"order entry 128", [](std::vector<unsigned char> &m) { m[953] = 128; },
         "order table names a pattern above 127"},
        {"order entry 255 past the end", [](std::vector<unsigned char> &m) { m[1079] = 255; },
         "order table names a pattern above 127"},
        {"played entry names a pattern not in the file",
         [](std::vector<unsigned char> &m) { m[953] = 40; }, "patterns beyond the end of the file"},
        {"first sample longer than the file",
         [](std::vector<unsigned char> &m) { putBE16(m, 42, 0x4000); },
         "sample data beyond the end of the file"},
        {"file cut in the sample data", [](std::vector<unsigned char> &m) { m.resize(m.size() - 1); },
         "sample data beyond the end of the file"},
        {"no sample has data",
         [](std::vector<unsigned char> &m) {
             putBE16(m, 42, 0);
             putBE16(m, 48, 0);
             putBE16(m, 72, 0);
         },
         "no sample data"},
        // Samples under 4 bytes the library skips: a module of only such samples plays nothing.
        {"the only sample is one word long",
         [](std::vector<unsigned char> &m) {
             putBE16(m, 42, 1);
             putBE16(m, 48, 1);
             putBE16(m, 72, 0);
             m.resize(1084 + 2 * 64 * 16 + 2);
         },
         "no sample data"},
        // Nor does it read a sample that starts within 5 bytes of the file's end.
        {"the only sample is two words at the very end",
         [](std::vector<unsigned char> &m) {
             putBE16(m, 42, 2);
             putBE16(m, 48, 1);
             putBE16(m, 72, 0);
             m.resize(1084 + 2 * 64 * 16 + 4);
         },
         "no sample data"},
        {"volume 65", [](std::vector<unsigned char> &m) { m[45] = 65; }, "sample volume above 64"},
        {"loop runs past the sample", [](std::vector<unsigned char> &m) { putBE16(m, 46, 8); },
         "sample loop beyond the sample's end"},
        {"loop starts past the sample",
         [](std::vector<unsigned char> &m) { putBE16(m, 76, 40); },
         "sample loop beyond the sample's end"},
        {"packed sample data",
         [](std::vector<unsigned char> &m) { memcpy(&m[1084 + 2 * 64 * 16], "ADPCM", 5); },
         "packed sample data"},
        {"title spells the MIDI signature",
         [](std::vector<unsigned char> &m) { memcpy(&m[0], "MThd", 4); },
         "another format's signature in the title"},
        {"title spells the XM signature",
         [](std::vector<unsigned char> &m) { memcpy(&m[0], "Extended Module:", 16); },
         "another format's signature in the title"},
        {"title spells the patch signature",
         [](std::vector<unsigned char> &m) { memcpy(&m[0], "GF1PATCH110", 12); },
         "another format's signature in the title"},
        {"title starts like a 669 song",
         [](std::vector<unsigned char> &m) { memcpy(&m[0], "if only", 7); },
         "another format's signature in the title"},
        // The S3M and PTM signatures fall on the first sample's finetune.
        {"S3M signature at 44",
         [](std::vector<unsigned char> &m) { memcpy(&m[44], "SCRM", 4); },
         "sample volume above 64"},  // its "C" is the first sample's volume byte
        {"first sample name spells the STM tracker",
         [](std::vector<unsigned char> &m) { memcpy(&m[20], "!SCREAM!", 8); },
         "another format's signature in the title"},
        {"title and names read as a text-notation song",
         [](std::vector<unsigned char> &m) { memcpy(&m[0], "T: hi\nK:C\n", 10); },
         "reads as a text-notation song"},
        // A bare line feed is an empty line to that reader, not one that ends its scan.
        {"a tag, an empty line, then the key line",
         [](std::vector<unsigned char> &m) {
             memcpy(&m[0], "T:x", 3);
             memcpy(&m[20], "\n\nK:C\n", 6);
         },
         "reads as a text-notation song"},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> mod = makeModule("M.K.", 4);
        ASSERT_EQ(checkReason(mod), "accepted");
        c.damage(mod);
        EXPECT_EQ(checkReason(mod), c.reason) << c.what;
        EXPECT_EQ(MP_LoadMusic(mod.empty() ? nullptr : mod.data(), (int)mod.size(), 0), nullptr)
            << c.what;
    }
}

// What the library itself makes of a file, without our gate in front: 1 when it loads it.
// Only for the well-formed modules of the boundary rows below.
int libraryLoads(const std::vector<unsigned char> &m)
{
    ModPlugFile *f = ModPlug_Load(m.data(), (int)m.size());
    if (f)
        ModPlug_Unload(f);
    return f != nullptr;
}

// A module whose last sample starts `before` bytes before the file's end: the first sample of
// `first` bytes (0: none), then `last` bytes of sample, then `before - last` trailing bytes.
std::vector<unsigned char> moduleEndingIn(int first, int last, int before, const char *lastStarts)
{
    std::vector<unsigned char> m = makeModule("M.K.", 4);
    const size_t data = 1084 + 2 * 64 * 4 * 4;
    m.resize(data);
    putBE16(m, 42, first / 2);
    putBE16(m, 46, 0);
    putBE16(m, 48, first ? 1 : 0);
    putBE16(m, 72, last / 2);
    putBE16(m, 78, 1);
    m.insert(m.end(), (size_t)first, 0x40);
    std::vector<unsigned char> tail((size_t)before, 0x11);
    if (lastStarts)
        memcpy(tail.data(), lastStarts, strlen(lastStarts) < tail.size() ? strlen(lastStarts) : tail.size());
    m.insert(m.end(), tail.begin(), tail.end());
    return m;
}

// Where the sample data meets the file's end the gate must say what the library does: it
// stops reading samples at the first one that starts within 5 bytes of the end, and loads no
// module in which it read none. Each row is checked against the library itself, so a gate
// whose boundary moves by one byte either way fails here. "ADPCM" at a sample's start marks
// packed data, which the gate refuses wherever the five letters fit in the file.
TEST_F(Gate, TheSampleDataBoundaryIsTheLibrarysOwn)
{
    struct Case {
        const char *what;
        int first, last, before;
        const char *lastStarts;
        int libraryLoads;     // what the library itself answers, checked below
        const char *reason;   // the gate's answer
    } cases[] = {
        {"only sample starts 4 bytes before the end", 0, 4, 4, nullptr, 0, "no sample data"},
        {"only sample starts 5 bytes before the end", 0, 4, 5, nullptr, 0, "no sample data"},
        {"only sample starts 6 bytes before the end", 0, 4, 6, nullptr, 1, "accepted"},
        {"only sample of 6 bytes ends the file", 0, 6, 6, nullptr, 1, "accepted"},
        {"a sample, then one 5 bytes before the end", 64, 4, 5, nullptr, 1, "accepted"},
        {"a sample, then ADPCM 6 bytes before the end", 64, 6, 6, "ADPCM", 1, "packed sample data"},
        // The library would stop before it; the gate refuses the mark wherever it fits whole.
        {"a sample, then ADPCM 5 bytes before the end", 64, 4, 5, "ADPCM", 1, "packed sample data"},
        {"a sample, then ADPC 4 bytes before the end", 64, 4, 4, "ADPCM", 1, "accepted"},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> m = moduleEndingIn(c.first, c.last, c.before, c.lastStarts);
        EXPECT_EQ(libraryLoads(m), c.libraryLoads) << c.what;
        EXPECT_EQ(checkReason(m), c.reason) << c.what;
        if (c.libraryLoads == 0) {
            EXPECT_STRNE(c.reason, "accepted") << c.what << ": the gate may never take what the library refuses";
        }
    }
}

// The patterns a loaded module holds (its file handle is its CSoundFile, at offset 0), and
// the first byte the library plays of its first sample (where it took the samples to start).
int patternsHeld(ModPlugFile *f, int *firstSampleByte)
{
    const CSoundFile *song = reinterpret_cast<const CSoundFile *>(f);
    int n = 0;
    for (int i = 0; i < MAX_PATTERNS; i++)
        n += song->Patterns[i] != nullptr;
    *firstSampleByte = song->Ins[1].pSample ? (unsigned char)song->Ins[1].pSample[0] : -1;
    return n;
}

// What the library itself makes of a file without our gate: its number of patterns, or -1
// when it loads no module; and the first byte of its first sample.
int libraryPatterns(const std::vector<unsigned char> &m, int *firstSampleByte)
{
    ModPlugFile *f = ModPlug_Load(m.data(), (int)m.size());
    *firstSampleByte = -1;
    if (!f)
        return -1;
    int n = patternsHeld(f, firstSampleByte);
    ModPlug_Unload(f);
    return n;
}

// The pattern block is the library's own choice: all 128 entries count, played or not, so
// patterns stored beyond the song's end are read, unless the file's size fits only the played
// entries' block. Each row states what the library does with the file, checked against it.
// The finetune byte's high nibble is masked off by the library, so any finetune byte loads.
TEST_F(Gate, PatternsBeyondTheSongsEndAndFinetuneBytesAreTheLibrarysOwn)
{
    const size_t kPatternBlock = 64 * 4 * 4;  // one pattern of the 4-channel test module
    const size_t kAfterPatterns = 1084 + 2 * kPatternBlock;
    struct Case {
        const char *what;
        void (*make)(std::vector<unsigned char> &m, size_t block, size_t after);
        int libraryPatterns;  // what the library itself answers, checked below
        const char *reason;   // the gate's answer
    } cases[] = {
        {"an unplayed entry names pattern 5, stored after the played ones",
         [](std::vector<unsigned char> &m, size_t block, size_t after) {
             m[1000] = 5;
             m.insert(m.begin() + (long)after, 4 * block, 0);
         },
         6, "accepted"},
        {"an unplayed entry names pattern 5, only the played ones stored",
         [](std::vector<unsigned char> &m, size_t, size_t) { m[1000] = 5; }, 2, "accepted"},
        // All 128 entries count; the library reads pattern blocks while one more fits before
        // the file's end (the played two and one more here) and the samples from there on.
        {"the same with bytes after the samples",
         [](std::vector<unsigned char> &m, size_t, size_t) {
             m[1000] = 5;
             m.insert(m.end(), 100, 0x55);
         },
         3, "accepted"},
        {"a played entry names pattern 5, only two stored",
         [](std::vector<unsigned char> &m, size_t, size_t) {
             m[953] = 5;
             m.insert(m.end(), 100, 0x55);
         },
         3, "patterns beyond the end of the file"},  // loads, but the song would play silence
        {"an unplayed entry names pattern 3, the file fits four",
         [](std::vector<unsigned char> &m, size_t block, size_t after) {
             m[990] = 3;
             m.insert(m.begin() + (long)after, 2 * block, 0);
         },
         4, "accepted"},
        {"finetune byte 0x1f (finetune 15, high nibble set)",
         [](std::vector<unsigned char> &m, size_t, size_t) { m[44] = 0x1f; }, 2, "accepted"},
        {"finetune byte 0xf0", [](std::vector<unsigned char> &m, size_t, size_t) { m[74] = 0xf0; }, 2,
         "accepted"},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> m = makeModule("M.K.", 4);
        c.make(m, kPatternBlock, kAfterPatterns);
        int firstByte = -1;
        EXPECT_EQ(libraryPatterns(m, &firstByte), c.libraryPatterns) << c.what;
        if (c.libraryPatterns >= 0) {
            EXPECT_EQ(firstByte, 0x60) << c.what << ": the samples start after the patterns it read";
        }
        EXPECT_EQ(checkReason(m), c.reason) << c.what;
        ModPlugFile *loaded = MP_LoadMusic(m.data(), (int)m.size(), 0);
        EXPECT_EQ(loaded != nullptr, std::string(c.reason) == "accepted") << c.what;
        if (loaded) {
            EXPECT_EQ(patternsHeld(loaded, &firstByte), c.libraryPatterns) << c.what;
            MP_FreeMusic(loaded);
        }
    }
}

TEST_F(Gate, ModuleWithTrailingBytesAndTrackerConventionsIsAccepted)
{
    // Bytes after the last sample, a title of 20 characters and an 8-channel "M.K." whose size
    // happens to fit 8 channels (the library then reads it as 8 channels) all stay acceptable.
    std::vector<unsigned char> mod = makeModule("M.K.", 4);
    mod.insert(mod.end(), 100, 0x55);
    memcpy(&mod[0], "twenty characters!!!", 20);
    EXPECT_EQ(checkReason(mod), "accepted");
    std::vector<unsigned char> wide = makeModule("8CHN", 8);
    memcpy(&wide[1080], "M.K.", 4);
    EXPECT_EQ(checkReason(wide), "accepted");
    ModPlugFile *m = MP_LoadMusic(wide.data(), (int)wide.size(), 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ModPlug_NumChannels(m), 8);
    MP_FreeMusic(m);
}

// ---- our own modules, and the loaders' paths ---------------------------------------------------

std::string buildDir()
{
    const char *d = getenv("ZEBLON_BUILD_DIR");
    return d && *d ? d : ".";
}

TEST_F(Gate, EveryModuleWeBuildPasses)
{
    char start[4096];
    ASSERT_NE(getcwd(start, sizeof start), nullptr);
    ASSERT_EQ(chdir(buildDir().c_str()), 0);
    openArchives();
    for (int i = 0; i < MUSIC_COUNT; i++) {
        int size = 0;
        unsigned char *bytes = loadQVAFile(QVA_MUSIC, musix[i], "mod", &size);
        ASSERT_NE(bytes, nullptr) << musix[i];
        const char *reason = nullptr;
        EXPECT_EQ(checkModule(bytes, size, &reason), 1) << musix[i] << ": " << reason;
        free(bytes);
    }
    closeArchives();
    ASSERT_EQ(chdir(start), 0);
}

TEST_F(Gate, AHostileLooseModuleIsNoModuleAndTheArchivedOneIsNotTriedInstead)
{
    char start[4096];
    ASSERT_NE(getcwd(start, sizeof start), nullptr);
    char folder[] = "/tmp/zeblon-gate-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    std::string build = buildDir()[0] == '/' ? buildDir() : std::string(start) + "/" + buildDir();
    ASSERT_EQ(symlink((build + "/data").c_str(), "data"), 0);
    ASSERT_EQ(mkdir("music", 0755), 0);
    std::vector<unsigned char> midi = bytesOf("MThd\0\0\0\6\0\1\xff\xff\0\x60MTrk\xff\xff\xff\xff", 30);
    std::string path = std::string("music/") + musix[11] + ".mod";
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(midi.data(), 1, midi.size(), f);
    fclose(f);
    openArchives();
    EXPECT_EQ(loadMusic(11), nullptr) << "a loose file that is no module: no music";
    ModPlugFile *archived = loadMusic(10);
    EXPECT_NE(archived, nullptr) << "the other modules still come from the archive";
    stopMusic(archived);
    closeArchives();
    ASSERT_EQ(chdir(start), 0);
    EXPECT_EQ(system((std::string("rm -rf ") + folder).c_str()), 0);
}

} // namespace
