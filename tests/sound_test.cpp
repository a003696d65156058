// sound_test.cpp -- the module player's hook, fades, loops and tempo; the effect and music catalogue
#include <gtest/gtest.h>

#include "case_names.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "mediacheck.h"
#include "sound.h"
#include "winqva.h"

namespace {

// Without a sound card the mixer opens only a driver chosen by name; keep one given from outside.
const bool kDriverChosen = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

const int kBuffer = 4096;        // bytes the mixer asks for per call: 1024 stereo 16-bit frames
const int kFrameBytes = 4;       // one stereo 16-bit frame
const int kGuardBuffers = 20000; // upper bound on hook calls in a loop, so a fault cannot hang

// ---- a tiny 4-channel M.K. module, written here -----------------------------------------------

void putBE16(std::vector<unsigned char> &m, size_t at, int v)
{
    // High byte first: 16-bit numbers in a module header are big-endian. Lengths there count
    // 16-bit words, so callers halve byte counts; 64 sample bytes are stored as 00 20.
    m[at] = (unsigned char)((v >> 8) & 0xff);
    m[at + 1] = (unsigned char)(v & 0xff);
}

void putCell(std::vector<unsigned char> &m, int pattern, int row, int channel, int sample,
             int period, int effect, int param)
{
    // The header takes 1084 bytes, a pattern 64 rows of 4 channels of 4 bytes, which makes 1024.
    // Row 4, channel 0 of pattern 0 lands at 1084 + 64 = 1148.
    size_t at = 1084 + (size_t)pattern * 1024 + (size_t)row * 16 + (size_t)channel * 4;
    // The sample number is split over two bytes: its high nibble shares byte 0 with the top of the
    // 12-bit period, its low nibble shares byte 2 with the effect. Sample 1 at period 428 (0x1AC)
    // without effect gives 01 AC 10 00.
    m[at] = (unsigned char)((sample & 0xf0) | ((period >> 8) & 0x0f));
    m[at + 1] = (unsigned char)(period & 0xff);
    m[at + 2] = (unsigned char)(((sample & 0x0f) << 4) | (effect & 0x0f));
    m[at + 3] = (unsigned char)param;
}

// One looping square-wave sample, one pattern played `orders` times. A note every 4 rows on
// channel 0; speed 6 and tempo `tempo` set on row 0; with rows < 64 a pattern break ends the
// pattern after that many rows.
std::vector<unsigned char> makeModule(int rows, int orders, int tempo, const char *title)
{
    const int sampleBytes = 64;
    // The zero fill does real work: every entry of the order table names pattern 0, so any number
    // of orders repeats the one pattern, and cells not written below stay empty.
    std::vector<unsigned char> m(1084 + 1024 + sampleBytes, 0);
    strncpy((char *)&m[0], title, 20);
    // sample 1: 32 words, volume 64, looping over all of it
    memcpy(&m[20], "square", 6);
    // A sample header is 30 bytes and the first one starts at 20, after the title. Length sits at
    // offset 22, volume at 25, loop start at 26 and loop length at 28; both lengths are in words.
    putBE16(m, 20 + 22, sampleBytes / 2);
    m[20 + 25] = 64;
    putBE16(m, 20 + 26, 0);
    putBE16(m, 20 + 28, sampleBytes / 2);
    for (int s = 1; s < 31; s++)
        putBE16(m, 20 + 30 * s + 28, 1); // unused samples: loop length 1 word, as trackers write
    m[950] = (unsigned char)orders;
    m[951] = 127;
    memcpy(&m[1080], "M.K.", 4);
    for (int r = 0; r < 64; r += 4)
        putCell(m, 0, r, 0, 1, 428, 0, 0);
    // Effect F has two meanings: a parameter below 32 sets the ticks per row, a larger one the
    // tempo. Both are needed on row 0, so they go on two silent channels, and `tempo` has to lie
    // between 32 and 255 to arrive as a tempo.
    putCell(m, 0, 0, 1, 0, 0, 0xF, 6);
    putCell(m, 0, 0, 2, 0, 0, 0xF, tempo);
    if (rows < 64)
        putCell(m, 0, rows - 1, 3, 0, 0, 0xD, 0);
    // Samples are signed 8-bit, so 0x60 and 0xa0 are +96 and -96: a full square wave per loop with
    // no zero in it. That lets the tests tell sound from silence by counting nonzero bytes.
    for (int i = 0; i < sampleBytes; i++)
        m[1084 + 1024 + i] = (unsigned char)(i < sampleBytes / 2 ? 0x60 : 0xa0);
    return m;
}

// Bytes one pass of the song renders, measured with a fresh module and the player's settings.
int passBytes(const std::vector<unsigned char> &mod)
{
    // EXPECT is used because a function that returns a value cannot contain ASSERT.
    ModPlugFile *m = MP_LoadMusic(mod.data(), (int)mod.size(), 0);
    EXPECT_NE(m, nullptr);
    static Uint8 buf[kBuffer];
    int total = 0;
    for (int i = 0; i < kGuardBuffers; i++) {
        // Reading straight from the library goes round the hook, which would otherwise restart a
        // looping song. A short read marks the end; if the song fills whole buffers exactly, the
        // last read gives 0 and the total is still right. Four rows at speed 6 and tempo 125 last
        // 0.48 s, near 84672 bytes.
        int n = ModPlug_Read(m, buf, kBuffer);
        total += n;
        if (n < kBuffer)
            break;
    }
    MP_FreeMusic(m);
    return total;
}

// ---- fixture: player state reset, no device (the test drives the hook itself) ----------------

class Player : public ::testing::Test {
protected:
    // The player's state is global and outlives a test, so each one starts from a known format,
    // volume and end hook. Frequency and channel count are set by hand because no device is opened
    // to provide them.
    void SetUp() override
    {
        mpFrequency = 44100;
        mpChannels = 2;
        MP_HookMusicFinished(nullptr);
        MP_VolumeMusic(128);
        mp_delta = 0;
        song = makeModule(4, 1, 125, "tiny");
    }
    // Halting comes first so that the player no longer refers to the module when it is freed.
    void TearDown() override
    {
        MP_HaltMusic();
        if (module)
            MP_FreeMusic(module);
    }
    // TearDown frees only the module stored last, so a test should call this once. Tests that free
    // a module themselves keep it in a local variable instead, which avoids a second free.
    ModPlugFile *load(const std::vector<unsigned char> &bytes)
    {
        module = MP_LoadMusic(bytes.data(), (int)bytes.size(), 0);
        return module;
    }
    int hook() // one mixer call; returns the bytes the buffer holds that are not silence
    {
        // Clearing first makes whatever the hook leaves unwritten count as silence, not as sound
        // left from the call before.
        memset(buffer, 0, sizeof buffer);
        MP_HookMusic(module, buffer, kBuffer);
        int loud = 0;
        for (int i = 0; i < kBuffer; i++)
            loud += buffer[i] != 0;
        return loud;
    }
    std::vector<unsigned char> song;
    ModPlugFile *module = nullptr;
    Uint8 buffer[kBuffer];
};

// The end hook is a plain function pointer and can carry no state, hence a global counter; a test
// that checks it must reset it first.
int endCount = 0;
void countEnd() { endCount++; }

// ---- loops ---------------------------------------------------------------------------------

struct LoopCase {
    // Value handed to MP_PlayMusic: -1 repeats without end, while 0 and 1 both mean a single pass.
    int loops;
    int passes; // passes heard before the music stops; 0 = still playing after 12 passes
};

inline void PrintTo(const LoopCase &c, std::ostream *os) { *os << "loops " << c.loops << " passes " << c.passes; }
class Loops : public Player, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(Loops, SongPlaysItsPassesThenStops)
{
    const LoopCase c = GetParam();
    int pass = passBytes(song);
    // A pass has to be long compared with the one call of tolerance below, or one pass and two
    // could not be told apart.
    ASSERT_GT(pass, 4 * kBuffer);
    ASSERT_NE(load(song), nullptr);
    MP_PlayMusic(module, c.loops);
    int heard = 0;
    int calls = 0;
    // The bound keeps a song that never stops from hanging the test, and still fails it: with a
    // pass of 84672 bytes, 3 passes are expected to take 63 calls and the limit is 66, outside the
    // tolerance of 1.
    int limit = c.passes ? c.passes * pass / kBuffer + 4 : 12 * pass / kBuffer;
    while (MP_PlayingMusic() && calls < limit) {
        hook();
        calls++;
        heard += kBuffer;
    }
    if (c.passes == 0) {
        EXPECT_EQ(MP_PlayingMusic(), 1);
        // The hook is called once more because a song can be marked as playing and yet render
        // silence.
        EXPECT_GT(hook(), kBuffer / 2) << "an endless song still sounds after 12 passes";
    } else {
        EXPECT_EQ(MP_PlayingMusic(), 0);
        // The last call renders the end of the final pass (one call of slack for rounding of
        // the library's ticks).
        int expected = c.passes * pass / kBuffer + 1;
        EXPECT_NEAR(calls, expected, 1) << "loops " << c.loops;
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, Loops,
                         ::testing::Values(LoopCase{-1, 0}, LoopCase{0, 1}, LoopCase{1, 1},
                                           LoopCase{3, 3}),
                         caseNameOf<LoopCase>);

TEST_F(Player, LoopRestartLeavesNoSilentGap)
{
    int pass = passBytes(song);
    ASSERT_NE(load(song), nullptr);
    MP_PlayMusic(module, -1);
    // The call that crosses the end of the first pass is filled from the top of the song.
    int crossing = pass / kBuffer;
    for (int i = 0; i < crossing; i++)
        hook();
    hook();
    // Offset in the crossing buffer where the first pass ends, cut down to a whole frame. For
    // 84672 bytes, 20 buffers are full and the tail starts at 2752, so more than 672 of the last
    // 1344 bytes must be nonzero.
    int tailStart = (pass % kBuffer) / kFrameBytes * kFrameBytes;
    int loud = 0;
    for (int i = tailStart; i < kBuffer; i++)
        loud += buffer[i] != 0;
    EXPECT_GT(loud, (kBuffer - tailStart) / 2);
}

TEST_F(Player, EndHookRunsInsteadOfStopping)
{
    ASSERT_NE(load(song), nullptr);
    int pass = passBytes(song);
    endCount = 0;
    MP_HookMusicFinished(countEnd);
    MP_PlayMusic(module, 1);
    // This makes pass / kBuffer + 2 calls, one past the call that reaches the end. The song
    // therefore has to stay hooked after its end hook has run, since countEnd stops nothing.
    for (int i = 0; i <= pass / kBuffer + 1; i++)
        hook();
    EXPECT_EQ(endCount, 1 + (pass % kBuffer == 0));
    EXPECT_EQ(MP_PlayingMusic(), 1) << "the end hook, not the player, decides";
}

// ---- fades and volume ------------------------------------------------------------------------

TEST_F(Player, FadeInStepsOncePerBufferUpToTheVolume)
{
    MP_VolumeMusic(20);
    // Four patterns of 64 rows last about 30 s, so the song cannot end by itself during the 25
    // buffers of this test.
    ASSERT_NE(load(makeModule(64, 4, 125, "long")), nullptr);
    MP_FadeInMusic(module, -1, 300);
    EXPECT_EQ(mp_fade.load(), 1);
    EXPECT_EQ(ModPlug_GetMasterVolume(module), 1u);
    for (int i = 1; i <= 25; i++) {
        hook();
        // The fade starts at 1 and gains 1 per buffer: 2 after the first, 20 after the nineteenth.
        // The remaining six calls show that it stays at the volume and does not climb past it.
        int want = i + 1 < 20 ? i + 1 : 20;
        ASSERT_EQ(mp_fade.load(), want) << "after buffer " << i;
        ASSERT_EQ(ModPlug_GetMasterVolume(module), (unsigned)want);
    }
    EXPECT_EQ(MP_PlayingMusic(), 1);
}

TEST_F(Player, FadeOutStepsDownAndEndsEvenALoopingSong)
{
    MP_VolumeMusic(30);
    ASSERT_NE(load(makeModule(64, 4, 125, "long")), nullptr);
    MP_PlayMusic(module, -1);
    EXPECT_EQ(MP_FadeOutMusic(), -1);
    // The first step down happens in MP_FadeOutMusic itself, before any buffer is rendered. From
    // 29 it takes 28 calls to reach 1, and the 29th brings 0 and stops the song.
    EXPECT_EQ(mp_fade.load(), 29);
    for (int i = 1; i < 29; i++) {
        hook();
        ASSERT_EQ(mp_fade.load(), 29 - i);
        ASSERT_EQ(MP_PlayingMusic(), 1) << "stopped early, after buffer " << i;
    }
    hook();
    EXPECT_EQ(mp_fade.load(), 0);
    EXPECT_EQ(MP_PlayingMusic(), 0);
}

TEST_F(Player, SongPlayedAfterAFinishedFadeOutSoundsAtTheVolume)
{
    MP_VolumeMusic(30);
    ASSERT_NE(load(makeModule(64, 4, 125, "long")), nullptr);
    MP_PlayMusic(module, -1);
    MP_FadeOutMusic();
    // Volume 30 needs 29 calls to fade out; 40 leaves room and still ends the loop if the song
    // never stops.
    for (int i = 0; i < 40 && MP_PlayingMusic(); i++)
        hook();
    ASSERT_EQ(MP_PlayingMusic(), 0);

    // Both an endless and a single play are tried, as neither may inherit the level 0 that the
    // finished fade-out left behind.
    struct Case {
        int loops;
    } cases[] = {{-1}, {1}};
    for (const Case &c : cases) {
        MP_PlayMusic(module, c.loops);
        EXPECT_EQ(ModPlug_GetMasterVolume(module), 30u) << "loops " << c.loops;
        for (int i = 0; i < 10; i++)
            ASSERT_GT(hook(), kBuffer / 2) << "loops " << c.loops << ", buffer " << i;
        EXPECT_EQ(MP_PlayingMusic(), 1) << "loops " << c.loops;
        EXPECT_EQ(mp_fade.load(), 30);
        // Halting gives the second case a fresh start, with no song hooked.
        MP_HaltMusic();
    }
    // A fade-in after the fade-out still starts from the bottom.
    MP_FadeOutMusic();
    // Here the fade-out was asked for while nothing was playing. The song loops, so only that fade
    // can end it: the test expects a pending fade-out to carry over into the next play.
    MP_PlayMusic(module, -1);
    for (int i = 0; i < 40 && MP_PlayingMusic(); i++)
        hook();
    ASSERT_EQ(MP_PlayingMusic(), 0);
    MP_FadeInMusic(module, -1, 300);
    EXPECT_EQ(ModPlug_GetMasterVolume(module), 1u);
    hook();
    EXPECT_EQ(mp_fade.load(), 2);
}

TEST_F(Player, VolumeDuringAFadeInEndsTheFadeThere)
{
    MP_VolumeMusic(100);
    ASSERT_NE(load(makeModule(64, 4, 125, "long")), nullptr);
    MP_FadeInMusic(module, -1, 300);
    for (int i = 0; i < 10; i++)
        hook();
    // One from the start plus one for each of ten buffers gives 11, well short of the volume, so
    // the fade is surely still running when the volume changes.
    ASSERT_EQ(mp_fade.load(), 11);
    MP_VolumeMusic(40);
    // More buffers are rendered to show that the level stays at 40; a fade still aiming at 100
    // would have reached 50.
    for (int i = 0; i < 10; i++)
        hook();
    EXPECT_EQ(mp_volume.load(), 40);
    EXPECT_EQ(mp_fade.load(), 40);
    EXPECT_EQ(ModPlug_GetMasterVolume(module), 40u);
}

TEST_F(Player, FadeInAtVolumeZeroStartsNothingButPlayStillHooks)
{
    MP_VolumeMusic(0);
    ASSERT_NE(load(song), nullptr);
    MP_FadeInMusic(module, -1, 300);
    EXPECT_EQ(MP_PlayingMusic(), 0);
    EXPECT_EQ(mp_fade.load(), 0);
    // A plain play must hook the song even at volume 0, so that raising the volume later makes it
    // heard. A fade level of 0 alone therefore cannot be taken as a sign to stop.
    MP_PlayMusic(module, -1);
    EXPECT_EQ(MP_PlayingMusic(), 1);
    hook();
    EXPECT_EQ(MP_PlayingMusic(), 1) << "volume 0 is no finished fade-out";
}

TEST_F(Player, HaltUnhooksButKeepsTheModule)
{
    ASSERT_NE(load(song), nullptr);
    MP_PlayMusic(module, -1);
    MP_HaltMusic();
    EXPECT_EQ(MP_PlayingMusic(), 0);
    // The same pointer is played again without loading, which works only if halting left the
    // module allocated.
    MP_PlayMusic(module, -1);
    EXPECT_GT(hook(), kBuffer / 2);
}

TEST_F(Player, SettingsReachTheLibraryBeforeLoading)
{
    // These must be set before load, which hands them to the library. SetUp restores the frequency
    // and channel count but not these four.
    mpFlags = MP_OVERSAMPLING | MP_REVERB;
    mpResamplingMode = 2;
    mpReverbDepth = 30;
    mpReverbDelay = 90;
    ASSERT_NE(load(song), nullptr);
    ModPlug_Settings s;
    // The library keeps one set of settings for all modules, so they are read back without naming
    // a module.
    ModPlug_GetSettings(&s);
    EXPECT_EQ(s.mFlags, MP_OVERSAMPLING | MP_REVERB);
    EXPECT_EQ(s.mResamplingMode, 2);
    EXPECT_EQ(s.mChannels, 2);
    EXPECT_EQ(s.mBits, 16);
    EXPECT_EQ(s.mFrequency, 44100);
    EXPECT_EQ(s.mStereoSeparation, 16);
    EXPECT_EQ(s.mMaxMixChannels, 32);
    EXPECT_EQ(s.mReverbDepth, 30);
    EXPECT_EQ(s.mReverbDelay, 90);
    EXPECT_EQ(s.mLoopCount, 0) << "the player loops, never the library";
}

// ---- tempo -----------------------------------------------------------------------------------

// Frames the player renders per pattern row, measured over `rows` rows through the hook.
double framesPerRow(ModPlugFile *m, int rows)
{
    // A small buffer sets the precision: 256 bytes are 64 frames, against 5292 frames for a row at
    // tempo 125.
    static Uint8 buf[256];
    int startRow = ModPlug_GetCurrentRow(m);
    long frames = 0;
    // wait for a row change to start on a row boundary
    while (ModPlug_GetCurrentRow(m) == startRow && frames < 44100 * 10) {
        MP_HookMusic(m, buf, sizeof buf);
        frames += sizeof buf / kFrameBytes;
    }
    int first = ModPlug_GetCurrentRow(m);
    long begin = frames;
    int changes = 0, last = first;
    // Rows are counted by change, not by number, so the step from the last row back to row 0
    // counts too. Both loops are bounded by frames rendered, not by the clock; hitting the bound
    // gives a figure far from the expected one and fails the caller.
    while (changes < rows && frames < 44100L * 60) {
        MP_HookMusic(m, buf, sizeof buf);
        frames += sizeof buf / kFrameBytes;
        int r = ModPlug_GetCurrentRow(m);
        if (r != last) {
            changes++;
            last = r;
        }
    }
    return (double)(frames - begin) / rows;
}

TEST_F(Player, SetTempoChangesThePlaybackSpeed)
{
    // All measuring must fit into the 64 rows. The first takes about 7 rows and each of the five
    // cases about 5, some 32 in all. Once the pattern starts over, the F effect on row 0 would set
    // the tempo back to 125.
    ASSERT_NE(load(makeModule(64, 8, 125, "long")), nullptr);
    MP_PlayMusic(module, -1);
    double before = framesPerRow(module, 6);
    // Six ticks of 2.5 / 125 s make 0.12 s per row, which is 5292 frames; 3 % allows 159 frames
    // for the 64-frame steps and the library's rounding.
    EXPECT_NEAR(before, 44100 * 6 * 2.5 / 125, 44100 * 6 * 2.5 / 125 * 0.03);
    EXPECT_EQ(MP_GetTempo(module), 125);

    // 300 and 20 lie outside the 32 to 255 that an effect in the song can express, so MP_SetTempo
    // has to accept more than the module format does.
    struct { int tempo; } cases[] = {{187}, {250}, {60}, {300}, {20}};
    for (auto c : cases) {
        EXPECT_EQ(MP_SetTempo(module, c.tempo), c.tempo);
        double per = framesPerRow(module, 4);
        EXPECT_EQ(MP_GetTempo(module), c.tempo) << "the song itself kept the new tempo";
        double want = 44100 * 6 * 2.5 / c.tempo; // speed 6 ticks, 2.5 / tempo s per tick
        EXPECT_NEAR(per, want, want * 0.03) << "tempo " << c.tempo;
    }
}

TEST_F(Player, BoostToThreeHalvesAndBack)
{
    ASSERT_NE(load(makeModule(64, 8, 140, "long")), nullptr);
    MP_PlayMusic(module, -1);
    // The tempo is an effect on row 0, so some of that row is rendered before the tempo is read.
    for (int i = 0; i < 4; i++)
        hook();
    int saved = MP_GetTempo(module);
    ASSERT_EQ(saved, 140);
    // 140 * 3 / 2 is 210. Rows then take two thirds of the time, which is why the slow figure
    // divided by the fast one must be near 1.5.
    MP_SetTempo(module, (int)((unsigned)saved * 3 / 2));
    double fast = framesPerRow(module, 4);
    MP_SetTempo(module, saved);
    double slow = framesPerRow(module, 4);
    EXPECT_NEAR(slow / fast, 1.5, 0.05);
    EXPECT_EQ(MP_GetTempo(module), 140);
}

// ---- bad modules -----------------------------------------------------------------------------

TEST_F(Player, DamagedModulesLoadAsNoneOrPlayWithoutCrashing)
{
    std::vector<unsigned char> good = makeModule(16, 2, 125, "damaged");
    std::vector<std::vector<unsigned char>> bad;
    // Each cut ends in a different part of the 2172 bytes: nothing at all, the title, the sample
    // headers, just before the song length, one byte short of the full header, the header alone,
    // inside the pattern, and inside the sample data.
    for (size_t cut : {(size_t)0, (size_t)1, (size_t)20, (size_t)600, (size_t)950, (size_t)1083,
                       (size_t)1084, (size_t)1500, good.size() - 10})
        bad.emplace_back(good.begin(), good.begin() + cut);
    // A fixed seed and a simple generator give the same damage on every run, so a failure can be
    // repeated. Position and XOR mask come from the higher bits, as the low bits of such a
    // generator repeat quickly.
    unsigned state = 7;
    for (int k = 0; k < 24; k++) {
        std::vector<unsigned char> flip = good;
        for (int j = 0; j < 40; j++) {
            state = state * 1103515245u + 12345u;
            flip[(state >> 8) % flip.size()] ^= (unsigned char)(state >> 24);
        }
        bad.push_back(flip);
    }
    bad.push_back(std::vector<unsigned char>(3000, 0xff));
    int loaded = 0;
    for (const auto &bytes : bad) {
        // An empty vector may return any pointer from data(), so the null case is passed
        // explicitly.
        ModPlugFile *m = MP_LoadMusic(bytes.empty() ? nullptr : bytes.data(), (int)bytes.size(), 1);
        if (m == nullptr)
            continue;
        loaded++;
        MP_PlayMusic(m, 1);
        for (int i = 0; i < 40 && MP_PlayingMusic(); i++) {
            MP_HookMusic(m, buffer, kBuffer);
            // Changing the tempo between buffers makes the player touch the damaged module's state
            // as well as render it.
            MP_SetTempo(m, 200);
        }
        // The song may still be hooked after 40 buffers, so this also checks that freeing unhooks
        // it. Otherwise the next round would start with a dangling pointer.
        MP_FreeMusic(m);
        EXPECT_EQ(MP_PlayingMusic(), 0);
    }
    // How many modules load depends on the library, so the number is only reported; what counts is
    // reaching this point.
    SUCCEED() << loaded << " of " << bad.size() << " damaged modules were playable";
}

TEST_F(Player, FreeingTheHookedModuleUnhooksItFirst)
{
    // Kept out of `module`, because the test frees it and TearDown would free it again.
    ModPlugFile *m = MP_LoadMusic(song.data(), (int)song.size(), -1);
    ASSERT_NE(m, nullptr);
    MP_PlayMusic(m, -1);
    MP_FreeMusic(m);
    EXPECT_EQ(MP_PlayingMusic(), 0);
    EXPECT_EQ(mp_music.load(), nullptr);
}

// ---- one-shot playback from memory -------------------------------------------------------------

TEST_F(Player, PlayFromBufferPlaysOnceThenUnloadsItself)
{
    int pass = passBytes(song);
    playMusicFromBuffer(song.data(), (int)song.size(), 77);
    ModPlugFile *m = musBuf.load();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mp_hook.load(), &musicFinished);
    EXPECT_EQ(mp_volume.load(), 77);
    // The fade level equals the volume from the start, so a one-shot begins at full level and not
    // with a fade-in.
    EXPECT_EQ(mp_fade.load(), 77);
    EXPECT_EQ(ModPlug_GetMasterVolume(m), 77u);
    EXPECT_EQ(MP_PlayingMusic(), 1);
    int calls = 0;
    // The call that reaches the end also unloads the module, so MP_PlayingMusic has to be asked
    // before m is used again.
    while (MP_PlayingMusic() && calls < kGuardBuffers) {
        MP_HookMusic(m, buffer, kBuffer); // m stays valid until the call that unloads it
        calls++;
    }
    EXPECT_NEAR(calls, pass / kBuffer + 1, 1);
    EXPECT_EQ(musBuf.load(), nullptr);
    EXPECT_EQ(mp_hook.load(), nullptr);
}

TEST_F(Player, PlayFromBufferReplacesAPendingOneShot)
{
    playMusicFromBuffer(song.data(), (int)song.size(), 64);
    ASSERT_NE(musBuf.load(), nullptr);
    std::vector<unsigned char> other = makeModule(8, 1, 125, "second");
    playMusicFromBuffer(other.data(), (int)other.size(), 64);
    ModPlugFile *second = musBuf.load();
    ASSERT_NE(second, nullptr);
    // The title stored in the module tells which of the two songs is loaded; a pointer would not,
    // since freed memory can be handed out again.
    EXPECT_STREQ(ModPlug_GetName(second), "second");
    EXPECT_EQ(mp_music.load(), second);
    std::vector<unsigned char> junk(500, 0x11);
    playMusicFromBuffer(junk.data(), (int)junk.size(), 64);
    // A failed load still ends the song before it: the second one is gone and not left playing.
    EXPECT_EQ(musBuf.load(), nullptr);
    EXPECT_EQ(MP_PlayingMusic(), 0) << "not a module: nothing plays";
}

TEST_F(Player, StopMusicWithNoneReturnsAndNothingPlays)
{
    stopMusic(nullptr);
    EXPECT_EQ(MP_PlayingMusic(), 0);
    ModPlugFile *m = MP_LoadMusic(song.data(), (int)song.size(), -1);
    ASSERT_NE(m, nullptr);
    MP_HookMusicFinished(countEnd);
    MP_PlayMusic(m, -1);
    stopMusic(m);
    EXPECT_EQ(MP_PlayingMusic(), 0);
    // The end hook goes with the song, so countEnd cannot be called for a later one.
    EXPECT_EQ(mp_hook.load(), nullptr);
    stopMusic(nullptr);
    EXPECT_EQ(MP_PlayingMusic(), 0);
}

// ---- with the mixer's device -------------------------------------------------------------------

// Tests start in the build folder; each one may move into a scratch folder of its own.
std::string startFolder()
{
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? cwd : ".";
}
// Taken before main runs, while the program is still in the folder it was started from; after the
// first test has changed folder, getcwd would give the wrong place.
const std::string kStartFolder = startFolder();

std::string envOr(const char *name, const char *fallback)
{
    const char *v = getenv(name);
    return v ? v : fallback;
}

// A fresh working folder: ./data points at the built archives.
// Every scratch folder is removed when the test program ends, by the program that made it
// (a child stopped through exit() leaves them to its parent).
std::vector<std::string> scratchFolders;
// Zero until the first scratch folder is made, which also means that the clean-up is not
// registered yet.
pid_t scratchOwner = 0;
void removeScratchFolders()
{
    // A forked child inherits both the list and the exit handler. The process id keeps it from
    // deleting folders its parent still uses, and the move to /tmp takes the program out of a
    // folder about to be removed.
    if (getpid() != scratchOwner || chdir("/tmp") != 0)
        return;
    for (const std::string &d : scratchFolders)
        if (system(("rm -rf '" + d + "'").c_str()) != 0)
            fprintf(stderr, "cannot remove %s\n", d.c_str());
}

std::string enterScratchFolder()
{
    std::string build = envOr("ZEBLON_BUILD_DIR", kStartFolder.c_str());
    char tmpl[] = "/tmp/zeblon-sound-XXXXXX";
    const char *dir = mkdtemp(tmpl);
    EXPECT_NE(dir, nullptr);
    // Empty on failure, as ASSERT cannot be used in a function returning a string; the failure
    // itself is already recorded above.
    if (dir == nullptr)
        return "";
    if (scratchOwner == 0) {
        scratchOwner = getpid();
        atexit(removeScratchFolders);
    }
    scratchFolders.push_back(dir);
    EXPECT_EQ(chdir(dir), 0);
    // Only a link is made, so a test that wants no archives can unlink "data" without touching the
    // built ones.
    EXPECT_EQ(symlink((build + "/data").c_str(), "data"), 0);
    return dir;
}

void writeFile(const std::string &path, const void *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    // ASSERT leaves this function only; the calling test goes on with the failure recorded.
    ASSERT_NE(f, nullptr);
    fwrite(data, 1, size, f);
    fclose(f);
}

// A 16-bit mono PCM WAV of `frames` frames of one value.
std::vector<unsigned char> makeWav(int frames, short value)
{
    // The header is 44 bytes and little-endian, the samples follow at once. The tests below damage
    // it by offset: encoding at 20, rate at 24 and data size at 40.
    std::vector<unsigned char> w(44 + (size_t)frames * 2);
    auto le32 = [&](size_t at, unsigned v) {
        for (int i = 0; i < 4; i++)
            w[at + i] = (unsigned char)(v >> (8 * i));
    };
    auto le16 = [&](size_t at, unsigned v) {
        w[at] = (unsigned char)v;
        w[at + 1] = (unsigned char)(v >> 8);
    };
    memcpy(&w[0], "RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 1000 frames make a file of 2044 bytes and a value
    // of 2036.
    le32(4, 36 + frames * 2);
    memcpy(&w[8], "WAVEfmt ", 8);
    le32(16, 16);
    le16(20, 1);
    le16(22, 1);
    le32(24, 44100);
    // Bytes per second: 44100 frames of 2 bytes.
    le32(28, 88200);
    le16(32, 2);
    le16(34, 16);
    memcpy(&w[36], "data", 4);
    le32(40, frames * 2);
    for (int i = 0; i < frames; i++)
        le16(44 + 2 * i, (unsigned short)value);
    return w;
}

class Device : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kDriverChosen);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(MP_OpenAudio(44100, AUDIO_S16LSB, 2, 1024), 0) << Mix_GetError();
        // This sets how many effects can sound at once; SeventeenthSimultaneousEffectIsDropped
        // depends on the 16.
        Mix_AllocateChannels(16);
    }
    void TearDown() override
    {
        // Music and effects are released while the mixer is still open, and the mixer closes
        // before SDL shuts down. Effects are freed over the full range whether or not the test
        // loaded them.
        stopMusic(music0);
        for (int i = 0; i < SFX_COUNT; i++)
            freeSFX(i);
        closeArchives();
        Mix_CloseAudio();
        SDL_Quit();
    }
    ModPlugFile *music0 = nullptr;
};

