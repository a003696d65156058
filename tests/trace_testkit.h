// trace_testkit.h -- reading a -trace file of the program: a header naming the columns, then
// one line per presented frame
#ifndef TRACE_TESTKIT_H
#define TRACE_TESTKIT_H

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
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

// The folder an environment variable names (ZEBLON_BUILD_DIR, ZEBLON_SOURCE_DIR), or the
// fallback, as an absolute path: the program runs in a folder of its own.
inline std::string testFolder(const char *env, const char *fallback) {
    std::string dir = getenv(env) ? getenv(env) : fallback;
    if (dir[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here))
            dir = std::string(here) + "/" + dir;
    }
    return dir;
}

// Replays demo with -timedemo and -trace in dir, headless, and reads the trace into t. The
// scanline presentation is the quickest headless one; the game's course does not depend on
// it. Returns the shell's status of the run (0 when the program ended well), or -1 when
// there is no trace.
inline int playTimedDemo(const std::string &dir, const std::string &demo, Trace *t) {
    std::string bin = testFolder("ZEBLON_BUILD_DIR", ".") + "/zeblon";
    std::string cmd = "cd '" + dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + bin +
                      "' -timedemo '" + demo + "' -trace trace.txt -w -sl2 > out.txt 2>&1";
    int status = system(cmd.c_str());
    if (readTraceFile(dir + "/trace.txt", t) != 0)
        return -1;
    return status;
}

#endif
