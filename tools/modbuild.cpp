// modbuild.cpp -- composes a song text into a tracker module: modbuild IN.song OUT.mod
//
// The output is a ProTracker module (31 samples, 64-row patterns; 4 channels as "M.K.", 6 or
// 8 as "6CHN"/"8CHN") whose instruments are synthesised here: pulse/square, triangle, saw and
// sine cycles with a baked pluck (decay part, then a loop at the sustain level) and one-shot
// noise drums. 8-bit signed samples, loops in words, periods of the finetune-0 table
// (3 octaves).
//
// Song text, one directive per line, a word starting with '#' starts a comment:
//   title NAME                  module title (at most 20 characters)
//   tempo T                     beats per minute, 32-255 (one beat = 4 rows at speed 6)
//   speed S                     ticks per row, 1-31 (default 6)
//   ending loop | ending stop   loop: the last row jumps back to order 0 (seamless repeat);
//                               stop: the song ends after the last order position
//   inst NAME WAVE key=value... an instrument (see parseInstrument for the keys)
//   phrase NAME INST [STEP]     a run of rows for one channel; tokens follow on indented lines
//   channels N                  4 (the default), 6 or 8 channels, before the first pattern
//   pattern NAME [ROWS]         a pattern; indented lines "CH ref ref ..." fill its channels,
//                               "CH echo SRC DELAY VOL [SEMITONES]" copies an earlier channel
//   order NAME...               the play order (may be given on several lines)
// Phrase tokens, each taking STEP rows unless ":n" says otherwise:
//   C4 F#3 Bb5   a note (concert pitch, C4 = middle C)     k   the instrument whose key is k
//   .            nothing new (the previous note rings on)    =   silence the channel
//   |            bar line: checked to fall on a multiple of 16 rows
// followed by modifiers: @inst (another instrument), v40 (volume 0-64), &47 (arpeggio of +4
// and +7 semitones on every row), ~ (vibrato on the held rows), >2 (the held rows fade, 2
// volume steps a tick), !A04 (a raw effect on the first row), :n (length in rows). A pattern reference is a phrase name with an optional
// transposition in semitones (bass+5, lead-12); a channel's references are repeated until
// they fill the pattern, so their total must divide its rows.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const int kMaxChannels = 8;     // 4 ("M.K."), 6 ("6CHN") or 8 ("8CHN")
static const int kPatternRows = 64;
static const int kMaxSamples = 31;       // the M.K. format's sample slots
static const int kMaxPhrases = 128;
static const int kMaxPhraseRows = 256;
static const int kMaxPatterns = 64;      // unique patterns written (the format allows 128)
static const int kMaxOrders = 128;
static const int kBarRows = 16;          // 4 beats of 4 rows
static const int kNameChars = 24;
static const int kNoteCount = 36;        // periods C-1 .. B-3
static const double kPalClock = 7093789.2; // Amiga PAL clock; playback rate = clock / (2 period)

// Finetune-0 periods, C-1 to B-3.
static const int kPeriods[kNoteCount] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

enum Wave { WAVE_PULSE, WAVE_TRIANGLE, WAVE_SAW, WAVE_SINE, WAVE_KICK, WAVE_SNARE, WAVE_HAT, WAVE_TOM };

struct Instrument {
    char name[kNameChars];
    char key;           // one-letter token that plays this instrument at its own note, 0 none
    int wave;           // Wave
    int cycle;          // samples per waveform cycle (melodic): 64 puts C-1 at C2, 32 at C3, 16 at C4
    double duty;        // pulse: share of the cycle that is high
    double pwm;         // pulse: the duty swings this far either side of `duty` (0 = fixed)
    int sweep;          // pulse with pwm: cycles of one swing, all of them in the loop
    double pluck;       // melodic: decay part length, in cycles
    double sustain;     // melodic: loop level after the decay, 0-1 (0 = no loop: one pluck)
    double amp;         // peak amplitude, 0-1 of the 8-bit range
    int volume;         // default volume 0-64
    int note;           // drums: concert note (midi) the key token plays
    double lengthMs;    // drums: length of the one-shot
    double pitch;       // drums: start frequency, Hz
    int line;
    signed char *data;
    int length;         // bytes, even
    int loopStart;      // bytes, even
    int loopLength;     // bytes, even; 0 = one-shot
};

// One row of one channel as composed, before conversion to a period.
struct Cell {
    int midi;           // concert note, -1 none, -2 silence
    int inst;           // instrument index, -1 keep the channel's
    int keyed;          // 1: a drum key, played at its own note and never transposed
    int volume;         // 0-64, -1 none
    int effect;         // MOD effect 0-15 and parameter, -1 none
    int param;
    int line;           // source line, for errors found when the phrase is placed
};

struct Phrase {
    char name[kNameChars];
    int inst;
    int step;
    int rows;
    int line;
    Cell cells[kMaxPhraseRows];
};

struct OutCell {
    int note;           // index into kPeriods, -1 none
    int sample;         // 1-31, 0 none
    int effect, param;  // effect -1 = none
};

struct Pattern {
    char name[kNameChars];
    int rows;
    int line;
    OutCell cells[kPatternRows][kMaxChannels];
};

