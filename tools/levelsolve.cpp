// levelsolve.cpp -- finds the keys that finish a level by stepping copies of the game's own
// state, frame by frame, through the game's own frame (playFrame: effects, monsters, boss,
// platforms, walk, hunger and breath), and writes them as the level's demo with the route the
// replay must follow; also writes LEVELS.md, the table of every level and its figures.
//
//   levelsolve solve LEVEL BUILD_DIR DEMO [BEAM]   search, write DEMO, replay it to check it
//   levelsolve check LEVEL BUILD_DIR DEMO          only replay DEMO through the program
//   levelsolve table SOURCE_DIR OUT.md             LEVELS.md from the sources and the demos
//   levelsolve model LEVEL BUILD_DIR OUT [SEEDS [FIRST]]   the late player, 20 seeds from 1,
//                                                  into OUT (tests/demos/levels/levelNN.model)
//   levelsolve spots SOURCE_DIR OUT.md             the late player's failing spots by world
//
// The whole program replays the demo: the intro screens, the title, CONTINUE (a save of the
// level before is written next to it; level 1 starts as a new game), the level, the tally
// and the start of the next level. A first short run of the program up to the level start
// tells the tick of the level's first frame and the state of the random generator there
// (the line the program writes to ZEBLON_LEVEL_STARTS), so the copies are stepped from
// exactly the program's state. The map is copied as the cells a step changed (the game
// reports every block write through blockWritten), the rest of the state whole. The search is a beam over time: every two frames each kept state tries each input,
// the candidates are ranked by an estimate of the frames still to go (a distance field over
// the places the hero can stand, computed on the level's blocks) and by the hunger left, and
// the best few hundred distinct ones go on (at most six to a map cell, so that a way back or
// a wait for a lift stays open; a jump under way has places of its own beside the hero who
// stands). The field is built again for every shape of the level the play makes (gates
// shut, ground crumbled) and, through the spikes, for a boosted hero. A state whose hero dies
// is dropped: every demo finishes its level on the first life. Every jump the search would
// keep is judged by its timing: pressed 1-3 frames earlier or later and steered as a person
// would, does it still come down alive no further from the end? Each shift that fails costs
// the way, so the route found has presses with margin where the level allows them.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "boss.h"
#include "debug.h"
#include "defines.h"
#include "game.h"
#include "keyhelper_sdl2.h"
#include "lateplayer.h"
#include "main.h"
#include "winqva.h"
#include "zeblon_config.h"

namespace {

// ---- the demo around the level ----

const unsigned kDemoSeed = 45;
const int kLevelFreeze = kLevelStartFreeze;  // frames 0..80 discard the input
const int kTallyReads = 200;                 // input reads of the tally before it waits for a key
const int kTallyKeyDelay = 10;               // the key that ends the tally comes this much later
const int kCheckEvery = 8;                   // frames between two expected positions

// Input bits of one frame, as the keys the demo presses.
enum { B_LEFT = 1, B_RIGHT = 2, B_JUMP = 4, B_UP = 8, B_DOWN = 16 };
struct KeyCode {
    int bit, scancode, keycode;
};
const KeyCode kKeys[] = {
    {B_LEFT, 80, 1073741904}, {B_RIGHT, 79, 1073741903}, {B_JUMP, 44, 32},
    {B_UP, 82, 1073741906},   {B_DOWN, 81, 1073741905},
};

// The way from the program's start to the level: the maker's screen and the credits end on
// a key, the title's first confirm shows the entries with the cursor on CONTINUE (on NEW GAME
// without a save), the second takes it; a new game shows two story pages first.
std::string preludeEvents(int lev) {
    std::string s;
    s += "200 keydown 40 13\n202 keyup 40 13\n";   // maker's screen
    s += "230 keydown 4 97\n232 keyup 4 97\n";      // credits
    s += "300 keydown 40 13\n301 keyup 40 13\n";   // title: the entries
    s += "315 keydown 40 13\n316 keyup 40 13\n";   // CONTINUE (NEW GAME)
    if (lev == 1)
        s += "340 keydown 40 13\n342 keyup 40 13\n370 keydown 40 13\n372 keyup 40 13\n";
    return s;
}
const int kPreludeLastTick = 372;

// A folder for one run of the program: the data, and the save of the level before.
std::string makeRunDir(const std::string &build, int lev) {
    char tmpl[] = "/tmp/zeblon-levelsolve-XXXXXX";
    if (!mkdtemp(tmpl)) {
        perror("mkdtemp");
        exit(1);
    }
    std::string dir = tmpl;
    if (symlink((build + "/data").c_str(), (dir + "/data").c_str()) != 0) {
        perror("symlink");
        exit(1);
    }
    if (getenv("LEVELSOLVE_MAPS")) {
        // trying level files not yet built into the data: loose files override the archive
        char name[32];
        snprintf(name, sizeof name, "/level%02d.bin", lev);
        std::string from = std::string(getenv("LEVELSOLVE_MAPS")) + name;
        if (symlink(from.c_str(), (dir + name).c_str()) != 0)
            perror(from.c_str());
    }
    if (lev >= 2) {
        // the level before completed, under the mask 0x1234
        int v = lev - 1;
        unsigned char b[4] = {0x12, (unsigned char)(v ^ 0x34), 0x34, (unsigned char)(v ^ 0x12)};
        FILE *f = fopen((dir + "/savegame.dat").c_str(), "wb");
        if (!f || fwrite(b, 1, 4, f) != 4) {
            perror("savegame.dat");
            exit(1);
        }
        fclose(f);
    }
    return dir;
}

void removeDir(const std::string &dir) {
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "levelsolve: cannot remove %s\n", dir.c_str());
}

// Plays a demo through the program in dir; returns the trace's lines.
std::vector<std::string> playProgram(const std::string &build, const std::string &dir,
                                     const std::string &demo) {
    std::string cmd = "cd '" + dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + build +
                      "/zeblon' -timedemo '" + demo + "' -trace trace.txt -w -sl2 > out.txt 2>&1";
    int rc = system(cmd.c_str());
    std::vector<std::string> lines;
    std::ifstream in(dir + "/trace.txt");
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    if (rc != 0)
        fprintf(stderr, "levelsolve: the program failed (%d): %s\n", rc, cmd.c_str());
    return lines;
}

struct TraceRow {
    std::map<std::string, long> v;
    long operator[](const char *k) const {
        auto it = v.find(k);
        return it == v.end() ? -1 : it->second;
    }
};

std::vector<TraceRow> traceRows(const std::vector<std::string> &lines, std::vector<int> *lineOf = nullptr) {
    std::vector<TraceRow> rows;
    if (lines.empty())
        return rows;
    std::vector<std::string> names;
    std::istringstream head(lines[0]);
    std::string w;
    while (head >> w)
        names.push_back(w);
    for (size_t k = 1; k < lines.size(); k++) {
        std::istringstream cells(lines[k]);
        std::vector<std::string> c;
        while (cells >> w)
            c.push_back(w);
        if (c.size() != names.size())
            continue;
        TraceRow r;
        for (size_t j = 0; j < c.size(); j++)
            r.v[names[j]] = strtol(c[j].c_str(), nullptr, 10);
        rows.push_back(r);
        if (lineOf)
            lineOf->push_back((int)k);
    }
    return rows;
}

// ---- the game state one frame touches ----

Figure hero;
int savedTempo = 0;
int frameNo = 0;
std::vector<MapCell> baseMap;          // the map as the level started
std::vector<int> journal;              // cells written since the last clear
void noteWrite(int cell) { journal.push_back(cell); }

typedef std::vector<std::pair<int, int>> Delta;   // cells that differ from baseMap: cell, block

typedef WorldSnapshot Snap;   // the game's own snapshot; the map cells are kept as a Delta

// The cells mapData holds that differ from baseMap, as of the last fold of the journal. It is
// kept by content, not by the copy it came from: the copies of the search come and go.
Delta mapDelta;
const Delta kNoDelta;
void deltaAfter(const Delta &parent, Delta *out);

// The cells written since the last fold go into mapDelta.
void foldJournal() {
    if (journal.empty())
        return;
    Delta out;
    deltaAfter(mapDelta, &out);
    mapDelta.swap(out);
}

// mapData as baseMap with the cells of d.
void useDelta(const Delta &d) {
    foldJournal();
    if (d == mapDelta)
        return;
    for (auto &c : mapDelta)
        mapData[c.first].block = baseMap[c.first].block;
    for (auto &c : d)
        mapData[c.first].block = c.second;
    mapDelta = d;
}

void save(Snap *s) { snapshotWorld(s, &hero, frameNo); }

void restore(const Snap &s, const Delta &d) {
    restoreWorld(&s, &hero, &frameNo);
    useDelta(d);
}

// The delta after a step from parent: the parent's cells and the cells written meanwhile.
void deltaAfter(const Delta &parent, Delta *out) {
    *out = parent;
    if (journal.empty())
        return;
    std::sort(journal.begin(), journal.end());
    journal.erase(std::unique(journal.begin(), journal.end()), journal.end());
    for (int cell : journal) {
        auto it = std::lower_bound(out->begin(), out->end(), std::make_pair(cell, INT_MIN));
        int now = mapData[cell].block;
        int differs = now != baseMap[cell].block;
        if (it != out->end() && it->first == cell) {
            if (differs)
                it->second = now;
            else
                out->erase(it);
        } else if (differs) {
            out->insert(it, {cell, now});
        }
    }
    journal.clear();
}

// One frame of play after the start freeze, as the game loop runs it with these keys held.
// Returns 1 when the hero reached the end (the next frame leaves the level), -1 when it died.
int stepFrame(int bits) {
    left = (bits & B_LEFT) != 0;
    right = (bits & B_RIGHT) != 0;
    up = (bits & B_UP) != 0;
    crawl = (bits & B_DOWN) != 0;
    jump = (bits & B_JUMP) != 0 || (up && cfgUp2Jump);
    space = 0;
    playFrame(&hero, &savedTempo);
    animateActors();
    frameNo++;
    if (t2go > 0)
        t2go--;
    if (haveMadeit(&hero))
        return 1;
    if (hero.dying || !hero.active)
        return -1;
    return 0;
}

// ---- the distance field: frames still to go, estimated on the level's blocks ----

