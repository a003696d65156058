// Scaling.cpp -- the pixel loops of presentation: format conversion, 2x enlargements
// (plain, Scale2X, antialias, scanline) and darkening, all straight loops over rows
#include "Scaling.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
#include <emmintrin.h>
#endif

#include "gfx_sdl2.h"

// The per-pixel loops are a load, a lookup and a store; unrolled, the loop's own counting
// stops costing as much as the work.
#if defined(__GNUC__) && !defined(__clang__)
#define UNROLL_PIXELS _Pragma("GCC unroll 8")
#else
#define UNROLL_PIXELS
#endif

// ---------------------------------------------------------------------------
// Pixels of 2, 3 or 4 bytes, read and written as words. memcpy keeps the access legal for
// any alignment; the compiler turns it into one load or store.
// ---------------------------------------------------------------------------

template <int B> static inline Uint32 loadPixel(const Uint8 *row, int i);
template <> inline Uint32 loadPixel<2>(const Uint8 *row, int i) {
    Uint16 v;
    memcpy(&v, row + 2 * i, 2);
    return v;
}
template <> inline Uint32 loadPixel<3>(const Uint8 *row, int i) {
    const Uint8 *p = row + 3 * i;
    return (Uint32)p[0] | ((Uint32)p[1] << 8) | ((Uint32)p[2] << 16);
}
template <> inline Uint32 loadPixel<4>(const Uint8 *row, int i) {
    Uint32 v;
    memcpy(&v, row + 4 * i, 4);
    return v;
}

template <int B> static inline void storePixel(Uint8 *row, int i, Uint32 v);
template <> inline void storePixel<2>(Uint8 *row, int i, Uint32 v) {
    Uint16 w = (Uint16)v;
    memcpy(row + 2 * i, &w, 2);
}
template <> inline void storePixel<3>(Uint8 *row, int i, Uint32 v) {
    Uint8 *p = row + 3 * i;
    p[0] = (Uint8)v;
    p[1] = (Uint8)(v >> 8);
    p[2] = (Uint8)(v >> 16);
}
template <> inline void storePixel<4>(Uint8 *row, int i, Uint32 v) {
    memcpy(row + 4 * i, &v, 4);
}

// Two neighbouring destination pixels (the left one at index 2i) from their pair word.
template <int B> static inline void storePair(Uint8 *row, int i, Uint64 two);
template <> inline void storePair<2>(Uint8 *row, int i, Uint64 two) {
    Uint32 w = (Uint32)two;
    memcpy(row + 4 * i, &w, 4);
}
template <> inline void storePair<3>(Uint8 *row, int i, Uint64 two) {
    storePixel<3>(row, 2 * i, (Uint32)two);
    storePixel<3>(row, 2 * i + 1, (Uint32)two);
}
template <> inline void storePair<4>(Uint8 *row, int i, Uint64 two) {
    memcpy(row + 8 * i, &two, 8);
}

// ---------------------------------------------------------------------------
// Conversions: table lookups, no branch. one(p) is the destination pixel of source pixel p;
// two(p) the same value twice, as the word of two neighbouring destination pixels.
// ---------------------------------------------------------------------------

template <int DB> static inline Uint64 twice(Uint32 v);
template <> inline Uint64 twice<2>(Uint32 v) { return (v & 0xFFFFu) | (v << 16); }
template <> inline Uint64 twice<3>(Uint32 v) { return v; }  // unused: 3-byte pairs are stored singly
template <> inline Uint64 twice<4>(Uint32 v) { return (Uint64)v | ((Uint64)v << 32); }

template <int DB> struct SameValue {
    Uint32 one(Uint32 p) const { return p; }
    Uint64 two(Uint32 p) const { return twice<DB>(p); }
};

// Any other pair of formats: one small table a channel (the tables carry the destination's
// alpha; alpha is ORed once more for 2-byte sources, whose tables leave it out).
struct ByChannel {
    const PixelConvert *c;
    Uint32 one(Uint32 p) const {
        return c->table[0][(p & c->mask[0]) >> c->shift[0]] | c->table[1][(p & c->mask[1]) >> c->shift[1]] |
               c->table[2][(p & c->mask[2]) >> c->shift[2]] | c->alpha;
    }
    template <int DB> Uint64 twice(Uint32 p) const { return ::twice<DB>(one(p)); }
};
struct From2BytesPairs {
    const Uint64 *pairs;
    Uint32 one(Uint32 p) const { return (Uint32)pairs[p]; }
    Uint64 two(Uint32 p) const { return pairs[p]; }
};

template <int DB> struct Converted {
    ByChannel by;
    Uint32 one(Uint32 p) const { return by.one(p); }
    Uint64 two(Uint32 p) const { return by.twice<DB>(p); }
};

int pixelConvertInit(PixelConvert *conv, const SDL_PixelFormat *from, const SDL_PixelFormat *to) {
    memset(conv, 0, sizeof *conv);
    conv->srcBytes = from->BytesPerPixel;
    conv->dstBytes = to->BytesPerPixel;
    if (from->format == to->format) {
        conv->identity = 1;
        for (int c = 0; c < 3; c++) conv->mask[c] = 0xFFu << (8 * c);  // unused: values pass as they are
        return conv->srcBytes >= 2 && conv->srcBytes <= 4;
    }
    if (conv->dstBytes != 2 && conv->dstBytes != 4) return 0;
    if (conv->srcBytes != 2 && conv->srcBytes != 4) return 0;
    if (from->palette || to->palette) return 0;
    // 4-byte sources: the three low bytes are the channels, each read whole. 2-byte sources:
    // the format's own channel fields. Either way SDL_GetRGB and SDL_MapRGB work channel by
    // channel, so asking them once per channel value gives their answer for every pixel.
    const Uint32 masks[3] = {from->Rmask, from->Gmask, from->Bmask};
    const Uint8 shifts[3] = {from->Rshift, from->Gshift, from->Bshift};
    for (int c = 0; c < 3; c++) {
        if (conv->srcBytes == 4) {
            conv->mask[c] = 0xFFu << (8 * c);
            conv->shift[c] = (Uint8)(8 * c);
        } else {
            conv->mask[c] = masks[c];
            conv->shift[c] = shifts[c];
        }
        Uint32 count = conv->mask[c] >> conv->shift[c];
        for (Uint32 v = 0; v <= count && v < 256; v++) {
            Uint8 r, g, b;
            SDL_GetRGB(v << conv->shift[c], from, &r, &g, &b);
            if (conv->srcBytes == 2) {  // this channel alone, the others at 0
                Uint8 rgb[3] = {r, g, b}, one[3] = {0, 0, 0};
                one[c] = rgb[c];
                conv->table[c][v] = SDL_MapRGB(to, one[0], one[1], one[2]) & ~to->Amask;
            } else {
                conv->table[c][v] = SDL_MapRGB(to, r, g, b);
            }
        }
    }
    if (conv->srcBytes == 2) conv->alpha = to->Amask;
    conv->wideFrom565 = conv->srcBytes == 2 && from->Rmask == 0xF800 && from->Gmask == 0x07E0 &&
                        from->Bmask == 0x001F && conv->dstBytes == 4 && to->Rmask == 0xFF0000 &&
                        to->Gmask == 0xFF00 && to->Bmask == 0xFF;
    return 1;
}

