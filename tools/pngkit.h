// pngkit.h -- writing PNG files (paletted with a transparent index, or plain RGB), for the
// icons and the screenshots; zlib does the compression and the checksums.
#ifndef PNGKIT_H
#define PNGKIT_H

#include <zlib.h>

#include <string>
#include <vector>

namespace pngkit {

inline void put32(std::string &out, unsigned long v) {
    for (int k = 3; k >= 0; k--) out += (char)((v >> (8 * k)) & 255);
}

// One chunk: length, type, data, CRC of type and data.
inline void chunk(std::string &out, const char *type, const std::string &data) {
    put32(out, data.size());
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, crc32(0L, (const Bytef *)body.data(), (uInt)body.size()));
}

// rows: height rows of width * channels bytes each (channels 1 = palette index, 3 = RGB).
// palette: red, green, blue per colour when channels is 1; transparent: index that is
// fully transparent, or -1. Returns the file's bytes, empty when compression failed.
inline std::string encode(int width, int height, int channels, const std::vector<unsigned char> &pixels,
                          const std::vector<unsigned char> &palette, int transparent) {
    std::string raw;
    size_t rowBytes = (size_t)width * channels;
    for (int y = 0; y < height; y++) {
        raw += '\0';  // filter type none
        raw.append((const char *)&pixels[y * rowBytes], rowBytes);
    }
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    if (compress2((Bytef *)&packed[0], &packedSize, (const Bytef *)raw.data(), raw.size(), 9) != Z_OK)
        return "";
    packed.resize(packedSize);

    std::string out = "\x89PNG\r\n\x1a\n";
    std::string head;
    put32(head, width);
    put32(head, height);
    head += (char)8;                        // bits per sample
    head += (char)(channels == 1 ? 3 : 2);  // colour type: palette, or RGB
    head += std::string(3, '\0');           // deflate, adaptive filters, no interlace
    chunk(out, "IHDR", head);
    if (channels == 1) {
        chunk(out, "PLTE", std::string(palette.begin(), palette.end()));
        if (transparent >= 0) {
            // Alpha for every index up to the transparent one; later ones are opaque.
            std::string alpha(transparent + 1, (char)255);
            alpha[transparent] = '\0';
            chunk(out, "tRNS", alpha);
        }
    }
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", "");
    return out;
}

}  // namespace pngkit

#endif
