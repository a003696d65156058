// levels_visibility_test.cpp -- what can kill the hero is seen before it can: no monster
// hides behind the foreground scenery drawn in front of the actors; no drop lands near a pit,
// spike or monster that the view did not show from the ledge (and in the first two worlds no
// drop lands on less than three cells of plain ground); nothing that matters only ever shows
// under the hunger bar; and the ground a walker keeps to changes height along the way.
//
// Off the screen a monster cannot reach the hero: a touch needs the two within 13 pixels, and
// the view shows the hero about 130 to 190 pixels from its left edge while it walks (or the map
// ends there), so a monster always enters the screen before it can hurt. Hidden behind the
// scenery it can, and so it can under the hunger bar at the bottom left, where a restart at a
// checkpoint opens the view with the hero 16 pixels from the left edge.
//
// The hurt that started this: in level 7 the blob of column 59 walked behind the dense forest
// bush (block 93) at column 68, next to the ladder, where about a tenth of it shows. Then new
// players lost lives to drops onto the lip of a hole (level 1 column 101, level 2 column 94).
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

// ---- the view and the ground, as the walking hero meets them ----

const int kCell = 16;                 // pixels of a map cell
const int kScreenWidth = 320, kScreenHeight = 240;
// "HUNGER:" at x 4 and its 94-pixel bar from x 64 cover y 216..223 of the screen's left half:
// the lower half of row 13, whatever the view shows there.
const int kBarLeft = 0, kBarRight = 160, kBarTop = 216, kBarBottom = 224;
// Half of a thing clear of the bar is the least that tells what it is: the ground shows its
// top half above the bar, a monster or a doughnut in row 13 only 14-44 % of itself.
const int kMinBarShownPercent = 50;
const int kCheckpointCode = 17;       // a restart after a lost life begins here
const int kScrollSlow = 160;          // hero this far from the screen's left edge or more: scroll 1 a frame
const int kScrollFast = 190;          // beyond this: 2 a frame
const int kWalkHalfPixels = 3;        // a walking hero moves 3 half pixels a frame
const int kMinDropRows = 2;           // a fall of one row is a step down, not a drop
const int kLandingReach = 4;          // cells after the landing where a danger must have been seen
const int kSafeLandingWorlds = 2;     // worlds whose drops land on plain ground...
const int kSafeLandingCells = 3;      // ...this many cells of it, the landing cell first
const int kMaxFlatShare = 60;         // percent of a level's ground columns allowed on one row

int isStartCode(int c) { return (c >= 1 && c <= 8) || c == 65 || c == 68; }
int isFoodCode(int c) { return c == 41 || c == 42; }
int isWaterCode(int c) { return c == 145 || c == 146 || (c >= 160 && c <= 168); }

// Worlds of four levels each; the test course counts as the first.
int worldOf(int level) { return level < 1 ? 1 : (level - 1) / 4 + 1; }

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
    // Ground under a foot: a solid block or a ladder; the map's two ends are walls.
    int firm(int c, int r) const {
        if (r >= kMapRows)
            return 0;
        if (c < 0 || c >= width)
            return 1;
        return solid(c, r) || block_type[at(c, r < 0 ? 0 : r)] == BT_LADDER;
    }
    int water(int c, int r) const { return r >= 0 && isWaterCode(at(c, r)); }
};

// A place the hero can stand on: ground at (c, r) with room above it (a ladder above would
// hold a climbing hero instead).
int isFloor(const Level &lv, int c, int r) {
    return c >= 0 && c < lv.width && r >= 1 && lv.firm(c, r) && !lv.solid(c, r - 1) &&
           !lv.water(c, r - 1) && block_type[lv.at(c, r - 1)] != BT_LADDER;
}

