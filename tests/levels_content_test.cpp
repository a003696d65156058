// levels_content_test.cpp -- every shipped level 1-34 can be played: a start, an exit, the
// background and ground of its world, food, sane monster places, no accident forced by the
// food between toilets, and a route from the start to the exit found by a search over the
// places the hero can stand, each move played frame by frame by the game's own walk and lift
// rules against the level's blocks.
#include "world_fixture.h"

#include "gfx_sdl2.h"
#include "winqva.h"

#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

// The world, background and role of a level come from the game's own table (levelInfo);
// the cases name only what the tests add.
struct LevelCase {
    int level;
    int ownTiles;     // 1 when the ground must be the world's own tile set
    const LevelInfo &info() const { return levelInfo[level]; }
    int boss() const { return info().role == ROLE_BOSS; }
};

inline void PrintTo(const LevelCase &c, std::ostream *os) { *os << "level " << c.level; }

// Every shipped level; the teaching levels 1-3 and the boss arena build with the plain ground.
std::vector<LevelCase> shippedLevels() {
    std::vector<LevelCase> all;
    for (int n = 1; n < kLevelCount; n++)
        all.push_back({n, n > 3 && n != kBossLevel});
    return all;
}

// The one background of each world.
const int kWorldBackground[kWorlds] = {1, 2, 3, 4};   // meadow, forest, coast, castle

int groundWorld(int code) {
    if (code == 21 || code == 63 || code == 64 || (code >= 70 && code <= 75))
        return WORLD_MEADOW;
    if (code >= 191 && code <= 199)
        return WORLD_FOREST;
    if (code >= 151 && code <= 159)
        return WORLD_COAST;
    if (code >= 130 && code <= 139)
        return WORLD_CASTLE;
    return -1;
}

int isWaterCode(int c) { return c == 145 || c == 146 || (c >= 160 && c <= 168); }
int isFoodCode(int c) { return c == 41 || c == 42 || c == 82; }   // 82 turns into a doughnut

// The level source compiled with the shared legend: the cells as the file holds them.
struct RawLevel {
    int width = 0;
    std::vector<int> cell;   // column-major, 15 per column
    int at(int c, int r) const {
        if (c < 0 || c >= width || r < 0 || r >= kMapRows)
            return 0;
        return cell[c * kMapRows + r];
    }
};

RawLevel rawLevel(int n) {
    RawLevel raw;
    char path[64];
    snprintf(path, sizeof path, "/assets/maps/level%02d.txt", n);
    std::string text, err;
    std::vector<unsigned char> bin;
    std::string full = sourceDir() + path;
    if (levelmap::readFile(full.c_str(), &text) != 0) {
        ADD_FAILURE() << "cannot read " << full;
        return raw;
    }
    if (levelmap::compileLevel(text, worldLegend(), &bin, &err) != 0) {
        ADD_FAILURE() << full << ": " << err;
        return raw;
    }
    raw.width = bin[0] + 256 * bin[1] + 1;
    raw.cell.assign(bin.begin() + 2, bin.end());
    return raw;
}

// ---- the reachability search ----

// A place to stand or hang: the hero's box at (16 col, 16 row).
struct Place {
    int col, row;
    bool operator<(const Place &o) const { return col != o.col ? col < o.col : row < o.row; }
};

struct Lift {
    int x, top, bottom;   // column x and the range of the platform's top edge, pixels
    int safeTop;          // the highest top edge a rider reaches from below without being
                          // pressed against the ceiling over the lift
};

enum Outcome { STAND, HANG, RIDE, DEAD, GOAL, STUCK };

struct Result {
    Outcome what;
    Place at;
    int lift;
};

// Every move of the search is played by the game itself: the hero's own walk, and the lifts'
// own catch rule (updatePlatforms), frame by frame against the level's blocks.
class Explorer {
public:
    std::vector<Lift> lifts;
    std::set<long> visitedCells;   // cells the hero's centre passed (for the food check)
    int lastFrames = 0;            // frames of the latest move played
    std::vector<int> lastKeys;     // and its keys, frame by frame: 1 left, 2 right, 4 jump
    Figure hero;

