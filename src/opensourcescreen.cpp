// opensourcescreen.cpp -- the credits screen naming the libraries the game uses
#include "opensourcescreen.h"

#include "gfx_sdl2.h"
#include "i18n.h"
#include "keyhelper_sdl2.h"
#include "main.h"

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

// The frame round the page, from the tile sheet; it keeps clear of every text row. The
// gold band of the title runs along the top and bottom edges (16 pixels each), Zeblon and
// Flibbo stand in the lower corners, a doughnut and a drink flank the heading.
struct CreditPicture {
    int image;   // entry of blocks
    int x, y;    // top-left, pixels
};
static const int kCreditBand = 266;
// Said once, on this page, when the game plays without sound (the reason is in the log).
static const char *const kNoSoundText = "NO SOUND DEVICE";
static const int kNoSoundY = 64;  // between the heading and the first row
static const CreditPicture kCreditPictures[] = {
    {24, 16, 192}, {77, 288, 192},   // Zeblon facing the viewer, Flibbo calm
    {184, 72, 40}, {209, 232, 40},   // a doughnut and a drink beside "CREDITS"
};

static void drawCreditFrame(SDL_Surface *target)
{
    for (int x = 0; x < kScreenWidth; x += 16)
        if (blocks[kCreditBand]) {
            blitImage(blocks[kCreditBand], x, 0, target);
            blitImage(blocks[kCreditBand], x, kScreenHeight - 16, target);
        }
    for (const CreditPicture &p : kCreditPictures)
        if (blocks[p.image])
            blitImage(blocks[p.image], p.x, p.y, target);
}

int opensourceRender(SDL_Surface *target)
{
    const char *const *texts = translation + lang_id * kTextsPerLanguage;
    fillRect(target, 0, 0, kScreenWidth, kScreenHeight, BLACK);
    drawCreditFrame(target);
    drawTextCenterAt(target, texts[94], 40, fontbig);  // "CREDITS"
    for (const CreditLine &line : kCreditLines)
        drawTextCenterAt(target, texts[line.text], line.y, font);
    if (soundDeviceMissing)
        drawTextCenterAt(target, kNoSoundText, kNoSoundY, font);
    return 0;
}

int opensourceShutdown() { return 0; }
