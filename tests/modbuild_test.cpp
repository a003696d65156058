// modbuild_test.cpp -- the game's music as built: every module of data/music.qva plays in
// libmodplug with the player's default settings for its stated length, without clipping or
// gaps, and the song compiler names the line of every mistake in a song text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "sound.h"
#include "winqva.h"

namespace {

const int kRate = 44100;           // frames per second the player renders at
const int kBufferBytes = 4096;     // one mixer buffer: 1024 stereo 16-bit frames
const int kLoudestVolume = 128;    // the highest master volume the game sets

// The build folder: ZEBLON_BUILD_DIR, else the folder the test started in (CTest starts it
// in the build folder), taken before any test moves into its own temporary folder.
const std::string kStartFolder = [] {
    char path[4096];
    return std::string(getcwd(path, sizeof path) ? path : ".");
}();

std::string buildDir()
{
    const char *d = getenv("ZEBLON_BUILD_DIR");
    return d && *d ? d : kStartFolder;
}

unsigned readLE32(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24);
}

std::vector<unsigned char> readFile(const std::string &path)
{
    std::vector<unsigned char> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return bytes;
}

// One entry of a resource archive, inflated; empty when the archive or entry is missing.
std::vector<unsigned char> archiveEntry(const std::string &archive, const std::string &name)
{
    std::vector<unsigned char> file = readFile(archive);
    std::vector<unsigned char> out;
    if (file.size() < 4 || memcmp(file.data(), "QVA", 3) != 0)
        return out;
    int count = file[3] + 1;
    for (int i = 0; i < count && 4 + 44 * (i + 1) <= (int)file.size(); i++) {
        const unsigned char *e = file.data() + 4 + 44 * i;
        char entry[32];
        memcpy(entry, e, 32);
        entry[31] = 0;
        if (name != entry)
            continue;
        unsigned offset = readLE32(e + 32), size = readLE32(e + 36), packed = readLE32(e + 40);
        if ((size_t)offset + packed > file.size())
            return out;
        out.resize(size);
        uLongf produced = size;
        if (uncompress(out.data(), &produced, file.data() + offset, packed) != Z_OK || produced != size)
            out.clear();
        return out;
    }
    return out;
}

// Positions of a module's order list before it starts over (the compiler writes a looping
// song's order as its first pass repeated; its first and last positions may be copies of
// their patterns, carrying the tempo and the jump back); the whole list for a song that
// plays once.
int firstPassPositions(const std::vector<unsigned char> &mod, bool loops)
{
    int length = mod[950];
    const unsigned char *order = mod.data() + 952;
    for (int p = 1; loops && p < length - 1; p++) {
        bool repeats = true;
        for (int i = 1; i + p < length - 1 && repeats; i++)
            repeats = order[i] == order[i + p];
        if (repeats && 2 * p <= length)
            return p;
    }
    return length;
}

struct Render {
    double passSeconds;   // until the order first starts over, or the end
    double endSeconds;    // until libmodplug reported the end (or the render limit)
    bool ended;
    int peak;             // largest absolute sample
    double quietestSecond; // RMS of the quietest whole second of the first pass, full scale 1
    double quietestAtRepeat; // RMS of the quietest 50 ms within 0.5 s of the repeat
    double tailPeak;      // peak of the last 50 ms before the end, full scale 1
    int seamStep;         // largest sample-to-sample step near the repeat (the buffer that
                          // crossed it, and 10 ms on either side)
    int songStep;         // largest sample-to-sample step anywhere else
    double cpuShare;      // CPU time / audio time while rendering the first pass
};