struct Song {
    char title[21];
    int tempo;
    int speed;
    int loops;          // 1 loop back to order 0, 0 stop at the end
    int channels;       // 4, 6 or 8
    Instrument insts[kMaxSamples];
    int instCount;
    Phrase *phrases;
    int phraseCount;
    Pattern patterns[kMaxPatterns];
    int patternCount;
    int order[kMaxOrders];
    int orderCount;
};

static const char *g_path = "";

static void fail(int line, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fprintf(stderr, "%s:%d: ", g_path, line);
    vfprintf(stderr, format, args);
    fprintf(stderr, "\n");
    va_end(args);
    exit(1);
}

// ---- small text helpers -------------------------------------------------------------------

// Splits a line into blank-separated words in place; returns the count.
static int splitWords(char *text, char **words, int maxWords)
{
    int n = 0;
    char *p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            *p++ = 0;
        if (!*p)
            break;
        if (n == maxWords)
            return n + 1;
        words[n++] = p;
        while (*p && *p != ' ' && *p != '\t')
            p++;
    }
    return n;
}

static int parseInt(const char *text, int line, const char *what, int lo, int hi)
{
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi)
        fail(line, "%s must be a whole number from %d to %d, not \"%s\"", what, lo, hi, text);
    return (int)v;
}

static double parseReal(const char *text, int line, const char *what, double lo, double hi)
{
    char *end = nullptr;
    double v = strtod(text, &end);
    if (!*text || *end || v < lo || v > hi)
        fail(line, "%s must be a number from %g to %g, not \"%s\"", what, lo, hi, text);
    return v;
}

static void copyName(char *dst, const char *src, int line)
{
    if ((int)strlen(src) >= kNameChars)
        fail(line, "name \"%s\" is longer than %d characters", src, kNameChars - 1);
    for (const char *p = src; *p; p++)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_'))
            fail(line, "name \"%s\" may hold only letters, digits and '_'", src);
    strcpy(dst, src);
}

// Reads a concert note such as C4, F#3 or Bb2 at text; returns its midi number (C4 = 60) and
// the characters used, or -1 when text does not start with a note.
static int readNote(const char *text, int *used)
{
    static const int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (text[0] < 'A' || text[0] > 'G')
        return -1;
    int pc = kPitchClass[text[0] - 'A'];
    int i = 1;
    if (text[i] == '#') {
        pc++;
        i++;
    } else if (text[i] == 'b') {
        pc--;
        i++;
    }
    if (text[i] < '0' || text[i] > '8')
        return -1;
    int octave = text[i] - '0';
    *used = i + 1;
    return 12 * (octave + 1) + pc;
}

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

static int findInstrument(const Song *song, const char *name)
{
    for (int i = 0; i < song->instCount; i++)
        if (!strcmp(song->insts[i].name, name))
            return i;
    return -1;
}

static int findPhrase(const Song *song, const char *name)
{
    for (int i = 0; i < song->phraseCount; i++)
        if (!strcmp(song->phrases[i].name, name))
            return i;
    return -1;
}

static int findPattern(const Song *song, const char *name)
{
    for (int i = 0; i < song->patternCount; i++)
        if (!strcmp(song->patterns[i].name, name))
            return i;
    return -1;
}

// ---- instruments --------------------------------------------------------------------------

static void synthesise(Instrument *in);