// The scroll position while a hero walks right from x0 (pixels) to the map's end, indexed by
// the hero's x: the view opens with the start 16 pixels from the left edge and then follows
// the walker as the game scrolls it (1 pixel a frame while the hero is more than 160 pixels
// from the left edge, 2 beyond 190), never past the map's last screen.
std::vector<int> walkView(const Level &lv, int x0) {
    int last = lv.width * kCell - kScreenWidth;
    last = last < 0 ? 0 : last;
    int step = x0 - kCell;
    step = step < 0 ? 0 : step > last ? last : step;
    std::vector<int> view(lv.width * kCell + kCell, step);
    int xHalf = 2 * x0;
    for (int x = x0; x < lv.width * kCell;) {
        xHalf += kWalkHalfPixels;
        int nx = xHalf >> 1;
        int d = nx - step;
        step += d > kScrollFast ? 2 : d > kScrollSlow ? 1 : 0;
        step = step > last ? last : step;
        for (; x < nx && x < (int)view.size(); x++)
            view[x] = step;
        x = nx;
        if (x < (int)view.size())
            view[x] = step;
    }
    return view;
}

// Solid for the falling hero at pixel (px, py): ladders hold it; the map's ends are walls;
// below the map nothing holds.
int solidAt(const Level &lv, int px, int py) {
    if (px < 0 || px >= lv.width * kCell)
        return 1;
    if (py >= kScreenHeight)
        return 0;
    return lv.firm(px / kCell, py < 0 ? 0 : py / kCell);
}

// The hero walks right off the ledge it stands on at (c, r) and falls as the game moves it:
// 1.5 pixels a frame ahead (1 next to a wall, stopped by it), 2 pixels a frame down at once. Returns the row
// of the ground it lands on, with its x in *landX, or -1 when it falls out of the map, into
// water, or lands back on its own row (a one-cell gap is walked over).
int walkOff(const Level &lv, int c, int r, int *landX) {
    int xHalf = 2 * kCell * (c + 1), y = kCell * r, vy = 8;
    for (int frame = 0; frame < 600; frame++) {
        int x = xHalf >> 1;
        if (!solidAt(lv, x + kCell, y) && !solidAt(lv, x + kCell, y + kCell - 1)) {
            int nearWall = solidAt(lv, x + kCell + 1, y) || solidAt(lv, x + kCell + 1, y + kCell - 1);
            xHalf += nearWall ? 2 : kWalkHalfPixels;   // the last pixel before a wall at 1 a frame
        }
        x = xHalf >> 1;
        int ny = y + (vy >> 2);
        vy = vy < 11 ? vy + 1 : 11;
        if (ny >= kScreenHeight || lv.water((x + 8) / kCell, (ny + 8) / kCell))
            return -1;
        if (solidAt(lv, x, ny + kCell) || solidAt(lv, x + kCell - 1, ny + kCell)) {
            int row = (ny & ~15) / kCell + 1;
            *landX = x;
            return row > r + 1 ? row : -1;
        }
        y = ny;
    }
    return -1;
}

// No column of the way, the first ground under the hero from row r down: a pit.
int isPit(const Level &lv, int c, int fromRow) {
    if (c < 0 || c >= lv.width)
        return 0;
    for (int r = fromRow < 0 ? 0 : fromRow; r < kMapRows; r++)
        if (lv.firm(c, r) || lv.water(c, r))
            return 0;
    return 1;
}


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


// The ground a walker keeps to, column by column: the lowest place to stand (-1 over a pit or
// water). Returns the share in percent of the columns with ground that sit on its commonest
// row, that row in *row.
int flatShare(const Level &lv, int *row) {
    int onRow[kMapRows] = {0};
    int columns = 0;
    for (int c = 0; c < lv.width; c++) {
        int ground = -1;
        for (int r = 1; r < kMapRows; r++)
            if (isFloor(lv, c, r))
                ground = r;
        if (ground < 0)
            continue;
        onRow[ground]++;
        columns++;
    }
    *row = 0;
    for (int r = 0; r < kMapRows; r++)
        if (onRow[r] > onRow[*row])
            *row = r;
    return columns ? 100 * onRow[*row] / columns : 0;
}


