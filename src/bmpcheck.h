// bmpcheck.h -- the bounds a BMP picture's header must keep before any pixel memory is taken
#ifndef BMPCHECK_H
#define BMPCHECK_H

// The platform's BMP reader allocates the picture from the header's width and height before it
// reads a single pixel, so a file of a kilobyte can ask for gigabytes. The largest picture of
// the game is a 320 x 240 screen; every side up to 4096 pixels is allowed, far above that.
const int BMP_MAX_SIDE = 4096;              // pixels, width and height alike
const int BMP_MAX_ROW_BYTES = 4096 * 4;     // one stored row at 32 bits per pixel
const int BMP_REASON_BYTES = 160;           // room for the longest reason text

// 1 when the picture's dimensions and row size keep the bounds above and its pixel rows lie
// inside the length bytes; else 0, with the reason written to reason (BMP_REASON_BYTES).
// Bytes that do not start with the "BM" magic are left to the reader, which refuses them
// before it allocates anything.
int checkBitmap(const unsigned char *data, int length, char *reason);

#endif
