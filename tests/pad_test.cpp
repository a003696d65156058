// pad_test.cpp -- pads SDL's game-controller database knows are read by their buttons' meaning,
// whatever numbers the driver gives; other pads stay raw. Driven through SDL's virtual joysticks.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "demo.h"
#include "keyhelper_sdl2.h"
#include "main.h"
#include "menu.h"
#include "zeblon_config.h"

namespace {

const int kButtons = 15, kAxes = 4, kHats = 1;

// What the player does with the virtual pad, by the driver's numbers.
struct Act {
    enum Kind { Button, Axis, Hat } kind;
    int which, value;
};
Act press(int b) { return {Act::Button, b, 1}; }
Act letGo(int b) { return {Act::Button, b, 0}; }
Act stick(int axis, int v) { return {Act::Axis, axis, v}; }
Act hatTo(int h) { return {Act::Hat, 0, h}; }

class Pad : public ::testing::Test {
protected:
    std::string home, dir;

    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        home = here;
        char tmpl[] = "/tmp/zeblon-pad-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chdir(dir.c_str()), 0);  // the game's working directory, for the mappings file
        ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0) << SDL_GetError();
        resetDefaultControls();
        lastKey = lastKeyTyped = 0;
        lastJButton = -1;
        clearHeldInput();
    }

    void TearDown() override {
        padClose();
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        SDL_Quit();
        resetDefaultControls();
        EXPECT_EQ(chdir(home.c_str()), 0);
        EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }

    // Plugs a virtual pad in (a game-controller type gets SDL's own mapping: a b x y back
    // guide start lstick rstick lshoulder rshoulder dpup dpdown dpleft dpright as buttons
    // 0-14), with its mapping line in gamecontrollerdb.txt when one is given; returns its
    // device index.
    int plugIn(SDL_JoystickType type, const char *mappingAfterGuid = nullptr) {
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = (Uint16)type;
        d.naxes = kAxes;
        d.nbuttons = kButtons;
        d.nhats = kHats;
        d.vendor_id = 0x1234;
        d.product_id = 0x5678;
        d.name = "Zeblon Test Pad";
        int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        if (mappingAfterGuid) {
            char guid[64];
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
            std::ofstream(dir + "/gamecontrollerdb.txt")
                << "# a pad whose driver numbers its buttons its own way\n"
                << guid << "," << mappingAfterGuid << ",platform:Linux,\n";
        }
        return index;
    }

    // Plugs the pad in and opens it the way start-up does.
    void attach(SDL_JoystickType type, const char *mappingAfterGuid = nullptr) {
        int index = plugIn(type, mappingAfterGuid);
        SDL_JoystickEventState(SDL_ENABLE);
        padOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
    }

    // Pulls the open pad's cable.
    void unplug() {
        ASSERT_NE(joystick, nullptr);
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); i++)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
                return;
            }
        FAIL() << "the open pad is not attached";
    }

    void act(const Act &a) {
        switch (a.kind) {
        case Act::Button: SDL_JoystickSetVirtualButton(joystick, a.which, (Uint8)a.value); break;
        case Act::Axis: SDL_JoystickSetVirtualAxis(joystick, a.which, (Sint16)a.value); break;
        case Act::Hat: SDL_JoystickSetVirtualHat(joystick, a.which, (Uint8)a.value); break;
        }
        checkInput();  // pumps the platform, which reads the virtual pad
    }

    struct Case {
        const char *what;
        std::vector<Act> acts;
        int held;    // lastKey after the acts
        int typed;   // lastKeyTyped after the last act
    };

    void run(const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            for (const Act &a : c.acts)
                act(a);
            EXPECT_EQ(lastKey, c.held);
            EXPECT_EQ(lastKeyTyped, c.typed);
        }
    }
};