// Drops still to mend (level, ledge column, the row the hero stands on there + 1): the check
// lists any other drop it finds, and also a listed one that no longer needs mending, so that
// this table only ever shrinks.
struct Pending {
    int level, column, row;
};
const Pending kDropsToMend[] = {
    {10, 133, 5}, {10, 137, 2}, {10, 138, 5}, {12, 101, 6}, {12, 106, 6}, {12, 110, 6},
    {12, 170, 3}, {13, 86, 5}, {14, 34, 2}, {14, 35, 4}, {14, 87, 10}, {14, 90, 8},
    {14, 103, 6}, {16, 58, 4}, {16, 62, 5}, {16, 67, 6}, {16, 72, 6}, {16, 125, 3}, {17, 102, 2},
    {18, 84, 5}, {19, 166, 2}, {20, 119, 2}, {20, 127, 2}, {21, 92, 8}, {21, 187, 8},
    {24, 106, 8}, {25, 127, 2}, {26, 24, 7}, {26, 68, 8}, {26, 71, 7}, {26, 140, 6}, {26, 158, 2},
    {26, 166, 2}, {26, 232, 7}, {27, 101, 7}, {27, 144, 2}, {27, 262, 2}, {28, 95, 8},
    {28, 98, 7}, {28, 101, 6}, {28, 157, 2}, {28, 252, 6}, {31, 111, 2}, {31, 116, 2}, {31, 125, 2},
    {31, 224, 8}, {32, 143, 3}, {32, 246, 7}, {33, 73, 4}, {33, 134, 9}, {33, 140, 2}, {33, 148, 3},
    {33, 149, 2}, {33, 155, 2}, {33, 264, 7},
};

int dropToMend(int level, int column, int row) {
    for (const Pending &p : kDropsToMend)
        if (p.level == level && p.column == column && p.row == row)
            return 1;
    return 0;
}

// Levels whose ground still keeps to one row more than it should, with the share they have
// now (percent): none may get flatter, and each leaves the table once it is mended.
struct FlatToMend {
    int level, share;
};
const FlatToMend kFlatToMend[] = {
    {7, 89}, {8, 71}, {11, 71}, {16, 71}, {18, 64}, {19, 69}, {24, 65}, {25, 69},
    {26, 87}, {28, 88}, {29, 82}, {31, 67}, {32, 78}, {33, 73},
};

// A level's source name ("level07"; "test" for the test course) and its map from assets/maps.
std::string sourceName(int n) {
    char name[32];
    snprintf(name, sizeof name, n < 0 ? "test" : "level%02d", n);
    return name;
}
int readSource(int n, Level *lv) {
    std::string name = sourceName(n);
    return readLevel(sourceDir() + "/assets/maps/" + name + ".txt", name, lv);
}

class Visibility : public ::testing::TestWithParam<int> {
protected:
    char here[4096];
    int shown[kBlockCount][kBlockCount];   // percent of picture p shown under front block f, -1 unknown
    std::vector<std::vector<int>> mask[kBlockCount];   // opaque pixels of each picture, once read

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

    // ---- what the hunger bar hides ----

