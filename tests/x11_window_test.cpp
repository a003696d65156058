// x11_window_test.cpp -- the game's window on a real X server (Xvfb), with and without a window
// manager: full screen fills the screen, every method's picture there is the game's own
// picture pixel for pixel, a waiting screen shows its picture again after being covered, and
// window and full screen switch both ways
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "gfx_sdl2.h"
#include "main.h"
#include "window_picture.h"

// The in-process tests open SDL's X11 video, which starts D-Bus; libdbus keeps a buffer for
// the life of the process that the leak checker of the sanitizer build would report.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

std::string buildFolder() {
    const char *d = getenv("ZEBLON_BUILD_DIR");
    return d ? d : ".";
}

bool haveProgram(const char *name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

// A program started in the background; stopped by its own id.
struct Child {
    pid_t pid = -1;
    void start(const std::vector<std::string> &argv, const std::string &dir, const std::string &display) {
        pid = fork();
        if (pid == 0) {
            if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
            if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            std::vector<char *> args;
            for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status;
            waitpid(pid, &status, 0);
        }
        pid = -1;
    }
    ~Child() { stop(); }
};

// Our own X server for one test, and optionally a window manager on it.
struct Screen {
    Child server, manager;
    std::string display;
    int start(int w, int h, bool withManager) {
        // A display number nobody holds, from a range of its own per test process; the server
        // is ours when it is still running and answers with the size we asked for.
        std::string size = std::to_string(w) + "x" + std::to_string(h);
        for (int k = 0; k < 64 && display.empty(); k++) {
            int n = 300 + (int)((getpid() * 7 + k) % 600);
            std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (access(lock.c_str(), F_OK) == 0 || access(socket.c_str(), F_OK) == 0) continue;
            std::string d = ":" + std::to_string(n);
            server.start({"Xvfb", d, "-screen", "0", size + "x24", "-nolisten", "tcp"}, "", "");
            for (int t = 0; t < 300; t++) {  // up to 15 s
                usleep(50000);
                int status;
                if (waitpid(server.pid, &status, WNOHANG) == server.pid) {  // the number was taken
                    server.pid = -1;
                    break;
                }
                std::string cmd = "DISPLAY=" + d + " xdotool getdisplaygeometry 2>/dev/null | grep -qx '" +
                                  std::to_string(w) + " " + std::to_string(h) + "'";
                if (system(cmd.c_str()) == 0) {
                    display = d;
                    break;
                }
            }
            if (display.empty()) server.stop();
        }
        if (display.empty()) return -1;
        if (withManager) {
            // A window mapped before the manager has taken the screen is managed as an old
            // window (framed, at its own place): wait until the manager announces itself.
            // A manager started beside many others on a loaded machine now and then gives up
            // before it has the screen: it gets three starts of 10 s each.
            bool up = false;
            for (int attempt = 0; attempt < 3 && !up; attempt++) {
                manager.stop();
                manager.start({"openbox"}, "", display);
                for (int t = 0; t < 200 && !up; t++) {
                    up = run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
                    if (!up) usleep(50000);
                }
            }
            if (!up) return -1;
            usleep(200000);  // its own start-up windows settled
        }
        return 0;
    }
    int run(const std::string &cmd, const std::string &d = "") const {
        std::string full = "DISPLAY=" + (d.empty() ? display : d) + " " + cmd;
        return system(full.c_str());
    }
    // The whole screen as 0xRRGGBB words.
    std::vector<Uint32> grab(const std::string &folder, int *w, int *h) const {
        std::string file = folder + "/grab.bmp";
        unlink(file.c_str());
        std::vector<Uint32> out;
        if (run("import -window root bmp3:'" + file + "' 2>/dev/null") != 0) return out;
        SDL_Surface *s = SDL_LoadBMP(file.c_str());
        if (!s) return out;
        *w = s->w;
        *h = s->h;
        out.resize((size_t)(s->w * s->h));
        for (int y = 0; y < s->h; y++)
            for (int x = 0; x < s->w; x++) out[(size_t)(y * s->w + x)] = windowkit::rgbOf(s, x, y);
        SDL_FreeSurface(s);
        return out;
    }
    ~Screen() {
        manager.stop();
        server.stop();
    }
};

// The demo: past the maker's logo and the credits, the title menu opened and NEW GAME taken;
// on the first story page, which waits for a key, F12 saves the game's own picture; the page
// then waits until the demo's end, a minute later.
const char *kStoryDemo =
    "zeblon-demo 1\nseed 1\n"
    "150 keydown 40 13\n152 keyup 40 13\n170 keydown 40 13\n172 keyup 40 13\n"
    "200 keydown 40 13\n202 keyup 40 13\n220 keydown 40 13\n222 keyup 40 13\n"
    "260 keydown 69 1073741893\n261 keyup 69 1073741893\n"
    "900 end\n";

struct Case {
    const char *what;
    int width, height;
    bool manager;
    const char *screenOption;   // "-fs" or "-w"
    const char *methodOption;
    int method;
    int depth;
};

class X11Window : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        for (const char *p : {"Xvfb", "xdotool", "xprop", "import", "display", "openbox"})
            ASSERT_TRUE(haveProgram(p)) << p << " is installed by tools/install-deps";
        char tmpl[] = "/tmp/zeblon-x11-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        std::string build = buildFolder();
        if (build[0] != '/') {
            char here[4096];
            ASSERT_NE(getcwd(here, sizeof here), nullptr);
            build = std::string(here) + "/" + build;
        }
        game = build + "/zeblon";
        ASSERT_EQ(symlink((build + "/data").c_str(), (folder + "/data").c_str()), 0);
        FILE *f = fopen((folder + "/story.demo").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(kStoryDemo, f);
        fclose(f);
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + folder + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    }
    // The game's own picture (its F12 shot) in the game surface's format, or null.
    SDL_Surface *gamePicture(int depth) {
        std::string shot = folder + "/screenshots/zeblon-0000.bmp";
        for (int t = 0; t < 600 && access(shot.c_str(), F_OK) != 0; t++) usleep(50000);
        usleep(300000);  // written whole, and the page shown
        SDL_Surface *s = SDL_LoadBMP(shot.c_str());
        if (!s) return nullptr;
        SDL_Surface *game = SDL_ConvertSurfaceFormat(s, depth == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888, 0);
        SDL_FreeSurface(s);
        return game;
    }
    std::string folder, game;
};