    // The range of every lift, from the game's own platform motion over two full runs.
    Explorer() {
        std::memset(&hero, 0, sizeof hero);
        std::vector<Platform> start(platforms, platforms + pcount);
        Figure nobody;
        std::memset(&nobody, 0, sizeof nobody);
        for (int p = 0; p < pcount; p++)
            lifts.push_back({platforms[p].x, platforms[p].y, platforms[p].y, 0});
        for (int k = 0; k < 2000; k++) {
            updatePlatforms(&nobody);
            for (int p = 0; p < pcount; p++) {
                lifts[p].top = std::min(lifts[p].top, platforms[p].y);
                lifts[p].bottom = std::max(lifts[p].bottom, platforms[p].y);
            }
        }
        std::copy(start.begin(), start.end(), platforms);
        for (Lift &l : lifts) {
            // rising, the rider is squashed at an aligned height whose row above the head is
            // solid or lethal
            l.safeTop = l.top;
            for (int py = l.bottom; py > l.top; py -= 16) {
                int hy = py - 32;
                if (hard(l.x, hy) || (hy >= 0 && isLeathalPos(l.x, hy))) {
                    l.safeTop = py + 16;
                    break;
                }
            }
        }
    }

    // ground under a foot: a solid block or a ladder, never below the screen
    static int firm(int x, int y) { return y <= 239 && isSolidPos(x, y < 0 ? 0 : y, 1); }
    static int hard(int x, int y) {   // a head-blocking cell: solid, not a ladder
        if (y > 239)
            return 0;
        int c = getBlockAtPos(x, y < 0 ? 0 : y);
        return c > 239 || block_type[c] == 1;
    }
    static int onLadder(int x, int y) {
        if (x + 4 < 0)
            return 0;
        return (isLadderBlock(x + 4, y) && isLadderBlock(x + 11, y)) ||
               (isLadderBlock(x + 4, y + 12) && isLadderBlock(x + 11, y + 12));
    }

    // The keys of frame f of a move (see play).
    static void controls(int f, int dir, int pre, int d0, int d1, int landedOnce, int *l, int *r, int *j) {
        *l = *r = *j = 0;
        int held = 0;
        if (pre < 0) {
            held = f == 0;
        } else if (f < pre) {
            held = 1;
        } else {
            *j = f == pre;
            int t = f - pre;
            held = t >= d0 && (d1 < 0 ? !landedOnce : t < d1);
        }
        if (held) {
            *l = dir < 0;
            *r = dir > 0;
        }
    }

    static int inputOver(int f, int pre, int d1, int landedOnce) {
        return pre < 0 ? f >= 1 : (f > pre && (d1 < 0 ? landedOnce : f - pre >= d1));
    }

    // A lift can be anywhere on its run when the hero comes by: each one whose column and run
    // hold the hero's feet over open ground waits just under them, the others are out of reach.
    void liftsUnder(const Figure *h) {
        int open = !firm(h->x, h->y + 16) && !firm(h->x + 15, h->y + 16);
        for (size_t k = 0; k < lifts.size(); k++) {
            const Lift &l = lifts[k];
            Platform *p = &platforms[k];
            p->dy = 1;
            p->y = -1000;
            if (open && h->x <= l.x + 12 && h->x >= l.x - 11 && h->y + 16 >= l.top && h->y + 16 <= l.bottom)
                p->y = h->y + 16 - p->dy;   // updatePlatforms moves it by dy first
        }
    }

