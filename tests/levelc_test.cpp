// levelc_test.cpp -- the level compiler and decompiler: shipped sources, round trips, errors
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "levelmap.h"

// Builds a path under the source tree. An unset or empty ZEBLON_SOURCE_DIR falls back to this
// file's compile-time path, cut before its last "/tests/": /a/b/tests/levelc_test.cpp gives /a/b.
// The fallback therefore needs that folder in the path.
static std::string source(const std::string &rel) {
    const char *d = getenv("ZEBLON_SOURCE_DIR");
    std::string root = d ? d : "";
    if (root.empty()) {
        std::string here = __FILE__;
        root = here.substr(0, here.rfind("/tests/"));
    }
    return root + "/" + rel;
}

// Uses EXPECT because ASSERT can only return from a void function. After a failed read or parse
// the caller still gets whatever the legend holds by then.
static levelmap::Legend legend() {
    std::string text, err;
    levelmap::Legend l;
    EXPECT_EQ(levelmap::readFile(source("assets/maps/legend.txt").c_str(), &text), 0);
    EXPECT_EQ(levelmap::parseLegend(text, &l, &err), 0) << err;
    return l;
}

TEST(LevelCompiler, ShippedSourcesCompileAndRoundTrip) {
    levelmap::Legend l = legend();
    const char *names[] = {"test", "level00", "level01", "level02", "level03", "level34"};
    for (const char *name : names) {
        std::string text, err, back;
        ASSERT_EQ(levelmap::readFile(source(std::string("assets/maps/") + name + ".txt").c_str(), &text), 0);
        std::vector<unsigned char> bin, again;
        ASSERT_EQ(levelmap::compileLevel(text, l, &bin, &err), 0) << name << ": " << err;
        // The header is the column count minus one, low byte first, so level34's 20 columns are
        // stored as 19, 0. With 15 cells a column that file has 2 + 300 bytes.
        size_t columns = bin[0] + 256 * bin[1] + 1;
        EXPECT_EQ(bin.size(), 2 + 15 * columns) << name;
        ASSERT_EQ(levelmap::decompileLevel(bin, l, name, &back), 0);
        ASSERT_EQ(levelmap::compileLevel(back, l, &again, &err), 0) << err;
        EXPECT_EQ(again, bin) << name;
        if (std::string(name) == "level34") {
            EXPECT_EQ(columns, 20u);
        }
    }
}

TEST(LevelCompiler, AnyLevelFileSurvivesDecompiling) {
    levelmap::Legend l = legend();
    // every code 0-255 once, in 18 columns (the last one partly zero)
    std::vector<unsigned char> bin = {17, 0};
    // 18 columns hold 270 cells: the 256 codes, then 14 zeros to fill the last column.
    for (int k = 0; k < 18 * 15; k++)
        bin.push_back((unsigned char)(k < 256 ? k : 0));
    std::string text, err;
    ASSERT_EQ(levelmap::decompileLevel(bin, l, "", &text), 0);
    // A code without a legend character has to come out as a number in braces, or it would be lost
    // in the text. This relies on the legend naming no character for 255.
    EXPECT_NE(text.find("{255}"), std::string::npos);
    std::vector<unsigned char> again;
    ASSERT_EQ(levelmap::compileLevel(text, l, &again, &err), 0) << err;
    EXPECT_EQ(again, bin);
}

TEST(LevelCompiler, ShortAndLongFilesDecompileLikeTheGameReadsThem) {
    levelmap::Legend l = legend();
    std::vector<unsigned char> shortBin = {1, 0, 21, 21};     // two columns announced, two cells
    std::string text, err;
    ASSERT_EQ(levelmap::decompileLevel(shortBin, l, "", &text), 0);
    std::vector<unsigned char> full;
    ASSERT_EQ(levelmap::compileLevel(text, l, &full, &err), 0);
    // The two announced columns need 30 cells, so the 28 absent ones come back as zeros.
    ASSERT_EQ(full.size(), 2u + 30u);
    EXPECT_EQ(full[2], 21);
    EXPECT_EQ(full[3], 21);
    EXPECT_EQ(full[4], 0);
    std::vector<unsigned char> longBin = full;
    // One byte past the announced columns must be dropped without an error.
    longBin.push_back(99);
    ASSERT_EQ(levelmap::decompileLevel(longBin, l, "", &text), 0);
    std::vector<unsigned char> trimmed;
    ASSERT_EQ(levelmap::compileLevel(text, l, &trimmed, &err), 0);
    EXPECT_EQ(trimmed, full);
    // A single byte cannot hold the two-byte header.
    EXPECT_EQ(levelmap::decompileLevel({7}, l, "", &text), -1);
}