TEST_F(Device, OpenRecordsTheGrantedFormat)
{
    EXPECT_EQ(mpFrequency, 44100);
    EXPECT_EQ(mpChannels, 2);
}

TEST_F(Device, LooseFilesOverrideTheArchives)
{
    enterScratchFolder();
    mkdir("sound", 0755);
    mkdir("music", 0755);
    std::vector<unsigned char> wav = makeWav(1000, 1234);
    writeFile("sound/jump.wav", wav.data(), wav.size());
    std::vector<unsigned char> mod = makeModule(4, 1, 125, "loose one");
    writeFile(std::string("music/") + musix[3] + ".mod", mod.data(), mod.size());
    openArchives();
    loadSFX();
    // 1000 mono frames become 1000 stereo 16-bit frames on the device
    ASSERT_NE(snd_data[0], nullptr);
    EXPECT_EQ(snd_data[0]->alen, 4000u);
    // The device's format conversion may round by one step (1233 on 32-bit x86).
    const Sint16 *pcm = (const Sint16 *)snd_data[0]->abuf;
    EXPECT_NEAR(pcm[0], 1234, 1);
    EXPECT_NEAR(pcm[1999], 1234, 1);
    ASSERT_NE(snd_data[1], nullptr);
    EXPECT_NE(snd_data[1]->alen, 4000u) << "other effects still come from the archive";
    music0 = loadMusic(3);
    ASSERT_NE(music0, nullptr);
    EXPECT_STREQ(ModPlug_GetName(music0), "loose one");
    EXPECT_EQ(mpLoops.load(), -1);
}

