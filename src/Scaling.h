// Scaling.h -- the pixel loops of presentation: format conversion, 2x enlargements
// (plain, Scale2X, antialias, scanline) and darkening, all straight loops over rows
#ifndef SCALING_H
#define SCALING_H

#include <SDL2/SDL.h>

// How pixel values of one format become pixel values of another. Every loop below reads
// source pixels of srcBytes and writes destination pixels of dstBytes through it.
struct PixelConvert {
    int srcBytes;               // 2, 3 or 4 bytes a source pixel
    int dstBytes;               // 2, 3 or 4 bytes a destination pixel
    int identity;               // 1: the formats are the same, values pass unchanged
    // value = table[k][(p & mask[k]) >> shift[k]] over the three channels k, | alpha: exact,
    // because SDL reads and writes each channel on its own. 1 KB a channel, so the tables stay
    // in the first-level cache beside the pictures.
    Uint32 table[3][256];
    Uint32 mask[3];
    Uint8 shift[3];
    Uint32 alpha;               // the destination's opaque alpha bits
    int wideFrom565;            // 1: 5-6-5 pixels into words with 8-bit channels at bytes 2, 1, 0:
                                // worked out by arithmetic, eight pixels at a time where SSE2 is
    // Optional, 2-byte sources: the answer for every one of the 65536 values, twice over (the
    // word of two neighbouring destination pixels), for the whole-picture 2x filters, whose
    // pixels are chosen one by one and would pay for the channel tables three times.
    const Uint64 *pairs;
};

// Fills pairs (65536 entries) from conv's channel tables and hangs it on conv.
void pixelConvertPairs(PixelConvert *conv, Uint64 *pairs);

// Destination values of n source pixels (srcBytes each) into out, one word each.
void convertPixels(const PixelConvert *conv, const void *src, int n, Uint32 *out);

// A picture in memory: h rows of w packed pixels, rows pitch bytes apart.
struct PixelRows {
    const void *pixels;
    int pitch;                  // bytes from one row to the next
    int w, h;                   // pixels
};

// The loops of presentation and of the filters, by the scaling method they serve.
enum FilterKind {
    FILTER_COPY,                // 1x: every pixel converted
    FILTER_DOUBLE,              // 2x: every pixel becomes a 2 x 2 block (nearest)
    FILTER_SCALE2X,             // 2x: the Scale2X (EPX) edge rule
    FILTER_ANTIALIAS,           // 2x: Scale2X's choice averaged with the pixel itself
    FILTER_SCANLINE,            // 2x: upper row the pixel, lower row its dark form
    FILTER_BILINEAR             // 2x: bilinear, as SDL's linear stretch computes it; 4-byte
                                // destinations and even widths only (else nothing is written)
};

// Fills conv for pixels of format from written as pixels of format to (packed RGB formats
// of 2, 3 or 4 bytes; 3-byte formats only to themselves). Returns 0 when it cannot.
int pixelConvertInit(PixelConvert *conv, const SDL_PixelFormat *from, const SDL_PixelFormat *to);

// Runs one filter from src into dst (dstPitch bytes a row; w x h for FILTER_COPY, 2w x 2h
// for the others). darkMask is the scanline's mask (see scanlineDarkMask), unused otherwise;
// low holds the lowest bit of every channel of the source format (antialias averaging).
void filterFrame(FilterKind kind, const PixelRows *src, void *dst, int dstPitch,
                 const PixelConvert *conv, Uint32 darkMask, Uint32 low);

// FILTER_DOUBLE from a 2-byte source into 4-byte pixels, for a destination that still holds
// the last frame: last (src->w x src->h pixels) is the source of that frame, runs of pixels
// equal to it are not written again, and it is updated to src. lastValid 0 (the destination's
// contents unknown) writes everything. 0 when conv is not a 2- to 4-byte conversion (nothing
// written).
int doubleChangedPixels(const PixelRows *src, Uint16 *last, int lastValid, void *dst, int dstPitch,
                        const PixelConvert *conv);

// The picture of a scaling method at any whole factor k (window pixels per game pixel, both
// ways) into memory that keeps it from frame to frame (the window's). Each game pixel becomes a
// k x k block: plain enlargement fills it with the pixel; the 2x filters make their 2 x 2 block
// and each of its four pixels covers a quarter of the k x k block (at odd k the upper and left
// quarters are one pixel larger; at k = 2 that is the 2x picture itself).
//
// Only what changed since the last frame is written: the source is compared with last (the
// source of the picture now in dst, w x h x srcBytes bytes) in runs of kChangedRun pixels; a
// changed run is written again, for the filters that look at neighbours together with the runs
// around it. lastValid 0 (dst's contents unknown) writes everything. last is updated.
//
// bands receives the rectangles written (window pixels, relative to dst), at most maxBands;
// rows next to each other are one band. Returns the number of bands, or -1 when this cannot
// be done (3-byte pixels, bilinear into 2-byte pixels, a source wider or taller than 512).
const int kChangedRun = 8;       // source pixels compared at once
int scalePicture(FilterKind kind, const PixelRows *src, Uint8 *last, int lastValid, int factor,
                 void *dst, int dstPitch, const PixelConvert *conv, Uint32 darkMask, Uint32 low,
                 SDL_Rect *bands, int maxBands);

// The same for a 2x filter at an even factor, made another way: the filter's whole 2x picture
// (one pass), then that picture enlarged by half the factor where it changed, in a left and a
// right half (lastLeft and lastRight: 2w x 2h / 2 words each). The very picture scalePicture
// makes; up to 2 x maxBands bands. -1 at odd factors or into other than 4-byte pixels.
int scaleFilteredPicture(FilterKind kind, const PixelRows *src, Uint8 *lastLeft, Uint8 *lastRight,
                         int lastValid, int factor, void *dst, int dstPitch, const PixelConvert *conv,
                         Uint32 darkMask, Uint32 low, SDL_Rect *bands, int maxBands);

Uint32 scanlineDarkMask(const SDL_PixelFormat *f); // top bit of every colour channel
Uint32 channelLowBits(const SDL_PixelFormat *f);   // lowest bit of every channel (alpha too)

// Halves every channel of a picture of 2- or 4-byte pixels in place: what blending black at
// half alpha gives, done as one mask and one shift per word.
void darkenPixels(void *pixels, int pitch, int w, int h, int bytes, Uint32 low);

// One 2x filter from all of screen (320 x 240) into all of fscreen (640 x 480), same format of
// 2, 3 or 4 bytes a pixel; nothing when either is missing or their depths differ.
void filterScreen2x(FilterKind kind);
void Scanline2x();              // filterScreen2x(FILTER_SCANLINE)

#endif
