// winqva_test.cpp -- the archive reader against archives written by qvapack and by hand
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "files.h"
#include "winqva.h"

namespace {

typedef std::vector<unsigned char> Bytes;

struct HandEntry {
    std::string name;      // up to 32 raw name bytes
    Bytes data;            // the bytes before packing
    long offsetShift;      // added to the true offset (to point past the end)
    long sizeShift;        // added to the stated decompressed size
    int garbage;           // 1: store bytes that are no zlib stream
};

Bytes pack(const Bytes &raw)
{
    uLongf n = compressBound(raw.size());
    Bytes out(n);
    compress2(out.data(), &n, raw.data(), raw.size(), Z_BEST_COMPRESSION);
    out.resize(n);
    return out;
}

void putLE32(Bytes &b, size_t at, unsigned v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)(v >> (8 * i));
}

// An archive laid out as the reader expects, with the faults each entry asks for.
Bytes buildArchive(const std::vector<HandEntry> &entries)
{
    size_t count = entries.size();
    Bytes out(4 + 44 * count, 0);
    out[0] = 'Q';
    out[1] = 'V';
    out[2] = 'A';
    out[3] = (unsigned char)(count - 1);
    for (size_t i = 0; i < count; i++) {
        const HandEntry &e = entries[i];
        Bytes stored = e.garbage ? Bytes(e.data.size() + 8, 0x5a) : pack(e.data);
        size_t at = 4 + 44 * i;
        memcpy(&out[at], e.name.data(), e.name.size() < 32 ? e.name.size() : 32);
        putLE32(out, at + 32, (unsigned)(out.size() + e.offsetShift));
        putLE32(out, at + 36, (unsigned)(e.data.size() + e.sizeShift));
        putLE32(out, at + 40, (unsigned)stored.size());
        out.insert(out.end(), stored.begin(), stored.end());
    }
    return out;
}

Bytes text(const char *s) { return Bytes(s, s + strlen(s)); }

HandEntry entry(const char *name, const char *content)
{
    return HandEntry{name, text(content), 0, 0, 0};
}

void writeFile(const std::string &path, const Bytes &b)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

// Each test works in its own folder with its own ./data.
class Archive : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zeblon-qva-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        mkdir("data", 0755);
    }
    void TearDown() override
    {
        closeArchives();
        if (chdir("/tmp") == 0) {
            EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
        }
    }

    // Loads name.ext of archive 0 as a string; "<null>" when nothing is delivered.
    std::string load(const char *name, const char *ext, int archive = QVA_GFX)
    {
        int size = -7;
        unsigned char *p = loadQVAFile(archive, name, ext, &size);
        if (!p) {
            EXPECT_EQ(size, 0);
            return "<null>";
        }
        std::string s((const char *)p, (size_t)size);
        free(p);
        return s;
    }

    std::string dir;
};

// The build folder: ZEBLON_BUILD_DIR, else the folder the test started in (CTest starts
// tests in the build folder).
std::string startDir()
{
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : ".";
}
const std::string kStartDir = startDir();
std::string buildDir()
{
    const char *dir = getenv("ZEBLON_BUILD_DIR");
    return dir && *dir ? dir : kStartDir;
}

std::string qvapack() { return buildDir() + "/tools/qvapack"; }

TEST_F(Archive, PackedArchiveHolds256EntriesAllFound)
{
    std::string cmd = qvapack() + " data/gfx.qva";
    for (int i = 0; i < 256; i++) {
        char name[32];
        snprintf(name, sizeof name, "e%03d.bmp", i);
        writeFile(name, text(name));
        cmd += " ";
        cmd += name;
    }
    ASSERT_EQ(system(cmd.c_str()), 0);
    openArchives();
    EXPECT_EQ(qva_count[QVA_GFX], 256);
    for (int i = 0; i < 256; i++) {
        char name[16], full[32];
        snprintf(name, sizeof name, "e%03d", i);
        snprintf(full, sizeof full, "e%03d.bmp", i);
        ASSERT_EQ(load(name, "bmp"), full) << i;
    }
}

