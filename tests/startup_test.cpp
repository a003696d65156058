// startup_test.cpp -- the command line, and whole runs of the program driven by demos
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "fpshelper.h"
#include "i18n.h"
#include "main.h"
#include "zeblon_config.h"

namespace {

// ---- the command line ----

struct CmdCase {
    std::vector<const char *> args;
    int cfgScreenIn, cfgScalingIn;
    int fs, scaling, bpp, hz50, testMode;
};

StartOptions parse(const std::vector<const char *> &args)
{
    std::vector<char *> argv;
    argv.push_back((char *)"zeblon");
    for (const char *a : args)
        argv.push_back((char *)a);
    StartOptions o;
    parseCommandLine((int)argv.size(), argv.data(), &o);
    return o;
}

TEST(CommandLine, OptionsTable)
{
    const CmdCase cases[] = {
        {{}, 1, 1, 1, 1, 16, 0, 0},                      // stored full screen
        {{}, 3, 0, 0, 0, 16, 0, 0},                      // stored window without zoom
        {{}, 0, 0, 1, 1, 16, 0, 0},                      // full screen always zooms
        {{"-fs"}, 3, 0, 1, 1, 16, 0, 0},
        {{"-fs", "-x1"}, 3, 4, 1, 1, 16, 0, 0},          // the upgrade comes after all arguments
        {{"-x1", "-w"}, 1, 1, 0, 0, 16, 0, 0},
        {{"-w", "-x2"}, 1, 0, 0, 1, 16, 0, 0},
        {{"-w", "-s2x"}, 1, 0, 0, 2, 16, 0, 0},
        {{"-w", "-sl2"}, 1, 0, 0, 3, 16, 0, 0},
        {{"-w", "-bl2"}, 1, 0, 0, 4, 16, 0, 0},
        {{"-w", "-aa"}, 1, 0, 0, 5, 16, 0, 0},
        {{"-w", "-aa", "-x2"}, 1, 0, 0, 1, 16, 0, 0},    // later arguments win
        {{"-b24"}, 3, 1, 0, 1, 24, 0, 0},
        {{"-b24", "-b16"}, 3, 1, 0, 1, 16, 0, 0},
        {{"-50HZ"}, 3, 1, 0, 1, 16, 1, 0},
        {{"-b24", "-aa", "-fs", "-t"}, 1, 1, 0, 0, 16, 0, 1},
        {{"-t", "-aa"}, 1, 1, 0, 5, 16, 0, 1},
        {{"-W", "-X2", "fs", "--fs", "-fs "}, 3, 0, 0, 0, 16, 0, 0}, // exact matches only
    };
    for (const CmdCase &c : cases) {
        cfgScreen = c.cfgScreenIn;
        cfgScalingMethod = c.cfgScalingIn;
        cfgbpp = 16;
        set50HZMode = 0;
        std::string what;
        for (const char *a : c.args)
            what += std::string(a) + " ";
        StartOptions o = parse(c.args);
        EXPECT_EQ(o.help, 0) << what;
        EXPECT_EQ(fs, c.fs) << what;
        EXPECT_EQ(ScalingMethod, c.scaling) << what;
        EXPECT_EQ(bpp, c.bpp) << what;
        EXPECT_EQ(set50HZMode, c.hz50) << what;
        EXPECT_EQ(o.testMode, c.testMode) << what;
        // The settings file keeps what the command line chose.
        EXPECT_EQ(cfgScalingMethod, c.scaling) << what;
        EXPECT_EQ(cfgbpp, c.bpp) << what;
    }
}

// The options page shows, and a save keeps, the screen in use: "-w" over a stored full screen
// is the boxed 640 x 480 window, "-fs" over a stored window full screen; otherwise the stored
// mode stays.
TEST(CommandLine, TheScreenSettingFollowsTheScreenInUse)
{
    const struct {
        std::vector<const char *> args;
        int stored, shown;
    } cases[] = {
        {{}, 0, 0}, {{}, 1, 1}, {{}, 2, 2}, {{}, 3, 3}, {{}, 4, 4},
        {{"-w"}, 0, 3}, {{"-w"}, 1, 3}, {{"-w"}, 2, 2}, {{"-w"}, 4, 4},
        {{"-fs"}, 2, 0}, {{"-fs"}, 3, 0}, {{"-fs"}, 4, 0}, {{"-fs"}, 1, 1},
        {{"-t"}, 0, 3}, {{"-fs", "-w"}, 1, 3},
    };
    for (const auto &c : cases) {
        cfgScreen = c.stored;
        cfgScalingMethod = 1;
        parse(c.args);
        EXPECT_EQ(cfgScreen, c.shown) << c.stored << " " << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(CommandLine, DemoAndTraceOptionsTakeTheirFileAndLeaveTheRest)
{
    cfgScreen = 1;
    cfgScalingMethod = 1;
    StartOptions o = parse({"-timedemo", "a.demo", "-trace", "t.txt", "-record", "r.demo", "-w"});
    EXPECT_STREQ(o.playFile, "a.demo");
    EXPECT_EQ(o.timed, 1);
    EXPECT_STREQ(o.traceFile, "t.txt");
    EXPECT_STREQ(o.recordFile, "r.demo");
    EXPECT_EQ(fs, 0);
    cfgScreen = 1;  // "-w" made it the window in use
    o = parse({"-timedemo", "a.demo", "-playdemo", "-w"});  // the file name "-w" is taken as given
    EXPECT_STREQ(o.playFile, "-w");
    EXPECT_EQ(o.timed, 0);
    EXPECT_EQ(fs, 1);
}

TEST(CommandLine, DemoOptionWithoutFileIsFatal)
{
    for (const char *option : {"-record", "-playdemo", "-timedemo", "-trace"})
        EXPECT_EXIT(parse({"-w", option}), ::testing::ExitedWithCode(1), "") << option;
}

const char *const kHelp =
    "-w : window mode (not fullscreen)\n"
    "-fs : fullscreen (-x2 automatically added)\n"
    "-x1 : no zoom\n"
    "-x2 : zoom with no antialiasing\n"
    "-s2x: zoom with Scale2X algorithm\n"
    "-sl2: zoom with Scanline algorithm\n"
    "-bl2: zoom with Bilinear algorithm\n"
    "-aa : zoom with antialiasing\n"
    "-50HZ: run at 50hz\n"
    "-b16 : 16 bits video mode\n"
    "-b24 : 24 bits video mode (may be useful if fade in/fade out looks crappy)\n"
    "-h : help\n";

TEST(CommandLine, HelpPrintsTwelveLinesAndStopsTheScan)
{
    cfgScreen = 1;
    cfgScalingMethod = 1;
    ::testing::internal::CaptureStdout();
    StartOptions o = parse({"-x1", "-h", "-w", "-t"});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), kHelp);
    EXPECT_EQ(o.help, 1);
    EXPECT_EQ(o.testMode, 0);  // nothing after -h is examined
    EXPECT_EQ(fs, 1);
}

TEST(Texts, TableLayout)
{
    EXPECT_EQ(sizeof(translation) / sizeof(translation[0]), 107u);
    EXPECT_EQ(lang_id, 0);
    EXPECT_STREQ(translation[21], translation[26]);
    EXPECT_NE(&translation[21], &translation[26]);
    EXPECT_STREQ(translation[27], "NOT AVAILABLE");
    EXPECT_STREQ(translation[50], "NOT AVAILABLE");
    EXPECT_STREQ(translation[76], " CHEAT TAX");
    EXPECT_STREQ(translation[104], "HIT ACTION BUTTON OR ANY KEY");
    char buf[64];
    for (int k : {13, 70, 81, 105}) {
        snprintf(buf, sizeof buf, translation[k], 7);
        EXPECT_NE(std::string(buf).find("07"), std::string::npos) << k;
    }
    // Every text is drawable with the fonts' glyphs (codes 32 to 120: upper case, and the
    // lower-case "x" of two screen modes); formats are checked as they are printed.
    size_t ticker = strlen(translation[106]);
    EXPECT_GT(ticker, 1000u);
    for (int k = 0; k < 107; k++) {
        snprintf(buf, sizeof buf, "%s", translation[k]);
        if (strchr(translation[k], '%'))
            snprintf(buf, sizeof buf, translation[k], 12);
        std::string shown = k == 106 ? translation[k] : buf;
        for (char c : shown)
            EXPECT_TRUE(c >= 32 && c <= 'x' && !(c >= 'a' && c < 'x')) << k << " " << c;
    }
}

// ---- whole runs of the program ----

struct Outcome {
    int status;          // exit status, -1 when it did not exit normally
    std::string output;  // standard output and error
};

// The build folder: ZEBLON_BUILD_DIR, else the folder the test started in (CTest starts
// tests in the build folder).
std::string startDir()
{
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : ".";
}
const std::string kStartDir = startDir();
std::string buildDir()
{
    const char *dir = getenv("ZEBLON_BUILD_DIR");
    return dir && *dir ? dir : kStartDir;
}

std::string readFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeText(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// Each test runs the program in its own folder, with the built data linked in when asked.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zeblon-run-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        if (chdir("/tmp") == 0) {
            EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
        }
    }
    void linkData()
    {
        ASSERT_EQ(symlink((buildDir() + "/data").c_str(), "data"), 0);
        ASSERT_EQ(symlink((buildDir() + "/maps").c_str(), "maps"), 0);  // the test map of -t
    }
    Outcome run(const std::string &args, const std::string &audioDriver = "dummy")
    {
        std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=" + audioDriver + " timeout 60 " +
                          buildDir() + "/zeblon " + args + " > out.txt 2>&1";
        int status = system(cmd.c_str());
        Outcome r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.output = readFile("out.txt");
        return r;
    }
    std::string dir;
};