// Renders like the player's callback: the player's default settings, 4096-byte buffers.
Render renderModule(const std::vector<unsigned char> &mod, bool loops, double limitSeconds, const char *wavPath)
{
    mpChannels = 2; // as the opened device reports
    mpFrequency = kRate;
    ModPlugFile *m = MP_LoadMusic(mod.data(), (int)mod.size(), -1);
    EXPECT_NE(m, nullptr);
    Render r = {0, 0, false, 0, 1e9, 1e9, 0, 0, 0, 0};
    if (!m)
        return r;
    ModPlug_SetMasterVolume(m, kLoudestVolume);
    int passPositions = firstPassPositions(mod, loops);
    std::vector<short> all;
    all.reserve((size_t)(limitSeconds * kRate * 2));
    short buffer[kBufferBytes / 2];
    long passFrames = -1;
    clock_t started = clock();
    double cpuSeconds = 0;
    while ((double)all.size() / 2 < limitSeconds * kRate) {
        int got = ModPlug_Read(m, buffer, kBufferBytes);
        all.insert(all.end(), buffer, buffer + got / 2);
        if (passFrames < 0 && ModPlug_GetCurrentOrder(m) >= passPositions) {
            passFrames = (long)all.size() / 2;
            cpuSeconds = (double)(clock() - started) / CLOCKS_PER_SEC;
        }
        if (got < kBufferBytes) {
            r.ended = true;
            break;
        }
    }
    ModPlug_Unload(m);
    long frames = (long)all.size() / 2;
    if (passFrames < 0) {
        passFrames = frames;
        cpuSeconds = (double)(clock() - started) / CLOCKS_PER_SEC;
    }
    r.passSeconds = (double)passFrames / kRate;
    r.endSeconds = (double)frames / kRate;
    r.cpuShare = cpuSeconds / r.passSeconds;
    for (short s : all)
        r.peak = std::max(r.peak, std::abs((int)s));
    auto rms = [&](long from, long count) {
        double sum = 0;
        for (long i = 2 * from; i < 2 * (from + count); i++)
            sum += (double)all[i] * all[i];
        return std::sqrt(sum / (2.0 * count)) / 32768.0;
    };
    for (long s = 0; s + kRate <= passFrames; s += kRate)
        r.quietestSecond = std::min(r.quietestSecond, rms(s, kRate));
    const long window = kRate / 20;
    for (long s = passFrames - kRate / 2; s + window <= passFrames + kRate / 2 && s + window <= frames; s += window / 2)
        if (s >= 0)
            r.quietestAtRepeat = std::min(r.quietestAtRepeat, rms(s, window));
    for (long i = 2; i < frames * 2; i++) { // left and right alike
        int step = std::abs(all[i] - all[i - 2]);
        long at = i / 2;
        if (at >= passFrames - kBufferBytes / 4 - kRate / 100 && at <= passFrames + kRate / 100)
            r.seamStep = std::max(r.seamStep, step);
        else
            r.songStep = std::max(r.songStep, step);
    }
    for (long i = std::max(0L, frames - window) * 2; i < frames * 2; i++)
        r.tailPeak = std::max(r.tailPeak, std::abs((int)all[i]) / 32768.0);
    if (wavPath) {
        // Listening copies for the developer (ZEBLON_MUSIC_WAV_DIR): 44.1 kHz 16-bit stereo.
        FILE *w = fopen(wavPath, "wb");
        if (w) {
            unsigned data = (unsigned)frames * 4;
            unsigned char h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                   16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xac, 0, 0, 0x10, 0xb1, 2, 0,
                                   4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
            unsigned riff = data + 36;
            memcpy(h + 4, &riff, 4);
            memcpy(h + 40, &data, 4);
            fwrite(h, 1, 44, w);
            fwrite(all.data(), 2, all.size(), w);
            fclose(w);
        }
    }
    return r;
}

struct ModuleCase {
    int index;          // into musix
    bool loops;         // a world theme: at least 60 s, then it starts over
    double minSeconds, maxSeconds; // play time before it repeats or ends
};

inline void PrintTo(const ModuleCase &c, std::ostream *os) { *os << "module " << c.index; }
class BuiltModule : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(BuiltModule, PlaysForItsLengthWithoutClippingOrGaps)
{
    const ModuleCase &c = GetParam();
    std::string name = std::string(musix[c.index]) + ".mod";
    std::vector<unsigned char> mod = archiveEntry(buildDir() + "/data/music.qva", name);
    ASSERT_GT(mod.size(), 1084u) << name << " is missing from data/music.qva";
    const unsigned char *tag = mod.data() + 1080;
    ASSERT_TRUE(!memcmp(tag, "M.K.", 4) || !memcmp(tag, "6CHN", 4) || !memcmp(tag, "8CHN", 4)) << name;

