// hiscores.cpp -- the game's own files: paths, byte scrambling, atomic writes, the hiscore table
#include "hiscores.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "debug.h"

// Our default hiscore names: capitals and digits, three to eight characters.
const char *const score_names[kDefaultNameCount] = {
    "ZEBLON",   "FLIBBO",   "GOBBLER",  "MUNCHER",  "NIBBLES",  "CHOMP",
    "BURPY",    "CRUMBS",   "DUMPLING", "PUDDING",  "WAFFLES",  "NOODLE",
    "PICKLE",   "TRUFFLE",  "MUFFIN",   "BISCUIT",  "PRETZEL",  "DONUT",
    "GRAVY",    "BAGEL",    "SPROUT",   "TURNIP",   "RADISH",   "PARSNIP",
    "PEPPER",   "NUTMEG",   "GINGER",   "FUDGE",    "TOFFEE",   "SNACK42",
    "HUNGRY8",  "BELLY",    "FORK",     "SPOON",    "LADLE",    "KETTLE",
};
static_assert(sizeof(score_names) / sizeof(score_names[0]) == kDefaultNameCount, "36 default names");

// Not a default name, so only a player can put it into the table.
const char kSkipLevelWord[7] = "HOPPER";

Hiscore hiscores[kHiscoreCount] = {
    {"", 1, {0, 0}, 1000}, {"", 1, {0, 0}, 900}, {"", 1, {0, 0}, 800}, {"", 1, {0, 0}, 700},
    {"", 1, {0, 0}, 600},  {"", 1, {0, 0}, 500}, {"", 1, {0, 0}, 400}, {"", 1, {0, 0}, 300},
    {"", 1, {0, 0}, 200},  {"", 1, {0, 0}, 100},
};
char fname_buf[1024];
const char *configFolder = nullptr;

const char *filename(const char *folder, const char *name, const char *extension)
{
    if (folder)
        snprintf(fname_buf, sizeof(fname_buf), "%s%s%c%s.%s", "./", folder, '/', name, extension);
    else
        snprintf(fname_buf, sizeof(fname_buf), "%s%s.%s", "./", name, extension);
    return fname_buf;
}

// Each stored byte is the plain byte XOR the stored byte before it (the seed for the first),
// so one damaged byte spoils only itself and its successor.
void codebuf(unsigned char *buf, int length, int seed)
{
    unsigned char s = (unsigned char)seed;
    for (int i = 0; i < length; i++) {
        s ^= buf[i];
        buf[i] = s;
    }
}

void decodebuf(unsigned char *buf, int length, int seed)
{
    unsigned char s = (unsigned char)seed;
    for (int i = 0; i < length; i++) {
        unsigned char c = buf[i];
        buf[i] = s ^ c;
        s = c;
    }
}

// ---- atomic replacement ----
//
// A save goes to "<file>.tmp" beside the file, is flushed to disk and renamed over it, so a
// crash leaves the old or the new contents, never a mix. The file is the one a symbolic link
// points to (the link stays a link), the new file keeps the old one's permission bits, and a
// file in a folder where no temporary file can be made is rewritten in place instead.

static const int kPathBytes = 1100;
static const int kMaxLinks = 16;        // links followed before a loop is assumed
static char atomicTarget[kPathBytes];   // the file being replaced
static char atomicTmp[kPathBytes + 8];  // its temporary file, or "" when written in place

// The file a path names once symbolic links are followed; a link to a file that does not
// exist yet names that file. Relative link targets count from the link's own folder.
// 0 when the path grows too long for our buffers.
static int followLinks(const char *path, char *out)
{
    if (snprintf(out, kPathBytes, "%s", path) >= kPathBytes)
        return 0;
    for (int i = 0; i < kMaxLinks; i++) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
            return 1;
        char link[kPathBytes];
        ssize_t n = readlink(out, link, sizeof link - 1);
        if (n <= 0)
            return 1;
        link[n] = '\0';
        const char *slash = strrchr(out, '/');
        int folderLength = link[0] == '/' || !slash ? 0 : (int)(slash - out) + 1;
        if (folderLength + n >= kPathBytes)
            return 0;
        memmove(out + folderLength, link, (size_t)n + 1);
    }
    return 1;
}

