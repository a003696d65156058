// modcheck.cpp -- the check a tracker module's bytes must pass before they reach the module library
#include "modcheck.h"

#include <cctype>
#include <cstring>

// Offsets inside one 30-byte sample record (big-endian words, lengths in 16-bit words).
static const int kSampleLengthAt = 22, kSampleVolumeAt = 25,  // the finetune byte, 24, is not checked
                 kSampleLoopStartAt = 26, kSampleLoopLengthAt = 28;
static const int kMaxVolume = 64;

static int readBE16(const unsigned char *p) { return (p[0] << 8) | p[1]; }

int modSignatureChannels(const unsigned char *s)
{
    if (!memcmp(s, "M.K.", 4) || !memcmp(s, "M!K!", 4) || !memcmp(s, "FLT4", 4) ||
        !memcmp(s, "4CHN", 4))
        return 4;
    if (!memcmp(s, "6CHN", 4))
        return 6;
    if (!memcmp(s, "FLT8", 4) || !memcmp(s, "8CHN", 4))
        return 8;
    if (!memcmp(s, "16CN", 4))
        return 16;
    if (!memcmp(s, "32CN", 4))
        return 32;
    if (isdigit(s[0]) && isdigit(s[1]) && s[2] == 'C' && s[3] == 'H') {
        int channels = (s[0] - '0') * 10 + (s[1] - '0');
        if (channels >= 10 && channels <= 32)
            return channels;
    }
    return 0;
}

// ---- bytes another reader of the library would take first ------------------------------------
//
// The library offers every file to each of its other readers before its ProTracker reader, and
// each of them decides by a magic of its own; the first to accept wins. A module whose title or
// first sample name spells one of those magics would be read as that format, so it is refused.
// The table is every magic that is looked for in front of the ProTracker reader.
struct ForeignMagic {
    int at;            // byte offset in the file
    const char *magic; // compared byte for byte
    int length;
    int anyCase;       // 1: compared ignoring case
};
static const ForeignMagic kForeignMagics[] = {
    {0, "PP20", 4, 0},                 // PowerPacker: unpacked before any reader runs
    {0, "ziRCONia", 8, 0},             // MMCMP: likewise
    {0, "Extended Module:", 16, 0},    // XM
    {44, "SCRM", 4, 0},                // S3M
    {0, "IMPM", 4, 0},                 // IT
    {0, "RIFF", 4, 0},                 // WAV, RIFF MIDI, DSM
    {0, "MThd", 4, 0},                 // MIDI
    {0, "GF1PATCH", 8, 0},             // Gravis patch
    {20, "!Scream!", 8, 1},            // STM
    {20, "BMOD2STM", 8, 1},            // STM
    {0, "MMD", 3, 0},                  // MED
    {0, "MTM", 3, 0},                  // MTM
    {0, "DMDL", 4, 0},                 // MDL
    {0, "DBM0", 4, 0},                 // DBM
    {0, "if", 2, 0},                   // 669
    {0, "JN", 2, 0},                   // 669 (extended)
    {0, "FAR\xfe", 4, 0},              // FAR
    {0, "Extreme", 7, 0},              // AMS
    {0, "AMShdr", 6, 0},               // AMS 2
    {0, "OKTASONG", 8, 0},             // OKT
    {44, "PTMF", 4, 0},                // PTM
    {0, "MAS_UTrack_V00", 14, 0},      // ULT
    {0, "DDMF", 4, 0},                 // DMF
    {0, "\xc1\x83\x2a\x9e", 4, 0},     // UMX package
    {0, "ASYLUM Music Format", 19, 0}, // AMF (Asylum)
    {0, "AMF", 3, 0},                  // AMF (DSMI)
    {0, "PSM", 3, 0},                  // PSM, old and new
    {0, "MT20", 4, 0},                 // MT2
};