// inst NAME WAVE key=value...; waves: pulse square triangle saw sine (melodic), kick snare
// hat tom (one-shot drums). Keys: key=<letter> cycle=16|32|64|128 duty=0.05-0.95
// pwm=0-0.45 sweep=<cycles> pluck=<cycles> sustain=0-1 amp=0-1 vol=0-64 note=<note>
// len=<ms> pitch=<Hz>.
static void parseInstrument(Song *song, char **words, int count, int line)
{
    if (count < 3)
        fail(line, "inst needs a name and a wave");
    if (song->instCount == kMaxSamples)
        fail(line, "more than %d instruments", kMaxSamples);
    if (findInstrument(song, words[1]) >= 0)
        fail(line, "instrument \"%s\" is defined twice", words[1]);
    Instrument *in = &song->insts[song->instCount];
    memset(in, 0, sizeof *in);
    copyName(in->name, words[1], line);
    in->line = line;
    in->cycle = 32;
    in->duty = 0.5;
    in->pwm = 0;
    in->sweep = 256;
    in->pluck = 0;
    in->sustain = 1;
    in->amp = 0.9;
    in->volume = 48;
    in->note = 60;
    in->lengthMs = 150;
    in->pitch = 0;
    static const char *const kWaves[] = {"pulse", "triangle", "saw", "sine", "kick", "snare", "hat", "tom"};
    in->wave = -1;
    for (int w = 0; w < 8; w++)
        if (!strcmp(words[2], kWaves[w]))
            in->wave = w;
    if (!strcmp(words[2], "square"))
        in->wave = WAVE_PULSE;
    if (in->wave < 0)
        fail(line, "unknown wave \"%s\" (pulse square triangle saw sine kick snare hat tom)", words[2]);
    for (int i = 3; i < count; i++) {
        char *eq = strchr(words[i], '=');
        if (!eq)
            fail(line, "\"%s\" is not key=value", words[i]);
        *eq = 0;
        const char *k = words[i], *v = eq + 1;
        if (!strcmp(k, "key")) {
            if (strlen(v) != 1 || v[0] < 'a' || v[0] > 'z')
                fail(line, "key must be one lower-case letter");
            for (int j = 0; j < song->instCount; j++)
                if (song->insts[j].key == v[0])
                    fail(line, "key '%c' is already used by \"%s\"", v[0], song->insts[j].name);
            in->key = v[0];
        } else if (!strcmp(k, "cycle")) {
            in->cycle = parseInt(v, line, "cycle", 16, 128);
            if (in->cycle & (in->cycle - 1))
                fail(line, "cycle must be 16, 32, 64 or 128");
        } else if (!strcmp(k, "duty")) {
            in->duty = parseReal(v, line, "duty", 0.05, 0.95);
        } else if (!strcmp(k, "pwm")) {
            in->pwm = parseReal(v, line, "pwm", 0, 0.45);
        } else if (!strcmp(k, "sweep")) {
            in->sweep = parseInt(v, line, "sweep", 8, 1024);
        } else if (!strcmp(k, "pluck")) {
            in->pluck = parseReal(v, line, "pluck", 0, 2000);
        } else if (!strcmp(k, "sustain")) {
            in->sustain = parseReal(v, line, "sustain", 0, 1);
        } else if (!strcmp(k, "amp")) {
            in->amp = parseReal(v, line, "amp", 0, 1);
        } else if (!strcmp(k, "vol")) {
            in->volume = parseInt(v, line, "vol", 0, 64);
        } else if (!strcmp(k, "note")) {
            int used = 0;
            in->note = readNote(v, &used);
            if (in->note < 0 || v[used])
                fail(line, "note=\"%s\" is not a note like C4", v);
        } else if (!strcmp(k, "len")) {
            in->lengthMs = parseReal(v, line, "len", 5, 2000);
        } else if (!strcmp(k, "pitch")) {
            in->pitch = parseReal(v, line, "pitch", 20, 8000);
        } else {
            fail(line, "unknown instrument setting \"%s\"", k);
        }
    }
    synthesise(in);
    song->instCount++;
}

// The period-table index at which an instrument plays a concert note, or -1 out of range.
// A cycle of 32 samples played at C-1 (period 856, 4144 Hz) sounds C3 (midi 48); each halving
// of the cycle raises that by an octave.
static int noteIndex(const Instrument *in, int midi)
{
    int base = 48; // midi note of C-1 for a 32-sample cycle
    for (int c = in->cycle; c < 32; c *= 2) base += 12;
    for (int c = in->cycle; c > 32; c /= 2) base -= 12;
    int index = midi - base;
    return index >= 0 && index < kNoteCount ? index : -1;
}

// One cycle, phase 0-1. Triangle, saw and sine start at a zero crossing, so a note starts
// without a click; the pulse has its edges anyway.
static double waveAt(int wave, double phase, double duty)
{
    switch (wave) {
    case WAVE_PULSE: return phase < duty ? 1.0 : -1.0;
    case WAVE_TRIANGLE: {
        double p = phase + 0.25 - floor(phase + 0.25);
        return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    }
    case WAVE_SAW: {
        double p = phase + 0.5 - floor(phase + 0.5);
        return 1.0 - 2.0 * p;
    }
    default: return sin(2.0 * M_PI * phase);
    }
}

static unsigned g_noise = 0x2545F491u; // drum noise: the same song always builds the same bytes

static double noise()
{
    g_noise = g_noise * 1664525u + 1013904223u;
    return (double)(g_noise >> 8) / 8388608.0 - 1.0;
}

// Every instrument's share of the 8-bit range: the music sits a few dB under the game's
// effects (at the game's default volumes), so a jump or a hurt is never lost in a tune.
static const double kMusicLevel = 0.8;

static signed char clampSample(double v)
{
    int s = (int)lround(v * kMusicLevel * 127.0);
    if (s > 127) s = 127;
    if (s < -127) s = -127;
    return (signed char)s;
}

static const int kMaxSampleBytes = 2 * 65535; // lengths are stored in 16-bit words

