// hiscores.cpp -- the game's own files: paths, byte scrambling, atomic writes, the hiscore table
#include "hiscores.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "debug.h"
#include "files.h"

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
// A save writes a temporary file of its own beside the file, flushes it to disk, renames it
// over the file and flushes the folder, so a crash or a power cut leaves the old or the new
// contents, never a mix, and two copies of the game saving the same file at once leave one
// whole version. The file is the one a symbolic link points to (the link stays a link), and
// the new file keeps the old one's permission bits and owner.

static const int kMaxLinks = 40;          // links followed before a loop is assumed (as the kernel)
static const char kTmpMark[] = ".zeblon-tmp-"; // temporary names: "<file>.zeblon-tmp-XXXXXX"
static const int kTmpRandomChars = 6;     // the XXXXXX that mkstemp fills with letters and digits

// The file a path names once symbolic links are followed, newly allocated (the caller frees
// it); a link to a file that does not exist yet names that file. Relative link targets count
// from the link's own folder. Null with errno set when a link cannot be read or loops.
static char *followLinks(const char *path)
{
    char *out = strdup(path);
    for (int i = 0; out && i < kMaxLinks; i++) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
            return out;
        // The link's own size is its target's length, but it may change under us: grow until
        // the target fits with room to spare.
        size_t room = (size_t)st.st_size + 64;
        char *link = nullptr;
        ssize_t n;
        for (;;) {
            char *grown = (char *)realloc(link, room);
            if (!grown) {
                free(link);
                free(out);
                errno = ENOMEM;
                return nullptr;
            }
            link = grown;
            n = readlink(out, link, room);
            if (n < 0 || (size_t)n < room)
                break;
            room *= 2;
        }
        if (n <= 0) {
            free(link);
            return out;  // gone since lstat, or empty: the path itself is the file
        }
        link[n] = '\0';
        const char *slash = strrchr(out, '/');
        size_t folderLength = link[0] == '/' || !slash ? 0 : (size_t)(slash - out) + 1;
        char *next = (char *)malloc(folderLength + (size_t)n + 1);
        if (next) {
            memcpy(next, out, folderLength);
            memcpy(next + folderLength, link, (size_t)n + 1);
        }
        free(link);
        free(out);
        out = next;
    }
    if (out) {
        free(out);
        errno = ELOOP;
    } else {
        errno = ENOMEM;
    }
    return nullptr;
}

// The folder part of a path ("." for a bare name), newly allocated.
static char *folderOf(const char *path)
{
    const char *slash = strrchr(path, '/');
    if (!slash)
        return strdup(".");
    if (slash == path)
        return strdup("/");
    return strndup(path, (size_t)(slash - path));
}

// 1 when name is "<base>.zeblon-tmp-" followed by the six letters and digits of mkstemp.
static int isOurTemporary(const char *name, const char *base)
{
    size_t baseLength = strlen(base), markLength = strlen(kTmpMark);
    if (strncmp(name, base, baseLength) != 0 || strncmp(name + baseLength, kTmpMark, markLength) != 0)
        return 0;
    const char *rest = name + baseLength + markLength;
    int n = 0;
    for (; rest[n]; n++)
        if (!isalnum((unsigned char)rest[n]))
            return 0;
    return n == kTmpRandomChars;
}

// A temporary file of this file left by a save that was cut short is ours to remove. A saver
// holds a lock on its temporary file until the rename, so a file we can lock belongs to no
// running save (a killed process drops its locks); another game's save in progress is left be.
// Nothing but a plain file with exactly our naming pattern is ever removed.
static void removeStaleTemporaries(const char *folder, const char *base)
{
    DIR *d = opendir(folder);
    if (!d)
        return;
    int dfd = dirfd(d);
    while (struct dirent *e = readdir(d)) {
        if (!isOurTemporary(e->d_name, base))
            continue;
        int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dfd, e->d_name, 0);
        close(fd);
    }
    closedir(d);
}

// Writes all of data to fd, through interrupted and short writes. 0, or -1 with errno set.
static int writeAll(int fd, const unsigned char *data, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return -1;
        }
        data += n;
        length -= (size_t)n;
    }
    return 0;
}

// fsync, where "cannot be synced" (a file system or device without the notion) is no failure.
static int syncFile(int fd)
{
    if (fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP)
        return 0;
    return -1;
}