TEST_F(Device, MissingModuleIsNone)
{
    enterScratchFolder();
    // Removing the link before openArchives leaves no source for any module. The loop also goes
    // one step beyond each end of the index range.
    unlink("data");
    openArchives();
    for (int i = -1; i <= MUSIC_COUNT; i++)
        EXPECT_EQ(loadMusic(i), nullptr) << i;
    mkdir("music", 0755);
    std::vector<unsigned char> junk(2000, 0x42);
    writeFile(std::string("music/") + musix[0] + ".mod", junk.data(), junk.size());
    EXPECT_EQ(loadMusic(0), nullptr) << "undecodable module";
}

// Loudness of a 16-bit mono PCM WAV as written by our synthesiser.
struct Level {
    double seconds, peakDb, rmsDb;
};

Level measure(const unsigned char *wav, int size)
{
    // This is what a file of another layout returns; its length of 0 then fails the caller's
    // minimum duration.
    Level l = {0, -200, -200};
    if (size < 44 || memcmp(wav, "RIFF", 4) != 0 || memcmp(wav + 8, "WAVE", 4) != 0)
        return l;
    int channels = wav[22] | wav[23] << 8, rate = wav[24] | wav[25] << 8 | wav[26] << 16;
    int bits = wav[34] | wav[35] << 8;
    if (channels != 1 || bits != 16 || rate <= 0)
        return l;
    // Everything after the 44-byte header is taken as samples, so the data chunk must come
    // directly after the format and be the last one.
    int samples = (size - 44) / 2;
    double sum = 0, peak = 0;
    for (int i = 0; i < samples; i++) {
        // The cast to short restores the sign of the two joined bytes, and 32768 scales the result
        // to -1 up to just below 1. A peak of 0.5 is then about -6 dB.
        double v = (short)(wav[44 + 2 * i] | wav[45 + 2 * i] << 8) / 32768.0;
        sum += v * v;
        peak = fabs(v) > peak ? fabs(v) : peak;
    }
    l.seconds = (double)samples / rate;
    l.peakDb = 20 * log10(peak);
    // The factor is 10 and not 20 because the mean is still squared; this saves the root.
    l.rmsDb = 10 * log10(sum / samples);
    return l;
}

