// imgkit.h -- the picture builder's parts: palette, indexed images, cell and glyph sources,
// drawing commands and the BMP writer. Shared by tools/imgbuild.cpp and its tests.
//
// Every picture is an array of palette indices. Index 0 is always magenta (255, 0, 255), the
// one transparent colour of the game, so an 8-bit BMP keyed by the loader finds it first.
#ifndef IMGKIT_H
#define IMGKIT_H

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace imgkit {

const int kMaxPalette = 256;     // entries of an 8-bit BMP palette
const int kMaxSide = 4096;       // largest picture side we accept, pixels

// ---- errors: "file:line: message", collected by the caller ----

struct Failure {
    std::string text;            // empty while nothing went wrong
};

inline void fail(Failure &f, const std::string &file, int line, const char *fmt, ...) {
    if (!f.text.empty()) return;           // the first fault is the one worth reading
    char msg[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    char head[300];
    if (line > 0) snprintf(head, sizeof head, "%s:%d: ", file.c_str(), line);
    else snprintf(head, sizeof head, "%s: ", file.c_str());
    f.text = std::string(head) + msg;
}

// ---- small text helpers ----

inline std::vector<std::string> splitWords(const std::string &s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) i++;
        if (i >= s.size()) break;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') j++;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

inline bool parseInt(const std::string &s, int &v) {
    if (s.empty()) return false;
    char *end = nullptr;
    long n = strtol(s.c_str(), &end, 10);
    if (*end != 0 || n < -1000000 || n > 1000000) return false;
    v = (int)n;
    return true;
}

inline std::string stripComment(const std::string &line) {
    // A comment starts at a '#' that begins the line or follows a blank; grids and glyphs use
    // '#' as ink, so they are read raw and never pass through here.
    for (size_t i = 0; i < line.size(); i++)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

inline bool readLines(const std::string &path, std::vector<std::string> &lines) {
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp) return false;
    std::string cur;
    int c;
    while ((c = fgetc(fp)) != EOF) {
        if (c == '\n') { lines.push_back(cur); cur.clear(); }
        else if (c != '\r') cur.push_back((char)c);
    }
    if (!cur.empty()) lines.push_back(cur);
    fclose(fp);
    return true;
}

inline std::string dirOf(const std::string &path) {
    size_t p = path.find_last_of('/');
    return p == std::string::npos ? std::string(".") : path.substr(0, p);
}

// ---- palette ----

struct Colour { int r, g, b; };

struct Palette {
    std::vector<Colour> colours;          // index 0 is magenta
    int indexOf[256];                     // key character -> index, -1 when unknown
    char keyOf[kMaxPalette];              // index -> key character
    Palette() { for (int i = 0; i < 256; i++) indexOf[i] = -1; memset(keyOf, 0, sizeof keyOf); }
    int index(char key) const { return indexOf[(unsigned char)key]; }
};

// Palette text: one colour per line, "KEY RED GREEN BLUE [name...]", '#' starts a comment.
// The key '.' must be magenta, and magenta is allowed for no other key.
inline bool parsePalette(const std::vector<std::string> &lines, const std::string &file, Palette &pal,
                         Failure &f) {
    pal = Palette();
    pal.colours.push_back({255, 0, 255});
    pal.keyOf[0] = '.';
    bool haveDot = false;
    for (size_t n = 0; n < lines.size(); n++) {
        int ln = (int)n + 1;
        std::vector<std::string> w = splitWords(stripComment(lines[n]));
        if (w.empty()) continue;
        if (w[0].size() != 1 || w[0][0] <= ' ' || w[0][0] > '~') {
            fail(f, file, ln, "key \"%s\" must be one printable character", w[0].c_str());
            return false;
        }
        if (w.size() < 4) {
            fail(f, file, ln, "expected KEY RED GREEN BLUE, got %d field(s)", (int)w.size());
            return false;
        }
        int rgb[3];
        for (int k = 0; k < 3; k++) {
            if (!parseInt(w[1 + k], rgb[k]) || rgb[k] < 0 || rgb[k] > 255) {
                fail(f, file, ln, "colour value \"%s\" is not a number from 0 to 255", w[1 + k].c_str());
                return false;
            }
        }
        char key = w[0][0];
        bool magenta = rgb[0] == 255 && rgb[1] == 0 && rgb[2] == 255;
        if (key == '.') {
            if (!magenta) { fail(f, file, ln, "key '.' is the transparent colour and must be 255 0 255"); return false; }
            if (haveDot) { fail(f, file, ln, "key '.' defined twice"); return false; }
            haveDot = true;
            pal.indexOf[(unsigned char)'.'] = 0;
            continue;
        }
        if (magenta) { fail(f, file, ln, "magenta 255 0 255 is reserved for transparency (key '.')"); return false; }
        if (pal.indexOf[(unsigned char)key] >= 0) { fail(f, file, ln, "key '%c' defined twice", key); return false; }
        if ((int)pal.colours.size() >= kMaxPalette) { fail(f, file, ln, "more than %d colours", kMaxPalette); return false; }
        pal.indexOf[(unsigned char)key] = (int)pal.colours.size();
        pal.keyOf[pal.colours.size()] = key;
        pal.colours.push_back({rgb[0], rgb[1], rgb[2]});
    }
    if (!haveDot) { fail(f, file, 0, "no transparent key '.' (255 0 255)"); return false; }
    return true;
}

// ---- indexed image ----

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;        // palette indices, row by row from the top
    Image() {}
    Image(int ww, int hh, int fillIndex = 0) : w(ww), h(hh), px((size_t)ww * hh, (unsigned char)fillIndex) {}
    int get(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : px[(size_t)y * w + x]; }
    void set(int x, int y, int v) { if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = (unsigned char)v; }
};

// Copies src onto dst at (dx, dy); transparent source pixels are skipped.
inline void blitOver(Image &dst, const Image &src, int dx, int dy) {
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < src.w; x++) {
            int v = src.get(x, y);
            if (v) dst.set(dx + x, dy + y, v);
        }
}

