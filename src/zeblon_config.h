// zeblon_config.h -- the settings file "zeblon.cfg": volumes, bindings, module quality, screen
#ifndef ZEBLON_CONFIG_H
#define ZEBLON_CONFIG_H

#include <cstdio>

extern int cfgScreen;         // screen mode 0-4: full 640x480, full 1280x960, boxed 320x240, 640x480, 1280x960
extern int cfgScalingMethod;  // scaling method to store and to apply on the next window: 0 none .. 5 antialias
extern int cfgbpp;            // colour depth to store, bits per pixel (16 or 24)
extern int cfgUp2Jump;        // 1 when the up control also jumps
extern int _mus_volume_100_;  // music volume, percent 0-100 (default 80)
extern int _sfx_volume_100_;  // effect volume, percent 0-100 (default 60)
extern int _mus_volume_;      // music volume on the mixer's 0-128 scale
extern int _sfx_volume_;      // effect volume on the mixer's 0-128 scale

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