void pixelConvertPairs(PixelConvert *conv, Uint64 *pairs) {
    ByChannel by{conv};
    for (Uint32 p = 0; p < 65536; p++) {
        Uint32 v = conv->identity ? p : by.one(p);
        pairs[p] = conv->dstBytes == 4 ? ((Uint64)v | ((Uint64)v << 32)) : (v & 0xFFFFu) | (v << 16);
    }
    conv->pairs = pairs;
}

#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
// Eight 5-6-5 pixels into eight words: each channel widened as SDL widens it (v x 255 / 31 or
// / 63 rounded to nearest, which is (v x 1053) >> 7 and (v x 259 + 3) >> 6 for every v), then
// the bytes laid out as blue, green, red, alpha.
static inline void wide565(__m128i p, __m128i alphaHigh, __m128i *first4, __m128i *last4) {
    const __m128i six = _mm_set1_epi16(0x3F), five = _mm_set1_epi16(0x1F);
    const __m128i times5 = _mm_set1_epi16(1053), times6 = _mm_set1_epi16(259), round6 = _mm_set1_epi16(3);
    __m128i r = _mm_srli_epi16(p, 11);
    __m128i g = _mm_and_si128(_mm_srli_epi16(p, 5), six);
    __m128i b = _mm_and_si128(p, five);
    r = _mm_srli_epi16(_mm_mullo_epi16(r, times5), 7);
    g = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(g, times6), round6), 6);
    b = _mm_srli_epi16(_mm_mullo_epi16(b, times5), 7);
    __m128i low = _mm_or_si128(_mm_slli_epi16(g, 8), b);       // green, blue
    __m128i high = _mm_or_si128(r, alphaHigh);                // red, alpha
    *first4 = _mm_unpacklo_epi16(low, high);
    *last4 = _mm_unpackhi_epi16(low, high);
}
#endif

void convertPixels(const PixelConvert *conv, const void *src, int n, Uint32 *out) {
    const Uint8 *in = (const Uint8 *)src;
    int i = 0;
    if (conv->identity) {
        if (conv->srcBytes == 4) {
            memcpy(out, in, (size_t)n * 4);
            return;
        }
        for (; i < n; i++) out[i] = conv->srcBytes == 2 ? loadPixel<2>(in, i) : loadPixel<3>(in, i);
        return;
    }
#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
    if (conv->wideFrom565) {
        const __m128i alphaHigh = _mm_set1_epi16((short)(conv->alpha >> 16));
        for (; i + 8 <= n; i += 8) {
            __m128i a, b;
            wide565(_mm_loadu_si128((const __m128i *)(in + 2 * i)), alphaHigh, &a, &b);
            _mm_storeu_si128((__m128i *)(out + i), a);
            _mm_storeu_si128((__m128i *)(out + i + 4), b);
        }
    }
#endif
    ByChannel by{conv};
    if (conv->srcBytes == 2)
        for (; i < n; i++) out[i] = by.one(loadPixel<2>(in, i));
    else
        for (; i < n; i++) out[i] = by.one(loadPixel<4>(in, i));
}

Uint32 scanlineDarkMask(const SDL_PixelFormat *f) {
    // 16 bits: the top bit of each channel of the 5-6-5 layout the game surface uses.
    if (f->BytesPerPixel == 2)
        return ((32u << f->Gshift) | (16u << f->Rshift) | (16u << f->Bshift)) & 0xFFFFu;
    Uint32 m = 0;
    const Uint32 masks[3] = {f->Rmask, f->Gmask, f->Bmask};
    for (Uint32 c : masks) m |= c & ~(c >> 1);
    return m;
}

Uint32 channelLowBits(const SDL_PixelFormat *f) {
    Uint32 low = (1u << f->Rshift) | (1u << f->Gshift) | (1u << f->Bshift);
    if (f->Amask) low |= 1u << f->Ashift;
    return low;
}

// ---------------------------------------------------------------------------
// The filters. Each walks the source rows once; neighbours above and below are chosen per
// row, neighbours left and right are direct in the inner loop and the two border columns,
// which repeat their own pixel past the edge, are done outside it.
// ---------------------------------------------------------------------------

template <int SB, int DB, typename Conv>
static void copyRows(const Uint8 *src, int srcPitch, int w, int h, Uint8 *dst, int dstPitch,
                     Conv conv) {
    for (int j = 0; j < h; j++) {
        const Uint8 *in = src + j * srcPitch;
        Uint8 *out = dst + j * dstPitch;
        UNROLL_PIXELS
        for (int i = 0; i < w; i++) storePixel<DB>(out, i, conv.one(loadPixel<SB>(in, i)));
    }
}

template <int SB, int DB, typename Conv>
static void doubleRows(const Uint8 *src, int srcPitch, int w, int h, Uint8 *dst, int dstPitch,
                       Conv conv) {
    for (int j = 0; j < h; j++) {
        const Uint8 *in = src + j * srcPitch;
        Uint8 *out = dst + 2 * j * dstPitch;
        UNROLL_PIXELS
        for (int i = 0; i < w; i++) storePair<DB>(out, i, conv.two(loadPixel<SB>(in, i)));
        memcpy(out + dstPitch, out, (size_t)(2 * w * DB));
    }
}

// The default mode, 16-bit pixels doubled into 4-byte ones: each looked-up pair goes into
// both output rows at once (writing one row and copying it read the row back).
static inline void doublePixelsInto(const Uint8 *in, int from, int to, const Uint64 *pairs,
                                    Uint8 *out0, Uint8 *out1) {
    UNROLL_PIXELS
    for (int i = from; i < to; i++) {
        Uint64 v = pairs[loadPixel<2>(in, i)];
        storePair<4>(out0, i, v);
        storePair<4>(out1, i, v);
    }
}

