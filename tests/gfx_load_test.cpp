// gfx_load_test.cpp -- where pictures come from, the archive log, and the fatal loader messages
#include <gtest/gtest.h>

#include "gfx_sdl2.h"
#include "gfx_testkit.h"
#include "main.h"
#include "winqva.h"

using namespace gfxkit;

static const RGB kRed{255, 0, 0};
static const RGB kBlue{0, 0, 255};

// Each case runs in its own empty folder with a 16-bit game surface.
class GfxLoad : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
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
        const char *build = getenv("ZEBLON_BUILD_DIR");
        ASSERT_NE(build, nullptr);
        ASSERT_EQ(mkdir("data", 0755), 0);
        std::string command = std::string("'") + build + "/tools/qvapack' data/gfx.qva";
        for (const std::string &f : files) command += " " + f;
        ASSERT_EQ(system(command.c_str()), 0) << command;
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
    ChildResult r = runChild([] { loadGFX("font", 0, 0, 0, 0); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "Error loading gfx file: font\n");
    EXPECT_EQ(readFile("zeblon.log"), "font\n");
}

TEST_F(GfxLoad, ImageMissingFromAnOpenArchiveIsFatal) {
    ASSERT_TRUE(writeFile("back.bmp", solidBmp(1, 1, kBlue)));
    packArchive({"back.bmp"});
    ChildResult r = runChild([] { loadGFX("back2", 0, 0, 0, 0); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "Error loading gfx file: back2\n");
}

TEST_F(GfxLoad, UndecodableBytesAreSavedThenFatal) {
    std::vector<unsigned char> good = solidBmp(4, 4, kRed);
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"not a bitmap", std::vector<unsigned char>{'G', 'I', 'F', '8', '9', 'a', 0, 1, 2, 3}},
        {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 20)},
    };
    for (const Case &c : cases) {
        unlink("fuu.xxx");
        ASSERT_TRUE(writeFile("broken.bmp", c.bytes));
        ChildResult r = runChild([] { loadGFX("broken", 1, 255, 0, 255); });
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_EQ(r.output.rfind("Unable to load bitmap: ", 0), 0u) << c.what << ": " << r.output;
        EXPECT_GT(r.output.size(), strlen("Unable to load bitmap: \n")) << "the platform's reason";
        EXPECT_EQ(readFile("fuu.xxx"), std::string(c.bytes.begin(), c.bytes.end())) << c.what;
    }
}

TEST_F(GfxLoad, UndecodableMemoryIsFatalToo) {
    static const unsigned char junk[] = {'B', 'M', 1, 2, 3};
    ChildResult r = runChild([] { loadGFXFromMemory(junk, sizeof junk, 0, 0, 0, 0); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output.rfind("Unable to load bitmap: ", 0), 0u) << r.output;
    EXPECT_EQ(readFile("fuu.xxx"), std::string((const char *)junk, sizeof junk));
}
