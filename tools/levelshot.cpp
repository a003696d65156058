// levelshot.cpp -- a whole level as one PNG strip, drawn by the game's own code: background,
// both block planes, platforms, food, the monsters where they start, the boss, the hero at
// the start (framed, "START") and the level end ("EXIT"), over a ruler of column numbers.
//
//   levelshot [options] LEVEL OUT.png
//   levelshot [options] --all OUTDIR        levels 00-34 and the test course
//
// LEVEL is a level file ("path.bin"), a level source ("path.txt", compiled through
// assets/maps/legend.txt or --legend) or the name of an entry of the maps archive ("level07").
// Options:
//   --data DIR     the folder holding data/ (the game's working directory); default "."
//   --level N      the level number that chooses background and boss (default: from the
//                  name "levelNN", -1 for "test", else 1)
//   --tick T       the animation clock of food, water and traps (default 100)
//   --parallax     the background as the game scrolls it (half speed, so it jumps at every
//                  320-pixel seam); default: one continuous backdrop under the whole level
//   --no-ruler     no column ruler under the picture
//
// The strip is 16 x columns pixels wide and 240 high (+12 for the ruler). Monsters whose
// column is never on screen before they would move are drawn all the same: they are placed by
// the same column scan the game runs as the view scrolls right.
#include <SDL2/SDL.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "levelmap.h"
#include "pngwrite.h"

#include "boss.h"
#include "debug.h"
#include "defines.h"
#include "game.h"
#include "gfx_sdl2.h"
#include "main.h"
#include "winqva.h"

struct Options {
    std::string data = ".";
    std::string legend;       // empty: <source>/assets/maps/legend.txt beside a level source
    int level = INT_MIN;      // INT_MIN: from the name
    int tick = 100;
    int parallax = 0;
    int ruler = 1;
};

static const int kRulerHeight = 12;   // pixels of the column ruler under the level

static void usage() {
    fprintf(stderr,
            "usage: levelshot [--data DIR] [--level N] [--tick T] [--parallax] [--no-ruler]"
            " [--legend FILE] LEVEL OUT.png\n"
            "       levelshot [options] --all OUTDIR\n"
            "LEVEL: a level file (.bin), a level source (.txt) or a maps archive entry (level07)\n");
}

static std::string baseName(const std::string &path) {
    size_t slash = path.rfind('/');
    std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = b.rfind('.');
    return dot == std::string::npos ? b : b.substr(0, dot);
}