TEST_F(Archive, PackerRefusesWhatTheReaderCannotHold)
{
    std::string many = qvapack() + " data/x.qva";
    for (int i = 0; i < 257; i++) {
        char name[32];
        snprintf(name, sizeof name, "f%03d.bin", i);
        writeFile(name, text("x"));
        many += " ";
        many += name;
    }
    std::string name31(27, 'n'), name32(28, 'n');
    name31 += ".bin";
    name32 += ".bin";
    mkdir("sub", 0755);
    writeFile(name31, text("thirty-one"));
    writeFile(name32, text("thirty-two"));
    writeFile("sub/f000.bin", text("twice"));

    struct Case {
        std::string args;
        int ok;
    } cases[] = {
        {many, 0},
        {qvapack() + " data/x.qva " + name32, 0},
        {qvapack() + " data/x.qva f000.bin sub/f000.bin", 0},  // same entry name twice
        {qvapack() + " data/x.qva missing.bin", 0},
        {qvapack() + " data/x.qva", 0},
        {qvapack() + " data/gfx.qva sub/f000.bin " + name31, 1},
    };
    for (const Case &c : cases) {
        int status = system((c.args + " 2>/dev/null").c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.ok ? 0 : 1) << c.args;
    }
    openArchives();
    EXPECT_EQ(load("f000", "bin"), "twice");  // entries are named by the base name
    EXPECT_EQ(load(name31.substr(0, 27).c_str(), "bin"), "thirty-one");
}