    // Opaque pixels of picture p, [row][column], 1 where the picture draws.
    std::vector<std::vector<int>> &maskOf(int p) {
        std::vector<std::vector<int>> &m = mask[p];
        if (!m.empty())
            return m;
        SDL_Surface *alone = SDL_CreateRGBSurface(0, 16, 16, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        const Uint32 mark = 0x010203;   // a colour no picture uses
        SDL_FillRect(alone, nullptr, mark);
        SDL_BlitSurface(blocks[p], nullptr, alone, nullptr);
        m.assign(16, std::vector<int>(16, 0));
        for (int k = 0; k < 256; k++)
            m[k / 16][k % 16] = (((Uint32 *)alone->pixels)[k] & 0xFFFFFF) != mark;
        SDL_FreeSurface(alone);
        return m;
    }

    // Percent of picture p's pixels that show when it is drawn at screen (sx, sy): on the
    // screen and clear of the hunger bar.
    int shownBesideBar(int p, int sx, int sy) {
        const std::vector<std::vector<int>> &m = maskOf(p);
        int total = 0, left = 0;
        for (int j = 0; j < 16; j++)
            for (int i = 0; i < 16; i++) {
                if (!m[j][i])
                    continue;
                total++;
                int x = sx + i, y = sy + j;
                int onScreen = x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
                int underBar = x >= kBarLeft && x < kBarRight && y >= kBarTop && y < kBarBottom;
                left += onScreen && !underBar;
            }
        return total ? 100 * left / total : 100;
    }

    // Things that matter which only ever show under the hunger bar while the hero walks right
    // from a start (the level's start or a checkpoint it restarts at). The view follows the
    // walking hero as the game scrolls it; what enters the screen from the right edge shows
    // above the bar's rows or right of its columns, so only what the first screen of a start
    // holds in the bar's rows can hide.
    int barProblems(const Level &lv, std::string *text) {
        std::ostringstream problems;
        int count = 0;
        struct Thing {
            int c, r;                               // where the file places it
            const char *what;
            std::vector<int> pictures;
            std::vector<std::pair<int, int>> cells; // where it can be
            int seen, reported;
        };
        std::vector<Thing> things;
        int spikeRun[kMapRows];                     // the spike bed each row's last spike is in
        for (int r = 0; r < kMapRows; r++)
            spikeRun[r] = -1;
        for (int c = 0; c < lv.width; c++)
            for (int r = 0; r < kMapRows; r++) {
                int code = lv.rawAt(c, r);
                const Harmful *h = harmful(code);
                Thing t{c, r, nullptr, {}, {}, 0, 0};
                if (h) {
                    t.what = h->name;
                    for (int k = 0; k < 4 && h->pictures[k] >= 0; k++)
                        t.pictures.push_back(h->pictures[k]);
                    t.cells = reach(lv, *h, c, r);
                } else if (block_type[code] == BT_LETHAL && spikeRun[r] >= 0 &&
                           things[spikeRun[r]].cells.back().first == c - 1) {
                    things[spikeRun[r]].cells.push_back({c, r});   // a bed reads as one
                    things[spikeRun[r]].pictures.push_back(code);
                    continue;
                } else if (isFoodCode(code) || block_type[code] == BT_LETHAL) {
                    t.what = isFoodCode(code) ? "food" : "spikes";
                    t.pictures.push_back(code);
                    t.cells.push_back({c, r});
                } else if (isFloor(lv, c, r) && (lv.solid(c - 1, r - 1) || lv.solid(c + 1, r - 1))) {
                    t.what = "trench floor";       // the floor at the edge of a dip
                    t.pictures.push_back(lv.at(c, r));
                    t.cells.push_back({c, r});
                }
                int inBarRows = 0;
                for (auto &cr : t.cells)
                    inBarRows |= cr.second * kCell + kCell > kBarTop && cr.second * kCell < kBarBottom;
                if (t.what && inBarRows) {
                    if (block_type[code] == BT_LETHAL)
                        spikeRun[r] = (int)things.size();
                    things.push_back(t);
                }
            }
        for (int c = 0; c < lv.width; c++)
            for (int r = 0; r < kMapRows; r++) {
                int code = lv.rawAt(c, r);
                if (!isStartCode(code) && code != kCheckpointCode)
                    continue;
                std::vector<int> view = walkView(lv, c * kCell);
                for (Thing &t : things) {
                    if (t.reported || t.c * kCell < c * kCell)
                        continue;
                    t.seen = 0;                    // each start is an approach of its own
                    for (int x = c * kCell; x + kCell <= t.c * kCell && !t.seen; x++)
                        for (auto &cr : t.cells) {
                            int least = 100;
                            for (int p : t.pictures) {
                                int s = shownBesideBar(p, cr.first * kCell - view[x], cr.second * kCell);
                                least = s < least ? s : least;
                            }
                            t.seen |= least >= kMinBarShownPercent;
                        }
                    if (!t.seen) {
                        problems << "\n  " << lv.name << ": the " << t.what << " at column " << t.c
                                 << ", row " << t.r << " shows only under the hunger bar as the hero"
                                 << " walks up to it from column " << c;
                        count++;
                        t.reported = 1;         // one line per thing
                    }
                }
            }
        *text = problems.str();
        return count;
    }

    // ---- what a drop lands near ----

    // Every drop the walking hero can take (off a ledge onto ground two or more rows lower):
    // no pit, spike or monster within four cells of where it lands unless the hero could see
    // it from the ledge (the view as the walker meets it: about seven cells ahead); in the
    // first two worlds the landing and the two cells after it are plain ground.
    int dropProblems(const Level &lv, int level, std::string *text, std::vector<Pending> *mended) {
        int world = worldOf(level);
        std::ostringstream problems;
        int count = 0;
        int startX = kCell;
        for (int c = 0; c < lv.width; c++)
            for (int r = 0; r < kMapRows; r++)
                if (isStartCode(lv.rawAt(c, r)))
                    startX = c * kCell;
        std::vector<int> view = walkView(lv, startX);
        struct Near {
            int c, r;
            const char *name;
        };
        for (int c = 0; c + 1 < lv.width; c++)
            for (int r = 1; r + 1 < kMapRows; r++) {
                if (!isFloor(lv, c, r + 1) || lv.solid(c + 1, r) || lv.firm(c + 1, r + 1) ||
                    lv.water(c + 1, r))
                    continue;
                int landX = 0;
                int g = walkOff(lv, c, r, &landX);   // the ground row it lands on
                if (g < 0 || g - (r + 1) < kMinDropRows)
                    continue;
                int first = landX / kCell, mid = (landX + 8) / kCell;
                int seenTo = (view[c * kCell] + kScreenWidth) / kCell - 1;   // last whole column
                std::vector<Near> near;
                for (int k = first; k <= mid + kLandingReach && k < lv.width; k++) {
                    if (lv.solid(k, g - 1) && lv.solid(k, g - 2))
                        break;                          // a wall: the walk ends there
                    if (isPit(lv, k, g - 2))
                        near.push_back({k, g, "pit"});
                    for (int rr = g - 4; rr <= g; rr++)
                        if (rr >= 0 && block_type[lv.at(k, rr)] == BT_LETHAL)
                            near.push_back({k, rr, "spike"});
                }
                for (int mc = 0; mc < lv.width; mc++)
                    for (int mr = 0; mr < kMapRows; mr++) {
                        const Harmful *h = harmful(lv.rawAt(mc, mr));
                        if (!h)
                            continue;
                        // where it waits when the hero comes: one walking the open ground
                        // towards the landing is in view as it comes
                        std::vector<std::pair<int, int>> cells = reach(lv, *h, mc, mr);
                        if (cells.empty() || mc <= c || mc > mid + kLandingReach)
                            continue;
                        for (auto &cr : cells)
                            if (cr.first == mc && cr.second >= g - 4 && cr.second < g) {
                                near.push_back({mc, mr, h->name});
                                break;
                            }
                    }
                std::ostringstream found;
                int bad = 0;
                for (const Near &n : near) {
                    int unseen = n.c > seenTo;
                    int ground = n.name == std::string("pit") || n.name == std::string("spike");
                    int onLanding = world <= kSafeLandingWorlds && ground &&
                                    n.c <= first + kSafeLandingCells - 1;
                    if (unseen || onLanding)
                        found << (bad++ ? "; " : "") << "a " << n.name << " at column " << n.c
                              << (unseen ? " (not in view from the ledge)" : " (on the landing)");
                }
                if (bad && mended) {
                    for (size_t k = 0; k < mended->size(); k++)
                        if ((*mended)[k].column == c && (*mended)[k].row == r + 1)
                            mended->erase(mended->begin() + k--);
                    if (dropToMend(level, c, r + 1))
                        continue;
                }
                if (bad) {
                    problems << "\n  " << lv.name << ": the drop off column " << c << ", row "
                             << r + 1 << " lands at column " << first << ", row " << g << ": "
                             << found.str();
                    count++;
                }
            }
        *text = problems.str();
        return count;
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
    std::string name = sourceName(n);
    Level lv;
    ASSERT_EQ(readSource(n, &lv), 0) << name;
    std::string problems;
    EXPECT_EQ(check(lv, &problems), 0) << name << ": monsters that can hurt the hero unseen:"
                                       << problems;
}

TEST_P(Visibility, EveryDropLandsNearOnlyWhatWasSeen) {
    int n = GetParam();
    std::string name = sourceName(n);
    Level lv;
    if (n < 1)
        return;                                  // the test course is the tests' own ground
    ASSERT_EQ(readSource(n, &lv), 0) << name;
    std::vector<Pending> mended;
    for (const Pending &p : kDropsToMend)
        if (p.level == n)
            mended.push_back(p);
    std::string problems;
    EXPECT_EQ(dropProblems(lv, n, &problems, &mended), 0)
        << name << ": drops that land near a danger the hero could not see coming:" << problems;
    for (const Pending &p : mended)
        ADD_FAILURE() << name << ": the drop off column " << p.column << ", row " << p.row
                      << " is mended: take it out of the table of drops to mend";
}

TEST_P(Visibility, NothingThatMattersHidesUnderTheHungerBar) {
    int n = GetParam();
    std::string name = sourceName(n);
    Level lv;
    ASSERT_EQ(readSource(n, &lv), 0) << name;
    std::string problems;
    EXPECT_EQ(barProblems(lv, &problems), 0) << name << ":" << problems;
}

TEST_P(Visibility, TheGroundChangesHeightAlongTheWay) {
    int n = GetParam();
    std::string name = sourceName(n);
    Level lv;
    if (n < 1 || n == 34)
        return;                                  // the test course; the boss arena is one hall
    ASSERT_EQ(readSource(n, &lv), 0) << name;
    int row = 0;
    int share = flatShare(lv, &row);
    int allowed = kMaxFlatShare;
    for (const FlatToMend &f : kFlatToMend)
        if (f.level == n) {
            allowed = f.share;
            EXPECT_GT(share, kMaxFlatShare) << name << " is mended: take it out of the flat levels";
        }
    EXPECT_LE(share, allowed) << name << ": " << share << "% of the ground on row " << row;
}

std::string levelName(const ::testing::TestParamInfo<int> &info) {
    return sourceName(info.param);
}

// Level 0 is the title (no hero); -1 is the test course.
INSTANTIATE_TEST_SUITE_P(Shipped, Visibility,
                         ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                           18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                           32, 33, 34, -1),
                         levelName);

// The check itself, on small maps: what it must catch and what it must let pass.
class VisibilityRules : public Visibility {};

// A small map as the level loader leaves it.
Level smallLevel(const char *what, const std::vector<std::string> &rows) {
    std::vector<unsigned char> bin = levelBytes(rows);
    Level lv;
    lv.name = what;
    lv.width = bin[0] + 256 * bin[1] + 1;
    lv.raw.assign(lv.width * kMapRows, 0);
    for (size_t k = 0; k + 2 < bin.size(); k++)
        lv.raw[k] = bin[k + 2];
    lv.cell.resize(lv.raw.size());
    for (size_t k = 0; k < lv.raw.size(); k++)
        lv.cell[k] = afterLoad(lv.raw[k]);
    return lv;
}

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
        Level lv = smallLevel(c.what, c.rows);
        std::string problems;
        int found = check(lv, &problems);
        EXPECT_EQ(found, c.problems) << c.what << problems;
    }
}


