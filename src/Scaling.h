// Scaling.h -- the scanline filter: screen doubled into fscreen with dark odd rows
#ifndef SCALING_H
#define SCALING_H

void Scanline2x();              // filters all of screen (320 x 240) into all of fscreen (640 x 480); 2 or 3 bytes a pixel

#endif