TEST_F(Device, EveryEffectComesFromTheBuiltArchiveWithinItsLevels)
{
    enterScratchFolder();
    openArchives();
    // quiet UI ticks may sit below the others
    const char *quiet[] = {"selectmenu"};
    // Both start at the far end of the scale, so the first effect measured replaces them.
    double loudest = -200, softest = 0;
    int underASecond = 0;
    for (int i = 0; i < SFX_COUNT; i++) {
        int size = 0;
        unsigned char *bytes = loadQVAFile(QVA_SOUND, snd_name[i], "wav", &size);
        ASSERT_NE(bytes, nullptr) << snd_name[i];
        // SDL reads directly from `bytes` without copying, so the buffer must outlive the load;
        // the 1 in the next call lets the mixer close the stream.
        SDL_RWops *rw = SDL_RWFromConstMem(bytes, size);
        Mix_Chunk *chunk = Mix_LoadWAV_RW(rw, 1);
        ASSERT_NE(chunk, nullptr) << snd_name[i] << ": " << Mix_GetError();
        Level l = measure(bytes, size);
        // A stereo 16-bit frame has 4 bytes, so this is the playing time on the device. It has to
        // match the file within a millisecond, or the conversion lost or added sound.
        EXPECT_NEAR(chunk->alen / 4.0 / 44100, l.seconds, 0.001) << snd_name[i];
        Mix_FreeChunk(chunk);
        free(bytes);

        EXPECT_GT(l.seconds, 0.01) << snd_name[i];
        EXPECT_LT(l.seconds, 1.5) << snd_name[i];
        underASecond += l.seconds < 1.0;
        EXPECT_LE(l.peakDb, -1.0) << snd_name[i] << " clips";
        bool isQuiet = false;
        for (const char *q : quiet)
            isQuiet |= strcmp(q, snd_name[i]) == 0;
        if (isQuiet) {
            EXPECT_LT(l.rmsDb, -20) << snd_name[i];
            continue;
        }
        loudest = l.rmsDb > loudest ? l.rmsDb : loudest;
        softest = l.rmsDb < softest ? l.rmsDb : softest;
    }
    // 6 dB is about a factor of two in amplitude, so no effect outside the quiet list drowns
    // another by more.
    EXPECT_LE(loudest - softest, 6.0) << "RMS from " << softest << " to " << loudest << " dBFS";
    EXPECT_GE(underASecond, SFX_COUNT * 3 / 4);

    loadSFX();
    for (int i = 0; i < SFX_COUNT; i++)
        EXPECT_NE(snd_data[i], nullptr) << snd_name[i];
}