// SDL's own mapping of a game-controller pad puts start on button 6 and back on 4, where the
// default raw layout has select and nothing; the d-pad is buttons 11-14, not the hat.
TEST_F(Pad, APadSdlKnowsIsReadByTheMeaningOfItsButtons) {
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    ASSERT_EQ(padMapped(), 1);
    run({
        {"south jumps", {press(0)}, INPUT_JUMP, 0},
        {"south released", {letGo(0)}, 0, INPUT_JUMP},
        {"start is start", {press(6), letGo(6)}, 0, INPUT_START},
        {"start held", {press(6)}, INPUT_START, 0},
        {"start up", {letGo(6)}, 0, INPUT_START},
        {"back is select", {press(4)}, INPUT_SELECT, 0},
        {"back up", {letGo(4)}, 0, INPUT_SELECT},
        {"west is button 2 of its own: nothing by default", {press(2)}, 0, 0},
        {"west up", {letGo(2)}, 0, 0},
        {"north pauses", {press(3)}, INPUT_PAUSE, 0},
        {"north up", {letGo(3)}, 0, INPUT_PAUSE},
        {"raw 7 (left stick click) is not start", {press(7), letGo(7)}, 0, 0},
        {"d-pad up", {press(11)}, INPUT_UP, 0},
        {"d-pad up and left", {press(13)}, INPUT_UP | INPUT_LEFT, 0},
        {"d-pad centred", {letGo(11), letGo(13)}, 0, INPUT_LEFT},
        {"d-pad right", {press(14)}, INPUT_RIGHT, 0},
        {"d-pad right up", {letGo(14)}, 0, INPUT_RIGHT},
        {"left stick left", {stick(0, -32768)}, INPUT_LEFT, 0},
        {"left stick down", {stick(0, 0), stick(1, 32767)}, INPUT_DOWN, 0},
        {"left stick centred", {stick(1, 0)}, 0, INPUT_DOWN},
        {"right stick is no direction", {stick(2, -32768), stick(3, 32767)}, 0, 0},
    });
    EXPECT_EQ(SDL_JoystickGetButton(joystick, 7), 0);
}

// Raw button 0 (the default jump) is a shoulder here and raw 7 (the default start) is west;
// the stick is on axes 2 and 3.
const char *const kOddPad =
    "Zeblon Test Pad,a:b5,b:b4,x:b7,y:b6,back:b2,start:b3,leftshoulder:b0,rightshoulder:b1,"
    "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a2,lefty:a3";

TEST_F(Pad, AMappingInGameControllerDbTxtInTheWorkingDirectoryIsUsed) {
    attach(SDL_JOYSTICK_TYPE_UNKNOWN, kOddPad);
    ASSERT_EQ(padMapped(), 1);
    run({
        {"south (raw 5) jumps", {press(5)}, INPUT_JUMP, 0},
        {"south up", {letGo(5)}, 0, INPUT_JUMP},
        {"raw 0 is a shoulder: nothing", {press(0), letGo(0)}, 0, 0},
        {"north (raw 6) pauses, not select", {press(6)}, INPUT_PAUSE, 0},
        {"north up", {letGo(6)}, 0, INPUT_PAUSE},
        {"west (raw 7) is not start", {press(7), letGo(7)}, 0, 0},
        {"start (raw 3) is start, not pause", {press(3), letGo(3)}, 0, INPUT_START},
        {"back (raw 2) is select", {press(2), letGo(2)}, 0, INPUT_SELECT},
        {"the hat is the d-pad", {hatTo(SDL_HAT_LEFT)}, INPUT_LEFT, 0},
        {"hat centred", {hatTo(SDL_HAT_CENTERED)}, 0, INPUT_LEFT},
        {"raw axis 0 is no stick here", {stick(0, 32767), stick(1, 32767)}, 0, 0},
        {"the left stick (axis 2) moves", {stick(2, 32767)}, INPUT_RIGHT, 0},
        {"stick up (axis 3)", {stick(2, 0), stick(3, -32768)}, INPUT_UP, 0},
    });
}

TEST_F(Pad, TheOptionsPagesBindingsStillWinAndAreStoredInTheLayoutsNumbers) {
    attach(SDL_JOYSTICK_TYPE_UNKNOWN, kOddPad);
    // East (raw 4) answers the pad sequence under its layout number, 1.
    act(press(4));
    EXPECT_EQ(lastJButton, 1);
    act(letGo(4));

    // Stored as the options page stores it, and read back at the next start.
    JUMP_BUTTON = 1;
    dumpConfig();
    resetDefaultControls();
    std::ifstream in("zeblon.cfg");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("j_jump=1\n"), std::string::npos);
    loadConfig();
    ASSERT_EQ(JUMP_BUTTON, 1);
    run({
        {"east jumps now", {press(4)}, INPUT_JUMP, 0},
        {"east up", {letGo(4)}, 0, INPUT_JUMP},
        {"south no longer jumps", {press(5), letGo(5)}, 0, 0},
    });
}

