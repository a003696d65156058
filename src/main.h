// main.h -- program entry, game loop and its state, level loading, level screen, save game, image catalogue
#ifndef MAIN_H
#define MAIN_H

// ==== start-up [foundation] ====
#include <SDL2/SDL.h>
#include "gfx_sdl2.h"      // the video settings (fs, ScalingMethod, bpp) the start-up sets

extern SDL_Joystick *joystick;  // the open pad (the first attached, at start-up or later), or null

// What the command line asks beyond the settings globals it writes directly.
struct StartOptions {
    int help;                   // 1: "-h"/"--help" or "--version" was given and answered; the program ends
    int testMode;               // 1: "-t"
    const char *recordFile;     // "-record FILE", or null
    const char *playFile;       // "-playdemo FILE" / "-timedemo FILE", or null
    int timed;                  // 1 with "-timedemo"
    const char *traceFile;      // "-trace FILE", or null
};
// Start values from the stored settings, then every argument left to right, then full screen
// forces a zoom and the cfg copies keep the choice. Stops at "-h" (printing the help text).
// A demo or trace option without its file name is fatal.
void parseCommandLine(int argc, char **argv, StartOptions *options);
void printHelp();               // the help text, twelve lines on standard output ("-h", "--help")
extern const char *const kVersionLine; // "--version" prints it: "zeblon 1.10"
extern int soundDeviceMissing;  // 1 when no sound device opened: the mixer plays into SDL's dummy driver
int exitGame();                 // releases everything main set up, in reverse order; returns 0
int gameMain(int argc, char **argv); // the whole program; its exit status
// ==== end start-up [foundation] ====

// ==== input entry: checkKey, isSpace [foundation] ====
// Polls, then sets space/left/right/up/jump/crawl, turns a quit request or a released start or
// pause into the pause menu while in play (allowPause and level > 0), else sets escape on a quit
// request, and turns the pause menu's skip into the skip cheat. allowPause 0 = polling only.
void checkKey(int level, int allowPause);
int isSpace();   // 1 when the control typed in the latest poll confirms (start, pause, select, jump*)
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
void prepareSurfaces();           // after a new video mode: the catalogue's blits made again at once
void freeSurfaces();              // releases the catalogue; every released global becomes null
// ==== end image catalogue [gfx] ====

// ==== level loading [world] ====
#include <cstdio>

extern int startx;    // restart position x, pixels (start marker or checkpoint)
extern int starty;    // restart position y, pixels
extern int startf;    // 1 when a checkpoint fixed the start: markers no longer move it
extern int endx;      // map x of the level-end column, -1 none
extern int stars0;    // food items counted at load (from one column left of the start)
extern int stars;     // food items of the level for the tally

// Loads a level by name ("%s.bin" loose, else entry name.bin of the maps archive), or with a
// null name the test map "maps/test.bin". Missing data is fatal.
void loadLevel(const char *name);
void setStart(int x, int y, int fixed);      // restart position; fixed = 1 for checkpoints
void setBackground();                        // backgrnd from level
// ==== end level loading [world] ====

// ==== game loop and state [world] ====
#include <cstdio>
#include <libmodplug/modplug.h>
#include "game.h"
#include "gamestate.h"

extern ModPlugFile *music;    // module playing in the level, or null

void initVars();              // the game state of a fresh run
void initVars0(int place);    // back to the title with hsRank = place
void pauseMenu(Figure *hero); // one frame of the pause menu's input (paused is 1)
void hungerAndBreath(Figure *hero); // after walk: starvation, breath, the dive sound
// One frame of play after the input: effects (and what their end does to the hero), monsters,
// boss, platforms, then, while the hero is in the level, walk with the held-key flags and
// hungerAndBreath. Returns 1 when the hero was in the level (walked), 0 otherwise.
int playFrame(Figure *hero, int *savedTempo);
// What finished effects do to the hero: the speed boost (music tempo saved in *savedTempo)
// or the goal; finished holds the bits of updateAnims.
void animsFinished(Figure *hero, int finished, int *savedTempo);
// The world as every level start leaves it before the map is read: full hunger and breath,
// the background shown, no monsters, effects or remembered directions, the boss at its start
// (waiting on the boss level). Tests that build their maps in memory start from it too.
void resetWorld();
// The one level start of the loop, the tools and the tests: resetWorld, loadLevel(mapName)
// (null: the test map), the background, and the hero on its start place (removed on the title).
void levelStart(Figure *hero, const char *mapName);
void placeAtStart(Figure *hero); // on the first floor at or below (startx, starty)

// Everything one played frame changes except the map cells (a program that steps copies of a
// level keeps those itself): tools put the game back to a saved moment with it.
struct WorldSnapshot {
    Figure hero;
    Monster monst[kMaxMonsters];
    int pcount;
    Platform platforms[kMaxPlatforms];  // the first pcount are kept
    Anim aos[kMaxAnims];
    Monster boss;
    int bossState, bossEnergy, bossCircle;
    int energy, air, inWater, score, lives, t2go, step, lastL, lastR, startx, starty, startf;
    int drawBg, pooAction, stars;
    int frame;                          // the level's frame counter
    unsigned rng;                       // the game generator's state
};
void snapshotWorld(WorldSnapshot *s, const Figure *hero, int frame);
void restoreWorld(const WorldSnapshot *s, Figure *hero, int *frame);   // frame may be null

int run(int testMode);        // plays levels until the player quits from the title
void traceGameState(FILE *f, int header);    // appends the game-state columns to a trace line
// ==== end game loop and state [world] ====

// ==== level screen [world] ====
#include "game.h"
// One level frame into screen: background, blocks, actors, HUD, dimming, pause menu, messages.
// present != 0 also presents it and paces the frame.
void drawScreen(int tick, Figure *hero, int present);
// ==== end level screen [world] ====

// ==== save game [menus] ====
void saveGame();   // stores level - 1 (the level just completed) in "savegame.dat" and in saved
int loadGame();    // the stored level 1-34, or 0 when there is no valid save
// ==== end save game [menus] ====

#endif
