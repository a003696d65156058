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

struct From2BytesPairs {
    const Uint64 *pairs;
    Uint32 one(Uint32 p) const { return (Uint32)pairs[p]; }
    Uint64 two(Uint32 p) const { return pairs[p]; }
};

template <int DB> struct From4Bytes {
    const Uint32 *lo, *mid, *hi;
    Uint32 one(Uint32 p) const { return lo[p & 255] | mid[(p >> 8) & 255] | hi[(p >> 16) & 255]; }
    Uint64 two(Uint32 p) const { return twice<DB>(one(p)); }
};

void pixelConvertPairs(PixelConvert *conv, const SDL_PixelFormat *from, const SDL_PixelFormat *to,
                       Uint64 *pairs) {
    // SDL_GetRGB and SDL_MapRGB work channel by channel, so the table is the OR of one small
    // table per source channel (plus the destination's opaque alpha): the same values as
    // asking SDL 65536 times, at a tenth of the start-up time.
    Uint32 red[256], green[256], blue[256], alpha = to->Amask;
    const Uint32 masks[3] = {from->Rmask, from->Gmask, from->Bmask};
    const Uint8 shifts[3] = {from->Rshift, from->Gshift, from->Bshift};
    Uint32 *tables[3] = {red, green, blue};
    for (int c = 0; c < 3; c++) {
        Uint32 count = masks[c] >> shifts[c];
        for (Uint32 v = 0; v <= count && v < 256; v++) {
            Uint8 rgb[3];
            SDL_GetRGB(v << shifts[c], from, &rgb[0], &rgb[1], &rgb[2]);
            Uint8 one[3] = {0, 0, 0};
            one[c] = rgb[c];
            tables[c][v] = SDL_MapRGB(to, one[0], one[1], one[2]) & ~alpha;
        }
    }
    for (Uint32 p = 0; p < 65536; p++) {
        Uint32 v = p;
        if (!conv->identity)
            v = red[(p & masks[0]) >> shifts[0]] | green[(p & masks[1]) >> shifts[1]] |
                blue[(p & masks[2]) >> shifts[2]] | alpha;
        pairs[p] = to->BytesPerPixel == 4 ? ((Uint64)v | ((Uint64)v << 32)) : (v & 0xFFFFu) | (v << 16);
    }
    conv->pairs = pairs;
}

