// bmpcheck.cpp -- the bounds a BMP picture's header must keep before any pixel memory is taken
#include "bmpcheck.h"

#include <cstdio>

// File header: "BM", file size, two reserved words, offset of the pixel rows. Then the info
// header: its own size (12 for the old core header with 16-bit sides, 40 or more for the
// later ones with 32-bit sides), width, height (negative: rows stored top down), planes, bits
// per pixel, compression.
static const int kFileHeaderBytes = 14;
static const int kCoreHeaderBytes = 12;
static const int kInfoHeaderBytes = 40;
static const int kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;

static unsigned readLE16(const unsigned char *p) { return p[0] | (p[1] << 8); }
static unsigned readLE32(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24);
}

int checkBitmap(const unsigned char *data, int length, char *reason)
{
    if (data == nullptr || length < 2 || data[0] != 'B' || data[1] != 'M')
        return 1;
    if (length < kFileHeaderBytes + 4) {
        snprintf(reason, BMP_REASON_BYTES, "header cut short at %d bytes", length);
        return 0;
    }
    long long offset = readLE32(data + 10);
    unsigned infoBytes = readLE32(data + 14);
    long long width, height;
    unsigned bits, compression;
    if (infoBytes == kCoreHeaderBytes) {
        if (length < kFileHeaderBytes + kCoreHeaderBytes) {
            snprintf(reason, BMP_REASON_BYTES, "header cut short at %d bytes", length);
            return 0;
        }
        width = readLE16(data + 18);
        height = readLE16(data + 20);
        bits = readLE16(data + 24);
        compression = kRgb;
    } else if (infoBytes >= kInfoHeaderBytes) {
        if (length < kFileHeaderBytes + kInfoHeaderBytes) {
            snprintf(reason, BMP_REASON_BYTES, "header cut short at %d bytes", length);
            return 0;
        }
        width = (int)readLE32(data + 18);
        height = (int)readLE32(data + 22);
        bits = readLE16(data + 28);
        compression = readLE32(data + 30);
    } else {
        return 1; // a header size the reader refuses by itself
    }
    if (height < 0)
        height = -height; // rows stored top down
    if (width > BMP_MAX_SIDE || height > BMP_MAX_SIDE) {
        snprintf(reason, BMP_REASON_BYTES, "picture of %lld x %lld pixels exceeds the %d x %d limit",
                 width, height, BMP_MAX_SIDE, BMP_MAX_SIDE);
        return 0;
    }
    if (width <= 0 || height == 0)
        return 1; // the reader refuses empty pictures before it allocates
    // A stored row is padded to whole 32-bit words; 15-bit pixels take two bytes.
    long long rowBits = width * (bits == 15 ? 16 : bits);
    long long rowBytes = (rowBits + 31) / 32 * 4;
    if (rowBytes > BMP_MAX_ROW_BYTES) {
        snprintf(reason, BMP_REASON_BYTES, "row of %lld bytes exceeds the %d-byte limit", rowBytes,
                 BMP_MAX_ROW_BYTES);
        return 0;
    }
    if (compression == kRgb || compression == kBitfields) {
        long long need = offset + rowBytes * height;
        if (need > length) {
            snprintf(reason, BMP_REASON_BYTES,
                     "pixel rows need %lld bytes from offset %lld but the file has %d", rowBytes * height,
                     offset, length);
            return 0;
        }
    } else if (compression == kRle8 || compression == kRle4) {
        if (offset >= length) {
            snprintf(reason, BMP_REASON_BYTES, "pixel data at offset %lld is beyond the file's %d bytes",
                     offset, length);
            return 0;
        }
    }
    return 1;
}