template <>
[[maybe_unused]] void doubleRows<2, 4, From2BytesPairs>(const Uint8 *src, int srcPitch, int w, int h, Uint8 *dst,
                                       int dstPitch, From2BytesPairs conv) {
    for (int j = 0; j < h; j++) {
        Uint8 *out0 = dst + 2 * j * dstPitch;
        doublePixelsInto(src + j * srcPitch, 0, w, conv.pairs, out0, out0 + dstPitch);
    }
}

// The same doubling for a picture that stays in dst from frame to frame (the window's own
// memory): runs of 8 source pixels equal to those of the last frame (`last`, w x h pixels)
// are already there and are skipped, so a frame writes what moved and not 1.2 MB.
static const int kChangeRun = 8;  // source pixels compared at once: 16 bytes, one 64-byte line out

// rowWritten[j] becomes 1 for every source row written.
static int doubleChanged2x(const PixelRows *src, Uint16 *last, int lastValid, void *dst, int dstPitch,
                           const PixelConvert *conv, Uint8 *rowWritten) {
    if (conv->srcBytes != 2 || conv->dstBytes != 4 || !conv->pairs || !last) return 0;
    const Uint64 *pairs = conv->pairs;
    int w = src->w, h = src->h;
#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
    bool aligned = (((uintptr_t)dst | (uintptr_t)dstPitch) & 15) == 0;
#endif
    int whole = w - w % kChangeRun;  // pixels in whole runs; a changed row's rest is written anyway
    for (int j = 0; j < h; j++) {
        const Uint8 *in = (const Uint8 *)src->pixels + j * src->pitch;
        Uint16 *old = last + j * w;
        // Rows that did not change at all are common (sky, the dark board): one compare each.
        rowWritten[j] = 0;
        if (lastValid && memcmp(in, old, (size_t)(2 * w)) == 0) continue;
        rowWritten[j] = 1;
        Uint8 *out0 = (Uint8 *)dst + 2 * j * dstPitch;
        Uint8 *out1 = out0 + dstPitch;
        for (int i = 0; i < whole; i += kChangeRun) {
            Uint64 a0, a1, b0, b1;
            memcpy(&a0, in + 2 * i, 8);
            memcpy(&a1, in + 2 * i + 8, 8);
            memcpy(&b0, old + i, 8);
            memcpy(&b1, old + i + 4, 8);
            if (lastValid && ((a0 ^ b0) | (a1 ^ b1)) == 0) continue;
            memcpy(old + i, &a0, 8);
            memcpy(old + i + 4, &a1, 8);
#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
            // A run is one whole 64-byte line of each output row: streamed past the cache, it
            // needs no fetch of the line first, which the X server's core read last frame.
            if (aligned) {
                for (int k = i; k < i + kChangeRun; k += 2) {
                    __m128i four = _mm_set_epi64x((long long)pairs[loadPixel<2>(in, k + 1)],
                                                  (long long)pairs[loadPixel<2>(in, k)]);
                    _mm_stream_si128((__m128i *)(out0 + 8 * k), four);
                    _mm_stream_si128((__m128i *)(out1 + 8 * k), four);
                }
                continue;
            }
#endif
            doublePixelsInto(in, i, i + kChangeRun, pairs, out0, out1);
        }
        if (whole < w) {
            memcpy(old + whole, in + 2 * whole, (size_t)(2 * (w - whole)));
            doublePixelsInto(in, whole, w, pairs, out0, out1);
        }
    }
#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
    _mm_sfence();  // the streamed lines are in memory before the picture is handed on
#endif
    return 1;
}

template <int SB, int DB, typename Conv>
static void scanlineRows(const Uint8 *src, int srcPitch, int w, int h, Uint8 *dst, int dstPitch,
                         Conv conv, Uint32 mask) {
    for (int j = 0; j < h; j++) {
        const Uint8 *in = src + j * srcPitch;
        Uint8 *bright = dst + 2 * j * dstPitch;
        Uint8 *dark = bright + dstPitch;
        UNROLL_PIXELS
        for (int i = 0; i < w; i++) {
            Uint32 p = loadPixel<SB>(in, i);
            storePair<DB>(bright, i, conv.two(p));
            storePair<DB>(dark, i, conv.two((p & mask) >> 2));
        }
    }
}

// Average of two pixels, channel by channel, rounding down; low holds the lowest bit of
// every channel, so the halved difference never borrows from the channel below.
static inline Uint32 average(Uint32 a, Uint32 b, Uint32 low) {
    return (a & b) + (((a ^ b) & ~low) >> 1);
}

// One source pixel E with its neighbours B above, H below, D left, F right, written as its
// 2 x 2 block. Scale2X: a corner takes the neighbour colour where the two neighbours that
// meet there agree and the other two differ (when B equals H or D equals F no corner can, so
// the block is plain E). AA (the antialias filter) averages that choice with E itself.
template <int DB, bool AA, typename Conv>
static inline void edgeBlock(Uint8 *out0, Uint8 *out1, int i, Uint32 E, Uint32 B, Uint32 H,
                             Uint32 D, Uint32 F, const Conv &conv, Uint32 low) {
    if (B != H && D != F) {
        Uint32 e0 = D == B ? D : E;
        Uint32 e1 = B == F ? F : E;
        Uint32 e2 = D == H ? D : E;
        Uint32 e3 = H == F ? F : E;
        if (AA) {
            e0 = average(e0, E, low);
            e1 = average(e1, E, low);
            e2 = average(e2, E, low);
            e3 = average(e3, E, low);
        }
        storePixel<DB>(out0, 2 * i, conv.one(e0));
        storePixel<DB>(out0, 2 * i + 1, conv.one(e1));
        storePixel<DB>(out1, 2 * i, conv.one(e2));
        storePixel<DB>(out1, 2 * i + 1, conv.one(e3));
    } else {
        Uint64 v = conv.two(E);
        storePair<DB>(out0, i, v);
        storePair<DB>(out1, i, v);
    }
}

template <int SB, int DB, bool AA, typename Conv>
static void edgeRows(const Uint8 *src, int srcPitch, int w, int h, Uint8 *dst, int dstPitch,
                     Conv conv, Uint32 low) {
    for (int j = 0; j < h; j++) {
        const Uint8 *mid = src + j * srcPitch;
        const Uint8 *up = j > 0 ? mid - srcPitch : mid;
        const Uint8 *down = j < h - 1 ? mid + srcPitch : mid;
        Uint8 *out0 = dst + 2 * j * dstPitch;
        Uint8 *out1 = out0 + dstPitch;
        if (w == 1) {
            Uint32 e = loadPixel<SB>(mid, 0);
            edgeBlock<DB, AA>(out0, out1, 0, e, loadPixel<SB>(up, 0), loadPixel<SB>(down, 0), e, e,
                              conv, low);
            continue;
        }
        // left border: D repeats E
        Uint32 E = loadPixel<SB>(mid, 0), F = loadPixel<SB>(mid, 1);
        edgeBlock<DB, AA>(out0, out1, 0, E, loadPixel<SB>(up, 0), loadPixel<SB>(down, 0), E, F, conv,
                          low);
        Uint32 D = E;
        E = F;
        for (int i = 1; i < w - 1; i++) {
            F = loadPixel<SB>(mid, i + 1);
            edgeBlock<DB, AA>(out0, out1, i, E, loadPixel<SB>(up, i), loadPixel<SB>(down, i), D, F,
                              conv, low);
            D = E;
            E = F;
        }
        // right border: F repeats E
        edgeBlock<DB, AA>(out0, out1, w - 1, E, loadPixel<SB>(up, w - 1), loadPixel<SB>(down, w - 1),
                          D, E, conv, low);
    }
}