// A plateau 25 cells long, nine rows over the ground: walking off its end the hero lands
// seven cells on, out of what the view showed from the edge; "at" sits four cells further,
// "later" seven cells further.
std::vector<std::string> tallDrop(char at, char later = '.') {
    std::vector<std::string> rows = {"S" + std::string(39, '.')};
    for (int k = 0; k < 9; k++)
        rows.push_back(std::string(25, '#') + std::string(15, '.'));
    std::string bottom = std::string(25, '#') + std::string(15, '.');
    bottom[36] = at;
    bottom[39] = later;
    rows.push_back(bottom);
    rows.push_back(std::string(40, '#'));
    return rows;
}

TEST_F(VisibilityRules, DropsLandOnSafeGroundAndNearOnlyWhatWasSeen) {
    struct Case {
        const char *what;
        int level;                       // its world decides whether the landing must be plain
        std::vector<std::string> rows;   // bottom rows
        int problems;
    } cases[] = {
        {"a hill's drop onto the lip of a hole, first world", 1,
         {"S......................", "#####..................", "#####..................",
          "#####..................", "########..#############"}, 1},
        {"the same hole three cells further on", 1,
         {"S......................", "#####..................", "#####..................",
          "#####..................", "###########..##########"}, 0},
        {"the lip of a hole after a drop is fine later, where it is in view", 9,
         {"S......................", "#####..................", "#####..................",
          "#####..................", "########..#############"}, 0},
        {"a tall drop whose landing is followed by spikes out of view", 9, tallDrop('^'), 1},
        {"a blob waiting just past a tall drop's landing, out of view", 9, tallDrop('a'), 1},
        {"the spikes further on, in view after the landing", 9, tallDrop('.', '^'), 0},
        {"one row down is a step, not a drop", 1, {"S..........", "###........", "######.####"}, 0},
        {"a walk off into a hole is a jump to make, not a drop", 1,
         {"S..........", "#####..####"}, 0},
    };
    for (const Case &c : cases) {
        Level lv = smallLevel(c.what, c.rows);
        std::string problems;
        EXPECT_EQ(dropProblems(lv, c.level, &problems, nullptr), c.problems) << c.what << problems;
    }
}