// Trace lines as (tick, frame, screen).
struct TraceLine {
    int tick, frame;
    std::string screen;
};

std::vector<TraceLine> readTrace(const std::string &path, std::string *header)
{
    std::ifstream f(path);
    std::vector<TraceLine> lines;
    std::string line;
    std::getline(f, *header);
    while (std::getline(f, line)) {
        std::istringstream s(line);
        TraceLine t;
        s >> t.tick >> t.frame >> t.screen;
        lines.push_back(t);
    }
    return lines;
}

// Tick of the first and last frame of a screen; -1 when it never showed.
void screenSpan(const std::vector<TraceLine> &trace, const char *screen, int *first, int *last)
{
    *first = *last = -1;
    for (const TraceLine &t : trace)
        if (t.screen == screen) {
            if (*first < 0)
                *first = t.tick;
            *last = t.tick;
        }
}

TEST_F(Program, MissingDataIsFatalWithTheLoadersMessage)
{
    Outcome r = run("-w");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Error loading gfx file: font\n"), std::string::npos) << r.output;
    // A player who started the game from the desktop finds the reason in the log.
    std::string log = readFile("zeblon.log");
    EXPECT_NE(log.find("Error loading gfx file: font\n"), std::string::npos) << log;
}

// Answered before anything starts: no data is needed, and no file is written (a start would
// write the first settings file and log the pictures it looks for).
TEST_F(Program, HelpAndVersionNeedNoWindowNorData)
{
    const struct {
        const char *args, *output;
    } cases[] = {
        {"-h -t", kHelp},
        {"--help", kHelp},
        {"-w --help -t", kHelp},
        {"--version", "zeblon 1.10\n"},
        {"-x2 --version -h", "zeblon 1.10\n"},
    };
    for (const auto &c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.output, c.output) << c.args;
        struct stat seen;
        EXPECT_NE(stat("zeblon.cfg", &seen), 0) << c.args;
        EXPECT_NE(stat("zeblon.log", &seen), 0) << c.args;
    }
}

