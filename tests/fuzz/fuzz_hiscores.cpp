// fuzz_hiscores.cpp -- the hiscore file: any bytes as hiscores.dat, loaded, checked and repaired;
// the table in memory must then be one the game can show.
#include <cstring>

#include "fuzzkit.h"
#include "hiscores.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnterFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzWriteFile("hiscores.dat", data, size);
    loadHiscores();
    unsigned char table[160];
    hiscoresToBytes(table);
    for (int place = 0; place < 10; place++) {
        const unsigned char *row = table + 16 * place;
        if (row[8] != 0 || row[9] > 2 || memchr(row, 0, 9) == nullptr)
            abort(); // every name ends inside its nine bytes, the kind is known
    }
    return 0;
}
