// imgbuild_test.cpp -- the picture builder: its BMPs decode through SDL with the exact size
// and pixels, its errors name the line, and the shipped pictures fit what the game expects.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "i18n.h"
#include "sound.h"
#include "imgkit.h"

#include <map>

namespace {

std::string buildDir() { const char *d = getenv("ZEBLON_BUILD_DIR"); return d ? d : "."; }

// Every folder made by tempDir, removed when the test program ends.
std::vector<std::string> madeDirs;
void removeMadeDirs() {
    for (const std::string &d : madeDirs)
        if (system(("rm -rf '" + d + "'").c_str()) != 0) fprintf(stderr, "cannot remove %s\n", d.c_str());
}

// A fresh folder per test; the test process is its own, so it may chdir there.
std::string tempDir() {
    char templ[] = "/tmp/imgbuild-test-XXXXXX";
    const char *d = mkdtemp(templ);
    EXPECT_NE(d, nullptr);
    if (!d) return "/tmp";
    if (madeDirs.empty()) atexit(removeMadeDirs);
    madeDirs.push_back(d);
    return d;
}

void writeText(const std::string &path, const std::string &text) {
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fputs(text.c_str(), fp);
    fclose(fp);
}

// Runs the built tool; returns its exit status and puts what it printed into `out`.
int runTool(const std::string &dir, const std::string &pic, std::string &out) {
    std::string cmd = buildDir() + "/tools/imgbuild " + dir + "/pal.txt " + dir + "/" + pic + " " + dir +
                      "/out.bmp 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    out.clear();
    while (fgets(buf, sizeof buf, p)) out += buf;
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

const char *kPalette =
    "# test palette\n"
    ".  255 0 255 transparent\n"
    "k  0 0 0 black\n"
    "w  255 255 255 white\n"
    "r  200 10 20 red\n"
    "1  58 54 72 shadow\n"
    "Y  255 238 156 light yellow\n";

// Pictures are read back as 0xRRGGBB through SDL's own BMP decoder, as the game reads them.
SDL_Surface *toRgb(SDL_Surface *s) {
    if (!s) return nullptr;
    SDL_Surface *c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(s);
    return c;
}

Uint32 rgbAt(SDL_Surface *c, int x, int y) { return ((Uint32 *)((Uint8 *)c->pixels + y * c->pitch))[x] & 0xffffff; }

SDL_Surface *loadBmp(const std::string &path) { return toRgb(SDL_LoadBMP(path.c_str())); }

TEST(ImgBuild, PictureDecodesWithExactSizeAndPixels) {
    std::string dir = tempDir();
    writeText(dir + "/pal.txt", kPalette);
    // 5 x 3 (odd width: every row is padded to four bytes), a red row, and one white pixel
    // from an inline grid at (2, 1) whose '.' leaves the black fill alone.
    writeText(dir + "/p.pic",
              "size 5 3\n"
              "fill k\n"
              "rect r 0 0 5 1\n"
              "grid 1 2 1\n"
              ".w\n"
              "end\n");
    std::string out;
    ASSERT_EQ(runTool(dir, "p.pic", out), 0) << out;
    SDL_Surface *s = loadBmp(dir + "/out.bmp");
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_EQ(s->w, 5);
    EXPECT_EQ(s->h, 3);
    SDL_Surface *raw = SDL_LoadBMP((dir + "/out.bmp").c_str());
    ASSERT_NE(raw, nullptr);
    ASSERT_NE(raw->format->palette, nullptr);
    // palette index 0 is magenta, so the game's colour key finds it first
    SDL_Color c0 = raw->format->palette->colors[0];
    EXPECT_EQ(c0.r, 255); EXPECT_EQ(c0.g, 0); EXPECT_EQ(c0.b, 255);
    SDL_FreeSurface(raw);
    const Uint32 expect[3][5] = {
        {0xc80a14, 0xc80a14, 0xc80a14, 0xc80a14, 0xc80a14},
        {0, 0, 0, 0xffffff, 0},
        {0, 0, 0, 0, 0},
    };
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(rgbAt(s, x, y), expect[y][x]) << "pixel " << x << "," << y;
    SDL_FreeSurface(s);
}

TEST(ImgBuild, TwentyFourBitWriterDecodesToTheSamePixels) {
    imgkit::Palette pal;
    imgkit::Failure f;
    std::vector<std::string> lines = {". 255 0 255", "a 1 2 3", "b 250 128 7"};
    ASSERT_TRUE(imgkit::parsePalette(lines, "pal", pal, f)) << f.text;
    imgkit::Image img(3, 2);
    img.set(0, 0, 1); img.set(1, 0, 2); img.set(2, 1, 1);   // (2, 0) and others stay magenta
    for (int bits : {8, 24}) {
        std::vector<unsigned char> bytes = imgkit::encodeBmp(img, pal, bits);
        SDL_Surface *raw = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), (int)bytes.size()), 1);
        ASSERT_NE(raw, nullptr) << SDL_GetError();
        EXPECT_EQ(raw->format->BitsPerPixel, bits);
        SDL_Surface *s = toRgb(raw);
        EXPECT_EQ(rgbAt(s, 0, 0), 0x010203u);
        EXPECT_EQ(rgbAt(s, 1, 0), 0xfa8007u);
        EXPECT_EQ(rgbAt(s, 2, 0), 0xff00ffu);
        EXPECT_EQ(rgbAt(s, 2, 1), 0x010203u);
        SDL_FreeSurface(s);
    }
}