const MapCell *fieldCells = nullptr;   // the blocks the field is built on
int codeAt(int c, int r) {
    if (c < 0 || c >= mapLength || r < 0 || r >= kMapRows)
        return 0;
    return fieldCells[c * kMapRows + r].block;
}
int solidCell(int c, int r) {
    if (c < 0 || c >= mapLength)
        return 1;
    if (r < 0)
        r = 0;
    if (r >= kMapRows)
        return 0;
    return isSolidBlock(codeAt(c, r), 0);
}
int ladderCell(int c, int r) {
    int k = codeAt(c, r);
    return r >= 0 && r < kMapRows && k >= 0 && k < 240 && block_type[k] == BT_LADDER;
}
int lethalCell(int c, int r) {
    int k = codeAt(c, r);
    return r >= 0 && r < kMapRows && k >= 0 && k < 240 && block_type[k] == BT_LETHAL;
}
int spikesHarmless = 0;   // the boosted hero walks through spikes
int freeCell(int c, int r) { return !solidCell(c, r) && (spikesHarmless || !lethalCell(c, r)); }
int firmCell(int c, int r) { return r < kMapRows && (solidCell(c, r) || ladderCell(c, r)); }

const int kFar = 1 << 28;
std::vector<int> field;            // per cell (column x 15 + row): frames to the end, kFar unknown
std::vector<char> liftCell;        // a platform's top passes under this cell

int isPlace(int c, int r) {
    if (c < 0 || c >= mapLength || r < 0 || r >= kMapRows || !freeCell(c, r))
        return 0;
    return firmCell(c, r + 1) || ladderCell(c, r) || liftCell[c * kMapRows + r];
}

void findLifts() {
    int n = mapLength * kMapRows;
    liftCell.assign(n, 0);
    // Where the platforms go: their own motion for a while, the hero kept away.
    Figure nobody;
    memset(&nobody, 0, sizeof nobody);
    std::vector<int> top(pcount, 240), bottom(pcount, -1);
    Platform keep[kMaxPlatforms];
    memcpy(keep, platforms, sizeof(Platform) * pcount);
    for (int t = 0; t < 1200; t++) {
        updatePlatforms(&nobody);
        for (int p = 0; p < pcount; p++) {
            top[p] = std::min(top[p], platforms[p].y);
            bottom[p] = std::max(bottom[p], platforms[p].y);
        }
    }
    memcpy(platforms, keep, sizeof(Platform) * pcount);
    for (int p = 0; p < pcount; p++) {
        int c = platforms[p].x >> 4;
        for (int r = 0; r < kMapRows; r++)
            if (c >= 0 && c < mapLength && r * 16 + 16 >= top[p] && r * 16 + 16 <= bottom[p] + 15)
                liftCell[c * kMapRows + r] = 1;
    }
}

