// levelc.cpp -- level compiler and decompiler: text sources in assets/maps to level files and back
//
//   levelc compile LEGEND SOURCE.txt OUT.bin
//   levelc decompile LEGEND LEVEL.bin OUT.txt
#include "levelmap.h"

// Both directions share one path: the legend is read and parsed, the input is loaded whole,
// converted in memory, and written last. Each step must succeed before the next starts, so a
// failed conversion never touches the output path. The exit status is 0 on success, 1 when a file
// or its contents fail, and 2 for wrong usage.
static int usage() {
    fprintf(stderr, "usage: levelc compile LEGEND SOURCE.txt OUT.bin\n"
                    "       levelc decompile LEGEND LEVEL.bin OUT.txt\n");
    return 2;
}

int main(int argc, char **argv) {
    // The program name counts too, so 5 means a mode and three paths.
    if (argc != 5)
        return usage();
    std::string mode = argv[1];
    std::string legendText, input, err;
    levelmap::Legend legend;
    if (levelmap::readFile(argv[2], &legendText) != 0) {
        fprintf(stderr, "levelc: cannot read %s\n", argv[2]);
        return 1;
    }
    if (levelmap::parseLegend(legendText, &legend, &err) != 0) {
        fprintf(stderr, "levelc: %s: %s\n", argv[2], err.c_str());
        return 1;
    }
    if (levelmap::readFile(argv[3], &input) != 0) {
        fprintf(stderr, "levelc: cannot read %s\n", argv[3]);
        return 1;
    }
    if (mode == "compile") {
        std::vector<unsigned char> bin;
        if (levelmap::compileLevel(input, legend, &bin, &err) != 0) {
            fprintf(stderr, "levelc: %s: %s\n", argv[3], err.c_str());
            return 1;
        }
        if (levelmap::writeFile(argv[4], bin.data(), bin.size()) != 0) {
            fprintf(stderr, "levelc: cannot write %s\n", argv[4]);
            return 1;
        }
        return 0;
    }
    if (mode == "decompile") {
        // Copying by iterator range keeps zero bytes, which a binary level may contain.
        std::vector<unsigned char> bin(input.begin(), input.end());
        std::string text;
        if (levelmap::decompileLevel(bin, legend, std::string("decompiled from ") + argv[3], &text) != 0) {
            fprintf(stderr, "levelc: %s: not a level file (no header)\n", argv[3]);
            return 1;
        }
        if (levelmap::writeFile(argv[4], text.data(), text.size()) != 0) {
            fprintf(stderr, "levelc: cannot write %s\n", argv[4]);
            return 1;
        }
        return 0;
    }
    // An unknown mode is noticed only here, so an unreadable legend or input is reported first,
    // with status 1.
    return usage();
}
