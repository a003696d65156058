// sfxsynth.cpp -- synthesises one sound effect from its text source into a 16-bit mono WAV
//
// usage: sfxsynth IN.sfx OUT.wav
//
// A source is a list of layers mixed together. Each line is a keyword and its values; '#'
// starts a comment. Times are seconds, frequencies Hz, pitch offsets semitones, levels dB or a
// plain factor as said. Before the first "layer" line, the whole-effect words:
//   loudness DB        target RMS of the whole effect, dBFS (default -16)
//   squash K           soft saturation of the mix, tanh(K x) / tanh(K): lowers the crest factor
// After "layer", the words of that layer (all optional but wave):
//   wave square|pulse|triangle|saw|sine|noise
//   duty D [-> D2]     pulse width 0.05-0.95 (square is 0.5), swept over the voice
//   at T               start of the first voice
//   len T              voice length (default 0.2)
//   freq F [-> F2] [lin|exp]   pitch, slid over the voice (exp by default); for noise, the rate
//                      at which a new random value is drawn (none: white noise)
//   arp STEP S1 S2 ... [loop]  semitone offsets, one per STEP seconds, the last one held
//   vibrato RATE DEPTH          sine pitch modulation, depth in semitones
//   wobble RATE DEPTH           smooth random pitch modulation, depth in semitones
//   tremolo RATE DEPTH          amplitude modulation, depth 0-1
//   env A D S R                 attack, decay, sustain level 0-1, release (linear attack,
//                               quadratic decay and release)
//   vol V                       layer level, factor
//   drive K                     soft saturation of the layer before its filters
//   lowpass F [-> F2] [q Q]     resonant 12 dB/octave filters, cut-off slid over the voice
//   highpass F [-> F2] [q Q]
//   bandpass F [-> F2] [q Q]
//   repeat PERIOD COUNT [step S] [jitter J]   the voice sounds COUNT times, every PERIOD
//                               seconds, each time S semitones further and up to J semitones
//                               off at random
//   seed N                      random sequence of this layer (noise, wobble, jitter)
//
// The mix is scaled to the target loudness, but never above a peak of -1 dBFS; if that limit
// leaves the RMS more than kRmsTolerance dB below the target the tool fails, so every built
// effect is as loud as its source says. Trailing silence is cut. The tool prints one line:
// name, length, peak and RMS.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static const int kRate = 44100;                // samples per second, mono
static const double kPeakLimit = -1.05;        // dBFS: below -1 dBFS after 16-bit rounding
static const double kRmsTolerance = 2.5;       // dB the RMS may miss its target
static const double kSilence = 1.0 / 32768.0;  // trailing samples below this are cut
static const double kFadeEnd = 0.004;          // s of fade at the cut end, against a click
static const double kMaxSeconds = 8.0;         // longest effect we render
static const int kMaxLayers = 16;
static const int kMaxArp = 32;
static const double kPi = 3.14159265358979323846;

enum Wave { WAVE_NONE, WAVE_SQUARE, WAVE_PULSE, WAVE_TRIANGLE, WAVE_SAW, WAVE_SINE, WAVE_NOISE };

struct Sweep {          // a value slid over a voice
    double from, to;
    int exponential;    // 1 geometric slide, 0 straight
    int set;
};

struct Filter {
    Sweep cutoff;
    double q;
};

struct Layer {
    int wave;
    Sweep duty;
    double at, len;
    Sweep freq;
    double arpStep;
    double arp[kMaxArp];
    int arpCount, arpLoop;
    double vibRate, vibDepth;
    double wobRate, wobDepth;
    double tremRate, tremDepth;
    double attack, decay, sustain, release;
    double vol;
    double drive;
    Filter lowpass, highpass, bandpass;
    double repeatPeriod;
    int repeatCount;
    double repeatStep, repeatJitter;
    unsigned seed;
};

struct Effect {
    double loudness;
    double squash;
    Layer layers[kMaxLayers];
    int layerCount;
};

// ---- deterministic random numbers ----------------------------------------------------------