    const char *wavDir = getenv("ZEBLON_MUSIC_WAV_DIR");
    std::string wav = wavDir ? std::string(wavDir) + "/" + musix[c.index] + ".wav" : "";
    Render r = renderModule(mod, c.loops, c.loops ? c.maxSeconds + 5 : 30, wavDir ? wav.c_str() : nullptr);

    EXPECT_GE(r.passSeconds, c.minSeconds) << name;
    EXPECT_LE(r.passSeconds, c.maxSeconds) << name;
    if (c.loops) {
        EXPECT_FALSE(r.ended) << name << " must go on after its first pass";
        // Every second of the tune and the seam where it starts over carry sound.
        EXPECT_GT(r.quietestSecond, 0.01) << name;
        EXPECT_GT(r.quietestAtRepeat, 0.005) << name << ": a gap where the tune starts over";
        EXPECT_LE(r.seamStep, r.songStep) << name << ": a click where the tune starts over";
    } else {
        EXPECT_TRUE(r.ended) << name << " must end so its screen can go on";
        EXPECT_NEAR(r.endSeconds, r.passSeconds, 0.1) << name;
        EXPECT_LT(r.tailPeak, 0.02) << name << " must have faded out when it stops";
    }
    // Headroom: at the game's loudest music volume a module stays 1 dB below full scale,
    // so the mix never clips and the effects on top keep room.
    EXPECT_LT(r.peak, 29204) << name;
    EXPECT_GT(r.peak, 6000) << name << " is too quiet";
    // The benchmark figure, reported, never asserted: CPU time per second of music.
    RecordProperty("cpu_percent_of_one_core", std::to_string(100.0 * r.cpuShare));
    printf("%s: %.1f s before it %s, peak %.1f dBFS, render cost %.2f %% of one core\n", name.c_str(),
           r.passSeconds, c.loops ? "repeats" : "ends", 20.0 * std::log10(r.peak / 32768.0), 100.0 * r.cpuShare);
}

INSTANTIATE_TEST_SUITE_P(Music, BuiltModule,
                         ::testing::Values(ModuleCase{0, true, 60, 120}, ModuleCase{1, true, 60, 120},
                                           ModuleCase{2, true, 60, 120}, ModuleCase{3, true, 60, 120},
                                           ModuleCase{4, true, 60, 120}, ModuleCase{5, true, 60, 120},
                                           ModuleCase{6, true, 60, 120}, ModuleCase{7, true, 60, 120},
                                           ModuleCase{8, true, 60, 120}, ModuleCase{9, true, 60, 120},
                                           ModuleCase{10, false, 3, 6}, ModuleCase{11, false, 2, 4}),
                         [](const ::testing::TestParamInfo<ModuleCase> &info) {
                             return "module" + std::to_string(info.param.index);
                         });   // the names the runs have always had

// The speed boost raises a level tune's tempo by half for ten seconds; a tune that starts
// over meanwhile must not drop back to its own tempo (only a real restart from position 0,
// as after a death, sets it again).
TEST(MusicArchive, SpeedUpLastsAcrossTheTunesRepeat)
{
    std::vector<unsigned char> mod = archiveEntry(buildDir() + "/data/music.qva", std::string(musix[1]) + ".mod");
    ASSERT_FALSE(mod.empty());
    mpChannels = 2;
    mpFrequency = kRate;
    ModPlugFile *m = MP_LoadMusic(mod.data(), (int)mod.size(), -1);
    ASSERT_NE(m, nullptr);
    short buffer[kBufferBytes / 2];
    ModPlug_Read(m, buffer, kBufferBytes);
    int own = MP_GetTempo(m);
    int fast = own * 3 / 2;
    MP_SetTempo(m, fast);
    int pass = firstPassPositions(mod, true);
    long buffers = 0;
    while (ModPlug_GetCurrentOrder(m) < pass + 1 && buffers < 200 * 44100 / 1024) {
        ASSERT_EQ(ModPlug_Read(m, buffer, kBufferBytes), kBufferBytes);
        buffers++;
    }
    EXPECT_EQ(ModPlug_GetCurrentOrder(m), pass + 1);
    EXPECT_EQ(MP_GetTempo(m), fast);
    ModPlug_Seek(m, 0);
    ModPlug_Read(m, buffer, kBufferBytes);
    EXPECT_EQ(MP_GetTempo(m), own) << "a restart from the top plays the tune's own tempo";
    ModPlug_Unload(m);
}