// Rows y0..y1 of a saved screenshot: the number of pixels that are not black.
int litPixels(const std::string &bmp, int y0, int y1)
{
    SDL_Surface *shot = SDL_LoadBMP(bmp.c_str());
    if (!shot)
        return -1;
    SDL_Surface *rgb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(shot);
    if (!rgb)
        return -1;
    int lit = 0;
    for (int y = y0; y <= y1 && y < rgb->h; y++)
        for (int x = 0; x < rgb->w; x++) {
            Uint32 v;
            memcpy(&v, (const Uint8 *)rgb->pixels + y * rgb->pitch + 4 * x, 4);
            lit += (v & 0xFFFFFF) != 0;
        }
    SDL_FreeSurface(rgb);
    return lit;
}

// No sound device (here: an audio driver that does not exist, which fails as a missing or
// busy device does) is no reason to stop: the reason is printed and logged, the credits page
// says "NO SOUND DEVICE" once, and the game plays the same, frame for frame.
TEST_F(Program, WithoutASoundDeviceTheGamePlaysSilentlyAndTheSame)
{
    linkData();
    // -t starts at the credits page; F12 shoots it; then into the title and a new game.
    writeText("silent.demo", "zeblon-demo 1\nseed 7\n5 keydown 69 0\n6 keyup 69 0\n"
                             "20 keydown 44 32\n22 keyup 44 32\n60 keydown 40 13\n62 keyup 40 13\n"
                             "90 keydown 40 13\n92 keyup 40 13\n300 keydown 79 1073741903\n400 end\n");
    Outcome with = run("-t -timedemo silent.demo -trace with.txt");
    ASSERT_EQ(with.status, 0) << with.output;
    EXPECT_EQ(with.output.find("no sound device"), std::string::npos) << with.output;
    ASSERT_EQ(rename("screenshots/zeblon-0000.bmp", "with.bmp"), 0);
    remove("zeblon.log");

    Outcome without = run("-t -timedemo silent.demo -trace without.txt", "no-such-driver");
    ASSERT_EQ(without.status, 0) << without.output;
    const std::string said = "SDL_Init: Audio target 'no-such-driver' not available "
                             "(no sound device: playing without sound)\n";
    EXPECT_EQ(without.output.rfind(said, 0), 0u) << without.output;
    std::string log = readFile("zeblon.log");
    EXPECT_EQ(log.rfind(said, 0), 0u) << log;
    EXPECT_EQ(readFile("with.txt"), readFile("without.txt")) << "the same game, frame for frame";
    EXPECT_GT(readFile("with.txt").size(), 300u * 10);
    // The timedemo line counts the same frames.
    std::string frames = with.output.substr(0, with.output.find(" frames"));
    EXPECT_EQ(without.output.find("\n" + frames + " frames"), said.size() - 1) << without.output;

    // The note on the credits page, between the heading and the first row, only without sound.
    EXPECT_EQ(litPixels("with.bmp", 64, 71), 0);
    EXPECT_GT(litPixels("screenshots/zeblon-0000.bmp", 64, 71), 100);
}