TEST_P(X11Window, ShowsTheGamesOwnPictureAndShowsItAgainWhenUncovered) {
    const Case &c = GetParam();
    Screen x;
    ASSERT_EQ(x.start(c.width, c.height, c.manager), 0) << "no X server";
    Child zeblon;
    zeblon.start({game, c.screenOption, c.methodOption, c.depth == 16 ? "-b16" : "-b24", "-playdemo",
                  "story.demo"}, folder, x.display);
    SDL_Surface *picture = gamePicture(c.depth);
    ASSERT_NE(picture, nullptr) << "the game saved no picture";

    // Full screen fills the screen; a window is 640 x 480.
    int ww = c.width, wh = c.height;
    if (std::string(c.screenOption) == "-w") {
        ww = 640;
        wh = 480;
    }
    std::string geometry = folder + "/geometry";
    int asked = 1;
    for (int t = 0; t < 50 && asked != 0; t++) {  // a busy machine may keep the server slow to answer
        asked = x.run("xdotool search --name '^ZEBLON V1.10$' getwindowgeometry --shell > '" + geometry + "' 2>/dev/null");
        if (asked != 0) usleep(100000);
    }
    ASSERT_EQ(asked, 0) << "no game window on " << x.display;
    FILE *g = fopen(geometry.c_str(), "r");
    ASSERT_NE(g, nullptr);
    int gx = -1, gy = -1, gw = -1, gh = -1;
    char line[128];
    while (fgets(line, sizeof line, g)) {
        sscanf(line, "X=%d", &gx);
        sscanf(line, "Y=%d", &gy);
        sscanf(line, "WIDTH=%d", &gw);
        sscanf(line, "HEIGHT=%d", &gh);
    }
    fclose(g);
    EXPECT_EQ(gw, ww);
    EXPECT_EQ(gh, wh);

    // The screen: the window's picture at its place (full screen: all of it), black around.
    std::vector<Uint32> inWindow = windowkit::windowPicture(picture, c.method, ww, wh);
    std::vector<Uint32> want((size_t)(c.width * c.height), 0);
    bool placed = gx >= 0 && gy >= 0 && gx + ww <= c.width && gy + wh <= c.height;
    ASSERT_TRUE(placed) << gx << "," << gy;
    for (int y = 0; y < wh; y++)
        for (int xx = 0; xx < ww; xx++)
            want[(size_t)((gy + y) * c.width + gx + xx)] = inWindow[(size_t)(y * ww + xx)];
    // Outside a window the bare X screen is not black: compare the window only then.
    // A window manager may report its frame's corner: the picture is looked for a few pixels around.
    auto cutAt = [&](const std::vector<Uint32> &v, int ox, int oy) {
        std::vector<Uint32> cut((size_t)(ww * wh), 0xFFFFFFFFu);
        for (int y = 0; y < wh; y++)
            for (int xx = 0; xx < ww; xx++)
                if (oy + y >= 0 && oy + y < c.height && ox + xx >= 0 && ox + xx < c.width)
                    cut[(size_t)(y * ww + xx)] = v[(size_t)((oy + y) * c.width + ox + xx)];
        return cut;
    };
    auto onlyWindow = [&](const std::vector<Uint32> &v) {
        if (ww == c.width && wh == c.height) return v;
        for (int oy = gy - 32; oy <= gy + 32; oy++)
            for (int ox = gx - 8; ox <= gx + 8; ox++) {
                std::vector<Uint32> cut = cutAt(v, ox, oy);
                if (cut == inWindow) return cut;
            }
        return cutAt(v, gx, gy);
    };
    auto shows = [&]() {
        std::string diff = "no grab";
        for (int t = 0; t < 30; t++) {
            int sw = 0, sh = 0;
            std::vector<Uint32> got = x.grab(folder, &sw, &sh);
            if (sw == c.width && sh == c.height) {
                diff = windowkit::firstDifference(onlyWindow(got), inWindow, ww);
                if (diff.empty()) return diff;
            }
            usleep(100000);
        }
        return diff;
    };
    EXPECT_EQ(shows(), "") << c.what << ": the picture on the screen";

    // Another program's window over ours, then gone: ours shows its picture again.
    SDL_Surface *cover = SDL_CreateRGBSurfaceWithFormat(0, 300, 200, 24, SDL_PIXELFORMAT_BGR24);
    SDL_FillRect(cover, nullptr, SDL_MapRGB(cover->format, 0, 255, 0));
    std::string coverFile = folder + "/cover.bmp";
    SDL_SaveBMP(cover, coverFile.c_str());
    SDL_FreeSurface(cover);
    {
        Child other;
        other.start({"display", "-title", "cover", "-geometry", "+" + std::to_string(gx + 40) + "+" +
                     std::to_string(gy + 40), coverFile}, folder, x.display);
        int found = 1;
        for (int t = 0; t < 100 && found != 0; t++) {
            usleep(100000);
            found = x.run("xdotool search --name '^cover$' >/dev/null 2>&1");
        }
        ASSERT_EQ(found, 0) << "the covering window never came";
        usleep(500000);
        int sw = 0, sh = 0;
        std::vector<Uint32> covered = x.grab(folder, &sw, &sh);
        ASSERT_FALSE(covered.empty());
        EXPECT_NE(windowkit::firstDifference(onlyWindow(covered), inWindow, ww), "") << "the cover was not seen";
    }
    EXPECT_EQ(shows(), "") << c.what << ": after another window was mapped over it and removed";

    // Our own window hidden and shown again: without a window manager unmapped and mapped, with
    // one minimised and raised (a manager takes an unmapped window as given up).
    if (c.manager)
        EXPECT_EQ(x.run("xdotool search --name '^ZEBLON V1.10$' windowminimize --sync windowactivate --sync >/dev/null 2>&1"), 0);
    else
        EXPECT_EQ(x.run("xdotool search --name '^ZEBLON V1.10$' windowunmap --sync windowmap --sync >/dev/null 2>&1"), 0);
    EXPECT_EQ(shows(), "") << c.what << ": after its window was hidden and shown again";
    SDL_FreeSurface(picture);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, X11Window,
    ::testing::Values(
        Case{"1920x1080 no window manager, SIMPLE", 1920, 1080, false, "-fs", "-x2", 1, 16},
        Case{"1920x1080 no window manager, SCALE2X", 1920, 1080, false, "-fs", "-s2x", 2, 16},
        Case{"1920x1080 no window manager, SCANLINE", 1920, 1080, false, "-fs", "-sl2", 3, 16},
        Case{"1920x1080 no window manager, BILINEAR", 1920, 1080, false, "-fs", "-bl2", 4, 16},
        Case{"1920x1080 no window manager, ANTIALIASING", 1920, 1080, false, "-fs", "-aa", 5, 16},
        Case{"1920x1080 no window manager, SIMPLE, 24 bits", 1920, 1080, false, "-fs", "-x2", 1, 24},
        Case{"1280x1024 openbox, SIMPLE", 1280, 1024, true, "-fs", "-x2", 1, 16},
        Case{"1280x1024 openbox, ANTIALIASING, 24 bits", 1280, 1024, true, "-fs", "-aa", 5, 24},
        Case{"1024x768 openbox, SCANLINE (3x)", 1024, 768, true, "-fs", "-sl2", 3, 16},
        Case{"window 640x480 openbox, SIMPLE", 1024, 768, true, "-w", "-x2", 1, 16},
        Case{"window 640x480 no window manager, SCALE2X", 1024, 768, false, "-w", "-s2x", 2, 16}),
    [](const ::testing::TestParamInfo<Case> &info) { return "case" + std::to_string(info.index); });

