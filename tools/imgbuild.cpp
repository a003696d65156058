// imgbuild.cpp -- builds one picture of the game from its text source in assets/gfx/.
//
//   imgbuild PALETTE PICTURE OUT.bmp
//   imgbuild PALETTE PICTURE OUT.png [SCALE]
//
// PALETTE is the shared colour table (one "KEY RED GREEN BLUE name" per line); PICTURE is a
// list of drawing commands, one per line, '#' starting a comment; file names in it are relative
// to its own folder. The result is an 8-bit paletted BMP (palette index 0 = magenta, the
// transparent colour), or for a name ending in ".png" a paletted PNG whose index 0 is
// transparent (desktop icons), enlarged SCALE times (1 to 16, pixels kept square and sharp).
// Errors name the file and the line and end with exit status 1.
//
// Commands (KEY is one palette key, numbers are pixels):
//   size W H                       start a transparent W x H picture (must come first)
//   fill KEY                       whole picture
//   rect KEY X Y W H
//   ellipse KEY CX CY RX RY        filled
//   poly KEY X1 Y1 X2 Y2 X3 Y3 ... filled polygon
//   line KEY X1 Y1 X2 Y2
//   hills KEY BASE AMP PERIOD [AMP PERIOD]...   fills below a sum of sine waves; every period
//                                  must divide the width, so the picture tiles without a seam
//   dither KEY1 KEY2 Y0 Y1         ordered blend from KEY1 at row Y0 to KEY2 at row Y1
//   fade KEY Y0 Y1                 ordered blend from what is drawn at row Y0 to KEY at row
//                                  Y1 and below, over every pixel (a backdrop sinking into the dark)
//   speckle KEY OVER SEED PERMILLE X Y W H     scatter KEY over pixels of colour OVER
//   checker KEY1 KEY2 SIZE X Y W H  squares of SIZE pixels, KEY1 where the square at the
//                                  rectangle's corner is
//   grid S X Y                     inline pixel art scaled S times, rows up to "end";
//                                  '.' leaves the picture as it is
//   stamp FILE CELL X Y [S] [mirror] [smooth]  one cell of a cell source, enlarged S times
//                                  (smooth doubles with rounded diagonals)
//   glyphs FILE                    the letter shapes used by text and font
//   text X Y S INK OUTLINE LOW STRING...   INK letters, OUTLINE and LOW keys or '-'
//   textc Y S INK OUTLINE LOW STRING...    the same, centred on the picture's width
//   picture FILE X Y [mirror]      another picture, built from its own source, drawn over
//                                  this one (its transparent pixels skipped)
//   outline KEY                    one-pixel outline around everything opaque
//   cells S FILE...                a sheet of S x S cells, cell N at column N mod (W / S)
//   require N[-M]...               fail unless these cells were placed
//   font S small|big               a font sheet: characters 32 to 127, 16 to a row
#include "imgkit.h"
#include "pngkit.h"

using namespace imgkit;