void buildField() {
    int n = mapLength * kMapRows;
    field.assign(n, kFar);

    // Moves between places, forwards; the field runs them backwards from the end.
    std::vector<std::vector<std::pair<int, int>>> back(n);   // to -> (from, cost)
    auto edge = [&](int c0, int r0, int c1, int r1, int cost) {
        back[c1 * kMapRows + r1].push_back({c0 * kMapRows + r0, cost});
    };
    static const int maxDx[] = {2, 3, 4, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
    for (int c = 0; c < mapLength; c++)
        for (int r = 0; r < kMapRows; r++) {
            if (!isPlace(c, r))
                continue;
            for (int d = -1; d <= 1; d += 2) {
                // a step, or off the ledge and down
                if (isPlace(c + d, r)) {
                    edge(c, r, c + d, r, 11);
                } else if (freeCell(c + d, r)) {
                    int rr = r;
                    while (rr < kMapRows && freeCell(c + d, rr) && !isPlace(c + d, rr))
                        rr++;
                    if (rr < kMapRows && isPlace(c + d, rr))
                        edge(c, r, c + d, rr, 11 + 8 * (rr - r));
                }
            }
            // ladders up and down
            if (ladderCell(c, r) || ladderCell(c, r + 1)) {
                if (r > 0 && freeCell(c, r - 1) && (ladderCell(c, r - 1) || ladderCell(c, r)))
                    edge(c, r, c, r - 1, 8);
                if (r + 1 < kMapRows && ladderCell(c, r + 1))
                    edge(c, r, c, r + 1, 8);
            }
            // lifts: up and down the column
            if (liftCell[c * kMapRows + r])
                for (int r1 = 0; r1 < kMapRows; r1++)
                    if (r1 != r && liftCell[c * kMapRows + r1] && freeCell(c, r1))
                        edge(c, r, c, r1, 60 + 16 * abs(r1 - r));
            // jumps: head room, then the way across at the height of the lower end
            int room = 0;
            while (room < 3 && freeCell(c, r - room - 1))
                room++;
            for (int dy = -room; dy <= 8; dy++) {
                int r1 = r + dy;
                if (r1 < 0 || r1 >= kMapRows)
                    continue;
                int lim = maxDx[dy + 3];
                for (int dx = -lim; dx <= lim; dx++) {
                    if (abs(dx) < 2 && dy == 0)
                        continue;
                    int c1 = c + dx;
                    if (!isPlace(c1, r1))
                        continue;
                    int high = std::min(r, r1) - (room > 0 ? 1 : 0);
                    int ok = 1, s = dx > 0 ? 1 : -1;
                    for (int cc = c; ok && cc != c1 + s; cc += (dx == 0 ? 1 : s)) {
                        // over spikes and holes: the arc passes a row higher
                        if (!freeCell(cc, high) || solidCell(cc, std::min(r, r1)))
                            ok = 0;
                        if (dx == 0)
                            break;
                    }
                    for (int rr = high; ok && rr <= r1; rr++)
                        if (!freeCell(c1, rr))
                            ok = 0;
                    if (ok)
                        edge(c, r, c1, r1, std::max(8 * abs(dx), 22 + 4 * abs(dy)));
                }
            }
        }

    // The end: beyond the end column, or the exit door.
    typedef std::pair<int, int> QI;
    std::priority_queue<QI, std::vector<QI>, std::greater<QI>> q;
    for (int c = 0; c < mapLength; c++)
        for (int r = 0; r < kMapRows; r++) {
            int goal = (endx != -1 && c * 16 > endx) || codeAt(c, r) == 58;
            if (goal && isPlace(c, r)) {
                field[c * kMapRows + r] = 0;
                q.push({0, c * kMapRows + r});
            }
        }
    while (!q.empty()) {
        QI t = q.top();
        q.pop();
        if (t.first != field[t.second])
            continue;
        for (auto &e : back[t.second]) {
            int d = t.first + e.second;
            if (d < field[e.first]) {
                field[e.first] = d;
                q.push({d, e.first});
            }
        }
    }
}

// Frames still to go from the hero's place, by the nearest known places around it.
// The fields of one shape of the level: the blocks as scanned, with the cells the play has
// made solid or open (a gate shut, ground crumbled, a block cracked away).
struct Fields {
    std::vector<int> normal, boosted;
};
std::vector<MapCell> scannedMap;
std::map<unsigned long long, Fields> fieldCache;
const Fields *currentFields = nullptr;

int blockClass(int code) {
    if (isSolidBlock(code, 0))
        return 1;
    if (code >= 0 && code < 240 && block_type[code] == BT_LETHAL)
        return 2;
    return 0;
}

const Fields *fieldsFor(const Delta &d) {
    unsigned long long sig = 0;
    for (auto &c : d)
        if (blockClass(c.second) != blockClass(scannedMap[c.first].block))
            sig = (sig ^ (unsigned long long)(c.first * 3 + blockClass(c.second) + 1)) * 1099511628211ull;
    auto it = fieldCache.find(sig);
    if (it != fieldCache.end())
        return &it->second;
    std::vector<MapCell> cells = scannedMap;
    for (auto &c : d)
        if (blockClass(c.second) != blockClass(scannedMap[c.first].block))
            cells[c.first].block = c.second;
    fieldCells = cells.data();
    Fields &f = fieldCache[sig];
    spikesHarmless = 1;
    buildField();
    f.boosted.swap(field);
    spikesHarmless = 0;
    buildField();
    f.normal.swap(field);
    fieldCells = nullptr;
    return &f;
}

// 1 while a bumped speed-boost block blinks: the boost comes when it stops.
int boostComing() {
    for (const Anim &a : aos)
        if (a.active && a.type == 9)
            return 1;
    return 0;
}

int estimate() {
    const std::vector<int> &map = hero.boostTimer > 60 || boostComing() ? currentFields->boosted : currentFields->normal;
    int cx = (hero.x + 8) >> 4, cy = (hero.y + 8) >> 4;
    int best = kFar;
    for (int c = cx - 2; c <= cx + 2; c++)
        for (int r = cy - 3; r <= cy + 4; r++) {
            if (c < 0 || c >= mapLength || r < 0 || r >= kMapRows)
                continue;
            int f = map[c * kMapRows + r];
            if (f >= kFar)
                continue;
            // across at walking speed; down to a place below for free (a jump comes down), up
            // to one above at climbing speed
            int dy = 16 * r - hero.y;
            int d = abs(hero.x - 16 * c) * 2 / 3 + (dy >= 0 ? dy / 3 : -dy);
            best = std::min(best, f + d);
        }
    if (endx != -1 && hero.x > endx)
        return 0;
    if (best >= kFar && endx != -1) {
        // off the known places (the field is only an estimate): the way right, dearly
        best = 3000 + std::max(0, endx - hero.x) * 2 / 3;
    }
    return best;
}

// A known way through the level (the player model's memory of the level): the hero's place in
// every frame of a found route, by column. Frames to go from a place near the way are the
// way's own from there, plus the walk to it.
struct GuidePoint {
    int x, y, left;   // place and frames still to go from there
};
std::vector<std::vector<GuidePoint>> guide;   // by column, empty without a way

int guideEstimate() {
    int c = (hero.x + 8) >> 4;
    int best = kFar;
    for (int cc = c - 2; cc <= c + 2; cc++) {
        if (cc < 0 || cc >= (int)guide.size())
            continue;
        for (const GuidePoint &g : guide[cc]) {
            int dy = g.y - hero.y;
            if (abs(dy) > 56)
                continue;
            int d = abs(hero.x - g.x) * 2 / 3 + (dy >= 0 ? dy / 3 : -dy);
            best = std::min(best, g.left + d);
        }
    }
    if (best >= kFar)
        best = 600 + estimate();   // off the way: back to it, dearly
    return best;
}

// The boss level: ten hits on the head. Lower is better.
int bossEstimate() {
    int bx = bossMonster.x + 8, by = bossMonster.y - 12;
    int d = abs(hero.x - bx) + abs(hero.y - by) / 2;
    return bossEnergy * 60 + d + (hero.hurtTimer ? 40 : 0);
}

// ---- the search ----
// LEVELSOLVE_DEBUG=1 prints the beam every LEVELSOLVE_EVERY steps (50), LEVELSOLVE_FIELD=1 the
// field over the blocks: for a level the search cannot finish. LEVELSOLVE_MAPS=DIR plays
// DIR/levelNN.bin instead of the built level (a level being drawn). LEVELSOLVE_NO_MARGIN=1
// searches by time alone (presses as tight as they come, ledge and stomp jumps allowed), to
// compare with; LEVELSOLVE_PRESSES=1 prints every press judged, LEVELSOLVE_MODEL_TRACE=1 every
// frame of the late player.

struct Tree {
    int parent;
    unsigned char action;
};
std::vector<Tree> tree;

// One state of the search and the keys of the two frames that led to it from its parent.
struct NodeState {
    Snap snap;
    Delta delta;
    int bits[2] = {0, 0};
};
typedef std::shared_ptr<const NodeState> StateRef;

struct Node {
    StateRef st, par, gpar;   // this state, its parent's and its grandparent's (2 and 4 frames back)
    StateRef ggpar;           // while its press is to be judged: 6 frames back
    int treeIx;
    int act;                  // the keys of the step into this state
    long score;
    long extra;               // what the way here costs beyond its time: fragile presses, detours
    unsigned long long key;
    int cell;
    unsigned long long sig;   // the coarse cells passed, for telling routes apart
    int sigCell;
    int toCheck;              // a jump started in this step and its timing is not judged yet
};

const int kBlockFrames = 2;
const int kActions[] = {B_RIGHT, B_RIGHT | B_JUMP, 0, B_LEFT, B_LEFT | B_JUMP, B_JUMP,
                        B_UP, B_DOWN, B_UP | B_RIGHT, B_UP | B_LEFT};
const int kGroundActions = 6;      // the first six everywhere, the climbing ones near ladders

// How a route is judged besides its time (units of rank: 16 a frame).
const int kShift = 3;                    // a press must hold when it comes this many frames early or late
const long kShiftCost = 16 * 30;         // per failing shift, weighted 3, 2, 1 by its size 1, 2, 3
const long kStompJumpCost = 16 * 400;    // a jump off a stomped monster: only where nothing else goes
const long kAirBoardCost = 16 * 40;      // dropping onto a moving lift instead of stepping on level
const int kLandSlack = 40;               // a shifted press may land this many frames further from the end
const long kFoodBonus = 16 * 45;         // the hungry player: an item in reach is worth a detour
const long kFullFoodCost = 16 * 200;     // ... but not once the belly has rumbled
const long kToiletBonus = 16 * 260;      // ... and then a toilet is worth its sitting

struct SearchRules {
    int beamWidth = 300;
    int maxFrames = 30000;
    int horizon = 0;          // frames; 0 searches on to the end of the level
    int perCell = 6;          // states kept to a map cell
    int checkLayers = INT_MAX;  // presses judged in the first this many steps
    int hungry = 0;           // the player model's appetite
    int margin = 1;           // 0: time alone decides, presses as tight as they come (for comparing)
};

unsigned long long heroKey() {
    unsigned long long k = 1469598103934665603ull;
    auto mix = [&](long v) { k = (k ^ (unsigned long long)v) * 1099511628211ull; };
    mix(hero.xHalf);
    mix(hero.y);
    mix(hero.vy);
    mix(hero.jumpHeld);
    mix(last_left * 2 + last_right);
    mix(hero.speed);
    mix(hero.platform);
    mix(hero.boostTimer > 0);
    mix(hero.starsEaten);
    mix(hero.toiletState);
    mix(hero.hurtTimer > 0);
    mix(hero.onGate);
    for (const Anim &a : aos)
        if (a.active && (a.type == 9 || a.type == 12))
            mix(a.type * 100000 + a.x);
    if (level == kBossLevel) {
        mix(bossEnergy);
        mix(bossMonster.x);
        mix(bossMonster.y);
        mix(boss_state);
    }
    return k;
}

long rank(int bossLevel) {
    long h = bossLevel ? bossEstimate() : guide.empty() ? estimate() : guideEstimate();
    if (h >= kFar)
        return LONG_MAX / 4;
    // hunger: the walk still to go costs about 40 a frame; being short of it counts
    long need = bossLevel ? 20000 : h * 44 + 4000;
    long shortBy = need - energyLeft;
    long s = h * 16;
    if (shortBy > 0)
        s += shortBy / 10;
    s -= energyLeft / 2000;   // of two equal places, the fuller belly
    return s;
}

// The field drawn over the blocks, for looking at a level the search cannot finish.
void printField() {
    for (int r = 0; r < kMapRows; r++) {
        std::string line;
        for (int c = 0; c < mapLength; c++) {
            int f = currentFields->normal[c * kMapRows + r];
            char ch = solidCell(c, r) ? '#' : lethalCell(c, r) ? '^' : ladderCell(c, r) ? 'H' : '.';
            if (f < kFar)
                ch = f == 0 ? 'G' : 'a' + std::min(25, f / 200);
            line += ch;
        }
        fprintf(stderr, "%s\n", line.c_str());
    }
}

struct Found {
    std::vector<int> bits;   // keys held in each frame from the search's start on
    int routes = 0;
    long nodes = 0;
    int finished = 0;        // the keys reach the end (else they are the best start of a way)
};

int nearLadder() {
    return onLadder(&hero, 0) || onLadder(&hero, 16) || onLadder(&hero, -4);
}

// The hero in the air by itself: not standing, riding, climbing.
int airborne() {
    return hero.fallTicks > 0 && hero.platform < 0 && !onLadder(&hero, 0);
}

int landed() {
    return (hero.fallTicks == 0 && hero.vy == 8) || hero.platform >= 0 || onLadder(&hero, 0);
}

int estimateHere() {
    if (level == kBossLevel)
        return bossEstimate();
    foldJournal();
    currentFields = fieldsFor(mapDelta);
    return guide.empty() ? estimate() : guideEstimate();
}

// A jump pressed with the keys act after the frames pre (from the state from), then steered by
// one of three ways a person would: the direction kept, let go at once, or let go after 14
// frames. It holds when the jump starts, the hero comes down alive on something and stands
// there a moment; *est is then the frames still to go from where it stands.
int pressHolds(const NodeState *from, const std::vector<int> &pre, int act, int steer, long *est) {
    restore(from->snap, from->delta);
    for (int b : pre)
        if (stepFrame(b & ~B_JUMP) != 0)
            return 0;
    int status = stepFrame(act);
    if (status > 0) {
        *est = 0;
        return 1;
    }
    if (status < 0 || hero.vy != -17)
        return 0;   // no jump: the press came while in the air, or died
    int dir = act & (B_LEFT | B_RIGHT);
    int down = 0;
    for (int f = 0; f < 110 && !down; f++) {
        int keys = steer == 0 || (steer == 2 && f < 14) ? dir : 0;
        status = stepFrame(keys);
        if (status != 0) {
            *est = 0;
            return status > 0;
        }
        down = landed();
    }
    if (!down)
        return 0;
    for (int f = 0; f < 10; f++) {
        status = stepFrame(0);
        if (status != 0) {
            *est = 0;
            return status > 0;
        }
    }
    *est = estimateHere();
    return 1;
}

// The cost of a jump pressed with act right after cur (p and gp: 2 and 4 frames before it), by
// the shifts of the press that fail: earlier presses start from p and gp, later ones walk on
// first.
// The world as it stands, with the hero: two equal keys at the same frame judge a press alike.
unsigned long long worldKey(int act) {
    unsigned long long k = heroKey();
    auto mix = [&](long v) { k = (k ^ (unsigned long long)v) * 1099511628211ull; };
    mix(frameNo);
    mix(act);
    for (const Monster &m : monst)
        if (m.active)
            mix(m.x * 4096 + m.y);
    mix((long)mapDelta.size());
    return k;
}
std::unordered_map<unsigned long long, long> judged;   // presses already judged: worldKey -> cost

long shiftCost(const NodeState *gp, const NodeState *p, const NodeState *cur, int act) {
    restore(cur->snap, cur->delta);
    unsigned long long key = worldKey(act);
    auto known = judged.find(key);
    if (known != judged.end())
        return known->second;
    if (judged.size() > 2000000)
        judged.clear();
    long nominal = LONG_MAX;
    for (int steer = 0; steer < 3; steer++) {
        long est;
        if (pressHolds(cur, {}, act, steer, &est))
            nominal = std::min(nominal, est);
    }
    long cost = 0;
    for (int k = -kShift; k <= kShift; k++) {
        if (k == 0)
            continue;
        const NodeState *from = cur;
        std::vector<int> pre;
        if (k > 0)
            pre.assign(k, act & ~B_JUMP);
        else if (k == -1 && p)
            from = p, pre.push_back(cur->bits[0]);
        else if (k == -2 && p)
            from = p;
        else if (k == -3 && gp)
            from = gp, pre.push_back(p->bits[0]);
        else
            continue;   // before the search's start: not known
        int holds = 0;
        for (int steer = 0; steer < 3 && !holds && nominal != LONG_MAX; steer++) {
            long est;
            holds = pressHolds(from, pre, act, steer, &est) && est <= nominal + kLandSlack;
        }
        if (!holds)
            cost += kShiftCost * (kShift + 1 - abs(k));
    }
    if (getenv("LEVELSOLVE_PRESSES"))
        fprintf(stderr, "press at %d,%d act %d: nominal %ld cost %ld\n", cur->snap.hero.x, cur->snap.hero.y, act,
                nominal == LONG_MAX ? -1 : nominal, cost / kShiftCost);
    judged[key] = cost;
    return cost;
}

// The beam over time from start: every two frames each kept state tries each input; the
// candidates are ranked by the frames still to go and what their way cost, and the best
// distinct ones go on. With a horizon it stops there and gives the best way so far.
Found search(const NodeState &start, const StateRef &startPar, const StateRef &startGpar,
             const SearchRules &rules) {
    Found result;
    int bossLevel = level == kBossLevel;
    tree.clear();
    tree.push_back({-1, 0});
    std::vector<Node> beam(1);
    beam[0].st = std::make_shared<NodeState>(start);
    beam[0].par = startPar;
    beam[0].gpar = startGpar;
    beam[0].treeIx = 0;
    beam[0].act = 0;
    beam[0].score = 0;
    beam[0].extra = 0;
    beam[0].sig = 0;
    beam[0].sigCell = -1;
    beam[0].toCheck = 0;
    int goalTree = -1, goalLayer = -1;
    std::set<unsigned long long> goalSigs;
    long bestGoal = LONG_MAX;
    const int kGrace = 75;   // steps searched on after the first finish (150 frames), for other routes
    int frames = rules.horizon > 0 ? rules.horizon : rules.maxFrames;
    int layer = 0;
    for (; layer * kBlockFrames < frames && !beam.empty(); layer++) {
        if (goalTree >= 0 && (rules.horizon > 0 || layer > goalLayer + kGrace))
            break;
        std::vector<Node> next;
        next.reserve(beam.size() * 8);
        for (Node &n : beam) {
            restore(n.st->snap, n.st->delta);
            int climbing = nearLadder();
            int count = climbing ? (int)(sizeof kActions / sizeof kActions[0]) : kGroundActions;
            for (int a = 0; a < count; a++) {
                restore(n.st->snap, n.st->delta);
                int act = kActions[a];
                int air = airborne(), scoreBefore = score, starsBefore = hero.starsEaten;
                int onLift = hero.platform >= 0, fall = hero.fallTicks;
                std::shared_ptr<NodeState> st = std::make_shared<NodeState>();
                int status = stepFrame(act);
                st->bits[0] = act;
                int jumped = status == 0 && (act & B_JUMP) && hero.vy == -17;
                long extra = n.extra;
                if (jumped && air && rules.margin) {
                    if (score < scoreBefore + 20)
                        continue;   // a jump off the one frame the feet pass a block's top
                    extra += kStompJumpCost;
                }
                if (status == 0)
                    status = stepFrame(act & ~B_JUMP);
                st->bits[1] = act & ~B_JUMP;
                result.nodes++;
                if (status < 0)
                    continue;
                if (!onLift && hero.platform >= 0 && fall > 8 && rules.margin)
                    extra += kAirBoardCost;
                if (rules.hungry && hero.starsEaten != starsBefore) {
                    if (hero.starsEaten > starsBefore)
                        extra += starsBefore < 16 ? -kFoodBonus : kFullFoodCost;
                    else if (starsBefore >= 16)
                        extra -= kToiletBonus;
                }
                save(&st->snap);
                foldJournal();
                st->delta = mapDelta;
                Node c;
                if (!bossLevel)
                    currentFields = fieldsFor(st->delta);
                c.extra = extra;
                c.score = rank(bossLevel);
                if (c.score < LONG_MAX / 4)
                    c.score += extra;
                c.key = heroKey();
                // the cell, and standing, rising, falling or carried: a jump under way keeps its
                // own places beside the hero who stands and looks
                int motion = hero.platform >= 0 || onLadder(&hero, 0) ? 3 : landed() ? 0 : hero.vy < 0 ? 1 : 2;
                c.cell = (((hero.x + 8) >> 4) * 16 + ((hero.y + 8) >> 4)) * 4 + motion;
                c.act = act;
                c.toCheck = jumped && layer < rules.checkLayers && rules.margin;
                c.st = st;
                c.par = n.st;
                c.gpar = n.par;
                if (c.toCheck)
                    c.ggpar = n.gpar;
                c.treeIx = (int)tree.size();
                tree.push_back({n.treeIx, (unsigned char)act});
                // the road taken: high, middle or low (rows 0-4, 5-9, 10-14), ten columns at a time
                int row = std::max(0, std::min(kMapRows - 1, (st->snap.hero.y + 8) >> 4));
                int cell = ((st->snap.hero.x + 8) >> 4) / 10 * 4 + row / 5;
                c.sig = n.sig;
                c.sigCell = n.sigCell;
                if (cell != c.sigCell) {
                    c.sig = c.sig * 1000003ull + (unsigned long long)(cell + 7);
                    c.sigCell = cell;
                }
                if (status > 0) {
                    goalSigs.insert(c.sig);
                    // the first finish wins; among finishes of the same frame, the cheaper way
                    long g = extra - st->snap.energy / 2000;
                    if (goalTree < 0 || (layer == goalLayer && g < bestGoal)) {
                        goalTree = c.treeIx;
                        goalLayer = layer;
                        bestGoal = g;
                    }
                    continue;
                }
                if (c.score >= LONG_MAX / 4)
                    continue;
                next.push_back(std::move(c));
            }
        }
        // The best distinct candidates, at most a few to a cell so that other ways stay open.
        // A jump's timing is judged only when it would be kept; judged, it goes back in line
        // with its cost. Equal ranks keep their order (the index decides), so every machine
        // finds the same demo.
        typedef std::pair<long, int> Q;
        std::priority_queue<Q, std::vector<Q>, std::greater<Q>> line;
        for (size_t k = 0; k < next.size(); k++)
            line.push({next[k].score, (int)k});
        std::set<unsigned long long> keys;
        std::map<int, int> perCell;
        std::vector<Node> kept;
        kept.reserve(rules.beamWidth);
        while (!line.empty() && (int)kept.size() < rules.beamWidth) {
            int idx = line.top().second;
            Node &c = next[idx];
            line.pop();
            if (keys.count(c.key))
                continue;
            if (c.toCheck) {
                c.toCheck = 0;
                long cost = shiftCost(c.ggpar.get(), c.gpar.get(), c.par.get(), c.act);
                c.ggpar.reset();
                if (cost > 0) {
                    c.extra += cost;
                    c.score += cost;
                    line.push({c.score, idx});
                    continue;
                }
            }
            keys.insert(c.key);
            int &pc = perCell[c.cell];
            if (pc >= rules.perCell)
                continue;
            pc++;
            kept.push_back(std::move(c));
        }
        if (getenv("LEVELSOLVE_DEBUG") && layer % (getenv("LEVELSOLVE_EVERY") ? atoi(getenv("LEVELSOLVE_EVERY")) : 50) == 0 && !kept.empty())
        {
            int boosted = 0, maxx = 0;
            for (auto &k : kept) {
                boosted += k.st->snap.hero.boostTimer > 0;
                for (auto &a : k.st->snap.aos)
                    boosted += a.active && a.type == 9 ? 1000 : 0;
                maxx = std::max(maxx, k.st->snap.hero.x);
            }
            fprintf(stderr, "layer %d: %zu kept of %zu, best at %d,%d hunger %d score %ld; %d boosted, right-most %d\n",
                    layer, kept.size(), next.size(), kept[0].st->snap.hero.x, kept[0].st->snap.hero.y,
                    kept[0].st->snap.energy, kept[0].score, boosted, maxx);
        }
        beam.swap(kept);
    }
    int end = goalTree;
    if (end < 0 && rules.horizon > 0 && !beam.empty())
        end = beam[0].treeIx;   // the best way so far
    if (end < 0)
        return result;
    std::vector<int> acts;
    for (int t = end; t > 0; t = tree[t].parent)
        acts.push_back(tree[t].action);
    std::reverse(acts.begin(), acts.end());
    for (int a : acts)
        for (int f = 0; f < kBlockFrames; f++)
            result.bits.push_back(f == 0 ? a : (a & ~B_JUMP));
    result.routes = (int)goalSigs.size();
    result.finished = goalTree >= 0;
    return result;
}

// ---- the level in the solver, as the game loop starts it ----

struct Start {
    long t0 = -1;            // tick of the level's first frame in the program
    unsigned random = 0;     // the generator's state there
    int x = -1, y = -1;      // the hero's place in that frame
};

Start programStart(const std::string &build, const std::string &dir, int lev) {
    Start s;
    std::string demo = dir + "/prelude.demo";
    FILE *f = fopen(demo.c_str(), "w");
    if (!f) {
        perror(demo.c_str());
        exit(1);
    }
    fprintf(f, "zeblon-demo 1\nseed %u\n%s%d end\n", kDemoSeed, preludeEvents(lev).c_str(),
            kPreludeLastTick + 400);
    fclose(f);
    std::string starts = dir + "/starts.txt";
    setenv("ZEBLON_LEVEL_STARTS", starts.c_str(), 1);
    std::vector<TraceRow> rows = traceRows(playProgram(build, dir, demo));
    unsetenv("ZEBLON_LEVEL_STARTS");
    std::ifstream in(starts);
    std::string line;
    while (std::getline(in, line)) {
        int l, x, y;
        long tick;
        unsigned random;
        if (sscanf(line.c_str(), "level %d tick %ld random %u x %d y %d", &l, &tick, &random, &x, &y) == 5 && l == lev) {
            s.t0 = tick;
            s.random = random;
            s.x = x;
            s.y = y;
            break;
        }
    }
    // the trace agrees: the level's first frame is read at that tick
    for (const TraceRow &r : rows)
        if (r["level"] == lev && r["i"] == 0) {
            if (r["tick"] != s.t0)
                s.t0 = -1;
            break;
        }
    if (s.t0 >= 0 && kPreludeLastTick >= s.t0 + kLevelFreeze) {
        fprintf(stderr, "level %02d: the way from the title reaches into the level\n", lev);
        s.t0 = -1;
    }
    return s;
}

// again: a life lost, the same level from its start or its last checkpoint, lives and score kept
void startLevel(int lev, unsigned random, int again = 0) {
    int keepLives = lives, keepScore = score, sx = startx, sy = starty, sf = startf;
    memset(&hero, 0, sizeof hero);
    initVars();
    level = lev;
    lives = again ? keepLives : 3;
    score = again ? keepScore : 0;
    setStart(again ? sx : 16, again ? sy : 100, again ? sf : 0);
    levelStart(&hero, levelNames[lev]);
    seedGameRandom(random);
    savedTempo = 0;
    frameNo = 0;
    baseMap.assign(mapData, mapData + mapLength * kMapRows);
    mapDelta.clear();
    journal.clear();
}

// The field is built on the blocks every column shows once scanned; the level itself is put
// back exactly as it was.
void prepareField(int lev) {
    Snap s;
    save(&s);
    for (int c = 0; c < mapLength; c++)
        tileScan(c * 16, 0);
    scannedMap.assign(mapData, mapData + mapLength * kMapRows);
    fieldCells = scannedMap.data();
    findLifts();
    fieldCells = nullptr;
    for (int k = 0; k < mapLength * kMapRows; k++)
        mapData[k].block = baseMap[k].block;
    restore(s, kNoDelta);
    if (lev != kBossLevel)
        currentFields = fieldsFor(kNoDelta);
}

// ---- the demo file ----

struct Figures {
    int frames = 0;       // frames from the level's start to the frame that finishes it
    int food = 0;         // items eaten
    int lowest = kEnergyFull;  // lowest hunger meter on the way
    int livesLost = 0;
    int routes = 0;
    int finishFrame = 0;  // the frame that finishes the level
    int presses = 0;      // jumps pressed on the way
    int tightest = 0;     // the smallest timing window of a press, frames
    int tight = 0;        // presses whose window is under kComfortable frames
};

// A press's timing window: the press alone moved by -kProbe..+kProbe frames, all other keys
// as they are, the hero is still alive kProbeAlive frames later (or has finished); the window
// is the run of such shifts around the press as found, in frames.
const int kProbe = 8;
const int kProbeAlive = 150;
const int kComfortable = 6;

struct PressWindow {
    int column;   // where the jump was pressed
    int early;    // frames the press may come earlier, up to kProbe
    int late;     // frames it may come later
    int size() const { return early + late + 1; }
};

std::vector<PressWindow> pressWindows(const NodeState &start, const std::vector<int> &bits) {
    // every frame's state on the way, then each press tried early and late
    std::vector<NodeState> way(bits.size() + 1);
    restore(start.snap, start.delta);
    std::vector<int> pressed;
    for (size_t k = 0; k < bits.size(); k++) {
        save(&way[k].snap);
        foldJournal();
        way[k].delta = mapDelta;
        int status = stepFrame(bits[k]);
        if ((bits[k] & B_JUMP) && (k == 0 || !(bits[k - 1] & B_JUMP)) && status == 0 && hero.vy == -17) {
            pressed.push_back((int)k);
        }
        if (status != 0)
            break;
    }
    std::vector<PressWindow> windows;
    for (int p : pressed) {
        int ok[2 * kProbe + 1];
        for (int d = -kProbe; d <= kProbe; d++) {
            int q = p + d;
            if (q < 0 || q >= (int)bits.size()) {
                // before the level reads keys a press is only made at its first frame; after
                // the finish there is nothing to fail
                ok[d + kProbe] = 1;
                continue;
            }
            std::vector<int> b(bits.begin(), bits.begin() + std::min(bits.size(), (size_t)p + kProbeAlive + 1));
            for (int f = p; f < (int)b.size() && (b[f] & B_JUMP); f++)
                b[f] &= ~B_JUMP;
            for (int f = q; f < q + 1 && f < (int)b.size(); f++)
                b[f] |= B_JUMP;
            if (q + 1 < (int)b.size())
                b[q + 1] &= ~B_JUMP;   // a fresh press, let go in the next frame
            int from = std::max(0, std::min(p, q) - 1);
            restore(way[from].snap, way[from].delta);
            int status = 0;
            for (int f = from; f < (int)b.size() && status == 0; f++)
                status = stepFrame(b[f]);
            ok[d + kProbe] = status >= 0;
        }
        int lo = 0, hi = 0;
        while (lo < kProbe && ok[kProbe - lo - 1])
            lo++;
        while (hi < kProbe && ok[kProbe + hi + 1])
            hi++;
        // the press as found fails only when the route's own later keys were made for it exactly:
        // it is then a window of one frame
        windows.push_back({(way[p].snap.hero.x + 8) >> 4, ok[kProbe] ? lo : 0, ok[kProbe] ? hi : 0});
    }
    return windows;
}

struct Check {
    int frame, x, y, energy;
};

// Plays the keys on the copy from the start; the positions to expect and the figures.
int replayInSolver(const Snap &start, std::vector<int> *bits, std::vector<Check> *checks, Figures *fig) {
    restore(start, kNoDelta);
    int stars = hero.starsEaten;
    for (size_t k = 0; k < bits->size(); k++) {
        int status = stepFrame((*bits)[k]);
        int frame = kLevelFreeze + (int)k;
        if (hero.starsEaten > stars)
            fig->food += hero.starsEaten - stars;
        stars = hero.starsEaten;
        fig->lowest = std::min(fig->lowest, energyLeft);
        int last = k + 1 == bits->size();
        if (frame % kCheckEvery == 0 || last || status != 0)
            checks->push_back({frame, hero.x, hero.y, energyLeft});
        if (status != 0) {
            fig->finishFrame = frame;
            fig->frames = frame + 1;
            bits->resize(k + 1);   // the frame after the finish reads no input
            return status > 0;
        }
    }
    return 0;
}

std::string keyEvents(long t0, const std::vector<int> &bits, long *afterTick) {
    std::string s;
    int held = 0;
    char line[96];
    long tick = t0 + kLevelFreeze;
    for (size_t k = 0; k <= bits.size(); k++, tick++) {
        int want = k < bits.size() ? bits[k] : 0;
        for (int pass = 0; pass < 2; pass++)
            for (const KeyCode &key : kKeys) {
                int was = held & key.bit, is = want & key.bit;
                if (pass == 0 && was && !is) {
                    snprintf(line, sizeof line, "%ld keyup %d %d\n", tick, key.scancode, key.keycode);
                    s += line;
                }
                if (pass == 1 && !was && is) {
                    snprintf(line, sizeof line, "%ld keydown %d %d\n", tick, key.scancode, key.keycode);
                    s += line;
                }
            }
        held = want;
    }
    *afterTick = tick;
    return s;
}

void writeDemo(const std::string &path, int lev, const Start &st, const std::vector<int> &bits,
               const std::vector<Check> &checks, const Figures &fig, const std::vector<PressWindow> &windows) {
    long after = 0;
    std::string keys = keyEvents(st.t0, bits, &after);
    // the frame after the finish leaves the level; the tally reads the input 200 times,
    // then waits for a key
    long tally = st.t0 + fig.finishFrame + 1;
    long keyTick = tally + kTallyReads + kTallyKeyDelay;
    long endTick = keyTick + 1 + 40;   // into the next level's start (or the ending picture)
    std::string tmp = path + ".tmp";
    FILE *f = fopen(tmp.c_str(), "w");
    if (!f) {
        perror(tmp.c_str());
        exit(1);
    }
    fprintf(f, "zeblon-demo 1\nseed %u\n", kDemoSeed);
    fprintf(f, "# Level %d played to its end on the first life, found by tools/levelsolve over the\n"
               "# game's own frames; made again by `cmake --build build --target level_demos`.\n",
            lev);
    fprintf(f, "# From the start through %s; the tally ends on Return; replayed by the test\n",
            lev >= 2 ? "CONTINUE with a save of the level before" : "NEW GAME and the story");
    fprintf(f, "# level_demos_test, which follows the positions listed after the end line.\n");
    fprintf(f, "# save %d\n", lev - 1);
    fprintf(f, "# figures frames %d food %d lowest %d lives-lost %d routes %d presses %d tightest %d tight %d\n",
            fig.frames, fig.food, fig.lowest, fig.livesLost, fig.routes, fig.presses, fig.tightest, fig.tight);
    fprintf(f, "# level starts at tick %ld; its input counts from frame %d (tick %ld)\n", st.t0,
            kLevelFreeze, st.t0 + kLevelFreeze);
    fprintf(f, "%s", preludeEvents(lev).c_str());
    fprintf(f, "%s", keys.c_str());
    fprintf(f, "%ld keydown 40 13\n%ld keyup 40 13\n", keyTick, keyTick + 2);
    fprintf(f, "%ld end\n", endTick);
    fprintf(f, "# finish %d\n", fig.finishFrame);
    fprintf(f, "# press column, frames it may come early, late (up to %d)\n", kProbe);
    for (const PressWindow &w : windows)
        fprintf(f, "# press %d %d %d\n", w.column, w.early, w.late);
    fprintf(f, "# expect frame x y energyLeft\n");
    for (const Check &c : checks)
        fprintf(f, "# at %d %d %d %d\n", c.frame, c.x, c.y, c.energy);
    fclose(f);
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        perror(path.c_str());
        exit(1);
    }
}