TEST_F(Archive, LookupRules)
{
    HandEntry longName{std::string(27, 'L') + ".binX", text("cut"), 0, 0, 0};  // 32 name bytes
    writeFile("data/maps.qva", buildArchive({
                                   entry("Level01.bin", "upper"),
                                   entry("level01.bin", "first"),
                                   entry("level01.bin", "second"),
                                   longName,
                                   entry("empty.bin", ""),
                               }));
    openArchives();
    struct Case {
        const char *name, *ext, *expected;
    } cases[] = {
        {"level01", "bin", "first"},   // the earlier of two equal names wins
        {"Level01", "bin", "upper"},   // exact case
        {"LEVEL01", "bin", "<null>"},
        {"level01", "BIN", "<null>"},
        {"level0", "bin", "<null>"},   // whole names only
        {"level01.bin", "", "<null>"},
        {"empty", "bin", ""},          // an empty entry is delivered, with size 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(load(c.name, c.ext, QVA_MAPS), c.expected) << c.name << "." << c.ext;
    // The 32nd name byte is dropped: found only under the 31-character key.
    std::string stem(27, 'L');
    EXPECT_EQ(load(stem.c_str(), "bin", QVA_MAPS), "cut");
    EXPECT_EQ(load(stem.c_str(), "binX", QVA_MAPS), "<null>");
}

TEST_F(Archive, EachLoadIsAnIndependentBuffer)
{
    writeFile("data/sound.qva", buildArchive({entry("jump.wav", "RIFF....")}));
    openArchives();
    int n1 = 0, n2 = 0;
    unsigned char *a = loadQVAFile(QVA_SOUND, "jump", "wav", &n1);
    unsigned char *b = loadQVAFile(QVA_SOUND, "jump", "wav", &n2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    a[0] = 'X';
    EXPECT_EQ(b[0], 'R');
    EXPECT_EQ(n1, 8);
    EXPECT_EQ(n2, 8);
    free(a);
    free(b);
}

TEST_F(Archive, DamagedEntriesDeliverNothing)
{
    Bytes payload = text("the quick brown fox jumps over the lazy dog");
    std::vector<HandEntry> entries = {
        {"good.bmp", payload, 0, 0, 0},
        {"pastend.bmp", payload, 100000, 0, 0},          // offset beyond the file
        {"wrapped.bmp", payload, (long)0xfffffff0u, 0, 0}, // offset + size wraps 32 bits
        {"longer.bmp", payload, 0, 5, 0},                // inflates to less than stated
        {"shorter.bmp", payload, 0, -5, 0},              // inflates to more than stated
        {"garbage.bmp", payload, 0, 0, 1},               // not a zlib stream
        {"tail.bmp", payload, 0, 0, 0},                  // cut short below
    };
    Bytes file = buildArchive(entries);
    file.resize(file.size() - 3);
    writeFile("data/gfx.qva", file);
    openArchives();
    EXPECT_EQ(load("good", "bmp"), "the quick brown fox jumps over the lazy dog");
    for (const char *name : {"pastend", "wrapped", "longer", "shorter", "garbage", "tail"})
        EXPECT_EQ(load(name, "bmp"), "<null>") << name;
}

TEST_F(Archive, StatedSizesBeyondWhatDeflateCanMakeAreRefused)
{
    // Two MiB of zeros packs about 1000 to 1, close to deflate's limit of 1032: it loads. The
    // same stored bytes stating more than 1032 times their length are damage, refused before
    // a buffer of that size is taken (up to 2 GiB otherwise).
    Bytes zeros(2u << 20, 0);
    Bytes stored = pack(zeros);
    ASSERT_GT(zeros.size(), stored.size() * 900);
    long overLimit = (long)(stored.size() * QVA_MAX_EXPANSION + 1 - zeros.size());
    std::vector<HandEntry> entries = {
        {"zeros.bin", zeros, 0, 0, 0},
        {"bomb.bin", zeros, 0, overLimit, 0},
        {"huge.bin", zeros, 0, 0x7ff00000L - (long)zeros.size(), 0},
    };
    writeFile("data/maps.qva", buildArchive(entries));
    openArchives();
    EXPECT_EQ(load("zeros", "bin", QVA_MAPS), std::string(zeros.size(), '\0'));
    EXPECT_EQ(load("bomb", "bin", QVA_MAPS), "<null>");
    EXPECT_EQ(load("huge", "bin", QVA_MAPS), "<null>");
}

// A small archive can state a huge entry within deflate's ratio (a megabyte of stored bytes
// may claim a gigabyte); an entry above the bound of any asset (16 MiB, far above ours) is
// refused before its buffer is taken. At the bound it loads.
TEST_F(Archive, EntriesAboveTheAssetBoundAreRefused)
{
    const size_t bound = (size_t)fileKinds[FILE_ASSET].maxBytes;
    std::vector<HandEntry> entries = {
        {"atbound.bmp", Bytes(bound, 0), 0, 0, 0},
        {"over.bmp", Bytes(bound + 1, 0), 0, 0, 0},
    };
    writeFile("data/gfx.qva", buildArchive(entries));
    openArchives();
    int size = 0;
    unsigned char *data = loadQVAFile(QVA_GFX, "atbound", "bmp", &size);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ((size_t)size, bound);
    free(data);
    EXPECT_EQ(loadQVAFile(QVA_GFX, "over", "bmp", &size), nullptr);
}

TEST_F(Archive, TruncatedDirectoryKeepsOnlyWholeEntries)
{
    Bytes file = buildArchive({entry("a.bmp", "A"), entry("b.bmp", "B"), entry("c.bmp", "C")});
    file.resize(4 + 44 * 2 + 20);  // the third entry is cut in half, all data is gone
    writeFile("data/gfx.qva", file);
    openArchives();
    EXPECT_EQ(qva_count[QVA_GFX], 2);
    EXPECT_EQ(load("a", "bmp"), "<null>");  // its data lay past the new end
    EXPECT_EQ(load("c", "bmp"), "<null>");
}

TEST_F(Archive, BadMagicClosesTheSlotForGood)
{
    Bytes good = buildArchive({entry("font.bmp", "F")});
    Bytes bad = good;
    bad[0] = 'X';
    writeFile("data/gfx.qva", bad);
    writeFile("data/music.qva", good);
    openArchives();
    EXPECT_EQ(qva_file[QVA_GFX], nullptr);
    EXPECT_EQ(load("font", "bmp"), "<null>");
    // Mending the file does not bring the slot back: it is never read again this run.
    writeFile("data/gfx.qva", good);
    EXPECT_EQ(load("font", "bmp"), "<null>");
    EXPECT_EQ(loadQVAHeader(QVA_GFX), 1);
    EXPECT_EQ(load("font", "bmp", QVA_MUSIC), "F");  // other slots are unaffected
    openArchives();  // a fresh start reads it again
    EXPECT_EQ(load("font", "bmp"), "F");
}

TEST_F(Archive, MissingArchivesAndUnnamedSlotsDeliverNothing)
{
    openArchives();
    for (int slot : {0, 1, 2, 3, 4, 6, -1, 7, 1000})
        EXPECT_EQ(load("font", "bmp", slot), "<null>") << slot;
    // A slot without its archive at start-up is indexed on first use.
    writeFile("data/maps.qva", buildArchive({entry("level00.bin", "L0")}));
    EXPECT_EQ(load("level00", "bin", QVA_MAPS), "L0");
    closeArchives();
    for (int i = 0; i < QVA_SLOTS; i++) {
        EXPECT_EQ(qva_file[i], nullptr);
        EXPECT_EQ(qva_header[i], nullptr);
        EXPECT_EQ(qva_count[i], 0);
    }
}

}  // namespace