TEST(LevelCompiler, ShorterRowsArePaddedWithEmptyCells) {
    levelmap::Legend l = legend();
    std::string text = "; comment\n";
    // Blank lines count as rows while the comment line does not, so "###" is the fifteenth row and
    // alone sets the width to 3.
    for (int r = 0; r < 14; r++)
        text += "\n";
    text += "###\n";
    std::vector<unsigned char> bin;
    std::string err;
    ASSERT_EQ(levelmap::compileLevel(text, l, &bin, &err), 0) << err;
    ASSERT_EQ(bin.size(), 2u + 45u);
    EXPECT_EQ(bin[0], 2);
    // Cells run down each column: column c, row r is at 2 + 15 * c + r, which puts the bottom of
    // column 1 at byte 31.
    EXPECT_EQ(bin[2 + 14], 21);
    EXPECT_EQ(bin[2 + 15 + 14], 21);
    EXPECT_EQ(bin[2], 0);
}

TEST(LevelCompiler, BadSourcesAreRefusedWithTheLine) {
    levelmap::Legend l;
    std::string legendErr;
    ASSERT_EQ(levelmap::parseLegend(". 0 empty\n# 21 ground\n", &l, &legendErr), 0);
    std::string fifteen;
    for (int r = 0; r < 15; r++)
        fifteen += "...\n";
    // substr(4) removes one "...\n" row. The bad rows put in front bring the count back to 15, so
    // only the bad cell can cause the refusal.
    struct { std::string text; const char *message; } cases[] = {
        {fifteen.substr(4), "expected 15 rows"},
        {fifteen + "...\n", "more than 15 rows"},
        {"..Q\n" + fifteen.substr(4), "'Q' is not in the legend"},
        {"..{256}\n" + fifteen.substr(4), "bad escape"},
        {"..{12\n" + fifteen.substr(4), "bad escape"},
        {"..{}\n" + fifteen.substr(4), "bad escape"},
    };
    for (auto &c : cases) {
        std::vector<unsigned char> bin;
        std::string err;
        EXPECT_EQ(levelmap::compileLevel(c.text, l, &bin, &err), -1) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST(LevelCompiler, LegendRefusesDoubleCharactersAndBadCodes) {
    levelmap::Legend l;
    std::string err;
    EXPECT_EQ(levelmap::parseLegend("a 1\na 2\n", &l, &err), -1);
    EXPECT_EQ(levelmap::parseLegend("a 256\n", &l, &err), -1);
    EXPECT_EQ(levelmap::parseLegend("a x\n", &l, &err), -1);
    EXPECT_EQ(levelmap::parseLegend("; only a comment\nb 2 note\nc 2\n", &l, &err), 0);
    EXPECT_EQ(l.symbol[2], 'b');          // the first character naming a code wins
}

TEST(LevelCompiler, TheToolWritesTheFileItIsAskedFor) {
    const char *b = getenv("ZEBLON_BUILD_DIR");
    std::string tool = std::string(b ? b : ".") + "/tools/levelc";
    char tmpl[] = "/tmp/zeblon-levelc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::string cmd = tool + " compile " + source("assets/maps/legend.txt") + " " +
                      source("assets/maps/level34.txt") + " " + dir + "/a.bin && " + tool +
                      " decompile " + source("assets/maps/legend.txt") + " " + dir + "/a.bin " + dir +
                      "/a.txt && " + tool + " compile " + source("assets/maps/legend.txt") + " " + dir +
                      "/a.txt " + dir + "/b.bin && cmp " + dir + "/a.bin " + dir + "/b.bin";
    EXPECT_EQ(system(cmd.c_str()), 0);
    // Scripts depend on the exit status, so an unreadable legend must give a non-zero one; the
    // expected error message is kept out of the test output.
    EXPECT_NE(system((tool + " compile /nonexistent x y 2>/dev/null").c_str()), 0);
    EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}