// The log stays small: a log over 64 KiB is moved to zeblon.log.1 at start (one old copy).
TEST_F(Program, ALongLogIsMovedAsideAtStart)
{
    linkData();
    writeText("idle.demo", "zeblon-demo 1\n30 end\n");
    writeText("zeblon.log.1", "the oldest copy\n");
    for (size_t bytes : {(size_t)64 * 1024, (size_t)64 * 1024 + 1}) {
        SCOPED_TRACE(bytes);
        std::string old(bytes, 'x');
        writeText("zeblon.log", old);
        Outcome r = run("-timedemo idle.demo");
        ASSERT_EQ(r.status, 0) << r.output;
        std::string now = readFile("zeblon.log");
        if (bytes > 64 * 1024) {
            EXPECT_EQ(readFile("zeblon.log.1"), old);
            EXPECT_LT(now.size(), 4096u);
            EXPECT_NE(now.find("title\n"), std::string::npos) << "this start's lines";
        } else {
            EXPECT_EQ(readFile("zeblon.log.1"), "the oldest copy\n");
            EXPECT_EQ(now.rfind(old, 0), 0u) << "kept and appended to";
        }
    }
}

// The first start (no zeblon.cfg) writes the settings file with the windowed mode BOXED 640 X
// 480 (screen 3, scaling 1: 3 + 16); a file that is there is left as it is.
TEST_F(Program, AFirstStartWritesAWindowedSettingsFile)
{
    linkData();
    writeText("idle.demo", "zeblon-demo 1\n30 end\n");
    Outcome r = run("-timedemo idle.demo");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string cfg = readFile("zeblon.cfg");
    EXPECT_NE(cfg.find("gfxsetting=19\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("mus_volume=80\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("k_jump=44\n"), std::string::npos) << cfg;
    writeText("zeblon.cfg", "gfxsetting=16\n");
    r = run("-timedemo idle.demo -w");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(readFile("zeblon.cfg"), "gfxsetting=16\n");
}

TEST_F(Program, MalformedDemosAreRefusedNamingTheLine)
{
    struct Case {
        const char *demo, *message;
    } cases[] = {
        {"zeblon-demo 2\n", "bad.demo line 1: expected \"zeblon-demo 1\""},
        {"", "bad.demo line 1: expected \"zeblon-demo 1\""},
        {"zeblon-demo 1\nseed 1\n# c\n\n10 kedown 4 97\n", "bad.demo line 5: unknown event \"kedown\""},
        {"zeblon-demo 1\n10 keydown 4\n", "bad.demo line 2: keydown needs SCANCODE"},
        {"zeblon-demo 1\n10 keydown 600 1\n", "bad.demo line 2: keydown needs SCANCODE"},
        {"zeblon-demo 1\n10 keyup 4 97 5\n", "bad.demo line 2: unexpected text after the keyup event"},
        {"zeblon-demo 1\n10 quit\n9 quit\n", "bad.demo line 3: tick 9 is before the previous tick 10"},
        {"zeblon-demo 1\n-1 quit\n", "bad.demo line 2: expected a tick"},
        {"zeblon-demo 1\nx quit\n", "bad.demo line 2: expected a tick"},
        {"zeblon-demo 1\n5 joybutton sideways 1\n", "bad.demo line 2: joybutton needs down|up"},
        {"zeblon-demo 1\n5 joyaxis 0 40000\n", "bad.demo line 2: joyaxis needs AXIS"},
        {"zeblon-demo 1\n5 joyhat 16\n", "bad.demo line 2: joyhat needs VALUE"},
        {"zeblon-demo 1\n5 mousedown 1 10\n", "bad.demo line 2: mousedown needs BUTTON"},
        {"zeblon-demo 1\n5 mousedown 1 65536 0\n", "bad.demo line 2: mousedown needs BUTTON (0-255) X Y (each -65535-65535)"},
        {"zeblon-demo 1\n5 mousedown 1 0 -65536\n", "bad.demo line 2: mousedown needs BUTTON"},
        {"zeblon-demo 1\n5 mousedown 1 1073741823 0\n", "bad.demo line 2: mousedown needs BUTTON"},
        {"zeblon-demo 1\nseed -4\n", "bad.demo line 2: seed needs one value"},
        {"zeblon-demo 1\n1 quit\nseed 4\n", "bad.demo line 3: seed needs one value"},
    };
    for (const Case &c : cases) {
        writeText("bad.demo", c.demo);
        Outcome r = run("-timedemo bad.demo");
        EXPECT_EQ(r.status, 1) << c.demo;
        EXPECT_NE(r.output.find(std::string("Malformed demo: ") + c.message), std::string::npos)
            << c.demo << "\n" << r.output;
    }
    Outcome r = run("-playdemo no-such.demo");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Unable to read demo: no-such.demo"), std::string::npos) << r.output;
}

// Presses start on the logo screen and jump on the credits screen, then idles on the title.
const char *const kIntroDemo =
    "zeblon-demo 1\n"
    "seed 12345\n"
    "# tick event arguments\n"
    "  5 keydown 40 13\n"    // too early: the logo is still sliding in
    "  6 keyup 40 13\n"
    "250 keydown 40 13\n"
    "252 keyup 40 13\n"      // start released: the logo screen ends after this read
    "260 keydown 44 32\n"    // any key press ends the credits screen after this read
    "262 keyup 44 32\n"
    "300 end\n";

// Clicks at the far ends of what a demo may hold reach the title's menu and are mapped onto the
// screen without overflow (the sanitizer build stops at any).
TEST_F(Program, ClicksAtTheBoundsOfADemoPlay)
{
    linkData();
    std::string demo = kIntroDemo;
    demo.replace(demo.find("300 end"), 7,
                 "270 mousedown 1 65535 -65535\n275 mousedown 3 -65535 65535\n280 mousedown 1 0 0\n300 end");
    writeText("clicks.demo", demo);
    Outcome r = run("-w -timedemo clicks.demo -trace t.txt");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("timedemo: "), std::string::npos) << r.output;
}

