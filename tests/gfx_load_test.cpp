// gfx_load_test.cpp -- where pictures come from, the archive log, and the fatal loader messages
#include <gtest/gtest.h>

#include "gfx_sdl2.h"
#include "gfx_testkit.h"
#include "main.h"
#include "winqva.h"

using namespace gfxkit;

// Each channel is 0 or 255, the two ends of its range, so these colours survive the trip through
// 16-bit pixels and can be compared for exact equality.
static const RGB kRed{255, 0, 0};
static const RGB kBlue{0, 0, 255};

// Each case runs in its own empty folder with a 16-bit game surface.
class GfxLoad : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        // The folder comes before everything else because the loader, the log and the archive all
        // use relative paths. A fatal assertion in SetUp skips the test body, so no case writes
        // its files anywhere else.
        dir = enterTempDir();
        ASSERT_FALSE(dir.empty());
        screen = SDL_CreateRGBSurface(0, 320, 240, 16, 0, 0, 0, 0);
        gfxInitColors();
    }
    void TearDown() override {
        closeArchives();
        SDL_FreeSurface(screen);
        screen = nullptr;
    }
    // data/gfx.qva holding the given files of the current folder, written by the game's packer.
    void packArchive(const std::vector<std::string> &files) {
        // The packer is taken from the build tree named by the environment, so a run without
        // ZEBLON_BUILD_DIR fails here. The mkdir must succeed too, which limits a case to one
        // call.
        const char *build = getenv("ZEBLON_BUILD_DIR");
        ASSERT_NE(build, nullptr);
        ASSERT_EQ(mkdir("data", 0755), 0);
        std::string command = std::string("'") + build + "/tools/qvapack' data/gfx.qva";
        for (const std::string &f : files) command += " " + f;
        ASSERT_EQ(system(command.c_str()), 0) << command;
        // With the loose originals gone, a later load of these names can be served only by the
        // archive. A case that wants a loose override has to write it after this call.
        for (const std::string &f : files) unlink(f.c_str());
        openArchives();
    }
};

TEST_F(GfxLoad, LooseFileIsUsedAndNotLogged) {
    ASSERT_TRUE(writeFile("title.bmp", solidBmp(4, 3, kRed)));
    SDL_Surface *image = loadGFX("title", 1, 255, 0, 255);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w, 4);
    EXPECT_EQ(pixelRGB(image, 0, 0), kRed);
    EXPECT_EQ(readFile("zeblon.log"), "<missing>");
    freeSurface(image);
}

TEST_F(GfxLoad, ArchiveImagesAreLoggedEveryTimeAndLooseFilesWin) {
    ASSERT_TRUE(writeFile("title.bmp", solidBmp(2, 2, kBlue)));
    ASSERT_TRUE(writeFile("back.bmp", solidBmp(5, 1, kBlue)));
    packArchive({"title.bmp", "back.bmp"});
    ASSERT_TRUE(writeFile("title.bmp", solidBmp(3, 3, kRed)));  // loose override of the archived one

    SDL_Surface *title = loadGFX("title", 1, 255, 0, 255);
    SDL_Surface *back = loadGFX("back", 0, 0, 0, 0);
    // The same name is loaded twice on purpose: two "back" lines in the log show that the second
    // load is recorded like the first. The loose title adds no line.
    SDL_Surface *backAgain = loadGFX("back", 0, 0, 0, 0);
    EXPECT_EQ(title->w, 3);
    EXPECT_EQ(pixelRGB(title, 0, 0), kRed);
    EXPECT_EQ(back->w, 5);
    EXPECT_EQ(pixelRGB(back, 4, 0), kBlue);
    EXPECT_EQ(readFile("zeblon.log"), "back\nback\n");
    freeSurface(title);
    freeSurface(back);
    freeSurface(backAgain);
}

