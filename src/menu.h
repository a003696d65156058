// menu.h -- title menu, options page, hiscore view, story pages and hiscore name entry
#ifndef MENU_H
#define MENU_H

#include "game.h"

extern int cfgIndex;          // options page: selected row 0-9; during a binding 0 keys, 1 pad
extern int cfgCount;          // options page: frames left before held input is read again
extern int cfgChanged;        // 1 once a setting changed on this visit of the options page
extern int reinitScreen;      // 1 while a changed screen mode waits for "APPLY AND GO BACK"
extern int curMusic;          // module chosen in the sound-check row, 0-9
extern const char *scroller;  // title scroller text
extern int scrollidx;         // index of the scroller's first visible character
extern int scrolldx;          // sub-character phase of the scroller, 0-15 (half pixels)
extern int scrollmax;         // length of the scroller text

int checkMenuKeys(Figure *hero, int frame);  // title input for one frame; 1 when new game/continue/exit chosen
void drawMainMenuItems(int frame);           // draws the face chosen by workflow, presents, paces
void drawMainMenu(int frame);                // the title face
void drawGameIntro(int *musicRestart);       // the two story pages before level 1
int checkHiscore(Figure *hero);              // name entry; -1 when the score earns no place, else the place

#endif