// (ZEBLON_GENERIC_PIXELS builds the portable vector code on x86 too, to test it.)
// Bilinear 2x with the very arithmetic of SDL's linear stretch at this ratio: every output
// pixel centre lies a quarter pixel from its nearest source pixel centre both ways, so each
// output channel is (9 nearest + 3 each side neighbour + 1 diagonal) / 16 of the channel,
// rounded down, and rows and columns past the border repeat the border. Worked on whole
// destination words, four 16-bit lanes a pixel, two pixels a vector: the row sums are kept
// once per source row and shared by both output rows.
typedef Uint16 Lanes __attribute__((vector_size(16)));   // two pixels, four channels each
typedef Uint8 LaneBytes __attribute__((vector_size(8)));
typedef Uint64 LaneHalves __attribute__((vector_size(16)));

static const int kMaxBilinearWidth = 640;               // source pixels a row (ours: 320)
static Lanes wideRows[3][kMaxBilinearWidth / 2 + 2];    // source rows as lanes, one pad pixel each side
static Lanes wideRows3[3][kMaxBilinearWidth / 2 + 2];   // the same rows times 3
static Lanes sumTop[kMaxBilinearWidth / 2 + 2];         // row above + 3 x own row, in lanes
static Lanes sumBottom[kMaxBilinearWidth / 2 + 2];      // 3 x own row + row below

static inline Lanes loadLanes(const Uint16 *p) {
    Lanes v;
    memcpy(&v, p, sizeof v);
    return v;
}

static Uint32 convertedRow[kMaxBilinearWidth + 2];      // one source row in destination words, padded

// A source row converted and widened into lanes at pixel offset 1 (0 and w + 1 repeat the ends).
static void widenRow(const Uint8 *row, int w, const PixelConvert *conv, Lanes *out, Lanes *out3) {
    convertPixels(conv, row, w, convertedRow + 1);
    convertedRow[0] = convertedRow[1];
    convertedRow[w + 1] = convertedRow[w];
#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < (w + 2) / 2; k++) {
        __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(convertedRow + 2 * k)), zero);
        _mm_storeu_si128((__m128i *)&out[k], two);
        _mm_storeu_si128((__m128i *)&out3[k], _mm_add_epi16(_mm_add_epi16(two, two), two));
    }
#else
    for (int k = 0; k < (w + 2) / 2; k++) {
        LaneBytes bytes;
        memcpy(&bytes, convertedRow + 2 * k, 8);
        out[k] = __builtin_convertvector(bytes, Lanes);
        out3[k] = out[k] * (Uint16)3;
    }
#endif
}

// Output pixels 2 from to 2 to of one row from the row sums (from, to even): pixel 2i from
// sums i-1 and i, pixel 2i+1 from i and i+1.
#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
static void bilinearRow(const Lanes *sums, int from, int to, Uint8 *out) {
    const Uint16 *s = (const Uint16 *)sums;
    for (int i = from; i < to; i += 2) {
        __m128i before = _mm_loadu_si128((const __m128i *)(s + 4 * i));       // sums i-1, i
        __m128i here = _mm_loadu_si128((const __m128i *)(s + 4 * (i + 1)));   // sums i, i+1
        __m128i after = _mm_loadu_si128((const __m128i *)(s + 4 * (i + 2)));  // sums i+1, i+2
        __m128i three = _mm_add_epi16(_mm_add_epi16(here, here), here);
        __m128i left = _mm_srli_epi16(_mm_add_epi16(before, three), 4);      // pixels 2i, 2i+2
        __m128i right = _mm_srli_epi16(_mm_add_epi16(three, after), 4);      // pixels 2i+1, 2i+3
        __m128i bytes = _mm_packus_epi16(left, right);                       // every lane <= 255
        _mm_storeu_si128((__m128i *)(out + 8 * i), _mm_shuffle_epi32(bytes, _MM_SHUFFLE(3, 1, 2, 0)));
    }
}
#else
static void bilinearRow(const Lanes *sums, int from, int to, Uint8 *out) {
    const Uint16 *s = (const Uint16 *)sums;
    for (int i = from; i < to; i += 2) {
        Lanes before = loadLanes(s + 4 * i);        // sums i-1, i
        Lanes here = loadLanes(s + 4 * (i + 1));    // sums i, i+1
        Lanes after = loadLanes(s + 4 * (i + 2));   // sums i+1, i+2
        Lanes three = here * (Uint16)3;
        Lanes left = (before + three) >> 4;         // output pixels 2i, 2i+2
        Lanes right = (three + after) >> 4;         // output pixels 2i+1, 2i+3
        LaneHalves l = (LaneHalves)left, r = (LaneHalves)right;
        LaneHalves first = {l[0], r[0]}, second = {l[1], r[1]};
        LaneBytes a = __builtin_convertvector((Lanes)first, LaneBytes);
        LaneBytes b = __builtin_convertvector((Lanes)second, LaneBytes);
        memcpy(out + 8 * i, &a, 8);
        memcpy(out + 8 * i + 8, &b, 8);
    }
}
#endif

// Rolling source rows: slot r % 3 holds row r once widened.
static int widenedRow[3];

static void widenOnce(const Uint8 *src, int srcPitch, int w, int r, const PixelConvert *conv) {
    if (widenedRow[r % 3] == r) return;
    widenRow(src + r * srcPitch, w, conv, wideRows[r % 3], wideRows3[r % 3]);
    widenedRow[r % 3] = r;
}