TEST_F(Program, IntroScreensFollowTheDemo)
{
    linkData();
    writeText("intro.demo", kIntroDemo);
    Outcome r = run("-w -timedemo intro.demo -trace trace.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string header;
    std::vector<TraceLine> trace = readTrace("trace.txt", &header);
    // The line counts frames presented: one per trace line.
    std::string line = "timedemo: " + std::to_string(trace.size()) + " frames, ";
    EXPECT_EQ(r.output.rfind(line, 0), 0u) << r.output;
    EXPECT_NE(r.output.find(" s, "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" fps\n"), std::string::npos) << r.output;
    EXPECT_EQ(header.rfind("tick frame screen", 0), 0u) << header;
    int first, last;
    screenSpan(trace, "zorm", &first, &last);
    EXPECT_EQ(first, 0);     // the first frame is drawn before any read
    EXPECT_EQ(last, 251);
    screenSpan(trace, "opensource", &first, &last);
    EXPECT_EQ(first, 252);
    EXPECT_EQ(last, 259);
    screenSpan(trace, "game", &first, &last);
    EXPECT_GT(first, 260);   // the release of jump is awaited before the title
    EXPECT_EQ(last, 299);
    for (size_t i = 0; i < trace.size(); i++)
        EXPECT_EQ(trace[i].frame, (int)i + 1);
}

TEST_F(Program, JingleEndIsAnsweredFromTheDemo)
{
    linkData();
    // No key at all: the logo screen ends when the demo says the jingle stopped.
    writeText("jingle.demo", "zeblon-demo 1\nseed 1\n400 musicend\n410 keydown 4 97\n450 end\n");
    Outcome r = run("-w -timedemo jingle.demo -trace trace.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string header;
    std::vector<TraceLine> trace = readTrace("trace.txt", &header);
    int first, last;
    screenSpan(trace, "zorm", &first, &last);
    EXPECT_EQ(last, 399);
    screenSpan(trace, "opensource", &first, &last);
    EXPECT_EQ(first, 400);
    EXPECT_EQ(last, 409);
}

TEST_F(Program, TestModeStartsAtTheCreditsWhichEndOnAnyPress)
{
    linkData();
    struct Case {
        const char *event;
        int lastTick;  // last credits frame: 19 when the event at tick 20 ends the screen
    } cases[] = {
        {"keydown 4 97", 19},       // any key
        {"keydown 41 27", 19},      // Escape too
        {"joybutton down 0", 19},   // any pad button, button 0 included
        {"mousedown 1 300 200", 19},
        {"keyup 4 97", 39},         // releases, sticks, hats and F12 are no press
        {"joybutton up 3", 39},
        {"joyaxis 0 32000", 39},
        {"joyhat 1", 39},
        {"keydown 69 0", 39},
        {"quit", 39},
    };
    for (const Case &c : cases) {
        writeText("t.demo", std::string("zeblon-demo 1\n20 ") + c.event + "\n40 end\n");
        Outcome r = run("-t -timedemo t.demo -trace trace.txt");
        ASSERT_EQ(r.status, 0) << c.event << "\n" << r.output;
        std::string header;
        std::vector<TraceLine> trace = readTrace("trace.txt", &header);
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace[0].screen, "opensource") << c.event;
        int first, last;
        screenSpan(trace, "opensource", &first, &last);
        EXPECT_EQ(last, c.lastTick) << c.event;
    }
}

TEST_F(Program, ReRecordedDemoReplaysIdentically)
{
    linkData();
    writeText("intro.demo", kIntroDemo);
    Outcome a = run("-w -timedemo intro.demo -trace a.txt -record again.demo");
    ASSERT_EQ(a.status, 0) << a.output;
    std::string again = readFile("again.demo");
    EXPECT_EQ(again.rfind("zeblon-demo 1\nseed 12345\n", 0), 0u) << again;
    EXPECT_NE(again.find("\n252 keyup 40 13\n"), std::string::npos) << again;
    EXPECT_NE(again.find("\n300 end\n"), std::string::npos) << again;
    Outcome b = run("-w -timedemo again.demo -trace b.txt");
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_EQ(readFile("a.txt"), readFile("b.txt"));
}

TEST_F(Program, GameEndingBeforeItsDemoEndsTheDemoOptions)
{
    linkData();
    std::string demo = kIntroDemo;
    demo.replace(demo.find("300 end"), 7, "400 quit\n100000 end");  // closing the title window
    writeText("quit.demo", demo);
    Outcome r = run("-w -timedemo quit.demo");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("timedemo: "), std::string::npos) << r.output;
}