struct BadPalette {
    const char *text;
    const char *expect;   // the start of the message, with the line number
};

TEST(ImgBuild, PaletteErrorsNameTheLine) {
    const BadPalette cases[] = {
        {". 255 0 255\nk 0 0\n", "pal.txt:2: expected KEY RED GREEN BLUE"},
        {". 255 0 255\n\n# note\nk 0 0 256 black\n", "pal.txt:4: colour value \"256\""},
        {". 255 0 255\nk 0 x 0\n", "pal.txt:2: colour value \"x\""},
        {". 255 0 255\nk 0 0 0\nk 9 9 9\n", "pal.txt:3: key 'k' defined twice"},
        {". 255 0 255\nm 255 0 255 pink\n", "pal.txt:2: magenta 255 0 255 is reserved"},
        {". 0 0 0\n", "pal.txt:1: key '.' is the transparent colour"},
        {"kk 1 2 3\n", "pal.txt:1: key \"kk\" must be one printable character"},
        {"k 1 2 3\n", "pal.txt: no transparent key '.'"},
    };
    for (const BadPalette &c : cases) {
        std::vector<std::string> lines;
        std::string t = c.text;
        size_t at = 0, nl;
        while ((nl = t.find('\n', at)) != std::string::npos) { lines.push_back(t.substr(at, nl - at)); at = nl + 1; }
        imgkit::Palette pal;
        imgkit::Failure f;
        EXPECT_FALSE(imgkit::parsePalette(lines, "pal.txt", pal, f)) << c.text;
        EXPECT_EQ(f.text.rfind(c.expect, 0), 0u) << "got: " << f.text;
    }
}

struct BadSource {
    const char *cells;     // written as cells.txt
    const char *pic;       // written as p.pic
    const char *expect;    // part of the message
};

