// sfxsynth_test.cpp -- the effect synthesiser, run as the build runs it, on small sources
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Turns seconds into sample indices and back in the helpers below; the first test checks that the
// WAV header carries the same rate.
const int kRate = 44100;

// When the tool writes no WAV, samples and file both stay empty, which is how the failure tests
// see that nothing was written.
struct Result {
    int status;                 // exit status of the tool
    std::string log;            // what it printed
    std::vector<short> samples; // the WAV's samples, empty when none was written
    std::vector<unsigned char> file;
};

// A file that cannot be opened reads as an empty string, so run() needs no separate check for a
// missing WAV.
std::string readAll(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

// Each test gets its own temporary directory, and run() keeps source, WAV and log in it, so tests
// running side by side do not meet.
class Synth : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be a writable array: mkdtemp replaces the X's in place, and the finished name is
        // then copied to dir.
        char tmpl[] = "/tmp/zeblon-sfx-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        const char *build = getenv("ZEBLON_BUILD_DIR");
        tool = std::string(build ? build : ".") + "/tools/sfxsynth";
        ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool;
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp; dir is still empty if mkdtemp failed, and then
        // there is nothing to delete.
        if (!dir.empty()) {
            EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
        }
    }
    // The name sets both file names, so a test that needs several results at once can keep them
    // apart; calls with the default name overwrite each other's files.
    Result run(const std::string &source, const char *name = "test")
    {
        std::string in = dir + "/" + name + ".sfx", out = dir + "/" + name + ".wav";
        FILE *f = fopen(in.c_str(), "w");
        fputs(source.c_str(), f);
        fclose(f);
        // A WAV left by an earlier run under this name would otherwise be read back as the output
        // of a run that failed.
        remove(out.c_str());
        std::string cmd = "'" + tool + "' '" + in + "' '" + out + "' > '" + dir + "/log' 2>&1";
        int st = system(cmd.c_str());
        Result r;
        // system() returns a wait status, not the exit code. A tool killed by a signal gives -1,
        // which matches neither the 0 nor the 1 the tests expect.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        r.log = readAll(dir + "/log");
        std::string wav = readAll(out);
        r.file.assign(wav.begin(), wav.end());
        // Samples start after the 44-byte header, low byte first: the bytes 00 80 make 0x8000,
        // which the cast to short turns into -32768.
        if (wav.size() >= 44)
            for (size_t i = 44; i + 1 < wav.size(); i += 2)
                r.samples.push_back((short)((unsigned char)wav[i] | (unsigned char)wav[i + 1] << 8));
        return r;
    }
    std::string dir, tool;
};

// Level of samples from up to, but not including, to, in dB relative to full scale; to = 0 means
// the end. The range must not be empty, as the sum is divided by its length.
double rmsDb(const std::vector<short> &s, size_t from = 0, size_t to = 0)
{
    if (to == 0 || to > s.size())
        to = s.size();
    double sum = 0;
    for (size_t i = from; i < to; i++)
        sum += (s[i] / 32768.0) * (s[i] / 32768.0);
    // The factor is 10, not 20, because the mean is still squared: a steady 16384 gives 0.25,
    // about -6 dB.
    return 10 * log10(sum / (double)(to - from));
}

double peakDb(const std::vector<short> &s)
{
    int p = 0;
    for (short v : s)
        p = abs(v) > p ? abs(v) : p;
    return 20 * log10(p / 32768.0);
}

// Pitch between two times by counting upward zero crossings.
double pitch(const std::vector<short> &s, double from, double to)
{
    size_t a = (size_t)(from * kRate), b = (size_t)(to * kRate);
    int first = -1, last = -1, count = 0;
    // Counting zero as already positive makes a wave that lands exactly on 0 count once, not twice
    // or not at all.
    for (size_t i = a + 1; i < b && i < s.size(); i++)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (first < 0)
                first = (int)i;
            last = (int)i;
            count++;
        }
    // N crossings enclose N - 1 periods: 5 crossings from sample 100 to 500 give 4 x 44100 / 400 =
    // 441 Hz. Fewer than two crossings give 0 and avoid a division by zero.
    return count > 1 ? (count - 1) * (double)kRate / (last - first) : 0;
}

// Reads a little-endian header field: 44 AC 00 00 gives 0xAC44, which is 44100.
unsigned le(const std::vector<unsigned char> &f, size_t at, int bytes)
{
    unsigned v = 0;
    for (int i = 0; i < bytes; i++)
        v |= (unsigned)f[at + i] << (8 * i);
    return v;
}