static void synthesise(Instrument *in)
{
    if (in->wave <= WAVE_SINE) {
        // Melodic: the pluck (amplitude falling exponentially from amp to amp * sustain over
        // `pluck` cycles), then one cycle looped at the sustain level. With sustain 0 the
        // pluck falls to silence and there is no loop. A pulse with pwm loops a whole swing
        // of its duty (`sweep` cycles: a slow, chorus-like shimmer that repeats seamlessly).
        int cycles = (int)ceil(in->pluck);
        bool swings = in->wave == WAVE_PULSE && in->pwm > 0;
        int loop = in->sustain > 0 ? (swings ? in->sweep : 1) : 0;
        if (!loop && cycles < 1)
            cycles = 1;
        in->length = (cycles + loop) * in->cycle;
        if (in->length > kMaxSampleBytes)
            fail(in->line, "instrument \"%s\" would be %d bytes long; a sample holds at most %d", in->name,
                 in->length, kMaxSampleBytes);
        in->data = (signed char *)calloc(in->length, 1);
        double floorLevel = in->sustain > 0 ? in->sustain : 0.01; // a pluck ends 40 dB down
        for (int i = 0; i < in->length; i++) {
            double t = (double)i / in->cycle; // in cycles
            double level = in->sustain;
            if (t < cycles)
                level = in->pluck > 0 ? pow(floorLevel, t / in->pluck) : in->sustain;
            if (!loop && t >= in->pluck)
                level = 0;
            double phase = (double)(i % in->cycle) / in->cycle;
            double duty = in->duty;
            if (swings) {
                int swingCycle = i / in->cycle - cycles; // 0 where the loop starts
                duty += in->pwm * sin(2.0 * M_PI * swingCycle / in->sweep);
                duty = duty < 0.05 ? 0.05 : duty > 0.95 ? 0.95 : duty;
            }
            in->data[i] = clampSample(in->amp * level * waveAt(in->wave, phase, duty));
        }
        in->loopStart = loop ? cycles * in->cycle : 0;
        in->loopLength = loop * in->cycle;
        return;
    }
    // Drums: rendered at the rate their key note plays back, so they sound as drawn.
    Instrument shape = *in;
    shape.cycle = 32;
    int index = noteIndex(&shape, in->note);
    if (index < 0)
        fail(in->line, "note of drum \"%s\" is outside C3-B5", in->name);
    in->cycle = 32;
    double rate = kPalClock / (2.0 * kPeriods[index]);
    int n = (int)(rate * in->lengthMs / 1000.0) & ~1;
    if (n < 4) n = 4;
    if (n > kMaxSampleBytes)
        fail(in->line, "drum \"%s\" would be %d bytes long; a sample holds at most %d", in->name, n, kMaxSampleBytes);
    in->length = n;
    in->data = (signed char *)calloc(n, 1);
    double phase = 0, last = 0, lowpass = 0;
    for (int i = 2; i < n; i++) { // two silent bytes first, as trackers expect of one-shots
        double t = (double)i / rate; // seconds
        double env = pow(0.001, t * 1000.0 / in->lengthMs); // -60 dB at the end
        double v = 0;
        switch (in->wave) {
        case WAVE_KICK:
        case WAVE_TOM: {
            // A sine whose pitch drops quickly from `pitch` to a third of it.
            double f0 = in->pitch > 0 ? in->pitch : (in->wave == WAVE_KICK ? 160.0 : 300.0);
            double f = f0 / 3.0 + (f0 - f0 / 3.0) * exp(-t * 35.0);
            phase += f / rate;
            v = sin(2.0 * M_PI * phase) * env;
            if (t < 0.004) v += noise() * 0.5 * env; // the beater's click
            break;
        }
        case WAVE_SNARE: {
            double f = in->pitch > 0 ? in->pitch : 190.0;
            phase += f / rate;
            double toneEnv = exp(-t * 40.0);
            lowpass += (noise() - lowpass) * 0.6;
            v = (0.75 * lowpass * env + 0.5 * sin(2.0 * M_PI * phase) * toneEnv);
            break;
        }
        default: { // hat: high-passed noise
            double w = noise();
            v = (w - last) * 0.6 * env;
            last = w;
            break;
        }
        }
        in->data[i] = clampSample(in->amp * v);
    }
    in->loopStart = 0;
    in->loopLength = 0;
}

// ---- phrases ------------------------------------------------------------------------------

static void clearCell(Cell *c)
{
    c->midi = -1;
    c->inst = -1;
    c->keyed = 0;
    c->volume = -1;
    c->effect = -1;
    c->param = 0;
    c->line = 0;
}

