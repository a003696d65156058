// world_level_test.cpp -- level files and loadLevel, the block queries at the map's edges,
// the column scans and tile drawing
#include "world_fixture.h"

#include "case_names.h"

#include "gfx_sdl2.h"
#include "winqva.h"

// Builds small maps from text rows or writes them out as level files, runs the world code on them,
// and checks the globals it leaves behind, such as mapData, step, endx and the monster table. Text
// rows are aligned to the bottom of the 15-row screen, and mapData is stored column by column, so
// a cell sits at column * kMapRows + row. Tests that use files enter a temporary directory or the
// build directory first. The drawing fixtures swap the global surfaces for flat-coloured ones, so
// a single pixel tells which picture was drawn, and put the old ones back afterwards.
class LevelTest : public WorldTest {};

// ---- queries ----

struct QueryCase {
    const char *what;
    // Queries of different shapes share this one pointer type; the adapters below drop the flag
    // for those that take only a position.
    int (*query)(int, int, int);
    int x, y, flag;
    int expected;
};

static int solidPos(int x, int y, int f) { return isSolidPos(x, y, f); }
static int solidInMap(int x, int y, int f) { return isSolidPosInMap(x, y, f); }
static int ladder(int x, int y, int) { return isLadderBlock(x, y); }
static int lethal(int x, int y, int) { return isLeathalPos(x, y); }
static int block(int x, int y, int) { return getBlockAtPos(x, y); }

