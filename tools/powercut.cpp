// powercut.cpp -- kills the game's own save code mid-write and checks that no file is lost
//
//   powercut FOLDER ROUNDS SEED
//
// In FOLDER (made if missing; the files there are replaced) a child process writes the settings
// (zeblon.cfg), the hiscore table (hiscores.dat) and the save (savegame.dat) through the game's
// save functions, over and over, alternating between two known contents A and B. The parent
// kills it with SIGKILL at a random moment, ROUNDS times. After every kill each file must hold
// exactly A's or B's bytes: old or new contents, never a mix, never empty, never missing.
// Prints the rounds, how many kills landed while a temporary file was open, and any failure;
// exit status 0 when every file survived every kill.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "debug.h"
#include "hiscores.h"
#include "main.h"
#include "zeblon_config.h"

namespace {

const char *const kFiles[] = {"zeblon.cfg", "hiscores.dat", "savegame.dat"};
const int kFileCount = 3;

std::string contents[2][kFileCount];  // the bytes of content A (0) and B (1) of each file

std::string readAll(const char *path, int *exists)
{
    std::string out;
    FILE *f = fopen(path, "rb");
    *exists = f != nullptr;
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

// Puts the game's state for content k in memory and saves all three files. The generator is
// seeded the same way each time, so content k always has the same bytes.
void saveContent(int k)
{
    seedGameRandom(k ? 2222u : 1111u);
    _mus_volume_100_ = k ? 70 : 30;
    _sfx_volume_100_ = k ? 25 : 90;
    cfgUp2Jump = k;
    dumpConfig();
    unsigned char table[160];
    hiscoresToBytes(table);
    for (int i = 0; i < 10; i++) {
        // 16 bytes a row: a name of 9 then the score; only the names and scores differ
        snprintf((char *)table + 16 * i, 9, k ? "BEE%d" : "ANT%d", i);
    }
    hiscoresFromBytes(table);
    saveBuffer();
    level = k ? 13 : 6;
    saveGame();
}

int tempFilesLeft()
{
    int n = 0;
    DIR *d = opendir(".");
    if (!d)
        return 0;
    while (struct dirent *e = readdir(d)) {
        size_t len = strlen(e->d_name);
        if (len > 4 && strcmp(e->d_name + len - 4, ".tmp") == 0)
            n++;
    }
    closedir(d);
    return n;
}

double nowSeconds()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: powercut FOLDER ROUNDS SEED\n");
        return 2;
    }
    const int rounds = atoi(argv[2]);
    srand((unsigned)strtoul(argv[3], nullptr, 10));
    mkdir(argv[1], 0755);
    if (chdir(argv[1]) != 0) {
        fprintf(stderr, "powercut: cannot enter %s: %s\n", argv[1], strerror(errno));
        return 2;
    }

    // Learn both contents, and how long one round of three saves takes.
    loadHiscores();
    for (int k = 0; k < 2; k++) {
        saveContent(k);
        for (int f = 0; f < kFileCount; f++) {
            int exists;
            contents[k][f] = readAll(kFiles[f], &exists);
            if (!exists || contents[k][f].empty()) {
                fprintf(stderr, "powercut: %s was not written\n", kFiles[f]);
                return 2;
            }
        }
    }
    for (int f = 0; f < kFileCount; f++)
        if (contents[0][f] == contents[1][f]) {
            fprintf(stderr, "powercut: contents A and B of %s are the same\n", kFiles[f]);
            return 2;
        }
    double t0 = nowSeconds();
    for (int i = 0; i < 10; i++)
        saveContent(i & 1);
    const double roundSeconds = (nowSeconds() - t0) / 10;

    int failures = 0, midWrite = 0, counts[2] = {0, 0};
    for (int r = 0; r < rounds; r++) {
        pid_t child = fork();
        if (child < 0) {
            perror("powercut: fork");
            return 2;
        }
        if (child == 0) {
            for (int i = 0;; i++)
                saveContent(i & 1);
        }
        // Anywhere within the first few rounds of saves, start-up included.
        double delay = roundSeconds * 4.0 * (rand() / (RAND_MAX + 1.0));
        struct timespec ts = {(time_t)delay, (long)((delay - (time_t)delay) * 1e9)};
        nanosleep(&ts, nullptr);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        if (tempFilesLeft() > 0)
            midWrite++;
        for (int f = 0; f < kFileCount; f++) {
            int exists;
            std::string now = readAll(kFiles[f], &exists);
            if (exists && now == contents[0][f]) {
                counts[0]++;
            } else if (exists && now == contents[1][f]) {
                counts[1]++;
            } else {
                failures++;
                fprintf(stderr, "round %d: %s %s (%zu bytes)\n", r, kFiles[f],
                        exists ? "holds neither content" : "is missing", now.size());
            }
        }
    }
    printf("powercut: %d kills, one round of three saves %.2f ms, %d kills left a temporary file, "
           "files with old/new contents %d/%d, damaged or missing %d\n",
           rounds, roundSeconds * 1000, midWrite, counts[0], counts[1], failures);
    // The game's next save clears what a killed one left behind.
    saveContent(0);
    int left = tempFilesLeft();
    printf("powercut: temporary files left after the next save: %d\n", left);
    return failures == 0 ? 0 : 1;
}
