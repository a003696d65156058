// screen.h -- the table of intro screens run before the title menu
#ifndef SCREEN_H
#define SCREEN_H

#include <SDL2/SDL.h>

// One intro screen: four operations, run frame by frame (update, render, present, pace, poll).
struct IntroScreen {
    const char *name;               // null ends the table
    int (*init)();                  // takes the screen's images, music and state
    int (*shutdown)();              // releases what init took
    int (*update)();                // once per frame; non-zero ends the screen
    int (*render)(SDL_Surface *target); // draws one frame into target (the game surface)
};

const int kIntroScreens = 3;        // two screens and the terminating row
extern const IntroScreen screens[kIntroScreens]; // "zorm", "opensource", end
const int gameScreen = 1;           // first row run in test mode (skips the maker logo)

// Runs the rows from `first` up to the terminating row; returns when the last screen ends.
void runIntroScreens(int first);

#endif