TEST_F(Device, SeventeenthSimultaneousEffectIsDropped)
{
    enterScratchFolder();
    openArchives();
    loadSFX();
    Mix_Volume(-1, 0);
    int used[16];
    for (int i = 0; i < 16; i++) {
        used[i] = playSFX(26); // the explosion lasts long enough to keep every channel busy
        ASSERT_GE(used[i], 0);
        // Each effect needs a channel of its own; a repeated number would mean that one still
        // sounding was cut off.
        for (int j = 0; j < i; j++)
            ASSERT_NE(used[i], used[j]);
    }
    EXPECT_EQ(playSFX(26), -1);
    EXPECT_EQ(playSFX(-1), -1);
    EXPECT_EQ(playSFX(SFX_COUNT), -1);
    Mix_HaltChannel(-1);
}

// The game's hook on the audio thread: a one-shot ends and unloads itself there.
TEST(AudioThread, OneShotEndsOnTheAudioThread)
{
    std::string dir = enterScratchFolder();
    // The last argument must be 1 here, because the variable was already set at program start. The
    // driver is chosen when SDL starts, so this has to come before SDL_Init, and the Device
    // fixture with its own start cannot be used.
    setenv("SDL_AUDIODRIVER", "disk", 1); // unpaced rendering into a file
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("SDL_DISKAUDIOFILE", (dir + "/out.raw").c_str(), 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(MP_OpenAudio(44100, AUDIO_S16LSB, 2, 1024), 0) << Mix_GetError();
    std::vector<unsigned char> song = makeModule(8, 2, 125, "thread");
    // Repeating shows that a song which unloaded itself on the audio thread leaves the player
    // ready for the next one.
    for (int round = 0; round < 3; round++) {
        playMusicFromBuffer(song.data(), (int)song.size(), 90 + round);
        MP_VolumeMusic(80);
        int waited = 0;
        while (MP_PlayingMusic() && waited < 20000) { // bounded, not timed: 20 s at most
            SDL_Delay(1);
            waited++;
        }
        EXPECT_EQ(MP_PlayingMusic(), 0);
        EXPECT_EQ(musBuf.load(), nullptr);
    }
    // a looping module, its tempo changed while the audio thread renders it
    ModPlugFile *m = MP_LoadMusic(song.data(), (int)song.size(), -1);
    ASSERT_NE(m, nullptr);
    MP_FadeInMusic(m, -1, 300);
    // Each round changes tempo and volume from this thread while the other one renders, going from
    // 100 to 149 and from 60 to 109.
    for (int i = 0; i < 50; i++) {
        MP_SetTempo(m, 100 + i);
        MP_GetTempo(m);
        MP_VolumeMusic(60 + i);
        SDL_Delay(1);
    }
    EXPECT_EQ(MP_PlayingMusic(), 1);
    // The audio thread must be done with the module before the mixer is closed.
    stopMusic(m);
    EXPECT_EQ(MP_PlayingMusic(), 0);
    Mix_CloseAudio();
    SDL_Quit();
}

// ---- fatal errors, each in a child process -----------------------------------------------------

struct ChildResult {
    // `exited` and `signalled` are flags; `status` is the exit code, or -1 if the child did not
    // exit normally. If no pipe could be made all stay 0, which fails the tests that check
    // `exited`.
    int exited, status, signalled;
    std::string out;
};

// Runs body in a forked child with standard output captured.
ChildResult inChild(void (*body)())
{
    int pipefd[2];
    ChildResult r = {0, 0, 0, ""};
    if (pipe(pipefd) != 0)
        return r;
    // Text still waiting in the buffer would be copied by fork and written by the child into the
    // captured output.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        dup2(pipefd[1], 1);
        body();
        fflush(stdout);
        // Reached only if body returns. Leaving through _exit skips the exit handlers and keeps
        // the child from running the remaining tests.
        _exit(0);
    }
    // The parent's copy of the write end has to go, or the read loop would never see the end of
    // the output.
    close(pipefd[1]);
    char buf[512];
    ssize_t n;
    // The pipe is emptied before waiting: a child that filled it would block, and a parent already
    // in waitpid would never release it.
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        r.out.append(buf, (size_t)n);
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    r.signalled = WIFSIGNALED(status);
    return r;
}