TEST_F(VisibilityRules, CatchesWhatOnlyShowsUnderTheHungerBar) {
    struct Case {
        const char *what;
        std::vector<std::string> rows;   // bottom rows: row 13 is the second from the bottom
        int problems;
    } cases[] = {
        {"a blob in a trench on the start's screen", {"S.......", "###..###", "###a.###", "########"}, 1},
        {"a spike trap in a trench on the start's screen", {"S.......", "###..###", "###^.###", "########"}, 1},
        {"the same blob a screen further on", {"S.........................", "######################..##",
                                               "######################a.##", "##########################"}, 0},
        {"food on the ground, clear of the bar", {"S..d....", "########", "########"}, 0},
        {"a blob in a trench behind a checkpoint's restart",
         {"S.......................k" + std::string(35, '.'), std::string(30, '#') + ".." + std::string(28, '#'),
          std::string(30, '#') + "a." + std::string(28, '#'), std::string(60, '#')}, 1},
    };
    for (const Case &c : cases) {
        Level lv = smallLevel(c.what, c.rows);
        std::string problems;
        EXPECT_EQ(barProblems(lv, &problems), c.problems) << c.what << problems;
    }
}

TEST(LevelGround, TheShareOnOneRowCountsTheLowestPlaceToStand) {
    Level flat = smallLevel("flat", {"S.........", "..qqqq....", "..........", "##########"});
    int row = 0;
    EXPECT_EQ(flatShare(flat, &row), 100);   // a high road over it keeps it flat
    EXPECT_EQ(row, 14);
    Level hilly = smallLevel("hilly", {"S.........", "....###...", "..#####...", "##########"});
    EXPECT_EQ(flatShare(hilly, &row), 50);
    EXPECT_EQ(row, 14);
}

}  // namespace