static unsigned nextRandom(unsigned *state)
{
    // xorshift32; a zero state would stay zero
    unsigned x = *state ? *state : 0x9e3779b9u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

static double randomSigned(unsigned *state) // -1 .. 1
{
    return (double)(nextRandom(state) >> 8) / (double)(1u << 23) - 1.0;
}

// ---- parsing -------------------------------------------------------------------------------

static const char *gSource = "";
static int gLine = 0;

[[noreturn]] static void fail(const char *what, const char *word)
{
    fprintf(stderr, "%s:%d: %s%s%s\n", gSource, gLine, what, word ? " " : "", word ? word : "");
    exit(1);
}

static double number(char **words, int count, int i, const char *key)
{
    if (i >= count)
        fail("missing value after", key);
    char *end = nullptr;
    double v = strtod(words[i], &end);
    if (end == words[i] || *end != '\0' || !std::isfinite(v))
        fail("not a number:", words[i]);
    return v;
}

static void defaultLayer(Layer *l, int index)
{
    memset(l, 0, sizeof *l);
    l->duty.from = l->duty.to = 0.5;
    l->len = 0.2;
    l->sustain = 1.0;
    l->vol = 1.0;
    l->lowpass.q = l->highpass.q = 0.707;
    l->bandpass.q = 2.0;
    l->repeatCount = 1;
    l->seed = 12345u + 7919u * (unsigned)index;
}

// Reads "F [-> F2] [lin|exp] [q Q]" starting at words[i]; returns the index after it.
static int sweep(char **words, int count, int i, const char *key, Sweep *s, double *q)
{
    s->from = s->to = number(words, count, i, key);
    s->set = 1;
    s->exponential = 1;
    i++;
    while (i < count) {
        if (strcmp(words[i], "->") == 0) {
            s->to = number(words, count, i + 1, key);
            i += 2;
        } else if (strcmp(words[i], "lin") == 0) {
            s->exponential = 0;
            i++;
        } else if (strcmp(words[i], "exp") == 0) {
            s->exponential = 1;
            i++;
        } else if (q != nullptr && strcmp(words[i], "q") == 0) {
            *q = number(words, count, i + 1, key);
            if (*q < 0.3 || *q > 20)
                fail("filter q must lie in 0.3-20:", words[i + 1]);
            i += 2;
        } else {
            fail("unexpected word after", key);
        }
    }
    return i;
}

static void parseLayerWord(Layer *l, char **w, int n)
{
    const char *k = w[0];
    if (strcmp(k, "wave") == 0) {
        if (n < 2)
            fail("missing value after", k);
        static const char *names[] = {"", "square", "pulse", "triangle", "saw", "sine", "noise"};
        l->wave = WAVE_NONE;
        for (int i = 1; i <= WAVE_NOISE; i++)
            if (strcmp(w[1], names[i]) == 0)
                l->wave = i;
        if (l->wave == WAVE_NONE)
            fail("unknown wave", w[1]);
    } else if (strcmp(k, "duty") == 0) {
        sweep(w, n, 1, k, &l->duty, nullptr);
        if (l->duty.from < 0.01 || l->duty.from > 0.99 || l->duty.to < 0.01 || l->duty.to > 0.99)
            fail("duty must lie in 0.01-0.99", nullptr);
    } else if (strcmp(k, "at") == 0) {
        l->at = number(w, n, 1, k);
    } else if (strcmp(k, "len") == 0) {
        l->len = number(w, n, 1, k);
        if (l->len <= 0)
            fail("len must be above 0", nullptr);
    } else if (strcmp(k, "freq") == 0) {
        sweep(w, n, 1, k, &l->freq, nullptr);
        if (l->freq.from <= 0 || l->freq.to <= 0)
            fail("freq must be above 0", nullptr);
    } else if (strcmp(k, "arp") == 0) {
        l->arpStep = number(w, n, 1, k);
        if (l->arpStep <= 0)
            fail("arp step must be above 0", nullptr);
        l->arpCount = 0;
        for (int i = 2; i < n; i++) {
            if (strcmp(w[i], "loop") == 0) {
                l->arpLoop = 1;
                continue;
            }
            if (l->arpCount == kMaxArp)
                fail("too many arp notes", nullptr);
            l->arp[l->arpCount++] = number(w, n, i, k);
        }
        if (l->arpCount == 0)
            fail("arp needs notes", nullptr);
    } else if (strcmp(k, "vibrato") == 0) {
        l->vibRate = number(w, n, 1, k);
        l->vibDepth = number(w, n, 2, k);
    } else if (strcmp(k, "wobble") == 0) {
        l->wobRate = number(w, n, 1, k);
        l->wobDepth = number(w, n, 2, k);
    } else if (strcmp(k, "tremolo") == 0) {
        l->tremRate = number(w, n, 1, k);
        l->tremDepth = number(w, n, 2, k);
    } else if (strcmp(k, "env") == 0) {
        l->attack = number(w, n, 1, k);
        l->decay = number(w, n, 2, k);
        l->sustain = number(w, n, 3, k);
        l->release = number(w, n, 4, k);
        if (l->attack < 0 || l->decay < 0 || l->release < 0 || l->sustain < 0 || l->sustain > 1)
            fail("env wants times >= 0 and a sustain level 0-1", nullptr);
    } else if (strcmp(k, "vol") == 0) {
        l->vol = number(w, n, 1, k);
    } else if (strcmp(k, "drive") == 0) {
        l->drive = number(w, n, 1, k);
    } else if (strcmp(k, "lowpass") == 0) {
        sweep(w, n, 1, k, &l->lowpass.cutoff, &l->lowpass.q);
    } else if (strcmp(k, "highpass") == 0) {
        sweep(w, n, 1, k, &l->highpass.cutoff, &l->highpass.q);
    } else if (strcmp(k, "bandpass") == 0) {
        sweep(w, n, 1, k, &l->bandpass.cutoff, &l->bandpass.q);
    } else if (strcmp(k, "repeat") == 0) {
        l->repeatPeriod = number(w, n, 1, k);
        double c = number(w, n, 2, k);
        if (l->repeatPeriod <= 0 || c < 1 || c > 256 || c != floor(c))
            fail("repeat wants a period above 0 and a whole count 1-256", nullptr);
        l->repeatCount = (int)c;
        for (int i = 3; i < n; i += 2) {
            if (strcmp(w[i], "step") == 0)
                l->repeatStep = number(w, n, i + 1, k);
            else if (strcmp(w[i], "jitter") == 0)
                l->repeatJitter = number(w, n, i + 1, k);
            else
                fail("unexpected word after repeat:", w[i]);
        }
    } else if (strcmp(k, "seed") == 0) {
        l->seed = (unsigned)number(w, n, 1, k);
    } else {
        fail("unknown word", k);
    }
}

static void parse(FILE *in, Effect *fx)
{
    memset(fx, 0, sizeof *fx);
    fx->loudness = -16.0;
    char line[512];
    Layer *layer = nullptr;
    while (fgets(line, sizeof line, in)) {
        gLine++;
        char *hash = strchr(line, '#');
        if (hash)
            *hash = '\0';
        char *words[48];
        int n = 0;
        for (char *t = strtok(line, " \t\r\n"); t; t = strtok(nullptr, " \t\r\n")) {
            if (n == 48)
                fail("too many words on the line", nullptr);
            words[n++] = t;
        }
        if (n == 0)
            continue;
        if (strcmp(words[0], "layer") == 0) {
            if (fx->layerCount == kMaxLayers)
                fail("too many layers", nullptr);
            layer = &fx->layers[fx->layerCount];
            defaultLayer(layer, fx->layerCount);
            fx->layerCount++;
        } else if (layer != nullptr) {
            parseLayerWord(layer, words, n);
        } else if (strcmp(words[0], "loudness") == 0) {
            fx->loudness = number(words, n, 1, words[0]);
            if (fx->loudness > -3 || fx->loudness < -40)
                fail("loudness must lie in -40..-3 dBFS", nullptr);
        } else if (strcmp(words[0], "squash") == 0) {
            fx->squash = number(words, n, 1, words[0]);
        } else {
            fail("unknown word before the first layer:", words[0]);
        }
    }
    gLine = 0;
    if (fx->layerCount == 0)
        fail("no layer", nullptr);
    for (int i = 0; i < fx->layerCount; i++)
        if (fx->layers[i].wave == WAVE_NONE) {
            gLine = 0;
            fail("a layer has no wave", nullptr);
        }
}

// ---- synthesis -----------------------------------------------------------------------------

static double sweepAt(const Sweep *s, double u) // u 0..1 over the voice
{
    if (s->exponential && s->from > 0 && s->to > 0)
        return s->from * pow(s->to / s->from, u);
    return s->from + (s->to - s->from) * u;
}

static double envelopeAt(const Layer *l, double t)
{
    double level;
    if (t < l->attack)
        level = t / l->attack;
    else if (t < l->attack + l->decay) {
        double x = 1.0 - (t - l->attack) / l->decay;
        level = l->sustain + (1.0 - l->sustain) * x * x;
    } else
        level = l->sustain;
    double left = l->len - t;
    if (l->release > 0 && left < l->release) {
        double x = left > 0 ? left / l->release : 0.0;
        level *= x * x;
    }
    return level;
}

// Topology-preserving state-variable filter: stable while the cut-off moves.
struct Svf {
    double ic1, ic2;
};

static void svfStep(Svf *f, double in, double cutoff, double q, double *low, double *band, double *high)
{
    double fc = cutoff < 10 ? 10 : (cutoff > 0.45 * kRate ? 0.45 * kRate : cutoff);
    double g = tan(kPi * fc / kRate);
    double k = 1.0 / q;
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = in - f->ic2;
    double v1 = a1 * f->ic1 + a2 * v3;
    double v2 = f->ic2 + a2 * f->ic1 + a3 * v3;
    f->ic1 = 2 * v1 - f->ic1;
    f->ic2 = 2 * v2 - f->ic2;
    *low = v2;
    *band = v1;
    *high = in - k * v1 - v2;
}

static double saturate(double x, double k)
{
    return k > 0 ? tanh(k * x) / tanh(k) : x;
}

// Smooth random curve, one random point per 1/rate seconds, cosine-interpolated.
struct ValueNoise {
    unsigned state;
    double a, b, phase;
};

static double valueNoiseStep(ValueNoise *v, double rate)
{
    v->phase += rate / kRate;
    while (v->phase >= 1.0) {
        v->phase -= 1.0;
        v->a = v->b;
        v->b = randomSigned(&v->state);
    }
    double m = (1 - cos(kPi * v->phase)) / 2;
    return v->a + (v->b - v->a) * m;
}

// Adds one voice of the layer, offset semitones from its written pitch, at sample start.
static void renderVoice(const Layer *l, double offset, unsigned seed, std::vector<double> &mix, long start)
{
    long count = (long)(l->len * kRate);
    unsigned noise = seed;
    ValueNoise wob = {seed ^ 0x5bd1e995u, 0, 0, 0};
    wob.b = randomSigned(&wob.state);
    double phase = 0, held = randomSigned(&noise);
    Svf lp = {0, 0}, hp = {0, 0}, bp = {0, 0};
    for (long i = 0; i < count; i++) {
        long at = start + i;
        if (at < 0 || at >= (long)mix.size())
            break;
        double t = (double)i / kRate;
        double u = (double)i / (double)count;

        // pitch: slide, arpeggio, vibrato, wobble
        double semis = offset;
        if (l->arpCount > 0) {
            int step = (int)(t / l->arpStep);
            step = l->arpLoop ? step % l->arpCount : (step < l->arpCount ? step : l->arpCount - 1);
            semis += l->arp[step];
        }
        if (l->vibDepth != 0)
            semis += l->vibDepth * sin(2 * kPi * l->vibRate * t);
        if (l->wobDepth != 0)
            semis += l->wobDepth * valueNoiseStep(&wob, l->wobRate);
        double f = l->freq.set ? sweepAt(&l->freq, u) * pow(2.0, semis / 12.0) : 0.0;

        // oscillator, phase 0..1
        double s = 0;
        double duty = l->wave == WAVE_SQUARE ? 0.5 : sweepAt(&l->duty, u);
        switch (l->wave) {
        case WAVE_SQUARE:
        case WAVE_PULSE: s = phase < duty ? 1.0 : -1.0; break;
        case WAVE_TRIANGLE: s = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
        case WAVE_SAW: s = 2 * phase - 1; break;
        case WAVE_SINE: s = sin(2 * kPi * phase); break;
        case WAVE_NOISE: s = f > 0 ? held : randomSigned(&noise); break;
        }
        phase += f / kRate;
        while (phase >= 1.0) {
            phase -= 1.0;
            if (l->wave == WAVE_NOISE)
                held = randomSigned(&noise);
        }

        // shaping and filters
        s = saturate(s, l->drive);
        double low, band, high;
        if (l->highpass.cutoff.set) {
            svfStep(&hp, s, sweepAt(&l->highpass.cutoff, u), l->highpass.q, &low, &band, &high);
            s = high;
        }
        if (l->lowpass.cutoff.set) {
            svfStep(&lp, s, sweepAt(&l->lowpass.cutoff, u), l->lowpass.q, &low, &band, &high);
            s = low;
        }
        if (l->bandpass.cutoff.set) {
            svfStep(&bp, s, sweepAt(&l->bandpass.cutoff, u), l->bandpass.q, &low, &band, &high);
            s = band;
        }

        // level
        double amp = l->vol * envelopeAt(l, t);
        if (l->tremDepth != 0)
            amp *= 1.0 - l->tremDepth * (0.5 + 0.5 * sin(2 * kPi * l->tremRate * t));
        mix[at] += s * amp;
    }
}

static double toDb(double v)
{
    return v > 0 ? 20.0 * log10(v) : -200.0;
}

static void putLE16(FILE *f, int v)
{
    fputc(v & 0xff, f);
    fputc((v >> 8) & 0xff, f);
}

static void putLE32(FILE *f, unsigned long v)
{
    putLE16(f, (int)(v & 0xffff));
    putLE16(f, (int)((v >> 16) & 0xffff));
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: sfxsynth IN.sfx OUT.wav\n");
        return 2;
    }
    gSource = argv[1];
    FILE *in = fopen(argv[1], "r");
    if (!in) {
        fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 1;
    }
    static Effect fx;
    parse(in, &fx);
    fclose(in);

    // length: the end of the last voice
    double end = 0;
    for (int i = 0; i < fx.layerCount; i++) {
        const Layer *l = &fx.layers[i];
        double e = l->at + (l->repeatCount - 1) * l->repeatPeriod + l->len;
        if (l->at < 0)
            fail("a layer starts before 0", nullptr);
        if (e > end)
            end = e;
    }
    if (end > kMaxSeconds)
        fail("the effect is longer than 8 s", nullptr);
    std::vector<double> mix((size_t)(end * kRate) + 1, 0.0);

    for (int i = 0; i < fx.layerCount; i++) {
        const Layer *l = &fx.layers[i];
        unsigned r = l->seed;
        for (int v = 0; v < l->repeatCount; v++) {
            double offset = v * l->repeatStep + l->repeatJitter * randomSigned(&r);
            long start = (long)((l->at + v * l->repeatPeriod) * kRate);
            renderVoice(l, offset, nextRandom(&r), mix, start);
        }
    }

    // whole-effect saturation, at unit peak
    double peak = 0;
    for (double s : mix)
        peak = fabs(s) > peak ? fabs(s) : peak;
    if (peak <= 0) {
        gLine = 0;
        fail("the effect is silent", nullptr);
    }
    if (fx.squash > 0)
        for (double &s : mix)
            s = saturate(s / peak, fx.squash);

    // cut the trailing silence (relative to the peak), fade the last few ms
    peak = 0;
    for (double s : mix)
        peak = fabs(s) > peak ? fabs(s) : peak;
    size_t used = mix.size();
    while (used > 1 && fabs(mix[used - 1]) < peak * kSilence * 8)
        used--;
    mix.resize(used);
    size_t fade = (size_t)(kFadeEnd * kRate);
    if (fade > used)
        fade = used;
    for (size_t i = 0; i < fade; i++)
        mix[used - 1 - i] *= (double)i / (double)fade;

    // loudness: target RMS, capped by the peak limit
    double sum = 0;
    peak = 0;
    for (double s : mix) {
        sum += s * s;
        peak = fabs(s) > peak ? fabs(s) : peak;
    }
    double rms = sqrt(sum / (double)used);
    double gain = pow(10.0, fx.loudness / 20.0) / rms;
    double limit = pow(10.0, kPeakLimit / 20.0);
    if (peak * gain > limit)
        gain = limit / peak;
    double outRms = toDb(rms * gain), outPeak = toDb(peak * gain);
    if (outRms < fx.loudness - kRmsTolerance) {
        fprintf(stderr, "%s: RMS %.1f dBFS misses the target %.1f dBFS: the peaks are too high "
                        "for the level (crest %.1f dB); squash or shape it\n",
                argv[1], outRms, fx.loudness, outPeak - outRms);
        return 1;
    }

    FILE *out = fopen(argv[2], "wb");
    if (!out) {
        fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    unsigned long dataBytes = (unsigned long)used * 2;
    fwrite("RIFF", 1, 4, out);
    putLE32(out, 36 + dataBytes);
    fwrite("WAVEfmt ", 1, 8, out);
    putLE32(out, 16);
    putLE16(out, 1);          // PCM
    putLE16(out, 1);          // mono
    putLE32(out, kRate);
    putLE32(out, kRate * 2);  // bytes per second
    putLE16(out, 2);          // bytes per frame
    putLE16(out, 16);         // bits per sample
    fwrite("data", 1, 4, out);
    putLE32(out, dataBytes);
    for (double s : mix) {
        long v = lround(s * gain * 32767.0);
        v = v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
        putLE16(out, (int)v);
    }
    if (fclose(out) != 0) {
        fprintf(stderr, "%s: cannot write\n", argv[2]);
        remove(argv[2]);
        return 1;
    }
    const char *base = strrchr(argv[1], '/');
    printf("%s: %.3f s, peak %.1f dBFS, rms %.1f dBFS\n", base ? base + 1 : argv[1],
           (double)used / kRate, outPeak, outRms);
    return 0;
}
