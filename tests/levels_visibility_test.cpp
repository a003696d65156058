// levels_visibility_test.cpp -- no level lets a monster that can hurt the hero go unseen: every
// place a monster walks, flies, bobs or leaps through shows at least a quarter of it over the
// foreground scenery that is drawn in front of the actors.
//
// Off the screen a monster cannot reach the hero: a touch needs the two within 13 pixels, and
// the view shows the hero about 130 to 190 pixels from its left edge while it walks (or the map
// ends there), so a monster always enters the screen before it can hurt. Hidden behind the
// scenery it can.
//
// The hurt that started this: in level 7 the blob of column 59 walked behind the dense forest
// bush (block 93) at column 68, next to the ladder, where about a tenth of it shows.
//
// The chickens (kinds 7 and 11) are left out: they hurt only while running away from the hero,
// right across the screen.
#include "world_fixture.h"

#include "gfx_sdl2.h"
#include "winqva.h"

#include <sstream>

namespace {

enum Motion {
    WALKS,     // falls to the ground, then walks its row, turning at walls and ledges
    SWIMS,     // keeps its row (no fall), turning at walls and ledges: the jellyfish, which
               // also bobs up to 12 pixels into the cell above
    FLIES,     // keeps its row, turning at walls only: the bat, the fish
    LEAPS      // stays in its cell and leaps up to 42 pixels out of it: the mole
};

struct Harmful {
    int code;              // map code that places it
    const char *name;
    Motion motion;
    int pictures[4];       // its pictures while it can hurt, -1 ends
};

const Harmful kHarmful[] = {
    {9, "blob", WALKS, {9, 10, 11, -1}},
    {13, "spiky walker", WALKS, {13, 14, 15, 16}},
    {33, "bat", FLIES, {33, 34, 57, -1}},
    {53, "fish", FLIES, {53, 54, 55, 56}},
    {67, "beetle", WALKS, {121, 122, 141, 142}},
    {121, "beetle", WALKS, {121, 122, 141, 142}},
    {140, "jellyfish", SWIMS, {220, 221, 222, 223}},
    {210, "mole", LEAPS, {211, 212, 213, 231}},
};

const Harmful *harmful(int code) {
    for (const Harmful &h : kHarmful)
        if (h.code == code)
            return &h;
    return nullptr;
}

// A monster shows when at least a quarter of its picture's pixels are not covered.
const int kMinShownPercent = 25;

// The level as the monsters meet it after loading: markers gone, spawners replaced.
struct Level {
    std::string name;
    int width = 0;
    std::vector<int> raw;    // the file's codes, column-major
    std::vector<int> cell;   // the codes after loading and spawning

    int rawAt(int c, int r) const { return raw[c * kMapRows + r]; }
    int at(int c, int r) const {
        if (c < 0 || c >= width || r < 0)
            return 0;
        if (r >= kMapRows)
            return 0;
        return cell[c * kMapRows + r];
    }
    // Solid as the monsters' own tests read it: a sprite code or a solid block type.
    int solid(int c, int r) const {
        int code = at(c, r < 0 ? 0 : r);
        return code >= 240 || block_type[code] == BT_SOLID;
    }
};

int afterLoad(int code) {
    if ((code >= 1 && code <= 8) || code == 65 || code == 68 || code == 79 || code == 66)
        return 0;                                      // start, end, platform markers
    if (code == 53 || code == 140)
        return 162;                                    // the water the fish and jellyfish leave
    if (code == 87)
        return 86;
    if (harmful(code) || code == 77 || code == 78)
        return 0;
    return code;
}

int readLevel(const std::string &source, const std::string &name, Level *out) {
    std::string text, err;
    if (levelmap::readFile(source.c_str(), &text) != 0)
        return -1;
    std::vector<unsigned char> bin;
    if (levelmap::compileLevel(text, worldLegend(), &bin, &err) != 0) {
        ADD_FAILURE() << source << ": " << err;
        return -1;
    }
    out->name = name;
    out->width = bin[0] + 256 * bin[1] + 1;
    out->raw.assign(out->width * kMapRows, 0);
    for (size_t k = 0; k + 2 < bin.size() && k < out->raw.size(); k++)
        out->raw[k] = bin[k + 2];
    out->cell.resize(out->raw.size());
    for (size_t k = 0; k < out->raw.size(); k++) {
        int code = out->raw[k];
        out->cell[k] = afterLoad(code);
    }
    return 0;
}

class Visibility : public ::testing::TestWithParam<int> {
protected:
    char here[4096];
    int shown[kBlockCount][kBlockCount];   // percent of picture p shown under front block f, -1 unknown

