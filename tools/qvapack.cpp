// qvapack.cpp -- writes a resource archive: qvapack OUT.qva FILE...
// Each FILE becomes one entry named by its base name ("assets/x/font.bmp" -> "font.bmp"),
// in command-line order, each stored as one zlib stream. Layout: "QVA", count - 1 (one byte),
// a directory of 44-byte entries (32-byte NUL-padded name, offset, size, packed size, all
// little-endian), then the packed data in directory order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

static const int kMaxEntries = 256;  // the count is stored in one byte as count - 1
static const int kMaxNameChars = 31; // the reader forces byte 31 of the name to NUL
static const int kEntryBytes = 44;
static const int kHeaderBytes = 4;

struct PackedEntry {
    char name[32];
    unsigned char *packed;
    unsigned long packedSize;
    unsigned long size;
};

static void putLE32(unsigned char *p, unsigned long v)
{
    p[0] = (unsigned char)(v & 0xff);
    p[1] = (unsigned char)((v >> 8) & 0xff);
    p[2] = (unsigned char)((v >> 16) & 0xff);
    p[3] = (unsigned char)((v >> 24) & 0xff);
}

static const char *baseName(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Reads a whole file into a new buffer; null on failure (message printed).
static unsigned char *readWhole(const char *path, unsigned long *length)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "qvapack: cannot open %s\n", path);
        return nullptr;
    }
    long n = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        n = ftell(f);
    if (n < 0 || n > 0x7fffffffL || fseek(f, 0, SEEK_SET) != 0) {
        fprintf(stderr, "qvapack: cannot read %s\n", path);
        fclose(f);
        return nullptr;
    }
    unsigned char *buf = (unsigned char *)malloc((size_t)n + 1);
    if (!buf || fread(buf, 1, (size_t)n, f) != (size_t)n) {
        fprintf(stderr, "qvapack: cannot read %s\n", path);
        free(buf);
        fclose(f);
        return nullptr;
    }
    fclose(f);
    *length = (unsigned long)n;
    return buf;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: qvapack OUT.qva FILE...\n"
                        "  packs each FILE as an entry named by its base name (at most %d\n"
                        "  entries, names of at most %d characters)\n",
                kMaxEntries, kMaxNameChars);
        return 1;
    }
    int count = argc - 2;
    if (count > kMaxEntries) {
        fprintf(stderr, "qvapack: %d files given, an archive holds at most %d entries\n", count,
                kMaxEntries);
        return 1;
    }
    static PackedEntry entries[kMaxEntries];
    for (int i = 0; i < count; i++) {
        const char *path = argv[i + 2];
        const char *name = baseName(path);
        size_t len = strlen(name);
        if (len == 0) {
            fprintf(stderr, "qvapack: %s has no file name\n", path);
            return 1;
        }
        if (len > (size_t)kMaxNameChars) {
            fprintf(stderr, "qvapack: entry name \"%s\" has %zu characters, at most %d allowed\n",
                    name, len, kMaxNameChars);
            return 1;
        }
        // A second entry of the same name could never be found: the reader takes the first.
        for (int j = 0; j < i; j++)
            if (strcmp(entries[j].name, name) == 0) {
                fprintf(stderr, "qvapack: entry name \"%s\" given twice (%s)\n", name, path);
                return 1;
            }
        memset(entries[i].name, 0, sizeof entries[i].name);
        memcpy(entries[i].name, name, len);

        unsigned long size = 0;
        unsigned char *raw = readWhole(path, &size);
        if (!raw)
            return 1;
        uLongf packedSize = compressBound(size);
        unsigned char *packed = (unsigned char *)malloc(packedSize);
        if (!packed || compress2(packed, &packedSize, raw, size, Z_BEST_COMPRESSION) != Z_OK) {
            fprintf(stderr, "qvapack: cannot compress %s\n", path);
            return 1;
        }
        free(raw);
        entries[i].packed = packed;
        entries[i].packedSize = packedSize;
        entries[i].size = size;
    }

    unsigned long long offset = kHeaderBytes + (unsigned long long)kEntryBytes * count;
    unsigned char header[kHeaderBytes] = {'Q', 'V', 'A', (unsigned char)(count - 1)};
    static unsigned char directory[kMaxEntries * kEntryBytes];
    for (int i = 0; i < count; i++) {
        unsigned char *e = directory + i * kEntryBytes;
        memcpy(e, entries[i].name, 32);
        if (offset + entries[i].packedSize > 0xffffffffULL) {
            fprintf(stderr, "qvapack: archive would exceed 4 GiB at %s\n", entries[i].name);
            return 1;
        }
        putLE32(e + 32, (unsigned long)offset);
        putLE32(e + 36, entries[i].size);
        putLE32(e + 40, entries[i].packedSize);
        offset += entries[i].packedSize;
    }

    const char *out = argv[1];
    FILE *f = fopen(out, "wb");
    if (!f) {
        fprintf(stderr, "qvapack: cannot create %s\n", out);
        return 1;
    }
    int ok = fwrite(header, 1, sizeof header, f) == sizeof header &&
             fwrite(directory, 1, (size_t)kEntryBytes * count, f) == (size_t)kEntryBytes * count;
    for (int i = 0; ok && i < count; i++)
        ok = fwrite(entries[i].packed, 1, entries[i].packedSize, f) == entries[i].packedSize;
    if (fclose(f) != 0)
        ok = 0;
    if (!ok) {
        fprintf(stderr, "qvapack: cannot write %s\n", out);
        remove(out);
        return 1;
    }
    for (int i = 0; i < count; i++)
        free(entries[i].packed);
    return 0;
}