    // Plays one move from an aligned place (fromLift: the lift carrying the hero there, or -1).
    // pre: frames of walking in dir before the jump (-1: no jump, just one step in dir); the
    // direction is held from frame d0 to d1 of the flight (d1 -1: until the landing), then
    // released so the hero glides to the grid.
    Result play(Place from, int fromLift, int dir, int pre, int d0, int d1) {
        Figure *h = &hero;
        placeFigure(h, from.col * 16, from.row * 16);
        h->vy = 8;
        killAnims();
        energyLeft = kEnergyFull;
        airLeft = kAirFull;
        last_left = last_right = 0;
        step = std::max(0, std::min(from.col * 16 - 160, mapLength * 16 - 320));
        std::vector<Platform> kept(platforms, platforms + pcount);
        int startLadder = onLadder(h->x, h->y) ? from.col : -1;
        int riding = fromLift;   // still carried by the lift the move starts on
        int jumped = 0, landedOnce = 0;
        Result out = {STUCK, {0, 0}, -1};
        lastKeys.clear();
        for (int f = 0; f < 400; f++) {
            lastFrames = f + 1;
            int l, r, j;
            controls(f, dir, pre, d0, d1, landedOnce, &l, &r, &j);
            lastKeys.push_back(l | r << 1 | j << 2);
            // items stay in the map without the effects running: an empty belly every frame
            // keeps the same doughnut from being eaten twenty times, and keeps off the toilets
            h->starsEaten = 0;
            energyLeft = kEnergyFull;
            if (riding >= 0 && (h->x > lifts[riding].x + 12 || h->x < lifts[riding].x - 11))
                riding = -1;   // walked off the lift it started on
            liftsUnder(h);
            updatePlatforms(h);
            walk(h, l, r, 0, j, 0, step, nullptr, 0);
            if (h->vy < 0) {
                jumped = 1;
                riding = -1;
            }
            if (h->dying || h->y > 240) {
                out = {DEAD, {0, 0}, -1};
                break;
            }
            if (h->y >= 0 && h->y <= 239)
                visitedCells.insert((long)((h->x + 8) >> 4) * 64 + ((h->y + 8) >> 4));
            if (haveMadeit(h)) {
                out = {GOAL, {0, 0}, -1};
                break;
            }
            if (h->platform >= 0 && h->platform != riding && (jumped || f > 0)) {
                out = {RIDE, {h->x >> 4, (h->y + 8) >> 4}, h->platform};
                break;
            }
            if (onLadder(h->x, h->y) && ((h->x + 4) >> 4) != startLadder) {
                out = {HANG, {(h->x + 4) >> 4, (h->y + 8) >> 4}, -1};
                break;
            }
            int resting = h->vy == 8 && h->fallTicks == 0;
            if (jumped && resting)
                landedOnce = 1;
            if (inputOver(f, pre, d1, landedOnce) && !(l || r) && (h->x & 15) == 0 && (h->y & 15) == 0 &&
                resting && h->platform < 0 && (firm(h->x, h->y + 16) || firm(h->x + 15, h->y + 16))) {
                out = {STAND, {h->x >> 4, h->y >> 4}, -1};
                break;
            }
        }
        std::copy(kept.begin(), kept.end(), platforms);
        return out;
    }
};

struct Move {
    Place from;
    int dir, pre, d0, d1, frames;
};

struct Search {
    Explorer ex;
    std::map<Place, Move> parent;      // the first ground move that found each place
    Move finish = {{-1, -1}, 0, 0, 0, 0, 0};
    std::map<Place, std::set<Place>> edges;
    std::set<Place> seen;
    std::set<Place> goalPlaces;        // places with a move that finishes the level
    int moves = 0;

    void add(std::deque<Place> &todo, const Place &from, const Place &to) {
        edges[from].insert(to);
        if (seen.insert(to).second)
            todo.push_back(to);
    }

    // Every hanging place on the ladder through (col, row), and the top and foot of it.
    void ladderPlaces(std::deque<Place> &todo, const Place &from, int col, int row) {
        int x = col * 16 + 8;
        if (!isLadderBlock(x, row * 16 + 8))
            return;
        int a = row, b = row;
        while (a > 0 && isLadderBlock(x, (a - 1) * 16 + 8))
            a--;
        while (b < kMapRows - 1 && isLadderBlock(x, (b + 1) * 16 + 8))
            b++;
        for (int r = a; r <= b; r++)
            add(todo, from, {col, r});
        if (a > 0 && !Explorer::hard(x, (a - 1) * 16 + 8))
            add(todo, from, {col, a - 1});
    }

    int liftAt(const Place &p) const {
        for (size_t k = 0; k < ex.lifts.size(); k++) {
            const Lift &l = ex.lifts[k];
            if (l.x == p.col * 16 && p.row * 16 + 16 >= l.top && p.row * 16 + 16 <= l.bottom &&
                !Explorer::firm(p.col * 16, p.row * 16 + 16))
                return (int)k;
        }
        return -1;
    }