TEST(ImgBuild, SourceErrorsNameFileAndLine) {
    const BadSource cases[] = {
        {"cell 1\nkk\nk\n", "size 2 2\ncells 2 cells.txt\n", "cells.txt:3: grid row has 1 characters, expected 2"},
        {"cell 1\nkq\nkk\n", "size 2 2\ncells 2 cells.txt\n", "cells.txt:2: unknown palette key 'q'"},
        {"cell 0 = mirror 0\n", "size 2 2\ncells 2 cells.txt\n", "cells.txt:1: cell 0 refers to itself"},
        {"cell 0 = copy 3\n", "size 2 2\ncells 2 cells.txt\n", "cells.txt:1: cell 3 is not defined"},
        {"cell 0\nkk\nkk\ncell 0 = copy 0\n", "size 2 2\ncells 2 cells.txt\n", "cells.txt:4: cell 0 already defined"},
        {"cell 4\nkk\nkk\n", "size 4 2\ncells 2 cells.txt\n", "cells.txt:1: cell 4 lies outside the 2 cells"},
        {"cell 0\nkk\nkk\n", "size 4 2\ncells 2 cells.txt\nrequire 0-1\n", "p.pic:3: cell 1 is required"},
        {"", "size 30 4\nhills k 2 1 7\n", "p.pic:2: period 7 does not divide the width 30"},
        {"", "size 3 3\n\nblur 2\n", "p.pic:3: unknown command \"blur\""},
        {"", "fill k\n", "p.pic:1: \"size W H\" must come first"},
        {"", "size 2 2\npicture p.pic 0 0\n", "p.pic:2: pictures nested too deep"},
    };
    for (const BadSource &c : cases) {
        std::string dir = tempDir();
        writeText(dir + "/pal.txt", kPalette);
        writeText(dir + "/cells.txt", c.cells);
        writeText(dir + "/p.pic", c.pic);
        std::string out;
        EXPECT_EQ(runTool(dir, "p.pic", out), 1) << c.pic;
        EXPECT_NE(out.find(c.expect), std::string::npos) << "expected \"" << c.expect << "\", got: " << out;
        EXPECT_NE(access((dir + "/out.bmp").c_str(), F_OK), 0) << "no picture is written after an error";
    }
}

TEST(ImgBuild, DerivedCellsMirrorRecolourAndLayer) {
    std::string dir = tempDir();
    writeText(dir + "/pal.txt", kPalette);
    writeText(dir + "/cells.txt",
              "cell 0  # a red pixel top left\n"
              "r.\n"
              "..\n"
              "cell 1 = mirror 0\n"
              "cell 2 = recolor 1 rw\n"
              "cell 3 = over 0 2\n");
    writeText(dir + "/p.pic", "size 8 2\ncells 2 cells.txt\nrequire 0-3\n");
    std::string out;
    ASSERT_EQ(runTool(dir, "p.pic", out), 0) << out;
    SDL_Surface *s = loadBmp(dir + "/out.bmp");
    ASSERT_NE(s, nullptr);
    const Uint32 R = 0xc80a14, W = 0xffffff, M = 0xff00ff;
    const Uint32 row0[8] = {R, M, M, R, M, W, R, W};
    for (int x = 0; x < 8; x++) EXPECT_EQ(rgbAt(s, x, 0), row0[x]) << "x " << x;
    for (int x = 0; x < 8; x++) EXPECT_EQ(rgbAt(s, x, 1), M);
    SDL_FreeSurface(s);
}

// "fade" blends whatever is drawn into one key, row by row: above its first row nothing
// changes, from its last row on everything is the key, and in between the share of the key
// grows while the pixels it spares keep their own colours.
TEST(ImgBuild, FadeSinksTheDrawingIntoOneKeyRowByRow) {
    std::string dir = tempDir();
    writeText(dir + "/pal.txt", kPalette);
    writeText(dir + "/p.pic", "size 8 12\nfill r\nrect w 0 0 4 12\nfade k 2 10\n");
    std::string out;
    ASSERT_EQ(runTool(dir, "p.pic", out), 0) << out;
    SDL_Surface *s = loadBmp(dir + "/out.bmp");
    ASSERT_NE(s, nullptr);
    const Uint32 R = 0xc80a14, W = 0xffffff, K = 0;
    int dark[12] = {0};
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 8; x++) {
            Uint32 c = rgbAt(s, x, y), own = x < 4 ? W : R;
            if (c == K) {
                dark[y]++;
            } else {
                EXPECT_EQ(c, own) << "a spared pixel keeps its colour, " << x << "," << y;
            }
        }
    EXPECT_EQ(dark[0] + dark[1], 0);
    EXPECT_EQ(dark[10] + dark[11], 16);
    // the dither matrix repeats every four rows: compare the two blocks of four in between
    int upper = dark[2] + dark[3] + dark[4] + dark[5], lower = dark[6] + dark[7] + dark[8] + dark[9];
    EXPECT_GT(upper, 0);
    EXPECT_GT(lower, upper);
    EXPECT_LT(lower, 32);
    SDL_FreeSurface(s);
    EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

// ---- the shipped pictures ----

