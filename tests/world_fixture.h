// world_fixture.h -- level maps written in the level legend, a hero in play, and an ear on the
// mixer's channels, for the tile, loader and hero tests
#ifndef WORLD_FIXTURE_H
#define WORLD_FIXTURE_H

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "levelmap.h"

#include "boss.h"
#include "debug.h"
#include "defines.h"
#include "game.h"
#include "main.h"
#include "sound.h"

// The tests run in the build folder; without the environment the source tree is found from
// this header's own path.
inline std::string sourceDir() {
    const char *d = getenv("ZEBLON_SOURCE_DIR");
    if (d)
        return d;
    std::string here = __FILE__;
    size_t cut = here.rfind("/tests/");
    return cut == std::string::npos ? ".." : here.substr(0, cut);
}

inline std::string buildDir() {
    const char *d = getenv("ZEBLON_BUILD_DIR");
    return d ? d : ".";
}

inline const levelmap::Legend &worldLegend() {
    static levelmap::Legend legend;
    static int loaded = 0;
    if (!loaded) {
        std::string text, err;
        std::string path = sourceDir() + "/assets/maps/legend.txt";
        if (levelmap::readFile(path.c_str(), &text) != 0)
            ADD_FAILURE() << "cannot read " << path;
        else if (levelmap::parseLegend(text, &legend, &err) != 0)
            ADD_FAILURE() << path << ": " << err;
        loaded = 1;
    }
    return legend;
}

// Level file bytes from rows of legend characters; fewer than 15 rows are the bottom rows
// (empty rows are added on top).
inline std::vector<unsigned char> levelBytes(std::vector<std::string> rows) {
    size_t width = 0;
    for (auto &r : rows)
        width = r.size() > width ? r.size() : width;
    while (rows.size() < 15)
        rows.insert(rows.begin(), std::string(width, '.'));
    std::string text;
    for (auto &r : rows)
        text += r + "\n";
    std::vector<unsigned char> bin;
    std::string err;
    if (levelmap::compileLevel(text, worldLegend(), &bin, &err) != 0)
        ADD_FAILURE() << err;
    return bin;
}

class WorldTest : public ::testing::Test {
protected:
    std::vector<MapCell> cells;
    Figure hero;
    std::string tmpDir;
    std::string oldDir;

    static void SetUpTestSuite() {
        // Effects are loaded once: the tests listen to which chunk a channel plays.
        if (SDL_WasInit(SDL_INIT_AUDIO))
            return;
        setenv("SDL_AUDIODRIVER", "dummy", 0);   // there is no sound device here
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_AUDIO);
        if (MP_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) == 0) {
            Mix_AllocateChannels(16);
            std::string cwd = buildDir();
            char here[4096];
            if (getcwd(here, sizeof here) && chdir(cwd.c_str()) == 0) {
                loadSFX();
                if (chdir(here) != 0)
                    ADD_FAILURE() << "cannot return to " << here;
            }
        }
    }

    void SetUp() override {
        // The game's own level start, up to the map, which each test writes in memory.
        level = 1;
        resetWorld();
        pcount = 0;
        step = 0;
        endx = -1;
        lives = 3;
        score = 0;
        t2go = 0;
        messageString[0] = 0;
        pooAction = 0;
        clearCheats();
        setStart(16, 100, 0);
        seedGameRandom(4711);
        std::memset(&hero, 0, sizeof hero);
        mapData = nullptr;
        mapLength = 0;
        silence();
    }

    void TearDown() override {
        if (mapData && (cells.empty() || mapData != cells.data()))
            free(mapData);
        mapData = nullptr;
        mapLength = 0;
        if (!oldDir.empty()) {
            if (chdir(oldDir.c_str()) != 0)
                ADD_FAILURE() << "cannot return to " << oldDir;
            std::string cmd = "rm -rf '" + tmpDir + "'";
            if (system(cmd.c_str()) != 0)
                ADD_FAILURE() << "cannot remove " << tmpDir;
        }
    }

    // The map from rows of legend characters (bottom rows given), in memory, without the loader.
    void map(const std::vector<std::string> &rows) {
        std::vector<unsigned char> bin = levelBytes(rows);
        mapLength = bin[0] + 256 * bin[1] + 1;
        cells.assign(mapLength * kMapRows, MapCell{0, 0});
        for (size_t k = 0; k + 2 < bin.size(); k++)
            cells[k].block = bin[k + 2];
        mapData = cells.data();
    }

    int at(int column, int row) const { return mapData[column * kMapRows + row].block; }

    // A fresh working directory for loose level files.
    void enterTempDir() {
        char tmpl[] = "/tmp/zeblon-world-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmpDir = tmpl;
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        oldDir = here;
        ASSERT_EQ(chdir(tmpDir.c_str()), 0);
    }

    void writeFile(const std::string &name, const std::vector<unsigned char> &bytes) {
        ASSERT_EQ(levelmap::writeFile(name.c_str(), bytes.data(), bytes.size()), 0);
    }

    // The hero standing in play at (x, y), as the game loop places it.
    void place(int x, int y) { placeFigure(&hero, x, y); }

    // One game frame for the hero: effects first, as in the game loop, then walk.
    void frame(int l, int r, int u, int j, int c) {
        updateAnims();
        walk(&hero, l, r, u, j, c, step, nullptr, 0);
    }

    void frames(int n, int l, int r, int u, int j, int c) {
        for (int k = 0; k < n; k++)
            frame(l, r, u, j, c);
    }

    // Standing frames until the hero rests on the ground (vy 8 after a landing).
    void settle() {
        for (int k = 0; k < 200 && !(hero.vy == 8 && hero.fallTicks == 0); k++)
            frame(0, 0, 0, 0, 0);
    }

    static void silence() {
        if (SDL_WasInit(SDL_INIT_AUDIO))
            Mix_HaltChannel(-1);
    }

    // 1 when effect n is playing on some channel (it was started since the last silence()).
    static int heard(int n) {
        if (!SDL_WasInit(SDL_INIT_AUDIO) || !snd_data[n])
            return 0;
        for (int ch = 0; ch < 16; ch++)
            if (Mix_Playing(ch) && Mix_GetChunk(ch) == snd_data[n])
                return 1;
        return 0;
    }

    static int soundsLoaded() { return SDL_WasInit(SDL_INIT_AUDIO) && snd_data[0] != nullptr; }

    int animAt(int x, int y) const {
        for (int k = 0; k < kMaxAnims; k++)
            if (aos[k].active && aos[k].x == x && aos[k].y == y)
                return aos[k].type;
        return 0;
    }
};

#endif
