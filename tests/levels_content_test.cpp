// levels_content_test.cpp -- every shipped level 1-34 can be played: a start, an exit, the
// background and ground of its world, food, sane monster places, no accident forced by the
// food between toilets, and a route from the start to the exit found by a search over the
// places the hero can stand, each move played frame by frame with the hero's own jump and
// walk rules against the level's blocks.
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

enum World { MEADOW, FOREST, COAST, CASTLE };

struct LevelCase {
    int level;
    int background;   // 1..4: bckground1..bckground4
    World world;
    int ownTiles;     // 1 when the ground must be the world's own tile set
    int boss;         // the boss level: no exit marker, the fight ends it
};

// Worlds by level: meadow 1-3, 11-13, 25-28; forest 7-10, 14-17, 21-24, 29-31; coast 4-6,
// 18-20; castle 32-34. The teaching levels and the boss arena build with the plain ground.
const LevelCase kLevels[] = {
    {1, 1, MEADOW, 0, 0},  {2, 1, MEADOW, 0, 0},  {3, 1, MEADOW, 0, 0},  {4, 3, COAST, 1, 0},
    {5, 3, COAST, 1, 0},   {6, 3, COAST, 1, 0},   {7, 2, FOREST, 1, 0},  {8, 2, FOREST, 1, 0},
    {9, 2, FOREST, 1, 0},  {10, 2, FOREST, 1, 0}, {11, 1, MEADOW, 1, 0}, {12, 1, MEADOW, 1, 0},
    {13, 1, MEADOW, 1, 0}, {14, 2, FOREST, 1, 0}, {15, 2, FOREST, 1, 0}, {16, 2, FOREST, 1, 0},
    {17, 2, FOREST, 1, 0}, {18, 3, COAST, 1, 0},  {19, 3, COAST, 1, 0},  {20, 3, COAST, 1, 0},
    {21, 2, FOREST, 1, 0}, {22, 2, FOREST, 1, 0}, {23, 2, FOREST, 1, 0}, {24, 2, FOREST, 1, 0},
    {25, 1, MEADOW, 1, 0}, {26, 1, MEADOW, 1, 0}, {27, 1, MEADOW, 1, 0}, {28, 1, MEADOW, 1, 0},
    {29, 2, FOREST, 1, 0}, {30, 2, FOREST, 1, 0}, {31, 2, FOREST, 1, 0}, {32, 4, CASTLE, 1, 0},
    {33, 4, CASTLE, 1, 0}, {34, 4, CASTLE, 0, 1},
};

