// pngwrite.h -- an RGB picture into a PNG file for the review tools: pngkit encodes it, this
// writes it whole or not at all.
#ifndef PNGWRITE_H
#define PNGWRITE_H

#include <cstdio>
#include <string>
#include <vector>

#include "pngkit.h"

namespace pngwrite {

// rgb: width x height pixels, 3 bytes each (red, green, blue), rows top to bottom.
// Returns 0, or -1 with a message on standard error (the file is not left half-written).
inline int writeRGB(const char *path, const unsigned char *rgb, int width, int height) {
    if (width <= 0 || height <= 0) {
        fprintf(stderr, "%s: empty picture (%d x %d)\n", path, width, height);
        return -1;
    }
    std::vector<unsigned char> pixels(rgb, rgb + (size_t)width * height * 3);
    std::string png = pngkit::encode(width, height, 3, pixels, {}, -1);
    if (png.empty()) {
        fprintf(stderr, "%s: compression failed\n", path);
        return -1;
    }
    // Written beside the target and renamed, so a failed write never leaves a broken picture.
    std::string tmp = std::string(path) + ".tmp";
    FILE *f = fopen(tmp.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "%s: cannot write\n", path);
        return -1;
    }
    int ok = fwrite(png.data(), 1, png.size(), f) == png.size();
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(tmp.c_str(), path) != 0) {
        remove(tmp.c_str());
        fprintf(stderr, "%s: cannot write\n", path);
        return -1;
    }
    return 0;
}

}  // namespace pngwrite

#endif
