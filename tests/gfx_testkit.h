// gfx_testkit.h -- small helpers of the graphics tests: BMP bytes, pixel reads, child processes
#ifndef GFX_TESTKIT_H
#define GFX_TESTKIT_H

#include <SDL2/SDL.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace gfxkit {

struct RGB {
    int r, g, b;
    bool operator==(const RGB &o) const { return r == o.r && g == o.g && b == o.b; }
};

inline void put16(std::vector<unsigned char> &v, unsigned x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
inline void put32(std::vector<unsigned char> &v, unsigned x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// The file header and the 40-byte info header of a BMP whose pixel rows (rowBytes each)
// start at offset; colours is the palette count the header states (0: all for the depth).
inline std::vector<unsigned char> bmpHeaders(int w, int h, bool topDown, int bits, unsigned compression,
                                             int rowBytes, int offset, int colours) {
    std::vector<unsigned char> v = {'B', 'M'};
    put32(v, offset + rowBytes * h);
    put32(v, 0);
    put32(v, offset);
    put32(v, 40);
    put32(v, w);
    put32(v, topDown ? (unsigned)-h : (unsigned)h);
    put16(v, 1);
    put16(v, bits);
    put32(v, compression);
    put32(v, rowBytes * h);
    put32(v, 2835);
    put32(v, 2835);
    put32(v, colours);
    put32(v, 0);
    return v;
}

// Ways of storing pixels in a BMP file.
enum BmpKind { kPal4, kPal8, k16Rgb555, k16Bitfields565, k24, k32 };

// BMP bytes of a w x h picture given as RGB rows (top row first). Paletted kinds use
// `palette` (pixels must be entries of it); topDown stores a negative height.
inline std::vector<unsigned char> makeBmp(BmpKind kind, int w, int h, const std::vector<RGB> &pixels,
                                          bool topDown = false,
                                          const std::vector<RGB> &palette = {}) {
    int bits = kind == kPal4 ? 4 : kind == kPal8 ? 8 : (kind == k16Rgb555 || kind == k16Bitfields565) ? 16
                                                  : kind == k24 ? 24 : 32;
    int rowBytes = ((w * bits + 31) / 32) * 4;
    int paletteEntries = (kind == kPal4 || kind == kPal8) ? (int)palette.size() : 0;
    int masks = kind == k16Bitfields565 ? 12 : 0;
    int offset = 14 + 40 + masks + 4 * paletteEntries;
    std::vector<unsigned char> v = bmpHeaders(w, h, topDown, bits, kind == k16Bitfields565 ? 3 : 0,
                                              rowBytes, offset, paletteEntries);
    if (masks) {
        put32(v, 0xF800);
        put32(v, 0x07E0);
        put32(v, 0x001F);
    }
    for (const RGB &c : palette) {
        if (!paletteEntries) break;
        v.push_back(c.b);
        v.push_back(c.g);
        v.push_back(c.r);
        v.push_back(0);
    }
    for (int r = 0; r < h; r++) {
        int y = topDown ? r : h - 1 - r;
        std::vector<unsigned char> row(rowBytes, 0);
        for (int x = 0; x < w; x++) {
            RGB c = pixels[y * w + x];
            int index = 0;
            for (int i = 0; i < (int)palette.size(); i++)
                if (palette[i] == c) {
                    index = i;
                    break;
                }
            switch (kind) {
            case kPal4: row[x / 2] |= (x % 2 == 0) ? index << 4 : index; break;
            case kPal8: row[x] = index; break;
            case k16Rgb555: {
                unsigned p = ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
                row[2 * x] = p & 0xFF;
                row[2 * x + 1] = p >> 8;
                break;
            }
            case k16Bitfields565: {
                unsigned p = ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
                row[2 * x] = p & 0xFF;
                row[2 * x + 1] = p >> 8;
                break;
            }
            case k24:
                row[3 * x] = c.b;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.r;
                break;
            case k32:
                row[4 * x] = c.b;
                row[4 * x + 1] = c.g;
                row[4 * x + 2] = c.r;
                row[4 * x + 3] = 0;
                break;
            }
        }
        v.insert(v.end(), row.begin(), row.end());
    }
    return v;
}

// A 24-bit BMP of one colour.
inline std::vector<unsigned char> solidBmp(int w, int h, RGB c) {
    return makeBmp(k24, w, h, std::vector<RGB>(w * h, c));
}

// Images keyed for blitting to the game surface are kept run-length encoded, without a plain
// copy of their pixels. Once they are no longer meant to be encoded, the next blit's new
// mapping decodes them for good (a lock would decode them only until the unlock).
inline void decodeRuns(SDL_Surface *s) {
    if (!s || !(s->flags & SDL_RLEACCEL)) return;
    SDL_SetSurfaceRLE(s, 0);
    SDL_Surface *scratch = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Rect one = {0, 0, 1, 1};
    SDL_BlitSurface(s, &one, scratch, nullptr);
    SDL_FreeSurface(scratch);
}

inline Uint32 rawPixel(SDL_Surface *s, int x, int y) {
    decodeRuns(s);
    const Uint8 *p = (const Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: return *p;
    case 2: return *(const Uint16 *)p;
    case 3: return p[0] | (p[1] << 8) | (p[2] << 16);
    default: return *(const Uint32 *)p;
    }
}

inline void setRawPixel(SDL_Surface *s, int x, int y, Uint32 v) {
    decodeRuns(s);
    Uint8 *p = (Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: *p = (Uint8)v; break;
    case 2: *(Uint16 *)p = (Uint16)v; break;
    case 3:
        p[0] = v & 0xFF;
        p[1] = (v >> 8) & 0xFF;
        p[2] = (v >> 16) & 0xFF;
        break;
    default: *(Uint32 *)p = v; break;
    }
}

inline RGB pixelRGB(SDL_Surface *s, int x, int y) {
    Uint8 r, g, b;
    SDL_GetRGB(rawPixel(s, x, y), s->format, &r, &g, &b);
    return RGB{r, g, b};
}

inline bool writeFile(const std::string &path, const std::vector<unsigned char> &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return true;
}

inline std::string readFile(const std::string &path) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

// Makes a fresh folder and enters it (each test case runs in its own process).
// Every folder made by enterTempDir is removed when the test program ends (by the program
// that made it: a forked child ending through exit() leaves them to its parent).
inline std::vector<std::string> &madeTempDirs() {
    static std::vector<std::string> dirs;
    return dirs;
}
inline pid_t &tempDirOwner() {
    static pid_t owner = 0;
    return owner;
}
inline void removeMadeTempDirs() {
    if (getpid() != tempDirOwner()) return;
    if (chdir("/tmp") != 0) return;
    for (const std::string &d : madeTempDirs())
        if (system(("rm -rf '" + d + "'").c_str()) != 0) fprintf(stderr, "cannot remove %s\n", d.c_str());
}

inline std::string enterTempDir() {
    char templ[] = "/tmp/zeblon-gfx-XXXXXX";
    const char *dir = mkdtemp(templ);
    if (!dir || chdir(dir) != 0) return "";
    if (tempDirOwner() == 0) {
        tempDirOwner() = getpid();
        madeTempDirs();  // made before the handler is registered, so it outlives the handler
        atexit(removeMadeTempDirs);
    }
    madeTempDirs().push_back(dir);
    return dir;
}

struct ChildResult {
    int exitCode;        // -1 when the child did not exit normally
    std::string output;  // what the child wrote to standard output
};

// Runs fn in a forked child with standard output captured; the child exits 0 if fn returns.
template <typename Fn> ChildResult runChild(Fn fn) {
    fflush(stdout);
    int fd[2];
    if (pipe(fd) != 0) return {-1, "pipe failed"};
    pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        dup2(fd[1], 1);
        fn();
        fflush(stdout);
        _exit(0);
    }
    close(fd[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace gfxkit

#endif
