// zeblon_config.h -- the settings file "zeblon.cfg": volumes, bindings, module quality, screen
#ifndef ZEBLON_CONFIG_H
#define ZEBLON_CONFIG_H

#include <cstdio>

extern int cfgScreen;         // screen mode 0-4: full 640x480, full 1280x960, boxed 320x240, 640x480, 1280x960
extern int cfgScalingMethod;  // scaling method to store and to apply on the next window: 0 none .. 5 antialias
extern int cfgbpp;            // colour depth to store, bits per pixel (16 or 24)
extern int cfgUp2Jump;        // 1 when the up control also jumps
extern int _mus_volume_100_;  // music volume, percent 0-100 (kDefaultMusicVolume)
extern int _sfx_volume_100_;  // effect volume, percent 0-100 (kDefaultSfxVolume)
extern int _mus_volume_;      // music volume on the mixer's 0-128 scale
extern int _sfx_volume_;      // effect volume on the mixer's 0-128 scale

const int kDefaultMusicVolume = 80;   // percent
const int kDefaultSfxVolume = 60;     // percent

// The settings of zeblon.cfg besides the bindings and the packed screen setting, one row each:
// loadConfig, dumpConfig and the options page's reset walk this table.
enum SettingRead {
    READ_VOLUME,      // a percent 0..100; anything else reads as 100
    READ_CHOICE,      // lo..hi; anything else reads as `other`
    READ_FLAG_ON,     // 1 switches bit `other` of the variable on; a flag on by default stays on
    READ_CLAMPED,     // clamped to lo..hi
    READ_YES_NO,      // above 0 reads as 1, else 0
};
const int kNoReset = -1;      // the options page's reset leaves the setting as it is
struct Setting {
    const char *key;          // "name=" as written in the file
    int *value;
    int read;                 // SettingRead
    int lo, hi;               // range of READ_CHOICE and READ_CLAMPED
    int other;                // READ_CHOICE: the value for one out of range; READ_FLAG_ON: the bit
    int reset;                // the options page's reset value, or kNoReset
};
const int kSettings = 15;
extern const Setting settings[kSettings];   // in the order dumpConfig writes them (the two
                                            // volumes first, then the bindings, then the rest)
const int kSettingsBeforeBindings = 2;
void resetSettings();         // every setting with a reset value back to it

int keyID(int value, int current);                       // current when value is -1, else value
void loadGfxConfig();                                    // early read of the packed screen setting
void loadConfig();                                       // every other setting; after resetDefaultControls
void dumpConfig();                                       // writes the whole file (atomically)
void dumpKey(const char *name, int value, FILE *file);   // one "k_<name>=" line, letter form for a-z
void getConfigFolder(int argc);                          // hook for a settings folder; we use none

const int kFirstStartScreen = 3;  // BOXED 640 X 480: a first start plays in a window
// A first start (no settings file yet, not even a broken link) writes the file with the
// defaults in force and the screen mode kFirstStartScreen, so the window is the stored choice
// the options page shows and keeps. 1 when it wrote the file, 0 when one was there (or the
// folder is read-only: then nothing is written and this run plays as the defaults say).
int writeFirstConfig();

#endif
