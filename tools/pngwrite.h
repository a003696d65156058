// pngwrite.h -- the smallest PNG writer the review tools need: 8-bit RGB, no interlace, every
// row with filter 0, one zlib stream in one IDAT chunk.
#ifndef PNGWRITE_H
#define PNGWRITE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

namespace pngwrite {

inline void put32(std::vector<unsigned char> *out, unsigned long v) {
    out->push_back((unsigned char)(v >> 24));
    out->push_back((unsigned char)(v >> 16));
    out->push_back((unsigned char)(v >> 8));
    out->push_back((unsigned char)v);
}

// One chunk: length, type, data, CRC over type and data.
inline void chunk(std::vector<unsigned char> *out, const char *type, const unsigned char *data,
                  size_t n) {
    put32(out, (unsigned long)n);
    size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    if (n)
        out->insert(out->end(), data, data + n);
    unsigned long crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out->data() + typeAt, (uInt)(4 + n));
    put32(out, crc);
}

// rgb: width x height pixels, 3 bytes each (red, green, blue), rows top to bottom.
// Returns 0, or -1 with a message on standard error (the file is not left half-written).
inline int writeRGB(const char *path, const unsigned char *rgb, int width, int height) {
    if (width <= 0 || height <= 0) {
        fprintf(stderr, "%s: empty picture (%d x %d)\n", path, width, height);
        return -1;
    }
    size_t rowBytes = (size_t)width * 3;
    std::vector<unsigned char> raw((rowBytes + 1) * height);
    for (int y = 0; y < height; y++) {
        raw[y * (rowBytes + 1)] = 0;     // filter "none"
        memcpy(&raw[y * (rowBytes + 1) + 1], rgb + y * rowBytes, rowBytes);
    }
    uLongf packedSize = compressBound((uLong)raw.size());
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), (uLong)raw.size(), 9) != Z_OK) {
        fprintf(stderr, "%s: compression failed\n", path);
        return -1;
    }

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> ihdr;
    put32(&ihdr, (unsigned long)width);
    put32(&ihdr, (unsigned long)height);
    ihdr.push_back(8);   // bits per sample
    ihdr.push_back(2);   // colour type: RGB
    ihdr.push_back(0);   // deflate
    ihdr.push_back(0);   // adaptive filtering
    ihdr.push_back(0);   // no interlace
    chunk(&png, "IHDR", ihdr.data(), ihdr.size());
    chunk(&png, "IDAT", packed.data(), packedSize);
    chunk(&png, "IEND", nullptr, 0);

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
