// zeblon_config.cpp -- the settings file "zeblon.cfg": volumes, bindings, module quality, screen
#include "zeblon_config.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "files.h"
#include "hiscores.h"
#include "keyhelper_sdl2.h"
#include "gfx_sdl2.h"
#include "gamestate.h"
#include "sound.h"

int cfgScreen = 0;
int cfgScalingMethod = 1;
int cfgbpp = 16;
int cfgUp2Jump = 0;
int _mus_volume_100_ = 80;
int _sfx_volume_100_ = 60;
int _mus_volume_ = 80 * 128 / 100;
int _sfx_volume_ = 60 * 128 / 100;

int keyID(int value, int current)
{
    return value == -1 ? current : value;
}

void getConfigFolder(int argc)
{
    // Our files live in the working directory; configFolder stays unset.
}

// The decimal number (optional sign, digits) at data[at], read no further than size.
// Text without digits reads as 0; values beyond the int range saturate.
static int readNumber(const unsigned char *data, int size, int at)
{
    int neg = 0;
    if (at < size && (data[at] == '-' || data[at] == '+')) {
        neg = data[at] == '-';
        at++;
    }
    long long v = 0;
    while (at < size && data[at] >= '0' && data[at] <= '9') {
        v = v * 10 + (data[at] - '0');
        if (v > (long long)INT_MAX + 1)
            v = (long long)INT_MAX + 1;
        at++;
    }
    if (neg)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    return (int)v;
}

// 1 when key lies wholly inside the file at offset at.
static int keyAt(const unsigned char *data, int size, int at, const char *key, int len)
{
    return at >= 0 && at + len <= size && memcmp(data + at, key, len) == 0;
}

static int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

static unsigned char *readConfigFile(int *size)
{
    *size = 0;
    // A FIFO or a huge file in its place is ignored (zeblon.log says so): the defaults hold.
    unsigned char *data = readInputFile(filename(configFolder, "zeblon", "cfg"), FILE_SETTINGS, size);
    if (data && *size <= 0) {
        free(data);
        data = nullptr;
    }
    return data;
}

void loadGfxConfig()
{
    int v = ScalingMethod * 16;
    int size;
    unsigned char *data = readConfigFile(&size);
    if (data) {
        const char *key = "gfxsetting=";
        int len = (int)strlen(key);
        for (int at = 0; at + len <= size; at++) {
            if (keyAt(data, size, at, key, len)) {
                v = readNumber(data, size, at + len);
                break;
            }
        }
        free(data);
    }
    cfgScalingMethod = v >> 4;
    cfgScreen = v & 7;
}

// One binding name: its keyboard global (none for pause) and its pad global.
struct BindingRow {
    const char *name;
    int *key;      // scancode global, null when the control is not stored for the keyboard
    int *button;   // pad button number or hat mask
};

static const int kBindingRows = 7;

void loadConfig()
{
    int size;
    unsigned char *data = readConfigFile(&size);
    if (!data)
        return;

    // Binding pass: first occurrence of each key wins.
    const BindingRow rows[kBindingRows] = {
        {"jump",  &JUMP_KEY,  &JUMP_BUTTON},
        {"pause", nullptr,    &PAUSE_BUTTON},
        {"start", &START_KEY, &START_BUTTON},
        {"up",    &UP_KEY,    &UP_BUTTON},
        {"down",  &DOWN_KEY,  &DOWN_BUTTON},
        {"left",  &LEFT_KEY,  &LEFT_BUTTON},
        {"right", &RIGHT_KEY, &RIGHT_BUTTON},
    };
    int keyValue[kBindingRows], padValue[kBindingRows];
    for (int r = 0; r < kBindingRows; r++) {
        char kkey[32], jkey[32];
        snprintf(kkey, sizeof(kkey), "k_%s=", rows[r].name);
        snprintf(jkey, sizeof(jkey), "j_%s=", rows[r].name);
        int len = (int)strlen(kkey);
        int foundK = rows[r].key == nullptr, foundJ = 0;
        keyValue[r] = -1;
        padValue[r] = -1;
        for (int at = 0; at < size - len - 1 && !(foundK && foundJ); at++) {
            if (!foundK && keyAt(data, size, at, kkey, len)) {
                foundK = 1;
                // A key may be stored as its lower-case letter instead of its number.
                int c = data[at + len];
                keyValue[r] = (c >= 'a' && c <= 'z') ? c : readNumber(data, size, at + len);
            }
            if (!foundJ && keyAt(data, size, at, jkey, len)) {
                foundJ = 1;
                padValue[r] = readNumber(data, size, at + len);
            }
        }
    }

    // Settings pass: every offset, so line order and line breaks do not matter.
    if (size >= 10) {
        struct FlagKey { const char *key; int bit; };
        const FlagKey flagKeys[] = {
            {"mpFlagsOVERSAMPLING=", 1}, {"mpFlagsNOISE_REDUCTION=", 2}, {"mpFlagsREVERB=", 4},
            {"mpFlagsMEGABASS=", 8},     {"mpFlagsSURROUND=", 16},
        };
        struct RangeKey { const char *key; int *value; int lo, hi; };
        const RangeKey clampKeys[] = {
            {"mpReverbDepth=", &mpReverbDepth, 0, 100},   {"mpReverbDelay=", &mpReverbDelay, 40, 200},
            {"mpBassAmount=", &mpBassAmount, 0, 100},     {"mpBassRange=", &mpBassRange, 10, 100},
            {"mpSurroundDepth=", &mpSurroundDepth, 0, 100}, {"mpSurroundDelay=", &mpSurroundDelay, 5, 40},
        };
        // Offset 0 always; the others up to size - 11.
        for (int at = 0; at == 0 || at <= size - 11; at++) {
            if (keyAt(data, size, at, "mus_volume=", 11)) {
                int v = readNumber(data, size, at + 11);
                _mus_volume_100_ = (v >= 0 && v <= 100) ? v : 100;
            }
            if (keyAt(data, size, at, "sfx_volume=", 11)) {
                int v = readNumber(data, size, at + 11);
                _sfx_volume_100_ = (v >= 0 && v <= 100) ? v : 100;
            }
            if (keyAt(data, size, at, "mpResamplingMode=", 17)) {
                int v = readNumber(data, size, at + 17);
                mpResamplingMode = (v >= 0 && v <= 3) ? v : 1;
            }
            if (keyAt(data, size, at, "up2jump=", 8))
                cfgUp2Jump = readNumber(data, size, at + 8) > 0 ? 1 : 0;
            for (const FlagKey &fk : flagKeys) {
                int len = (int)strlen(fk.key);
                // A flag can only be switched on here: flags on by default stay on.
                if (keyAt(data, size, at, fk.key, len) && readNumber(data, size, at + len) == 1)
                    mpFlags |= fk.bit;
            }
            for (const RangeKey &rk : clampKeys) {
                int len = (int)strlen(rk.key);
                if (keyAt(data, size, at, rk.key, len))
                    *rk.value = clampInt(readNumber(data, size, at + len), rk.lo, rk.hi);
            }
        }
    }
    free(data);

    for (int r = 0; r < kBindingRows; r++) {
        if (rows[r].key)
            *rows[r].key = keyID(keyValue[r], *rows[r].key);
        if (padValue[r] >= 0)
            *rows[r].button = padValue[r];
    }
}