static int matchesAt(const unsigned char *bytes, int size, const ForeignMagic &m)
{
    if (m.at + m.length > size)
        return 0;
    for (int i = 0; i < m.length; i++) {
        int a = bytes[m.at + i], b = (unsigned char)m.magic[i];
        if (m.anyCase ? tolower(a) != tolower(b) : a != b)
            return 0;
    }
    return 1;
}

// The text-notation reader scans the file as lines (at most 127 bytes each, ended by a line
// feed, a carriage return and line feed pair, or a 0xFF byte, which its reader mistakes for the
// end of the file; the ending is not part of the line) and takes any file with a line "K:" followed by a letter or blank before the
// first line that starts with another character than a letter, digit, blank, '%' or ':'. A
// line starting with a zero byte counts as empty, and ends the scan as "binary" when it ends
// before byte 120 and no "X:"-like tag line was seen. This is that scan, in the C locale the
// game runs in (bytes from 0x80 up are no letters).
static int textLetter(int c) { return c < 0x80 && isalpha(c); }
static int textBlank(int c) { return c < 0x80 && isspace(c); }
static int textValid(int c) { return c < 0x80 && (isalnum(c) || isspace(c) || c == '%' || c == ':'); }

static int textReaderWouldClaim(const unsigned char *bytes, int size)
{
    const int kLineBytes = 127, kBinaryBefore = 120;
    int pos = 0, tagSeen = 0;
    while (pos < size) {
        unsigned char line[kLineBytes + 1];
        int n = 0;
        while (n < kLineBytes && pos < size) {
            int c = bytes[pos++];
            if (c == '\r' && pos < size && bytes[pos] == '\n') {
                c = '\n';
                pos++;
            }
            if (c == 0xff || c == '\n')
                break;  // the line feed itself is not kept: a bare line feed is an empty line
            line[n++] = (unsigned char)c;
        }
        line[n] = 0;
        if (line[0] == 0) {
            if (!tagSeen && pos < kBinaryBefore)
                return 0;
            continue;
        }
        if (!textValid(line[0]) || !textValid(line[1]))
            return 0;
        if (line[1] == ':' && (textLetter(line[2]) || textBlank(line[2]))) {
            if (line[0] == 'K')
                return 1;
            if (line[0] >= 'A' && line[0] <= 'Z')
                tagSeen = 1;
        }
    }
    return 0;
}

// ---- the check ---------------------------------------------------------------------------------

static int refuse(const char **reason, const char *text)
{
    if (reason)
        *reason = text;
    return 0;
}