namespace {

// The 4 x 4 ordered-dither threshold matrix of "dither" and "fade": 0-15, evenly spread.
const int kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

struct Builder {
    Palette pal;
    Image img;
    bool sized = false;
    Glyphs glyphs;
    bool haveGlyphs = false;
    std::set<int> placed;                 // sheet cells drawn so far
    std::map<std::string, CellSet> sources;
    CellSet sheet;                        // the cells of a sheet, from all its files
    std::string dir;
    int depth = 0;                        // pictures inside pictures, to stop a loop
    Failure f;
};

bool buildPicture(Builder &b, const std::string &path);

int key(Builder &b, const std::string &s, const std::string &file, int ln) {
    if (s.size() != 1 || b.pal.index(s[0]) < 0) { fail(b.f, file, ln, "\"%s\" is not a palette key", s.c_str()); return -1; }
    return b.pal.index(s[0]);
}

bool ints(Builder &b, const std::vector<std::string> &w, size_t from, size_t count, int *out,
          const std::string &file, int ln) {
    if (w.size() < from + count) { fail(b.f, file, ln, "\"%s\" needs %d numbers", w[0].c_str(), (int)count); return false; }
    for (size_t i = 0; i < count; i++)
        if (!parseInt(w[from + i], out[i])) { fail(b.f, file, ln, "\"%s\" is not a number", w[from + i].c_str()); return false; }
    return true;
}

void fillPoly(Image &img, const std::vector<int> &xs, const std::vector<int> &ys, int c) {
    int n = (int)xs.size();
    for (int y = 0; y < img.h; y++) {
        double yc = y + 0.5;
        std::vector<double> cross;
        for (int i = 0; i < n; i++) {
            int j = (i + 1) % n;
            double y0 = ys[i], y1 = ys[j];
            if ((yc >= y0 && yc < y1) || (yc >= y1 && yc < y0))
                cross.push_back(xs[i] + (yc - y0) * (xs[j] - xs[i]) / (y1 - y0));
        }
        std::sort(cross.begin(), cross.end());
        for (size_t k = 0; k + 1 < cross.size(); k += 2)
            for (int x = (int)std::ceil(cross[k] - 0.5); x < (int)std::ceil(cross[k + 1] - 0.5); x++) img.set(x, y, c);
    }
}

// A cell source used by "stamp", read once per picture.
CellSet *source(Builder &b, const std::string &name) {
    std::string path = b.dir + "/" + name;
    auto it = b.sources.find(path);
    if (it != b.sources.end()) return &it->second;
    CellSet cs;
    if (!loadCells(path, b.pal, cs, b.f)) return nullptr;
    b.sources[path] = cs;
    return &b.sources[path];
}

std::string restOfLine(const std::string &line, int wordsBefore) {
    size_t i = 0;
    for (int k = 0; k < wordsBefore; k++) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') i++;
    }
    if (i < line.size()) i++;            // the single blank after the last word
    return line.substr(std::min(i, line.size()));
}

bool fontSheet(Builder &b, int s, bool big, const std::string &file, int ln) {
    if (!b.haveGlyphs) { fail(b.f, file, ln, "font needs \"glyphs FILE\" first"); return false; }
    int white = b.pal.index('w'), shadow = b.pal.index('1'), outline = b.pal.index('k'), low = b.pal.index('Y');
    if (white < 0 || shadow < 0 || outline < 0 || low < 0) {
        fail(b.f, file, ln, "font needs palette keys w, 1, k and Y");
        return false;
    }
    b.img = Image(16 * s, 6 * s);
    b.sized = true;
    for (int code = 32; code < 128; code++) {
        int cx = ((code - 32) % 16) * s, cy = ((code - 32) / 16) * s;
        Image mask = glyphMask(b.glyphs, code);
        if (!big) {
            // clean small letters: white ink with a dark shadow one pixel down and right
            drawMask(b.img, mask, cx + 1, cy + 1, 1, shadow);
            drawMask(b.img, mask, cx, cy, 1, white);
        } else {
            // chunky letters: doubled with rounded steps, light upper and yellow lower fill,
            // then the dark outline around them
            Image cell(s, s);
            drawMask(cell, mask, 1, 1, 2, white);
            for (int y = 8; y < s; y++)
                for (int x = 0; x < s; x++) if (cell.get(x, y) == white) cell.set(x, y, low);
            addOutline(cell, outline);
            blitOver(b.img, cell, cx, cy);
        }
    }
    return true;
}