    void run(Place start) {
        std::deque<Place> todo;
        seen.insert(start);
        todo.push_back(start);
        static const int d0s[] = {0, 8, 14};
        static const int d1s[] = {3, 10, 18, 26, 34, 42, -1};
        static const int pres[] = {0, 5, 10};
        while (!todo.empty()) {
            Place p = todo.front();
            todo.pop_front();
            int lift = liftAt(p);
            // a ladder here or under the feet
            ladderPlaces(todo, p, p.col, p.row);
            ladderPlaces(todo, p, p.col, p.row + 1);
            std::vector<Result> results;
            std::vector<Move> how;
            auto tryMove = [&](int dir, int pre, int d0, int d1) {
                results.push_back(ex.play(p, lift, dir, pre, d0, d1));
                how.push_back({p, dir, pre, d0, d1, ex.lastFrames});
            };
            for (int dir = -1; dir <= 1; dir += 2)
                tryMove(dir, -1, 0, 0);
            tryMove(0, 0, 0, 0);
            for (int dir = -1; dir <= 1; dir += 2)
                for (int pre : pres)
                    for (int d0 : d0s)
                        for (int d1 : d1s) {
                            if (d1 >= 0 && d1 <= d0)
                                continue;
                            tryMove(dir, pre, d0, d1);
                        }
            moves += (int)results.size();
            for (size_t k = 0; k < results.size(); k++) {
                const Result &r = results[k];
                if (r.what == GOAL) {
                    goalPlaces.insert(p);
                    if (finish.from.col < 0 && lift < 0)
                        finish = how[k];
                } else if (r.what == STAND) {
                    if (lift < 0 && !seen.count(r.at))
                        parent[r.at] = how[k];
                    add(todo, p, r.at);
                }
                else if (r.what == HANG)
                    ladderPlaces(todo, p, r.at.col, r.at.row);
                else if (r.what == RIDE) {
                    // on board at the landing height: down from there, and up as far as is safe
                    const Lift &l = ex.lifts[r.lift];
                    int from = (r.at.row + 1) * 16;
                    if (from > l.safeTop || lift == r.lift)   // hopping on a rising lift gains nothing
                        from = l.safeTop;
                    if (from < l.top)
                        from = l.top;
                    for (int y = from; y <= l.bottom; y += 16)
                        if ((y & 15) == 0 && y >= 16)
                            add(todo, p, {l.x / 16, y / 16 - 1});
                }
            }
        }
    }

    // The keys, frame by frame (1 left, 2 right, 4 jump), of a route from the start to the
    // exit made of ground moves only; empty when every route needs a ladder or a lift.
    std::vector<int> routeKeys(Place start) {
        std::vector<int> keys;
        if (finish.from.col < 0)
            return keys;
        std::vector<Move> route;
        route.push_back(finish);
        Place p = finish.from;
        while (!(p.col == start.col && p.row == start.row) && parent.count(p)) {
            route.push_back(parent[p]);
            p = parent[p].from;
        }
        if (!(p.col == start.col && p.row == start.row))
            return keys;
        for (size_t k = route.size(); k-- > 0;) {
            const Move &m = route[k];
            ex.play(m.from, -1, m.dir, m.pre, m.d0, m.d1);
            keys.insert(keys.end(), ex.lastKeys.begin(), ex.lastKeys.end());
        }
        return keys;
    }

    // Places from which no sequence of moves leads to a finishing move.
    std::vector<Place> deadEnds() const {
        std::map<Place, std::vector<Place>> back;
        for (const auto &e : edges)
            for (const Place &to : e.second)
                back[to].push_back(e.first);
        std::set<Place> good(goalPlaces.begin(), goalPlaces.end());
        std::deque<Place> todo(goalPlaces.begin(), goalPlaces.end());
        while (!todo.empty()) {
            Place p = todo.front();
            todo.pop_front();
            auto it = back.find(p);
            if (it == back.end())
                continue;
            for (const Place &q : it->second)
                if (good.insert(q).second)
                    todo.push_back(q);
        }
        // A place on a lift is left on the lift's own timing, which the still lifts of the
        // search do not model: only the places on firm ground or ladders are judged.
        std::vector<Place> bad;
        for (const Place &p : seen)
            if (!good.count(p) && liftAt(p) < 0)
                bad.push_back(p);
        return bad;
    }
};

class LevelsContent : public WorldTest, public ::testing::WithParamInterface<LevelCase> {
protected:
    std::string here;