int checkModule(const unsigned char *bytes, int size, const char **reason)
{
    if (bytes == nullptr || size < MODCHECK_HEADER_BYTES)
        return refuse(reason, "shorter than a module header");
    int channels = modSignatureChannels(bytes + MODCHECK_SIGNATURE_AT);
    if (channels == 0)
        return refuse(reason, "no module signature at offset 1080");

    int songLength = bytes[MODCHECK_SONG_LENGTH_AT];
    if (songLength < 1 || songLength > MODCHECK_MAX_ORDERS)
        return refuse(reason, "song length outside 1-128");
    // Every entry must be a pattern number. The library sizes the pattern block by the highest
    // one in all 128 entries, played or not (patterns stored beyond the song's end are read),
    // unless the file's size fits only the block of the played entries: the choice is made
    // below, exactly as the library makes it.
    int patterns = 0, playedPatterns = 0;
    for (int i = 0; i < MODCHECK_MAX_ORDERS; i++) {
        int p = bytes[MODCHECK_ORDERS_AT + i];
        if (p >= MODCHECK_MAX_PATTERNS)
            return refuse(reason, "order table names a pattern above 127");
        if (p + 1 > patterns)
            patterns = p + 1;
        if (i < songLength && p + 1 > playedPatterns)
            playedPatterns = p + 1;
    }

    long long sampleBytes = 0;
    for (int s = 0; s < MODCHECK_SAMPLES; s++) {
        const unsigned char *rec = bytes + MODCHECK_SAMPLE_AT + s * MODCHECK_SAMPLE_BYTES;
        int length = readBE16(rec + kSampleLengthAt); // words
        int loopStart = readBE16(rec + kSampleLoopStartAt);
        int loopLength = readBE16(rec + kSampleLoopLengthAt);
        // The finetune byte's high nibble is not read (the library masks it off, as trackers do).
        if (rec[kSampleVolumeAt] > kMaxVolume)
            return refuse(reason, "sample volume above 64");
        // A loop of one word at the start is how trackers write "no loop", even for an empty
        // sample; any longer loop lies inside its sample.
        if (loopLength > 1 && loopStart + loopLength > length)
            return refuse(reason, "sample loop beyond the sample's end");
        if (loopLength <= 1 && loopStart > length)
            return refuse(reason, "sample loop beyond the sample's end");
        sampleBytes += 2LL * length;
    }

    // The library takes an "M.K." file whose size fits 8 channels exactly for an 8-channel one.
    const long long kPatternBytesPerChannel = MODCHECK_ROWS * MODCHECK_CELL_BYTES;
    if (channels == 4 && !memcmp(bytes + MODCHECK_SIGNATURE_AT, "M.K.", 4) &&
        MODCHECK_HEADER_BYTES + sampleBytes + patterns * 8 * kPatternBytesPerChannel == size)
        channels = 8;
    const long long kBlockOfPattern = channels * kPatternBytesPerChannel;
    if (patterns != playedPatterns && MODCHECK_HEADER_BYTES + sampleBytes + patterns * kBlockOfPattern != size &&
        MODCHECK_HEADER_BYTES + sampleBytes + playedPatterns * kBlockOfPattern == size)
        patterns = playedPatterns;
    // The library reads whole pattern blocks while one more fits before the file's end and takes
    // the samples from where it stopped; a pattern only unplayed entries name may be missing,
    // every played one must be there.
    long long patternsRead = 0;
    while (patternsRead < patterns && MODCHECK_HEADER_BYTES + (patternsRead + 1) * kBlockOfPattern < size)
        patternsRead++;
    if (patternsRead < playedPatterns)
        return refuse(reason, "patterns beyond the end of the file");
    long long patternBytes = patternsRead * kBlockOfPattern;
    if (sampleBytes == 0)
        return refuse(reason, "no sample data");
    if (MODCHECK_HEADER_BYTES + patternBytes + sampleBytes > size)
        return refuse(reason, "sample data beyond the end of the file");
    // The library reads a sample that starts with "ADPCM" as packed data of another length.
    // Samples under 4 bytes it skips, taking no bytes for them. It stops reading samples at the
    // first one that starts within 5 bytes of the file's end, and takes a module in which it
    // read none for no module at all.
    long long at = MODCHECK_HEADER_BYTES + patternBytes;
    int samplesRead = 0, stopped = 0;
    for (int s = 0; s < MODCHECK_SAMPLES; s++) {
        const unsigned char *rec = bytes + MODCHECK_SAMPLE_AT + s * MODCHECK_SAMPLE_BYTES;
        long long length = 2LL * readBE16(rec + kSampleLengthAt);
        if (length < 4)
            continue;
        if (at + 5 <= size && !memcmp(bytes + at, "ADPCM", 5))
            return refuse(reason, "packed sample data");
        if (at + 5 >= size)
            stopped = 1;
        if (!stopped)
            samplesRead++;
        at += length;
    }
    if (samplesRead == 0)
        return refuse(reason, "no sample data");

    for (const ForeignMagic &m : kForeignMagics)
        if (matchesAt(bytes, size, m))
            return refuse(reason, "another format's signature in the title");
    if (textReaderWouldClaim(bytes, size))
        return refuse(reason, "reads as a text-notation song");
    if (reason)
        *reason = nullptr;
    return 1;
}
