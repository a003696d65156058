// mediacheck.cpp -- the checks a picture's or a sound effect's bytes pass before a platform decoder gets them
#include "mediacheck.h"

#include <cstdio>
#include <cstring>

// File header: "BM", file size, two reserved words, offset of the pixel rows. Then the info
// header: its own size (12 for the old core header with 16-bit sides, 40 or more for the
// later ones with 32-bit sides), width, height (negative: rows stored top down), planes, bits
// per pixel, compression.
static const int kFileHeaderBytes = 14;
static const int kCoreHeaderBytes = 12;
static const int kInfoHeaderBytes = 40;
static const int kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;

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

// A RIFF file is "RIFF", a length, "WAVE", then chunks of a four-letter name, a length and
// that many bytes (padded to an even count). The "fmt " chunk starts with the format (1 is
// PCM), the channels, the frame rate, the byte rate, the frame size and the bits per sample.
int checkWave(const unsigned char *data, int length, char *reason)
{
    static const int kRiffHeader = 12, kChunkHeader = 8, kFormatBytes = 16, kPcm = 1;
    if (data == nullptr || length < kRiffHeader || memcmp(data, "RIFF", 4) != 0 ||
        memcmp(data + 8, "WAVE", 4) != 0) {
        snprintf(reason, BMP_REASON_BYTES, "not a RIFF WAVE file");
        return 0;
    }
    int sawFormat = 0, sawData = 0;
    long long at = kRiffHeader;
    while (at + kChunkHeader <= length) {
        const unsigned char *chunk = data + at;
        long long size = readLE32(chunk + 4);
        if (size > length - at - kChunkHeader) {
            snprintf(reason, BMP_REASON_BYTES, "chunk \"%c%c%c%c\" of %lld bytes runs past the end of the file (%d bytes)",
                     chunk[0] >= 32 && chunk[0] < 127 ? chunk[0] : '?', chunk[1] >= 32 && chunk[1] < 127 ? chunk[1] : '?',
                     chunk[2] >= 32 && chunk[2] < 127 ? chunk[2] : '?', chunk[3] >= 32 && chunk[3] < 127 ? chunk[3] : '?',
                     size, length);
            return 0;
        }
        if (memcmp(chunk, "fmt ", 4) == 0) {
            if (size < kFormatBytes) {
                snprintf(reason, BMP_REASON_BYTES, "format chunk of %lld bytes is too short", size);
                return 0;
            }
            unsigned format = readLE16(chunk + 8), channels = readLE16(chunk + 10);
            unsigned rate = readLE32(chunk + 12), bits = readLE16(chunk + 22);
            if (format != kPcm || (bits != 8 && bits != 16) || channels < 1 || channels > 2 ||
                rate < WAV_MIN_RATE || rate > WAV_MAX_RATE) {
                snprintf(reason, BMP_REASON_BYTES,
                         "format %u, %u channels, %u Hz, %u bits: not 8- or 16-bit PCM, mono or stereo, %d-%d Hz",
                         format, channels, rate, bits, WAV_MIN_RATE, WAV_MAX_RATE);
                return 0;
            }
            sawFormat = 1;
        } else if (memcmp(chunk, "data", 4) == 0) {
            sawData = 1;
        }
        at += kChunkHeader + size + (size & 1);
    }
    if (!sawFormat || !sawData) {
        snprintf(reason, BMP_REASON_BYTES, "no %s chunk", sawFormat ? "\"data\"" : "\"fmt \"");
        return 0;
    }
    return 1;
}