TEST_F(LevelTest, QueriesAnswerAtAndBeyondTheMapEdges) {
    // column 0: solid top row and solid bottom; column 1: ladder; column 2: spikes; column 3: 596
    map({"#..............", "...............", "...............", "...............",
         "...............", "...............", "...............", "...............",
         "...............", "...............", "...............", "...............",
         "...............", "...............", "#H^............"});
    // Written straight into column 3, row 14 (index 59), because the block code 596 is set as a
    // number rather than through a map character.
    mapData[3 * kMapRows + 14].block = 596;
    // The text rows are 15 columns wide; cutting the length to 4 puts the right edge at x = 64,
    // the first x outside the map.
    mapLength = 4;
    // Coordinates are pixels, 16 to a cell: (50, 230) falls in column 3, row 14. The wall and map
    // queries differ only at the sides of the map, where one answers 1 and the other 0; above and
    // below the screen they are expected to treat the map alike.
    const QueryCase cases[] = {
        {"left of the map is a wall", solidPos, -1, 100, 0, 1},
        {"right of the map is a wall", solidPos, 64, 100, 0, 1},
        {"left of the map is open in the map query", solidInMap, -1, 100, 0, 0},
        {"right of the map is open in the map query", solidInMap, 64, 100, 0, 0},
        {"above the screen reads the top row", solidPos, 5, -5, 0, 1},
        {"above the screen reads the top row (map query)", solidInMap, 5, -5, 0, 1},
        {"below the screen is open", solidPos, 5, 240, 0, 0},
        {"the bottom row is solid", solidPos, 5, 239, 0, 1},
        {"a ladder is passable", solidPos, 20, 230, 0, 0},
        {"a ladder carries with the flag", solidPos, 20, 230, 1, 1},
        {"596 is solid", solidPos, 50, 230, 0, 1},
        {"596 is solid in the map query", solidInMap, 50, 230, 0, 1},
        {"596 is no ladder", ladder, 50, 230, 0, 0},
        {"596 is not lethal", lethal, 50, 230, 0, 0},
        {"596 is read back", block, 50, 230, 0, 596},
        {"spikes are lethal", lethal, 40, 239, 0, 1},
        {"nothing is lethal below the screen", lethal, 40, 240, 0, 0},
        {"nothing is lethal above the screen", lethal, 40, -1, 0, 0},
        {"the ladder query", ladder, 16, 224, 0, 1},
        {"no block outside", block, -1, 0, 0, 0},
        {"no block below", block, 0, 240, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.query(c.x, c.y, c.flag), c.expected) << c.what;
}

TEST_F(LevelTest, SetBlockIgnoresCellsOutsideTheMap) {
    map({"....", "...."});
    // Row 15 of column 1 has the flat index 30, which is also row 0 of column 2, so without a row
    // check this write would land in a valid but wrong cell.
    setBlock(1, 15, 21);
    setBlock(-1, 0, 21);
    // Column 4 is the first one past the end: its index 60 lies just behind the 60 cells checked
    // below.
    setBlock(4, 0, 21);
    for (int k = 0; k < 4 * kMapRows; k++)
        EXPECT_EQ(mapData[k].block, 0);
    setBlock(3, 14, 21);
    EXPECT_EQ(at(3, 14), 21);
}

// ---- column scans ----

TEST_F(LevelTest, ScanningAColumnTwiceSpawnsOnce) {
    map({"...c", "...a", "...^", "...."});
    mapData[3 * kMapRows + 13].block = 87;   // a spike that turns solid when its column is scanned
    // The scan takes a pixel position, and 53 lies in column 3 just as 48 does in the second call.
    tileScan(3 * 16 + 5, 1);
    int n = 0;
    for (int k = 0; k < kMaxMonsters; k++)
        n += monst[k].active != 0;
    EXPECT_EQ(n, 2);
    // Emptying the cell is what keeps a spawner from firing again when its column scrolls into
    // view a second time.
    EXPECT_EQ(at(3, 11), 0);
    EXPECT_EQ(at(3, 12), 0);
    // The changed block must also survive the second scan without producing a monster.
    EXPECT_EQ(at(3, 13), 86);
    tileScan(3 * 16, 1);
    int again = 0;
    for (int k = 0; k < kMaxMonsters; k++)
        again += monst[k].active != 0;
    EXPECT_EQ(again, 2);
}

TEST_F(LevelTest, AFullMonsterTableLosesTheSpawnerForGood) {
    map({"...a", "...."});
    // The table has to be completely full before the scan, so a refused monster ends the test at
    // once.
    for (int k = 0; k < kMaxMonsters; k++)
        ASSERT_EQ(startMonster(0, 0, MON_SPIKY), 1);
    tileScan(48, 1);
    // The cell is emptied even though no slot was free; the later scan, with the table cleared,
    // therefore finds nothing to spawn.
    EXPECT_EQ(at(3, 13), 0);
    killMonsters();
    tileScan(48, 1);
    for (int k = 0; k < kMaxMonsters; k++)
        EXPECT_EQ(monst[k].active, 0);
}

TEST_F(LevelTest, ScanOutsideTheMapDoesNothing) {
    map({"a...", "...."});
    // In C++ -1 / 16 is 0, so a scan that divided before checking the sign would hit column 0 and
    // use up the spawner there.
    tileScan(-1, 1);
    tileScan(64, 1);
    EXPECT_EQ(at(0, 13), 9);
}

TEST_F(LevelTest, BackwardScrollErasesChickensBehindTheHero) {
    std::vector<std::string> rows = {std::string(60, '.'), std::string(60, '#')};
    rows[0][20] = 'C';
    rows[0][21] = 'a';
    map(rows);
    // This is 368. Going back 40 gives 328, which lies inside column 20 (320 to 335), so both the
    // chicken's column and column 21 come into view.
    step = 21 * 16 + 16 + 16;          // the chicken's column is just beyond the left edge
    moveBackward(40);
    // Both cells are used up, but only the walker appears: the chicken is removed from the map
    // without being started.
    EXPECT_EQ(at(20, 13), 0);
    EXPECT_EQ(at(21, 13), 0);
    int chickens = 0, blobs = 0;
    for (int k = 0; k < kMaxMonsters; k++) {
        chickens += monst[k].active && monst[k].kind == MON_CHICKEN;
        blobs += monst[k].active && monst[k].kind == MON_WALKER;
    }
    EXPECT_EQ(chickens, 0);
    EXPECT_EQ(blobs, 1);
}

TEST_F(LevelTest, ForwardScrollStopsAtTheRightEndOfTheMap) {
    std::vector<std::string> rows = {std::string(30, '.'), std::string(30, '#')};
    map(rows);
    // The last valid step is 480 - 320 = 160. From 157 a full move of 10 would reach 167, so it
    // must be cut short; the backward move from 2 is likewise held at 0.
    step = 30 * 16 - 320 - 3;
    moveForward(10);
    EXPECT_EQ(step, 30 * 16 - 320);
    step = 2;
    moveBackward(10);
    EXPECT_EQ(step, 0);
}

// ---- loadLevel ----

TEST_F(LevelTest, LoadTakesTheLastStartMarkerEndColumnPlatformsAndFood) {
    enterTempDir();
    // start markers at columns 2 (row 13) and 5 (row 12): the later one in file order wins
    std::vector<std::string> rows = {std::string(40, '.'), std::string(40, '.'), std::string(40, '#')};
    rows[0][5] = 'S';
    rows[1][2] = 'S';
    rows[1][3] = 'd';    // left of the start column minus one: not counted
    rows[1][4] = 'o';    // one column left of the start: counted
    rows[1][9] = 'd';
    rows[0][12] = 'P';
    rows[1][30] = '|';
    writeFile("lev.bin", levelBytes(rows));
    // The last argument 0 lets a start marker in the file override this position; with 1, as in
    // the checkpoint test, the position is kept.
    setStart(16, 100, 0);
    loadLevel("lev");
    EXPECT_EQ(mapLength, 40);
    // File order runs down one column and then the next, so the marker in column 5 comes after the
    // one in column 2 although it is written in a higher row. 5 * 16 = 80 and 12 * 16 = 192.
    EXPECT_EQ(startx, 80);
    EXPECT_EQ(starty, 192);
    EXPECT_EQ(at(5, 12), 0);
    EXPECT_EQ(at(2, 13), 0);
    // Food counts from one column left of the start, here column 4: the drink at 4 and the food at
    // 9 make two, and the food at 3 is left out.
    EXPECT_EQ(stars, 2);
    EXPECT_EQ(stars0, 2);
    EXPECT_EQ(endx, 480);
    EXPECT_EQ(at(30, 13), 0);
    EXPECT_EQ(pcount, 1);
    EXPECT_EQ(platforms[0].x, 192);
    EXPECT_EQ(platforms[0].y, 192);
    EXPECT_EQ(platforms[0].dy, 1);
    EXPECT_EQ(step, 64);                 // the start column 16 pixels from the left edge
    // The phases are checked as a range, not as exact values; the drawing code adds them to the
    // tick to shift a cell's animation.
    for (int k = 0; k < mapLength * kMapRows; k++) {
        ASSERT_GE(mapData[k].phase, 0);
        ASSERT_LE(mapData[k].phase, 31);
    }
}

TEST_F(LevelTest, ACheckpointStartKeepsItsPlaceButTheMarkersAreStillRemoved) {
    enterTempDir();
    std::vector<std::string> rows = {std::string(40, '.'), std::string(40, '#')};
    rows[0][5] = 'S';
    writeFile("lev.bin", levelBytes(rows));
    setStart(320, 96, 1);
    loadLevel("lev");
    EXPECT_EQ(startx, 320);
    EXPECT_EQ(starty, 96);
    EXPECT_EQ(at(5, 13), 0);
    // The view follows the kept start, 320 - 16 = 304, and not the marker in column 5, which would
    // give 64.
    EXPECT_EQ(step, 304);
}

TEST_F(LevelTest, WithoutAStartMarkerTheLastSetStartDecides) {
    enterTempDir();
    writeFile("lev.bin", levelBytes({std::string(40, '.'), std::string(40, '#')}));
    setStart(16, 100, 0);
    loadLevel("lev");
    EXPECT_EQ(startx, 16);
    EXPECT_EQ(starty, 100);
    EXPECT_EQ(step, 0);
    // -1 stands for a level without an end column.
    EXPECT_EQ(endx, -1);
}

struct ScrollCase {
    int columns;
    int startColumn;
    // Expected step: the smaller of startColumn * 16 - 16 and columns * 16 - 320. For 100 columns
    // and start column 95 that is 1504 against 1280, so 1280. The right-end limit wins even when
    // it is below zero, as with 12 columns, where it is -128.
    int step;
};
// GoogleTest finds this overload through the argument's type and prints it in place of a dump of
// the struct's bytes.
inline void PrintTo(const ScrollCase &c, std::ostream *os) {
    *os << c.columns << " columns start at " << c.startColumn;
}

class LevelScrollTest : public WorldTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(LevelScrollTest, TheFirstViewShowsTheStartColumnSixteenPixelsFromTheLeft) {
    enterTempDir();
    ScrollCase c = GetParam();
    std::vector<std::string> rows = {std::string(c.columns, '.'), std::string(c.columns, '#')};
    rows[0][c.startColumn] = 'S';
    writeFile("lev.bin", levelBytes(rows));
    loadLevel("lev");
    EXPECT_EQ(step, c.step);
}

INSTANTIATE_TEST_SUITE_P(Views, LevelScrollTest, ::testing::Values(
    ScrollCase{100, 10, 144},          // an ordinary start
    ScrollCase{100, 95, 100 * 16 - 320}, // a start within the last screen
    ScrollCase{20, 3, 0},              // the boss arena: exactly one screen
    ScrollCase{12, 3, 12 * 16 - 320}),  // narrower than the screen: step stays negative
    caseNameOf<ScrollCase>);

TEST_F(LevelTest, MoreThanSixtyFourPlatformsStopTheSecondPass) {
    enterTempDir();
    std::vector<std::string> rows = {std::string(80, '.'), std::string(80, '.'), std::string(80, '#')};
    // Sixty-five platforms, one more than the 64 that are kept; since columns are read from left
    // to right, the one in column 65 is the one that does not fit.
    for (int c = 1; c <= 65; c++)
        rows[0][c] = 'P';
    rows[1][70] = '|';
    rows[1][71] = 'P';
    writeFile("lev.bin", levelBytes(rows));
    loadLevel("lev");
    EXPECT_EQ(pcount, 64);
    // The pass ends at column 65, so the end marker in column 70 is never turned into endx and
    // stays in the map as a plain block.
    EXPECT_EQ(endx, -1);
    EXPECT_EQ(at(65, 12), 66);           // left as an ordinary block
    EXPECT_EQ(at(70, 13), 79);
}

TEST_F(LevelTest, ANoHazardLevelTurnsSpikesIntoSolidBlocks) {
    enterTempDir();
    std::vector<std::string> rows = {std::string(30, '.'), std::string(30, '#')};
    rows[0][6] = '^';
    rows[0][7] = 'j';
    writeFile("lev.bin", levelBytes(rows));
    // Must be set before loading, because the spikes are replaced in the map data while the level
    // is read.
    cheatStruct[CHEAT_NO_HAZARDS] = 1;
    loadLevel("lev");
    EXPECT_EQ(at(6, 13), 20);
    EXPECT_EQ(at(7, 13), 20);
}

TEST_F(LevelTest, AStartOnACheckpointRaisesItsFlag) {
    enterTempDir();
    std::vector<std::string> rows = {std::string(30, '.'), std::string(30, '#')};
    rows[0][6] = 'k';
    writeFile("lev.bin", levelBytes(rows));
    // (96, 208) is exactly the cell of the checkpoint, column 6 and row 13; the final 1 marks the
    // start as a checkpoint start.
    setStart(96, 208, 1);
    loadLevel("lev");
    EXPECT_EQ(at(6, 13), 19);
}

struct ShortCase {
    int keep;           // bytes of the file kept
    int columns;        // mapLength read from the header
};
inline void PrintTo(const ShortCase &c, std::ostream *os) { *os << "keeps " << c.keep << " bytes"; }

class LevelShortTest : public WorldTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(LevelShortTest, AShortFileIsReadOnlyAsFarAsItGoes) {
    enterTempDir();
    std::vector<std::string> rows = {std::string(30, '.'), std::string(30, '#')};
    std::vector<unsigned char> bin = levelBytes(rows);
    ShortCase c = GetParam();
    // The whole file would be 2 + 30 * 15 = 452 bytes: a two-byte column count and one byte for
    // each cell.
    bin.resize(c.keep);
    writeFile("lev.bin", bin);
    loadLevel("lev");
    EXPECT_EQ(mapLength, c.columns);
    int cellsRead = c.keep - 2 > 0 ? c.keep - 2 : 0;
    for (int k = 0; k < mapLength * kMapRows; k++) {
        // Row 14 is the only filled row. Cells past the cut must read as empty, not as leftovers.
        // With 159 bytes kept, 157 cells are read: ten whole columns and seven cells of the next,
        // whose bottom block (cell 164) is lost.
        int expected = k < cellsRead && (k % kMapRows) == 14 ? 21 : 0;
        ASSERT_EQ(mapData[k].block, expected) << "cell " << k;
    }
}

// With one byte kept the count is still 30, since the low byte comes first and the absent high
// byte counts as zero.
INSTANTIATE_TEST_SUITE_P(Truncated, LevelShortTest, ::testing::Values(
    ShortCase{2 + 15 * 10 + 7, 30}, ShortCase{2, 30}, ShortCase{1, 30}), caseNameOf<ShortCase>);

TEST_F(LevelTest, BytesAfterTheLastCellAreIgnored) {
    enterTempDir();
    std::vector<unsigned char> bin = levelBytes({std::string(21, '.'), std::string(21, '#')});
    // The extra bytes hold a solid block's code, so any that reached the map would show up as
    // blocks.
    bin.insert(bin.end(), 100, 21);
    writeFile("lev.bin", bin);
    loadLevel("lev");
    EXPECT_EQ(mapLength, 21);
    EXPECT_EQ(at(20, 0), 0);
}

TEST_F(LevelTest, AMissingLevelIsFatalWithItsName) {
    enterTempDir();
    // EXPECT_EXIT runs the block in a child process and matches the text against standard error
    // only. Redirecting standard output there makes the message visible to it and leaves the test
    // program's own output alone.
    EXPECT_EXIT(
        {
            dup2(2, 1);         // the message goes to standard output
            loadLevel("nosuchlevel");
        },
        ::testing::ExitedWithCode(1), "Can't load file: nosuchlevel");
}

TEST_F(LevelTest, AMissingTestMapIsFatalWithoutAName) {
    enterTempDir();
    // A null name must still end in the orderly exit with code 1, with the word unknown printed in
    // place of the name.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            loadLevel(nullptr);
        },
        ::testing::ExitedWithCode(1), "Can't load file: unknown");
}