World groundWorld(int code) {
    if (code == 21 || code == 63 || code == 64 || (code >= 70 && code <= 75))
        return MEADOW;
    if (code >= 191 && code <= 199)
        return FOREST;
    if (code >= 151 && code <= 159)
        return COAST;
    if (code >= 130 && code <= 139)
        return CASTLE;
    return (World)-1;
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

// One hero in flight or on foot, moved by the rules of the hero's movement.
struct Body {
    int x, xHalf, y, vy, speed, fallTicks, lastRight, lastLeft, jumpHeld;
};

enum Outcome { STAND, HANG, RIDE, DEAD, GOAL, STUCK };

struct Result {
    Outcome what;
    Place at;
    int lift;
};

class Explorer {
public:
    std::vector<Lift> lifts;
    std::set<long> visitedCells;   // cells the hero's centre passed (for the food check)
    int lastFrames = 0;            // frames of the latest move played
    std::vector<int> lastKeys;     // and its keys, frame by frame: 1 left, 2 right, 4 jump

    Explorer() {
        for (int p = 0; p < pcount; p++) {
            Lift l;
            l.x = platforms[p].x;
            int y = platforms[p].y, dy = 1;
            int turns = 0;
            l.top = l.bottom = y;
            for (int k = 0; k < 2000 && turns < 2; k++) {
                y += dy;
                if ((y & 15) == 0) {
                    int next = y + 16 * dy;
                    int turn = y == 224 || y == 0;
                    if (!turn && l.x >= 0 && l.x < mapLength * 16 && next >= 0 && next <= 239)
                        turn = blockType(getBlockAtPos(l.x, next)) != 0;
                    if (turn) {
                        dy = -dy;
                        turns++;
                    }
                }
                if (y < l.top)
                    l.top = y;
                if (y > l.bottom)
                    l.bottom = y;
            }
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
            lifts.push_back(l);
        }
    }

    static int blockType(int code) { return code > 239 ? 1 : block_type[code]; }
    static int W() { return mapLength * 16; }
    static int solid(int x, int y, int l) { return isSolidPos(x, y, l); }
    // ground under a foot: a solid block or a ladder, never below the screen
    static int firm(int x, int y) { return y <= 239 && isSolidPos(x, y < 0 ? 0 : y, 1); }
    static int hard(int x, int y) {   // a head-blocking cell: solid, not a ladder
        if (y > 239)
            return 0;
        int c = getBlockAtPos(x, y < 0 ? 0 : y);
        return c > 239 || blockType(c) == 1;
    }
    static int ladderAt(int x, int y) { return isLadderBlock(x, y); }
    static int onLadder(const Body &b, int dy) {
        int px1 = b.x + 4, px2 = b.x + 11, py = b.y + dy;
        if (px1 < 0)
            return 0;
        return (ladderAt(px1, py) && ladderAt(px2, py)) ||
               (ladderAt(px1, py + 12) && ladderAt(px2, py + 12));
    }
    static int spiked(const Body &b) {
        return isLeathalPos(b.x + 2, b.y + 2) || isLeathalPos(b.x + 13, b.y + 2) ||
               isLeathalPos(b.x + 13, b.y + 13) || isLeathalPos(b.x + 2, b.y + 13);
    }
    // The lift that catches a hero falling at vy, as the platforms test it: the hero's y
    // within vy / 4 of a height the platform passes.
    int liftUnder(const Body &b, int vy) const {
        for (size_t k = 0; k < lifts.size(); k++) {
            const Lift &l = lifts[k];
            if (b.x > l.x + 12 || b.x < l.x - 11)
                continue;
            if (b.y + 16 >= l.top - (vy >> 2) && b.y + 16 <= l.bottom + (vy >> 2))
                return (int)k;
        }
        return -1;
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

    // The same move played by the game's own walk, without monsters and effects.
    static Result playInGame(Figure *hero, Place from, int dir, int pre, int d0, int d1) {
        placeFigure(hero, from.col * 16, from.row * 16);
        hero->vy = 8;
        energyLeft = kEnergyFull;
        airLeft = kAirFull;
        last_left = last_right = 0;
        step = from.col * 16 - 160;
        if (step > mapLength * 16 - 320)
            step = mapLength * 16 - 320;
        if (step < 0)
            step = 0;
        int jumped = 0, landedOnce = 0;
        for (int f = 0; f < 400; f++) {
            int l, r, j;
            controls(f, dir, pre, d0, d1, landedOnce, &l, &r, &j);
            // items stay in the map without the effects running: an empty belly every frame
            // keeps the same doughnut from being eaten twenty times, and keeps off the toilets
            hero->starsEaten = 0;
            energyLeft = kEnergyFull;
            walk(hero, l, r, 0, j, 0, step, nullptr, 0);
            if (hero->dying || hero->y > 240)
                return {DEAD, {0, 0}, -1};
            if (haveMadeit(hero))
                return {GOAL, {0, 0}, -1};
            if (hero->vy < 0)
                jumped = 1;
            Body at = {hero->x, hero->xHalf, hero->y, 0, 0, 0, 0, 0, 0};
            if (jumped && hero->vy == 0 && onLadder(at, 0))   // caught by a ladder in flight
                return {HANG, {(hero->x + 4) >> 4, (hero->y + 8) >> 4}, -1};
            int resting = hero->vy == 8 && hero->fallTicks == 0;
            if (jumped && resting)
                landedOnce = 1;
            if (inputOver(f, pre, d1, landedOnce) && !(l || r) && (hero->x & 15) == 0 &&
                (hero->y & 15) == 0 && resting &&
                (firm(hero->x, hero->y + 16) || firm(hero->x + 15, hero->y + 16)))
                return {STAND, {hero->x >> 4, hero->y >> 4}, -1};
        }
        Body now = {hero->x, hero->xHalf, hero->y, 0, 0, 0, 0, 0, 0};
        if (onLadder(now, 0))   // caught by a ladder on the way: hanging there
            return {HANG, {(hero->x + 4) >> 4, (hero->y + 8) >> 4}, -1};
        return {STUCK, {0, 0}, -1};
    }

    // Plays one move from an aligned place. pre: frames of walking in dir before the jump
    // (-1: no jump, just one step in dir); the direction is held from frame d0 to d1 of the
    // flight (d1 -1: until the landing), then released so the hero glides to the grid.
    Result play(Place from, int fromLift, int dir, int pre, int d0, int d1) {
        Body b = {from.col * 16, from.col * 32, from.row * 16, 8, 3, 0, 0, 0, 0};
        int riding = fromLift;            // still carried by the lift the move starts on
        int startLadder = onLadder(b, 0) ? from.col : -1;
        int jumped = 0, jumpFrame = -1, landedOnce = 0;
        int endx0 = endx;
        lastKeys.clear();
        for (int f = 0; f < 400; f++) {
            lastFrames = f + 1;
            int l, r, j;
            controls(f, dir, pre, d0, d1, landedOnce, &l, &r, &j);
            lastKeys.push_back(l | r << 1 | j << 2);
            // airborne flag
            int A = 0;
            if (((b.y & 15) || j) && b.x >= 0 && b.x < W())
                A = !firm(b.x, b.y + 16) && !(b.x + 15 >= W() || firm(b.x + 15, b.y + 16));
            if (riding >= 0)
                A = 0;
            // horizontal movement
            int xfrac = b.x & 15, heldDir = l || r;
            if (heldDir)
                b.lastRight = b.lastLeft = 0;
            if (r || (!heldDir && b.lastRight && xfrac)) {
                b.lastRight = 1;
                if (solid(b.x + 16, b.y, A) || solid(b.x + 16, b.y + 15, A)) {
                    b.x = (b.x + 7) & ~15;
                    b.xHalf = 2 * b.x;
                } else {
                    if (b.speed > 2 && (solid(b.x + 17, b.y, A) || solid(b.x + 17, b.y + 15, A)))
                        b.speed = 2;
                    b.xHalf += b.speed;
                    b.x = b.xHalf >> 1;
                    if (!r && (b.x & 15) < xfrac) {
                        b.x &= ~15;
                        b.xHalf = 2 * b.x;
                    }
                }
            } else if (!heldDir) {
                b.lastRight = 0;
            }
            if (l || (b.lastLeft && xfrac)) {
                b.lastLeft = 1;
                if (solid(b.x - 1, b.y, A) || solid(b.x - 1, b.y + 15, A)) {
                    b.x = (b.x + 7) & ~15;
                    b.xHalf = 2 * b.x;
                } else {
                    if (b.speed > 2 && (solid(b.x - 2, b.y, A) || solid(b.x - 2, b.y + 15, A)))
                        b.speed = 2;
                    b.xHalf -= b.speed;
                    b.x = b.xHalf >> 1;
                    if (!l && xfrac < (b.x & 15)) {
                        b.x = (b.x + 7) & ~15;
                        b.xHalf = 2 * b.x;
                    }
                }
            } else {
                b.lastLeft = l;
            }
            // jump start
            int started = 0;
            if (j && !b.jumpHeld) {
                int onL = onLadder(b, 0);
                int supported = firm(b.x, b.y + 16) || b.x + 15 >= W() || firm(b.x + 15, b.y + 16) ||
                                riding >= 0;
                int may = 0;
                if (b.x < 0 || b.x >= W())
                    may = onL;
                else if (!supported)
                    may = onL;
                else
                    may = onL || (!hard(b.x, b.y - 2) && b.x + 15 < W() && !solid(b.x + 15, b.y - 2, 0));
                if (may) {
                    b.vy = -18;
                    b.speed = 4;
                    b.jumpHeld = 1;
                    riding = -1;
                    started = 1;
                    if (!onLadder(b, -2) && (b.x + 8 >= W() || b.x < 0 || solid(b.x + 8, b.y - 2, 1) ||
                                             solid(b.x, b.y - 2, 1)))
                        b.vy = 0;
                    jumped = 1;
                    jumpFrame = f;
                }
            }
            (void)started;
            // riding, ladder or gravity
            if (riding >= 0 && b.x <= lifts[riding].x + 12 && b.x >= lifts[riding].x - 11) {
                b.vy = 8;
            } else {
                riding = -1;
                int onL = onLadder(b, 0);
                if (onL && startLadder < 0) {
                    return {HANG, {(b.x + 4) >> 4, (b.y + 8) >> 4}, -1};
                }
                if (onL && ((b.x + 4) >> 4) != startLadder) {
                    return {HANG, {(b.x + 4) >> 4, (b.y + 8) >> 4}, -1};
                }
                if (!onL) {
                    b.fallTicks++;
                    int ny = b.y + (b.vy >> 2);
                    int vy0 = b.vy;
                    b.vy++;
                    if (b.vy > (b.fallTicks <= 50 ? 11 : 12))
                        b.vy = b.fallTicks <= 50 ? 11 : 12;
                    int ground = b.x < 0 || b.x + 15 >= W() || solid(b.x, ny + 16, 1) || solid(b.x + 15, ny + 16, 1);
                    int lift = vy0 > 0 && !ground ? liftUnder(b, vy0) : -1;
                    if (lift >= 0 && (jumped || f > 0)) {
                        b.y = ny;
                        return {RIDE, {b.x >> 4, (b.y + 8) >> 4}, lift};
                    }
                    b.y = ny;
                    if (b.x < 0 || b.x + 15 >= W() || solid(b.x, ny + 16, 1) || solid(b.x + 15, ny + 16, 1)) {
                        b.y = ny & ~15;
                        b.speed = 3;
                        b.fallTicks = 0;
                        b.vy = 8;
                        if (!jumped || f > jumpFrame)
                            landedOnce = jumped;
                    }
                } else {
                    b.vy = 0;   // hanging on the ladder the move started on
                }
            }
            if (b.y > 240)
                return {DEAD, {0, 0}, -1};
            if (b.y >= 0 && b.y <= 239) {
                visitedCells.insert((long)((b.x + 8) >> 4) * 64 + ((b.y + 8) >> 4));
                if (b.x >= 0 && b.x < W() && getBlockAtPos(b.x, b.y) == 58)
                    return {GOAL, {0, 0}, -1};
                if (endx0 != -1 && b.x > endx0)
                    return {GOAL, {0, 0}, -1};
                if (spiked(b))
                    return {DEAD, {0, 0}, -1};
                // head bump
                int blocked = b.x < 0 || b.x + 15 >= W() || hard(b.x, b.y) || hard(b.x + 15, b.y);
                if (blocked || (b.vy < 0 && getBlockAtPos(b.x + 8, b.y) == 84)) {
                    b.y = (b.y + 15) & ~15;
                    b.vy = 8;
                }
            }
            if (!j)
                b.jumpHeld = 0;
            // at rest on the grid once the controls are let go
            if (inputOver(f, pre, d1, landedOnce) && !(l || r) && (b.x & 15) == 0 && (b.y & 15) == 0 && b.vy == 8 &&
                b.fallTicks == 0 && riding < 0) {
                int standing = firm(b.x, b.y + 16) || firm(b.x + 15, b.y + 16);
                if (standing)
                    return {STAND, {b.x >> 4, b.y >> 4}, -1};
            }
        }
        return {STUCK, {0, 0}, -1};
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
        std::vector<Place> bad;
        for (const Place &p : seen)
            if (!good.count(p))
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
        killMonsters();
        setStart(16, 100, 0);
        loadLevel(levelNames[n]);
        for (int c = 0; c < mapLength; c++)
            tileScan(c * 16, 0);
        killMonsters();
        int y = starty;
        while (y < 240 && !isSolidPos(startx, y + 16, 1))
            y++;
        return {startx / 16, y / 16};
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
    if (lc.boss) {
        EXPECT_EQ(ends + doors, 0) << "the boss level ends with the fight";
        EXPECT_GE(chicken, 1) << "no boss position";
    } else {
        EXPECT_GE(ends + doors, 1) << "no exit";
        EXPECT_GE(chicken, 1) << "no chicken to chase";
        EXPECT_GE(escape, 1) << "no big escape at the end";
    }
    if (lc.ownTiles) {
        EXPECT_GT(ground[lc.world], 0) << "no ground of its own world";
        for (int w = 0; w < 4; w++) {
            if (w != lc.world) {
                EXPECT_EQ(ground[w], 0) << "ground of world " << w << " in a level of world " << lc.world;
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
    EXPECT_EQ(backgrnd, &fake[lc.background - 1]);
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
    if (!lc.boss) {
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
    if (lc.boss) {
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

TEST_P(LevelsContent, TheSearchMovesAsTheGameDoes) {
    // Every walk and jump the search counts on, from every place it found, played again by
    // the game's own movement: the hero must end where the search said.
    const LevelCase &lc = GetParam();
    Place start = load(lc.level);
    Search s;
    s.run(start);
    static const int d0s[] = {0, 8, 14};
    static const int d1s[] = {3, 10, 18, 26, 34, 42, -1};
    int compared = 0, differ = 0;
    std::string first;
    for (const Place &p : s.seen) {
        Figure b;
        std::memset(&b, 0, sizeof b);
        b.x = p.col * 16;
        b.y = p.row * 16;
        if (s.liftAt(p) >= 0 || Explorer::onLadder({b.x, 2 * b.x, b.y, 8, 3, 0, 0, 0, 0}, 0) ||
            !(Explorer::firm(b.x, b.y + 16)))
            continue;   // lifts move and ladders are climbed: only moves from the ground
        for (int dir = -1; dir <= 1; dir++)
            for (int pre = -1; pre <= 10; pre += (pre < 0 ? 1 : 5))
                for (int d0 : d0s)
                    for (int d1 : d1s) {
                        if (pre < 0 && (dir == 0 || d0 != 0 || d1 != 3))
                            continue;
                        if (pre >= 0 && d1 >= 0 && d1 <= d0)
                            continue;
                        Result m = s.ex.play(p, -1, dir, pre, d0, d1);
                        if (m.what != STAND)
                            continue;
                        // landing on top of a ladder the game's hero may take hold of it
                        // instead: the search reaches the ladder either way
                        if (isLadderBlock(m.at.col * 16 + 8, m.at.row * 16 + 24))
                            continue;
                        Result g = Explorer::playInGame(&hero, p, dir, pre, d0, d1);
                        compared++;
                        int same = g.what == STAND && g.at.col == m.at.col && g.at.row == m.at.row;
                        // the game's hero may catch the ladder whose top the search lands on
                        same = same || (g.what == HANG && g.at.col == m.at.col);
                        if (!same) {
                            differ++;
                            if (first.empty())
                                first = "from (" + std::to_string(p.col) + "," + std::to_string(p.row) +
                                        ") dir " + std::to_string(dir) + " pre " + std::to_string(pre) +
                                        " d0 " + std::to_string(d0) + " d1 " + std::to_string(d1) +
                                        ": search (" + std::to_string(m.at.col) + "," +
                                        std::to_string(m.at.row) + "), game " + std::to_string(g.what) +
                                        " (" + std::to_string(g.at.col) + "," + std::to_string(g.at.row) + ")";
                        }
                    }
    }
    EXPECT_GT(compared, 50);
    EXPECT_EQ(differ, 0) << "of " << compared << " moves; first: " << first;
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelsContent, ::testing::ValuesIn(kLevels),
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
    {4, 3, COAST, 1, 0},     // pools, fish, holes
    {15, 2, FOREST, 1, 0},   // crumbling bridges, spikes, beetles
};

INSTANTIATE_TEST_SUITE_P(Shipped, LevelPlaythrough, ::testing::ValuesIn(kPlayed),
                         [](const ::testing::TestParamInfo<LevelCase> &info) {
                             char name[16];
                             snprintf(name, sizeof name, "level%02d", info.param.level);
                             return std::string(name);
                         });