// A file in a folder where no temporary file can be made (the player may write the file but
// not the folder, or the folder's file system refuses new files) is rewritten where it stands:
// the new bytes over the old, then the length cut and the file synced.
static int rewriteInPlace(const char *target, const unsigned char *data, size_t length)
{
    int fd = open(target, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    int ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        errno = EINVAL;
    ok = ok && writeAll(fd, data, length) == 0 && ftruncate(fd, (off_t)length) == 0 && syncFile(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok)
        return -1;
    errno = saved;
    return ok ? 0 : -1;
}

static int notSaved(const char *path, const char *reason)
{
    logLine("not saved: %s: %s", path, reason);
    return -1;
}

void (*fileSavedHook)() = nullptr;

int saveFileAtomically(const char *path, const void *bytes, size_t length)
{
    const unsigned char *data = (const unsigned char *)bytes;
    char *target = followLinks(path);
    if (!target)
        return notSaved(path, strerror(errno));
    struct stat old;
    int exists = stat(target, &old) == 0;
    int result = -1;
    char *folder = nullptr, *tmp = nullptr;
    int fd = -1;

    if (exists && S_ISCHR(old.st_mode)) {
        // A character device takes the bytes as a plain write would: a link to /dev/null keeps
        // discarding what is saved, and the device stays a device.
        fd = open(target, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || writeAll(fd, data, length) != 0)
            notSaved(path, strerror(errno));
        else
            result = 0;
        goto done;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        // Never replaced: a FIFO, socket, block device or folder is not ours to swap for a file.
        notSaved(path, "not a regular file");
        goto done;
    }
    // A file we may not write could not be rewritten in place either: the rename must not
    // get round a file the player made read-only.
    if (exists && access(target, W_OK) != 0) {
        notSaved(path, strerror(errno));
        goto done;
    }

    {
        folder = folderOf(target);
        const char *slash = strrchr(target, '/');
        const char *base = slash ? slash + 1 : target;
        size_t tmpLength = strlen(target) + strlen(kTmpMark) + kTmpRandomChars + 1;
        tmp = (char *)malloc(tmpLength);
        if (!folder || !tmp) {
            notSaved(path, strerror(ENOMEM));
            goto done;
        }
        removeStaleTemporaries(folder, base);
        snprintf(tmp, tmpLength, "%s%sXXXXXX", target, kTmpMark);
        // A name of our own, made exclusively: another saver's file is never touched.
        fd = mkstemp(tmp);
        if (fd < 0) {
            int why = errno;
            tmp[0] = '\0';
            // Only a folder that refuses new files for want of rights is got round in place; a
            // full disk, a full quota or an I/O error keeps the old file as it is.
            if (exists && (why == EACCES || why == EPERM || why == EROFS)) {
                if (rewriteInPlace(target, data, length) == 0)
                    result = 0;
                else
                    notSaved(path, strerror(errno));
            } else {
                notSaved(path, strerror(why));
            }
            goto done;
        }
        // Held until the rename: a running save's temporary file is never taken for a stale one.
        flock(fd, LOCK_EX);
        if (exists) {
            // The new file is the old one's successor: same permission bits, and the same owner
            // where we may give it.
            if (fchmod(fd, old.st_mode & 07777) != 0) {
                // mkstemp's 0600 stays; the contents still count more
            }
            if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(fd, old.st_uid, old.st_gid) != 0) {
                // not ours to give away: the file stays the saver's
            }
        } else {
            mode_t mask = umask(0);
            umask(mask);
            if (fchmod(fd, 0666 & ~mask) != 0) {
                // mkstemp's 0600 stays
            }
        }
        // The order is what makes it safe: the bytes reach the disk before the name points at
        // them, and the new name reaches the disk with its folder.
        if (writeAll(fd, data, length) != 0 || syncFile(fd) != 0) {
            notSaved(path, strerror(errno));
            goto done;
        }
        if (rename(tmp, target) != 0) {
            notSaved(path, strerror(errno));
            goto done;
        }
        tmp[0] = '\0';
        result = 0;
        int dfd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            if (syncFile(dfd) != 0)
                logLine("saved, but its folder may not be on disk yet: %s: %s", path, strerror(errno));
            close(dfd);
        }
    }

done:
    if (tmp && tmp[0])
        unlink(tmp);
    if (fd >= 0)
        close(fd);
    free(tmp);
    free(folder);
    free(target);
    if (result == 0 && fileSavedHook)
        fileSavedHook();
    return result;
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
    // Not written: the table lives on in memory for this run (the reason is in the log).
    saveFileAtomically(filename(configFolder, "hiscores", "dat"), buf, kHiscoreFileSize);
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
    // Anything but a plain file there (a FIFO, a link to /dev/null) counts as no file.
    FILE *f = openInput(filename(configFolder, "hiscores", "dat"), FILE_HISCORES, nullptr, nullptr);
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
            cheatStruct[CHEAT_SKIP_OFFER] = 1;
    }
    // Not saved: default rows get new names at every start.
}

int saveHiscores(int score, const char *name)
{
    if (strcmp(name, kSkipLevelWord) == 0)
        cheatStruct[CHEAT_SKIP_OFFER] = 1;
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
