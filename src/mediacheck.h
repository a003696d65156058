// mediacheck.h -- the checks a picture's or a sound effect's bytes pass before a platform decoder gets them
#ifndef MEDIACHECK_H
#define MEDIACHECK_H

// The platform's BMP reader allocates the picture from the header's width and height before it
// reads a single pixel, so a file of a kilobyte can ask for gigabytes. A picture may have any
// shape (a 5000 x 1 strip is fine) as long as it takes at most BMP_MAX_PIXEL_BYTES in memory at
// 4 bytes a pixel (the widest surface the reader or our conversion makes), and its stored rows
// lie inside the file (a run-length picture is bound by the memory limit alone).
// Little-endian header fields of the files these checks (and the picture decoder) read.
inline unsigned readLE16(const unsigned char *p) { return p[0] | (p[1] << 8); }
inline unsigned readLE32(const unsigned char *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24);
}

const long long BMP_MAX_PIXEL_BYTES = 64LL * 1024 * 1024; // width x height x 4, bytes
const int BMP_MEMORY_PIXEL_BYTES = 4;       // bytes a pixel takes at most in memory
// 1 when a picture of w x h pixels (both above 0) keeps the memory bound; no product overflows.
inline int bmpFitsMemory(long long w, long long h) {
    return w > 0 && h > 0 && w <= BMP_MAX_PIXEL_BYTES / BMP_MEMORY_PIXEL_BYTES / h;
}
const int BMP_REASON_BYTES = 160;           // room for the longest reason text (pictures and effects)

// 1 when the picture keeps the memory bound above and its pixel rows lie inside the length
// bytes; else 0, with the reason written to reason (BMP_REASON_BYTES).
// Bytes that do not start with the "BM" magic are left to the reader, which refuses them
// before it allocates anything.
int checkBitmap(const unsigned char *data, int length, char *reason);

// ---- sound effects ----------------------------------------------------------------------------
// The mixer's effect loader takes any format its music decoders know (tracker modules through
// the same library as our music, MIDI, MP3, FLAC, Ogg), and its WAV reader allocates what a
// chunk header claims. So only a WAV that the WAV reader decodes itself passes: "RIFF" and
// "WAVE", a "fmt " chunk before the "data" chunk, every chunk before "data" inside the file,
// PCM of 8, 16, 24 or 32 bits or 32-bit float, plain or in WAVE_FORMAT_EXTENSIBLE form, one
// or two channels, 4000 to 96000 frames per second (the conversion to the device's rate
// multiplies the size). A data chunk cut short (editors and downloads leave them) passes:
// what is there plays, and the caller hands the reader a size that fits the bytes.
const int WAV_MIN_RATE = 4000, WAV_MAX_RATE = 96000; // frames per second

struct WaveLayout {
    int dataSizeAt;   // offset of the data chunk's size field
    int dataBytes;    // bytes of whole frames present in the data chunk
    int cutShort;     // 1 when the chunk claims more than the file holds
};

// 1 when the bytes are such a WAV (with its data chunk in *layout when layout is given);
// else 0, with the reason written to reason (BMP_REASON_BYTES).
int checkWave(const unsigned char *data, int length, char *reason, WaveLayout *layout = nullptr);

#endif
