// winqva.cpp -- the resource archive reader: named zlib-packed entries in ./data/*.qva
#include "winqva.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "files.h"

static const char *const kArchiveFolder = "./data";

const char *archives[QVA_SLOTS] = {"gfx", "maps", "music", "sound", "", "", ""};
FILE *qva_file[QVA_SLOTS];
QvaEntry *qva_header[QVA_SLOTS];
int qva_count[QVA_SLOTS];

// Length of each open archive file in bytes; entries must lie inside it.
static long qva_length[QVA_SLOTS];
// A slot whose file had a wrong magic is closed for good: it is never opened again until
// openArchives starts afresh.
static int qva_rejected[QVA_SLOTS];

static int validSlot(int archive) { return archive >= 0 && archive < QVA_SLOTS; }

static unsigned int readLE32(const unsigned char *p)
{
    return (unsigned int)p[0] | ((unsigned int)p[1] << 8) | ((unsigned int)p[2] << 16) |
           ((unsigned int)p[3] << 24);
}

int openID(int archive)
{
    if (!validSlot(archive) || archives[archive][0] == '\0' || qva_rejected[archive])
        return 0;
    if (qva_file[archive])
        return 1;
    char path[256];
    snprintf(path, sizeof path, "%s%c%s.qva", kArchiveFolder, '/', archives[archive]);
    // A FIFO or anything but a plain file there is no archive (nothing waits on it).
    FILE *f = openInput(path, FILE_ARCHIVE, nullptr, nullptr);
    if (!f)
        return 0;
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        length = ftell(f);
    if (length < 0 || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return 0;
    }
    qva_file[archive] = f;
    qva_length[archive] = length;
    return 1;
}

void closeID(int archive)
{
    if (!validSlot(archive) || !qva_file[archive])
        return;
    fclose(qva_file[archive]);
    qva_file[archive] = nullptr;
}

int loadQVAHeader(int archive)
{
    if (!validSlot(archive))
        return 1;
    if (qva_header[archive])
        return 0;
    if (!openID(archive))
        return 1;
    FILE *f = qva_file[archive];
    unsigned char head[QVA_HEADER_BYTES];
    if (fseek(f, 0, SEEK_SET) != 0 || fread(head, 1, sizeof head, f) != sizeof head ||
        memcmp(head, "QVA", 3) != 0) {
        closeID(archive);
        qva_rejected[archive] = 1;
        return 1;
    }
    int count = head[3] + 1;
    QvaEntry *dir = (QvaEntry *)calloc((size_t)count, sizeof(QvaEntry));
    if (!dir)
        return 1; // the file stays open; a later load tries again
    // A directory cut short keeps only the entries read whole: no entry is made of bytes
    // that are not in the file.
    int complete = 0;
    for (int i = 0; i < count; i++) {
        unsigned char raw[QVA_ENTRY_BYTES];
        if (fread(raw, 1, sizeof raw, f) != sizeof raw)
            break;
        memcpy(dir[i].name, raw, QVA_NAME_BYTES);
        dir[i].name[QVA_NAME_BYTES - 1] = '\0';
        dir[i].offset = readLE32(raw + 32);
        dir[i].size = readLE32(raw + 36);
        dir[i].packedSize = readLE32(raw + 40);
        complete++;
    }
    qva_header[archive] = dir;
    qva_count[archive] = complete;
    return 0;
}

void closeQVA(int archive)
{
    if (!validSlot(archive))
        return;
    closeID(archive);
    free(qva_header[archive]);
    qva_header[archive] = nullptr;
    qva_count[archive] = 0;
}

void openArchives()
{
    for (int i = 0; i < QVA_SLOTS; i++) {
        closeQVA(i);
        qva_rejected[i] = 0;
        qva_length[i] = 0;
    }
    for (int i = 0; i < QVA_SLOTS; i++)
        if (archives[i][0] != '\0')
            loadQVAHeader(i);
}

void closeArchives()
{
    for (int i = 0; i < QVA_SLOTS; i++)
        closeQVA(i);
}

int uncompressQVA(unsigned char *dest, unsigned long *destLen, const unsigned char *source,
                  unsigned long sourceLen)
{
    uLongf produced = *destLen;
    int status = uncompress(dest, &produced, source, sourceLen);
    *destLen = produced;
    return status;
}

unsigned char *loadQVAFile(int archive, const char *name, const char *extension, int *size)
{
    if (size)
        *size = 0;
    if (!validSlot(archive) || !name || !extension)
        return nullptr;
    char key[QVA_NAME_BYTES + 64];
    snprintf(key, sizeof key, "%s.%s", name, extension);
    if (loadQVAHeader(archive) != 0)
        return nullptr;

    // First match wins, exact and case-sensitive.
    const QvaEntry *entry = nullptr;
    for (int i = 0; i < qva_count[archive]; i++)
        if (strcmp(qva_header[archive][i].name, key) == 0) {
            entry = &qva_header[archive][i];
            break;
        }
    if (!entry || !openID(archive))
        return nullptr;

    // The stored bytes must lie wholly inside the file, and both lengths fit an int. Deflate
    // cannot expand data more than about 1032 times, so a larger stated size is damage and is
    // refused before its buffer is allocated; so is one above the bound of any asset, which a
    // small archive could still state within that ratio (a gigabyte from a megabyte).
    unsigned long long end = (unsigned long long)entry->offset + entry->packedSize;
    if (entry->packedSize == 0 || end > (unsigned long long)qva_length[archive] ||
        (long long)entry->size > fileKinds[FILE_ASSET].maxBytes || entry->packedSize > (unsigned int)INT_MAX ||
        (unsigned long long)entry->size > (unsigned long long)entry->packedSize * QVA_MAX_EXPANSION)
        return nullptr;
    FILE *f = qva_file[archive];
    if (fseek(f, (long)entry->offset, SEEK_SET) != 0)
        return nullptr;

    unsigned char *packed = (unsigned char *)malloc(entry->packedSize);
    // One spare byte so an empty entry still gets a buffer of its own.
    unsigned char *data = (unsigned char *)malloc((size_t)entry->size + 1);
    if (!packed || !data) {
        free(packed);
        free(data);
        return nullptr;
    }
    if (fread(packed, 1, entry->packedSize, f) != entry->packedSize) {
        free(packed);
        free(data);
        return nullptr;
    }
    unsigned long produced = entry->size;
    int status = uncompressQVA(data, &produced, packed, entry->packedSize);
    free(packed);
    if (status != Z_OK || produced != entry->size) {
        free(data);
        return nullptr;
    }
    if (size)
        *size = (int)produced;
    return data;
}

// ---- loose files ----

int binfilesize(FILE *file) {
    if (!file || fseek(file, 0, SEEK_END) != 0)
        return 0;
    long size = ftell(file);
    rewind(file);
    if (size <= 0 || size > 0x7fffffffL)
        return 0;
    return (int)size;
}

// Loose files are assets: a FIFO, device or folder in their place, or a file above the asset
// bound, counts as no loose file (and the archive's copy is used).
unsigned char *loadBINFile(const char *path, int *size) {
    int n = 0;
    unsigned char *data = readInputFile(path, FILE_ASSET, &n);
    if (data && size)
        *size = n;  // untouched when there is no file
    return data;
}