// A plain function, since inChild takes a bare pointer. Its input is the current folder, inherited
// from the parent, and a failing loadSFX ends the child with status 1.
void openAndLoadEffects()
{
    SDL_Init(SDL_INIT_AUDIO);
    MP_OpenAudio(44100, AUDIO_S16LSB, 2, 1024);
    openArchives();
    loadSFX();
}

TEST(Fatal, MissingEffectStopsTheGameWithItsName)
{
    enterScratchFolder();
    unlink("data"); // no archive, no loose files
    ChildResult r = inChild(openAndLoadEffects);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Can't load sound file: jump\n");
}

TEST(Fatal, MissingLaterEffectNamesThatEffect)
{
    enterScratchFolder();
    unlink("data");
    mkdir("sound", 0755);
    std::vector<unsigned char> wav = makeWav(100, 0);
    // Effects load in table order, so supplying the first five makes index 5 the first one
    // missing.
    for (int i = 0; i < 5; i++)
        writeFile(std::string("sound/") + snd_name[i] + ".wav", wav.data(), wav.size());
    ChildResult r = inChild(openAndLoadEffects);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("Can't load sound file: ") + snd_name[5] + "\n");
}

// A WAV of `frames` frames of one sample value in any layout the WAV reader takes: format tag
// 1 (PCM) or 3 (float), bits per sample, channels; extensible wraps the format in
// WAVE_FORMAT_EXTENSIBLE; extra is a chunk placed between "fmt " and "data".
struct WavForm {
    unsigned format = 1, bits = 16, channels = 1, rate = 44100;
    bool extensible = false;
    unsigned char guidTail0 = 0x00;  // first byte of the sub-format's fixed tail (0 is right)
    std::string extra;
    bool dataFirst = false;
};

