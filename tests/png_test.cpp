// png_test.cpp -- the PNGs our tools write (imgbuild's icons, bmp2png's screenshots) decode to
// exactly the pixels they were made from, and the built icons have the sizes their folders name
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string buildDir() { const char *d = getenv("ZEBLON_BUILD_DIR"); return d ? d : "."; }

// A file that can't be opened gives an empty string, which decode() then reports as "no PNG
// signature", so a picture that was never written fails its test there.
std::string readAll(const std::string &path) {
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

// Each byte goes through unsigned char because plain char may be signed: 0x89 would otherwise
// widen to a negative int and set all the higher bits. The caller makes sure that four bytes exist
// at `at`.
unsigned be32(const std::string &s, size_t at) {
    return (unsigned char)s[at] << 24 | (unsigned char)s[at + 1] << 16 | (unsigned char)s[at + 2] << 8 |
           (unsigned char)s[at + 3];
}

// What a PNG of ours holds: 8-bit paletted or RGB, no interlace, filter 0 on every row.
struct Png {
    int w = 0, h = 0, colourType = -1;
    std::vector<unsigned char> palette, alpha;  // PLTE (RGB triples) and tRNS
    std::vector<unsigned char> rows;            // the unfiltered pixels, row after row
    unsigned rgb(int x, int y) const {          // 0xRRGGBB
        if (colourType == 2) {
            const unsigned char *p = &rows[((size_t)y * w + x) * 3];
            return p[0] << 16 | p[1] << 8 | p[2];
        }
        int i = index(x, y);
        return palette[3 * i] << 16 | palette[3 * i + 1] << 8 | palette[3 * i + 2];
    }
    int index(int x, int y) const { return rows[(size_t)y * w + x]; }
    // tRNS may hold fewer entries than the palette, and colours past its end are opaque. Only
    // alpha 0 counts as transparent here. The lookup takes one byte per pixel, so it is meaningful
    // only for paletted pictures (colour type 3).
    bool transparent(int x, int y) const {
        int i = index(x, y);
        return i < (int)alpha.size() && alpha[i] == 0;
    }
};

// Checks the signature and every chunk's CRC; "" when the file is sound, else what is wrong.
std::string decode(const std::string &file, Png &png) {
    if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return "no PNG signature";
    std::string packed;
    bool ended = false;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes is the
    // least that can follow and `at` moves on by 12 + len.
    for (size_t at = 8; at + 12 <= file.size() && !ended;) {
        unsigned len = be32(file, at);
        if (at + 12 + len > file.size()) return "chunk runs past the end";
        std::string type = file.substr(at + 4, 4), data = file.substr(at + 8, len);
        // The CRC covers the type and the data but not the length field, hence the start at at + 4
        // and the 4 + len bytes.
        unsigned crc = crc32(0L, (const Bytef *)&file[at + 4], 4 + len);
        if (crc != be32(file, at + 8 + len)) return "bad CRC in " + type;
        if (type == "IHDR") {
            png.w = (int)be32(data, 0);
            png.h = (int)be32(data, 4);
            png.colourType = (unsigned char)data[9];
            if (data[8] != 8 || data[12] != 0) return "unexpected depth or interlace";
        } else if (type == "PLTE") {
            png.palette.assign(data.begin(), data.end());
        } else if (type == "tRNS") {
            png.alpha.assign(data.begin(), data.end());
        } else if (type == "IDAT") {
            // The IDAT chunks together form one zlib stream that may be split at any byte, so they
            // are joined before inflating.
            packed += data;
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + len;
    }
    if (!ended) return "no IEND";
    // Any other colour type, including the initial -1 when no IHDR was seen, gives 0 channels and
    // is refused below.
    int channels = png.colourType == 3 ? 1 : png.colourType == 2 ? 3 : 0;
    if (!channels || png.w < 1 || png.h < 1) return "unexpected header";
    size_t rowBytes = (size_t)png.w * channels;
    // Every row is preceded by one filter byte: a 12 x 8 paletted picture inflates to 13 * 8 = 104
    // bytes.
    std::vector<unsigned char> raw((rowBytes + 1) * png.h);
    // Goes in as the buffer's capacity and comes back as the bytes written. Too much data makes
    // uncompress fail; too little shows only in the comparison with raw.size().
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, (const Bytef *)packed.data(), packed.size()) != Z_OK || size != raw.size())
        return "pixel data does not inflate to the picture's size";
    for (int y = 0; y < png.h; y++) {
        // With filter 0 the row's bytes are the pixels themselves, so they can be copied without
        // undoing any prediction.
        if (raw[y * (rowBytes + 1)] != 0) return "unexpected row filter";
        png.rows.insert(png.rows.end(), raw.begin() + y * (rowBytes + 1) + 1, raw.begin() + (y + 1) * (rowBytes + 1));
    }
    return "";
}

