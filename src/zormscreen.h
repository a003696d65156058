// zormscreen.h -- the maker-logo screen: a floating picture, the logo sliding in, a jingle
#ifndef ZORMSCREEN_H
#define ZORMSCREEN_H

#include <SDL2/SDL.h>

const int kCircleSteps = 512;            // entries of tcos/tsin: one turn
extern const int tcos[kCircleSteps];     // 1024 cos(2 pi k / 512), truncated toward zero
extern const int tsin[kCircleSteps];     // 1024 sin(2 pi k / 512), truncated toward zero

const int kLogoStartX = 360;             // logo x at the start, right of the screen
const int kLogoBottomY = 180;            // the logo's bottom edge rests on this line

int zormInit();
int zormShutdown();
int zormUpdate();                        // 1 once the logo is in and a key, click or the jingle's end came
int zormRender(SDL_Surface *target);
int zormLogoX();                         // the logo's x now (for tests and the trace)

#endif