TEST_F(GfxLoad, MissingImageIsFatalAndStillLogged) {
    // A fatal stop ends the process, so the call goes through runChild and is judged by exit code
    // and output. The log stays in the folder, where the test can read it afterwards.
    ChildResult r = runChild([] { loadGFX("font", 0, 0, 0, 0); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "Error loading gfx file: font\n");
    EXPECT_EQ(readFile("zeblon.log"), "font\nError loading gfx file: font\n");  // the name, then the fatal line
}

TEST_F(GfxLoad, ImageMissingFromAnOpenArchiveIsFatal) {
    ASSERT_TRUE(writeFile("back.bmp", solidBmp(1, 1, kBlue)));
    packArchive({"back.bmp"});
    // The archive holds "back", which is a prefix of the name asked for, so a lookup that compared
    // only the beginning would wrongly succeed.
    ChildResult r = runChild([] { loadGFX("back2", 0, 0, 0, 0); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "Error loading gfx file: back2\n");
}

TEST_F(GfxLoad, UndecodableBytesAreSavedThenFatal) {
    // The valid file is 102 bytes long: 54 of headers and 4 rows of 12. Keeping 20 bytes cuts it
    // inside the headers, while the other case fails at its signature.
    std::vector<unsigned char> good = solidBmp(4, 4, kRed);
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"not a bitmap", std::vector<unsigned char>{'G', 'I', 'F', '8', '9', 'a', 0, 1, 2, 3}},
        {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 20)},
    };
    for (const Case &c : cases) {
        // Removes the dump of the previous case, so the comparison below can only pass on bytes
        // saved by this load.
        unlink("fuu.xxx");
        ASSERT_TRUE(writeFile("broken.bmp", c.bytes));
        ChildResult r = runChild([] { loadGFX("broken", 1, 255, 0, 255); });
        EXPECT_EQ(r.exitCode, 1) << c.what;
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test. The rest of the message is the library's own wording, so only its presence is
        // checked.
        EXPECT_EQ(r.output.rfind("Unable to load bitmap: ", 0), 0u) << c.what << ": " << r.output;
        EXPECT_GT(r.output.size(), strlen("Unable to load bitmap: \n")) << "the platform's reason";
        EXPECT_EQ(readFile("fuu.xxx"), std::string(c.bytes.begin(), c.bytes.end())) << c.what;
    }
}