static void parsePhraseTokens(Song *song, Phrase *ph, char **words, int count, int line)
{
    for (int w = 0; w < count; w++) {
        const char *t = words[w];
        if (!strcmp(t, "|")) {
            if (ph->rows % kBarRows)
                fail(line, "bar line after %d rows of phrase \"%s\": a bar is %d rows", ph->rows, ph->name, kBarRows);
            continue;
        }
        Cell head;
        clearCell(&head);
        head.line = line;
        int i = 0, used = 0;
        int midi = readNote(t, &used);
        if (midi >= 0) {
            head.midi = midi;
            i = used;
        } else if (t[0] == '.') {
            i = 1;
        } else if (t[0] == '=') {
            head.midi = -2;
            i = 1;
        } else if (t[0] >= 'a' && t[0] <= 'z') {
            int k = -1;
            for (int j = 0; j < song->instCount; j++)
                if (song->insts[j].key == t[0])
                    k = j;
            if (k < 0)
                fail(line, "\"%s\": no instrument has the key '%c'", t, t[0]);
            head.midi = song->insts[k].note;
            head.inst = k;
            head.keyed = 1;
            i = 1;
        } else {
            fail(line, "\"%s\" is not a note, '.', '=', '|' or an instrument key", t);
        }
        int rows = ph->step, vibrato = 0, arpeggio = -1, fade = 0;
        while (t[i]) {
            char m = t[i++];
            if (m == '@') {
                char name[kNameChars];
                int n = 0;
                while (t[i] && strchr("v&~>!:", t[i]) == nullptr && n < kNameChars - 1)
                    name[n++] = t[i++];
                name[n] = 0;
                head.inst = findInstrument(song, name);
                if (head.inst < 0)
                    fail(line, "\"%s\": unknown instrument \"%s\"", t, name);
            } else if (m == 'v' || m == ':') {
                int v = 0, n = 0;
                while (t[i] >= '0' && t[i] <= '9' && n < 4) {
                    v = v * 10 + (t[i++] - '0');
                    n++;
                }
                if (!n)
                    fail(line, "\"%s\": '%c' needs a number", t, m);
                if (m == 'v') {
                    if (v > 64)
                        fail(line, "\"%s\": volume above 64", t);
                    head.volume = v;
                } else {
                    if (v < 1)
                        fail(line, "\"%s\": a length is at least 1 row", t);
                    rows = v;
                }
            } else if (m == '&') {
                int a = hexDigit(t[i]), b = t[i] ? hexDigit(t[i + 1]) : -1;
                if (a < 0 || b < 0)
                    fail(line, "\"%s\": '&' needs two hex digits (semitones above the note)", t);
                arpeggio = a * 16 + b;
                i += 2;
            } else if (m == '~') {
                vibrato = 1;
            } else if (m == '>') {
                fade = t[i] ? hexDigit(t[i]) : -1;
                if (fade < 1)
                    fail(line, "\"%s\": '>' needs a hex digit 1-F (volume lost per tick)", t);
                i++;
            } else if (m == '!') {
                int e = t[i] ? hexDigit(t[i]) : -1;
                int p1 = e >= 0 && t[i + 1] ? hexDigit(t[i + 1]) : -1;
                int p2 = p1 >= 0 && t[i + 2] ? hexDigit(t[i + 2]) : -1;
                if (e < 0 || p1 < 0 || p2 < 0)
                    fail(line, "\"%s\": '!' needs an effect as three hex digits", t);
                head.effect = e;
                head.param = p1 * 16 + p2;
                i += 3;
            } else {
                fail(line, "\"%s\": unknown modifier '%c'", t, m);
            }
        }
        if (head.volume >= 0 && head.effect >= 0)
            fail(line, "\"%s\": a row holds one effect: volume or '!', not both", t);
        if (arpeggio >= 0 && (head.volume >= 0 || head.effect >= 0))
            fail(line, "\"%s\": an arpeggio takes the row's effect; set the volume elsewhere", t);
        if ((vibrato && fade) || (arpeggio >= 0 && (vibrato || fade)))
            fail(line, "\"%s\": a row holds one effect: choose one of '&', '~' and '>'", t);
        if (ph->rows + rows > kMaxPhraseRows)
            fail(line, "phrase \"%s\" is longer than %d rows", ph->name, kMaxPhraseRows);
        for (int r = 0; r < rows; r++) {
            Cell *c = &ph->cells[ph->rows + r];
            if (r == 0) {
                *c = head;
                if (c->volume >= 0) {
                    c->effect = 0xC;
                    c->param = c->volume;
                }
                if (c->midi == -2) { // silence: volume 0
                    c->midi = -1;
                    c->effect = 0xC;
                    c->param = 0;
                }
            } else {
                clearCell(c);
                c->line = line;
                if (vibrato) {
                    c->effect = 4;
                    c->param = 0x43; // about 6 Hz at speed 6, a quarter tone deep
                }
                if (fade) { // volume slide down, `fade` per tick after the first
                    c->effect = 0xA;
                    c->param = fade;
                }
            }
            if (arpeggio >= 0) {
                c->effect = 0;
                c->param = arpeggio;
            }
        }
        ph->rows += rows;
    }
}

// ---- patterns -----------------------------------------------------------------------------

// Places the references of one channel line ("2 bass bass+5 ...") into a pattern.
static void placeChannel(Song *song, Pattern *pat, int channel, char **refs, int count, int line)
{
    int phraseOf[kPatternRows], transposeOf[kPatternRows];
    int total = 0;
    if (count > kPatternRows)
        fail(line, "channel %d holds more phrases than a pattern has rows", channel + 1);
    for (int r = 0; r < count; r++) {
        char name[kNameChars + 8];
        snprintf(name, sizeof name, "%s", refs[r]);
        int transpose = 0;
        char *sign = strpbrk(name, "+-");
        if (sign) {
            transpose = parseInt(sign, line, "transposition", -48, 48);
            *sign = 0;
        }
        int p = findPhrase(song, name);
        if (p < 0)
            fail(line, "unknown phrase \"%s\"", name);
        phraseOf[r] = p;
        transposeOf[r] = transpose;
        total += song->phrases[p].rows;
    }
    if (total == 0 || total > pat->rows || pat->rows % total)
        fail(line, "channel %d holds %d rows, which do not fill the %d rows of pattern \"%s\"",
             channel + 1, total, pat->rows, pat->name);
    int row = 0;
    while (row < pat->rows) {
        for (int r = 0; r < count; r++) {
            const Phrase *ph = &song->phrases[phraseOf[r]];
            for (int i = 0; i < ph->rows; i++, row++) {
                const Cell *c = &ph->cells[i];
                OutCell *o = &pat->cells[row][channel];
                o->effect = c->effect;
                o->param = c->param;
                if (c->midi < 0)
                    continue;
                int inst = c->inst >= 0 ? c->inst : ph->inst;
                int midi = c->keyed ? c->midi : c->midi + transposeOf[r];
                int index = noteIndex(&song->insts[inst], midi);
                if (index < 0)
                    fail(c->line, "a note of phrase \"%s\" (placed on line %d, transposed %+d) is outside the range of \"%s\"",
                         ph->name, line, transposeOf[r], song->insts[inst].name);
                o->note = index;
                o->sample = inst + 1;
            }
        }
    }
}

