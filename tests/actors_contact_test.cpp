// actors_contact_test.cpp -- stomping monsters and being hurt by them
#include "actors_fixture.h"

#include <SDL2/SDL_mixer.h>

#include "sound.h"

namespace {

// A one-tile cage: walls left and right of column 10 keep a walker turning on the spot at x 160,
// so the contact boxes can be probed against a monster that does not move.
class Contact : public ActorsTest {
protected:
    void SetUp() override {
        ActorsTest::SetUp();
        floorMap(20);
        put(9, 13, 20);
        put(11, 13, 20);
    }
    int cage(int kind) {
        startMonster(160, 208, kind);
        return 0;
    }
};

enum Outcome { kNone, kStomp, kHurt };

struct TouchCase {
    int kind, ox, oy, vy, boost;  // hero at (160 + ox, 208 + oy)
    Outcome outcome;
    int points;  // score of a stomp
    int damage;  // energy taken by a hurt
};

TEST_F(Contact, StompAndHurtBoxesByKind) {
    const TouchCase cases[] = {
        // stomp box: x - 15 .. x + 16, y - 15 .. y - 1, falling faster than 7
        {MON_WALKER, 0, -10, 8, 0, kStomp, 20, 0},
        {MON_WALKER, -15, -15, 8, 0, kStomp, 20, 0},
        {MON_WALKER, 16, -1, 8, 0, kStomp, 20, 0},
        {MON_WALKER, -16, -10, 8, 0, kNone, 0, 0},
        {MON_WALKER, 17, -10, 8, 0, kNone, 0, 0},
        {MON_WALKER, 0, -16, 8, 0, kNone, 0, 0},
        {MON_WALKER, 0, 0, 8, 0, kHurt, 0, 29760},
        // a slow landing is no stomp: hurt inside the hurt box, nothing above it
        {MON_WALKER, 0, -9, 7, 0, kHurt, 0, 29760},
        {MON_WALKER, 0, -10, 7, 0, kNone, 0, 0},
        // not stompable: a fast fall onto it hurts
        {MON_SPIKY, 0, -9, 8, 0, kHurt, 0, 29760},
        {MON_SPIKY, 0, -12, 8, 0, kNone, 0, 0},
        {MON_BAT, 0, -5, 8, 0, kStomp, 20, 0},
        {MON_BAT, 0, 5, 0, 0, kHurt, 0, 74400},
        {MON_FAST_WALKER, 0, -5, 8, 0, kStomp, 20, 0},
        // hurt box: x - 12 .. x + 13, y - 9 .. y + 10
        {MON_FAST_WALKER, 13, 10, 0, 0, kHurt, 0, 74400},
        {MON_FAST_WALKER, -12, -9, 0, 0, kHurt, 0, 74400},
        {MON_FAST_WALKER, 14, 10, 0, 0, kNone, 0, 0},
        {MON_FAST_WALKER, -13, 0, 0, 0, kNone, 0, 0},
        {MON_FAST_WALKER, 0, 11, 0, 0, kNone, 0, 0},
        {MON_RUNNER, 0, -5, 8, 0, kStomp, 0, 0},
        {MON_CRAWLER, 0, 0, 0, 0, kHurt, 0, 29760},
        {MON_BOBBER, 0, 0, 0, 0, kHurt, 0, 29760},
        {MON_JUMPER, 0, 0, 0, 0, kHurt, 0, 29760},  // standing still, yet it bites
        // the boost protects from hurts but not from stomping
        {MON_WALKER, 0, 0, 0, 1, kNone, 0, 0},
        {MON_WALKER, 0, -10, 8, 1, kStomp, 20, 0},
    };
    for (const TouchCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.ox << "," << c.oy
                                        << " vy " << c.vy << " boost " << c.boost);
        killMonsters();
        score = 0;
        energyLeft = kEnergyFull;
        cage(c.kind);
        heroAt(160 + c.ox, 208 + c.oy, c.vy);
        hero.bounce = 0;
        hero.hurtTimer = 0;
        hero.boostTimer = c.boost ? 300 : 0;
        frames(1);
        EXPECT_EQ(hero.bounce, c.outcome == kStomp ? 1 : 0);
        EXPECT_EQ(hero.hurtTimer, c.outcome == kHurt ? 100 : 0);
        EXPECT_EQ(score, c.points);
        EXPECT_EQ(energyLeft, kEnergyFull - c.damage);
    }
}

TEST_F(Contact, WhatAStompDoesToEachKind) {
    struct { int kind, kindAfter, dx, active, life; } cases[] = {
        {MON_WALKER, MON_WALKER, 0, 1, 0},   // flattened
        {MON_BAT, MON_STOMPED_BAT, 0, 1, 0},   // the bat's dying picture
        {MON_FAST_WALKER, MON_FAST_WALKER, 0, 1, 1},   // stunned, counted
        {MON_RUNNER, MON_RUNNER, 0, 0, -1},  // gone at once
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        killMonsters();
        cage(c.kind);
        heroAt(160, 200, 12);
        frames(1);
        const Monster &m = monst[0];
        EXPECT_EQ(m.kind, c.kindAfter);
        EXPECT_EQ(m.dx, c.dx);
        EXPECT_EQ(m.active, c.active);
        EXPECT_EQ(m.tick, 0);
        if (c.life >= 0) {
            EXPECT_EQ(m.life, c.life);
        }
    }
}