// ---- the player model: a person who sees everything but reacts late ----
// Every kPlanEvery frames the player looks at the game as it is, plans the next kPlanFrames
// frames with the search above (the presses it makes now reach the game only kPlanAhead
// frames on, so it plans from there, through the keys already on their way), and sends the
// key changes of the plan's first kPlanEvery frames to its hand. It sends each kAnticipate
// frames before the moment it wants, as a player who knows the game presses a little early;
// the hand then makes the change after its lag, 3 to 8 frames, plus -2..+2 frames of jitter,
// each drawn anew for every key change from the seed. So a press comes 4 frames early to
// 5 frames late. It has three lives; a lost life starts the level again at its start or its
// last checkpoint, as the game does. It eats greedily what lies within its plan's reach
// until its belly rumbles (the 16th item), then shuns food and seeks a toilet.

const int kPlanEvery = 4;
const int kPlanAhead = 6;
const int kAnticipate = 5;
const int kPlanFrames = 64;
const int kPlanBeam = 40;
const int kLifeFrames = 15000;   // a life that has not finished by then is stuck
const int kModelLives = 3;

// The level-start freeze: nothing moves but the chicken's own timers.
void passFreeze() {
    for (int i = 0; i < kLevelFreeze; i++) {
        animateActors();
        frameNo++;
        if (t2go > 0)
            t2go--;
    }
}