TEST_F(GfxLoad, UndecodableMemoryIsFatalToo) {
    // Static storage lets the lambda name the array without capturing it.
    static const unsigned char junk[] = {'B', 'M', 1, 2, 3};
    ChildResult r = runChild([] { loadGFXFromMemory(junk, sizeof junk, 0, 0, 0, 0); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output.rfind("Unable to load bitmap: ", 0), 0u) << r.output;
    EXPECT_EQ(readFile("fuu.xxx"), std::string((const char *)junk, sizeof junk));
}

// Header fields of a picture, patched into a valid 24-bit file.
static void putLE32(std::vector<unsigned char> &b, size_t at, long long v) {
    // The four bytes must lie inside the buffer, so a field can be patched but the file never
    // grows.
    ASSERT_LE(at + 4, b.size());
    unsigned char *p = b.data() + at;
    // Going through an unsigned type makes the shift well defined for negative values and keeps
    // their two's complement bytes: -2000000000 is stored as 00 6C CA 88.
    for (int i = 0; i < 4; i++) p[i] = (unsigned char)((unsigned long long)v >> (8 * i));
}

TEST_F(GfxLoad, OversizedOrShortPicturesAreRefusedBeforeAnyPixelMemoryIsTaken) {
    // Each of these would make the platform's reader allocate what the header claims (up to
    // gigabytes) before finding the file too short; the reason shows our check refused it.
    std::vector<unsigned char> good = solidBmp(4, 4, kRed);
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        const char *reason;
    };
    std::vector<Case> cases;
    std::vector<unsigned char> b = good;
    // Offset 18 is the width. A row of 70000 pixels takes 210000 bytes, and 4 rows make 840000.
    // Offset 22, patched below, is the height.
    putLE32(b, 18, 70000);
    cases.push_back({"wide", b, "pixel rows need 840000 bytes from offset 54 but the file has 102"});
    // Starting again from the valid file keeps the patches of one case out of the next.
    b = good;
    putLE32(b, 22, 4097);
    cases.push_back({"tall", b, "pixel rows need 49164 bytes from offset 54 but the file has 102"});
    b = good;
    // A negative height means rows stored top down, and the message reports its absolute value.
    // The memory bound counts 4 bytes a pixel: 4 x 2000000000 x 4 is 32000000000.
    putLE32(b, 22, -2000000000);
    cases.push_back({"tall, stored top down", b,
                     "picture of 4 x 2000000000 pixels needs 32000000000 bytes, above the 67108864-byte limit"});
    b = good;
    putLE32(b, 18, 0x7fffffff);  // the widest and tallest a header can say: no product overflows
    putLE32(b, 22, 0x7fffffff);
    cases.push_back({"both sides 2^31 - 1", b,
                     "picture of 2147483647 x 2147483647 pixels needs 18446744056529682436 bytes, above the 67108864-byte limit"});
    b = good;
    b[28] = 0xff;  // 255 bits per pixel
    // A row is 4096 x 255 bits, or 130560 bytes, so the 4 rows need 522240.
    putLE32(b, 18, 4096);
    cases.push_back({"row", b, "pixel rows need 522240 bytes from offset 54 but the file has 102"});
    b = good;
    putLE32(b, 30, 1);  // run-length coded: a few bytes can claim any size, the memory bound holds
    putLE32(b, 18, 8192);
    // The limit is exactly 8192 x 2048 x 4 bytes, so 2049 rows exceed it by one row of 32768.
    putLE32(b, 22, 2049);
    cases.push_back({"run-length, one row above 64 MiB", b,
                     "picture of 8192 x 2049 pixels needs 67141632 bytes, above the 67108864-byte limit"});
    b = good;
    // At 4 bytes a pixel this is exactly 67108864, which the memory bound still admits. The
    // refusal therefore comes from the file length, counted at 3 bytes a pixel.
    putLE32(b, 18, 4096);
    putLE32(b, 22, 4096);
    cases.push_back({"data", b,
                     "pixel rows need 50331648 bytes from offset 54 but the file has 102"});
    b = good;
    putLE32(b, 30, 1);  // run-length coded, pixel data past the end
    // Offset 10 says where the pixel data begins.
    putLE32(b, 10, 5000);
    cases.push_back({"run-length", b, "pixel data at offset 5000 is beyond the file's 102 bytes"});
    b = good;
    b.resize(30);
    cases.push_back({"cut", b, "header cut short at 30 bytes"});
    for (const Case &c : cases) {
        ASSERT_TRUE(writeFile("huge.bmp", c.bytes));
        ChildResult r = runChild([] { loadGFX("huge", 1, 255, 0, 255); });
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_EQ(r.output, std::string("Unable to load bitmap: ") + c.reason + "\n") << c.what;
        // A refused picture is saved as well. No two cases have the same bytes, so a dump left by
        // an earlier one would not match.
        EXPECT_EQ(readFile("fuu.xxx"), std::string(c.bytes.begin(), c.bytes.end())) << c.what;
    }
    // Any shape within the memory bound loads: a 5000 x 1 strip, a 1 x 5000 column.
    for (int wide : {1, 0}) {
        // Both shapes need only 20000 bytes in memory, although one side is longer than the 4097
        // refused above, so the bound is on the area and not on a side.
        int w = wide ? 5000 : 1, h = wide ? 1 : 5000;
        ASSERT_TRUE(writeFile("shape.bmp", solidBmp(w, h, kBlue)));
        SDL_Surface *shape = loadGFX("shape", 0, 0, 0, 0);
        ASSERT_NE(shape, nullptr) << w << " x " << h;
        EXPECT_EQ(shape->w, w);
        EXPECT_EQ(shape->h, h);
        // The far corner is the last pixel of the strip or column, so the picture must have been
        // decoded to its end.
        EXPECT_EQ(pixelRGB(shape, w - 1, h - 1), kBlue);
        freeSurface(shape);
    }
}