// Both output rows of source row j, source pixels from to to (even; the row's rows above and
// below are widened as needed, each once while the rows are walked downwards).
static void bilinearPair(const Uint8 *src, int srcPitch, int w, int h, int j, int from, int to,
                         const PixelConvert *conv, Uint8 *out0, Uint8 *out1) {
    int above = j > 0 ? j - 1 : j, below = j + 1 < h ? j + 1 : j;
    widenOnce(src, srcPitch, w, above, conv);
    widenOnce(src, srcPitch, w, j, conv);
    widenOnce(src, srcPitch, w, below, conv);
    const Lanes *mid3 = wideRows3[j % 3], *up = wideRows[above % 3], *down = wideRows[below % 3];
    int last = to / 2 + 2, vectors = (w + 2) / 2;
    if (last > vectors) last = vectors;
    UNROLL_PIXELS
    for (int k = from / 2; k < last; k++) {
        sumTop[k] = up[k] + mid3[k];
        sumBottom[k] = mid3[k] + down[k];
    }
    bilinearRow(sumTop, from, to, out0);
    bilinearRow(sumBottom, from, to, out1);
}

static void bilinearRows(const Uint8 *src, int srcPitch, int w, int h, Uint8 *dst, int dstPitch,
                         const PixelConvert *conv) {
    if (w < 2 || (w & 1) || w > kMaxBilinearWidth) return;
    widenedRow[0] = widenedRow[1] = widenedRow[2] = -1;
    for (int j = 0; j < h; j++) {
        Uint8 *out0 = dst + 2 * j * dstPitch;
        bilinearPair(src, srcPitch, w, h, j, 0, w, conv, out0, out0 + dstPitch);
    }
}

template <int SB, int DB, typename Conv>
static void runFilter(FilterKind kind, const PixelRows *src, Uint8 *dst, int dstPitch, Conv conv,
                      const PixelConvert *pc, Uint32 darkMask, Uint32 low) {
    const Uint8 *in = (const Uint8 *)src->pixels;
    int pitch = src->pitch, w = src->w, h = src->h;
    switch (kind) {
    case FILTER_COPY: copyRows<SB, DB>(in, pitch, w, h, dst, dstPitch, conv); break;
    case FILTER_DOUBLE: doubleRows<SB, DB>(in, pitch, w, h, dst, dstPitch, conv); break;
    case FILTER_SCALE2X: edgeRows<SB, DB, false>(in, pitch, w, h, dst, dstPitch, conv, low); break;
    case FILTER_ANTIALIAS: edgeRows<SB, DB, true>(in, pitch, w, h, dst, dstPitch, conv, low); break;
    case FILTER_SCANLINE: scanlineRows<SB, DB>(in, pitch, w, h, dst, dstPitch, conv, darkMask); break;
    case FILTER_BILINEAR:
        if (DB == 4) bilinearRows(in, pitch, w, h, dst, dstPitch, pc);
        break;
    }
}

void filterFrame(FilterKind kind, const PixelRows *src, void *dst, int dstPitch,
                 const PixelConvert *conv, Uint32 darkMask, Uint32 low) {
    Uint8 *out = (Uint8 *)dst;
    if (src->w <= 0 || src->h <= 0) return;
    if (conv->identity) {
        switch (conv->srcBytes) {
        case 2: runFilter<2, 2>(kind, src, out, dstPitch, SameValue<2>(), conv, darkMask, low); break;
        case 3: runFilter<3, 3>(kind, src, out, dstPitch, SameValue<3>(), conv, darkMask, low); break;
        case 4: runFilter<4, 4>(kind, src, out, dstPitch, SameValue<4>(), conv, darkMask, low); break;
        }
        return;
    }
    Converted<4> to4{ByChannel{conv}};
    Converted<2> to2{ByChannel{conv}};
    if (conv->srcBytes == 2 && conv->pairs && kind != FILTER_BILINEAR) {
        if (conv->dstBytes == 4)
            runFilter<2, 4>(kind, src, out, dstPitch, From2BytesPairs{conv->pairs}, conv, darkMask, low);
        else
            runFilter<2, 2>(kind, src, out, dstPitch, From2BytesPairs{conv->pairs}, conv, darkMask, low);
    } else if (conv->srcBytes == 2 && conv->dstBytes == 4)
        runFilter<2, 4>(kind, src, out, dstPitch, to4, conv, darkMask, low);
    else if (conv->srcBytes == 2 && conv->dstBytes == 2)
        runFilter<2, 2>(kind, src, out, dstPitch, to2, conv, darkMask, low);
    else if (conv->srcBytes == 4 && conv->dstBytes == 4)
        runFilter<4, 4>(kind, src, out, dstPitch, to4, conv, darkMask, low);
    else if (conv->srcBytes == 4 && conv->dstBytes == 2)
        runFilter<4, 2>(kind, src, out, dstPitch, to2, conv, darkMask, low);
}

// ---------------------------------------------------------------------------
// The picture at a whole factor, written where it changed
// ---------------------------------------------------------------------------

static const int kMaxScaledWidth = 512;                  // source pixels a row
static const int kMaxScaledHeight = 512;                 // source rows
static const int kMaxFactor = 16;                        // window pixels per game pixel
static_assert(kMaxScaledWidth / kChangedRun <= 64, "a row's runs are the bits of one word");
static Uint64 changedRuns[kMaxScaledHeight];             // bit r: run r of the row differs from last
static Uint64 neededRuns[kMaxScaledHeight];              // bit r: run r of the row is written
alignas(16) static Uint8 twoRows[2][2 * kMaxScaledWidth * 4]; // one source row's 2x rows (2 or 4 bytes a pixel)
static Uint8 lineOut[2 * kChangedRun * kMaxFactor * 4];  // one output row of one run

// Both 2x rows of source pixels from to to of row j, in the source's own format (2x filters
// other than bilinear, which writes destination words).
template <int SB, bool AA>
static void edgeRange(const Uint8 *mid, const Uint8 *up, const Uint8 *down, int w, int from, int to,
                      Uint8 *out0, Uint8 *out1, Uint32 low) {
    SameValue<SB> same;
    for (int i = from; i < to; i++) {
        Uint32 E = loadPixel<SB>(mid, i);
        Uint32 D = i > 0 ? loadPixel<SB>(mid, i - 1) : E;      // past the border: the border pixel
        Uint32 F = i + 1 < w ? loadPixel<SB>(mid, i + 1) : E;
        edgeBlock<SB, AA>(out0, out1, i, E, loadPixel<SB>(up, i), loadPixel<SB>(down, i), D, F, same, low);
    }
}

template <int SB>
static void scanlineRange(const Uint8 *in, int from, int to, Uint8 *bright, Uint8 *dark, Uint32 mask) {
    for (int i = from; i < to; i++) {
        Uint32 p = loadPixel<SB>(in, i);
        storePair<SB>(bright, i, twice<SB>(p));
        storePair<SB>(dark, i, twice<SB>((p & mask) >> 2));
    }
}