// The state as it stands, map cells included.
void saveHere(NodeState *s) {
    save(&s->snap);
    foldJournal();
    s->delta = mapDelta;
}

struct Death {
    int column;
    std::string cause;
};

struct ModelRun {
    int finished = 0;
    int frames = 0;              // frames played in all lives
    std::vector<Death> deaths;   // every lost life; the last ends the run when it did not finish
};

// Why the hero just died, in a word.
std::string deathCause(int hitLately) {
    if (hero.dying == 2)
        return "squashed";
    if (hero.dying == 3)
        return "spikes";
    if (hero.dying == 4)
        return "drowned";
    if (pooAction)
        return "overate";
    if (hero.y > 224)
        return "hole";
    if (energyLeft == 0)
        return hitLately ? "monster" : "starved";
    return "other";
}

// The key changes the hand still has to make: frame, bit, down.
struct KeyChange {
    int frame, bit, down;
};

ModelRun playModel(int lev, unsigned random, unsigned seed) {
    ModelRun run;
    HandRandom hand = handFor(lev, seed);
    startLevel(lev, random);
    for (int life = 0; life < kModelLives; life++) {
        if (life > 0)
            startLevel(lev, gameRandomState(), 1);
        passFreeze();
        NodeState real;
        saveHere(&real);
        std::vector<int> intent(kPlanAhead, 0);   // the keys the player means, frame by frame
        std::vector<KeyChange> changes;
        int lastSent[32] = {0};                   // per key bit: the frame of its last change
        int held = 0, lastHit = -1000, energyBefore = energyLeft;
        int status = 0, f = 0;
        for (; f < kLifeFrames && status == 0; f++) {
            if (f % kPlanEvery == 0) {
                // what the keys on their way make of the game, then a plan from there
                restore(real.snap, real.delta);
                StateRef gp, p;
                NodeState from;
                int ahead = 0;
                for (int q = f; q < f + kPlanAhead && ahead == 0; q++) {
                    if (q - f == kPlanAhead - 4 || q - f == kPlanAhead - 2) {
                        auto s = std::make_shared<NodeState>();
                        save(&s->snap);
                        foldJournal();
                        s->delta = mapDelta;
                        s->bits[0] = intent[q];
                        s->bits[1] = intent[q + 1];
                        gp = p;
                        p = s;
                    }
                    ahead = stepFrame(intent[q]);
                }
                std::vector<int> plan;
                if (ahead == 0) {
                    save(&from.snap);
                    foldJournal();
                    from.delta = mapDelta;
                    from.bits[0] = intent[f + kPlanAhead - 2];
                    from.bits[1] = intent[f + kPlanAhead - 1];
                    SearchRules rules;
                    rules.beamWidth = kPlanBeam;
                    rules.horizon = kPlanFrames;
                    rules.perCell = 3;
                    rules.hungry = 1;
                    plan = search(from, p, gp, rules).bits;
                }
                for (int k = 0; k < kPlanEvery; k++) {
                    int q = f + kPlanAhead + k;
                    int want = k < (int)plan.size() ? plan[k] : intent.back() & ~B_JUMP;
                    int was = intent[q - 1];
                    intent.push_back(want);
                    for (int bit = 1; bit <= B_DOWN; bit <<= 1)
                        if ((want & bit) != (was & bit)) {
                            int lag, jitter;
                            handDelay(&hand, &lag, &jitter);
                            int when = std::max(q - kAnticipate + lag + jitter, f + 1);
                            when = std::max(when, lastSent[bit] + 1);   // one key's changes keep their order
                            lastSent[bit] = when;
                            changes.push_back({when, bit, (want & bit) != 0});
                        }
                }
            }
            for (size_t k = 0; k < changes.size();) {
                if (changes[k].frame <= f) {
                    held = changes[k].down ? held | changes[k].bit : held & ~changes[k].bit;
                    changes.erase(changes.begin() + k);
                } else {
                    k++;
                }
            }
            restore(real.snap, real.delta);
            status = stepFrame(held);
            if (getenv("LEVELSOLVE_MODEL_TRACE"))
                fprintf(stderr, "frame %d keys %d hero %d,%d vy %d hunger %d eaten %d\n", f, held, hero.x, hero.y, hero.vy,
                        energyLeft, hero.starsEaten);
            if (energyLeft < energyBefore - 20000)
                lastHit = f;
            energyBefore = energyLeft;
            saveHere(&real);
        }
        run.frames += f;
        if (status > 0) {
            run.finished = 1;
            return run;
        }
        run.deaths.push_back({std::max(0, hero.x + 8) >> 4, status < 0 ? deathCause(f - lastHit < 150) : "stuck"});
        if (status == 0)
            break;   // stuck: no life would do better
        lives--;
    }
    return run;
}

