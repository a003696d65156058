// winqva.h -- the resource archive reader: named zlib-packed entries in ./data/*.qva
#ifndef WINQVA_H
#define WINQVA_H

#include <cstdio>

enum {
    QVA_GFX = 0,       // "gfx", entries "*.bmp"
    QVA_MAPS = 1,      // "maps", entries "*.bin"
    QVA_MUSIC = 2,     // "music", entries "*.mod"
    QVA_SOUND = 3,     // "sound", entries "*.wav"
    QVA_SLOTS = 7,     // slots 4-6 are unnamed and never opened
    QVA_MAX_ENTRIES = 256, // the count is stored in one byte as count - 1
    QVA_NAME_BYTES = 32,   // NUL-padded; byte 31 is always NUL, so names hold at most 31 characters
    QVA_ENTRY_BYTES = 44,  // one directory entry in the file
    QVA_HEADER_BYTES = 4,  // "QVA" and the count byte
    QVA_MAX_EXPANSION = 1032 // most bytes deflate can make of one stored byte
};

// One directory entry, 44 bytes, the same in the file (little-endian) and in memory.
struct QvaEntry {
    char name[QVA_NAME_BYTES]; // asset name, '.', extension; NUL-terminated
    unsigned int offset;       // bytes from the start of the file to the stored data
    unsigned int size;         // bytes after inflation
    unsigned int packedSize;   // bytes of the stored zlib stream
};
static_assert(sizeof(QvaEntry) == QVA_ENTRY_BYTES, "QvaEntry must match the file layout");

extern const char *archives[QVA_SLOTS]; // archive names: "gfx", "maps", "music", "sound", then ""
extern FILE *qva_file[QVA_SLOTS];       // open archive file of each slot, or null
extern QvaEntry *qva_header[QVA_SLOTS]; // directory of each slot, or null
extern int qva_count[QVA_SLOTS];        // entries in the slot's directory, 0 when none

void openArchives();  // opens and indexes every named slot; missing archives stay empty, silently
void closeArchives(); // closes every file and frees every directory

// Newly allocated bytes of entry "name.extension" of the archive, length in *size; null when the
// entry is absent or cannot be delivered whole (bad offset, short read, failed inflation).
// The caller frees the buffer with free().
unsigned char *loadQVAFile(int archive, const char *name, const char *extension, int *size);

int openID(int archive);        // opens the slot's file if needed; non-zero when open afterwards
void closeID(int archive);      // closes the slot's file; the directory stays
int loadQVAHeader(int archive); // reads the directory if absent: 0 ok, 1 no file/bad magic/no memory
void closeQVA(int archive);     // closes the file, frees the directory, count 0
// One-call zlib inflation; *destLen is the capacity in, the produced length out; zlib status.
int uncompressQVA(unsigned char *dest, unsigned long *destLen, const unsigned char *source,
                  unsigned long sourceLen);

// Whole loose file into a new buffer (free() it); null when unreadable or empty. size may be null.
unsigned char *loadBINFile(const char *path, int *size);
int binfilesize(FILE *file);                 // bytes of an open file (rewound), 0 when unknown

#endif
