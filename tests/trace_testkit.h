// trace_testkit.h -- reading a -trace file of the program: a header naming the columns, then
// one line per presented frame
#ifndef TRACE_TESTKIT_H
#define TRACE_TESTKIT_H

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct Trace {
    std::map<std::string, int> column;
    std::vector<std::vector<long>> rows;   // a column that is not a number (the screen) reads -1

    long get(size_t row, const char *name) const { return rows[row][column.at(name)]; }
    // first row at or after `from` where name == value, or -1
    long find(const char *name, long value, size_t from = 0) const {
        for (size_t r = from; r < rows.size(); r++)
            if (get(r, name) == value)
                return (long)r;
        return -1;
    }
};

// Returns 0, or -1 when the file has no header line. Lines of the wrong width are left out.
inline int readTraceFile(const std::string &path, Trace *t) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return -1;
    std::istringstream head(line);
    std::string name;
    int n = 0;
    while (head >> name)
        t->column[name] = n++;
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::vector<long> row;
        std::string cell;
        while (cells >> cell) {
            char *end = nullptr;
            long v = strtol(cell.c_str(), &end, 10);
            row.push_back(*end ? -1 : v);
        }
        if ((int)row.size() == n)
            t->rows.push_back(row);
    }
    return 0;
}

#endif
