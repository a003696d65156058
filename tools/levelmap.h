// levelmap.h -- level sources: the shared legend, text to level file and back
//
// A level source holds 15 lines of cells, one character per cell through the legend, or
// {NNN} for any code 0-255. Lines starting with ';' are comments; shorter lines are padded
// with empty cells. The level file is a little-endian 16-bit "columns minus one" followed by
// the cells column by column, each column from the top row to the bottom row.
#ifndef LEVELMAP_H
#define LEVELMAP_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace levelmap {

const int kRows = 15;             // cells per column
const int kMaxColumns = 65536;    // the header stores columns - 1 in 16 bits

struct Legend {
    int code[256];                // code of each character, -1 none
    int symbol[256];              // first character naming each code, -1 none
};

// The line starting at *pos, without its "\n" or "\r\n"; *pos moves past it.
inline std::string nextLine(const std::string &text, size_t *pos) {
    size_t end = text.find('\n', *pos);
    if (end == std::string::npos)
        end = text.size();
    std::string line = text.substr(*pos, end - *pos);
    *pos = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

inline void clearLegend(Legend *l) {
    for (int k = 0; k < 256; k++)
        l->code[k] = l->symbol[k] = -1;
}

// Legend text: lines "C CODE note"; ';' starts a comment line. Returns 0, or -1 with a message.
inline int parseLegend(const std::string &text, Legend *l, std::string *err) {
    clearLegend(l);
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        std::string line = nextLine(text, &pos);
        lineNo++;
        if (line.empty() || line[0] == ';')
            continue;
        unsigned char c = (unsigned char)line[0];
        char *rest = nullptr;
        long code = line.size() > 1 ? strtol(line.c_str() + 1, &rest, 10) : -1;
        if (c <= ' ' || c == '{' || c == '}' || !rest || rest == line.c_str() + 1 || code < 0 ||
            code > 255) {
            *err = "legend line " + std::to_string(lineNo) + ": expected a character and a code 0-255";
            return -1;
        }
        if (l->code[c] != -1) {
            *err = "legend line " + std::to_string(lineNo) + ": character defined twice";
            return -1;
        }
        l->code[c] = (int)code;
        if (l->symbol[code] == -1)
            l->symbol[code] = c;
    }
    return 0;
}

// Source text to level file bytes. Returns 0, or -1 with a message naming the line.
inline int compileLevel(const std::string &text, const Legend &l, std::vector<unsigned char> *out,
                        std::string *err) {
    std::vector<std::vector<int>> rows;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        std::string line = nextLine(text, &pos);
        lineNo++;
        if (!line.empty() && line[0] == ';')
            continue;
        if (rows.size() == (size_t)kRows) {
            if (line.empty())
                continue;               // blank lines after the map are fine
            *err = "line " + std::to_string(lineNo) + ": more than 15 rows of cells";
            return -1;
        }
        std::vector<int> row;
        for (size_t k = 0; k < line.size(); k++) {
            unsigned char c = (unsigned char)line[k];
            if (c == '{') {
                size_t close = line.find('}', k);
                char *stop = nullptr;
                long code = close == std::string::npos ? -1 : strtol(line.c_str() + k + 1, &stop, 10);
                if (close == std::string::npos || stop != line.c_str() + close || close == k + 1 ||
                    code < 0 || code > 255) {
                    *err = "line " + std::to_string(lineNo) + ": bad escape, expected {0}..{255}";
                    return -1;
                }
                row.push_back((int)code);
                k = close;
                continue;
            }
            if (l.code[c] < 0) {
                *err = "line " + std::to_string(lineNo) + ": character '" + std::string(1, (char)c) +
                       "' is not in the legend";
                return -1;
            }
            row.push_back(l.code[c]);
        }
        rows.push_back(row);
    }
    if (rows.size() != (size_t)kRows) {
        *err = "expected 15 rows of cells, found " + std::to_string(rows.size());
        return -1;
    }
    size_t columns = 0;
    for (const auto &r : rows)
        if (r.size() > columns)
            columns = r.size();
    if (columns == 0 || columns > (size_t)kMaxColumns) {
        *err = "a level has 1 to 65536 columns";
        return -1;
    }
    out->clear();
    out->push_back((unsigned char)((columns - 1) & 255));
    out->push_back((unsigned char)((columns - 1) >> 8));
    for (size_t c = 0; c < columns; c++)
        for (int r = 0; r < kRows; r++)
            out->push_back((unsigned char)(c < rows[r].size() ? rows[r][c] : 0));
    return 0;
}

// Level file bytes to source text. A file shorter than its header reads its missing cells as
// empty, like the game; bytes after the last cell are ignored. Returns 0, or -1 for no header.
inline int decompileLevel(const std::vector<unsigned char> &bin, const Legend &l,
                          const std::string &comment, std::string *text) {
    if (bin.size() < 2)
        return -1;
    size_t columns = (size_t)(bin[0] | (bin[1] << 8)) + 1;
    text->clear();
    if (!comment.empty())
        *text += "; " + comment + "\n";
    for (int r = 0; r < kRows; r++) {
        for (size_t c = 0; c < columns; c++) {
            size_t k = 2 + c * kRows + r;
            int code = k < bin.size() ? bin[k] : 0;
            if (l.symbol[code] >= 0)
                *text += (char)l.symbol[code];
            else
                *text += "{" + std::to_string(code) + "}";
        }
        *text += "\n";
    }
    return 0;
}

inline int readFile(const char *path, std::string *data) {
    FILE *f = fopen(path, "rb");
    if (!f)
        return -1;
    data->clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data->append(buf, n);
    int bad = ferror(f);
    fclose(f);
    return bad ? -1 : 0;
}

inline int writeFile(const char *path, const void *data, size_t size) {
    FILE *f = fopen(path, "wb");
    if (!f)
        return -1;
    size_t n = size ? fwrite(data, 1, size, f) : 0;  // an empty file may come with no buffer
    int bad = fclose(f) != 0 || n != size;
    return bad ? -1 : 0;
}

} // namespace levelmap

#endif
