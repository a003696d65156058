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
int _mus_volume_100_ = kDefaultMusicVolume;
int _sfx_volume_100_ = kDefaultSfxVolume;
int _mus_volume_ = kDefaultMusicVolume * 128 / 100;
int _sfx_volume_ = kDefaultSfxVolume * 128 / 100;

const Setting settings[kSettings] = {
    // key                        variable           read          lo   hi  other  reset
    {"mus_volume=",              &_mus_volume_100_, READ_VOLUME,   0, 100, 100, kDefaultMusicVolume},
    {"sfx_volume=",              &_sfx_volume_100_, READ_VOLUME,   0, 100, 100, kDefaultSfxVolume},
    {"mpFlagsOVERSAMPLING=",     &mpFlags,          READ_FLAG_ON,  0,   1, MP_OVERSAMPLING, kNoReset},
    {"mpResamplingMode=",        &mpResamplingMode, READ_CHOICE,   0,   3,   1, kNoReset},
    {"mpFlagsNOISE_REDUCTION=",  &mpFlags,          READ_FLAG_ON,  0,   1, MP_NOISE_REDUCTION, kNoReset},
    {"mpFlagsREVERB=",           &mpFlags,          READ_FLAG_ON,  0,   1, MP_REVERB, kNoReset},
    {"mpReverbDepth=",           &mpReverbDepth,    READ_CLAMPED,  0, 100,   0, kNoReset},
    {"mpReverbDelay=",           &mpReverbDelay,    READ_CLAMPED, 40, 200,   0, kNoReset},
    {"mpFlagsMEGABASS=",         &mpFlags,          READ_FLAG_ON,  0,   1, MP_MEGABASS, kNoReset},
    {"mpBassAmount=",            &mpBassAmount,     READ_CLAMPED,  0, 100,   0, kNoReset},
    {"mpBassRange=",             &mpBassRange,      READ_CLAMPED, 10, 100,   0, kNoReset},
    {"mpFlagsSURROUND=",         &mpFlags,          READ_FLAG_ON,  0,   1, MP_SURROUND, kNoReset},
    {"mpSurroundDepth=",         &mpSurroundDepth,  READ_CLAMPED,  0, 100,   0, kNoReset},
    {"mpSurroundDelay=",         &mpSurroundDelay,  READ_CLAMPED,  5,  40,   0, kNoReset},
    {"up2jump=",                 &cfgUp2Jump,       READ_YES_NO,   0,   1,   0, 0},
};
static_assert(sizeof settings / sizeof settings[0] == kSettings, "one row per setting");

// A stored number as the row reads it into its variable.
static void readSetting(const Setting *s, int v)
{
    switch (s->read) {
    case READ_VOLUME:
        *s->value = (v >= 0 && v <= 100) ? v : 100;
        break;
    case READ_CHOICE:
        *s->value = (v >= s->lo && v <= s->hi) ? v : s->other;
        break;
    case READ_FLAG_ON:
        if (v == 1)
            *s->value |= s->other;
        break;
    case READ_CLAMPED:
        *s->value = v < s->lo ? s->lo : (v > s->hi ? s->hi : v);
        break;
    default:
        *s->value = v > 0 ? 1 : 0;
        break;
    }
}

// The number the file holds for the row.
static int writtenSetting(const Setting *s)
{
    if (s->read == READ_FLAG_ON)
        return (*s->value & s->other) ? 1 : 0;
    if (s->read == READ_YES_NO)
        return *s->value ? 1 : 0;
    return *s->value;
}

void resetSettings()
{
    for (int k = 0; k < kSettings; k++)
        if (settings[k].reset != kNoReset)
            *settings[k].value = settings[k].reset;
}

// -1 is the mark loadConfig leaves in keyValue for a key it did not find, so such a control keeps
// its binding.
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
        // Capping at each digit keeps v * 10 from overflowing on long digit strings. The cap is
        // one above INT_MAX so that -2147483648 can still be reached; the positive case is trimmed
        // below.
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
    // The length test comes first, so memcmp never reads past the buffer. What precedes the key is
    // not looked at: a new setting whose name ends in an existing key would match that key too.
    return at >= 0 && at + len <= size && memcmp(data + at, key, len) == 0;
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
    // With no file or no entry, this value unpacks below to the current ScalingMethod and screen
    // 0.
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
    // Undoes the packing in dumpConfig: 43 gives method 2 (43 >> 4) and screen 3 (43 & 7). Bit 3,
    // the colour depth mark, is dropped here and cfgbpp is left alone.
    cfgScalingMethod = v >> 4;
    cfgScreen = v & 7;
}

// One binding name: its keyboard global (none for pause) and its pad global.
struct BindingRow {
    // Shared part of the two file keys: "up" stands for "k_up=" and "j_up=".
    const char *name;
    int *key;      // scancode global, null when the control is not stored for the keyboard
    int *button;   // pad button number or hat mask
};

// Must equal the number of rows listed in loadConfig; a shorter list would leave rows with null
// pointers.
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
        // Offset 0 always; the others up to size - 11 (the length of "mus_volume=").
        for (int at = 0; at == 0 || at <= size - 11; at++) {
            for (int k = 0; k < kSettings; k++) {
                int len = (int)strlen(settings[k].key);
                if (keyAt(data, size, at, settings[k].key, len))
                    readSetting(&settings[k], readNumber(data, size, at + len));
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
    // Only a to z are written as characters, the one form loadConfig reads back as a letter. The
    // code 49 must go out as "49", because a lone "1" would be read as the number 1.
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
    for (int k = 0; k < kSettingsBeforeBindings; k++)
        fprintf(f, "%s%d\n", settings[k].key, writtenSetting(&settings[k]));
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
    for (int k = kSettingsBeforeBindings; k < kSettings; k++)
        fprintf(f, "%s%d\n", settings[k].key, writtenSetting(&settings[k]));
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