#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
// Four words, each four times across, into four rows (a 4x block of four pixels).
static inline void streamFour(Uint8 *at, int pitch, __m128i x) {
    __m128i q0 = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 0, 0, 0)), q1 = _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 1, 1, 1));
    __m128i q2 = _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 2, 2, 2)), q3 = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
    for (int row = 0; row < 4; row++, at += pitch) {
        _mm_stream_si128((__m128i *)at, q0);
        _mm_stream_si128((__m128i *)(at + 16), q1);
        _mm_stream_si128((__m128i *)(at + 32), q2);
        _mm_stream_si128((__m128i *)(at + 48), q3);
    }
}

// Four words, each twice across, into rows rows.
static inline void streamTwo(Uint8 *at, int pitch, int rows, __m128i x, bool aligned) {
    __m128i lo = _mm_unpacklo_epi32(x, x), hi = _mm_unpackhi_epi32(x, x);
    for (int row = 0; row < rows; row++, at += pitch) {
        if (aligned) {
            _mm_stream_si128((__m128i *)at, lo);
            _mm_stream_si128((__m128i *)(at + 16), hi);
        } else {
            _mm_storeu_si128((__m128i *)at, lo);
            _mm_storeu_si128((__m128i *)(at + 16), hi);
        }
    }
}
#endif

// Writes n words into rows output rows from out (pitch apart): word c covers wide pixels when
// c is even and narrow ones when it is odd (plain enlargement: both the factor; a 2x row: the
// halves of the factor).
template <int DB>
static inline __attribute__((always_inline)) void emitWords(const Uint32 *v, int n, int wide, int narrow,
                                                            Uint8 *out, int pitch, int rows) {
    if (rows <= 0) return;
#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
    // The common factors at 4 bytes a pixel: whole vectors straight into the rows, streamed past
    // the cache when aligned (the display server's core read those lines last).
    if (DB == 4 && wide == narrow && (wide == 1 || wide == 2 || wide == 4) && n % 4 == 0) {
        bool aligned = (((uintptr_t)out | (uintptr_t)pitch) & 15) == 0;
        if (wide == 2 && rows == 2 && aligned) {  // 4x: each 2x pixel 2 x 2
            for (int c = 0; c < n; c += 4) {
                __m128i x = _mm_loadu_si128((const __m128i *)(v + c));
                __m128i lo = _mm_unpacklo_epi32(x, x), hi = _mm_unpackhi_epi32(x, x);
                Uint8 *at = out + (size_t)c * 8;
                _mm_stream_si128((__m128i *)at, lo);
                _mm_stream_si128((__m128i *)(at + 16), hi);
                _mm_stream_si128((__m128i *)(at + pitch), lo);
                _mm_stream_si128((__m128i *)(at + pitch + 16), hi);
            }
            return;
        }
        if (wide == 2) {
            for (int c = 0; c < n; c += 4)
                streamTwo(out + (size_t)c * 8, pitch, rows, _mm_loadu_si128((const __m128i *)(v + c)), aligned);
            return;
        }
        if (wide == 4 && rows == 4 && aligned) {
            for (int c = 0; c < n; c += 4) streamFour(out + (size_t)c * 16, pitch, _mm_loadu_si128((const __m128i *)(v + c)));
            return;
        }
        for (int c = 0; c < n; c += 4) {
            __m128i x = _mm_loadu_si128((const __m128i *)(v + c));
            __m128i part[4];
            int parts = wide;
            if (wide == 1) {
                part[0] = x;
            } else if (wide == 2) {
                part[0] = _mm_unpacklo_epi32(x, x);
                part[1] = _mm_unpackhi_epi32(x, x);
            } else {
                part[0] = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 0, 0, 0));
                part[1] = _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 1, 1, 1));
                part[2] = _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 2, 2, 2));
                part[3] = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
            }
            Uint8 *at = out + (size_t)c * wide * 4;
            for (int r = 0; r < rows; r++, at += pitch)
                for (int k = 0; k < parts; k++) {
                    if (aligned) _mm_stream_si128((__m128i *)(at + 16 * k), part[k]);
                    else _mm_storeu_si128((__m128i *)(at + 16 * k), part[k]);
                }
        }
        return;
    }
#endif
    int o = 0;
    for (int c = 0; c < n; c++) {
        int count = c & 1 ? narrow : wide;
        for (int t = 0; t < count; t++) storePixel<DB>(lineOut, o++, v[c]);
    }
    for (int r = 0; r < rows; r++) memcpy(out + (size_t)r * pitch, lineOut, (size_t)o * DB);
}