TEST_F(Synth, SineToneIsAPlainWavAtItsPitchAndLoudness)
{
    Result r = run("loudness -20\nlayer\n  wave sine\n  freq 441\n  len 0.5\n");
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_GE(r.file.size(), 44u);
    EXPECT_EQ(std::string(r.file.begin(), r.file.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(r.file.begin() + 8, r.file.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le(r.file, 20, 2), 1u);    // PCM
    EXPECT_EQ(le(r.file, 22, 2), 1u);    // mono
    EXPECT_EQ(le(r.file, 24, 4), 44100u);
    EXPECT_EQ(le(r.file, 34, 2), 16u);
    // The data size counts what follows the 44-byte header; the RIFF size at offset 4 leaves out
    // the file's first 8 bytes.
    EXPECT_EQ(le(r.file, 40, 4), r.file.size() - 44);
    EXPECT_EQ(le(r.file, 4, 4), r.file.size() - 8);
    EXPECT_NEAR(r.samples.size() / (double)kRate, 0.5, 0.01);
    EXPECT_NEAR(pitch(r.samples, 0.05, 0.45), 441, 2);
    EXPECT_NEAR(rmsDb(r.samples), -20, 0.2);
    EXPECT_LE(peakDb(r.samples), -1.0);
    EXPECT_NE(r.log.find("test.sfx"), std::string::npos) << "one report line per effect";
}

TEST_F(Synth, SlidesAndArpeggiosMoveThePitch)
{
    // The default slide is geometric: 200 x 4^t gives 207 at t = 0.025 and 400 at 0.5, where the
    // linear one gives 500. Arpeggio steps are semitones of 0.1 s each: 12 doubles 300 to 600, and
    // 7 gives 300 x 2^(7/12) = 449.5.
    struct Case {
        const char *source;
        double from, to, hz; // a window and the pitch expected there
    } cases[] = {
        {"layer\nwave sine\nfreq 200 -> 800\nlen 1\n", 0.0, 0.05, 207},
        {"layer\nwave sine\nfreq 200 -> 800\nlen 1\n", 0.475, 0.525, 400}, // geometric mid-point
        {"layer\nwave sine\nfreq 200 -> 800 lin\nlen 1\n", 0.475, 0.525, 500},
        {"layer\nwave triangle\nfreq 300\narp 0.1 0 12 7\nlen 0.4\n", 0.12, 0.19, 600},
        {"layer\nwave triangle\nfreq 300\narp 0.1 0 12 7\nlen 0.4\n", 0.31, 0.38, 449.5}, // last held
        {"layer\nwave square\nfreq 300\narp 0.1 0 12 loop\nlen 0.4\n", 0.21, 0.29, 300},
    };
    for (const Case &c : cases) {
        Result r = run(c.source);
        ASSERT_EQ(r.status, 0) << r.log;
        EXPECT_NEAR(pitch(r.samples, c.from, c.to), c.hz, c.hz * 0.03) << c.source;
    }
}

TEST_F(Synth, RepeatSoundsTheVoiceCountTimes)
{
    Result r = run("layer\nwave square\nfreq 500\nlen 0.05\nenv 0 0 1 0\nrepeat 0.1 4\n");
    ASSERT_EQ(r.status, 0) << r.log;
    // Starting above 200 lets a burst at sample 0 count. The pause between repeats is 0.05 s, or
    // 2205 samples, far beyond the 200 that separate two bursts.
    int bursts = 0, quietRun = 1000;
    for (size_t i = 0; i < r.samples.size(); i++) {
        if (r.samples[i] != 0) {
            if (quietRun > 200)
                bursts++;
            quietRun = 0;
        } else {
            quietRun++;
        }
    }
    EXPECT_EQ(bursts, 4);
    // The last of the four starts at 0.3 s and lasts 0.05 s.
    EXPECT_NEAR(r.samples.size() / (double)kRate, 0.35, 0.01);
}

TEST_F(Synth, EnvelopeShapesTheLevel)
{
    Result r = run("layer\nwave sine\nfreq 1000\nlen 0.6\nenv 0.1 0.1 0.25 0.1\n");
    ASSERT_EQ(r.status, 0) << r.log;
    double attack = rmsDb(r.samples, 0, kRate / 20);                            // 0-0.05 s
    // Multiplying before dividing matters in integers: 97 / 1000 alone would be 0.
    double top = rmsDb(r.samples, kRate * 97 / 1000, kRate * 103 / 1000);       // around 0.1 s
    double sustain = rmsDb(r.samples, kRate * 3 / 10, kRate * 4 / 10);          // 0.3-0.4 s
    EXPECT_LT(attack, top - 6);
    // The sustain level 0.25 lies about 12 dB below the top.
    EXPECT_NEAR(sustain, top + 20 * log10(0.25), 1.0);
}

TEST_F(Synth, LevelsAreBalancedAndNeverClip)
{
    // A quiet thin blip and a loud noise burst come out at the same RMS, below the peak limit.
    Result a = run("layer\nwave sine\nfreq 700\nlen 0.2\nvol 0.05\n", "a");
    Result b = run("layer\nwave noise\nlen 0.3\nvol 3\n", "b");
    ASSERT_EQ(a.status, 0) << a.log;
    ASSERT_EQ(b.status, 0) << b.log;
    // Neither source has a loudness line, so -16 is the tool's default.
    EXPECT_NEAR(rmsDb(a.samples), -16, 0.3);
    EXPECT_NEAR(rmsDb(b.samples), -16, 0.3);
    EXPECT_LE(peakDb(a.samples), -1.0);
    EXPECT_LE(peakDb(b.samples), -1.0);
}

TEST_F(Synth, TooPeakyForItsLoudnessFailsWithoutWriting)
{
    // a click followed by a long near-silence cannot reach -10 dBFS RMS under a -1 dBFS peak
    Result r = run("loudness -10\nlayer\nwave sine\nfreq 50\nlen 0.01\nlayer\nwave sine\nat 0.01\n"
                "freq 1000\nlen 1\nvol 0.01\n");
    EXPECT_EQ(r.status, 1);
    // Shows that the loudness check refused the source, not the parser.
    EXPECT_NE(r.log.find("RMS"), std::string::npos) << r.log;
    EXPECT_TRUE(r.file.empty());
}

TEST_F(Synth, BadSourcesAreRefusedWithTheirLine)
{
    // Messages starting with a colon follow the file name and hold the line, counted from 1;
    // faults of a whole layer or sound are matched without one.
    struct Case {
        const char *source, *message;
    } cases[] = {
        {"layer\nwave sine\nfrek 440\n", ":3: unknown word frek"},
        {"layer\nwave organ\n", ":2: unknown wave organ"},
        {"layer\nwave sine\nfreq abc\n", ":3: not a number: abc"},
        {"layer\nwave sine\nfreq\n", ":3: missing value after freq"},
        {"layer\nwave sine\nfreq 0\n", ":3: freq must be above 0"},
        {"layer\nwave sine\nfreq 440 ->\n", ":3: missing value after freq"},
        {"wave sine\n", ":1: unknown word before the first layer: wave"},
        {"loudness -1\nlayer\nwave sine\n", ":1: loudness must lie in -40..-3 dBFS"},
        {"layer\nfreq 440\n", "a layer has no wave"},
        {"# only a comment\n", "no layer"},
        {"layer\nwave sine\nlen 9\n", "longer than 8 s"},
        {"layer\nwave sine\nvol 0\n", "silent"},
        {"layer\nwave sine\nrepeat 0.1 2.5\n", ":3: repeat wants"},
        {"layer\nwave sine\nenv 0 0 2 0\n", ":3: env wants"},
        {"layer\nwave sine\nlowpass 500 q 100\n", ":3: filter q must lie in 0.3-20"},
    };
    for (const Case &c : cases) {
        Result r = run(c.source);
        EXPECT_EQ(r.status, 1) << c.source;
        EXPECT_NE(r.log.find(c.message), std::string::npos) << c.source << "\n  got: " << r.log;
        EXPECT_TRUE(r.file.empty()) << c.source;
    }
}

TEST_F(Synth, SameSourceSameBytesAndSeedsChangeTheNoise)
{
    const char *noise = "layer\nwave noise\nlen 0.2\nlowpass 3000\n";
    // Different names also prove that the file name leaves no trace in the bytes.
    Result a = run(noise, "a");
    Result b = run(noise, "b");
    Result c = run((std::string(noise) + "seed 99\n").c_str(), "c");
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.file, b.file);
    EXPECT_NE(a.file, c.file);
}

} // namespace
