// fpshelper.h -- frame pacing: one logic step, one drawing and one presentation per frame
#ifndef FPSHELPER_H
#define FPSHELPER_H

const int kFrameRate = 60;      // frames per second the game's timings assume
const int kFrameRate50Hz = 50;  // the same with "-50HZ"

extern int skipFrame;      // 1: a frame loop computes the frame but neither draws nor presents it
extern int set50HZMode;    // 1 with "-50HZ": the display refreshes at 50 Hz
extern int use50HzMode;    // copy of set50HZMode taken by initFPS
extern int fpsUnlimited;   // 1 during a timed demo: controlFPS never waits

void initFPS();     // at the start of every screen or blocking loop
// At the end of every frame: when presentation did not already wait for the retrace, waits
// out the rest of the frame (1/60 s, 1/50 s with -50HZ) by the clock.
void controlFPS();
double clockSeconds(); // a steady clock, in seconds from an arbitrary start (timed demos)

#endif
