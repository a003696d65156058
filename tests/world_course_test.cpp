// world_course_test.cpp -- the test course and the first levels can be finished: a simple player (run right, jump
// over walls, holes, spikes and monsters, ride the lift) goes from the start to the exit
// through the game's own update order, without drawing
#include "world_fixture.h"

#include "winqva.h"

#include <sys/stat.h>

class CourseTest : public WorldTest {
protected:
    int holdJump = 0;       // frames the jump key stays down

    int onGround() const { return hero.vy == 8 && hero.fallTicks == 0 && hero.platform < 0; }

    int monsterAhead() const {
        for (int k = 0; k < kMaxMonsters; k++) {
            const Monster &m = monst[k];
            if (m.active && m.dx != 0 && m.x - hero.x > 0 && m.x - hero.x < 44 &&
                m.y - hero.y < 24 && hero.y - m.y < 40)
                return 1;
        }
        return 0;
    }

    int obstacleAhead() const {
        int x = hero.x, y = hero.y;
        for (int dx = 16; dx <= 22; dx += 3)
            if (isSolidPos(x + dx, y, 0) || isSolidPos(x + dx, y + 15, 0))
                return 1;
        for (int dx = 12; dx <= 20; dx += 4)
            if (isLeathalPos(x + dx, y + 8))
                return 1;
        // a hole: nothing to stand on one cell ahead
        return !isSolidPos(x + 24, y + 16, 1) && !isSolidPos(x + 24, y + 32, 1) &&
               !isSolidPos(x + 24, y + 48, 1);
    }

    // The lift over the last hole: index of a platform in the next columns, or -1.
    int liftAhead() const {
        for (int p = 0; p < pcount; p++)
            if (platforms[p].x - hero.x > 16 && platforms[p].x - hero.x <= 64 &&
                getBlockAtPos(platforms[p].x + 48, 140) != 0)
                return p;
        return -1;
    }

    void controls(int *l, int *r, int *j) {
        *l = 0;
        *r = 1;
        *j = 0;
        if (holdJump > 0) {
            holdJump--;
            *j = 1;
            return;
        }
        if (hero.platform >= 0) {
            const Platform &p = platforms[hero.platform];
            // ride up to the ledge, then jump over to it; leave a lift that goes nowhere
            int toLedge = getBlockAtPos(p.x + 48, 140) != 0;
            *r = 0;
            if (!toLedge || (p.dy < 0 && p.y <= 140)) {
                *r = 1;
                *j = 1;
                holdJump = 20;
            }
            return;
        }
        if (!onGround())
            return;
        int lift = liftAhead();
        if (lift >= 0) {
            const Platform &p = platforms[lift];
            *r = 0;                              // wait at the edge for the lift to come down
            if (p.dy < 0 && p.y >= hero.y + 3 && p.y <= hero.y + 7) {
                *r = 1;
                *j = 1;
                holdJump = 12;
            }
            return;
        }
        if (obstacleAhead() || monsterAhead()) {
            *j = 1;
            holdJump = 20;
        }
    }
};

class CourseMapTest : public CourseTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(CourseMapTest, CanBeFinishedFromStartToExit) {
    int size = 0;
    std::string path = buildDir() + "/" + GetParam();
    if (path[0] != '/') {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        path = std::string(here) + "/" + path;
    }
    unsigned char *bytes = loadBINFile(path.c_str(), &size);
    ASSERT_NE(bytes, nullptr) << path;
    free(bytes);
    enterTempDir();
    ASSERT_EQ(mkdir("maps", 0755), 0);
    ASSERT_EQ(symlink(path.c_str(), "maps/test.bin"), 0);
    level = kTestLevel;
    setStart(16, 100, 0);
    killMonsters();
    boss_state = kBossInactive;
    loadLevel(nullptr);
    int y = starty;
    while (y < 240 && !isSolidPos(startx, y + 16, 1))
        y++;
    place(startx, y);
    int frames = 0, maxX = 0;
    int released = 0;
    std::vector<int> inputs;                     // per frame: 1 right, 2 jump
    for (; frames < 12000 && hero.active && !haveMadeit(&hero); frames++) {
        int l, r, j;
        controls(&l, &r, &j);
        if (j && hero.jumpHeld && !released) {
            j = 0;                               // let go for a frame before the next jump
            released = 1;
        } else {
            released = 0;
        }
        inputs.push_back((r ? 1 : 0) | (j ? 2 : 0));
        int bits = updateAnims();
        if (bits & kAnimBoostDone) {
            hero.boostTimer = 600;
            hero.speed = 4;
        } else if (bits & kAnimGoalDone) {
            hero.madeIt = 2;
        }
        updateMonsters(&hero);
        updateBoss(&hero);
        updatePlatforms(&hero);
        walk(&hero, l, r, 0, j, 0, step, nullptr, 0);
        if (energyLeft == 0 && !hero.dying)
            killFigure(&hero, 65);
        if (isWet(&hero)) {
            if (airLeft > 0)
                airLeft--;
            if (airLeft == 0 && !hero.dying)
                killFigure(&hero, KILL_DROWN);
        } else if (airLeft <= 1497) {
            airLeft += 2;
        }
        if (hero.x > maxX)
            maxX = hero.x;
    }
    EXPECT_TRUE(haveMadeit(&hero)) << "stopped at x " << hero.x << " (column " << hero.x / 16
                                   << "), furthest " << maxX << ", dying " << hero.dying
                                   << ", energy " << energyLeft << ", frame " << frames;
    EXPECT_EQ(hero.dying, 0);
    EXPECT_EQ(hero.madeIt, 1);                   // the exit or the end column, not a shortcut
    // With ZEBLON_COURSE_DEMO set, the run is written as a demo of the whole program in test
    // mode: the intro key, then these inputs from the first frame after the level-start freeze
    // (frame i of the level reads input tick 8 + i), then a key for the tally.
    const char *demoPath = getenv("ZEBLON_COURSE_DEMO");
    if (demoPath && std::string(GetParam()) == "maps/test.bin") {
        FILE *f = fopen(demoPath, "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "zeblon-demo 1\nseed 4711\n# the test course from start to exit\n");
        fprintf(f, "5 keydown 40 13\n7 keyup 40 13\n");
        int held = 0, tick = 8 + kLevelStartFreeze;
        for (int in : inputs) {
            if ((in ^ held) & 1)
                fprintf(f, "%d %s 79 1073741903\n", tick, in & 1 ? "keydown" : "keyup");
            if ((in ^ held) & 2)
                fprintf(f, "%d %s 44 32\n", tick, in & 2 ? "keydown" : "keyup");
            held = in;
            tick++;
        }
        fprintf(f, "%d keyup 79 1073741903\n%d keyup 44 32\n", tick, tick);
        for (int k = 1; k <= 4; k++)
            fprintf(f, "%d keydown 40 13\n%d keyup 40 13\n", tick + 100 * k, tick + 100 * k + 2);
        fprintf(f, "%d end\n", tick + 600);
        fclose(f);
    }
}

// The test course of "-t" and the first three levels, as built.
INSTANTIATE_TEST_SUITE_P(Maps, CourseMapTest, ::testing::Values(
    "maps/test.bin", "maps-build/level01.bin", "maps-build/level02.bin", "maps-build/level03.bin"));