// The keys of each frame of a level demo, from the level's first frame after the freeze on.
std::vector<int> demoBits(const std::string &path) {
    std::ifstream in(path);
    std::string line;
    long t0 = -1;
    std::vector<std::pair<long, std::pair<int, int>>> events;   // tick, bit, down
    while (std::getline(in, line)) {
        long tick;
        int sc, kc;
        char what[16];
        if (sscanf(line.c_str(), "# level starts at tick %ld", &t0) == 1)
            continue;
        if (sscanf(line.c_str(), "%ld %15s %d %d", &tick, what, &sc, &kc) == 4)
            for (const KeyCode &k : kKeys)
                if (k.scancode == sc)
                    events.push_back({tick, {k.bit, strcmp(what, "keydown") == 0}});
    }
    std::vector<int> bits;
    if (t0 < 0 || events.empty())
        return bits;
    long first = t0 + kLevelFreeze;
    int held = 0;
    size_t e = 0;
    for (long tick = first; e < events.size() || tick <= events.back().first; tick++) {
        while (e < events.size() && events[e].first <= tick) {
            if (events[e].first >= first)
                held = events[e].second.second ? held | events[e].second.first : held & ~events[e].second.first;
            e++;
        }
        bits.push_back(held);
        if (e >= events.size())
            break;
    }
    return bits;
}

// Plays the model with seeds first.. and writes what became of them to out (levelNN.model):
//   seeds N finished K
//   end COLUMN CAUSE     the death that ended a seed that did not finish
//   death COLUMN CAUSE   every lost life
int modelReport(int lev, unsigned random, int seeds, int first, const std::string &out) {
    // the way the player knows: the level's demo beside OUT when it still finishes the level,
    // else the search's own
    {
        passFreeze();
        NodeState start;
        saveHere(&start);
        std::vector<int> bits;
        size_t dot = out.rfind(".model");
        if (dot != std::string::npos && dot + 6 == out.size())
            bits = demoBits(out.substr(0, dot) + ".demo");
        int known = 0;
        if (!bits.empty()) {
            restore(start.snap, start.delta);
            for (size_t k = 0; k < bits.size() && !known; k++) {
                int status = stepFrame(bits[k]);
                if (status < 0)
                    break;
                known = status > 0;
            }
        }
        if (!known) {
            SearchRules rules;
            Found way = search(start, nullptr, nullptr, rules);
            bits = way.finished ? way.bits : std::vector<int>();
        }
        if (!bits.empty() && level != kBossLevel) {
            guide.assign(mapLength, {});
            restore(start.snap, start.delta);
            std::vector<std::pair<int, int>> at;
            for (int b : bits) {
                at.push_back({hero.x, hero.y});
                if (stepFrame(b) != 0)
                    break;
            }
            for (size_t t = 0; t < at.size(); t++) {
                int c = (at[t].first + 8) >> 4;
                if (c >= 0 && c < mapLength)
                    guide[c].push_back({at[t].first, at[t].second, (int)(at.size() - t)});
            }
        } else if (bits.empty()) {
            fprintf(stderr, "level %02d: no way known; the model goes by the field alone\n", lev);
        }
    }
    std::string tmp = out + ".tmp";
    FILE *f = fopen(tmp.c_str(), "w");
    if (!f) {
        perror(tmp.c_str());
        return 1;
    }
    int finished = 0;
    std::map<std::string, int> ends, deaths;
    std::string lines;
    for (int seed = first; seed < first + seeds; seed++) {
        ModelRun r = playModel(lev, random, (unsigned)seed);
        finished += r.finished;
        char line[256];
        std::string lost;
        for (const Death &d : r.deaths) {
            snprintf(line, sizeof line, "%s%d %s", lost.empty() ? "" : ", ", d.column, d.cause.c_str());
            lost += line;
            snprintf(line, sizeof line, "death %d %s\n", d.column, d.cause.c_str());
            lines += line;
            snprintf(line, sizeof line, "column %d %s", d.column, d.cause.c_str());
            deaths[line]++;
        }
        if (!r.finished && !r.deaths.empty()) {
            snprintf(line, sizeof line, "end %d %s\n", r.deaths.back().column, r.deaths.back().cause.c_str());
            lines += line;
            snprintf(line, sizeof line, "column %d %s", r.deaths.back().column, r.deaths.back().cause.c_str());
            ends[line]++;
        }
        printf("level %02d seed %d: %s after %d frames, %zu lives lost%s%s%s\n", lev, seed,
               r.finished ? "finished" : "FAILED", r.frames, r.deaths.size(), lost.empty() ? "" : " (",
               lost.c_str(), lost.empty() ? "" : ")");
        fflush(stdout);
    }
    fprintf(f, "# the player model of tools/levelsolve (levelsolve model %d BUILD_DIR OUT %d %d)\n", lev, seeds, first);
    fprintf(f, "seeds %d finished %d\n%s", seeds, finished, lines.c_str());
    fclose(f);
    if (rename(tmp.c_str(), out.c_str()) != 0) {
        perror(out.c_str());
        return 1;
    }
    std::string where;
    for (auto &e : ends)
        where += (where.empty() ? "" : ", ") + e.first + " x" + std::to_string(e.second);
    printf("level %02d model: %d of %d seeds finish%s%s\n", lev, finished, seeds, where.empty() ? "" : "; failures end at ",
           where.c_str());
    return 0;
}

// ---- checking a demo through the program ----

struct DemoFile {
    int save = -1, finish = -1;
    std::vector<Check> checks;
};

DemoFile readDemo(const std::string &path) {
    DemoFile d;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        Check c;
        if (sscanf(line.c_str(), "# save %d", &d.save) == 1)
            continue;
        if (sscanf(line.c_str(), "# finish %d", &d.finish) == 1)
            continue;
        if (sscanf(line.c_str(), "# at %d %d %d %d", &c.frame, &c.x, &c.y, &c.energy) == 4)
            d.checks.push_back(c);
    }
    return d;
}