void putLE(std::vector<unsigned char> &to, unsigned long long v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        to.push_back((unsigned char)(v >> (8 * i)));
}

std::vector<unsigned char> makeAnyWav(const WavForm &w, int frames, double value)
{
    std::vector<unsigned char> fmt, data, out;
    unsigned block = w.channels * w.bits / 8;
    putLE(fmt, w.extensible ? 0xfffe : w.format, 2);
    putLE(fmt, w.channels, 2);
    putLE(fmt, w.rate, 4);
    putLE(fmt, w.rate * block, 4);
    putLE(fmt, block, 2);
    putLE(fmt, w.bits, 2);
    if (w.extensible) {
        putLE(fmt, 22, 2);                          // extension bytes
        putLE(fmt, w.bits, 2);                      // valid bits
        putLE(fmt, w.channels == 2 ? 3 : 4, 4);     // speakers: front left and right / centre
        putLE(fmt, w.format, 2);                    // the sub-format's code and fixed tail
        const unsigned char tail[14] = {w.guidTail0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71};
        fmt.insert(fmt.end(), tail, tail + 14);
    }
    for (int k = 0; k < frames * (int)w.channels; k++) {
        if (w.format == 3 && w.bits == 32) {
            float v = (float)value;
            unsigned u;
            memcpy(&u, &v, 4);
            putLE(data, u, 4);
        } else if (w.format == 3) {
            unsigned long long u;
            memcpy(&u, &value, 8);
            putLE(data, u, 8);
        } else if (w.bits == 8) {
            putLE(data, (unsigned)(128 + (int)(value * 127)), 1);  // unsigned, 128 = silence
        } else {
            putLE(data, (unsigned long long)(long long)(value * (double)((1LL << (w.bits - 1)) - 1)), (int)w.bits / 8);
        }
    }
    auto chunk = [&](const char *name, const std::vector<unsigned char> &body) {
        out.insert(out.end(), name, name + 4);
        putLE(out, body.size(), 4);
        out.insert(out.end(), body.begin(), body.end());
        if (body.size() & 1)
            out.push_back(0);
    };
    out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    if (w.dataFirst)
        chunk("data", data);
    chunk("fmt ", fmt);
    if (!w.extra.empty())
        chunk(w.extra.c_str(), std::vector<unsigned char>(10, 'x'));
    if (!w.dataFirst)
        chunk("data", data);
    unsigned riff = (unsigned)out.size() - 8;
    for (int i = 0; i < 4; i++)
        out[4 + i] = (unsigned char)(riff >> (8 * i));
    return out;
}

// The forms common editors write, each decoded by the mixer's own WAV reader into the device's
// 16-bit stereo; a data chunk cut short plays the frames that are there.
TEST_F(Device, EveryWavFormTheMixersWavReaderDecodesIsAccepted)
{
    struct Case {
        const char *what;
        WavForm w;
        int cut;  // bytes taken off the end of the file
    };
    auto form = [](unsigned format, unsigned bits, unsigned channels, bool extensible) {
        WavForm w;
        w.format = format;
        w.bits = bits;
        w.channels = channels;
        w.extensible = extensible;
        return w;
    };
    WavForm listed = form(1, 16, 2, false);
    listed.extra = "LIST";
    WavForm slow = form(1, 16, 1, false);
    slow.rate = 8000;
    const Case cases[] = {
        {"8-bit mono", form(1, 8, 1, false), 0},
        {"16-bit mono", form(1, 16, 1, false), 0},
        {"16-bit stereo", form(1, 16, 2, false), 0},
        {"24-bit mono", form(1, 24, 1, false), 0},
        {"32-bit integer stereo", form(1, 32, 2, false), 0},
        {"32-bit float mono", form(3, 32, 1, false), 0},
        {"16-bit extensible", form(1, 16, 1, true), 0},
        {"24-bit extensible stereo", form(1, 24, 2, true), 0},
        {"float extensible", form(3, 32, 2, true), 0},
        {"a LIST chunk before the data", listed, 0},
        {"8000 Hz", slow, 0},
        {"16-bit data cut short", form(1, 16, 1, false), 501},    // 250 frames and one byte gone
        {"24-bit extensible cut short", form(1, 24, 2, true), 600}, // 100 frames gone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int frames = 1000;
        std::vector<unsigned char> wav = makeAnyWav(c.w, frames, 0.5);
        wav.resize(wav.size() - c.cut);
        char reason[BMP_REASON_BYTES] = "";
        Mix_Chunk *chunk = decodeSFX(wav.data(), (int)wav.size(), reason);
        ASSERT_NE(chunk, nullptr) << reason;
        unsigned frameBytes = c.w.channels * c.w.bits / 8;
        int there = frames - (c.cut + (int)frameBytes - 1) / (int)frameBytes;
        int deviceFrames = (int)(chunk->alen / 4);
        EXPECT_EQ(chunk->alen % 4, 0u) << "16-bit stereo frames on the device";
        EXPECT_NEAR(deviceFrames, there * 44100.0 / c.w.rate, there * 44100.0 / c.w.rate / 100);
        const Sint16 *pcm = (const Sint16 *)chunk->abuf;
        EXPECT_NEAR(pcm[0], 16383, 256) << "half of full scale";
        EXPECT_NEAR(pcm[2 * (deviceFrames / 2) + 1], 16383, 256) << "right channel, half way";
        Mix_FreeChunk(chunk);
    }
}