inline Image mirrored(const Image &a) {
    Image o(a.w, a.h);
    for (int y = 0; y < a.h; y++) for (int x = 0; x < a.w; x++) o.set(a.w - 1 - x, y, a.get(x, y));
    return o;
}

inline Image flipped(const Image &a) {
    Image o(a.w, a.h);
    for (int y = 0; y < a.h; y++) for (int x = 0; x < a.w; x++) o.set(x, a.h - 1 - y, a.get(x, y));
    return o;
}

// Nearest-neighbour enlargement by a whole factor.
inline Image scaled(const Image &a, int s) {
    Image o(a.w * s, a.h * s);
    for (int y = 0; y < o.h; y++) for (int x = 0; x < o.w; x++) o.set(x, y, a.get(x / s, y / s));
    return o;
}

// Doubling that rounds diagonal steps (the classic EPX rule), so enlarged pixel art keeps
// smooth outlines instead of staircases.
inline Image smooth2x(const Image &a) {
    Image o(a.w * 2, a.h * 2);
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++) {
            int p = a.get(x, y);
            int A = y > 0 ? a.get(x, y - 1) : p, B = x < a.w - 1 ? a.get(x + 1, y) : p;
            int C = x > 0 ? a.get(x - 1, y) : p, D = y < a.h - 1 ? a.get(x, y + 1) : p;
            int e0 = p, e1 = p, e2 = p, e3 = p;
            if (C == A && C != D && A != B) e0 = A;
            if (A == B && A != C && B != D) e1 = B;
            if (D == C && D != B && C != A) e2 = C;
            if (B == D && B != A && D != C) e3 = D;
            o.set(2 * x, 2 * y, e0); o.set(2 * x + 1, 2 * y, e1);
            o.set(2 * x, 2 * y + 1, e2); o.set(2 * x + 1, 2 * y + 1, e3);
        }
    return o;
}