// The catalogue and the archive agree: each of the game's module names is an entry, and the
// display titles are the names after the index digit, written as words: lower-case letters
// with single spaces between them.
TEST(MusicArchive, HoldsEveryModuleOfTheCatalogue)
{
    for (int i = 0; i < MUSIC_COUNT; i++) {
        std::vector<unsigned char> mod = archiveEntry(buildDir() + "/data/music.qva", std::string(musix[i]) + ".mod");
        EXPECT_FALSE(mod.empty()) << musix[i];
    }
    EXPECT_STREQ(musix_titles[0], "hungry zeblon");
    for (int i = 0; i < MUSIC_TITLE_COUNT; i++) {
        EXPECT_EQ(musix[i][0], '0' + i);
        EXPECT_EQ(musix[i][1], '.');
        std::string title = musix_titles[i], joined;
        for (char c : title)
            if (c != ' ')
                joined += c;
        EXPECT_EQ(joined, musix[i] + 2) << title;
        ASSERT_FALSE(title.empty());
        EXPECT_NE(title.front(), ' ') << title;
        EXPECT_NE(title.back(), ' ') << title;
        EXPECT_EQ(title.find("  "), std::string::npos) << title;
        for (char c : title)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || c == ' ') << title;
    }
}

// The game's own loader finds every module in ./data/music.qva, and each is the song it is
// named after (the song's title is its name without the index digit).
TEST(MusicArchive, GameLoaderFindsEachModuleByItsName)
{
    ASSERT_EQ(chdir(buildDir().c_str()), 0);
    openArchives();
    mpChannels = 2;
    mpFrequency = kRate;
    for (int i = 0; i < MUSIC_COUNT; i++) {
        ModPlugFile *m = loadMusic(i);
        ASSERT_NE(m, nullptr) << musix[i];
        EXPECT_STREQ(ModPlug_GetName(m), musix[i] + 2);
        ModPlug_Unload(m); // never hooked: the device is not open here
    }
    closeArchives();
}

// ---- the song compiler --------------------------------------------------------------------