bool command(Builder &b, const std::vector<std::string> &lines, size_t &n, const std::string &file) {
    int ln = (int)n + 1;
    std::string line = stripComment(lines[n]);
    std::vector<std::string> w = splitWords(line);
    if (w.empty()) return true;
    const std::string &c = w[0];
    int v[16];
    if (c == "size") {
        if (!ints(b, w, 1, 2, v, file, ln)) return false;
        if (v[0] < 1 || v[1] < 1 || v[0] > kMaxSide || v[1] > kMaxSide) { fail(b.f, file, ln, "size out of range"); return false; }
        b.img = Image(v[0], v[1]);
        b.sized = true;
        return true;
    }
    if (c == "glyphs") {
        if (w.size() != 2) { fail(b.f, file, ln, "glyphs needs one file"); return false; }
        b.glyphs = Glyphs();
        b.haveGlyphs = loadGlyphs(b.dir + "/" + w[1], b.glyphs, b.f);
        return b.haveGlyphs;
    }
    if (c == "font") {
        if (w.size() != 3 || !parseInt(w[1], v[0]) || (v[0] != 8 && v[0] != 16) || (w[2] != "small" && w[2] != "big")) {
            fail(b.f, file, ln, "expected \"font 8|16 small|big\"");
            return false;
        }
        return fontSheet(b, v[0], w[2] == "big", file, ln);
    }
    if (!b.sized) { fail(b.f, file, ln, "\"size W H\" must come first"); return false; }
    Image &img = b.img;
    if (c == "fill") {
        int k = w.size() == 2 ? key(b, w[1], file, ln) : -1;
        if (k < 0) { if (b.f.text.empty()) fail(b.f, file, ln, "fill needs one key"); return false; }
        for (auto &p : img.px) p = (unsigned char)k;
        return true;
    }
    if (c == "rect" || c == "ellipse") {
        int k = w.size() > 1 ? key(b, w[1], file, ln) : -1;
        if (k < 0 || !ints(b, w, 2, 4, v, file, ln)) { if (b.f.text.empty()) fail(b.f, file, ln, "bad %s", c.c_str()); return false; }
        if (c == "rect") {
            for (int y = v[1]; y < v[1] + v[3]; y++) for (int x = v[0]; x < v[0] + v[2]; x++) img.set(x, y, k);
        } else {
            int rx = std::max(v[2], 1), ry = std::max(v[3], 1);
            for (int y = v[1] - ry; y <= v[1] + ry; y++)
                for (int x = v[0] - rx; x <= v[0] + rx; x++) {
                    double dx = (x - v[0]) / (rx + 0.5), dy = (y - v[1]) / (ry + 0.5);
                    if (dx * dx + dy * dy <= 1.0) img.set(x, y, k);
                }
        }
        return true;
    }
    if (c == "poly") {
        int k = w.size() > 1 ? key(b, w[1], file, ln) : -1;
        if (k < 0) return false;
        if (w.size() < 8 || (w.size() - 2) % 2) { fail(b.f, file, ln, "poly needs at least 3 points"); return false; }
        std::vector<int> xs, ys;
        for (size_t i = 2; i < w.size(); i += 2) {
            int x, y;
            if (!parseInt(w[i], x) || !parseInt(w[i + 1], y)) { fail(b.f, file, ln, "bad point"); return false; }
            xs.push_back(x); ys.push_back(y);
        }
        fillPoly(img, xs, ys, k);
        return true;
    }
    if (c == "line") {
        int k = w.size() > 1 ? key(b, w[1], file, ln) : -1;
        if (k < 0 || !ints(b, w, 2, 4, v, file, ln)) return false;
        int steps = std::max(std::abs(v[2] - v[0]), std::abs(v[3] - v[1]));
        for (int i = 0; i <= steps; i++) {
            double t = steps ? (double)i / steps : 0;
            img.set((int)std::lround(v[0] + t * (v[2] - v[0])), (int)std::lround(v[1] + t * (v[3] - v[1])), k);
        }
        return true;
    }
    if (c == "hills") {
        int k = w.size() > 1 ? key(b, w[1], file, ln) : -1;
        if (k < 0 || !ints(b, w, 2, 1, v, file, ln)) return false;
        if (w.size() < 5 || (w.size() - 3) % 2) { fail(b.f, file, ln, "hills needs BASE and AMP PERIOD pairs"); return false; }
        std::vector<int> amp, per;
        for (size_t i = 3; i < w.size(); i += 2) {
            int a, p;
            if (!parseInt(w[i], a) || !parseInt(w[i + 1], p) || p == 0) { fail(b.f, file, ln, "bad AMP PERIOD"); return false; }
            if (img.w % std::abs(p)) { fail(b.f, file, ln, "period %d does not divide the width %d: the picture would show a seam", p, img.w); return false; }
            amp.push_back(a); per.push_back(p);
        }
        for (int x = 0; x < img.w; x++) {
            double y0 = v[0];
            for (size_t i = 0; i < amp.size(); i++) y0 -= amp[i] * std::sin(2 * M_PI * x / per[i]);
            for (int y = (int)std::lround(y0); y < img.h; y++) img.set(x, y, k);
        }
        return true;
    }
    if (c == "dither") {
        int k1 = w.size() > 1 ? key(b, w[1], file, ln) : -1;
        int k2 = w.size() > 2 ? key(b, w[2], file, ln) : -1;
        if (k1 < 0 || k2 < 0 || !ints(b, w, 3, 2, v, file, ln)) return false;
        int span = std::max(v[1] - v[0], 1);
        for (int y = v[0]; y < v[1]; y++)
            for (int x = 0; x < img.w; x++) {
                int level = (y - v[0]) * 16 / span;
                img.set(x, y, kBayer4[y & 3][x & 3] < level ? k2 : k1);
            }
        return true;
    }
    if (c == "fade") {
        int k = w.size() > 1 ? key(b, w[1], file, ln) : -1;
        if (k < 0 || !ints(b, w, 2, 2, v, file, ln)) return false;
        if (w.size() != 4) { fail(b.f, file, ln, "fade needs KEY Y0 Y1"); return false; }
        int span = std::max(v[1] - v[0], 1);
        for (int y = std::max(v[0], 0); y < img.h; y++)
            for (int x = 0; x < img.w; x++) {
                int level = std::min((y - v[0]) * 16 / span, 16);
                if (kBayer4[y & 3][x & 3] < level) img.set(x, y, k);
            }
        return true;
    }
    if (c == "speckle") {
        int k = w.size() > 1 ? key(b, w[1], file, ln) : -1;
        int over = w.size() > 2 ? key(b, w[2], file, ln) : -1;
        if (k < 0 || over < 0 || !ints(b, w, 3, 6, v, file, ln)) return false;
        for (int y = v[3]; y < v[3] + v[5]; y++)
            for (int x = v[2]; x < v[2] + v[4]; x++)
                if (img.get(x, y) == over && (int)(hash3(x % img.w, y, v[0]) % 1000) < v[1]) img.set(x, y, k);
        return true;
    }
    if (c == "checker") {
        int k1 = w.size() > 1 ? key(b, w[1], file, ln) : -1;
        int k2 = w.size() > 2 ? key(b, w[2], file, ln) : -1;
        if (k1 < 0 || k2 < 0 || !ints(b, w, 3, 5, v, file, ln)) return false;
        if (v[0] < 1) { fail(b.f, file, ln, "checker squares need a size of at least 1"); return false; }
        for (int y = 0; y < v[4]; y++)
            for (int x = 0; x < v[3]; x++) img.set(v[1] + x, v[2] + y, ((x / v[0] + y / v[0]) & 1) ? k2 : k1);
        return true;
    }
    if (c == "grid") {
        if (!ints(b, w, 1, 3, v, file, ln)) return false;
        int s = std::max(v[0], 1), y = 0;
        for (n++; n < lines.size(); n++, y++) {
            const std::string &row = lines[n];
            if (row == "end") return true;
            for (size_t x = 0; x < row.size(); x++) {
                int k = b.pal.index(row[x]);
                if (k < 0) { fail(b.f, file, (int)n + 1, "unknown palette key '%c'", row[x]); return false; }
                if (k == 0) continue;
                for (int yy = 0; yy < s; yy++)
                    for (int xx = 0; xx < s; xx++) img.set(v[1] + (int)x * s + xx, v[2] + y * s + yy, k);
            }
        }
        fail(b.f, file, ln, "grid without \"end\"");
        return false;
    }
    if (c == "stamp") {
        if (w.size() < 5 || !ints(b, w, 2, 3, v, file, ln)) { if (b.f.text.empty()) fail(b.f, file, ln, "stamp FILE CELL X Y [S] [mirror] [smooth]"); return false; }
        int s = 1;
        bool mir = false, smo = false;
        for (size_t i = 5; i < w.size(); i++) {
            if (w[i] == "mirror") mir = true;
            else if (w[i] == "smooth") smo = true;
            else if (!parseInt(w[i], s) || s < 1 || s > 16) { fail(b.f, file, ln, "bad stamp option \"%s\"", w[i].c_str()); return false; }
        }
        CellSet *cs = source(b, w[1]);
        Image cell;
        if (!cs || !resolveCell(*cs, v[0], b.pal, cell, b.f, file, ln)) return false;
        if (mir) cell = mirrored(cell);
        if (smo) {
            while (s % 2 == 0) { cell = smooth2x(cell); s /= 2; }
        }
        if (s > 1) cell = scaled(cell, s);
        blitOver(img, cell, v[1], v[2]);
        return true;
    }
    if (c == "text" || c == "textc") {
        size_t at = c == "text" ? 4 : 3;      // index of the ink key, after the numbers
        if (!b.haveGlyphs) { fail(b.f, file, ln, "text needs \"glyphs FILE\" first"); return false; }
        if (w.size() < at + 4 || !ints(b, w, 1, at - 1, v, file, ln)) { if (b.f.text.empty()) fail(b.f, file, ln, "malformed %s", c.c_str()); return false; }
        int ink = key(b, w[at], file, ln);
        int ol = w[at + 1] == "-" ? 0 : key(b, w[at + 1], file, ln);
        int low = w[at + 2] == "-" ? 0 : key(b, w[at + 2], file, ln);
        if (ink < 0 || ol < 0 || low < 0) return false;
        std::string str = restOfLine(line, (int)at + 3);
        while (!str.empty() && (str.back() == ' ' || str.back() == '\t')) str.pop_back();
        int s = c == "text" ? v[2] : v[1];
        if (s < 1) { fail(b.f, file, ln, "scale must be at least 1"); return false; }
        int x = c == "text" ? v[0] : (img.w - (int)str.size() * 8 * s) / 2;
        int y = c == "text" ? v[1] : v[0];
        drawText(img, b.glyphs, str, x, y, s, ink, ol, low);
        return true;
    }
    if (c == "picture") {
        if (w.size() < 4 || w.size() > 5 || !ints(b, w, 2, 2, v, file, ln) || (w.size() == 5 && w[4] != "mirror")) {
            if (b.f.text.empty()) fail(b.f, file, ln, "expected \"picture FILE X Y [mirror]\"");
            return false;
        }
        if (b.depth >= 8) { fail(b.f, file, ln, "pictures nested too deep (a picture that draws itself?)"); return false; }
        Builder inner;
        inner.pal = b.pal;
        inner.depth = b.depth + 1;
        std::string path = b.dir + "/" + w[1];
        inner.dir = dirOf(path);
        if (!buildPicture(inner, path)) { b.f = inner.f; return false; }
        blitOver(img, w.size() == 5 ? mirrored(inner.img) : inner.img, v[0], v[1]);
        return true;
    }
    if (c == "outline") {
        int k = w.size() == 2 ? key(b, w[1], file, ln) : -1;
        if (k < 0) return false;
        addOutline(img, k);
        return true;
    }
    if (c == "cells") {
        if (w.size() < 3 || !parseInt(w[1], v[0]) || v[0] < 1 || img.w % v[0] || img.h % v[0]) {
            fail(b.f, file, ln, "cells needs a cell size dividing the picture and files");
            return false;
        }
        int s = v[0], cols = img.w / s, count = cols * (img.h / s);
        // All files of a sheet form one set, so a cell may be made from cells of other files.
        if (b.sheet.size && b.sheet.size != s) { fail(b.f, file, ln, "a sheet has one cell size"); return false; }
        b.sheet.size = s;
        for (size_t i = 2; i < w.size(); i++)
            if (!loadCells(b.dir + "/" + w[i], b.pal, b.sheet, b.f)) return false;
        for (auto &d : b.sheet.defs) {
            int num = d.first;
            if (b.placed.count(num)) continue;
            if (num >= count) { fail(b.f, d.second.file, d.second.line, "cell %d lies outside the %d cells of the sheet", num, count); return false; }
            Image cell;
            if (!resolveCell(b.sheet, num, b.pal, cell, b.f)) return false;
            if (cell.w != s || cell.h != s) { fail(b.f, d.second.file, d.second.line, "cell %d is not %d x %d", num, s, s); return false; }
            for (int y = 0; y < s; y++) for (int x = 0; x < s; x++) img.set((num % cols) * s + x, (num / cols) * s + y, cell.get(x, y));
            b.placed.insert(num);
        }
        return true;
    }
    if (c == "require") {
        for (size_t i = 1; i < w.size(); i++) {
            int lo, hi;
            size_t dash = w[i].find('-');
            bool ok = dash == std::string::npos ? parseInt(w[i], lo) && (hi = lo, true)
                                                : parseInt(w[i].substr(0, dash), lo) && parseInt(w[i].substr(dash + 1), hi);
            if (!ok) { fail(b.f, file, ln, "\"%s\" is not a cell number or range", w[i].c_str()); return false; }
            for (int k = lo; k <= hi; k++)
                if (!b.placed.count(k)) { fail(b.f, file, ln, "cell %d is required but no source draws it", k); return false; }
        }
        return true;
    }
    fail(b.f, file, ln, "unknown command \"%s\"", c.c_str());
    return false;
}

