// review_tools_test.cpp -- the review pictures: levelshot draws a level file as the game draws
// it (blocks, monsters at their start places, the start frame, the column ruler), and the
// contact sheet shows every cell at 4x where its number says.
#include "world_fixture.h"

#include "gfx_sdl2.h"
#include "winqva.h"

#include <sys/stat.h>
#include <zlib.h>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;   // 3 bytes a pixel, rows top to bottom
    unsigned pixel(int x, int y) const {
        const unsigned char *p = &rgb[((size_t)y * width + x) * 3];
        return (unsigned)p[0] << 16 | p[1] << 8 | p[2];
    }
};

unsigned long be32(const std::string &s, size_t at) {
    return (unsigned long)(unsigned char)s[at] << 24 | (unsigned char)s[at + 1] << 16 |
           (unsigned char)s[at + 2] << 8 | (unsigned char)s[at + 3];
}

// Reads the 8-bit RGB PNGs the tools write (every row filtered with "none").
int readPng(const std::string &path, Picture *out) {
    std::string data;
    if (levelmap::readFile(path.c_str(), &data) != 0 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return -1;
    std::string packed;
    for (size_t at = 8; at + 12 <= data.size();) {
        unsigned long n = be32(data, at);
        std::string type = data.substr(at + 4, 4);
        if (type == "IHDR") {
            out->width = (int)be32(data, at + 8);
            out->height = (int)be32(data, at + 12);
            if (data[at + 16] != 8 || data[at + 17] != 2)
                return -1;
        } else if (type == "IDAT") {
            packed += data.substr(at + 8, n);
        }
        at += 12 + n;
    }
    size_t rowBytes = (size_t)out->width * 3;
    std::vector<unsigned char> raw((rowBytes + 1) * out->height);
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, (const Bytef *)packed.data(), packed.size()) != Z_OK ||
        size != raw.size())
        return -1;
    out->rgb.resize(rowBytes * out->height);
    for (int y = 0; y < out->height; y++) {
        if (raw[y * (rowBytes + 1)] != 0)
            return -1;
        memcpy(&out->rgb[y * rowBytes], &raw[y * (rowBytes + 1) + 1], rowBytes);
    }
    return 0;
}

class ReviewTools : public WorldTest {
protected:
    char here[4096];
    std::string build;

    void SetUp() override {
        WorldTest::SetUp();
        build = buildDir();
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        if (build[0] != '/')
            build = std::string(here) + "/" + build;
        enterTempDir();
        // the block images the tools draw with, to compare against
        ASSERT_EQ(chdir(build.c_str()), 0);
        openArchives();
        screen = SDL_CreateRGBSurface(0, 320, 240, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        gfxInitColors();
        initBlocks();
        ASSERT_EQ(chdir(tmpDir.c_str()), 0);
    }

    void TearDown() override {
        freeBlocks();
        SDL_FreeSurface(screen);
        screen = nullptr;
        closeArchives();
        WorldTest::TearDown();
    }

    int tool(const std::string &args) {
        std::string cmd = "'" + build + "/tools/" + args + " > out.txt 2>&1";
        return system(cmd.c_str());
    }

    // The opaque pixels of block image n, drawn at zoom z with its top-left at (x, y), are
    // those of the picture (pixels within `skip` rows of the top are not compared).
    void expectImage(const Picture &p, int n, int x, int y, int z, int skip, const char *what) {
        SDL_Surface *img = SDL_ConvertSurfaceFormat(blocks[n], SDL_PIXELFORMAT_RGB888, 0);
        ASSERT_NE(img, nullptr);
        Uint32 key = 0;
        int keyed = SDL_GetColorKey(blocks[n], &key) == 0;
        Uint8 kr = 0, kg = 0, kb = 0;
        if (keyed)
            SDL_GetRGB(key, blocks[n]->format, &kr, &kg, &kb);
        int compared = 0, equal = 0;
        for (int py = skip; py < 16; py++)
            for (int px = 0; px < 16; px++) {
                Uint32 c = ((Uint32 *)((Uint8 *)img->pixels + py * img->pitch))[px] & 0xFFFFFF;
                if (keyed && c == ((Uint32)kr << 16 | kg << 8 | kb))
                    continue;
                compared++;
                equal += p.pixel(x + px * z, y + py * z) == c;
            }
        SDL_FreeSurface(img);
        EXPECT_GT(compared, 20) << what;
        EXPECT_EQ(equal, compared) << what;
    }
};

TEST_F(ReviewTools, LevelshotDrawsTheLevelWithItsMonstersStartAndRuler) {
    // 24 columns: the start at column 1, a blob at column 12 on the ground, the end at 22
    writeFile("course.bin", levelBytes({"........................",
                                        ".S..........a.........|.",
                                        "########################"}));
    ASSERT_EQ(tool("levelshot' --data '" + build + "' course.bin shot.png"), 0);
    Picture p;
    ASSERT_EQ(readPng("shot.png", &p), 0);
    EXPECT_EQ(p.width, 24 * 16);
    EXPECT_EQ(p.height, 240 + 12);
    expectImage(p, 21, 5 * 16, 14 * 16, 1, 0, "the ground");
    expectImage(p, 9, 12 * 16, 13 * 16, 1, 0, "the blob where it starts");
    expectImage(p, 24, 16, 13 * 16, 1, 0, "the hero standing at the start");
    // the start frame around the hero: light yellow two pixels outside its cell
    EXPECT_EQ(p.pixel(16 - 2, 13 * 16 + 8), 0xFFFF00u);
    // the ruler: a tall white tick at column 10, none between the fives
    EXPECT_EQ(p.pixel(10 * 16, 240 + 11), 0xFFFFFFu);
    EXPECT_EQ(p.pixel(11 * 16, 240 + 11), 0x000000u);
}

TEST_F(ReviewTools, LevelshotRefusesWhatIsNoLevel) {
    EXPECT_NE(tool("levelshot' --data '" + build + "' missing.bin shot.png"), 0);
    EXPECT_NE(tool("levelshot' --data '" + build + "' only-one-argument"), 0);
    struct stat st;
    EXPECT_NE(stat("shot.png", &st), 0);
}

TEST_F(ReviewTools, ContactSheetShowsEveryCellAtFourTimesByItsNumber) {
    ASSERT_EQ(tool("contactsheet' --data '" + build + "' sheet.png"), 0);
    Picture p;
    ASSERT_EQ(readPng("sheet.png", &p), 0);
    EXPECT_GE(p.width, 20 * 65);
    // cell n sits at (8 + (n mod 20) x 65, 40 + (n div 20) x 65); its number covers the top
    // rows of the cell
    for (int n : {9, 21, 108, 192, 279}) {
        SCOPED_TRACE(n);
        expectImage(p, n, 8 + (n % 20) * 65, 40 + (n / 20) * 65, 4, 3, "a cell of the sheet");
    }
}

}  // namespace
