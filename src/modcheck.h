// modcheck.h -- the check a tracker module's bytes must pass before they reach the module library
#ifndef MODCHECK_H
#define MODCHECK_H

// The module library trusts the header fields of every format it knows and picks its reader
// by content, whatever the file is called; several of those readers crash on damaged input.
// So only one format is let through: the ProTracker module every song of ours is, with a
// signature, an order table, a pattern count and sample lengths that agree with the file's
// size, and no bytes another of the library's readers would claim first.

const int MODCHECK_HEADER_BYTES = 1084;   // title, 31 sample records, orders, signature
const int MODCHECK_SIGNATURE_AT = 1080;   // four ASCII bytes naming the channel count
const int MODCHECK_SONG_LENGTH_AT = 950;  // orders in the song, 1-128
const int MODCHECK_ORDERS_AT = 952;       // 128 pattern numbers
const int MODCHECK_MAX_ORDERS = 128;
const int MODCHECK_MAX_PATTERNS = 128;    // pattern numbers 0-127 in the order table
const int MODCHECK_ROWS = 64;             // rows per pattern
const int MODCHECK_CELL_BYTES = 4;        // one note of one channel on one row
const int MODCHECK_SAMPLES = 31;
const int MODCHECK_SAMPLE_AT = 20;        // first of the 31 records of 30 bytes
const int MODCHECK_SAMPLE_BYTES = 30;

// Channel count the signature at offset 1080 names ("M.K.", "M!K!", "FLT4", "FLT8", "4CHN",
// "6CHN", "8CHN", "10CH"-"32CH", "16CN", "32CN"), or 0 for any other four bytes.
int modSignatureChannels(const unsigned char *signature);

// 1 when the bytes are a module the library may load; else 0, with *reason (when given)
// pointing to a constant text saying what is wrong.
int checkModule(const unsigned char *bytes, int size, const char **reason);

#endif
