// fuzz_archive.cpp -- the archive reader: any bytes as ./data/gfx.qva, its directory read and
// every entry it names loaded (and one it does not).
#include <cstring>

#include "fuzzkit.h"
#include "winqva.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnterFolder();
    if (system("mkdir -p data") != 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzWriteFile("data/gfx.qva", data, size);
    openArchives();
    for (int i = 0; i < qva_count[QVA_GFX]; i++) {
        // The lookup key is "name.extension": split the stored name at its last full stop.
        char name[QVA_NAME_BYTES];
        memcpy(name, qva_header[QVA_GFX][i].name, sizeof name);
        char *dot = strrchr(name, '.');
        const char *extension = "";
        if (dot) {
            *dot = '\0';
            extension = dot + 1;
        }
        int got = -1;
        unsigned char *bytes = loadQVAFile(QVA_GFX, name, extension, &got);
        if (bytes == nullptr ? got != 0 : got < 0)
            abort(); // the size out-parameter must say what was delivered
        free(bytes);
    }
    // A key longer than any stored name (31 characters) is never found.
    int got = -1;
    if (loadQVAFile(QVA_GFX, "a-name-longer-than-any-stored-one", "bmp", &got) != nullptr || got != 0)
        abort();
    closeArchives();
    return 0;
}
