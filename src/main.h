// main.h -- program entry, game loop and its state, level loading, level screen, save game, image catalogue
#ifndef MAIN_H
#define MAIN_H

// ==== start-up [foundation] ====
// ==== end start-up [foundation] ====

// ==== input entry: checkKey, isSpace [foundation] ====
// ==== end input entry: checkKey, isSpace [foundation] ====

// ==== image catalogue [gfx] ====
#include <SDL2/SDL.h>
// Pictures loaded once at start-up, in the format of screen, released at exit.
extern SDL_Surface *title;        // title menu picture, magenta key
extern SDL_Surface *storyA;       // first story page, magenta key
extern SDL_Surface *storyB;       // second story page, magenta key
extern SDL_Surface *storyC;       // ending picture, magenta key
extern SDL_Surface *pooAccident;  // death picture of the toilet accident, magenta key
extern SDL_Surface *time2go;      // picture above the hero, magenta key
extern SDL_Surface *checkered;    // 8 x 8 chessboard of black and transparent, crosses out a menu line
extern SDL_Surface *bckground1;   // level background "back", opaque
extern SDL_Surface *bckground2;   // level background "back2", opaque
extern SDL_Surface *bckground3;   // level background "back3", opaque
extern SDL_Surface *bckground4;   // level background "back4", opaque
extern SDL_Surface *continueyes;  // continue prompt, left picture, magenta key
extern SDL_Surface *continueno;   // continue prompt, right picture, magenta key
extern SDL_Surface *backgrnd;     // not owned: one of bckground1..4, chosen by level
const int kCheckeredBytes = 246;  // BMP file of 8 x 8 pixels at 24 bits, uncompressed
extern const unsigned char checkeredData[kCheckeredBytes]; // the checkered picture as BMP bytes
void loadSurfaces();              // loads the whole catalogue (fonts, pictures, blocks) and chooses backgrnd
void freeSurfaces();              // releases the catalogue; every released global becomes null
// ==== end image catalogue [gfx] ====

// ==== level loading [world] ====
// ==== end level loading [world] ====

// ==== game loop and state [world] ====
#include <cstdio>
int run(int testMode);                       // plays levels until the player quits from the title
void traceGameState(FILE *f, int header);    // appends the game-state columns to a trace line
// ==== end game loop and state [world] ====

// ==== level screen [world] ====
// ==== end level screen [world] ====

// ==== save game [menus] ====
// ==== end save game [menus] ====

#endif