    void SetUp() override {
        WorldTest::SetUp();
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        here = buf;
        ASSERT_EQ(chdir(buildDir().c_str()), 0);
        openArchives();
    }

    void TearDown() override {
        closeArchives();
        if (chdir(here.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << here;
        WorldTest::TearDown();
    }

    // The level as the game loads it, with every column scanned once (monsters taken out of
    // the map, the spike traps set), and the hero's first standing place.
    Place load(int n) {
        level = n;
        setStart(16, 100, 0);
        levelStart(&hero, levelNames[n]);
        for (int c = 0; c < mapLength; c++)
            tileScan(c * 16, 0);
        killMonsters();
        return {hero.x / 16, hero.y / 16};
    }
};

} // namespace

TEST_P(LevelsContent, SourceHasStartExitFoodChickenAndSaneMonsters) {
    const LevelCase &lc = GetParam();
    RawLevel raw = rawLevel(lc.level);
    ASSERT_GT(raw.width, 0);
    EXPECT_GE(raw.width, 20) << "narrower than a screen";
    int starts = 0, ends = 0, doors = 0, food = 0, chicken = 0, escape = 0, lifts = 0;
    int sinceToilet = 0, worstStretch = 0;
    int ground[4] = {0, 0, 0, 0};
    for (int c = 0; c < raw.width; c++) {
        for (int r = 0; r < kMapRows; r++) {
            int code = raw.at(c, r);
            int below = raw.at(c, r + 1), above = raw.at(c, r - 1);
            int w = groundWorld(code);
            if (w >= 0)
                ground[w]++;
            if ((code >= 1 && code <= 8) || code == 65 || code == 68)
                starts++;
            ends += code == 79;
            doors += code == 58;
            chicken += code == 77;
            escape += code == 78;
            lifts += code == 66;
            if (isFoodCode(code)) {
                // eaten, an item leaves an empty cell: inside a pool that is a dry hole
                int wet = isWaterCode(below) + isWaterCode(above) + isWaterCode(raw.at(c - 1, r)) +
                          isWaterCode(raw.at(c + 1, r));
                EXPECT_LT(wet, 2) << "food inside water at column " << c << " row " << r;
                food++;
                sinceToilet++;
                if (sinceToilet > worstStretch)
                    worstStretch = sinceToilet;
            }
            if (code == 169)
                sinceToilet = 0;
            // walkers, leapers: on firm ground (or water), never inside a wall
            if (code == 9 || code == 13 || code == 67 || code == 121 || code == 210) {
                EXPECT_TRUE(r + 1 < kMapRows && (block_type[below] == 1 || isWaterCode(below)))
                    << "walker without ground at column " << c << " row " << r;
            }
            // fish swim to and fro in a row of water; jellyfish bob over a pool floor
            int beside = isWaterCode(raw.at(c - 1, r)) || isWaterCode(raw.at(c + 1, r));
            if (code == 53) {
                EXPECT_TRUE(beside) << "fish out of water at column " << c << " row " << r;
            }
            if (code == 140) {
                EXPECT_TRUE((beside || isWaterCode(above)) && block_type[below] == 1)
                    << "jellyfish not on a pool floor at column " << c << " row " << r;
            }
        }
    }
    EXPECT_GE(starts, 1) << "no start marker";
    EXPECT_GE(food, 3) << "too little food";
    EXPECT_LE(worstStretch, 19) << "a greedy hero must always meet a toilet before the 20th item";
    EXPECT_LE(lifts, kMaxPlatforms);
    if (lc.boss()) {
        EXPECT_EQ(ends + doors, 0) << "the boss level ends with the fight";
        EXPECT_GE(chicken, 1) << "no boss position";
    } else {
        EXPECT_GE(ends + doors, 1) << "no exit";
        EXPECT_GE(chicken, 1) << "no chicken to chase";
        EXPECT_GE(escape, 1) << "no big escape at the end";
    }
    if (lc.ownTiles) {
        EXPECT_GT(ground[lc.info().world], 0) << "no ground of its own world";
        for (int w = 0; w < 4; w++) {
            if (w != lc.info().world) {
                EXPECT_EQ(ground[w], 0) << "ground of world " << w << " in a level of world " << lc.info().world;
            }
        }
    }
}

TEST_P(LevelsContent, BackgroundMatchesTheWorld) {
    const LevelCase &lc = GetParam();
    SDL_Surface *saved[4] = {bckground1, bckground2, bckground3, bckground4};
    SDL_Surface fake[4];
    bckground1 = &fake[0];
    bckground2 = &fake[1];
    bckground3 = &fake[2];
    bckground4 = &fake[3];
    level = lc.level;
    setBackground();
    EXPECT_EQ(backgrnd, &fake[lc.info().background - 1]);
    EXPECT_EQ(lc.info().background, kWorldBackground[lc.info().world]) << "the background of another world";
    bckground1 = saved[0];
    bckground2 = saved[1];
    bckground3 = saved[2];
    bckground4 = saved[3];
    backgrnd = nullptr;
}

TEST_P(LevelsContent, TheExitCanBeReachedFromEveryPlaceOnTheWay) {
    const LevelCase &lc = GetParam();
    Place start = load(lc.level);
    ASSERT_GT(mapLength, 0);
    ASSERT_LT(start.row, kMapRows) << "the start marker has no floor under it";
    if (!lc.boss()) {
        ASSERT_NE(endx, -1) << "no end column";
    }
    Search s;
    s.run(start);
    if (getenv("ZEBLON_LEVEL_SEARCH_MAP")) {
        // the places found, drawn over the blocks: for working on a level
        for (int r = 0; r < kMapRows; r++) {
            std::string line;
            for (int c = 0; c < mapLength; c++) {
                int x = c * 16 + 8, y = r * 16 + 8;
                char ch = isSolidPos(x, y, 0) ? '#' : isLeathalPos(x, y) ? '^' : isLadderBlock(x, y) ? 'H' : '.';
                if (s.goalPlaces.count({c, r}))
                    ch = 'G';
                else if (s.seen.count({c, r}))
                    ch = '*';
                line += ch;
            }
            printf("%s\n", line.c_str());
        }
    }
    if (getenv("ZEBLON_LEVEL_ROUTE")) {
        // the keys of a route made of ground moves only, one line per frame: left right jump
        std::vector<int> keys = s.routeKeys(start);
        FILE *out = fopen(getenv("ZEBLON_LEVEL_ROUTE"), "w");
        for (size_t k = 0; out && k < keys.size(); k++)
            fprintf(out, "%d %d %d\n", keys[k] & 1, (keys[k] >> 1) & 1, (keys[k] >> 2) & 1);
        if (out)
            fclose(out);
    }
    if (lc.boss()) {
        // one screen: the hero can walk from wall to wall
        EXPECT_GE(s.seen.size(), 10u);
        return;
    }
    ASSERT_FALSE(s.goalPlaces.empty()) << "no route to the exit; searched " << s.seen.size()
                                       << " places, rightmost column "
                                       << (s.seen.empty() ? -1 : s.seen.rbegin()->col);
    std::vector<Place> bad = s.deadEnds();
    std::string where;
    for (size_t k = 0; k < bad.size() && k < 12; k++)
        where += " (" + std::to_string(bad[k].col) + "," + std::to_string(bad[k].row) + ")";
    EXPECT_TRUE(bad.empty()) << bad.size() << " places from which the exit cannot be reached:" << where;

    // Every food item and extra life lies where the hero's centre can pass, and the food on
    // the way is more than a careful walk to the end needs.
    int drinks = 0, doughnuts = 0;
    std::string lost;
    for (int c = 0; c < mapLength; c++)
        for (int r = 0; r < kMapRows; r++) {
            int code = mapData[c * kMapRows + r].block;
            if (code != 41 && code != 42 && code != 26)
                continue;
            if (!s.ex.visitedCells.count((long)c * 64 + r))
                lost += " (" + std::to_string(c) + "," + std::to_string(r) + ")";
            drinks += code == 41;
            doughnuts += code == 42;
        }
    EXPECT_TRUE(lost.empty()) << "items out of reach:" << lost;
    // walking costs 40 a frame at 1.5 pixels a frame; allow twice the distance for waiting
    // at lifts, detours up ladders and stepping back
    int distance = endx - startx;
    long need = 2L * distance * 40 * 2 / 3;
    long have = kEnergyFull + 3720L * drinks + 7440L * doughnuts;
    EXPECT_LT(need, have) << "the hunger meter runs out before the exit";
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelsContent, ::testing::ValuesIn(shippedLevels()),
                         [](const ::testing::TestParamInfo<LevelCase> &info) {
                             char name[16];
                             snprintf(name, sizeof name, "level%02d", info.param.level);
                             return std::string(name);
                         });

// The search itself, on small maps with a known answer: it must find the jumps the hero can
// make and refuse the ones it cannot, or the level checks above would prove nothing.
class LevelSearch : public WorldTest {};

TEST_F(LevelSearch, FindsTheJumpsTheHeroCanMakeAndNoOthers) {
    struct Case {
        const char *what;
        std::vector<std::string> rows;   // bottom rows; the hero starts on column 1
        int reachable;
        int deadEnds;                    // 1 when some place is a trap with no way on
    } cases[] = {
        {"a gap of four blocks", {"..........................", "#####....#################"}, 1, 0},
        {"a gap of seven blocks", {"..........................", "#####.......##############"}, 0, 0},
        {"a step two blocks up", {"........##################", "........##################",
                                  "##########################"}, 1, 0},
        {"a wall four blocks high", {"........##################", "........##################",
                                     "........##################", "........##################",
                                     "##########################"}, 0, 0},
        {"four spikes in a row", {"......^^^^................", "##########################"}, 1, 0},
        {"six spikes in a row", {"......^^^^^^..............", "##########################"}, 0, 0},
        {"three spikes, free head room", {".....^.^^^................", "##########################"}, 1, 0},
        {"three spikes from under a low block",
         {"......%...................", "..........................", "..........................",
          ".....^.^^^................", "##########################"}, 0, 0},
        {"a ladder up a high wall", {"......H###################", "......H###################",
                                     "......H###################", "......H###################",
                                     "......H###################", "......H...................",
                                     "##########################"}, 1, 0},
        {"a shallow pool", {"######~w~w~###############", "######WWWWW###############",
                            "##########################"}, 1, 0},
        {"a deep pool", {"######~w~w~###############", "######WWWWW###############",
                         "######WWWWW###############", "######WWWWW###############",
                         "##########################"}, 1, 1},
        {"a lift over a wide hole", {"..........B...............", "..........................",
                                     "..........................", "..........................",
                                     "..........P...............", "..........................",
                                     "..........................", "#######.......############"}, 1, 0},
        {"a lift ridden up to the ceiling squashes its rider first",
         {
                                     "..........................", "..........................", "...........###############",
                                     "..........B###############", "...........###############", "...........###############",
                                     "...........###############", "...........###############", "...........###############",
                                     "...........###############", "..........P###############", "...........###############",
                                     "...........###############", "...........###############", "##########.###############"}, 0, 0},
        {"a lift ridden up short of the ceiling",
         {
                                     "..........................", "..........................", "..........................",
                                     "..........B...............", "..........................", "...........###############",
                                     "...........###############", "...........###############", "...........###############",
                                     "...........###############", "..........P###############", "...........###############",
                                     "...........###############", "...........###############", "##########.###############"}, 1, 0},
    };
    for (const Case &c : cases) {
        map(c.rows);
        pcount = 0;
        for (int col = 0; col < mapLength; col++)
            for (int r = 0; r < kMapRows; r++)
                if (mapData[col * kMapRows + r].block == 66 && pcount < kMaxPlatforms) {
                    mapData[col * kMapRows + r].block = 0;
                    platforms[pcount++] = {col * 16, r * 16, 1, 0};
                }
        endx = (mapLength - 4) * 16;
        int row = 0;
        while (row < kMapRows - 1 && !isSolidPos(16, row * 16 + 16, 1))
            row++;
        Search s;
        s.run({1, row});
        EXPECT_EQ(!s.goalPlaces.empty(), c.reachable != 0) << c.what;
        if (c.reachable) {
            EXPECT_EQ(!s.deadEnds().empty(), c.deadEnds != 0) << c.what;
        }
        mapData = nullptr;
        cells.clear();
    }
}

// A few levels played through by the game itself: the route the search finds, pressed as keys
// in a demo, on the level as the test map, with every monster, effect and rule of the game
// running. The route takes no notice of the monsters, so the levels chosen are ones where
// their bites cost energy but not the attempt.
class LevelPlaythrough : public LevelsContent {};

namespace {

std::map<std::string, int> traceColumns(const std::string &header) {
    std::map<std::string, int> col;
    std::istringstream in(header);
    std::string name;
    int n = 0;
    while (in >> name)
        col[name] = n++;
    return col;
}

std::vector<std::vector<std::string>> traceRows(const std::string &path, std::map<std::string, int> *col) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return rows;
    *col = traceColumns(line);
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::vector<std::string> row;
        std::string cell;
        while (cells >> cell)
            row.push_back(cell);
        if (row.size() == col->size())
            rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST_P(LevelPlaythrough, TheGameFinishesTheLevelAlongTheFoundRoute) {
    const LevelCase &lc = GetParam();
    Place start = load(lc.level);
    Search s;
    s.run(start);
    std::vector<int> keys = s.routeKeys(start);
    ASSERT_FALSE(keys.empty()) << "no route of ground moves";

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);   // the build folder (SetUp went there)
    std::string build = cwd;
    char tmpl[] = "/tmp/zeblon-levels-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    char name[32];
    snprintf(name, sizeof name, "/maps-build/level%02d.bin", lc.level);
    ASSERT_EQ(symlink((build + "/data").c_str(), (dir + "/data").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/maps").c_str(), 0755), 0);
    ASSERT_EQ(symlink((build + name).c_str(), (dir + "/maps/test.bin").c_str()), 0);

    auto run = [&](const std::string &events, int endTick) {
        std::ofstream demo(dir + "/demo.txt");
        demo << "zeblon-demo 1\nseed 7\n5 keydown 40 13\n7 keyup 40 13\n" << events << endTick << " end\n";
        demo.close();
        std::string cmd = "cd '" + dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + build +
                          "/zeblon' -timedemo demo.txt -trace trace.txt -t > out.txt 2>&1";
        EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    };
    // first run: the tick at which the hero's first frame on the test map is read
    run("", 60);
    std::map<std::string, int> col;
    auto rows = traceRows(dir + "/trace.txt", &col);
    long t0 = -1;
    for (auto &r : rows)
        if (r[col["screen"]] == "game" && r[col["level"]] == "-1" && r[col["active"]] == "1" &&
            r[col["i"]] == "0") {
            t0 = atol(r[col["tick"]].c_str());
            break;
        }
    ASSERT_GE(t0, 0) << "the test map did not start";
    // the route, after the freeze at the level start
    static const char *code[3] = {"80 1073741904", "79 1073741903", "44 32"};
    std::string events;
    int held = 0;
    long tick = t0 + 120;
    for (int k : keys) {
        for (int b = 0; b < 3; b++)
            if (((k ^ held) >> b) & 1)
                events += std::to_string(tick) + ((k >> b) & 1 ? " keydown " : " keyup ") + code[b] + "\n";
        held = k;
        tick++;
    }
    for (int b = 0; b < 3; b++)
        if ((held >> b) & 1)
            events += std::to_string(tick) + " keyup " + code[b] + "\n";
    run(events, (int)tick + 60);
    rows = traceRows(dir + "/trace.txt", &col);
    int finished = 0, died = 0;
    long furthest = 0;
    for (auto &r : rows) {
        if (r[col["screen"]] != "game" || r[col["level"]] != "-1")
            continue;
        if (r[col["dying"]] != "0")
            died = 1;
        if (!died && atol(r[col["x"]].c_str()) > furthest)
            furthest = atol(r[col["x"]].c_str());
        if (r[col["madeIt"]] == "1" && !died) {
            finished = 1;
            break;
        }
    }
    EXPECT_TRUE(finished) << "the hero got to x " << furthest << (died ? " and died" : "") << "; end column x "
                          << endx;
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
}

const LevelCase kPlayed[] = {
    {4, 1},    // pools, fish, holes
    {15, 1},   // crumbling bridges, spikes, beetles
};

INSTANTIATE_TEST_SUITE_P(Shipped, LevelPlaythrough, ::testing::ValuesIn(kPlayed),
                         [](const ::testing::TestParamInfo<LevelCase> &info) {
                             char name[16];
                             snprintf(name, sizeof name, "level%02d", info.param.level);
                             return std::string(name);
                         });
