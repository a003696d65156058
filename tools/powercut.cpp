// powercut.cpp -- kills the game's own save code mid-write and checks that no file is lost
//
//   powercut FOLDER ROUNDS SEED [SAVERS]
//
// In FOLDER (made if missing; the files there are replaced) a child process writes the settings
// (zeblon.cfg), the hiscore table (hiscores.dat) and the save (savegame.dat) through the game's
// save functions, over and over, alternating between two known contents A and B. The parent
// kills it with SIGKILL at a random moment, ROUNDS times. After every kill each file must hold
// exactly A's or B's bytes with its permission bits unchanged: old or new contents, never a
// mix, never empty, never missing. With SAVERS 2 (up to 8), that many children save the same
// files at once, as two copies of the game on one folder would, each killed at its own moment.
// Prints the rounds, how many kills left a temporary file, and any failure; exit status 0
// when every file survived every kill.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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
const int kMaxSavers = 8;
const mode_t kFileMode = 0640;   // set once on every file; a save must keep it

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
        if ((len > 4 && strcmp(e->d_name + len - 4, ".tmp") == 0) || strstr(e->d_name, ".zeblon-tmp-"))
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
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: powercut FOLDER ROUNDS SEED [SAVERS]\n");
        return 2;
    }
    const int rounds = atoi(argv[2]);
    const int savers = argc == 5 ? atoi(argv[4]) : 1;
    if (savers < 1 || savers > kMaxSavers) {
        fprintf(stderr, "powercut: SAVERS is 1 to %d\n", kMaxSavers);
        return 2;
    }
    srand((unsigned)strtoul(argv[3], nullptr, 10));
    // Learn both contents in a scratch folder of our own: FOLDER may be one where saves fail
    // (a full disk), and there the files must simply keep content A.
    int home = open(".", O_RDONLY | O_DIRECTORY);   // FOLDER may be relative to it
    const char *tmpdir = getenv("TMPDIR");
    std::string scratch = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/powercut-XXXXXX";
    if (!mkdtemp(&scratch[0]) || chdir(scratch.c_str()) != 0) {
        fprintf(stderr, "powercut: no scratch folder: %s\n", strerror(errno));
        return 2;
    }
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
    for (int f = 0; f < kFileCount; f++) {
        if (contents[0][f] == contents[1][f]) {
            fprintf(stderr, "powercut: contents A and B of %s are the same\n", kFiles[f]);
            return 2;
        }
        unlink(kFiles[f]);
    }
    unlink("zeblon.log");
    if (home < 0 || fchdir(home) != 0 || rmdir(scratch.c_str()) != 0)
        fprintf(stderr, "powercut: %s left behind\n", scratch.c_str());

    mkdir(argv[1], 0755);
    if (chdir(argv[1]) != 0) {
        fprintf(stderr, "powercut: cannot enter %s: %s\n", argv[1], strerror(errno));
        return 2;
    }
    // Content A to start with, written in place (no new file is needed where one exists).
    for (int f = 0; f < kFileCount; f++) {
        FILE *out = fopen(kFiles[f], "wb");
        if (!out || fwrite(contents[0][f].data(), 1, contents[0][f].size(), out) != contents[0][f].size() ||
            fclose(out) != 0) {
            fprintf(stderr, "powercut: cannot write %s\n", kFiles[f]);
            return 2;
        }
    }
    // How long one round of three saves takes here.
    for (int f = 0; f < kFileCount; f++)
        chmod(kFiles[f], kFileMode);
    double t0 = nowSeconds();
    for (int i = 0; i < 10; i++)
        saveContent(i & 1);
    const double roundSeconds = (nowSeconds() - t0) / 10;

    int failures = 0, midWrite = 0, counts[2] = {0, 0};
    for (int r = 0; r < rounds; r++) {
        pid_t child[kMaxSavers];
        double delay[kMaxSavers];
        for (int c = 0; c < savers; c++) {
            child[c] = fork();
            if (child[c] < 0) {
                perror("powercut: fork");
                return 2;
            }
            if (child[c] == 0) {
                for (int i = c;; i++)
                    saveContent(i & 1);
            }
            // Anywhere within the first few rounds of saves, start-up included.
            delay[c] = roundSeconds * 4.0 * (rand() / (RAND_MAX + 1.0));
        }
        // Kill each child at its own moment, the earliest first.
        double slept = 0;
        for (int killed = 0; killed < savers; killed++) {
            int next = -1;
            for (int c = 0; c < savers; c++)
                if (child[c] > 0 && (next < 0 || delay[c] < delay[next]))
                    next = c;
            double wait = delay[next] - slept;
            struct timespec ts = {(time_t)wait, (long)((wait - (time_t)wait) * 1e9)};
            nanosleep(&ts, nullptr);
            slept = delay[next];
            kill(child[next], SIGKILL);
            waitpid(child[next], nullptr, 0);
            child[next] = 0;
        }
        if (tempFilesLeft() > 0)
            midWrite++;
        for (int f = 0; f < kFileCount; f++) {
            int exists;
            std::string now = readAll(kFiles[f], &exists);
            struct stat st;
            int modeKept = stat(kFiles[f], &st) == 0 && (st.st_mode & 07777) == kFileMode;
            if (exists && modeKept && now == contents[0][f]) {
                counts[0]++;
            } else if (exists && modeKept && now == contents[1][f]) {
                counts[1]++;
            } else {
                failures++;
                fprintf(stderr, "round %d: %s %s (%zu bytes)\n", r, kFiles[f],
                        !exists ? "is missing" : !modeKept ? "changed its permission bits"
                                                           : "holds neither content",
                        now.size());
                chmod(kFiles[f], kFileMode);
            }
        }
    }
    printf("powercut: %d saver%s, %d rounds, one round of three saves %.2f ms, %d rounds left a temporary file, "
           "files with old/new contents %d/%d, damaged or missing %d\n",
           savers, savers == 1 ? "" : "s at once", rounds, roundSeconds * 1000, midWrite, counts[0], counts[1], failures);
    // The game's next save clears what a killed one left behind.
    saveContent(0);
    int left = tempFilesLeft();
    printf("powercut: temporary files left after the next save: %d\n", left);
    return failures == 0 ? 0 : 1;
}