TEST_F(Pad, AnUnknownPadIsReadByTheDriversNumbersAsEver) {
    attach(SDL_JOYSTICK_TYPE_UNKNOWN);
    ASSERT_EQ(padMapped(), 0);
    run({
        {"raw 0 jumps", {press(0)}, INPUT_JUMP, 0},
        {"raw 0 up", {letGo(0)}, 0, INPUT_JUMP},
        {"raw 3 pauses", {press(3), letGo(3)}, 0, INPUT_PAUSE},
        {"raw 7 starts", {press(7), letGo(7)}, 0, INPUT_START},
        {"raw 6 selects", {press(6), letGo(6)}, 0, INPUT_SELECT},
        {"raw 2 is nothing", {press(2), letGo(2)}, 0, 0},
        {"the hat moves", {hatTo(SDL_HAT_DOWN)}, INPUT_DOWN, 0},
        {"hat centred", {hatTo(SDL_HAT_CENTERED)}, 0, INPUT_DOWN},
        {"axis 0 moves", {stick(0, -32768)}, INPUT_LEFT, 0},
    });
}

TEST_F(Pad, ADemoRecordsTheLayoutsNumbersSoItReplaysWithAnyPad) {
    attach(SDL_JOYSTICK_TYPE_UNKNOWN, kOddPad);
    std::string path = dir + "/pad.demo";
    ASSERT_EQ(demoRecordOpen(path.c_str()), 0);
    act(press(5));
    act(letGo(5));
    act(hatTo(SDL_HAT_UP));
    act(stick(2, -32768));
    demoFinish();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    EXPECT_NE(s.find(" joybutton down 0\n"), std::string::npos) << s;
    EXPECT_NE(s.find(" joybutton up 0\n"), std::string::npos) << s;
    EXPECT_NE(s.find(" joyhat 1\n"), std::string::npos) << s;
    EXPECT_NE(s.find(" joyaxis 0 -32768\n"), std::string::npos) << s;
    EXPECT_EQ(s.find(" 5\n"), std::string::npos) << "no raw number of the driver: " << s;
}

