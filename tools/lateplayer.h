// lateplayer.h -- the hand of the late player (tools/levelsolve model): how late each key change
// reaches the game. Its own generator, seeded per level and seed, leaves the game's alone, so a
// seed plays the same way every time.
#pragma once

const int kLagMin = 3, kLagMax = 8;   // frames from meaning a key change to making it
const int kJitter = 2;                // and -kJitter..+kJitter frames more or less

// splitmix64 over the seed
struct HandRandom {
    unsigned long long s;
    int below(int n) {
        s += 0x9e3779b97f4a7c15ull;
        unsigned long long z = s;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return (int)(z % (unsigned long long)n);
    }
};

inline HandRandom handFor(int lev, unsigned seed) {
    HandRandom r;
    r.s = 0x5eed0000ull * (seed + 1ull) + (unsigned long long)lev * 7919ull;
    return r;
}

// The lag and the jitter of one key change, drawn anew for each.
inline void handDelay(HandRandom *r, int *lag, int *jitter) {
    *lag = kLagMin + r->below(kLagMax - kLagMin + 1);
    *jitter = r->below(2 * kJitter + 1) - kJitter;
}