    void SetUp() override {
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(buildDir().c_str()), 0);
        openArchives();
        screen = SDL_CreateRGBSurface(0, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        ASSERT_NE(screen, nullptr);
        gfxInitColors();
        initBlocks();
        for (int p = 0; p < kBlockCount; p++)
            for (int f = 0; f < kBlockCount; f++)
                shown[p][f] = -1;
    }

    void TearDown() override {
        freeBlocks();
        SDL_FreeSurface(screen);
        screen = nullptr;
        closeArchives();
        if (chdir(here) != 0)
            ADD_FAILURE() << "cannot return to " << here;
    }

    // Percent of picture p's pixels that still show when front block f is drawn over it, both
    // at the same place, as the level screen draws them.
    int shownUnder(int p, int f) {
        if (shown[p][f] >= 0)
            return shown[p][f];
        SDL_Surface *alone = SDL_CreateRGBSurface(0, 16, 16, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        SDL_Surface *covered = SDL_CreateRGBSurface(0, 16, 16, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        const Uint32 mark = 0x010203;   // a colour no picture uses
        SDL_FillRect(alone, nullptr, mark);
        SDL_BlitSurface(blocks[p], nullptr, alone, nullptr);
        SDL_BlitSurface(alone, nullptr, covered, nullptr);
        SDL_BlitSurface(blocks[f], nullptr, covered, nullptr);
        int total = 0, left = 0;
        for (int k = 0; k < 256; k++) {
            Uint32 a = ((Uint32 *)alone->pixels)[k] & 0xFFFFFF;
            Uint32 b = ((Uint32 *)covered->pixels)[k] & 0xFFFFFF;
            if (a != mark) {
                total++;
                left += a == b;
            }
        }
        SDL_FreeSurface(alone);
        SDL_FreeSurface(covered);
        return shown[p][f] = total ? 100 * left / total : 100;
    }

    // The least of the monster's pictures that shows under the front block at (c, r), or 100.
    int leastShown(const Level &lv, const Harmful &h, int c, int r, int *block) {
        *block = lv.at(c, r);
        if (r < 0 || r >= kMapRows || *block <= 0 || *block >= kBlockCount || block_plan[*block] != 1)
            return 100;
        int least = 100;
        for (int k = 0; k < 4 && h.pictures[k] >= 0; k++) {
            int s = shownUnder(h.pictures[k], *block);
            least = s < least ? s : least;
        }
        return least;
    }

    // Every cell the monster placed at (c0, r0) can be in, as its own movement rules go.
    static std::vector<std::pair<int, int>> reach(const Level &lv, const Harmful &h, int c0, int r0) {
        std::vector<std::pair<int, int>> cells;
        int r = r0;
        if (h.motion == WALKS) {
            while (r < kMapRows && !lv.solid(c0, r + 1))
                r++;                        // it falls to the first ground below
            if (r >= kMapRows)
                return cells;               // out of the bottom: gone
        }
        if (h.motion == LEAPS) {
            for (int k = 0; k <= 2; k++)
                cells.push_back({c0, r0 - k});
            return cells;
        }
        int ledges = h.motion != FLIES;
        auto open = [&](int c) {
            if (c < 0 || c >= lv.width || lv.solid(c, r))
                return false;
            return !ledges || r + 1 >= kMapRows || lv.solid(c, r + 1);
        };
        int lo = c0, hi = c0;
        while (open(lo - 1))
            lo--;
        while (open(hi + 1))
            hi++;
        for (int c = lo; c <= hi; c++) {
            cells.push_back({c, r});
            if (h.motion == SWIMS)
                cells.push_back({c, r - 1});
        }
        return cells;
    }

    // The number of problems, each described on a line of its own in *text.
    int check(const Level &lv, std::string *text) {
        std::ostringstream problems;
        int count = 0;
        for (int c0 = 0; c0 < lv.width; c0++) {
            for (int r0 = 0; r0 < kMapRows; r0++) {
                const Harmful *h = harmful(lv.rawAt(c0, r0));
                if (!h)
                    continue;
                // every hiding place on its way, so that one run lists all there are to mend
                std::ostringstream places;
                int hidden = 0;
                for (auto &cr : reach(lv, *h, c0, r0)) {
                    int block = 0;
                    int s = leastShown(lv, *h, cr.first, cr.second, &block);
                    if (s < kMinShownPercent) {
                        places << (hidden++ ? "; " : "") << "block " << block << " at column "
                               << cr.first << ", row " << cr.second << " (only " << s
                               << "% of it shows)";
                    }
                }
                if (hidden) {
                    problems << "\n  " << lv.name << ": the " << h->name << " at column " << c0
                             << ", row " << r0 << " can hide behind the foreground " << places.str();
                    count++;
                }
            }
        }
        *text = problems.str();
        return count;
    }
};

TEST_P(Visibility, NoMonsterThatHurtsCanGoUnseen) {
    int n = GetParam();
    char name[32];
    snprintf(name, sizeof name, n < 0 ? "test" : "level%02d", n);
    Level lv;
    ASSERT_EQ(readLevel(sourceDir() + "/assets/maps/" + name + ".txt", name, &lv), 0) << name;
    std::string problems;
    EXPECT_EQ(check(lv, &problems), 0) << name << ": monsters that can hurt the hero unseen:"
                                       << problems;
}

std::string levelName(const ::testing::TestParamInfo<int> &info) {
    char name[32];
    snprintf(name, sizeof name, info.param < 0 ? "test" : "level%02d", info.param);
    return name;
}

// Level 0 is the title (no hero); -1 is the test course.
INSTANTIATE_TEST_SUITE_P(Shipped, Visibility,
                         ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                           18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                           32, 33, 34, -1),
                         levelName);

// The check itself, on small maps: what it must catch and what it must let pass.
class VisibilityRules : public Visibility {};

TEST_F(VisibilityRules, CatchesHidingPlacesAndOffScreenStarts) {
    struct Case {
        const char *what;
        std::vector<std::string> rows;   // bottom rows, legend characters and {NNN}
        int problems;
    } cases[] = {
        {"a blob on open ground", {"S.........a.........", "####################"}, 0},
        {"a blob that walks behind a dense bush", {"S....{93}....a.......", "####################"}, 1},
        {"a blob that cannot walk as far as the bush (a hole between)",
         {"S....{93}.........a..", "###########..#######"}, 0},
        {"a blob behind sparse grass", {"S...ttt......a......", "####################"}, 0},
        {"a bat flies behind a bush over a hole",
         {"S......{93}.c.......", "....................", "####.....###########"}, 1},
        {"a mole under a leaf canopy", {"S..........{99}.....", "...........h........", "####################"}, 1},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> bin = levelBytes(c.rows);
        Level lv;
        lv.name = c.what;
        lv.width = bin[0] + 256 * bin[1] + 1;
        lv.raw.assign(lv.width * kMapRows, 0);
        for (size_t k = 0; k + 2 < bin.size(); k++)
            lv.raw[k] = bin[k + 2];
        lv.cell.resize(lv.raw.size());
        for (size_t k = 0; k < lv.raw.size(); k++)
            lv.cell[k] = afterLoad(lv.raw[k]);
        std::string problems;
        int found = check(lv, &problems);
        EXPECT_EQ(found, c.problems) << c.what << problems;
    }
}

}  // namespace