bool buildPicture(Builder &b, const std::string &path) {
    std::vector<std::string> lines;
    if (!readLines(path, lines)) { fail(b.f, path, 0, "cannot read"); return false; }
    for (size_t n = 0; n < lines.size(); n++)
        if (!command(b, lines, n, path)) return false;
    if (!b.sized) { fail(b.f, path, 0, "draws nothing (no size)"); return false; }
    return true;
}

// The picture as a PNG, each pixel a SCALE x SCALE square; index 0 (magenta) transparent.
std::vector<unsigned char> encodePicturePng(const Image &img, const Palette &pal, int scale) {
    Image big = scale > 1 ? scaled(img, scale) : img;
    std::vector<unsigned char> rgb;
    for (const Colour &c : pal.colours) {
        rgb.push_back((unsigned char)c.r);
        rgb.push_back((unsigned char)c.g);
        rgb.push_back((unsigned char)c.b);
    }
    std::string png = pngkit::encode(big.w, big.h, 1, big.px, rgb, 0);
    return std::vector<unsigned char>(png.begin(), png.end());
}

bool endsWith(const std::string &s, const char *tail) {
    size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::string out = argc >= 4 ? argv[3] : "";
    bool png = endsWith(out, ".png");
    int scale = 1;
    if (argc < 4 || argc > 5 || (argc == 5 && (!png || !parseInt(argv[4], scale) || scale < 1 || scale > 16))) {
        fprintf(stderr, "usage: imgbuild PALETTE PICTURE OUT.bmp\n"
                        "       imgbuild PALETTE PICTURE OUT.png [SCALE]   (SCALE 1 to 16)\n");
        return 1;
    }
    Builder b;
    std::vector<std::string> lines;
    if (!readLines(argv[1], lines)) { fprintf(stderr, "%s: cannot read\n", argv[1]); return 1; }
    if (!parsePalette(lines, argv[1], b.pal, b.f)) { fprintf(stderr, "%s\n", b.f.text.c_str()); return 1; }
    b.dir = dirOf(argv[2]);
    if (!buildPicture(b, argv[2])) { fprintf(stderr, "%s\n", b.f.text.c_str()); return 1; }
    std::vector<unsigned char> bytes = png ? encodePicturePng(b.img, b.pal, scale) : encodeBmp(b.img, b.pal, 8);
    if (bytes.empty() || !writeFile(out, bytes)) { fprintf(stderr, "%s: cannot write\n", out.c_str()); return 1; }
    return 0;
}