template <int SB, int DB>
static int scaleRows(FilterKind kind, const PixelRows *src, Uint8 *last, int lastValid, int k,
                     Uint8 *dst, int dstPitch, const PixelConvert *conv, Uint32 darkMask, Uint32 low,
                     SDL_Rect *bands, int maxBands) {
    const int w = src->w, h = src->h;
    const int runs = (w + kChangedRun - 1) / kChangedRun;
    const Uint64 allRuns = runs == 64 ? ~0ull : (1ull << runs) - 1;
    const size_t rowBytes = (size_t)w * SB;

    // What changed since the picture in dst was made.
    for (int j = 0; j < h; j++) {
        const Uint8 *in = (const Uint8 *)src->pixels + (size_t)j * src->pitch;
        Uint8 *old = last + j * rowBytes;
        Uint64 m = 0;
        if (!lastValid) {
            m = allRuns;
        } else if (memcmp(in, old, rowBytes) != 0) {  // a whole still row is one compare
            const int whole = w / kChangedRun;        // runs of a full kChangedRun pixels
            for (int r = 0; r < whole; r++) {
                Uint64 diff = 0;
                for (int q = 0; q < kChangedRun * SB / 8; q++) {
                    Uint64 a, b;
                    memcpy(&a, in + r * kChangedRun * SB + 8 * q, 8);
                    memcpy(&b, old + r * kChangedRun * SB + 8 * q, 8);
                    diff |= a ^ b;
                }
                if (diff) m |= 1ull << r;
            }
            if (whole < runs && memcmp(in + whole * kChangedRun * SB, old + whole * kChangedRun * SB,
                                       (size_t)(w - whole * kChangedRun) * SB) != 0)
                m |= 1ull << whole;
        }
        if (m) memcpy(old, in, rowBytes);
        changedRuns[j] = m;
    }
    // What is written: the filters that look at neighbours also redo the runs next to a change.
    bool neighbours = kind == FILTER_SCALE2X || kind == FILTER_ANTIALIAS || kind == FILTER_BILINEAR;
    for (int j = 0; j < h; j++) {
        Uint64 m = changedRuns[j];
        if (neighbours) {
            if (j > 0) m |= changedRuns[j - 1];
            if (j + 1 < h) m |= changedRuns[j + 1];
            m = (m | (m << 1) | (m >> 1)) & allRuns;
        }
        neededRuns[j] = m;
    }

    const int wide = (k + 1) / 2, narrow = k / 2;  // a 2x pixel's share of the factor
    const int upper = (k + 1) / 2, lower = k / 2;  // output rows of a 2x row
    bool plain = kind != FILTER_SCALE2X && kind != FILTER_ANTIALIAS && kind != FILTER_SCANLINE &&
                 kind != FILTER_BILINEAR;
    if (kind == FILTER_BILINEAR) widenedRow[0] = widenedRow[1] = widenedRow[2] = -1;
    PixelConvert words;  // bilinear's rows are destination words already
    memset(&words, 0, sizeof words);
    words.identity = 1;
    words.srcBytes = words.dstBytes = 4;
    Uint32 v[2 * kChangedRun];
    int count = 0;
#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
    const __m128i alphaHigh = _mm_set1_epi16((short)(conv->alpha >> 16));
    const bool aligned = (((uintptr_t)dst | (uintptr_t)dstPitch) & 15) == 0;
#endif
    for (int j = 0; j < h; j++) {
        Uint64 m = neededRuns[j];
        if (!m) continue;
        const Uint8 *mid = (const Uint8 *)src->pixels + (size_t)j * src->pitch;
        const Uint8 *up = j > 0 ? mid - src->pitch : mid;
        const Uint8 *down = j + 1 < h ? mid + src->pitch : mid;
        Uint8 *out = dst + (size_t)j * k * dstPitch;
        int first = -1, lastRun = 0;
        for (int r = 0; r < runs; r++) {
            if (!(m >> r & 1)) continue;
            if (first < 0) first = r;
            lastRun = r;
            int from = r * kChangedRun, n = w - from < kChangedRun ? w - from : kChangedRun;
            if (plain) {
#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
                // The default mode at the common factors: eight pixels converted in registers
                // and streamed straight into the rows.
                if (DB == 4 && n == kChangedRun && (k == 2 || k == 4) && aligned) {
                    __m128i a, b;
                    if (SB == 2 && conv->wideFrom565) {
                        wide565(_mm_loadu_si128((const __m128i *)(mid + 2 * from)), alphaHigh, &a, &b);
                    } else if (SB == 4 && conv->identity) {
                        a = _mm_loadu_si128((const __m128i *)(mid + 4 * from));
                        b = _mm_loadu_si128((const __m128i *)(mid + 4 * from + 16));
                    } else {
                        convertPixels(conv, mid + from * SB, n, v);
                        a = _mm_loadu_si128((const __m128i *)v);
                        b = _mm_loadu_si128((const __m128i *)(v + 4));
                    }
                    Uint8 *at = out + (size_t)from * k * 4;
                    if (k == 2) {
                        __m128i p0 = _mm_unpacklo_epi32(a, a), p1 = _mm_unpackhi_epi32(a, a);
                        __m128i p2 = _mm_unpacklo_epi32(b, b), p3 = _mm_unpackhi_epi32(b, b);
                        for (int row = 0; row < 2; row++, at += dstPitch) {
                            _mm_stream_si128((__m128i *)at, p0);
                            _mm_stream_si128((__m128i *)(at + 16), p1);
                            _mm_stream_si128((__m128i *)(at + 32), p2);
                            _mm_stream_si128((__m128i *)(at + 48), p3);
                        }
                    } else {
                        streamFour(at, dstPitch, a);
                        streamFour(at + 64, dstPitch, b);
                    }
                    continue;
                }
#endif
                convertPixels(conv, mid + from * SB, n, v);
                emitWords<DB>(v, n, k, k, out + (size_t)from * k * DB, dstPitch, k);
                continue;
            }
            const PixelConvert *rowConv = conv;
            int twoBytes = SB;
            if (kind == FILTER_SCANLINE) {
                scanlineRange<SB>(mid, from, from + n, twoRows[0], twoRows[1], darkMask);
            } else if (kind == FILTER_BILINEAR) {
                int to = from + n + (n & 1);
                bilinearPair(mid - (size_t)j * src->pitch, src->pitch, w, h, j, from, to, conv,
                             twoRows[0], twoRows[1]);
                rowConv = &words;
                twoBytes = 4;
            } else if (kind == FILTER_ANTIALIAS) {
                edgeRange<SB, true>(mid, up, down, w, from, from + n, twoRows[0], twoRows[1], low);
            } else {
                edgeRange<SB, false>(mid, up, down, w, from, from + n, twoRows[0], twoRows[1], low);
            }
            for (int t = 0; t < 2; t++) {
                const Uint32 *ready = (const Uint32 *)(twoRows[t] + (size_t)2 * from * twoBytes);
                if (rowConv != &words) {  // bilinear's rows are destination words already
                    convertPixels(rowConv, ready, 2 * n, v);
                    ready = v;
                }
                emitWords<DB>(ready, 2 * n, wide, narrow, out + (t ? (size_t)upper * dstPitch : 0) + (size_t)from * k * DB,
                              dstPitch, t ? lower : upper);
            }
        }
        // Bands: whole rows of the picture that follow each other, over the runs written.
        int x0 = first * kChangedRun * k;
        int x1 = ((lastRun + 1) * kChangedRun < w ? (lastRun + 1) * kChangedRun : w) * k;
        SDL_Rect *prev = count > 0 ? &bands[count - 1] : nullptr;
        if (prev && prev->y + prev->h == j * k) {
            int left = prev->x < x0 ? prev->x : x0;
            int right = prev->x + prev->w > x1 ? prev->x + prev->w : x1;
            prev->x = left;
            prev->w = right - left;
            prev->h += k;
        } else if (count < maxBands) {
            bands[count++] = {x0, j * k, x1 - x0, k};
        } else if (prev) {  // out of bands: the last one reaches down to here
            prev->x = 0;
            prev->w = w * k;
            prev->h = (j + 1) * k - prev->y;
        }
    }
#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
    _mm_sfence();  // the streamed lines are in memory before the picture is handed on
#endif
    return count;
}

