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
    if (width <= 0 || height == 0)
        return 1; // the reader refuses empty pictures before it allocates
    if (!bmpFitsMemory(width, height)) {
        // Both sides are below 2^31: the product of the three fits 64 unsigned bits.
        unsigned long long memoryBytes = (unsigned long long)width * (unsigned long long)height * BMP_MEMORY_PIXEL_BYTES;
        snprintf(reason, BMP_REASON_BYTES, "picture of %lld x %lld pixels needs %llu bytes, above the %lld-byte limit",
                 width, height, memoryBytes, BMP_MAX_PIXEL_BYTES);
        return 0;
    }
    // A stored row is padded to whole 32-bit words; 15-bit pixels take two bytes.
    long long rowBits = width * (bits == 15 ? 16 : bits);
    long long rowBytes = (rowBits + 31) / 32 * 4;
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
// The sub-format of WAVE_FORMAT_EXTENSIBLE: the plain format code in its first two bytes,
// then this fixed tail (the same for PCM and float).
static const unsigned char kWaveGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

static void chunkName(const unsigned char *chunk, char name[5])
{
    for (int i = 0; i < 4; i++)
        name[i] = chunk[i] >= 32 && chunk[i] < 127 ? (char)chunk[i] : '?';
    name[4] = '\0';
}

int checkWave(const unsigned char *data, int length, char *reason, WaveLayout *layout)
{
    static const int kRiffHeader = 12, kChunkHeader = 8, kFormatBytes = 16, kExtensibleBytes = 40;
    static const unsigned kPcm = 1, kFloat = 3, kExtensible = 0xfffe;
    if (data == nullptr || length < kRiffHeader || memcmp(data, "RIFF", 4) != 0 ||
        memcmp(data + 8, "WAVE", 4) != 0) {
        snprintf(reason, BMP_REASON_BYTES, "not a RIFF WAVE file");
        return 0;
    }
    int sawFormat = 0, sawData = 0;
    unsigned frameBytes = 0;
    long long at = kRiffHeader;
    while (at + kChunkHeader <= length && !sawData) {
        const unsigned char *chunk = data + at;
        long long size = readLE32(chunk + 4);
        char name[5];
        chunkName(chunk, name);
        int isData = memcmp(chunk, "data", 4) == 0;
        if (size > length - at - kChunkHeader && !(isData && sawFormat)) {
            snprintf(reason, BMP_REASON_BYTES, "chunk \"%s\" of %lld bytes runs past the end of the file (%d bytes)",
                     name, size, length);
            return 0;
        }
        if (memcmp(chunk, "fmt ", 4) == 0) {
            if (size < kFormatBytes) {
                snprintf(reason, BMP_REASON_BYTES, "format chunk of %lld bytes is too short", size);
                return 0;
            }
            unsigned format = readLE16(chunk + 8), channels = readLE16(chunk + 10);
            unsigned rate = readLE32(chunk + 12), bits = readLE16(chunk + 22);
            if (format == kExtensible) {
                // The plain format code stands in the sub-format; anything else there is a
                // codec the WAV reader does not decode itself.
                if (size < kExtensibleBytes - kChunkHeader ||
                    memcmp(chunk + 34, kWaveGuidTail, sizeof kWaveGuidTail) != 0) {
                    snprintf(reason, BMP_REASON_BYTES, "extensible format without a PCM or float sub-format");
                    return 0;
                }
                format = readLE16(chunk + 32);
            }
            int pcm = format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            int flt = format == kFloat && bits == 32;
            if (!(pcm || flt) || channels < 1 || channels > 2 || rate < WAV_MIN_RATE || rate > WAV_MAX_RATE) {
                snprintf(reason, BMP_REASON_BYTES,
                         "format %u, %u channels, %u Hz, %u bits: not 8/16/24/32-bit PCM or 32-bit float, mono or stereo, %d-%d Hz",
                         format, channels, rate, bits, WAV_MIN_RATE, WAV_MAX_RATE);
                return 0;
            }
            frameBytes = channels * bits / 8;
            sawFormat = 1;
        } else if (isData) {
            if (!sawFormat) {
                snprintf(reason, BMP_REASON_BYTES, "\"data\" chunk before the \"fmt \" chunk");
                return 0;
            }
            sawData = 1;
            if (layout) {
                // A data chunk cut short plays what is there, in whole frames.
                long long present = size > length - at - kChunkHeader ? length - at - kChunkHeader : size;
                layout->dataSizeAt = (int)(at + 4);
                layout->dataBytes = (int)(present - present % frameBytes);
                layout->cutShort = present < size;
            }
        }
        at += kChunkHeader + size + (size & 1);
    }
    if (!sawFormat || !sawData) {
        snprintf(reason, BMP_REASON_BYTES, "no %s chunk", sawFormat ? "\"data\"" : "\"fmt \"");
        return 0;
    }
    return 1;
}
