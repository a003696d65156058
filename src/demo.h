// demo.h -- demo recording and playback, the frame trace and screenshots
#ifndef DEMO_H
#define DEMO_H

// The events the game reads, live or from a demo, as they are recorded.

enum InputEventType {
    EV_KEYDOWN,    // a scancode, b key code
    EV_KEYUP,      // a scancode, b key code
    EV_MOUSEDOWN,  // a button, b x, c y (as the platform reports them)
    EV_JOYBUTTON,  // a 1 down / 0 up, b button
    EV_JOYAXIS,    // a axis, b value -32768..32767
    EV_JOYHAT,     // a hat value
    EV_QUIT,
    EV_MUSICEND,   // the jingle was found stopped (answered from the demo in playback)
    EV_PADGONE,    // the open pad was unplugged: what it held is let go, nothing is typed
    EV_END         // the demo ends here
};

struct InputEvent {
    int tick;      // the read that delivers it
    int type;      // InputEventType
    int a, b, c;
};


// Demos, trace and screenshots. A demo holds every event read, stamped with the read (tick,
// inputTick) that delivered it.
extern int framesPresented;        // frames presented so far
extern const char *runningScreen;  // name of the running screen, written to the trace
// Each returns 0 when ready; a demo that cannot be read or is malformed is fatal (error()).
int demoRecordOpen(const char *path);      // -record: write every event read to path
int demoPlayOpen(const char *path, int timed); // -playdemo (timed 0) / -timedemo (timed 1)
int traceOpen(const char *path);           // -trace: one line per presented frame
int demoSeed(unsigned *seed);              // 1 and *seed while a demo is played (0 without a seed line)
void demoSetSeed(unsigned seed);           // the seed in use, written to a recorded demo
int demoPlaying();                         // 1 while a demo is replayed
int demoTimed();                           // 1 while a demo is replayed without frame limit
// The audio thread decides when the jingle stops: the answer is recorded as its own event
// and, in playback, taken from the demo. live = MP_PlayingMusic(); returns what the game uses.
int demoMusicPlaying(int live);
void demoFinish();                         // ends the demo options as at the demo's end: exit 0
// After every presented frame (called by flipScreen): the trace line. Trace columns are separated by one blank; the
// header names them: "tick frame screen", then traceGameState(f, 1), whose every column
// (name in the header, value in a line) is written as one blank and the text, no newline.
void framePresented();
// Saves the picture on display now (gfxShownPicture) as "screenshots/zeblon-NNNN.bmp" (F12, when
// its press is read); 0 ok, -1 failure
int saveScreenshot();

// For the input reads (keyhelper_sdl2): each read starts the clock of a timed demo, records
// every event it takes and, in playback, takes the demo's events due at it instead of live ones.
void startDemoClock();                     // the timed demo's clock starts at the first read or frame
void recordEvent(const InputEvent *e);     // appends e to the recording, when one is open
const InputEvent *demoNextEvent();         // next played event due at inputTick, null when none

#endif