static int endsWith(const std::string &s, const char *tail) {
    size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// "level07" -> 7, "test" -> -1, anything else 1 (a normal level's background).
static int levelFromName(const std::string &name) {
    std::string b = baseName(name);
    if (b == "test")
        return kTestLevel;
    if (b.size() == 7 && b.compare(0, 5, "level") == 0 && isdigit((unsigned char)b[5]) &&
        isdigit((unsigned char)b[6]))
        return atoi(b.c_str() + 5);
    return 1;
}

static std::string absolute(const std::string &path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char here[4096];
    if (!getcwd(here, sizeof here))
        return path;
    return std::string(here) + "/" + path;
}

static void putPixel(SDL_Surface *s, int x, int y, Uint32 c) {
    if (x < 0 || y < 0 || x >= s->w || y >= s->h)
        return;
    ((Uint32 *)((Uint8 *)s->pixels + y * s->pitch))[x] = c;
}

// A one-pixel frame drawn twice (light outside, dark inside) so it shows on any scenery.
static void frameRect(SDL_Surface *s, int x, int y, int w, int h) {
    Uint32 light = SDL_MapRGB(s->format, 255, 255, 0);
    Uint32 dark = SDL_MapRGB(s->format, 0, 0, 0);
    for (int k = 0; k < w; k++) {
        putPixel(s, x + k, y, light);
        putPixel(s, x + k, y + h - 1, light);
        putPixel(s, x + k, y + 1, dark);
        putPixel(s, x + k, y + h - 2, dark);
    }
    for (int k = 0; k < h; k++) {
        putPixel(s, x, y + k, light);
        putPixel(s, x + w - 1, y + k, light);
        putPixel(s, x + 1, y + k, dark);
        putPixel(s, x + w - 2, y + k, dark);
    }
}

// Text on a black box, so a label reads on sky and on ground alike.
static void label(SDL_Surface *s, const char *text, int x, int y) {
    fillRect(s, x - 1, y - 1, (int)strlen(text) * 8 + 2, 10, BLACK);
    drawTextAt(s, text, x, y, font);
}

// One level into a strip, by the game's drawing functions; returns 0 or -1.
static int shoot(const std::string &levelArg, int levelNo, const std::string &outPath,
                 const Options &opt) {
    // The game's own level start.
    level = levelNo;
    clearCheats();
    setStart(16, 100, 0);
    seedGameRandom(4711);   // the same food and water phases every time
    Figure hero;
    memset(&hero, 0, sizeof hero);
    levelStart(&hero, levelArg.empty() ? nullptr : levelArg.c_str());

    // Every monster at its start place: the one the level start placed, and for every other
    // column the scan the game runs when the column scrolls in (the table holds only 32).
    std::vector<Monster> actors;
    for (int m = 0; m < kMaxMonsters; m++)
        if (monst[m].active)
            actors.push_back(monst[m]);
    killMonsters();
    for (int c = 0; c < mapLength; c++) {
        tileScan(c * kCell, 1);
        for (int m = 0; m < kMaxMonsters; m++)
            if (monst[m].active)
                actors.push_back(monst[m]);
        killMonsters();
    }

    // The hero on its start place, as the game puts it, the title's map included.
    placeAtStart(&hero);

    int width = mapLength * kCell;
    int height = kScreenHeight + (opt.ruler ? kRulerHeight : 0);
    SDL_Surface *strip = SDL_CreateRGBSurface(0, width, height, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_Surface *band = SDL_CreateRGBSurface(0, kScreenWidth, kRulerHeight, 32, 0xFF0000,
                                             0xFF00, 0xFF, 0);
    if (!strip || !band) {
        fprintf(stderr, "%s: out of memory\n", outPath.c_str());
        return -1;
    }
    Uint32 white = SDL_MapRGB(screen->format, 255, 255, 255);
    Uint32 grey = SDL_MapRGB(screen->format, 128, 128, 128);
    Uint32 exitColour = SDL_MapRGB(screen->format, 255, 64, 64);

    for (int left = 0; left < width; left += kScreenWidth) {
        step = left;
        int bw = backgrnd ? backgrnd->w : 1;
        if (backgrnd && drawBackground)
            drawLoop(backgrnd, opt.parallax ? (step >> 1) : (step % bw));
        else
            fillRect(screen, 0, 0, kScreenWidth, kScreenHeight, DRED);
        drawTiles(opt.tick, 0);
        animateActors();   // one shown frame per window: the lifts' and the boss's pictures step
        drawPlatforms();
        // monsters near this window, at most a table's worth per pass
        size_t next = 0;
        while (next < actors.size()) {
            killMonsters();
            int n = 0;
            for (; next < actors.size() && n < kMaxMonsters; next++) {
                const Monster &a = actors[next];
                if (a.x + 48 < step || a.x - 48 > step + kScreenWidth)
                    continue;
                monst[n++] = a;
            }
            drawMonsters();
        }
        killMonsters();
        drawBoss();
        drawFigure(&hero);
        drawTiles(opt.tick, 1);

        // marks: the hero's start and the level end
        frameRect(screen, hero.x - step - 2, hero.y - 2, 20, 20);
        label(screen, "START", hero.x - step - 12, hero.y > 24 ? hero.y - 12 : hero.y + 20);
        if (endx >= 0) {
            for (int y = 0; y < kScreenHeight; y++)
                if ((y & 7) < 5) {
                    putPixel(screen, endx - step, y, exitColour);
                    putPixel(screen, endx - step + 1, y, exitColour);
                }
            label(screen, "EXIT", endx - step + 4, 4);
        }

        int w = width - left < kScreenWidth ? width - left : kScreenWidth;
        SDL_Rect from = {0, 0, w, kScreenHeight};
        SDL_Rect to = {left, 0, w, kScreenHeight};
        SDL_BlitSurface(screen, &from, strip, &to);

        if (opt.ruler) {
            SDL_FillRect(band, nullptr, SDL_MapRGB(band->format, 0, 0, 0));
            for (int x = 0; x < w; x++) {
                int mx = left + x;
                if (mx % kCell == 0) {
                    int c = mx / kCell;
                    int tall = c % 10 == 0 ? kRulerHeight : (c % 5 == 0 ? 5 : 2);
                    for (int y = 0; y < tall; y++)
                        putPixel(band, x, y, c % 10 == 0 ? white : grey);
                    if (c % 10 == 0) {
                        char num[16];
                        snprintf(num, sizeof num, "%d", c);
                        drawTextAt(band, num, x + 3, 3, font);
                    }
                }
            }
            SDL_Rect bf = {0, 0, w, kRulerHeight};
            SDL_Rect bt = {left, kScreenHeight, w, kRulerHeight};
            SDL_BlitSurface(band, &bf, strip, &bt);
        }
    }

    std::vector<unsigned char> rgb((size_t)width * height * 3);
    for (int y = 0; y < height; y++) {
        const Uint32 *row = (const Uint32 *)((const Uint8 *)strip->pixels + y * strip->pitch);
        for (int x = 0; x < width; x++) {
            Uint8 r, g, b;
            SDL_GetRGB(row[x], strip->format, &r, &g, &b);
            unsigned char *p = &rgb[((size_t)y * width + x) * 3];
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
    SDL_FreeSurface(band);
    SDL_FreeSurface(strip);
    int monsters = (int)actors.size();
    int result = pngwrite::writeRGB(outPath.c_str(), rgb.data(), width, height);
    if (result == 0)
        printf("%s: %d columns, %d monsters, start (%d, %d), exit %d\n", outPath.c_str(),
               mapLength, monsters, startx / kCell, starty / kCell, endx < 0 ? -1 : endx / kCell);
    return result;
}

// A level source compiled to a temporary level file; returns its path without ".bin", or "".
static std::string compileSource(const std::string &source, const std::string &legendPath,
                                 std::string *binPath) {
    std::string text, legendText, err;
    levelmap::Legend legend;
    if (levelmap::readFile(legendPath.c_str(), &legendText) != 0 ||
        levelmap::parseLegend(legendText, &legend, &err) != 0) {
        fprintf(stderr, "%s: cannot read the legend %s\n", legendPath.c_str(), err.c_str());
        return "";
    }
    std::vector<unsigned char> bin;
    if (levelmap::readFile(source.c_str(), &text) != 0 ||
        levelmap::compileLevel(text, legend, &bin, &err) != 0) {
        fprintf(stderr, "%s: %s\n", source.c_str(), err.empty() ? "cannot read" : err.c_str());
        return "";
    }
    char tmpl[] = "/tmp/levelshot-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0)
        return "";
    close(fd);
    remove(tmpl);
    *binPath = std::string(tmpl) + ".bin";
    if (levelmap::writeFile(binPath->c_str(), bin.data(), bin.size()) != 0) {
        fprintf(stderr, "%s: cannot write\n", binPath->c_str());
        return "";
    }
    return tmpl;
}

int main(int argc, char **argv) {
    Options opt;
    std::vector<std::string> args;
    std::string allDir;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](const char *what) -> const char * {
            if (i + 1 >= argc) {
                fprintf(stderr, "levelshot: %s needs %s\n", a.c_str(), what);
                exit(2);
            }
            return argv[++i];
        };
        if (a == "--data")
            opt.data = value("a folder");
        else if (a == "--legend")
            opt.legend = absolute(value("a file"));
        else if (a == "--level")
            opt.level = atoi(value("a number"));
        else if (a == "--tick")
            opt.tick = atoi(value("a number"));
        else if (a == "--parallax")
            opt.parallax = 1;
        else if (a == "--no-ruler")
            opt.ruler = 0;
        else if (a == "--all")
            allDir = absolute(value("a folder"));
        else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            fprintf(stderr, "levelshot: unknown option %s\n", a.c_str());
            usage();
            return 2;
        } else
            args.push_back(a);
    }
    if (allDir.empty() ? args.size() != 2 : !args.empty()) {
        usage();
        return 2;
    }

    // Paths given relative to where the tool was started, before entering the data folder.
    std::string levelArg, outPath, tmpBin;
    if (allDir.empty()) {
        levelArg = args[0];
        outPath = absolute(args[1]);
        if (endsWith(levelArg, ".txt")) {
            std::string legend = opt.legend;
            if (legend.empty()) {
                std::string dir = absolute(levelArg);
                legend = dir.substr(0, dir.rfind('/')) + "/legend.txt";
            }
            std::string stem = compileSource(absolute(levelArg), legend, &tmpBin);
            if (stem.empty())
                return 1;
            if (opt.level == INT_MIN)
                opt.level = levelFromName(levelArg);
            levelArg = stem;
        } else if (endsWith(levelArg, ".bin")) {
            if (opt.level == INT_MIN)
                opt.level = levelFromName(levelArg);
            levelArg = absolute(levelArg.substr(0, levelArg.size() - 4));
        } else if (opt.level == INT_MIN) {
            opt.level = levelFromName(levelArg);
        }
    }
    if (chdir(opt.data.c_str()) != 0) {
        fprintf(stderr, "levelshot: cannot enter %s\n", opt.data.c_str());
        return 1;
    }

    // No window: the game surface is an ordinary surface in the format of a 32-bit screen.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    screen = SDL_CreateRGBSurface(0, kScreenWidth, kScreenHeight, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (!screen) {
        fprintf(stderr, "levelshot: %s\n", SDL_GetError());
        return 1;
    }
    gfxInitColors();
    gfxPrepareBlackScreen();
    openArchives();
    loadSurfaces();

    int failed = 0;
    if (allDir.empty()) {
        failed = shoot(levelArg, opt.level, outPath, opt) != 0;
    } else {
        std::string mk = "mkdir -p '" + allDir + "'";
        if (system(mk.c_str()) != 0) {
            fprintf(stderr, "levelshot: cannot make %s\n", allDir.c_str());
            return 1;
        }
        for (int n = 0; n < kLevelCount; n++)
            failed |= shoot(levelNames[n], n, allDir + "/" + levelNames[n] + ".png", opt) != 0;
        // the test course is a loose file of the test mode
        failed |= shoot("maps/test", kTestLevel, allDir + "/test.png", opt) != 0;
    }
    if (!tmpBin.empty())
        remove(tmpBin.c_str());
    freeSurfaces();
    closeArchives();
    SDL_FreeSurface(black);
    SDL_FreeSurface(screen);
    return failed ? 1 : 0;
}
