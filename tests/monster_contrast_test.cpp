// monster_contrast_test.cpp -- every monster stands out from every backdrop a level shows it
// over: the luminance contrast between its body and the darkest or brightest patch of the
// backdrop where monsters move is at least kMinContrast for each of its pictures.
//
// The hurt that started this: new players walked into the green blob on the dark-green meadow
// hills and the blue beetle on the dark forest floor without seeing them.
#include "world_fixture.h"

#include "contrast.h"
#include "gfx_sdl2.h"
#include "winqva.h"

#include <set>

namespace {

struct MonsterLook {
    int code;              // map code that places it
    const char *name;
    int pictures[4];       // the pictures it shows while it moves about, -1 ends
};

const MonsterLook kMonsters[] = {
    {9, "blob", {9, 10, 11, -1}},
    {13, "spiky walker", {13, 14, 15, 16}},
    {33, "bat", {33, 34, 57, -1}},
    {53, "fish", {53, 54, 55, 56}},
    {67, "beetle", {121, 122, 141, 142}},
    {140, "jellyfish", {220, 221, 222, 223}},
    {210, "mole", {211, 212, 213, 231}},
};

const double kMinContrast = 2.0;   // body or outline this far from every patch: seen at a glance

TEST(MonsterContrast, EveryMonsterStandsOutFromTheBackdropsItMeets) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(buildDir().c_str()), 0);
    screen = SDL_CreateRGBSurface(0, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(screen, nullptr);
    gfxInitColors();
    openArchives();
    loadSurfaces();
    std::set<std::pair<int, int>> met;   // (monster code, level) pairs the sources hold
    for (int n = 1; n <= 34; n++) {
        char path[64];
        snprintf(path, sizeof path, "/assets/maps/level%02d.txt", n);
        std::string text, err;
        std::vector<unsigned char> bin;
        std::string full = sourceDir() + path;
        ASSERT_EQ(levelmap::readFile(full.c_str(), &text), 0) << full;
        ASSERT_EQ(levelmap::compileLevel(text, worldLegend(), &bin, &err), 0) << full << err;
        for (size_t k = 2; k < bin.size(); k++)
            met.insert({bin[k] == 121 ? 67 : bin[k], n});
    }
    int oldLevel = level;
    for (const MonsterLook &m : kMonsters) {
        std::set<SDL_Surface *> seen;
        for (int n = 1; n <= 34; n++) {
            if (!met.count({m.code, n}))
                continue;
            level = n;
            setBackground();
            if (!backgrnd || seen.count(backgrnd))
                continue;
            seen.insert(backgrnd);
            for (int k = 0; k < 4 && m.pictures[k] >= 0; k++) {
                double body = contrast::bodyLuminance(blocks[m.pictures[k]]);
                double c = contrast::leastAgainst(backgrnd, body);
                printf("%-12s picture %3d over the backdrop of level %2d: contrast %.2f\n", m.name,
                       m.pictures[k], n, c);
                EXPECT_GE(c, kMinContrast) << "the " << m.name << " (picture " << m.pictures[k]
                                           << ") over the backdrop of level " << n;
            }
        }
    }
    level = oldLevel;
    freeSurfaces();
    closeArchives();
    SDL_FreeSurface(screen);
    screen = nullptr;
    EXPECT_EQ(chdir(here), 0);
}

}  // namespace
