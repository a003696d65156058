// keyhelper_sdl2.h -- input polling, demos and control bindings
#ifndef KEYHELPER_SDL2_H
#define KEYHELPER_SDL2_H

// ==== input polling, demos [foundation] ====
// ==== end input polling, demos [foundation] ====

// ==== control binding [menus] ====
extern int cfgStatus;        // 1 while a binding sequence runs on the options page
extern int cfgStep;          // step of the running sequence, from 0
extern int cfgUsed;          // 1 when the last key or button offered was refused
extern int key_timeout;      // frames left for the current step (10 s: 600, 500 at 50 Hz)
extern int old_inputs[10];   // bindings saved when the sequence started (first six used)

void resetDefaultControls();          // every binding takes its DEFAULT_ value
void startKeyBinding();               // options row 0: begin the six-key sequence
void startPadBinding();               // options row 1: begin the start/jump button sequence
void configKeyOrPad();                // one frame of the running sequence
void configKey(int *target);          // bind the key just pressed to *target, or refuse it
void configButton(int *target);       // bind the pad button just pressed to *target, or refuse it
int keySymIsOk(int keycode);          // 1 when a key code may be bound
// ==== end control binding [menus] ====

#endif
