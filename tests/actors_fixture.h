// actors_fixture.h -- small in-memory maps and a clean actor state for the monster, platform,
// effect and boss tests
#ifndef ACTORS_FIXTURE_H
#define ACTORS_FIXTURE_H

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "boss.h"
#include "debug.h"
#include "defines.h"
#include "game.h"
#include "gfx_sdl2.h"
#include "main.h"

// Legend of the text maps: one character per cell.
inline int actorsCellCode(char c) {
    switch (c) {
    case '#': return 20;   // solid ground
    case 'H': return 108;  // ladder
    case '^': return 105;  // lethal trap
    case '~': return 24;   // passable scenery
    default: return 0;     // '.' and anything else: empty
    }
}

class ActorsTest : public ::testing::Test {
protected:
    std::vector<MapCell> cells;
    Figure hero;

    void SetUp() override {
        // The game's own level start, up to the map, which each test writes in memory.
        level = 1;
        resetWorld();
        pcount = 0;
        step = 0;
        endx = -1;
        score = 0;
        seedGameRandom(12345);
        std::memset(&hero, 0, sizeof hero);
        hero.platform = -1;
        hero.deathSound = -1;
        hero.x = 5000;  // far away from everything unless a test places it
        hero.y = 0;
        emptyMap(20);
    }

    void TearDown() override {
        mapData = nullptr;
        mapLength = 0;
    }

    // A map of `columns` empty columns.
    void emptyMap(int columns) {
        cells.assign(columns * kMapRows, MapCell{0, 0});
        mapData = cells.data();
        mapLength = columns;
    }

    // A map from text rows; the last given row is row 14 (the bottom), all rows equally wide.
    void textMap(const std::vector<std::string> &rows) {
        int columns = (int)rows[0].size();
        emptyMap(columns);
        int top = kMapRows - (int)rows.size();
        for (int r = 0; r < (int)rows.size(); r++)
            for (int c = 0; c < columns; c++)
                put(c, top + r, actorsCellCode(rows[r][c]));
    }

    void put(int column, int row, int code) { cells[column * kMapRows + row].block = code; }
    int at(int column, int row) const { return cells[column * kMapRows + row].block; }

    // A solid floor on the bottom row over the whole map.
    void floorMap(int columns) {
        emptyMap(columns);
        for (int c = 0; c < columns; c++)
            put(c, 14, 20);
    }

    // The hero alive and in play at (x, y) with vertical speed vy.
    void heroAt(int x, int y, int vy) {
        hero.active = 1;
        hero.dying = 0;
        hero.toiletState = 0;
        hero.x = x;
        hero.xHalf = 2 * x;
        hero.y = y;
        hero.vy = vy;
    }

    int activeMonsters() const {
        int n = 0;
        for (int i = 0; i < kMaxMonsters; i++)
            n += monst[i].active ? 1 : 0;
        return n;
    }

    void frames(int n) {
        for (int i = 0; i < n; i++)
            updateMonsters(&hero);
    }
};

// Drawing into a real 320 x 240 surface: block image n is a 16 x 16 square of colour n + 1, so the
// pixel at a sprite's corner names the picture drawn there.
class ActorsDrawTest : public ActorsTest {
protected:
    SDL_Surface *savedScreen = nullptr;
    SDL_Surface *savedBlocks[kBlockCount];
    SDL_Surface *savedBoss = nullptr;

    void SetUp() override {
        ActorsTest::SetUp();
        savedScreen = screen;
        savedBoss = boss_surface;
        std::memcpy(savedBlocks, blocks, sizeof savedBlocks);
        screen = SDL_CreateRGBSurface(0, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        for (int n = 0; n < kBlockCount; n++) {
            blocks[n] = SDL_CreateRGBSurface(0, 16, 16, 32, 0xFF0000, 0xFF00, 0xFF, 0);
            SDL_FillRect(blocks[n], nullptr, (Uint32)(n + 1));
        }
        // The boss sheet: frame (column, row) has colour 1000 + column + 10 * row.
        boss_surface = SDL_CreateRGBSurface(0, 7 * 32, 2 * 32, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        for (int row = 0; row < 2; row++)
            for (int col = 0; col < 7; col++) {
                SDL_Rect r = {col * 32, row * 32, 32, 32};
                SDL_FillRect(boss_surface, &r, (Uint32)(1000 + col + 10 * row));
            }
        clearScreen();
    }

    void TearDown() override {
        for (int n = 0; n < kBlockCount; n++)
            SDL_FreeSurface(blocks[n]);
        std::memcpy(blocks, savedBlocks, sizeof savedBlocks);
        SDL_FreeSurface(screen);
        screen = savedScreen;
        SDL_FreeSurface(boss_surface);
        boss_surface = savedBoss;
        ActorsTest::TearDown();
    }

    void clearScreen() { SDL_FillRect(screen, nullptr, 0); }

    // The raw pixel value at screen (x, y); 0 where nothing was drawn.
    Uint32 pixel(int x, int y) const {
        const Uint8 *row = (const Uint8 *)screen->pixels + y * screen->pitch;
        return ((const Uint32 *)row)[x];
    }

    // Picture drawn with its top-left corner at screen (x, y), or -1 when none.
    int pictureAt(int x, int y) const { return (int)pixel(x, y) - 1; }
};

#endif
