// bmp2png.cpp -- turns a screenshot of the game (F12 saves screenshots/zeblon-NNNN.bmp) into a
// PNG for the README and the AppStream metadata.
//
//   bmp2png IN.bmp OUT.png [SCALE]
//
// IN is an uncompressed 24- or 32-bit BMP, as SDL writes them; each pixel becomes a SCALE x
// SCALE square (1 to 8, default 1), so the pixel art stays sharp. Errors end with status 1.
#include "pngkit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

unsigned le16(const unsigned char *p) { return p[0] | p[1] << 8; }
unsigned le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | (unsigned)p[3] << 24; }

const int kMaxSide = 4096;   // pixels; screenshots are 320 x 240

bool readFile(const char *path, std::vector<unsigned char> &out) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// RGB rows, top row first; the reason on failure.
const char *decodeBmp(const std::vector<unsigned char> &b, int &w, int &h, std::vector<unsigned char> &rgb) {
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return "not a BMP file";
    unsigned offset = le32(&b[10]), header = le32(&b[14]);
    if (header < 40) return "unsupported BMP header";
    int width = (int)le32(&b[18]), height = (int)le32(&b[22]);
    unsigned bits = le16(&b[28]), compression = le32(&b[30]);
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return "picture size out of range";
    // 32-bit pictures may carry their channel masks as "bitfields"; SDL's are BGRA order.
    if ((bits != 24 && bits != 32) || (compression != 0 && !(bits == 32 && compression == 3)))
        return "only uncompressed 24- and 32-bit BMPs are read";
    size_t bytesPerPixel = bits / 8, rowBytes = ((size_t)width * bytesPerPixel + 3) & ~(size_t)3;
    if (offset > b.size() || rowBytes * height > b.size() - offset) return "file shorter than its pixels";
    w = width;
    h = height;
    rgb.resize((size_t)w * h * 3);
    for (int y = 0; y < h; y++) {
        const unsigned char *row = &b[offset + rowBytes * (topDown ? y : h - 1 - y)];
        for (int x = 0; x < w; x++) {
            const unsigned char *p = row + x * bytesPerPixel;
            unsigned char *o = &rgb[((size_t)y * w + x) * 3];
            o[0] = p[2];
            o[1] = p[1];
            o[2] = p[0];
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
    int scale = 1;
    if (argc < 3 || argc > 4 || (argc == 4 && ((scale = atoi(argv[3])) < 1 || scale > 8))) {
        fprintf(stderr, "usage: bmp2png IN.bmp OUT.png [SCALE]   (SCALE 1 to 8)\n");
        return 1;
    }
    std::vector<unsigned char> bytes, rgb;
    if (!readFile(argv[1], bytes)) { fprintf(stderr, "%s: cannot read\n", argv[1]); return 1; }
    int w = 0, h = 0;
    if (const char *why = decodeBmp(bytes, w, h, rgb)) { fprintf(stderr, "%s: %s\n", argv[1], why); return 1; }
    int bw = w * scale, bh = h * scale;
    std::vector<unsigned char> big((size_t)bw * bh * 3);
    for (int y = 0; y < bh; y++)
        for (int x = 0; x < bw; x++)
            memcpy(&big[((size_t)y * bw + x) * 3], &rgb[((size_t)(y / scale) * w + x / scale) * 3], 3);
    std::string png = pngkit::encode(bw, bh, 3, big, {}, -1);
    FILE *f = fopen(argv[2], "wb");
    bool ok = f && !png.empty() && fwrite(png.data(), 1, png.size(), f) == png.size();
    if (f && fclose(f) != 0) ok = false;
    if (!ok) { fprintf(stderr, "%s: cannot write\n", argv[2]); return 1; }
    return 0;
}
