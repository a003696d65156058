// opensourcescreen.cpp -- the credits screen naming the libraries the game uses
#include "opensourcescreen.h"

#include "gfx_sdl2.h"
#include "i18n.h"
#include "keyhelper_sdl2.h"

int opensourceInit()
{
    // A press from before this screen must not end it.
    lastKeySym = 0;
    lastMouse = 0;
    lastJButton = -1;
    return 0;
}

int opensourceUpdate()
{
    return lastKeySym != 0 || lastJButton >= 0 || lastMouse != 0;
}

// Rows of the page: text table entry and y in pixels, small font.
struct CreditLine {
    int text;
    int y;
};
static const CreditLine kCreditLines[] = {
    {95, 80},  {96, 90},  {97, 100},              // who we took code from
    {98, 120}, {99, 130},                         // the libraries
    {100, 150}, {101, 160}, {102, 170}, {103, 180}, // where their sources are
    {104, 210},                                   // how to go on
};

int opensourceRender(SDL_Surface *target)
{
    const char *const *texts = translation + lang_id * kTextsPerLanguage;
    fillRect(target, 0, 0, kScreenWidth, kScreenHeight, BLACK);
    drawTextCenterAt(target, texts[94], 40, fontbig);  // "CREDITS"
    for (const CreditLine &line : kCreditLines)
        drawTextCenterAt(target, texts[line.text], line.y, font);
    return 0;
}

int opensourceShutdown() { return 0; }