// Fills a channel with an echo of an earlier one: its notes `delay` rows later at `volume`,
// shifted by `transpose` semitones (0 with no delay doubles it; 12 doubles it an octave up).
// The echo keeps its last note of a pattern ringing into the next, as a real echo would.
static void placeEcho(Song *song, Pattern *pat, int channel, int source, int delay, int volume, int transpose, int line)
{
    for (int r = 0; r + delay < pat->rows; r++) {
        const OutCell *from = &pat->cells[r][source];
        OutCell *to = &pat->cells[r + delay][channel];
        if (from->note >= 0) {
            int index = from->note + transpose;
            if (index < 0 || index >= kNoteCount)
                fail(line, "the echo of channel %d shifted %+d leaves the range of \"%s\" in pattern \"%s\"",
                     source + 1, transpose, song->insts[from->sample - 1].name, pat->name);
            *to = OutCell{index, from->sample, 0xC, volume};
        } else if (from->effect == 0xC && from->param == 0) {
            *to = OutCell{-1, 0, 0xC, 0};
        }
    }
}

// Puts an effect on a row's first channel with a free effect column; false when none is free.
static bool addRowEffect(const Song *song, Pattern *pat, int row, int effect, int param)
{
    for (int ch = 0; ch < song->channels; ch++) {
        OutCell *o = &pat->cells[row][ch];
        if (o->effect < 0 || (o->effect == 0 && o->param == 0)) {
            o->effect = effect;
            o->param = param;
            return true;
        }
    }
    return false;
}

// ---- reading the song ---------------------------------------------------------------------