// The replay must follow the route, finish the level with the tally and start the next one
// (the boss level: the ending picture). Returns an empty text when it does.
std::string checkReplay(const std::string &build, int lev, const std::string &demoPath) {
    DemoFile d = readDemo(demoPath);
    if (d.checks.empty() || d.finish < 0)
        return "no route in " + demoPath;
    std::string dir = makeRunDir(build, lev);
    std::vector<TraceRow> rows = traceRows(playProgram(build, dir, demoPath));
    removeDir(dir);
    char msg[512];
    std::map<long, size_t> rowOf;   // frame of the level -> first row
    long lastFrame = -1;
    for (size_t r = 0; r < rows.size(); r++)
        if (rows[r]["level"] == lev && rows[r]["active"] == 1 && !rowOf.count(rows[r]["i"])) {
            rowOf[rows[r]["i"]] = r;
            lastFrame = std::max(lastFrame, rows[r]["i"]);
        }
    int agreed = -1;
    for (const Check &c : d.checks) {
        auto it = rowOf.find(c.frame);
        if (it == rowOf.end()) {
            size_t r = lastFrame >= 0 ? rowOf[lastFrame] : 0;
            snprintf(msg, sizeof msg,
                     "level %d: the replay never reached frame %d of the route (its last frame %ld, hero at %ld,%ld)",
                     lev, c.frame, lastFrame, rows.empty() ? -1 : rows[r]["x"], rows.empty() ? -1 : rows[r]["y"]);
            return msg;
        }
        const TraceRow &r = rows[it->second];
        if (r["x"] != c.x || r["y"] != c.y || r["energyLeft"] != c.energy || r["lives"] < 3 || r["dying"] != 0) {
            snprintf(msg, sizeof msg,
                     "level %d: the replay left the route between frames %d and %d: expected hero at %d,%d with "
                     "hunger %d, the game has %ld,%ld with hunger %ld (lives %ld, dying %ld)",
                     lev, agreed, c.frame, c.x, c.y, c.energy, r["x"], r["y"], r["energyLeft"], r["lives"], r["dying"]);
            return msg;
        }
        agreed = c.frame;
    }
    size_t fin = rowOf.count(d.finish) ? rowOf[d.finish] : rows.size();
    if (fin >= rows.size() || rows[fin]["madeIt"] == 0 || rows[fin]["madeIt"] == 3) {
        snprintf(msg, sizeof msg, "level %d: frame %d does not finish the level", lev, d.finish);
        return msg;
    }
    size_t r = fin + 1;
    int tally = 0;
    while (r < rows.size() && rows[r]["level"] == lev && rows[r]["active"] == 0 && rows[r]["madeIt"] != 0) {
        tally++;
        r++;
    }
    if (tally < kTallyReads) {
        snprintf(msg, sizeof msg, "level %d: after the finish %d frames of tally, not %d", lev, tally, kTallyReads);
        return msg;
    }
    while (r < rows.size() && rows[r]["level"] == lev)
        r++;
    if (lev < kBossLevel) {
        if (r >= rows.size() || rows[r]["level"] != lev + 1 || rows[r]["i"] != 0) {
            snprintf(msg, sizeof msg, "level %d: the next level does not start after the tally", lev);
            return msg;
        }
    } else if (r >= rows.size() || rows[r]["level"] != kBossLevel + 1) {
        snprintf(msg, sizeof msg, "level %d: no ending picture after the tally", lev);
        return msg;
    }
    return "";
}

// ---- LEVELS.md ----

// What the player model made of a level (tests/demos/levels/levelNN.model).
struct Spot {
    int column;
    std::string cause;
    bool operator<(const Spot &o) const { return cause != o.cause ? cause < o.cause : column < o.column; }
};

// Spots of one cause a few columns apart are one place: "columns 45-54 hole x15".
std::string spotsText(const std::map<Spot, int> &spots) {
    std::string t;
    auto it = spots.begin();
    while (it != spots.end()) {
        int from = it->first.column, to = from, n = 0;
        std::string cause = it->first.cause;
        while (it != spots.end() && it->first.cause == cause && it->first.column <= to + 3) {
            to = it->first.column;
            n += it->second;
            ++it;
        }
        char one[96];
        if (from == to)
            snprintf(one, sizeof one, "column %d %s x%d", from, cause.c_str(), n);
        else
            snprintf(one, sizeof one, "columns %d-%d %s x%d", from, to, cause.c_str(), n);
        t += (t.empty() ? "" : ", ") + std::string(one);
    }
    return t;
}

struct ModelFile {
    int seeds = 0, finished = 0;
    std::map<Spot, int> ends, deaths;   // seeds ended there, lives lost there
    std::string endsText() const {
        if (seeds == 0)
            return "-";
        return ends.empty() ? "all finish" : spotsText(ends);
    }
};

ModelFile readModel(const std::string &source, int lev) {
    ModelFile m;
    char path[64];
    snprintf(path, sizeof path, "/tests/demos/levels/level%02d.model", lev);
    std::ifstream in(source + path);
    std::string line;
    while (std::getline(in, line)) {
        int column;
        char cause[32];
        if (sscanf(line.c_str(), "seeds %d finished %d", &m.seeds, &m.finished) == 2)
            continue;
        if (sscanf(line.c_str(), "end %d %31s", &column, cause) == 2)
            m.ends[{column, cause}]++;
        else if (sscanf(line.c_str(), "death %d %31s", &column, cause) == 2)
            m.deaths[{column, cause}]++;
    }
    return m;
}

// The late player's failing spots, world by world, for whoever edits the levels.
int writeSpots(const std::string &source, const std::string &out) {
    static const int goal[] = {0, 19, 19, 16, 16, 16, 16, 12, 12, 12};
    FILE *f = fopen(out.c_str(), "w");
    if (!f) {
        perror(out.c_str());
        return 1;
    }
    fprintf(f, "# Where the late player fails\n\n"
               "Written by `levelsolve spots` from tests/demos/levels/levelNN.model (made by\n"
               "`tools/levelmodel-all`). Per level: seeds that finish of those played (goal in brackets),\n"
               "the spots where failing seeds ended, and every spot where a life was lost\n"
               "(column, cause, how many times over all seeds).\n");
    for (int world = 1; world <= 9; world++) {
        fprintf(f, "\n## World %d (goal %d of 20 a level)\n\n", world, goal[world]);
        for (int lev = (world - 1) * 4 + 1; lev <= std::min(kBossLevel, world * 4); lev++) {
            ModelFile m = readModel(source, lev);
            if (m.seeds == 0) {
                fprintf(f, "- level %d: not played yet\n", lev);
                continue;
            }
            std::string lost = spotsText(m.deaths);
            fprintf(f, "- level %d: %d/%d%s (goal %d); ends: %s; lives lost: %s\n", lev, m.finished, m.seeds,
                    m.finished * 20 >= goal[world] * m.seeds ? "" : " MISSES", goal[world], m.endsText().c_str(),
                    lost.empty() ? "none" : lost.c_str());
        }
    }
    fclose(f);
    return 0;
}

int levelWidth(const std::string &source, int lev) {
    char path[64];
    snprintf(path, sizeof path, "/assets/maps/level%02d.txt", lev);
    std::ifstream in(source + path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != ';') {
            // cells, with {NNN} counting as one
            int w = 0;
            for (size_t k = 0; k < line.size(); k++, w++)
                if (line[k] == '{') {
                    size_t e = line.find('}', k);
                    if (e != std::string::npos)
                        k = e;
                }
            return w;
        }
    return 0;
}

std::string levelIdeas(const std::string &source, int lev) {
    char path[64];
    snprintf(path, sizeof path, "/assets/maps/level%02d.txt", lev);
    std::ifstream in(source + path);
    std::string line, ideas;
    std::string about;   // older sources: "; levelNN -- what it is about"
    int inIdeas = 0;
    while (std::getline(in, line) && !line.empty() && line[0] == ';') {
        // "; ideas: ..." and the indented comment lines that go on with it
        if (inIdeas && line.compare(0, 3, ";  ") == 0) {
            size_t from = line.find_first_not_of("; ");
            if (from != std::string::npos)
                ideas += " " + line.substr(from);
            continue;
        }
        inIdeas = line.compare(0, 9, "; ideas: ") == 0;
        if (inIdeas)
            ideas = line.substr(9);
        size_t dash = line.find(" -- ");
        if (about.empty() && dash != std::string::npos)
            about = line.substr(dash + 4);
    }
    return ideas.empty() ? about : ideas;
}

std::string levelField(const std::string &source, int lev, const char *key) {
    char path[64];
    snprintf(path, sizeof path, "/assets/maps/level%02d.txt", lev);
    std::ifstream in(source + path);
    std::string line;
    size_t n = strlen(key);
    while (std::getline(in, line) && !line.empty() && line[0] == ';')
        if (line.compare(0, n, key) == 0)
            return line.substr(n);
    return "";
}

