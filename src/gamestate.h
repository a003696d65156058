// gamestate.h -- the game state that the rules, the loop and the drawing share: the level,
// lives, score, meters and menu state. Defined in main.cpp (the game loop owns them); modules
// that read or write them include this header, not the game loop's.
#ifndef GAMESTATE_H
#define GAMESTATE_H

const int kLevelStartFreeze = 81;  // frames of "CATCH THE CHICKEN!" with input ignored
const int kTestLevel = -1;         // level number while the test map is played

extern int level;             // 0 title, 1-33 normal, 34 boss, 35 after the boss, -1 test map
extern int lives;             // attempts left, 0..99
extern int score;             // points, 0..99999
extern int energyLeft;        // hunger meter, 148800 = full
extern int airLeft;           // breath in frames, 1500 = full
extern int flagInWater;       // 1 while the hero is in water (breath bar shown)
extern int workflow;          // PauseLine in a level, TitleState on level 0
// workflow in a level: the selected pause-menu line.
enum PauseLine {
    PAUSE_NONE = 0,           // no line selected (the menu is closed)
    PAUSE_START_OVER = 1,
    PAUSE_GO_ON = 2,
    PAUSE_EXIT = 3,
    PAUSE_SKIP_LEVEL = 4,     // offered with the skip-level cheat only
};
// workflow on the title (level 0): the entry under the cursor, or the page shown.
enum TitleState {
    TITLE_SHOW_OPTIONS = -4,  // the options page is open
    TITLE_SHOW_HISCORES = -3, // the hiscore table is shown
    TITLE_IDLE = 0,           // the scroller runs, no entry chosen yet
    TITLE_NEW_GAME = 1,
    TITLE_CONTINUE = 2,
    TITLE_HISCORES = 3,
    TITLE_OPTIONS = 4,
    TITLE_QUIT = 5,
};
extern int paused;            // 1 while the pause menu is open
extern int escape;            // leave the level (on the title: the program)
extern int skipLevel;         // 1 when the pause menu's skip command was chosen
extern int saved;             // saved progress: the level before the saved one, 0 none
extern int hsRank;            // hiscore place of the last entry, -1 none
extern char messageString[256]; // text shown after a death, empty for none
extern int pooAction;         // 1: the poop picture replaces the death text
extern int t2go;              // frames left of the time2go picture above the hero
extern int drawBackground;    // 1 draws the background image, 0 a dark red fill
extern int step;              // map x at the left screen edge, pixels

#endif