TEST_F(Contact, StandingMonstersAndAnAbsentHeroDoNotTouch) {
    // A flattened walker and a dying bat have dx 0.
    for (int kind : {MON_WALKER, MON_STOMPED_BAT}) {
        killMonsters();
        cage(kind);
        monst[0].dx = 0;
        heroAt(160, 208, 0);
        frames(1);
        EXPECT_EQ(hero.hurtTimer, 0);
    }
    struct { int active, dying, toilet; } heroes[] = {{0, 0, 0}, {1, 1, 0}, {1, 0, 2}};
    for (const auto &h : heroes) {
        killMonsters();
        cage(2);
        heroAt(160, 208, 0);
        hero.active = h.active;
        hero.dying = h.dying;
        hero.toiletState = h.toilet;
        frames(1);
        EXPECT_EQ(hero.hurtTimer, 0);
        EXPECT_EQ(energyLeft, kEnergyFull);
    }
    // Still immune from an earlier hit.
    killMonsters();
    cage(2);
    heroAt(160, 208, 0);
    hero.hurtTimer = 5;
    frames(1);
    EXPECT_EQ(hero.hurtTimer, 5);
    EXPECT_EQ(energyLeft, kEnergyFull);
}

TEST_F(Contact, TheFastWalkerScoresOnlyItsFirstStompAndWalksOffTheOtherWay) {
    cage(6);
    heroAt(160, 200, 8);
    frames(1);
    ASSERT_EQ(score, 20);
    int aux = monst[0].aux;
    ASSERT_NE(aux, 0);
    hero.x = 5000;
    int stunned = 0;
    while (monst[0].dx == 0 && stunned < 1000) {
        frames(1);
        stunned++;
    }
    EXPECT_EQ(stunned, 226);
    EXPECT_EQ(monst[0].dx, -aux);

    heroAt(160, 200, 8);
    frames(1);
    EXPECT_EQ(hero.bounce, 1);
    EXPECT_EQ(monst[0].dx, 0);
    EXPECT_EQ(monst[0].life, 2);
    EXPECT_EQ(score, 20);
}

TEST_F(Contact, TheFleeingChickenLetsTheHeroHopAndHurtsOnTouch) {
    startMonster(160, 208, MON_CHICKEN);
    monst[0].aux = 3;
    monst[0].dx = 3;
    heroAt(163, 200, 8);
    frames(1);
    EXPECT_EQ(hero.bounce, 1);
    EXPECT_EQ(monst[0].kind, MON_CHICKEN);
    EXPECT_EQ(monst[0].dx, 3);
    EXPECT_EQ(monst[0].active, 1);

    hero.bounce = 0;
    heroAt(166, 208, 0);
    frames(1);
    EXPECT_EQ(hero.hurtTimer, 100);
    EXPECT_EQ(energyLeft, kEnergyFull - 29760);
}

TEST_F(Contact, StompScoreStopsAtTheCap) {
    score = 99990;
    cage(1);
    heroAt(160, 200, 8);
    frames(1);
    EXPECT_EQ(score, 99999);
}

TEST_F(Contact, ADyingBatVanishesTwelveFramesAfterTheStomp) {
    cage(3);
    heroAt(160, 200, 8);
    frames(1);
    ASSERT_EQ(monst[0].kind, MON_STOMPED_BAT);
    hero.x = 5000;
    int alive = 0;
    while (monst[0].active && alive < 100) {
        frames(1);
        alive++;
    }
    EXPECT_EQ(alive, 12);
}

// The last bit of energy: the touch empties the meter and starts "killedbyenemy", whose channel the
// hero keeps so the game loop can wait for it. Played through a real (dummy) mixer.
TEST_F(Contact, TheLastTouchEmptiesTheMeterAndStartsTheDeathSound) {
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0)
        GTEST_SKIP() << "no audio device: " << Mix_GetError();
    static Uint8 silence[4096];
    Mix_Chunk *chunk = Mix_QuickLoad_RAW(silence, sizeof silence);
    Mix_Chunk *saved24 = snd_data[24];
    Mix_Chunk *saved9 = snd_data[9];
    snd_data[24] = chunk;
    snd_data[9] = nullptr;

    struct { int kind, energy, energyAfter, deathSound; } cases[] = {
        {MON_WALKER, 29760, 0, 1}, {MON_WALKER, 29761, 1, 0}, {MON_BAT, 74400, 0, 1}, {MON_FAST_WALKER, 74401, 1, 0}, {MON_SPIKY, 100, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " energy " << c.energy);
        Mix_HaltChannel(-1);
        killMonsters();
        cage(c.kind);
        energyLeft = c.energy;
        heroAt(160, 208, 0);
        hero.hurtTimer = 0;
        hero.deathSound = -1;
        frames(1);
        EXPECT_EQ(energyLeft, c.energyAfter);
        if (c.deathSound) {
            EXPECT_GE(hero.deathSound, 0);
        } else {
            EXPECT_EQ(hero.deathSound, -1);
        }
    }
    Mix_HaltChannel(-1);
    snd_data[24] = saved24;
    snd_data[9] = saved9;
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
}

}  // namespace
