// i18n.cpp -- the table of every text the game shows, by index
#include "i18n.h"

int lang_id = 0;

// English. Several rows repeat a text on purpose (21/26, 27/50): screens name rows, not texts.
// Rows marked "unused" are shown by no screen; they keep their place so later rows keep theirs.
const char *const translation[kLanguages * kTextsPerLanguage] = {
    "WHOOPS!",                       //   0 unused
    "HERE I COME!",                  //   1 unused
    "OUCH!",                         //   2 hero squashed by a platform or a ceiling
    "UH!",                           //   3 unused
    "DANG!",                         //   4 unused
    "UNCOOL!",                       //   5 unused
    "DAMN IT!",                      //   6 unused
    "MERDE!",                        //   7 unused
    "SHIT!",                         //   8 unused
    "HUNGER:",                       //   9 HUD
    "BREATH:",                       //  10 HUD
    "ZEBLON:",                       //  11 HUD hunger label on the boss level
    "FLIBBO:",                       //  12 HUD boss energy label
    "-PAUSE LEVEL %02d-",            //  13 pause menu title, level number
    "START OVER",                    //  14 pause menu; message of a hero who starts over
    "GO ON",                         //  15 pause menu
    "EXIT",                          //  16 pause menu; last title-menu entry
    "SKIP LEVEL",                    //  17 pause menu
    "CATCH THE CHICKEN!",            //  18 level start
    "YOU FORGOT FOOD!",              //  19 unused
    "GO TO PAUSE MODE AND START OVER", // 20 unused
    "PRESS START",                   //  21 title menu
    "NEW GAME",                      //  22 title menu
    "CONTINUE",                      //  23 title menu
    "HISCORES",                      //  24 title menu; hiscore heading
    "OPTIONS",                       //  25 title menu; options heading
    "PRESS START",                   //  26 value of the binding rows
    "NOT AVAILABLE",                 //  27 title menu
    "CONFIGURE KEYS",                //  28 options
    "PRESS START/PAUSE KEY",         //  29 key binding
    "PRESS LEFT KEY",                //  30 key binding
    "PRESS RIGHT KEY",               //  31 key binding
    "PRESS UP KEY",                  //  32 key binding
    "PRESS DOWN KEY",                //  33 key binding
    "PRESS JUMP KEY",                //  34 key binding
    "PRESS PAUSE KEY",               //  35 unused
    "CONFIGURE PAD",                 //  36 options
    "PRESS START/PAUSE BUTTON",      //  37 pad binding
    "PRESS JUMP BUTTON",             //  38 pad binding
    "PRESS PAUSE BUTTON",            //  39 unused
    "MUSIC VOLUME",                  //  40 options
    "SFX VOLUME",                    //  41 options
    "SCREEN SETTINGS",               //  42 options
    "BOXED 320 X 240",               //  43 screen setting 2
    "BOXED 640 X 480",               //  44 screen setting 3
    "BOXED 1280 X 960",              //  45 screen setting 4
    "FULL 640 x 480",                //  46 screen setting 0 (lower-case x as the font draws it)
    "FULL 1280 x 960",               //  47 screen setting 1
    "FULLSCREEN",                    //  48 unused
    "SCALING SETTINGS",              //  49 options
    "NOT AVAILABLE",                 //  50 scaling method 0
    "SIMPLE",                        //  51 scaling method 1
    "SCALE2X",                       //  52 scaling method 2
    "SCANLINE",                      //  53 scaling method 3
    "BILINEAR ANTIALIAS",            //  54 scaling method 4
    "ANTIALIASING",                  //  55 scaling method 5
    "APPLY AND GO BACK",             //  56 options
    "USE UP TO JUMP",                //  57 options
    "YES",                           //  58 options
    "NO",                            //  59 options
    "SOUNDCHECK",                    //  60 options
    "RESET TO DEFAULT",              //  61 options
    "BACK TO MENU",                  //  62 options
    "ALREADY USED, CHOOSE ANOTHER ONE", // 63 binding refused
    "ENTER YOUR NAME:",              //  64 name entry
    "GOODBYE",                       //  65 message of a hero who starved
    "DROWNED",                       //  66 unused
    "QUIT FOR SURE?",                //  67 unused
    "<-- YES NO -->",                //  68 continue prompt
    "ANY POSSIBLE HISCORE ENTRY WILL BE LOST", // 69 unused
    "YOU ARE CURRENTLY IN LEVEL %02d", //  70 unused
    "FOOD BONUS",                    //  71 tally
    "LIFE BONUS",                    //  72 tally
    "WARPED",                        //  73 tally
    "CHEATER",                       //  74 tally
    "WARP BONUS",                    //  75 tally
    " CHEAT TAX",                    //  76 tally; the leading blank is part of the layout
    "NO MEAT FOR YOU",               //  77 tally
    "GOTCHA!",                       //  78 tally
    "VICTORY",                       //  79 tally
    "FLIBBO IS TOO FAST",            //  80 tally
    "TRY LEVEL %02d NEXT",           //  81 tally, level number
    "FRESH MEAT AHEAD",              //  82 tally
    "YUMMY YUMMY",                   //  83 tally
    "BON APPETIT!!",                 //  84 ending picture
    "GLIDER WITH A BAG",             //  85 unused
    "FULL OF FOOD!",                 //  86 unused
    "LETS GET HOME!",                //  87 unused
    "HUNGRY ZEBLON...",              //  88 first story page
    "...FLIBBO ESCAPED",             //  89 second story page
    "STORY C",                       //  90 unused
    "SCORE",                         //  91 game over
    "GAME OVER!",                    //  92 game over
    "CONTINUE?",                     //  93 continue prompt
    "CREDITS",                       //  94 credits screen
    "THIS PROJECT USES CODE FROM",   //  95 credits screen
    "THE FOLLOWING OPEN-SOURCE",     //  96 credits screen
    "PROJECTS IN UNMODDED FORM:",    //  97 credits screen
    "SDL, SDL MIXER, LIBMODPLUG",    //  98 credits screen
    "AND ZLIB",                      //  99 credits screen
    "YOU CAN GET THE SOURCE CODE",   // 100 credits screen
    "OF THE MENTIONED LIBRARIES",    // 101 credits screen
    "BY VISITING THE RESPECTIVE",    // 102 credits screen
    "HOMEPAGES.",                    // 103 credits screen
    "HIT ACTION BUTTON OR ANY KEY",  // 104 credits screen; under the tally
    "REVERTING IN %02d SECONDS",     // 105 options confirmation, seconds
    // 106: the title ticker, one long line of credits and story.
    "WELCOME TO ZEBLON!   "
    "ZEBLON IS HUNGRY. VERY HUNGRY. HIS PANTRY IS EMPTY, HIS BELLY RUMBLES LIKE A THUNDERSTORM, "
    "AND THE ONLY THING STANDING BETWEEN HIM AND A PROPER DINNER IS FLIBBO, THE FASTEST, "
    "CHEEKIEST CHICKEN OF THE WHOLE VALLEY.   "
    "FLIBBO HAS RUN OFF ACROSS THIRTY-THREE LANDS OF BRICK, WATER, SPIKES AND MOVING PLATFORMS, "
    "AND SHE HAS FRIENDS WHO DO NOT LIKE VISITORS. CHASE HER, EAT WHAT YOU FIND ON THE WAY, "
    "KEEP AN EYE ON YOUR HUNGER METER AND DO NOT FORGET TO HOLD YOUR BREATH UNDER WATER.   "
    "A WORD OF WARNING: WHO EATS A LOT MUST ALSO FIND A TOILET IN TIME. NOBODY WANTS AN "
    "ACCIDENT IN THE MIDDLE OF A LEVEL.   "
    "CHECKPOINTS REMEMBER WHERE YOU WERE, EXTRA LIVES ARE RARE, AND AT THE VERY END FLIBBO "
    "WAITS FOR YOU IN PERSON, BIGGER THAN EVER. BRING AN APPETITE.   "
    "CONTROLS: ARROW KEYS TO RUN, CLIMB AND DUCK, SPACE TO JUMP, RETURN TO START AND PAUSE, "
    "TAB FOR PAUSE. EVERY KEY AND THE PAD CAN BE CHANGED ON THE OPTIONS PAGE.   "
    "ZEBLON IS WRITTEN IN C++ ON TOP OF SDL, SDL MIXER, LIBMODPLUG AND ZLIB. EVERY PICTURE, "
    "LEVEL, TUNE AND SOUND WAS MADE FOR THIS GAME WITH ITS OWN LITTLE TOOLS.   "
    "GREETINGS TO EVERYBODY WHO STILL PLAYS GAMES ON SMALL MACHINES, TO ALL CHICKENS WHO "
    "KNOW WHEN TO RUN, AND TO YOU FOR READING THIS FAR.   "
    "NOW PRESS START AND CATCH THAT CHICKEN!          ",
};
static_assert(sizeof(translation) / sizeof(translation[0]) == kLanguages * kTextsPerLanguage,
              "one text per entry");

const char *gameText(int id) {
    if (id < 0 || id >= kTextsPerLanguage)
        return "";
    const char *t = translation[lang_id * kTextsPerLanguage + id];
    return t ? t : "";
}