class SongCompiler : public ::testing::Test {
protected:
    char dir[64];
    void SetUp() override
    {
        strcpy(dir, "/tmp/modbuildXXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
    }
    void TearDown() override
    {
        if (chdir("/tmp") == 0) {
            EXPECT_EQ(system((std::string("rm -rf '") + dir + "'").c_str()), 0);
        }
    }
    // Writes the song text, runs the compiler; returns its exit status, stderr in *errors.
    int compile(const std::string &text, std::string *errors)
    {
        FILE *f = fopen("song.song", "w");
        fputs(text.c_str(), f);
        fclose(f);
        remove("song.mod");
        std::string command = buildDir() + "/tools/modbuild song.song song.mod > out.txt 2> err.txt";
        int status = system(command.c_str());
        std::vector<unsigned char> err = readFile("err.txt");
        errors->assign(err.begin(), err.end());
        return status;
    }
};

const char *kHeader =
    "title test\n"                                       // 1
    "tempo 125\n"                                        // 2
    "ending stop\n"                                      // 3
    "inst lead pulse cycle=16 pluck=20 sustain=0.5\n"    // 4
    "inst kick kick key=k note=C4\n";                    // 5

struct BadSong {
    const char *body;    // starts on line 6
    int line;
    const char *words;   // part of the message
};

TEST_F(SongCompiler, NamesTheLineOfEveryMistake)
{
    const BadSong cases[] = {
        {"phrase a lead 2\n  C5 D5 E5\n  X5\n", 8, "not a note"},
        {"phrase a lead 2\n  C5 D5 E5 | F5\n", 7, "bar line after 6 rows"},
        {"phrase a lead\n  C5:4 D5v80\n", 7, "volume above 64"},
        {"phrase a lead\n  C5&4\n", 7, "two hex digits"},
        {"phrase a lead\n  C5&47v20\n", 7, "arpeggio"},
        {"phrase a lead\n  q\n", 7, "no instrument has the key 'q'"},
        {"phrase a lead 16\n  C2\npattern p\n  1 a\norder p\n", 7, "outside the range"},
        {"phrase a lead 16\n  C5:24\npattern p\n  1 a\norder p\n", 9, "do not fill the 64 rows"},
        {"phrase a lead 16\n  C5\npattern p\n  1 b\n", 9, "unknown phrase \"b\""},
        {"phrase a lead 16\n  C5\npattern p\n  5 a\n", 9, "channel must be"},
        {"phrase a lead 16\n  C5\npattern p\n  1 a\norder p q\n", 10, "unknown pattern \"q\""},
        {"phrase a lead 16\n  C5\npattern p\n  2 echo 1 3 20\n", 9, "must be given earlier"},
        {"phrase a lead 16\n  B6\npattern p\n  1 a\n  2 echo 1 0 20 12\n", 10, "leaves the range"},
        {"channels 5\n", 6, "channels must be 4, 6 or 8"},
        {"inst bell chime\n", 6, "unknown wave"},
        {"inst bell pulse cycle=24\n", 6, "cycle must be"},
        {"inst pad pulse cycle=128 pluck=1500\n", 6, "a sample holds at most"},
        {"inst lead pulse\n", 6, "defined twice"},
        {"phrase a drum\n", 6, "unknown instrument"},
        {"tempo 300\n", 6, "tempo must be"},
        {"swing 60\n", 6, "unknown directive"},
        {"  C5\n", 6, "indented line outside"},
    };
    for (const BadSong &c : cases) {
        std::string errors;
        int status = compile(std::string(kHeader) + c.body, &errors);
        std::string where = "song.song:" + std::to_string(c.line) + ":";
        EXPECT_NE(status, 0) << c.body;
        EXPECT_NE(errors.find(where), std::string::npos) << c.body << "\ngot: " << errors;
        EXPECT_NE(errors.find(c.words), std::string::npos) << c.body << "\ngot: " << errors;
        EXPECT_EQ(access("song.mod", F_OK), -1) << "no module is left behind for " << c.body;
    }
}

// The compiler's timing is the tracker's: at tempo 125 and speed 6 a row lasts 0.12 s, so two
// 64-row positions play 15.36 s; a song that stops ends there, a looping one goes on.
TEST_F(SongCompiler, SongsPlayForTheirRowsAndEndOrGoOn)
{
    const char *kBody =
        "phrase tune lead 4\n"
        "  C5 E5 G5 C6 | G5 E5 C5 G4 |\n"
        "phrase beat kick 4\n"
        "  k k k k |\n"
        "pattern p\n"
        "  1 tune\n"
        "  2 beat\n"
        "pattern q\n"
        "  1 tune+5 tune\n"
        "  2 beat\n"
        "order p q\n";
    for (int loops = 0; loops < 2; loops++) {
        std::string text = kHeader;
        if (loops)
            text.replace(text.find("ending stop"), 11, "ending loop");
        std::string errors;
        ASSERT_EQ(compile(text + kBody, &errors), 0) << errors;
        std::vector<unsigned char> mod = readFile("song.mod");
        ASSERT_GT(mod.size(), 1084u);
        Render r = renderModule(mod, loops == 1, 40, nullptr);
        EXPECT_NEAR(r.passSeconds, 15.36, 0.05) << "loops " << loops;
        EXPECT_EQ(r.ended, loops == 0);
        if (loops) {
            EXPECT_GT(r.quietestAtRepeat, 0.005) << "the seam must not fall silent";
        }
    }
}

} // namespace