int scalePicture(FilterKind kind, const PixelRows *src, Uint8 *last, int lastValid, int factor,
                 void *dst, int dstPitch, const PixelConvert *conv, Uint32 darkMask, Uint32 low,
                 SDL_Rect *bands, int maxBands) {
    if (!last || maxBands < 1 || factor < 1 || factor > kMaxFactor || src->w < 1 || src->h < 1 ||
        src->w > kMaxScaledWidth || src->h > kMaxScaledHeight)
        return -1;
    if (kind == FILTER_BILINEAR && (conv->dstBytes != 4 || (src->w & 1))) return -1;
    Uint8 *out = (Uint8 *)dst;
    int sb = conv->srcBytes, db = conv->dstBytes;
    if (kind == FILTER_DOUBLE && factor == 2 && sb == 2 && db == 4 && conv->pairs) {
        // The default mode in its window: the tightest loop there is for it; bands of whole rows.
        static Uint8 rowWritten[kMaxScaledHeight];
        doubleChanged2x(src, (Uint16 *)last, lastValid, dst, dstPitch, conv, rowWritten);
        int count = 0;
        for (int j = 0; j < src->h; j++) {
            if (!rowWritten[j]) continue;
            SDL_Rect *prev = count > 0 ? &bands[count - 1] : nullptr;
            if (prev && prev->y + prev->h == 2 * j) prev->h += 2;
            else if (count < maxBands) bands[count++] = {0, 2 * j, 2 * src->w, 2};
            else if (prev) prev->h = 2 * (j + 1) - prev->y;
        }
        return count;
    }
    if (sb == 2 && db == 4)
        return scaleRows<2, 4>(kind, src, last, lastValid, factor, out, dstPitch, conv, darkMask, low, bands, maxBands);
    if (sb == 2 && db == 2)
        return scaleRows<2, 2>(kind, src, last, lastValid, factor, out, dstPitch, conv, darkMask, low, bands, maxBands);
    if (sb == 4 && db == 4)
        return scaleRows<4, 4>(kind, src, last, lastValid, factor, out, dstPitch, conv, darkMask, low, bands, maxBands);
    if (sb == 4 && db == 2)
        return scaleRows<4, 2>(kind, src, last, lastValid, factor, out, dstPitch, conv, darkMask, low, bands, maxBands);
    return -1;
}

int scaleFilteredPicture(FilterKind kind, const PixelRows *src, Uint8 *lastLeft, Uint8 *lastRight,
                         int lastValid, int factor, void *dst, int dstPitch, const PixelConvert *conv,
                         Uint32 darkMask, Uint32 low, SDL_Rect *bands, int maxBands) {
    static Uint32 twoPicture[2 * kMaxScaledHeight][2 * 320];  // the 2x picture, destination words
    int w = src->w, half = w;                                  // each half: w columns of the 2x picture
    if (factor % 2 || conv->dstBytes != 4 || w > 320 || 2 * src->h > kMaxScaledHeight) return -1;
    filterFrame(kind, src, twoPicture, (int)sizeof twoPicture[0], conv, darkMask, low);
    PixelConvert words;
    memset(&words, 0, sizeof words);
    words.identity = 1;
    words.srcBytes = words.dstBytes = 4;
    int count = 0;
    Uint8 *lasts[2] = {lastLeft, lastRight};
    for (int k = 0; k < 2; k++) {
        PixelRows part = {&twoPicture[0][k * half], (int)sizeof twoPicture[0], half, 2 * src->h};
        int n = scalePicture(FILTER_DOUBLE, &part, lasts[k], lastValid, factor / 2,
                             (Uint8 *)dst + (size_t)k * half * (factor / 2) * 4, dstPitch, &words, 0, 0,
                             bands + count, maxBands);
        if (n < 0) return -1;
        for (int b = count; b < count + n; b++) bands[b].x += k * half * (factor / 2);
        count += n;
    }
    return count;
}

int doubleChangedPixels(const PixelRows *src, Uint16 *last, int lastValid, void *dst, int dstPitch,
                        const PixelConvert *conv) {
    if (conv->srcBytes != 2 || conv->dstBytes != 4 || !last) return 0;
    SDL_Rect bands[1];
    return scalePicture(FILTER_DOUBLE, src, (Uint8 *)last, lastValid, 2, dst, dstPitch, conv, 0, 0, bands, 1) >= 0;
}

typedef Uint64 TwoWords __attribute__((vector_size(16)));   // 16 bytes of pixels at once

void darkenPixels(void *pixels, int pitch, int w, int h, int bytes, Uint32 low) {
    // Clearing each channel's lowest bit first keeps the shift from moving a bit into the
    // channel below; with black as the other colour that is the whole half-alpha blend. Whole
    // 16-byte vectors a step: 4-byte pixels cost what 2-byte ones do per byte.
    Uint64 keep;
    if (bytes == 2) {
        Uint64 m = ~low & 0xFFFFu;
        keep = m | (m << 16) | (m << 32) | (m << 48);
    } else if (bytes == 4) {
        Uint64 m = ~low & 0xFFFFFFFFu;
        keep = m | (m << 32);
    } else {
        return;
    }
    const TwoWords keep2 = {keep, keep};
    int rowBytes = w * bytes;
    int vectors = rowBytes / 16;
    for (int j = 0; j < h; j++) {
        Uint8 *row = (Uint8 *)pixels + j * pitch;
        for (int k = 0; k < vectors; k++) {
            TwoWords v;
            memcpy(&v, row + 16 * k, 16);
            v = (v & keep2) >> 1;
            memcpy(row + 16 * k, &v, 16);
        }
        for (int k = vectors * 16; k < rowBytes; k += bytes) {
            if (bytes == 2) storePixel<2>(row + k, 0, (loadPixel<2>(row + k, 0) & (Uint32)keep) >> 1);
            else storePixel<4>(row + k, 0, (loadPixel<4>(row + k, 0) & (Uint32)keep) >> 1);
        }
    }
}

// ---------------------------------------------------------------------------
// The scanline filter of method 3 as a surface operation: screen into fscreen, same format
// ---------------------------------------------------------------------------

void filterScreen2x(FilterKind kind) {
    if (!screen || !fscreen) return;
    if (fscreen->format->BytesPerPixel != screen->format->BytesPerPixel) return;
    PixelConvert same;
    if (!pixelConvertInit(&same, screen->format, screen->format)) return;
    SDL_LockSurface(fscreen);
    SDL_LockSurface(screen);
    PixelRows src = {screen->pixels, screen->pitch, screen->w < fscreen->w / 2 ? screen->w : fscreen->w / 2,
                     screen->h < fscreen->h / 2 ? screen->h : fscreen->h / 2};
    filterFrame(kind, &src, fscreen->pixels, fscreen->pitch, &same,
                scanlineDarkMask(screen->format), channelLowBits(screen->format));
    SDL_UnlockSurface(screen);
    SDL_UnlockSurface(fscreen);
}

void Scanline2x() { filterScreen2x(FILTER_SCANLINE); }
