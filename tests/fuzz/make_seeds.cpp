// make_seeds.cpp -- builds the fuzzers' seed corpora from the built data at build time: the
// archives, levels, pictures, effects and modules as built, demos of the tree, settings,
// hiscore and save files written by the game's own code, and the kept reproducers of crashes
// (tests/fuzz/regress/<harness>/*.hex, hexadecimal text) decoded.
// Usage: make_seeds BUILD_DIR SOURCE_DIR OUT_DIR
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "hiscores.h"
#include "keyhelper_sdl2.h"
#include "main.h"
#include "zeblon_config.h"

namespace files = std::filesystem;

// Matches the extension exactly, dot and case included, and drops subfolders: a recursive copy
// puts e.g. a/x.demo and b/x.demo both at to/x.demo, and the one visited last stays.
static void copyMatching(const files::path &from, const std::string &extension, const files::path &to,
                         bool recursive)
{
    // A missing source folder is no error; it only shows as a lower count in the summary main
    // prints at the end.
    if (!files::is_directory(from))
        return;
    auto copyOne = [&](const files::directory_entry &e) {
        if (e.is_regular_file() && e.path().extension() == extension)
            files::copy_file(e.path(), to / e.path().filename(), files::copy_options::overwrite_existing);
    };
    if (recursive)
        for (const auto &e : files::recursive_directory_iterator(from))
            copyOne(e);
    else
        for (const auto &e : files::directory_iterator(from))
            copyOne(e);
}

// Hexadecimal text to bytes; '#' starts a comment to the end of the line.
static std::vector<unsigned char> decodeHex(const files::path &path)
{
    std::ifstream in(path);
    std::vector<unsigned char> bytes;
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        // The first digit of a pair waits here, -1 when none does. It starts afresh on each line,
        // so a pair cannot span two lines and an odd last digit is dropped: "4d 5" gives the
        // single byte 0x4d.
        int high = -1;
        for (char c : line) {
            int v = isdigit((unsigned char)c) ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            // Anything but a digit is skipped, even inside a pair, so "4 d" is 0x4d too. A "0x"
            // prefix would still count its 0 as a digit.
            if (v < 0)
                continue;
            if (high < 0)
                high = v;
            else {
                bytes.push_back((unsigned char)(high * 16 + v));
                high = -1;
            }
        }
    }
    return bytes;
}

// The file name is relative to the working folder, so this works only while main is in scratch. If
// the writer left no file, copy_file throws and the program ends.
static void moveGenerated(const char *file, const files::path &to)
{
    files::copy_file(file, to, files::copy_options::overwrite_existing);
    files::remove(file);
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: make_seeds BUILD_DIR SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    // Made absolute before the chdir below, which would otherwise change what relative arguments
    // point to.
    files::path build = files::absolute(argv[1]), source = files::absolute(argv[2]), out = files::absolute(argv[3]);
    const char *harnesses[] = {"archive", "level", "config", "hiscores", "savegame",
                               "demo",    "bmp",   "wav",    "module"};
    // The whole output folder goes first, so seeds of an earlier run cannot linger; it must hold
    // nothing else worth keeping.
    files::remove_all(out);
    for (const char *h : harnesses)
        files::create_directories(out / h);

    copyMatching(build / "data", ".qva", out / "archive", false);
    copyMatching(build / "maps-build", ".bin", out / "level", false);
    // Comes second, so on equal file names this folder's level replaces the one from maps-build.
    copyMatching(build / "maps", ".bin", out / "level", false);
    copyMatching(build / "gfx", ".bmp", out / "bmp", false);
    copyMatching(build / "sound-build", ".wav", out / "wav", false);
    copyMatching(build / "music-build", ".mod", out / "module", false);
    copyMatching(source / "tests" / "demos", ".demo", out / "demo", true);

    // Files the game writes itself, made in a scratch folder by the game's own writers.
    files::path scratch = out / "scratch";
    files::create_directories(scratch);
    if (chdir(scratch.c_str()) != 0)
        return 1;
    resetDefaultControls();
    dumpConfig();
    moveGenerated("zeblon.cfg", out / "config" / "defaults.cfg");
    JUMP_KEY = 'a';
    cfgUp2Jump = 1;
    cfgScreen = 3;
    cfgScalingMethod = 4;
    cfgbpp = 24;
    // The first zeblon.cfg has been moved away, so this call has to write a new one, now with the
    // values set above.
    dumpConfig();
    moveGenerated("zeblon.cfg", out / "config" / "changed.cfg");
    resetHiscores();
    moveGenerated("hiscores.dat", out / "hiscores" / "defaults.dat");
    saveHiscores(5000, "ZEBLON");
    moveGenerated("hiscores.dat", out / "hiscores" / "player.dat");
    for (int completed : {1, 17, 34}) {
        // The save holds the level before the current one: for 17, level is 18 and loadGame later
        // gives 17. 1 and 34 are the ends of the range the savegame harness accepts.
        level = completed + 1;
        saveGame();
        moveGenerated("savegame.dat", out / "savegame" / ("level" + std::to_string(completed) + ".dat"));
    }
    // Leave scratch before it is deleted.
    if (chdir(out.c_str()) != 0)
        return 1;
    files::remove_all(scratch);

    // Reproducers of every crash found, kept as regression inputs.
    for (const char *h : harnesses) {
        files::path kept = source / "tests" / "fuzz" / "regress" / h;
        if (!files::is_directory(kept))
            continue;
        for (const auto &e : files::directory_iterator(kept)) {
            if (e.path().extension() != ".hex")
                continue;
            std::vector<unsigned char> bytes = decodeHex(e.path());
            // The prefix keeps reproducers apart from the seeds copied above: crash1.hex becomes
            // regress-crash1.
            std::ofstream o(out / h / ("regress-" + e.path().stem().string()), std::ios::binary);
            o.write((const char *)bytes.data(), (std::streamsize)bytes.size());
        }
    }
    for (const char *h : harnesses) {
        size_t n = 0;
        for (const auto &e : files::directory_iterator(out / h))
            n += e.is_regular_file();
        printf("%-9s %zu seeds\n", h, n);
    }
    return 0;
}