int writeTable(const std::string &source, const std::string &out) {
    static const char *worlds[] = {"", "meadow", "meadow", "meadow", "coast", "coast", "coast",
                                   "forest", "forest", "forest", "forest", "meadow", "meadow",
                                   "meadow", "forest", "forest", "forest", "forest", "coast",
                                   "coast", "coast", "forest", "forest", "forest", "forest",
                                   "meadow", "meadow", "meadow", "meadow", "forest", "forest",
                                   "forest", "castle", "castle", "castle"};
    std::string tmp = out + ".tmp";
    FILE *f = fopen(tmp.c_str(), "w");
    if (!f) {
        perror(tmp.c_str());
        return 1;
    }
    fprintf(f, "# Levels\n\n"
               "Every level, as its source in `assets/maps/` describes it, and how the game itself\n"
               "finishes it: `tools/levelsolve` searches the game's own frames for keys that reach the\n"
               "end on the first life and keeps them as `tests/demos/levels/levelNN.demo`, which\n"
               "`./run-tests` replays through the whole program (`level_demos_test`).\n\n"
               "- *world*: the world of four levels (music) and its scenery;\n"
               "- *frames*: from the level's start (81 frames of \"CATCH THE CHICKEN!\" included) to\n"
               "  the frame that finishes it, at 60 frames a second;\n"
               "- *food*: items the found route eats; *lowest hunger*: the lowest the hunger meter\n"
               "  gets on the way, in per cent of a full meter (the closest call);\n"
               "- *lives lost*: on the found route (the search keeps only routes on the first life, so\n"
               "  this is 0 wherever a demo exists); *routes*: how many different ways\n"
               "  the search finished the level within 150 frames of its first finish, told apart by\n"
               "  the road taken (high, middle or low rows) in every ten columns;\n"
               "- *tightest window*: of every jump pressed on the route, moved alone by -8..+8 frames\n"
               "  with all other keys as they are, the hero still alive 150 frames later: the smallest\n"
               "  run of such frames around a press (17 when every shift holds); *presses under 6\n"
               "  frames*: how many of the route's jumps have a window under 6 frames. The search\n"
               "  judges every jump it presses: one that fails when it comes 1, 2 or 3 frames early or\n"
               "  late costs the route as much as 90, 60 or 30 frames more; it never jumps off the one\n"
               "  frame its feet pass a block's top, and a jump off a stomped monster or a drop onto a\n"
               "  moving lift costs it dearly;\n"
               "- *late player*: of 20 seeds of the player model, how many finish the level with three\n"
               "  lives and the checkpoints; *where its runs end*: the column and cause of the death that\n"
               "  ended each seed that did not finish (spots a few columns apart counted together).\n"
               "  The model knows a way through the level (the search's own) and sees the game as it\n"
               "  is: every 4 frames it plans the next 64 frames from where the keys already on their\n"
               "  way will have taken the hero, and hands the plan's key changes to a hand that makes\n"
               "  each of them 3 to 8 frames after it is meant, plus -2..+2 frames of jitter, drawn\n"
               "  from the seed (the player means each 5 frames ahead, as one who knows the game does,\n"
               "  so a press lands 4 frames early to 5 late). It eats all food its plan can reach\n"
               "  until its belly rumbles (the 16th item), then shuns food and seeks a toilet.\n\n"
               "Regenerate after a level edit: `cmake --build build --target level_demos` (the demos,\n"
               "then this table) and `cmake --build build --target level_model` (the late player on\n"
               "every level, `tests/demos/levels/levelNN.model`; one level: `tools/levelmodel-all\n"
               "build . 8 N`, or `build/tools/levelsolve model N build OUT [SEEDS [FIRST]]`).\n"
               "Overview strips: `cmake --build build --target levelshots`, then\n"
               "`build/levelshots/levelNN.png` (not kept in the repository).\n\n"
               "| Level | World | Length | Name: ideas introduced | Frames | Food | Lowest hunger | Lives lost | Routes | Tightest window | Presses under 6 frames | Late player | Where its runs end | Strip |\n"
               "|---:|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---|\n");
    for (int lev = 1; lev <= kBossLevel; lev++) {
        char demo[64];
        snprintf(demo, sizeof demo, "/tests/demos/levels/level%02d.demo", lev);
        std::ifstream in(source + demo);
        std::string line;
        int frames = -1, food = 0, lowest = 0, lost = 0, routes = 0, presses = -1, tightest = 0, tight = 0;
        while (std::getline(in, line))
            if (sscanf(line.c_str(), "# figures frames %d food %d lowest %d lives-lost %d routes %d presses %d tightest %d tight %d",
                       &frames, &food, &lowest, &lost, &routes, &presses, &tightest, &tight) >= 5)
                break;
        ModelFile model = readModel(source, lev);
        char windows[64] = "", played[64] = "";
        if (presses >= 0)
            snprintf(windows, sizeof windows, "%d | %d of %d", tightest, tight, presses);
        else
            snprintf(windows, sizeof windows, "- | -");
        if (model.seeds > 0)
            snprintf(played, sizeof played, "%d/%d", model.finished, model.seeds);
        else
            snprintf(played, sizeof played, "-");
        std::string ideas = levelIdeas(source, lev);
        std::string name = levelField(source, lev, "; name: ");
        if (!name.empty())
            ideas = "**" + name + "**: " + ideas;
        for (char &c : ideas)
            if (c == '|')
                c = '/';
        int world = (lev - 1) / 4 + 1;
        char row[2048];
        if (frames >= 0)
            snprintf(row, sizeof row, "| %d | %d %s | %d | %s | %d | %d | %d %% | %d | %d | %s | %s | %s | [strip](build/levelshots/level%02d.png) |\n",
                     lev, world, worlds[lev], levelWidth(source, lev), ideas.empty() ? "-" : ideas.c_str(), frames,
                     food, (int)(100L * lowest / kEnergyFull), lost, routes, windows, played,
                     model.endsText().c_str(), lev);
        else
            snprintf(row, sizeof row, "| %d | %d %s | %d | %s | no demo | | | | | | | %s | %s | [strip](build/levelshots/level%02d.png) |\n",
                     lev, world, worlds[lev], levelWidth(source, lev), ideas.empty() ? "-" : ideas.c_str(), played,
                     model.endsText().c_str(), lev);
        fputs(row, f);
    }
    fclose(f);
    return rename(tmp.c_str(), out.c_str()) == 0 ? 0 : 1;
}

std::string absolutePath(const std::string &p) {
    if (!p.empty() && p[0] == '/')
        return p;
    char here[4096];
    if (!getcwd(here, sizeof here))
        return p;
    return std::string(here) + "/" + p;
}

int usage() {
    fprintf(stderr, "usage: levelsolve solve LEVEL BUILD_DIR DEMO [BEAM]\n"
                    "       levelsolve check LEVEL BUILD_DIR DEMO\n"
                    "       levelsolve model LEVEL BUILD_DIR OUT [SEEDS [FIRST]]   the late player, 20 seeds from 1:\n"
                    "           how many finish and where the others end, into OUT (tests/demos/levels/levelNN.model);\n"
                    "           the way it knows is the demo beside OUT (levelNN.demo) if it finishes the level, else\n"
                    "           the search's own\n"
                    "       levelsolve table SOURCE_DIR OUT.md              LEVELS.md\n"
                    "       levelsolve spots SOURCE_DIR OUT.md              the model's failing spots, world by world\n"
                    "All levels: tools/levelsolve-all (demos), tools/levelmodel-all (the model, 8 levels at a time).\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 4 && strcmp(argv[1], "table") == 0)
        return writeTable(argv[2], argv[3]);
    if (argc >= 4 && strcmp(argv[1], "spots") == 0)
        return writeSpots(argv[2], argv[3]);
    int modelRun = strcmp(argv[1], "model") == 0;
    if (argc < 5 || (strcmp(argv[1], "solve") != 0 && strcmp(argv[1], "check") != 0 && !modelRun))
        return usage();
    int lev = atoi(argv[2]);
    if (lev < 1 || lev > kBossLevel)
        return usage();
    std::string build = absolutePath(argv[3]);
    std::string demoPath = absolutePath(argv[4]);
    if (strcmp(argv[1], "check") == 0) {
        std::string problem = checkReplay(build, lev, demoPath);
        if (!problem.empty()) {
            fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
        printf("level %02d: the replay follows the route to the next level\n", lev);
        return 0;
    }
    int beamWidth = argc >= 6 ? atoi(argv[5]) : 300;
    int seeds = modelRun && argc >= 6 ? atoi(argv[5]) : 20;
    int firstSeed = modelRun && argc >= 7 ? atoi(argv[6]) : 1;

    std::string dir = makeRunDir(build, lev);
    Start st = programStart(build, dir, lev);
    if (st.t0 < 0) {
        fprintf(stderr, "level %02d: the program did not reach the level from the title (see %s)\n", lev, dir.c_str());
        return 1;
    }
    if (chdir(dir.c_str()) != 0) {
        perror(dir.c_str());
        return 1;
    }
    openArchives();
    blockWritten = noteWrite;
    startLevel(lev, st.random);
    if (hero.x != st.x || hero.y != st.y) {
        fprintf(stderr, "level %02d: the hero starts at %d,%d here but at %d,%d in the program\n", lev, hero.x,
                hero.y, st.x, st.y);
        return 1;
    }
    prepareField(lev);
    if (modelRun) {
        int rc = modelReport(lev, st.random, seeds, firstSeed, demoPath);
        if (chdir(build.c_str()) != 0)
            perror(build.c_str());
        removeDir(dir);
        return rc;
    }
    if (getenv("LEVELSOLVE_FIELD") && lev != kBossLevel) {
        fieldCells = mapData;
        printField();
        fieldCells = nullptr;
    }
    passFreeze();
    NodeState start;
    save(&start.snap);
    journal.clear();
    // Two beams, the second twice as wide, and a wider one again while neither finds a way:
    // the shorter finish is kept (a wider beam keeps more ways open but is not always quicker).
    Found found;
    long tried = 0;
    int searches = 0;
    for (int width = beamWidth; width <= 4 * beamWidth && found.bits.empty(); width *= 2) {
        SearchRules rules;
        rules.beamWidth = width;
        rules.margin = !getenv("LEVELSOLVE_NO_MARGIN");
        Found f = search(start, nullptr, nullptr, rules);
        searches++;
        tried += f.nodes;
        if (f.bits.empty())
            fprintf(stderr, "level %02d: nothing with %d states a step%s\n", lev, width,
                    found.bits.empty() ? ", trying more" : "");
        else if (found.bits.empty() || f.bits.size() < found.bits.size())
            found = f;
    }
    found.nodes = tried;
    if (found.bits.empty()) {
        fprintf(stderr, "level %02d: no way to the end found (%ld frames tried)\n", lev, found.nodes * kBlockFrames);
        return 1;
    }
    std::vector<Check> checks;
    Figures fig;
    fig.routes = found.routes;
    if (!replayInSolver(start.snap, &found.bits, &checks, &fig)) {
        fprintf(stderr, "level %02d: the found keys do not finish the level when played again\n", lev);
        return 1;
    }
    std::vector<PressWindow> windows = pressWindows(start, found.bits);
    fig.presses = (int)windows.size();
    fig.tightest = 2 * kProbe + 1;
    for (const PressWindow &w : windows) {
        fig.tightest = std::min(fig.tightest, w.size());
        if (w.size() < kComfortable) {
            fig.tight++;
            fprintf(stderr, "level %02d: the press at column %d has a window of %d frames (%d early, %d late)\n", lev,
                    w.column, w.size(), w.early, w.late);
        }
    }
    if (chdir(build.c_str()) != 0)
        perror(build.c_str());
    removeDir(dir);
    writeDemo(demoPath, lev, st, found.bits, checks, fig, windows);
    std::string problem = checkReplay(build, lev, demoPath);
    printf("level %02d: %d frames, food %d, lowest hunger %d, routes %d, %d presses, tightest window %d, %d under %d "
           "frames, %ld frames searched%s%s\n", lev, fig.frames, fig.food, fig.lowest, fig.routes, fig.presses,
           fig.tightest, fig.tight, kComfortable, found.nodes * kBlockFrames,
           problem.empty() ? "" : "; REPLAY FAILS: ", problem.c_str());
    return problem.empty() ? 0 : 1;
}