int pixelConvertInit(PixelConvert *conv, const SDL_PixelFormat *from, const SDL_PixelFormat *to) {
    memset(conv, 0, sizeof *conv);
    conv->srcBytes = from->BytesPerPixel;
    conv->dstBytes = to->BytesPerPixel;
    if (from->format == to->format) {
        conv->identity = 1;
        return conv->srcBytes >= 2 && conv->srcBytes <= 4;
    }
    if (conv->dstBytes != 2 && conv->dstBytes != 4) return 0;
    if (conv->srcBytes != 2 && conv->srcBytes != 4) return 0;
    if (from->palette || to->palette) return 0;
    // A 2-byte source takes its table from pixelConvertPairs.
    if (conv->srcBytes == 2) return 1;
    for (Uint32 b = 0; b < 256; b++) {
        Uint8 r, g, bl;
        SDL_GetRGB(b, from, &r, &g, &bl);
        conv->lo[b] = SDL_MapRGB(to, r, g, bl);
        SDL_GetRGB(b << 8, from, &r, &g, &bl);
        conv->mid[b] = SDL_MapRGB(to, r, g, bl);
        SDL_GetRGB(b << 16, from, &r, &g, &bl);
        conv->hi[b] = SDL_MapRGB(to, r, g, bl);
    }
    return 1;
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
void doubleRows<2, 4, From2BytesPairs>(const Uint8 *src, int srcPitch, int w, int h, Uint8 *dst,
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

int doubleChangedPixels(const PixelRows *src, Uint16 *last, int lastValid, void *dst, int dstPitch,
                        const PixelConvert *conv) {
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
        if (lastValid && memcmp(in, old, (size_t)(2 * w)) == 0) continue;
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
template <int SB, typename Conv>
static void widenRow(const Uint8 *row, int w, Conv conv, Lanes *out, Lanes *out3) {
    UNROLL_PIXELS
    for (int i = 0; i < w; i++) convertedRow[i + 1] = conv.one(loadPixel<SB>(row, i));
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

// One output row from the row sums: pixel 2i from sums i-1 and i, pixel 2i+1 from i and i+1.
#if defined(__SSE2__) && !defined(ZEBLON_GENERIC_PIXELS)
static void bilinearRow(const Lanes *sums, int w, Uint8 *out) {
    const Uint16 *s = (const Uint16 *)sums;
    for (int i = 0; i < w; i += 2) {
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
static void bilinearRow(const Lanes *sums, int w, Uint8 *out) {
    const Uint16 *s = (const Uint16 *)sums;
    for (int i = 0; i < w; i += 2) {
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

template <int SB, typename Conv>
static void bilinearRows(const Uint8 *src, int srcPitch, int w, int h, Uint8 *dst, int dstPitch,
                         Conv conv) {
    if (w < 2 || (w & 1) || w > kMaxBilinearWidth) return;
    int vectors = (w + 2) / 2;
    // Rolling source rows: slot j % 3 holds row j.
    widenRow<SB>(src, w, conv, wideRows[0], wideRows3[0]);
    if (h > 1) widenRow<SB>(src + srcPitch, w, conv, wideRows[1], wideRows3[1]);
    for (int j = 0; j < h; j++) {
        if (j + 1 < h && j >= 1)
            widenRow<SB>(src + (j + 1) * srcPitch, w, conv, wideRows[(j + 1) % 3], wideRows3[(j + 1) % 3]);
        const Lanes *mid3 = wideRows3[j % 3];
        const Lanes *up = wideRows[j > 0 ? (j + 2) % 3 : j % 3];
        const Lanes *down = wideRows[j + 1 < h ? (j + 1) % 3 : j % 3];
        Uint8 *out0 = dst + 2 * j * dstPitch;
        UNROLL_PIXELS
        for (int k = 0; k < vectors; k++) {
            sumTop[k] = up[k] + mid3[k];
            sumBottom[k] = mid3[k] + down[k];
        }
        bilinearRow(sumTop, w, out0);
        bilinearRow(sumBottom, w, out0 + dstPitch);
    }
}

template <int SB, int DB, typename Conv>
static void runFilter(FilterKind kind, const PixelRows *src, Uint8 *dst, int dstPitch, Conv conv,
                      Uint32 darkMask, Uint32 low) {
    const Uint8 *in = (const Uint8 *)src->pixels;
    int pitch = src->pitch, w = src->w, h = src->h;
    switch (kind) {
    case FILTER_COPY: copyRows<SB, DB>(in, pitch, w, h, dst, dstPitch, conv); break;
    case FILTER_DOUBLE: doubleRows<SB, DB>(in, pitch, w, h, dst, dstPitch, conv); break;
    case FILTER_SCALE2X: edgeRows<SB, DB, false>(in, pitch, w, h, dst, dstPitch, conv, low); break;
    case FILTER_ANTIALIAS: edgeRows<SB, DB, true>(in, pitch, w, h, dst, dstPitch, conv, low); break;
    case FILTER_SCANLINE: scanlineRows<SB, DB>(in, pitch, w, h, dst, dstPitch, conv, darkMask); break;
    case FILTER_BILINEAR:
        if (DB == 4) bilinearRows<SB>(in, pitch, w, h, dst, dstPitch, conv);
        break;
    }
}

void filterFrame(FilterKind kind, const PixelRows *src, void *dst, int dstPitch,
                 const PixelConvert *conv, Uint32 darkMask, Uint32 low) {
    Uint8 *out = (Uint8 *)dst;
    if (src->w <= 0 || src->h <= 0) return;
    if (conv->identity) {
        switch (conv->srcBytes) {
        case 2: runFilter<2, 2>(kind, src, out, dstPitch, SameValue<2>(), darkMask, low); break;
        case 3: runFilter<3, 3>(kind, src, out, dstPitch, SameValue<3>(), darkMask, low); break;
        case 4: runFilter<4, 4>(kind, src, out, dstPitch, SameValue<4>(), darkMask, low); break;
        }
        return;
    }
    if (conv->srcBytes == 2 && !conv->pairs)
        return;  // no table: nothing sensible to write
    if (conv->srcBytes == 2 && conv->dstBytes == 4)
        runFilter<2, 4>(kind, src, out, dstPitch, From2BytesPairs{conv->pairs}, darkMask, low);
    else if (conv->srcBytes == 2 && conv->dstBytes == 2)
        runFilter<2, 2>(kind, src, out, dstPitch, From2BytesPairs{conv->pairs}, darkMask, low);
    else if (conv->srcBytes == 4 && conv->dstBytes == 4)
        runFilter<4, 4>(kind, src, out, dstPitch, From4Bytes<4>{conv->lo, conv->mid, conv->hi},
                        darkMask, low);
    else if (conv->srcBytes == 4 && conv->dstBytes == 2)
        runFilter<4, 2>(kind, src, out, dstPitch, From4Bytes<2>{conv->lo, conv->mid, conv->hi},
                        darkMask, low);
}

void darkenPixels(void *pixels, int pitch, int w, int h, int bytes, Uint32 low) {
    // Clearing each channel's lowest bit first keeps the shift from moving a bit into the
    // channel below; with black as the other colour that is the whole half-alpha blend.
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
    int rowBytes = w * bytes;
    int words = rowBytes / 8;
    for (int j = 0; j < h; j++) {
        Uint8 *row = (Uint8 *)pixels + j * pitch;
        for (int k = 0; k < words; k++) {
            Uint64 v;
            memcpy(&v, row + 8 * k, 8);
            v = (v & keep) >> 1;
            memcpy(row + 8 * k, &v, 8);
        }
        for (int k = words * 8; k < rowBytes; k += bytes) {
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