TEST_F(LevelTest, BinFileReaderRefusesEmptyAndMissingFiles) {
    enterTempDir();
    writeFile("empty.bin", {});
    writeFile("three.bin", {1, 2, 3});
    int size = -1;
    EXPECT_EQ(loadBINFile("empty.bin", &size), nullptr);
    EXPECT_EQ(loadBINFile("missing.bin", &size), nullptr);
    // A failed read leaves the caller's size untouched, so the null result is the sign of failure,
    // not the size.
    EXPECT_EQ(size, -1);
    unsigned char *data = loadBINFile("three.bin", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(data[2], 3);
    // The buffer belongs to the caller and is released with free, not delete. The size pointer may
    // be null, as the next call shows.
    free(data);
    data = loadBINFile("three.bin", nullptr);
    EXPECT_NE(data, nullptr);
    free(data);
}

TEST_F(LevelTest, ShippedLevelsLoadFromTheArchive) {
    // The working directory of the tests holds data/maps.qva.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // Comes before openArchives, which looks for the archive from the working directory; the old
    // directory is restored at the end for the tests that follow.
    ASSERT_EQ(chdir(buildDir().c_str()), 0);
    openArchives();
    struct { const char *name; int widthMin; } levels[] = {
        {"level00", 20}, {"level01", 20}, {"level02", 20}, {"level03", 20}, {"level34", 20}};
    for (auto &l : levels) {
        // Loading one level after another would otherwise carry over the monsters of the previous
        // one, and likewise its start position.
        killMonsters();
        setStart(16, 100, 0);
        loadLevel(l.name);
        EXPECT_GE(mapLength, l.widthMin) << l.name;
        // The arena must be exactly one screen wide, 20 * 16 = 320 pixels, so that its view cannot
        // scroll. It and level00 are not asked for an end column.
        if (std::string(l.name) == "level34") {
            EXPECT_EQ(mapLength, 20);
        } else if (std::string(l.name) != "level00") {
            EXPECT_NE(endx, -1) << l.name;
        }
    }
    closeArchives();
    ASSERT_EQ(chdir(here), 0);
}

TEST_F(LevelTest, BackgroundFollowsTheLevel) {
    SDL_Surface *saved[4] = {bckground1, bckground2, bckground3, bckground4};
    // Only the addresses of these surfaces are compared; their contents are left unset and must
    // not be read.
    SDL_Surface fake[4];
    bckground1 = &fake[0];
    bckground2 = &fake[1];
    bckground3 = &fake[2];
    bckground4 = &fake[3];
    // Mostly the first and last level of each range, where an off-by-one in the selection would
    // show: levels 4 and 6 give the third image, and 7 already the second.
    const struct { int level; int image; } cases[] = {
        {-1, 0}, {0, 1}, {1, 0}, {3, 0}, {4, 2}, {6, 2}, {7, 1}, {10, 1}, {11, 0}, {13, 0},
        {14, 1}, {17, 1}, {18, 2}, {20, 2}, {21, 1}, {24, 1}, {25, 0}, {28, 0}, {29, 1},
        {31, 1}, {32, 3}, {34, 3}};
    for (auto &c : cases) {
        level = c.level;
        setBackground();
        EXPECT_EQ(backgrnd, &fake[c.image]) << "level " << c.level;
    }
    bckground1 = saved[0];
    bckground2 = saved[1];
    bckground3 = saved[2];
    bckground4 = saved[3];
    // The fake surfaces live on this function's stack, so no global may keep pointing at them once
    // it returns.
    backgrnd = nullptr;
}

// ---- drawing ----

class TileDrawTest : public WorldTest {
protected:
    SDL_Surface *savedScreen = nullptr;
    // Holds copies of the pointers only; the surfaces behind them are neither copied nor freed
    // here.
    SDL_Surface *savedBlocks[kBlockCount];

    void SetUp() override {
        WorldTest::SetUp();
        savedScreen = screen;
        std::memcpy(savedBlocks, blocks, sizeof savedBlocks);
        // The screen and the blocks share one 32-bit format without alpha, so a blit carries the
        // pixel values over unchanged and they can be read back as numbers.
        screen = SDL_CreateRGBSurface(0, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        for (int n = 0; n < kBlockCount; n++) {
            blocks[n] = SDL_CreateRGBSurface(0, 16, 16, 32, 0xFF0000, 0xFF00, 0xFF, 0);
            // Shifted by one because 0 is the colour of the cleared screen: block 0 is painted as
            // 1 and can be told from nothing drawn.
            SDL_FillRect(blocks[n], nullptr, (Uint32)(n + 1));
        }
        SDL_FillRect(screen, nullptr, 0);
    }

    void TearDown() override {
        // The test surfaces are freed while the global table still points at them; only then are
        // the saved pointers copied back.
        for (int n = 0; n < kBlockCount; n++)
            SDL_FreeSurface(blocks[n]);
        std::memcpy(blocks, savedBlocks, sizeof savedBlocks);
        SDL_FreeSurface(screen);
        screen = savedScreen;
        WorldTest::TearDown();
    }

    // Block image at screen (x, y), -1 when nothing was drawn there.
    int imageAt(int x, int y) const {
        // The pitch counts bytes and may include padding, so the row is found through a byte
        // pointer before the pixel is read as 32 bits.
        const Uint8 *row = (const Uint8 *)screen->pixels + y * screen->pitch;
        return (int)((const Uint32 *)row)[x] - 1;
    }
};

TEST_F(TileDrawTest, TwentyColumnsAtAnAlignedStepTwentyOneOtherwise) {
    std::vector<std::string> rows = {std::string(40, '#')};
    map(rows);
    step = 0;
    drawTiles(0, 0);
    EXPECT_EQ(imageAt(0, 224), 21);
    EXPECT_EQ(imageAt(319, 224), 21);
    SDL_FillRect(screen, nullptr, 0);
    // Column 0 now starts at -8 and covers pixels 0 to 7, while column 20 starts at 312 and is
    // needed to fill the last 8 pixels.
    step = 8;
    drawTiles(0, 0);
    EXPECT_EQ(imageAt(0, 224), 21);      // the first column, half off the left edge
    EXPECT_EQ(imageAt(319, 224), 21);    // the 21st column
    SDL_FillRect(screen, nullptr, 0);
    step = 40 * 16 - 320;                // the right end: column 40 does not exist
    drawTiles(0, 0);
    EXPECT_EQ(imageAt(319, 224), 21);
}

TEST_F(TileDrawTest, HiddenGoalBlockIsInvisibleUntilRevealed) {
    map({"G."});
    // 596 is drawn with picture 84, whereas the unrevealed goal in column 0 leaves the screen as
    // it was.
    mapData[1 * kMapRows + 14].block = 596;
    drawTiles(0, 0);
    EXPECT_EQ(imageAt(4, 228), -1);
    EXPECT_EQ(imageAt(20, 228), 84);
}

TEST_F(TileDrawTest, PlanesSplitTheBlocksBehindAndInFrontOfTheActors) {
    // The same map is drawn twice with a different last argument: plane 0 shows only the solid
    // block, and plane 1 adds the one that belongs in front.
    map({"t#"});
    drawTiles(0, 0);
    EXPECT_EQ(imageAt(4, 228), -1);
    EXPECT_EQ(imageAt(20, 228), 21);
    drawTiles(0, 1);
    EXPECT_EQ(imageAt(4, 228), 60);
}

TEST_F(TileDrawTest, FoodAnimatesByTheTickAndTheCellsPhase) {
    map({"dddo"});
    mapData[0 * kMapRows + 14].phase = 0;
    mapData[1 * kMapRows + 14].phase = 0;
    mapData[2 * kMapRows + 14].phase = 8;
    mapData[3 * kMapRows + 14].phase = 0;
    // Food changes every 8 ticks through four pictures from 184: with phase 8 at tick 24, (24 + 8)
    // / 8 = 4 wraps to 184. The drink runs there and back over 64 ticks, so 207 shows again at
    // tick 56.
    struct { int tick; int d0, d2, drink; } cases[] = {
        {0, 184, 185, 206}, {8, 185, 186, 208}, {24, 187, 184, 228}, {40, 185, 186, 227},
        {56, 187, 184, 207}};
    for (auto &c : cases) {
        drawTiles(c.tick, 0);
        EXPECT_EQ(imageAt(4, 228), c.d0) << "tick " << c.tick;
        EXPECT_EQ(imageAt(20, 228), c.d0) << "tick " << c.tick;   // same phase, same picture
        EXPECT_EQ(imageAt(36, 228), c.d2) << "tick " << c.tick;
        EXPECT_EQ(imageAt(52, 228), c.drink) << "tick " << c.tick;
    }
}

TEST_F(TileDrawTest, BlockDrawingClipsToTheView) {
    map({"#"});
    step = 100;
    drawBlock(100 - 16, 0, 21);          // entirely left of the screen
    drawBlock(100 + 320, 0, 21);         // entirely right
    drawBlock(100 + 304, 240, 21);       // below
    // A block is 16 pixels wide, so testing every eighth pixel cannot miss one along the top row.
    for (int x = 0; x < 320; x += 8)
        EXPECT_EQ(imageAt(x, 0), -1);
    // One pixel further right than the first call: the block covers screen x -15 to 0 and must
    // still be drawn.
    drawBlock(100 - 15, 0, 21);
    EXPECT_EQ(imageAt(0, 0), 21);
}

// The water blocks come from their own four frames; this fixture marks each frame and block.
class AnimatedTileTest : public TileDrawTest {
protected:
    SDL_Surface *savedWater[kWaterFrames][2];

    void SetUp() override {
        TileDrawTest::SetUp();
        std::memcpy(savedWater, wblocks, sizeof savedWater);
        for (int f = 0; f < kWaterFrames; f++)
            for (int k = 0; k < 2; k++) {
                wblocks[f][k] = SDL_CreateRGBSurface(0, 16, 16, 32, 0xFF0000, 0xFF00, 0xFF, 0);
                // Painted one above its number, like the ordinary blocks, so that imageAt gives
                // the number back for both kinds.
                SDL_FillRect(wblocks[f][k], nullptr, (Uint32)(water(f, k) + 1));
            }
    }

    void TearDown() override {
        for (int f = 0; f < kWaterFrames; f++)
            for (int k = 0; k < 2; k++)
                SDL_FreeSurface(wblocks[f][k]);
        std::memcpy(wblocks, savedWater, sizeof savedWater);
        // The base fixture goes last, the reverse of SetUp, where the water frames were added
        // after it.
        TileDrawTest::TearDown();
    }

    // Starts at 1000 to stay clear of the block numbers expected in the cases.
    static int water(int frame, int k) { return 1000 + 10 * frame + k; }
};

TEST_F(AnimatedTileTest, AnimatedBlocksFollowTheTickAndTheirPhase) {
    // Most blocks use tick + phase; water uses the tick alone. Code 127 with phase 5 at tick 8
    // gives 13 / 8 = 1, the second picture, 147. Code 105 shows 87 for the first 32 of 64 ticks
    // and 105 for the rest, so phase 31 switches at tick 1.
    const struct { int code; int phase; int tick; int image; } cases[] = {
        {160, 0, 0, water(0, 0)}, {160, 9, 8, water(1, 0)}, {161, 0, 16, water(2, 1)},
        {161, 0, 31, water(3, 1)}, {161, 0, 32, water(0, 1)},  // the water ignores the phase
        {127, 0, 0, 127}, {127, 5, 8, 147}, {147, 0, 0, 127}, {147, 0, 15, 147},
        {167, 0, 0, 167}, {167, 0, 8, 168}, {168, 0, 16, 167},
        {105, 0, 0, 87}, {105, 0, 16, 87}, {105, 0, 32, 105}, {105, 0, 63, 105}, {105, 0, 64, 87},
        {105, 16, 16, 105}, {105, 31, 0, 87}, {105, 31, 1, 105},   // the trap opens by its phase
        {42, 7, 1, 185}, {41, 3, 0, 206}, {41, 4, 0, 207}, {41, 0, 32, 229}, {41, 0, 44, 226},
        {41, 0, 52, 208}, {41, 0, 63, 206},
        {84, 0, 0, -1}, {0, 0, 0, -1}, {58, 0, 0, 58}, {250, 0, 0, 250}};
    map({"."});
    for (auto &c : cases) {
        // Without clearing, a code that draws nothing would show the picture of the case before it
        // and not -1.
        SDL_FillRect(screen, nullptr, 0);
        mapData[14].block = c.code;
        mapData[14].phase = c.phase;
        drawTiles(c.tick, 0);
        EXPECT_EQ(imageAt(8, 232), c.image) << "code " << c.code << " phase " << c.phase
                                            << " tick " << c.tick;
    }
}

TEST_F(AnimatedTileTest, TheBackgroundRepeatsAcrossTheScreenShiftedByItsOffset) {
    // 100 x 70 pixels, each column of its own colour: column n has the value n + 1
    SDL_Surface *image = SDL_CreateRGBSurface(0, 100, 70, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    for (int x = 0; x < 100; x++) {
        SDL_Rect r = {x, 0, 1, 70};
        SDL_FillRect(image, &r, (Uint32)(x + 1));
    }
    // The column seen at sx is (offset + sx) modulo 100: 130 + 319 = 449 gives 49. The image is 70
    // pixels high, so the rows at 70, 100, 210 and 239 also prove that it repeats downwards.
    const struct { int offset; int sx; int sy; int column; } cases[] = {
        {0, 0, 0, 0}, {0, 319, 239, 19}, {130, 0, 0, 30}, {130, 69, 10, 99}, {130, 70, 10, 0},
        {130, 319, 100, 49}, {130, 5, 239, 35}, {199, 0, 70, 99}, {199, 1, 210, 0}};
    for (auto &c : cases) {
        SDL_FillRect(screen, nullptr, 0);
        drawLoop(image, c.offset);
        EXPECT_EQ(imageAt(c.sx, c.sy), c.column)
            << "offset " << c.offset << " at " << c.sx << "," << c.sy;
    }
    SDL_FreeSurface(image);
}

TEST_F(AnimatedTileTest, OnALadderTheHeroIsDrawnWithTheClimbingPictures) {
    map({"..H.", "..H.", "####"});
    // The ladder fills x 32 to 47. On it, pictures 1 and 4 become 27, and 2 and 3 become 28, which
    // makes the climb alternate; 65 and 68 follow the same pattern.
    const struct { int x; int sprite; int image; } cases[] = {
        {32, 1, 27}, {32, 2, 28}, {32, 3, 28}, {32, 4, 27}, {32, 65, 27}, {32, 68, 27},
        {16, 2, 2}, {16, 65, 65}};                 // beside the ladder: the picture itself
    for (auto &c : cases) {
        SDL_FillRect(screen, nullptr, 0);
        place(c.x, 192);
        hero.sprite = c.sprite;
        drawFigure(&hero);
        EXPECT_EQ(imageAt(c.x + 8, 200), c.image) << "x " << c.x << " sprite " << c.sprite;
    }
    hero.active = 0;
    SDL_FillRect(screen, nullptr, 0);
    drawFigure(&hero);
    EXPECT_EQ(imageAt(40, 200), -1);               // an absent hero is not drawn
}