// The options page's switch between window and full screen, both ways, on an X server with
// no window manager (and with one): gfxSetVideoMode opens the new window at its size.
class X11ModeSwitch : public ::testing::TestWithParam<bool> {};

TEST_P(X11ModeSwitch, WindowAndFullScreenBothWays) {
    for (const char *p : {"Xvfb", "xdotool", "openbox"}) ASSERT_TRUE(haveProgram(p)) << p;
    Screen x;
    ASSERT_EQ(x.start(1280, 1024, GetParam()), 0) << "no X server";
    setenv("DISPLAY", x.display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    bpp = 16;
    ScalingMethod = 1;
    struct Step { int full, w, h; } steps[] = {{0, 640, 480}, {1, 1280, 1024}, {0, 640, 480}, {1, 1280, 1024}};
    for (const Step &s : steps) {
        fs = s.full;
        ASSERT_NE(gfxSetVideoMode(), nullptr) << SDL_GetError();
        gfxInitColors();
        SDL_FillRect(screen, nullptr, LBLUE);
        std::string got;
        for (int t = 0; t < 40; t++) {  // the server (and a manager) answer in their own time
            SDL_PumpEvents();
            flipScreen();
            std::string file = "/tmp/zeblon-x11-geometry-" + std::to_string(getpid());
            x.run("xdotool search --name '^ZEBLON V1.10$' getwindowgeometry --shell 2>/dev/null > " + file);
            FILE *f = fopen(file.c_str(), "r");
            int w = -1, h = -1;
            char line[128];
            while (f && fgets(line, sizeof line, f)) {
                sscanf(line, "WIDTH=%d", &w);
                sscanf(line, "HEIGHT=%d", &h);
            }
            if (f) fclose(f);
            unlink(file.c_str());
            got = std::to_string(w) + "x" + std::to_string(h);
            if (w == s.w && h == s.h) break;
            usleep(100000);
        }
        EXPECT_EQ(got, std::to_string(s.w) + "x" + std::to_string(s.h)) << (s.full ? "full screen" : "window");
    }
    gfxShutdown();
    SDL_FreeSurface(screen);
    SDL_FreeSurface(fscreen);
    screen = fscreen = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

INSTANTIATE_TEST_SUITE_P(Managers, X11ModeSwitch, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "openbox" : "noWindowManager");
                         });

}  // namespace
