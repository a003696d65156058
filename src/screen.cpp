// screen.cpp -- the table of intro screens run before the title menu
#include "screen.h"

#include "fpshelper.h"
#include "gfx_sdl2.h"
#include "demo.h"
#include "keyhelper_sdl2.h"
#include "opensourcescreen.h"
#include "zormscreen.h"

const IntroScreen screens[kIntroScreens] = {
    {"zorm", zormInit, zormShutdown, zormUpdate, zormRender},                         // maker logo
    {"opensource", opensourceInit, opensourceShutdown, opensourceUpdate, opensourceRender}, // credits
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

void runIntroScreens(int first)
{
    for (int current = first; current < kIntroScreens && screens[current].name; current++) {
        const IntroScreen *row = &screens[current];
        runningScreen = row->name;
        lastKeyTyped = 0;
        row->init();
        initFPS();
        // Each frame: decide, draw, present, pace, poll. The first update sees no key.
        for (;;) {
            if (row->update())
                break;
            if (!skipFrame) {
                row->render(screen);
                flipScreen();
            }
            controlFPS();
            checkInput();
        }
        row->shutdown();
    }
}