// A pad plugged in after start-up is opened by the next poll and plays at once; pulled out
// while its buttons and stick are held, it lets go of them without a typed control (a typed
// jump would confirm a menu row), and the keyboard's own held keys stay held.
TEST_F(Pad, APadPluggedInLaterIsOpenedAndOnePulledOutLeavesNothingHeld) {
    SDL_JoystickEventState(SDL_ENABLE);
    checkInput();
    ASSERT_EQ(joystick, nullptr);
    plugIn(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    checkInput();
    ASSERT_NE(joystick, nullptr) << "a pad plugged in later is opened";
    EXPECT_EQ(padMapped(), 1);
    run({
        {"south jumps", {press(0)}, INPUT_JUMP, 0},
        {"and the stick walks", {stick(0, 32767)}, INPUT_JUMP | INPUT_RIGHT, 0},
    });
    keyEvent(1, DEFAULT_UP_KEY, 0);  // the up key is held on the keyboard meanwhile
    unplug();
    checkInput();
    EXPECT_EQ(joystick, nullptr) << "a pad pulled out is closed";
    EXPECT_EQ(padMapped(), 0);
    EXPECT_EQ(lastKey, INPUT_UP) << "the pad's jump and right are let go, the key's up stays";
    EXPECT_EQ(lastKeyTyped, 0) << "pulling the cable types nothing";
    EXPECT_EQ(lastJButton, -1);
    keyEvent(0, DEFAULT_UP_KEY, 0);
    checkInput();
    EXPECT_EQ(lastKey, 0);
    waitKeyUp();  // would wait for ever on a button still counted as held

    // Plugged in again, an unknown pad this time: opened, read by the driver's numbers.
    plugIn(SDL_JOYSTICK_TYPE_UNKNOWN);
    checkInput();
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(padMapped(), 0);
    run({{"raw 0 jumps", {press(0)}, INPUT_JUMP, 0}, {"raw 0 up", {letGo(0)}, 0, INPUT_JUMP}});
}

// A second pad plugged in while one is open is left alone; when the open one goes, the second
// takes its place at once (read by its own kind: raw numbers for this unknown one).
TEST_F(Pad, ASecondPadTakesOverWhenTheOpenOneGoes) {
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    SDL_Joystick *first = joystick;
    plugIn(SDL_JOYSTICK_TYPE_UNKNOWN);
    checkInput();
    EXPECT_EQ(joystick, first);
    unplug();
    checkInput();
    ASSERT_NE(joystick, nullptr);
    EXPECT_NE(joystick, first);
    EXPECT_EQ(padMapped(), 0);
    run({{"raw 7 starts", {press(7), letGo(7)}, 0, INPUT_START}});
    unplug();
    checkInput();
    EXPECT_EQ(joystick, nullptr);
}

// The rule for stored pad bindings: the "j_*" numbers are the layout's on a pad SDL knows and
// the driver's on any other; each pad is read the same way every time, so a binding keeps its
// meaning on the pad it was made with. A stored j_jump=2 is west on a known pad (it used to be
// pause there) and raw button 2 on an unknown one.
TEST_F(Pad, AStoredJumpOnButtonTwoKeepsItsMeaningOnThePadItWasMadeWith) {
    std::ofstream(dir + "/zeblon.cfg") << "j_jump=2\n";
    for (SDL_JoystickType type : {SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_JOYSTICK_TYPE_UNKNOWN}) {
        SCOPED_TRACE(type == SDL_JOYSTICK_TYPE_UNKNOWN ? "unknown pad" : "known pad");
        resetDefaultControls();
        loadConfig();
        ASSERT_EQ(JUMP_BUTTON, 2);
        attach(type);
        ASSERT_EQ(padMapped(), type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? 1 : 0);
        run({
            {"button 2 (west on the known pad) jumps", {press(2)}, INPUT_JUMP, 0},
            {"button 2 up", {letGo(2)}, 0, INPUT_JUMP},
            {"button 3 (north on the known pad) still pauses", {press(3), letGo(3)}, 0, INPUT_PAUSE},
            {"button 0 (south) no longer jumps", {press(0), letGo(0)}, 0, 0},
        });
        unplug();
        checkInput();
        ASSERT_EQ(joystick, nullptr);
    }
}

// An unplug is part of a recording: the replay lets go at the same read, with or without a pad.
TEST_F(Pad, AnUnplugIsRecordedAndReplayedAsPadgone) {
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    std::string path = dir + "/gone.demo";
    ASSERT_EQ(demoRecordOpen(path.c_str()), 0);
    act(press(0));
    int pressedAt = inputTick;
    unplug();
    checkInput();
    int goneAt = inputTick;
    demoFinish();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    EXPECT_NE(s.find(std::to_string(pressedAt) + " joybutton down 0\n"), std::string::npos) << s;
    EXPECT_NE(s.find(std::to_string(goneAt) + " padgone\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("joybutton up"), std::string::npos) << "SDL's own releases are no presses: " << s;

    // Replayed with no pad at all.
    clearHeldInput();
    lastKey = lastKeyTyped = 0;
    inputTick = 0;
    ASSERT_EQ(demoPlayOpen(path.c_str(), 0), 0);
    while (inputTick < pressedAt)
        checkInput();
    EXPECT_EQ(lastKey, INPUT_JUMP);
    while (inputTick < goneAt)
        checkInput();
    EXPECT_EQ(lastKey, 0);
    EXPECT_EQ(lastKeyTyped, 0);
    demoFinish();
}

// Pulled out in the middle of the pad binding, with start already bound and jump held down: no
// button stays held (the binding's key waits return), and the sequence runs out after its ten
// seconds and gives back both old buttons.
TEST_F(Pad, APadPulledOutDuringTheBindingLeavesNothingHeldAndTheOldButtonsReturn) {
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    cfgIndex = 1;
    startPadBinding();
    ASSERT_EQ(cfgStatus, 1);
    int frames = 0;
    auto frame = [&frames] { checkInput(); configKeyOrPad(); frames++; };
    while (cfgCount > 0)
        frame();
    act(press(1));          // east answers the start step
    act(letGo(1));
    configKeyOrPad();
    EXPECT_EQ(START_BUTTON, 1);
    EXPECT_EQ(cfgStep, 1);
    act(press(0));          // south goes down for the jump step ...
    unplug();               // ... and the cable is pulled before it comes up
    while (cfgStatus && frames < 2000)
        frame();
    EXPECT_EQ(cfgStatus, 0) << "the sequence ran out";
    EXPECT_EQ(lastKey, 0);
    EXPECT_EQ(START_BUTTON, DEFAULT_START_BUTTON) << "the old buttons are back";
    EXPECT_EQ(JUMP_BUTTON, DEFAULT_JUMP_BUTTON);
    EXPECT_EQ(joystick, nullptr);
}

}  // namespace