// A loose effect the gate refuses or the mixer cannot decode is only an optional override:
// the game logs why and plays the archive's effect. Only bytes the WAV reader decodes itself
// reach the mixer (which would hand a module to the module library, MIDI to a synthesiser, and
// would allocate what a chunk claims).
TEST_F(Device, ARefusedLooseEffectIsLoggedAndTheBuiltInOnePlays)
{
    enterScratchFolder();
    openArchives();
    loadSFX();
    ASSERT_NE(snd_data[0], nullptr);
    const Uint32 builtIn = snd_data[0]->alen;
    std::vector<unsigned char> good = makeWav(2000, 300);
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        std::string reason;  // "" when the mixer's own reason is logged
    };
    std::vector<Case> cases;
    cases.push_back({"a module", makeModule(4, 1, 125, "not an effect"), "not a RIFF WAVE file"});
    const char midi[] = "MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xff\x2f\0";
    cases.push_back({"MIDI", std::vector<unsigned char>(midi, midi + sizeof midi - 1), "not a RIFF WAVE file"});
    cases.push_back({"not a wav", std::vector<unsigned char>(200, 0x55), "not a RIFF WAVE file"});
    cases.push_back({"header cut", std::vector<unsigned char>(good.begin(), good.begin() + 30),
                     "chunk \"fmt \" of 16 bytes runs past the end of the file (30 bytes)"});
    std::vector<unsigned char> slow = good;
    slow[24] = 1;  // 1 frame per second: the conversion to 44100 would make it 44100 times longer
    slow[25] = slow[26] = slow[27] = 0;
    cases.push_back({"1 Hz", slow,
                     "format 1, 1 channels, 1 Hz, 16 bits: not 8/16/24/32-bit PCM or 32-bit float, mono or stereo, 4000-96000 Hz"});
    std::vector<unsigned char> adpcm = good;
    adpcm[20] = 2;
    cases.push_back({"ADPCM", adpcm,
                     "format 2, 1 channels, 44100 Hz, 16 bits: not 8/16/24/32-bit PCM or 32-bit float, mono or stereo, 4000-96000 Hz"});
    WavForm w;
    w.format = 3;
    w.bits = 64;
    cases.push_back({"64-bit float", makeAnyWav(w, 100, 0.5),
                     "format 3, 1 channels, 44100 Hz, 64 bits: not 8/16/24/32-bit PCM or 32-bit float, mono or stereo, 4000-96000 Hz"});
    w = WavForm();
    w.channels = 3;
    cases.push_back({"three channels", makeAnyWav(w, 100, 0.5),
                     "format 1, 3 channels, 44100 Hz, 16 bits: not 8/16/24/32-bit PCM or 32-bit float, mono or stereo, 4000-96000 Hz"});
    w = WavForm();
    w.extensible = true;
    w.guidTail0 = 0x01;
    cases.push_back({"extensible with another codec", makeAnyWav(w, 100, 0.5),
                     "extensible format without a PCM or float sub-format"});
    w = WavForm();
    w.dataFirst = true;
    cases.push_back({"data before fmt", makeAnyWav(w, 100, 0.5), "\"data\" chunk before the \"fmt \" chunk"});
    std::vector<unsigned char> noData(good.begin(), good.begin() + 36);
    cases.push_back({"no data chunk", noData, "no \"data\" chunk"});
    w = WavForm();
    w.extra = "LIST";
    std::vector<unsigned char> longList = makeAnyWav(w, 100, 0.5);
    longList[36 + 4 + 2] = 0x70;  // the LIST chunk claims 7 MB
    cases.push_back({"a chunk before the data past the end", longList,
                     "chunk \"LIST\" of 7340042 bytes runs past the end of the file (262 bytes)"});
    // Passes the gate, but the reader refuses it: a frame of 3 bytes for 16-bit mono.
    std::vector<unsigned char> oddBlock = good;
    oddBlock[32] = 3;
    cases.push_back({"a block of the wrong size", oddBlock, ""});
    mkdir("sound", 0755);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("sound/jump.wav", c.bytes.data(), c.bytes.size());
        unlink("zeblon.log");
        loadSFX();
        ASSERT_NE(snd_data[0], nullptr);
        EXPECT_EQ(snd_data[0]->alen, builtIn) << "the archive's jump plays";
        std::string log;
        if (FILE *f = fopen("zeblon.log", "r")) {
            char line[512];
            while (fgets(line, sizeof line, f))
                log += line;
            fclose(f);
        }
        std::string said = "ignored: sound/jump.wav: " + c.reason;
        if (!c.reason.empty())
            EXPECT_EQ(log, said + " (the built-in effect plays)\n");
        else
            EXPECT_EQ(log.rfind(said, 0), 0u) << log;
    }
    // A 58-byte file whose data chunk claims almost 4 GiB is a chunk cut short: the 7 frames
    // there play, and nothing near the claim is allocated.
    std::vector<unsigned char> claim(good.begin(), good.begin() + 58);
    claim[40] = 0xce;
    claim[41] = 0x07;
    claim[42] = claim[43] = 0xff;
    writeFile("sound/jump.wav", claim.data(), claim.size());
    loadSFX();
    ASSERT_NE(snd_data[0], nullptr);
    EXPECT_EQ(snd_data[0]->alen, 7u * 4);
}

// ---- titles ---------------------------------------------------------------------------------

TEST(Catalogue, TitlesAndModuleNamesAgree)
{
    for (int i = 0; i < MUSIC_TITLE_COUNT; i++) {
        const char *t = getMusicTitle(i);
        ASSERT_NE(t, nullptr);
        EXPECT_GT(strlen(t), 0u);
        // The title is the module's name written as words: lower case, single blanks.
        std::string joined;
        for (const char *c = t; *c; c++) {
            // A blank may not come first, last or before another blank. The test for c[1] also
            // keeps the look ahead within the string.
            EXPECT_TRUE((*c >= 'a' && *c <= 'z') || (*c == ' ' && c != t && c[1] && c[1] != ' '))
                << "lower-case words: " << t;
            if (*c != ' ')
                joined += *c;
        }
        // Blanks are dropped and the index put in front: a title "two words" at index 3 would need
        // the module name "3.twowords".
        EXPECT_EQ(std::string(musix[i]), std::to_string(i) + "." + joined);
    }
    // These two modules carry a letter in place of the index and have no title; asking for one
    // gives an empty string, not null.
    EXPECT_STREQ(musix[10], "x.levelcomplete");
    EXPECT_STREQ(musix[11], "y.jingle");
    EXPECT_STREQ(getMusicTitle(-1), "");
    EXPECT_STREQ(getMusicTitle(10), "");
}

} // namespace