static void parseSong(Song *song, FILE *f)
{
    char text[2048];
    int line = 0;
    Phrase *phrase = nullptr;   // phrase taking indented token lines
    Pattern *pattern = nullptr; // pattern taking indented channel lines
    bool filled[kMaxChannels] = {false, false, false, false, false, false, false, false};
    while (fgets(text, sizeof text, f)) {
        line++;
        size_t len = strlen(text);
        if (len == sizeof text - 1 && text[len - 1] != '\n')
            fail(line, "line longer than %d characters", (int)sizeof text - 2);
        // A comment starts at a '#' that begins a word ("F#4" is a note).
        for (char *hash = text; *hash; hash++)
            if (*hash == '#' && (hash == text || hash[-1] == ' ' || hash[-1] == '\t')) {
                *hash = 0;
                break;
            }
        while (len && (text[len - 1] == '\n' || text[len - 1] == '\r')) text[--len] = 0;
        bool indented = text[0] == ' ' || text[0] == '\t';
        char *words[80];
        int count = splitWords(text, words, 80);
        if (count > 80)
            fail(line, "more than 80 words on a line");
        if (count == 0)
            continue;
        if (indented) {
            if (phrase) {
                parsePhraseTokens(song, phrase, words, count, line);
            } else if (pattern) {
                int ch = parseInt(words[0], line, "channel", 1, song->channels) - 1;
                if (filled[ch])
                    fail(line, "channel %d of pattern \"%s\" is given twice", ch + 1, pattern->name);
                if (count < 2)
                    fail(line, "channel %d needs at least one phrase", ch + 1);
                filled[ch] = true;
                if (!strcmp(words[1], "echo")) {
                    // CH echo SOURCE DELAY VOLUME [TRANSPOSE]
                    if (count < 5 || count > 6)
                        fail(line, "echo needs a source channel, a delay in rows, a volume and optionally a transposition");
                    int source = parseInt(words[2], line, "echo source", 1, song->channels) - 1;
                    if (!filled[source] || source == ch)
                        fail(line, "echo source channel %d must be given earlier in the pattern", source + 1);
                    int delay = parseInt(words[3], line, "echo delay", 0, kPatternRows - 1);
                    int volume = parseInt(words[4], line, "echo volume", 0, 64);
                    int transpose = count == 6 ? parseInt(words[5], line, "echo transposition", -24, 24) : 0;
                    placeEcho(song, pattern, ch, source, delay, volume, transpose, line);
                } else {
                    placeChannel(song, pattern, ch, words + 1, count - 1, line);
                }
            } else {
                fail(line, "indented line outside a phrase or pattern");
            }
            continue;
        }
        if (phrase && phrase->rows == 0)
            fail(phrase->line, "phrase \"%s\" has no rows", phrase->name);
        phrase = nullptr;
        pattern = nullptr;
        const char *d = words[0];
        if (!strcmp(d, "title")) {
            if (count != 2 || strlen(words[1]) > 20)
                fail(line, "title needs one word of at most 20 characters");
            strcpy(song->title, words[1]);
        } else if (!strcmp(d, "tempo")) {
            if (count != 2) fail(line, "tempo needs one number");
            song->tempo = parseInt(words[1], line, "tempo", 32, 255);
        } else if (!strcmp(d, "speed")) {
            if (count != 2) fail(line, "speed needs one number");
            song->speed = parseInt(words[1], line, "speed", 1, 31);
        } else if (!strcmp(d, "channels")) {
            if (count != 2) fail(line, "channels needs one number");
            if (song->patternCount)
                fail(line, "channels must come before the first pattern");
            song->channels = parseInt(words[1], line, "channels", 4, kMaxChannels);
            if (song->channels & 1)
                fail(line, "channels must be 4, 6 or 8");
        } else if (!strcmp(d, "ending")) {
            if (count != 2 || (strcmp(words[1], "loop") && strcmp(words[1], "stop")))
                fail(line, "ending is \"loop\" or \"stop\"");
            song->loops = !strcmp(words[1], "loop");
        } else if (!strcmp(d, "inst")) {
            parseInstrument(song, words, count, line);
        } else if (!strcmp(d, "phrase")) {
            if (count < 3 || count > 4)
                fail(line, "phrase needs a name, an instrument and optionally a step");
            if (song->phraseCount == kMaxPhrases)
                fail(line, "more than %d phrases", kMaxPhrases);
            if (findPhrase(song, words[1]) >= 0)
                fail(line, "phrase \"%s\" is defined twice", words[1]);
            if (!strcmp(words[1], "echo"))
                fail(line, "\"echo\" names the echo of a channel, not a phrase");
            phrase = &song->phrases[song->phraseCount++];
            copyName(phrase->name, words[1], line);
            phrase->inst = findInstrument(song, words[2]);
            if (phrase->inst < 0)
                fail(line, "unknown instrument \"%s\"", words[2]);
            phrase->step = count == 4 ? parseInt(words[3], line, "step", 1, 64) : 1;
            phrase->rows = 0;
            phrase->line = line;
        } else if (!strcmp(d, "pattern")) {
            if (count < 2 || count > 3)
                fail(line, "pattern needs a name and optionally its rows");
            if (song->patternCount == kMaxPatterns)
                fail(line, "more than %d patterns", kMaxPatterns);
            if (findPattern(song, words[1]) >= 0)
                fail(line, "pattern \"%s\" is defined twice", words[1]);
            pattern = &song->patterns[song->patternCount++];
            copyName(pattern->name, words[1], line);
            pattern->rows = count == 3 ? parseInt(words[2], line, "rows", 1, kPatternRows) : kPatternRows;
            pattern->line = line;
            for (int r = 0; r < kPatternRows; r++)
                for (int c = 0; c < kMaxChannels; c++)
                    pattern->cells[r][c] = OutCell{-1, 0, -1, 0};
            for (int c = 0; c < kMaxChannels; c++)
                filled[c] = false;
        } else if (!strcmp(d, "order")) {
            for (int i = 1; i < count; i++) {
                int p = findPattern(song, words[i]);
                if (p < 0)
                    fail(line, "unknown pattern \"%s\"", words[i]);
                if (song->orderCount == kMaxOrders)
                    fail(line, "more than %d order positions", kMaxOrders);
                song->order[song->orderCount++] = p;
            }
        } else {
            fail(line, "unknown directive \"%s\"", d);
        }
    }
    if (phrase && phrase->rows == 0)
        fail(phrase->line, "phrase \"%s\" has no rows", phrase->name);
    if (!song->tempo)
        fail(line, "the song has no tempo");
    if (!song->orderCount)
        fail(line, "the song has no order");
    if (song->loops < 0)
        fail(line, "the song needs \"ending loop\" or \"ending stop\"");
}

// ---- writing the module -------------------------------------------------------------------

static void putBE16(FILE *f, int v)
{
    fputc((v >> 8) & 0xff, f);
    fputc(v & 0xff, f);
}

// Adds the control effects: the tempo (and speed) on the first row, a pattern break on the
// last row of every short pattern, and on the song's last row a jump back to order 0 (loop)
// or nothing (stop: the song ends there). The last order's pattern gets its own copy when
// it also plays elsewhere, so the jump fires only at the very end.
// Invariant for the tests: a looping song's order is its first pass repeated, apart from
// its first and last positions, which may be copies carrying the tempo and the jump.
static void addControl(Song *song)
{
    if (song->loops) {
        // libmodplug, told not to loop (as the game's player tells it), treats any jump back
        // as the end of the song, and the restart then loses the rest of an output buffer.
        // So the order is written out as many times as the format holds (about ten minutes
        // of music for a one-minute tune) and only the very last row jumps back.
        int pass = song->orderCount;
        for (int i = pass; i + pass <= kMaxOrders; i += pass)
            for (int j = 0; j < pass; j++)
                song->order[song->orderCount++] = song->order[j];
    }
    int last = song->order[song->orderCount - 1];
    int uses = 0;
    for (int i = 0; i < song->orderCount; i++)
        uses += song->order[i] == last;
    if (uses > 1 && song->loops) {
        if (song->patternCount == kMaxPatterns)
            fail(0, "no room for the copy of the last pattern");
        song->patterns[song->patternCount] = song->patterns[last];
        song->order[song->orderCount - 1] = song->patternCount++;
        last = song->order[song->orderCount - 1];
    }
    for (int p = 0; p < song->patternCount; p++) {
        Pattern *pat = &song->patterns[p];
        int end = pat->rows - 1;
        if (p == last && song->loops) {
            if (!addRowEffect(song, pat, end, 0xB, 0))
                fail(pat->line, "pattern \"%s\": its last row has no free effect column for the jump back", pat->name);
        } else if (pat->rows < kPatternRows) {
            if (!addRowEffect(song, pat, end, 0xD, 0))
                fail(pat->line, "pattern \"%s\": its last row has no free effect column for the break", pat->name);
        }
    }
    // The tempo is set only where the song really starts: the repeats of the first pass leave
    // it alone, so a speed-up the game sets lasts across them.
    int opening = song->order[0];
    bool reused = false;
    for (int i = 1; i < song->orderCount; i++)
        reused = reused || song->order[i] == opening;
    if (reused) {
        if (song->patternCount == kMaxPatterns)
            fail(0, "no room for the copy of the first pattern");
        song->patterns[song->patternCount] = song->patterns[opening];
        song->order[0] = song->patternCount++;
    }
    Pattern *first = &song->patterns[song->order[0]];
    if (!addRowEffect(song, first, 0, 0xF, song->tempo) || (song->speed != 6 && !addRowEffect(song, first, 0, 0xF, song->speed)))
        fail(first->line, "pattern \"%s\": its first row needs free effect columns for the tempo", first->name);
}