// Marks with colour c every transparent pixel that touches an opaque one (4-neighbourhood):
// the one-pixel dark outline around characters and letters.
inline void addOutline(Image &a, int c) {
    Image src = a;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++) {
            if (src.get(x, y)) continue;
            bool near = (x > 0 && src.get(x - 1, y)) || (x < a.w - 1 && src.get(x + 1, y)) ||
                        (y > 0 && src.get(x, y - 1)) || (y < a.h - 1 && src.get(x, y + 1));
            if (near) a.set(x, y, c);
        }
}

// Deterministic noise for textures: the same seed gives the same picture on every build.
inline unsigned hash3(int x, int y, int seed) {
    unsigned h = (unsigned)x * 374761393u + (unsigned)y * 668265263u + (unsigned)seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// ---- BMP writer ----

inline void put16(std::vector<unsigned char> &b, int v) { b.push_back(v & 255); b.push_back((v >> 8) & 255); }
inline void put32(std::vector<unsigned char> &b, unsigned v) {
    for (int k = 0; k < 4; k++) b.push_back((v >> (8 * k)) & 255);
}

// Bottom-up BMP with a BITMAPINFOHEADER: 8 bits with the whole palette, or 24 bits.
inline std::vector<unsigned char> encodeBmp(const Image &img, const Palette &pal, int bits) {
    std::vector<unsigned char> b;
    int ncol = bits == 8 ? (int)pal.colours.size() : 0;
    int rowBytes = bits == 8 ? (img.w + 3) & ~3 : (img.w * 3 + 3) & ~3;
    unsigned dataOff = 14 + 40 + 4 * ncol;
    unsigned size = dataOff + (unsigned)rowBytes * img.h;
    b.push_back('B'); b.push_back('M'); put32(b, size); put32(b, 0); put32(b, dataOff);
    put32(b, 40); put32(b, (unsigned)img.w); put32(b, (unsigned)img.h); put16(b, 1); put16(b, bits);
    put32(b, 0); put32(b, (unsigned)rowBytes * img.h); put32(b, 2835); put32(b, 2835);
    put32(b, (unsigned)ncol); put32(b, 0);
    for (int i = 0; i < ncol; i++) {
        b.push_back((unsigned char)pal.colours[i].b); b.push_back((unsigned char)pal.colours[i].g);
        b.push_back((unsigned char)pal.colours[i].r); b.push_back(0);
    }
    for (int y = img.h - 1; y >= 0; y--) {
        size_t start = b.size();
        for (int x = 0; x < img.w; x++) {
            int v = img.get(x, y);
            if (bits == 8) b.push_back((unsigned char)v);
            else {
                const Colour &c = pal.colours[v];
                b.push_back((unsigned char)c.b); b.push_back((unsigned char)c.g); b.push_back((unsigned char)c.r);
            }
        }
        while (b.size() - start < (size_t)rowBytes) b.push_back(0);
    }
    return b;
}

inline bool writeFile(const std::string &path, const std::vector<unsigned char> &bytes) {
    FILE *fp = fopen(path.c_str(), "wb");
    if (!fp) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    return fclose(fp) == 0 && ok;
}

// ---- cell sources: numbered pixel grids and derived cells ----
//
//   cell N [words]          then S rows of S palette keys (S = the grid's width)
//   cell N = mirror M       left-right mirror of cell M
//   cell N = flip M         upside down
//   cell N = copy M
//   cell N = recolor M ab cd ...   cell M with key a painted as b, c as d, ...
//   cell N = over M K ...   cell M with cells K ... drawn over it (transparent pixels skipped)
//   cell N = shift M DX DY  cell M moved, uncovered pixels transparent
//   cell N = earth EDGES KEYS SEED    generated ground (see makeEarth)
//   cell N = bricks KEYS W H          generated masonry (see makeBricks)

struct CellDef {
    std::string file;
    int line = 0;
    std::vector<std::string> op;          // empty for a grid
    Image grid;
};

struct CellSet {
    int size = 0;                         // side of every cell, pixels
    std::map<int, CellDef> defs;
    std::map<int, Image> done;
    std::set<int> busy;                   // cells being resolved, to catch loops
};

inline bool gridRow(const std::string &row, int size, const Palette &pal, Image &g, int y,
                    const std::string &file, int ln, Failure &f) {
    if ((int)row.size() != size) {
        fail(f, file, ln, "grid row has %d characters, expected %d", (int)row.size(), size);
        return false;
    }
    for (int x = 0; x < size; x++) {
        int v = pal.index(row[x]);
        if (v < 0) { fail(f, file, ln, "unknown palette key '%c'", row[x]); return false; }
        g.set(x, y, v);
    }
    return true;
}

inline bool loadCells(const std::string &path, const Palette &pal, CellSet &cs, Failure &f) {
    std::vector<std::string> lines;
    if (!readLines(path, lines)) { fail(f, path, 0, "cannot read"); return false; }
    for (size_t n = 0; n < lines.size(); n++) {
        int ln = (int)n + 1;
        std::vector<std::string> w = splitWords(stripComment(lines[n]));
        if (w.empty()) continue;
        int num;
        if (w[0] != "cell" || w.size() < 2 || !parseInt(w[1], num) || num < 0) {
            fail(f, path, ln, "expected \"cell NUMBER\"");
            return false;
        }
        if (cs.defs.count(num)) {
            fail(f, path, ln, "cell %d already defined at %s:%d", num, cs.defs[num].file.c_str(), cs.defs[num].line);
            return false;
        }
        CellDef d;
        d.file = path;
        d.line = ln;
        if (w.size() >= 3 && w[2] == "=") {
            if (w.size() < 4) { fail(f, path, ln, "missing operation after '='"); return false; }
            d.op.assign(w.begin() + 3, w.end());
        } else {
            if (n + 1 >= lines.size()) { fail(f, path, ln, "cell %d has no grid", num); return false; }
            int size = (int)lines[n + 1].size();
            if (cs.size == 0) cs.size = size;
            if (size != cs.size) {
                fail(f, path, ln + 1, "grid row has %d characters, expected %d", size, cs.size);
                return false;
            }
            d.grid = Image(size, size);
            for (int y = 0; y < size; y++) {
                if (n + 1 + y >= lines.size()) { fail(f, path, ln, "cell %d grid has only %d rows", num, y); return false; }
                if (!gridRow(lines[n + 1 + y], size, pal, d.grid, y, path, ln + 1 + y, f)) return false;
            }
            n += size;
        }
        cs.defs[num] = d;
    }
    return true;
}

inline int keyArg(const Palette &pal, const std::string &s, const CellDef &d, Failure &f) {
    if (s.size() != 1 || pal.index(s[0]) < 0) { fail(f, d.file, d.line, "\"%s\" is not a palette key", s.c_str()); return -1; }
    return pal.index(s[0]);
}

// Generated ground block. EDGES: any of T (grass or cap on top), B, L, R (darker rims), or '-'.
// KEYS: 6 palette keys: cap dark, cap mid, cap light, body dark, body mid, body light.
inline Image makeEarth(int s, const std::string &edges, const int k[6], int seed) {
    Image o(s, s, k[4]);
    bool T = edges.find('T') != std::string::npos, B = edges.find('B') != std::string::npos;
    bool L = edges.find('L') != std::string::npos, R = edges.find('R') != std::string::npos;
    // body: an even grain, stratified so it never clumps or bands: in every 4 x 4 block two
    // dark specks and one light one at hashed places (now and then a dark one is a short
    // streak). Nothing is big enough to catch the eye, so a wall of equal cells reads as one
    // texture instead of showing its 16-pixel grid.
    for (int by = 0; by < s; by += 4)
        for (int bx = 0; bx < s; bx += 4)
            for (int n = 0; n < 3; n++) {
                unsigned h = hash3(bx * 7 + n, by * 5 + n, seed) >> 4;
                int x = bx + (int)(h % 4), y = by + (int)(h / 4 % 4);
                if (n == 2) { if (o.get(x, y) == k[4]) o.set(x, y, k[5]); continue; }
                o.set(x, y, k[3]);
                if (h / 16 % 5 == 0) o.set((x + 1) % s, y, k[3]);
            }
    if (L) for (int y = 0; y < s; y++) { o.set(0, y, k[3]); if (hash3(1, y, seed) % 3) o.set(1, y, k[3]); }
    if (R) for (int y = 0; y < s; y++) { o.set(s - 1, y, k[3]); if (hash3(s - 2, y, seed) % 3) o.set(s - 2, y, k[3]); }
    if (B) for (int x = 0; x < s; x++) { o.set(x, s - 1, k[3]); if (hash3(x, s - 2, seed) % 2) o.set(x, s - 2, k[3]); }
    if (T) {
        // the cap: a light top edge, a thick band with a few light blades, and a ragged lower
        // edge whose tips hang into the body, with a dark line beneath it
        for (int x = 0; x < s; x++) {
            int depth = 4 + (int)(hash3(x, 0, seed) % 3);
            if (x % 4 == 1) depth += 1;
            o.set(x, 0, k[2]);
            for (int y = 1; y < depth; y++) o.set(x, y, k[1]);
            if (hash3(x, 3, seed) % 3 == 0) o.set(x, 1 + (int)(hash3(x, 4, seed) % 2), k[2]);
            o.set(x, depth, k[0]);
            if (hash3(x, 7, seed) % 3 == 0) o.set(x, depth + 1, k[0]);
        }
        if (L) { o.set(0, 0, 0); o.set(0, 1, k[0]); o.set(1, 0, k[0]); }
        if (R) { o.set(s - 1, 0, 0); o.set(s - 1, 1, k[0]); o.set(s - 2, 0, k[0]); }
    }
    if (B && L) o.set(0, s - 1, 0);
    if (B && R) o.set(s - 1, s - 1, 0);
    return o;
}

// Generated masonry: KEYS mortar, dark, face, light; bricks of W x H pixels, every other row
// shifted by half a brick; light top-left rims and dark lower rims.
inline Image makeBricks(int s, const int k[4], int bw, int bh, int seed) {
    Image o(s, s, k[2]);
    for (int y = 0; y < s; y++) {
        int row = y / bh, yy = y % bh;
        int off = (row & 1) ? bw / 2 : 0;
        for (int x = 0; x < s; x++) {
            int xx = (x + off) % bw;
            int v = k[2];
            if (yy == bh - 1 || xx == bw - 1) v = k[0];
            else if (yy == 0 || xx == 0) v = k[3];
            else if (yy == bh - 2) v = k[1];
            else if (hash3(x, y, seed) % 11 == 0) v = k[1];
            o.set(x, y, v);
        }
    }
    return o;
}

inline bool resolveCell(CellSet &cs, int num, const Palette &pal, Image &out, Failure &f,
                        const std::string &wantFile = "", int wantLine = 0) {
    auto it = cs.done.find(num);
    if (it != cs.done.end()) { out = it->second; return true; }
    auto d = cs.defs.find(num);
    if (d == cs.defs.end()) {
        fail(f, wantFile.empty() ? std::string("cells") : wantFile, wantLine, "cell %d is not defined", num);
        return false;
    }
    const CellDef &def = d->second;
    if (def.op.empty()) { cs.done[num] = def.grid; out = def.grid; return true; }
    if (cs.busy.count(num)) { fail(f, def.file, def.line, "cell %d refers to itself", num); return false; }
    cs.busy.insert(num);
    const std::vector<std::string> &op = def.op;
    int s = cs.size ? cs.size : 16;
    Image r;
    auto ref = [&](const std::string &t, Image &img) {
        int m;
        if (!parseInt(t, m)) { fail(f, def.file, def.line, "\"%s\" is not a cell number", t.c_str()); return false; }
        return resolveCell(cs, m, pal, img, f, def.file, def.line);
    };
    bool ok = true;
    const std::string &name = op[0];
    if ((name == "mirror" || name == "flip" || name == "copy") && op.size() == 2) {
        ok = ref(op[1], r);
        if (ok && name == "mirror") r = mirrored(r);
        if (ok && name == "flip") r = flipped(r);
    } else if (name == "recolor" && op.size() >= 3) {
        ok = ref(op[1], r);
        int map[kMaxPalette];
        for (int i = 0; i < kMaxPalette; i++) map[i] = i;
        for (size_t i = 2; ok && i < op.size(); i++) {
            if (op[i].size() != 2 || pal.index(op[i][0]) < 0 || pal.index(op[i][1]) < 0) {
                fail(f, def.file, def.line, "recolor pair \"%s\" must be two palette keys", op[i].c_str());
                ok = false;
                break;
            }
            map[pal.index(op[i][0])] = pal.index(op[i][1]);
        }
        if (ok) for (auto &p : r.px) p = (unsigned char)map[p];
    } else if (name == "over" && op.size() >= 3) {
        ok = ref(op[1], r);
        for (size_t i = 2; ok && i < op.size(); i++) {
            Image top;
            ok = ref(op[i], top);
            if (ok) blitOver(r, top, 0, 0);
        }
    } else if (name == "shift" && op.size() == 4) {
        Image a;
        int dx, dy;
        ok = ref(op[1], a);
        if (ok && (!parseInt(op[2], dx) || !parseInt(op[3], dy))) { fail(f, def.file, def.line, "shift needs DX DY"); ok = false; }
        if (ok) { r = Image(a.w, a.h); blitOver(r, a, dx, dy); }
    } else if (name == "earth" && op.size() == 4) {
        int k[6], seed;
        if (op[2].size() != 6) { fail(f, def.file, def.line, "earth needs 6 colour keys"); ok = false; }
        for (int i = 0; ok && i < 6; i++) { k[i] = keyArg(pal, op[2].substr(i, 1), def, f); ok = k[i] >= 0; }
        if (ok && !parseInt(op[3], seed)) { fail(f, def.file, def.line, "earth needs a SEED number"); ok = false; }
        if (ok) r = makeEarth(s, op[1], k, seed);
    } else if (name == "bricks" && (op.size() == 4 || op.size() == 5)) {
        int k[4], bw, bh, seed = 1;
        if (op[1].size() != 4) { fail(f, def.file, def.line, "bricks needs 4 colour keys"); ok = false; }
        for (int i = 0; ok && i < 4; i++) { k[i] = keyArg(pal, op[1].substr(i, 1), def, f); ok = k[i] >= 0; }
        if (ok && (!parseInt(op[2], bw) || !parseInt(op[3], bh) || bw < 2 || bh < 2)) {
            fail(f, def.file, def.line, "bricks needs a brick width and height of at least 2");
            ok = false;
        }
        if (ok && op.size() == 5 && !parseInt(op[4], seed)) { fail(f, def.file, def.line, "bad seed"); ok = false; }
        if (ok) r = makeBricks(s, k, bw, bh, seed);
    } else {
        fail(f, def.file, def.line, "unknown or malformed operation \"%s\"", name.c_str());
        ok = false;
    }
    cs.busy.erase(num);
    if (!ok) return false;
    cs.done[num] = r;
    out = r;
    return true;
}

// ---- glyph sources ----
//
//   glyph C      then 7 rows of 7 characters, '#' ink and '.' empty; C is the character itself
//                or "space"; glyph C = D reuses the shape of D.

const int kGlyphSide = 7;

struct Glyphs {
    std::map<int, std::vector<std::string>> shape;   // character code -> rows
};

inline bool loadGlyphs(const std::string &path, Glyphs &gl, Failure &f) {
    std::vector<std::string> lines;
    if (!readLines(path, lines)) { fail(f, path, 0, "cannot read"); return false; }
    for (size_t n = 0; n < lines.size(); n++) {
        int ln = (int)n + 1;
        const std::string &raw = lines[n];
        if (raw.empty() || raw[0] == '#') continue;
        std::vector<std::string> w = splitWords(raw);
        if (w.empty()) continue;
        if (w[0] != "glyph" || w.size() < 2) { fail(f, path, ln, "expected \"glyph CHARACTER\""); return false; }
        int code = w[1] == "space" ? ' ' : (w[1] == "hash" ? '#' : (w[1].size() == 1 ? (unsigned char)w[1][0] : -1));
        if (code < 32 || code > 126) { fail(f, path, ln, "\"%s\" is not one printable character", w[1].c_str()); return false; }
        if (gl.shape.count(code)) { fail(f, path, ln, "glyph '%c' defined twice", code); return false; }
        if (w.size() == 4 && w[2] == "=") {
            int from = w[3].size() == 1 ? (unsigned char)w[3][0] : -1;
            if (!gl.shape.count(from)) { fail(f, path, ln, "glyph '%s' must be defined before it is reused", w[3].c_str()); return false; }
            gl.shape[code] = gl.shape[from];
            continue;
        }
        std::vector<std::string> rows;
        for (int y = 0; y < kGlyphSide; y++) {
            if (n + 1 + y >= lines.size()) { fail(f, path, ln, "glyph has only %d rows", y); return false; }
            const std::string &row = lines[n + 1 + y];
            if ((int)row.size() != kGlyphSide || row.find_first_not_of("#.") != std::string::npos) {
                fail(f, path, ln + 1 + y, "glyph row must be %d characters of '#' and '.'", kGlyphSide);
                return false;
            }
            rows.push_back(row);
        }
        gl.shape[code] = rows;
        n += kGlyphSide;
    }
    return true;
}

// The ink mask of one character (7 x 7, 1 = ink); an unknown character is blank.
inline Image glyphMask(const Glyphs &gl, int code) {
    Image m(kGlyphSide, kGlyphSide);
    auto it = gl.shape.find(code);
    if (it == gl.shape.end()) return m;
    for (int y = 0; y < kGlyphSide; y++)
        for (int x = 0; x < kGlyphSide; x++) m.set(x, y, it->second[y][x] == '#' ? 1 : 0);
    return m;
}

// Paints the mask's ink in colour c (scaled s times, smoothed when s is even) onto dst.
inline void drawMask(Image &dst, const Image &mask, int x, int y, int s, int c) {
    Image m = mask;
    int k = s;
    while (k % 2 == 0 && k > 1) { m = smooth2x(m); k /= 2; }
    if (k > 1) m = scaled(m, k);
    for (int yy = 0; yy < m.h; yy++)
        for (int xx = 0; xx < m.w; xx++)
            if (m.get(xx, yy)) dst.set(x + xx, y + yy, c);
}

// A text line in colour `ink` with a one-pixel outline `ol` (0 = none) and an optional
// second ink `low` for the lower half of each letter (0 = plain). Letters advance by 8 x s.
inline void drawText(Image &dst, const Glyphs &gl, const std::string &text, int x, int y, int s,
                     int ink, int ol, int low) {
    Image layer(dst.w, dst.h);
    for (size_t i = 0; i < text.size(); i++)
        drawMask(layer, glyphMask(gl, (unsigned char)text[i]), x + (int)i * 8 * s, y, s, 1);
    if (ol) addOutline(layer, 2);
    for (int yy = 0; yy < dst.h; yy++)
        for (int xx = 0; xx < dst.w; xx++) {
            int v = layer.get(xx, yy);
            if (v == 2) dst.set(xx, yy, ol);
            else if (v == 1) {
                int ly = (yy - y) % (8 * s);
                dst.set(xx, yy, (low && ly >= (7 * s) / 2 + 1) ? low : ink);
            }
        }
}

}  // namespace imgkit

#endif