TEST_F(Program, ScreenshotsAreNumberedNeverOverwrittenAndRepeatable)
{
    linkData();
    // F12 on the credits screen, which it must not end.
    writeText("shot.demo",
              "zeblon-demo 1\nseed 3\n10 keydown 69 0\n11 keyup 69 0\n30 keydown 4 97\n40 end\n");
    Outcome r = run("-t -timedemo shot.demo -trace trace.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string header;
    std::vector<TraceLine> trace = readTrace("trace.txt", &header);
    int first, last;
    screenSpan(trace, "opensource", &first, &last);
    EXPECT_EQ(last, 29);
    r = run("-t -timedemo shot.demo");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string a = readFile("screenshots/zeblon-0000.bmp");
    std::string b = readFile("screenshots/zeblon-0001.bmp");
    ASSERT_GT(a.size(), 320u * 240u);
    EXPECT_EQ(a.substr(0, 2), "BM");
    EXPECT_EQ(a, b);
    struct stat st;
    EXPECT_NE(stat("screenshots/zeblon-0002.bmp", &st), 0);
}

// A story page presents once and then waits: F12 there saves the page itself, not the screen
// that follows it.
TEST_F(Program, ScreenshotOnAWaitingScreenSavesThePictureShown)
{
    linkData();
    writeText("story.demo",
              "zeblon-demo 1\nseed 3\n"
              "200 keydown 40 13\n202 keyup 40 13\n"   // the logo
              "230 keydown 4 97\n232 keyup 4 97\n"     // the credits
              "300 keydown 40 13\n302 keyup 40 13\n"   // the title's menu
              "315 keydown 40 13\n317 keyup 40 13\n"   // NEW GAME: the first story page
              "340 keydown 69 0\n341 keyup 69 0\n"     // shot 0: page one
              "350 keydown 69 0\n351 keyup 69 0\n"     // shot 1: still page one
              "360 keydown 40 13\n362 keyup 40 13\n"   // page two
              "380 keydown 69 0\n381 keyup 69 0\n"     // shot 2: page two
              "400 keydown 40 13\n402 keyup 40 13\n"   // level 1
              "420 keydown 69 0\n421 keyup 69 0\n"     // shot 3: the level
              "440 end\n");
    Outcome r = run("-w -timedemo story.demo -trace trace.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string header;
    std::vector<TraceLine> trace = readTrace("trace.txt", &header);
    ASSERT_FALSE(trace.empty());
    std::string shot[4];
    for (int k = 0; k < 4; k++) {
        char name[64];
        snprintf(name, sizeof name, "screenshots/zeblon-%04d.bmp", k);
        shot[k] = readFile(name);
        ASSERT_GT(shot[k].size(), 320u * 240u) << name;
    }
    EXPECT_EQ(shot[0], shot[1]) << "two shots of the same waiting page";
    EXPECT_NE(shot[0], shot[2]) << "page one is not page two";
    EXPECT_NE(shot[2], shot[3]) << "page two is not the level";
    struct stat st;
    EXPECT_NE(stat("screenshots/zeblon-0004.bmp", &st), 0);
}

// Between a level's loading and its first frame the display still shows the picture before (here
// the second story page): F12 at the level's first read saves that picture, not the cleared
// surface the level is about to be drawn into, and F12 one read later saves the level's frame.
TEST_F(Program, ScreenshotAtTheFirstReadOfALevelSavesThePictureStillShown)
{
    linkData();
    const std::string way = "zeblon-demo 1\nseed 3\n"
                            "200 keydown 40 13\n202 keyup 40 13\n"   // the logo
                            "230 keydown 4 97\n232 keyup 4 97\n"     // the credits
                            "300 keydown 40 13\n302 keyup 40 13\n"   // the title's menu
                            "315 keydown 40 13\n317 keyup 40 13\n"   // NEW GAME: page one
                            "360 keydown 40 13\n362 keyup 40 13\n";  // page two
    const std::string toLevel = "400 keydown 40 13\n402 keyup 40 13\n";  // level 1
    writeText("find.demo", way + toLevel + "500 end\n");
    Outcome r = run("-w -timedemo find.demo -trace trace.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    // the read of level 1's first frame: the tick of its frame 0
    std::ifstream trace("trace.txt");
    std::string line;
    std::getline(trace, line);
    int start = -1;
    while (start < 0 && std::getline(trace, line)) {
        std::istringstream s(line);
        int tick = 0, frame = 0, lev = -1, i = -1;
        std::string screen;
        s >> tick >> frame >> screen >> lev >> i;
        if (screen == "game" && lev == 1 && i == 0)
            start = tick;
    }
    ASSERT_GT(start, 402) << "level 1 never started";
    char shots[128];
    snprintf(shots, sizeof shots, "%d keydown 69 0\n%d keyup 69 0\n%d keydown 69 0\n%d keyup 69 0\n%d end\n",
             start, start, start + 1, start + 1, start + 20);
    writeText("shot.demo", way + "380 keydown 69 0\n381 keyup 69 0\n" + toLevel + shots);  // shot 0: page two
    r = run("-w -timedemo shot.demo");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string shot[3];
    for (int k = 0; k < 3; k++) {
        char name[64];
        snprintf(name, sizeof name, "screenshots/zeblon-%04d.bmp", k);
        shot[k] = readFile(name);
        ASSERT_GT(shot[k].size(), 320u * 240u) << name;
    }
    struct stat st;
    EXPECT_NE(stat("screenshots/zeblon-0003.bmp", &st), 0) << "three shots, no more";
    EXPECT_TRUE(shot[1] == shot[0]) << "at the level's first read the display still shows page two";
    EXPECT_TRUE(shot[2] != shot[1]) << "one read later it shows the level";
    // and the level's frame is a picture, not the black the level start clears to
    size_t offset = (unsigned char)shot[2][10] | (unsigned char)shot[2][11] << 8;
    EXPECT_NE(shot[2].find_first_not_of('\0', offset), std::string::npos);
}

}  // namespace

// Output the player asked for is never cut short quietly: a demo recording, a trace or the
// level-start notes that cannot be written (a full disk: /dev/full, or a file-size limit)
// end the run with status 1 and a message naming the file; a screenshot that cannot be
// written is only a line in zeblon.log, and leaves no half picture behind.
TEST_F(Program, OutputThatCannotBeWrittenIsAnError)
{
    linkData();
    writeText("intro.demo", kIntroDemo);
    std::string many = "zeblon-demo 1\nseed 5\n";
    for (int t = 1; t <= 120; t++) many += std::to_string(t) + " joyaxis 3 " + std::to_string(t) + "\n";
    many += "200 end\n";
    writeText("many.demo", many);
    writeText("shot.demo", "zeblon-demo 1\nseed 3\n10 keydown 69 0\n11 keyup 69 0\n40 end\n");
    const char *source = getenv("ZEBLON_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::string level2 = std::string(source) + "/tests/demos/levels/level02.demo";
    const char *kFull = "No space left on device";
    const char *kTooLarge = "File too large";
    struct Case {
        const char *what;
        std::string prefix;  // shell words before the program: a size limit, the environment
        std::string args;
        int status;
        std::string message;  // in the output
    } cases[] = {
        {"recording to a full disk", "", "-w -timedemo intro.demo -record /dev/full", 1,
         std::string("Unable to write demo: /dev/full: ") + kFull},
        {"recording cut by a size limit", "ulimit -f 1;", "-w -timedemo many.demo -record again.demo", 1,
         std::string("Unable to write demo: again.demo: ") + kTooLarge},
        {"trace to a full disk", "", "-w -timedemo intro.demo -trace /dev/full", 1,
         std::string("Unable to write trace: /dev/full: ") + kFull},
        {"trace cut by a size limit", "ulimit -f 1;", "-w -timedemo intro.demo -trace t.txt", 1,
         std::string("Unable to write trace: t.txt: ") + kTooLarge},
        {"level starts to a full disk", "ZEBLON_LEVEL_STARTS=/dev/full", "-w -timedemo '" + level2 + "'", 1,
         std::string("Unable to write level starts: /dev/full: ") + kFull},
        {"level starts to a FIFO nobody reads", "ZEBLON_LEVEL_STARTS=starts.fifo", "-w -timedemo '" + level2 + "'",
         1, "Unable to write level starts: starts.fifo: No such device or address"},
        {"screenshot cut by a size limit", "ulimit -f 8;", "-t -timedemo shot.demo", 0, "timedemo: "},
    };
    ASSERT_EQ(mkfifo("starts.fifo", 0644), 0);
    // Saving the level before level 2 lets its demo CONTINUE there.
    const unsigned char save[4] = {0x12, 1 ^ 0x34, 0x34, 1 ^ 0x12};
    for (const Case &c : cases) {
        writeText("savegame.dat", std::string((const char *)save, 4));
        remove("zeblon.log");
        std::string cmd = "trap '' XFSZ; " + c.prefix + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 " +
                          buildDir() + "/zeblon " + c.args + " > out.txt 2>&1";
        int status = system(cmd.c_str());
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::string out = readFile("out.txt");
        EXPECT_EQ(code, c.status) << c.what << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
    }
    EXPECT_NE(readFile("zeblon.log").find("screenshot not saved: screenshots/zeblon-0000.bmp: " +
                                          std::string(kTooLarge)),
              std::string::npos);
    struct stat st;
    EXPECT_NE(stat("screenshots/zeblon-0000.bmp", &st), 0) << "no half picture";
    // The recording keeps what fitted (each event is flushed as it is made).
    std::string again = readFile("again.demo");
    EXPECT_EQ(again.rfind("zeblon-demo 1\nseed 5\n", 0), 0u) << again;
    EXPECT_LE(again.size(), 512u);
}

// FIFOs in place of every file the game opens at start, and of its archives and demos: the
// game never waits on one. Its own files count as missing (the intro demo plays through), a
// FIFO archive is a missing archive, a FIFO or oversized demo a clear refusal.
TEST_F(Program, FifosAndHugeFilesNeverHoldTheStart)
{
    ASSERT_EQ(symlink((buildDir() + "/maps").c_str(), "maps"), 0);
    ASSERT_EQ(mkdir("data", 0755), 0);
    for (const char *a : {"gfx", "maps", "music", "sound"}) {
        std::string archive = std::string("data/") + a + ".qva";
        ASSERT_EQ(symlink((buildDir() + "/" + archive).c_str(), archive.c_str()), 0);
    }
    writeText("intro.demo", kIntroDemo);
    for (const char *name : {"zeblon.cfg", "hiscores.dat", "savegame.dat", "zeblon.log", "gamecontrollerdb.txt",
                             "font.bmp", "fifo.demo"})
        ASSERT_EQ(mkfifo(name, 0644), 0) << name;
    Outcome r = run("-w -timedemo intro.demo");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("timedemo: "), std::string::npos) << r.output;

    r = run("-w -timedemo fifo.demo");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Unable to read demo: fifo.demo: not a regular file"), std::string::npos) << r.output;

    ASSERT_EQ(truncate("intro.demo", (64 << 20) + 1), 0);
    r = run("-w -timedemo intro.demo");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Unable to read demo: intro.demo: 67108865 bytes, more than a demo may hold"),
              std::string::npos)
        << r.output;

    ASSERT_EQ(remove("data/gfx.qva"), 0);
    ASSERT_EQ(mkfifo("data/gfx.qva", 0644), 0);
    writeText("intro.demo", kIntroDemo);
    r = run("-w -timedemo intro.demo");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Error loading gfx file"), std::string::npos) << r.output;
}