static void writeModule(const Song *song, const char *path)
{
    FILE *f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "modbuild: cannot write %s\n", path);
        exit(1);
    }
    char title[20] = {0};
    memcpy(title, song->title, strlen(song->title));
    fwrite(title, 1, 20, f);
    for (int s = 0; s < kMaxSamples; s++) {
        char name[22] = {0};
        if (s < song->instCount) {
            const Instrument *in = &song->insts[s];
            memcpy(name, in->name, strlen(in->name) < 22 ? strlen(in->name) : 22);
            fwrite(name, 1, 22, f);
            putBE16(f, in->length / 2);
            fputc(0, f); // finetune
            fputc(in->volume, f);
            putBE16(f, in->loopLength ? in->loopStart / 2 : 0);
            putBE16(f, in->loopLength ? in->loopLength / 2 : 1);
        } else {
            fwrite(name, 1, 22, f);
            putBE16(f, 0);
            fputc(0, f);
            fputc(0, f);
            putBE16(f, 0);
            putBE16(f, 1);
        }
    }
    fputc(song->orderCount, f);
    fputc(127, f);
    int highest = 0;
    for (int i = 0; i < kMaxOrders; i++) {
        int p = i < song->orderCount ? song->order[i] : 0;
        if (p > highest) highest = p;
        fputc(p, f);
    }
    fwrite(song->channels == 4 ? "M.K." : song->channels == 6 ? "6CHN" : "8CHN", 1, 4, f);
    // Every pattern up to the highest one ordered is stored (unused ones too: the format
    // counts patterns by the highest number in the order).
    for (int p = 0; p <= highest; p++) {
        const Pattern *pat = &song->patterns[p];
        for (int r = 0; r < kPatternRows; r++)
            for (int c = 0; c < song->channels; c++) {
                OutCell o = r < pat->rows ? pat->cells[r][c] : OutCell{-1, 0, -1, 0};
                int period = o.note >= 0 ? kPeriods[o.note] : 0;
                int effect = o.effect >= 0 ? o.effect : 0;
                int param = o.effect >= 0 ? o.param : 0;
                fputc((o.sample & 0xf0) | ((period >> 8) & 0x0f), f);
                fputc(period & 0xff, f);
                fputc(((o.sample & 0x0f) << 4) | effect, f);
                fputc(param, f);
            }
    }
    for (int s = 0; s < song->instCount; s++)
        fwrite(song->insts[s].data, 1, song->insts[s].length, f);
    if (fclose(f) != 0) {
        fprintf(stderr, "modbuild: cannot write %s\n", path);
        exit(1);
    }
}

// Play time until the song repeats or ends, in seconds (tempo and speed fixed for the song).
static double songSeconds(const Song *song)
{
    int rows = 0;
    for (int i = 0; i < song->orderCount; i++)
        rows += song->patterns[song->order[i]].rows;
    return rows * song->speed * 2.5 / song->tempo;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: modbuild IN.song OUT.mod\n");
        return 2;
    }
    g_path = argv[1];
    FILE *f = fopen(argv[1], "r");
    if (!f) {
        fprintf(stderr, "modbuild: cannot open %s\n", argv[1]);
        return 1;
    }
    static Song song;
    memset(&song, 0, sizeof song);
    song.speed = 6;
    song.loops = -1;
    song.channels = 4;
    song.phrases = (Phrase *)calloc(kMaxPhrases, sizeof(Phrase));
    parseSong(&song, f);
    fclose(f);
    double seconds = songSeconds(&song);
    int positions = song.orderCount;
    addControl(&song);
    writeModule(&song, argv[2]);
    printf("modbuild: %s: %d patterns, %d positions, %.1f s%s\n", argv[2], song.patternCount,
           positions, seconds, song.loops ? " before it repeats" : ", then ends");
    return 0;
}