void dumpKey(const char *name, int value, FILE *file)
{
    if (value >= 'a' && value <= 'z')
        fprintf(file, "k_%s=%c\n", name, value);
    else
        fprintf(file, "k_%s=%d\n", name, value);
}

void dumpConfig()
{
    // The text is made in memory and saved in one piece; a file that cannot be written leaves
    // the settings in memory for this run (the reason is in the log).
    char *text = nullptr;
    size_t textLength = 0;
    FILE *f = open_memstream(&text, &textLength);
    if (!f)
        return;
    fprintf(f, "mus_volume=%d\n", _mus_volume_100_);
    fprintf(f, "sfx_volume=%d\n", _sfx_volume_100_);
    fprintf(f, "j_jump=%d\n", JUMP_BUTTON);
    fprintf(f, "j_pause=%d\n", PAUSE_BUTTON);
    fprintf(f, "j_start=%d\n", START_BUTTON);
    fprintf(f, "j_up=%d\n", UP_BUTTON);
    fprintf(f, "j_down=%d\n", DOWN_BUTTON);
    fprintf(f, "j_left=%d\n", LEFT_BUTTON);
    fprintf(f, "j_right=%d\n", RIGHT_BUTTON);
    dumpKey("jump", JUMP_KEY, f);
    dumpKey("start", START_KEY, f);
    dumpKey("up", UP_KEY, f);
    dumpKey("down", DOWN_KEY, f);
    dumpKey("left", LEFT_KEY, f);
    dumpKey("right", RIGHT_KEY, f);
    fprintf(f, "mpFlagsOVERSAMPLING=%d\n", (mpFlags & 1) ? 1 : 0);
    fprintf(f, "mpResamplingMode=%d\n", mpResamplingMode);
    fprintf(f, "mpFlagsNOISE_REDUCTION=%d\n", (mpFlags & 2) ? 1 : 0);
    fprintf(f, "mpFlagsREVERB=%d\n", (mpFlags & 4) ? 1 : 0);
    fprintf(f, "mpReverbDepth=%d\n", mpReverbDepth);
    fprintf(f, "mpReverbDelay=%d\n", mpReverbDelay);
    fprintf(f, "mpFlagsMEGABASS=%d\n", (mpFlags & 8) ? 1 : 0);
    fprintf(f, "mpBassAmount=%d\n", mpBassAmount);
    fprintf(f, "mpBassRange=%d\n", mpBassRange);
    fprintf(f, "mpFlagsSURROUND=%d\n", (mpFlags & 16) ? 1 : 0);
    fprintf(f, "mpSurroundDepth=%d\n", mpSurroundDepth);
    fprintf(f, "mpSurroundDelay=%d\n", mpSurroundDelay);
    fprintf(f, "up2jump=%d\n", cfgUp2Jump ? 1 : 0);
    fprintf(f, "gfxsetting=%d\n", cfgScreen | (cfgScalingMethod * 16) | (cfgbpp != 16 ? 8 : 0));
    if (fclose(f) == 0)
        saveFileAtomically(filename(configFolder, "zeblon", "cfg"), text, textLength);
    free(text);
}

int writeFirstConfig()
{
    struct stat seen;
    if (lstat(filename(configFolder, "zeblon", "cfg"), &seen) == 0)
        return 0;
    cfgScreen = kFirstStartScreen;
    dumpConfig();
    return lstat(filename(configFolder, "zeblon", "cfg"), &seen) == 0;
}