// Returns the command's exit status, or -1 when the shell did not end by a normal exit. The tool's
// output is discarded.
int run(const std::string &cmd) {
    int st = system((cmd + " > /dev/null 2>&1").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class PngTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/zeblon-png-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }
    void write(const std::string &name, const char *text) {
        FILE *f = fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs(text, f);
        fclose(f);
    }
};

TEST_F(PngTest, ImgBuildWritesEnlargedPalettedPngsWithMagentaTransparent) {
    write("pal.txt", ".  255 0 255 transparent\nk  0 0 0 black\nr  200 10 20 red\nw  255 255 255 white\n");
    // 3 x 2: a transparent pixel, a red row, one white pixel.
    write("p.pic", "size 3 2\nrect r 0 1 3 1\ngrid 1 0 0\n.wk\nend\n");
    // Ends inside an open quote: each use below appends the output's name, the closing quote and
    // the scale.
    std::string tool = buildDir() + "/tools/imgbuild '" + dir + "/pal.txt' '" + dir + "/p.pic' '" + dir;
    ASSERT_EQ(run(tool + "/p.png' 4"), 0);
    Png png;
    ASSERT_EQ(decode(readAll(dir + "/p.png"), png), "");
    ASSERT_EQ(png.colourType, 3);
    ASSERT_EQ(png.w, 12);
    ASSERT_EQ(png.h, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 12; x++) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            if (y < 4 && x < 4) {
                EXPECT_TRUE(png.transparent(x, y));
                continue;
            }
            EXPECT_FALSE(png.transparent(x, y));
            // At scale 4 the lower source row fills y 4-7 in red (200, 10, 20 = 0xc80a14); above
            // it white fills x 4-7 and black x 8-11.
            unsigned want = y >= 4 ? 0xc80a14u : x < 8 ? 0xffffffu : 0x000000u;
            EXPECT_EQ(png.rgb(x, y), want);
        }
    EXPECT_NE(run(tool + "/p.png' 0"), 0) << "a scale below 1 is refused";
    EXPECT_NE(run(tool + "/p.bmp' 2"), 0) << "a scale is only for PNGs";
}

// A screenshot as the game saves it: SDL writes the 16-bit game surface as a 24-bit BMP.
TEST_F(PngTest, Bmp2pngKeepsEveryPixelOfAScreenshotEnlarged) {
    ASSERT_EQ(SDL_Init(0), 0);
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, 5, 3, 16, SDL_PIXELFORMAT_RGB565);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) {
            SDL_Rect r = {x, y, 1, 1};
            // The factors keep each channel within a byte (at most 240, 240 and 255) and give
            // every pixel its own colour, so a shifted or flipped picture shows.
            SDL_FillRect(s, &r, SDL_MapRGB(s->format, (Uint8)(x * 60), (Uint8)(y * 120), (Uint8)(255 - x * 50)));
        }
    ASSERT_EQ(SDL_SaveBMP(s, (dir + "/shot.bmp").c_str()), 0);
    ASSERT_EQ(run(buildDir() + "/tools/bmp2png '" + dir + "/shot.bmp' '" + dir + "/shot.png' 2"), 0);
    Png png;
    ASSERT_EQ(decode(readAll(dir + "/shot.png"), png), "");
    ASSERT_EQ(png.colourType, 2);
    ASSERT_EQ(png.w, 10);
    ASSERT_EQ(png.h, 6);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 10; x++) {
            Uint8 r, g, b;
            // The expected colour is read back from the surface, not computed again, because
            // RGB565 drops low bits: a red of 60 comes back as 57. Pitch counts bytes, so the row
            // is found before the cast to Uint16; halving x and y undoes the scale of 2.
            SDL_GetRGB(((Uint16 *)((Uint8 *)s->pixels + (y / 2) * s->pitch))[x / 2], s->format, &r, &g, &b);
            EXPECT_EQ(png.rgb(x, y), (unsigned)(r << 16 | g << 8 | b)) << x << "," << y;
        }
    SDL_FreeSurface(s);
    SDL_Quit();

    // Starts with the two letters of a BMP file, but what follows is no valid header.
    write("bad.bmp", "BM not really a picture");
    EXPECT_NE(run(buildDir() + "/tools/bmp2png '" + dir + "/bad.bmp' '" + dir + "/bad.png'"), 0);
}

TEST(BuiltIcons, EachSizeIsTheSizeItsFolderNamesWithTransparentCorners) {
    for (int px : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(px);
        std::string path = buildDir() + "/dist/icons/" + std::to_string(px) + "x" + std::to_string(px) +
                           "/org.zeblon.zeblon.png";
        // Fresh for each size, since decode() appends to rows and would leave an earlier icon's
        // pixels in front.
        Png png;
        ASSERT_EQ(decode(readAll(path), png), "") << path;
        EXPECT_EQ(png.w, px);
        EXPECT_EQ(png.h, px);
        EXPECT_TRUE(png.transparent(0, 0) && png.transparent(px - 1, px - 1)) << "the icon is no square block";
        EXPECT_FALSE(png.transparent(px / 2, px / 2)) << "something is drawn in the middle";
    }
}

}  // namespace