struct Shipped {
    const char *name;
    int w, h;        // 0 = any
    bool opaque;     // drawn without a colour key: no magenta at all
};

TEST(ShippedPictures, CatalogueSizes) {
    const Shipped pics[] = {
        {"font", 128, 48, false},   {"fontbig", 256, 96, false}, {"blocks", 320, 224, false},
        {"boss", 224, 64, false},   {"back", 320, 240, true},    {"back2", 320, 240, true},
        {"back3", 320, 240, true},  {"back4", 320, 240, true},   {"storya", 320, 200, false},
        {"storyb", 320, 200, false}, {"storyc", 320, 200, false}, {"title", 0, 0, false},
        {"poop", 0, 0, false},      {"time2go", 0, 0, false},    {"ok", 0, 0, false},
        {"no", 0, 0, false},        {"qv-zorm", 0, 0, false},    {"qv-logo", 0, 0, false},
    };
    for (const Shipped &p : pics) {
        SDL_Surface *s = loadBmp(buildDir() + "/gfx/" + p.name + ".bmp");
        ASSERT_NE(s, nullptr) << p.name << ": " << SDL_GetError();
        if (p.w) { EXPECT_EQ(s->w, p.w) << p.name; EXPECT_EQ(s->h, p.h) << p.name; }
        EXPECT_LE(s->w, 320) << p.name;
        EXPECT_LE(s->h, 240) << p.name;
        if (p.opaque) {
            int magenta = 0;
            for (int y = 0; y < s->h; y++)
                for (int x = 0; x < s->w; x++) magenta += rgbAt(s, x, y) == 0xff00ff;
            EXPECT_EQ(magenta, 0) << p.name << " is opaque but has magenta pixels";
        }
        SDL_FreeSurface(s);
    }
    // The logo slides in two pixels a frame from x 360 and must stop exactly on its place.
    SDL_Surface *logo = loadBmp(buildDir() + "/gfx/qv-logo.bmp");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(((320 - logo->w) / 2) % 2, 0);
    SDL_FreeSurface(logo);
}

bool cellHasInk(SDL_Surface *s, int cx, int cy, int size) {
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            if (rgbAt(s, cx + x, cy + y) != 0xff00ff) return true;
    return false;
}

TEST(ShippedPictures, FontsDrawEveryCharacterOfTheTexts) {
    std::string chars = "ZEBLON V1.10 0123456789 ........ -";   // version line, numbers, name entry
    for (int k = 0; k < kLanguages * kTextsPerLanguage; k++)
        if (translation[k]) chars += translation[k];
    for (int m = 0; m < 10; m++)                                // the options page's music titles
        if (getMusicTitle(m)) chars += getMusicTitle(m);
    for (const char *name : {"font", "fontbig"}) {
        SDL_Surface *s = loadBmp(buildDir() + "/gfx/" + name + ".bmp");
        ASSERT_NE(s, nullptr);
        int cell = s->w / 16;
        for (unsigned char ch : chars) {
            if (ch == ' ' || ch == '%') continue;   // '%' only forms "%02d" and "%s"
            ASSERT_GE(ch, 33) << name;
            int g = ch - 32;
            ASSERT_LT(g, (s->w / cell) * (s->h / cell)) << name << " has no cell for '" << ch << "'";
            EXPECT_TRUE(cellHasInk(s, (g % 16) * cell, (g / 16) * cell, cell)) << name << " draws nothing for '" << ch << "'";
        }
        EXPECT_FALSE(cellHasInk(s, 0, 0, cell)) << name << ": the space must be empty";
        SDL_FreeSurface(s);
    }
}

TEST(ShippedPictures, EveryCellTheGameDrawsHasAPicture) {
    // actor frames, items, effect frames and every solid block
    const int ranges[][2] = {
        {1, 28}, {33, 37}, {40, 44}, {53, 58}, {63, 83}, {86, 91}, {95, 96}, {100, 105}, {108, 108},
        {110, 111}, {115, 116}, {120, 126}, {130, 146}, {151, 169}, {171, 187}, {191, 203}, {206, 229},
        {231, 239}, {241, 249}, {251, 256}, {260, 266}, {272, 279},
    };
    SDL_Surface *s = loadBmp(buildDir() + "/gfx/blocks.bmp");
    ASSERT_NE(s, nullptr);
    for (auto &r : ranges)
        for (int n = r[0]; n <= r[1]; n++)
            EXPECT_TRUE(cellHasInk(s, (n % 20) * 16, (n / 20) * 16, 16)) << "cell " << n << " is empty";
    SDL_FreeSurface(s);
}

