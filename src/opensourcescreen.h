// opensourcescreen.h -- the credits screen naming the libraries the game uses
#ifndef OPENSOURCESCREEN_H
#define OPENSOURCESCREEN_H

#include <SDL2/SDL.h>

int opensourceInit();
int opensourceShutdown();
int opensourceUpdate();                  // 1 on any key, pad button or click since init
int opensourceRender(SDL_Surface *target);

#endif