// A temporary file left by a save that was cut short is ours to remove: one of each of our
// three files is swept at every save.
static void removeStaleTemporaries()
{
    char kept[sizeof fname_buf];
    memcpy(kept, fname_buf, sizeof kept); // the caller's path may live in fname_buf
    static const char *const kOurFiles[][2] = {
        {"zeblon", "cfg"}, {"hiscores", "dat"}, {"savegame", "dat"}};
    for (const auto &file : kOurFiles) {
        char target[kPathBytes], tmp[kPathBytes + 8];
        if (!followLinks(filename(configFolder, file[0], file[1]), target) ||
            snprintf(tmp, sizeof tmp, "%s.tmp", target) >= (int)sizeof tmp)
            continue;
        struct stat st;
        if (lstat(tmp, &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            unlink(tmp);
    }
    memcpy(fname_buf, kept, sizeof kept);
}

FILE *beginAtomicWrite(const char *path, const char *mode)
{
    char requested[kPathBytes];
    if (snprintf(requested, sizeof requested, "%s", path) >= (int)sizeof requested)
        return nullptr;
    removeStaleTemporaries();
    if (!followLinks(requested, atomicTarget))
        return nullptr;
    struct stat old;
    int exists = stat(atomicTarget, &old) == 0;
    // A file we may not write could not be rewritten in place either: the rename must not
    // get round a file the player made read-only.
    if (exists && access(atomicTarget, W_OK) != 0)
        return nullptr;
    if (snprintf(atomicTmp, sizeof atomicTmp, "%s.tmp", atomicTarget) >= (int)sizeof atomicTmp)
        return nullptr;
    // O_EXCL: never write through anything already lying at the temporary name.
    int fd = open(atomicTmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // No temporary file here (a folder we may not write): a file we may write is then
        // rewritten in place, flushed and synced, rather than the change being dropped.
        atomicTmp[0] = '\0';
        return exists ? fopen(atomicTarget, mode) : nullptr;
    }
    if (exists) {
        // The new file is the old one's successor: same permission bits, and the same owner
        // where we may give it.
        if (fchmod(fd, old.st_mode & 07777) != 0) {
            // the umask's bits stay; the contents still count more
        }
        if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(fd, old.st_uid, old.st_gid) != 0) {
            // not ours to give away: the file stays the saver's
        }
    }
    FILE *f = fdopen(fd, mode);
    if (!f) {
        close(fd);
        unlink(atomicTmp);
    }
    return f;
}

// The rename itself is only durable once the folder entry is on disk.
static void syncFolderOf(const char *path)
{
    char dir[kPathBytes];
    snprintf(dir, sizeof(dir), "%s", path);
    char *slash = strrchr(dir, '/');
    if (slash)
        *slash = 0;
    else
        snprintf(dir, sizeof(dir), ".");
    int fd = open(dir[0] ? dir : "/", O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void (*fileSavedHook)() = nullptr;

// Where our files need more than the rename to last (a browser's storage), the platform
// hooks in here.
static int fileSaved(int status)
{
    if (status == 0 && fileSavedHook)
        fileSavedHook();
    return status;
}

int finishAtomicWrite(FILE *tmp, const char *path)
{
    int ok = !ferror(tmp) && fflush(tmp) == 0 && fsync(fileno(tmp)) == 0;
    if (fclose(tmp) != 0)
        ok = 0;
    if (atomicTmp[0] == '\0')
        return fileSaved(ok ? 0 : -1); // written in place
    if (ok && rename(atomicTmp, atomicTarget) == 0) {
        syncFolderOf(atomicTarget);
        return fileSaved(0);
    }
    remove(atomicTmp);
    return -1;
}

// ---- the table ----

void hiscoresToBytes(unsigned char *out)
{
    for (int p = 0; p < kHiscoreCount; p++) {
        unsigned char *r = out + p * kHiscoreRecordSize;
        memcpy(r, hiscores[p].name, 9);
        r[9] = hiscores[p].kind;
        r[10] = hiscores[p].reserved[0];
        r[11] = hiscores[p].reserved[1];
        unsigned v = (unsigned)hiscores[p].score;
        r[12] = (unsigned char)(v & 0xFF);
        r[13] = (unsigned char)((v >> 8) & 0xFF);
        r[14] = (unsigned char)((v >> 16) & 0xFF);
        r[15] = (unsigned char)((v >> 24) & 0xFF);
    }
}

void hiscoresFromBytes(const unsigned char *in)
{
    for (int p = 0; p < kHiscoreCount; p++) {
        const unsigned char *r = in + p * kHiscoreRecordSize;
        memcpy(hiscores[p].name, r, 9);
        hiscores[p].kind = r[9];
        hiscores[p].reserved[0] = r[10];
        hiscores[p].reserved[1] = r[11];
        unsigned v = (unsigned)r[12] | ((unsigned)r[13] << 8) | ((unsigned)r[14] << 16) | ((unsigned)r[15] << 24);
        hiscores[p].score = (int)v;
    }
}

void saveBuffer()
{
    // The table is scrambled in a copy, so the one in memory never holds scrambled bytes.
    unsigned char buf[kHiscoreFileSize];
    hiscoresToBytes(buf);
    codebuf(buf, kHiscoreFileSize, kScrambleSeed);
    const char *path = filename(configFolder, "hiscores", "dat");
    FILE *f = beginAtomicWrite(path, "wb");
    if (!f)
        return;  // unwritable folder: the table lives on in memory for this run
    fwrite(buf, 1, kHiscoreFileSize, f);
    finishAtomicWrite(f, path);
}

// Draws a default name not yet taken in this table: random start, then the next free index.
static void drawDefaultName(int p, int *taken)
{
    int k = gameRandom() % kDefaultNameCount;
    while (taken[k])
        k = (k + 1) % kDefaultNameCount;
    taken[k] = 1;
    memset(hiscores[p].name, 0, 9);
    strncpy(hiscores[p].name, score_names[k], 8);
}

void resetHiscores()
{
    int taken[kDefaultNameCount] = {0};
    for (int p = 0; p < kHiscoreCount; p++) {
        drawDefaultName(p, taken);
        hiscores[p].kind = 1;
        hiscores[p].score = 1000 - 100 * p + gameRandom() % 100;
    }
    saveBuffer();
}

void loadHiscores()
{
    FILE *f = fopen(filename(configFolder, "hiscores", "dat"), "rb");
    if (!f) {
        resetHiscores();
        return;
    }
    // A short file overwrites only its own length; the rest keeps the table's bytes and is
    // unscrambled with them, so a truncated file normally fails the checks below.
    unsigned char buf[kHiscoreFileSize];
    hiscoresToBytes(buf);
    size_t got = fread(buf, 1, kHiscoreFileSize, f);
    (void)got;
    fclose(f);
    decodebuf(buf, kHiscoreFileSize, kScrambleSeed);
    hiscoresFromBytes(buf);

    int taken[kDefaultNameCount] = {0};
    for (int p = 0; p < kHiscoreCount; p++) {
        Hiscore *h = &hiscores[p];
        if (h->name[8] != 0 || (unsigned)h->score > kPlausibleScoreLimit || h->kind > 2) {
            // An edited or damaged file: every row becomes a CHEATER row, stored at once.
            for (int q = 0; q < kHiscoreCount; q++) {
                memset(hiscores[q].name, 0, 9);
                strcpy(hiscores[q].name, "CHEATER");
                hiscores[q].score = (int)kPlausibleScoreLimit;
                hiscores[q].kind = 2;
            }
            saveBuffer();
            return;
        }
        if (h->kind == 1 || h->name[0] == 0)
            drawDefaultName(p, taken);
        if (strcmp(h->name, kSkipLevelWord) == 0)
            cheatStruct[4] = 1;
    }
    // Not saved: default rows get new names at every start.
}

int saveHiscores(int score, const char *name)
{
    if (strcmp(name, kSkipLevelWord) == 0)
        cheatStruct[4] = 1;
    // An equal score goes below the older entry.
    int p = kHiscoreCount - 1;
    while (p > 0 && hiscores[p - 1].score < score) {
        hiscores[p] = hiscores[p - 1];
        p--;
    }
    memset(hiscores[p].name, 0, 9);
    strncpy(hiscores[p].name, name, 8);
    hiscores[p].kind = 0;
    hiscores[p].score = score;
    saveBuffer();
    return p;
}