// The top of the water in a column of the wave strip (row 8, x 0 to 31).
int waveTop(SDL_Surface *s, int x) {
    for (int y = 128; y < 144; y++)
        if (rgbAt(s, x, y) != 0xff00ff) return y;
    return 144;
}

TEST(ShippedPictures, WaveStripAndBackgroundsRepeatWithoutASeam) {
    SDL_Surface *s = loadBmp(buildDir() + "/gfx/blocks.bmp");
    ASSERT_NE(s, nullptr);
    // the strip is cut at any offset and its ends are joined: neighbours differ by one pixel at most
    for (int x = 0; x < 32; x++) EXPECT_LE(abs(waveTop(s, x) - waveTop(s, (x + 1) % 32)), 1) << "x " << x;
    SDL_FreeSurface(s);
    for (const char *name : {"back", "back2", "back3", "back4"}) {
        SDL_Surface *b = loadBmp(buildDir() + "/gfx/" + name + ".bmp");
        ASSERT_NE(b, nullptr);
        // the step from the last column to the first is no bigger than the steps inside
        auto step = [&](int x0, int x1) {
            int n = 0;
            for (int y = 0; y < b->h; y++) n += rgbAt(b, x0, y) != rgbAt(b, x1, y);
            return n;
        };
        int worst = 0;
        for (int x = 0; x + 1 < b->w; x++) worst = std::max(worst, step(x, x + 1));
        EXPECT_LE(step(b->w - 1, 0), worst) << name << ": its left and right edges do not meet";
        SDL_FreeSurface(b);
    }
}

// Readability of the worlds: a hole in the ground shows the lowest rows of the backdrop, so
// they must read as a drop (dark, darkening downwards), and the water the hero swims in must
// stand out from every backdrop: no backdrop pixel has the colour of the open water cell.
TEST(ShippedPictures, BackdropsSinkIntoTheDarkAndNeverShowThePlayfieldWater) {
    SDL_Surface *sheet = loadBmp(buildDir() + "/gfx/blocks.bmp");
    ASSERT_NE(sheet, nullptr);
    std::map<Uint32, int> count;   // the water's own tint is the commonest colour of its cell
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) count[rgbAt(sheet, (162 % 20) * 16 + x, (162 / 20) * 16 + y)]++;
    SDL_FreeSurface(sheet);
    Uint32 tint = 0;
    for (auto &c : count)
        if (c.second > count[tint]) tint = c.first;
    auto luma = [](Uint32 c) { return (299 * (c >> 16) + 587 * ((c >> 8) & 255) + 114 * (c & 255)) / 1000; };
    for (const char *name : {"back", "back2", "back3", "back4"}) {
        SDL_Surface *b = loadBmp(buildDir() + "/gfx/" + name + ".bmp");
        ASSERT_NE(b, nullptr);
        auto rows = [&](int y0, int y1) {
            long sum = 0;
            for (int y = y0; y < y1; y++)
                for (int x = 0; x < b->w; x++) sum += luma(rgbAt(b, x, y));
            return sum / ((y1 - y0) * b->w);
        };
        long ground = rows(176, 192), low = rows(208, 224), bottom = rows(232, 240);
        EXPECT_LT(bottom, 40) << name << ": the lowest rows must be nearly black";
        EXPECT_LT(bottom, low) << name;
        EXPECT_LT(low, ground) << name << ": the backdrop must darken towards the bottom";
        EXPECT_LT(ground, 90) << name << ": the backdrop at the ground's height is too bright";
        int same = 0;
        for (int y = 0; y < b->h; y++)
            for (int x = 0; x < b->w; x++) same += rgbAt(b, x, y) == tint;
        EXPECT_EQ(same, 0) << name << " uses the tint of the playfield water";
        SDL_FreeSurface(b);
    }
}

}  // namespace
