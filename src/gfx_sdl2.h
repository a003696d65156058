// gfx_sdl2.h -- video output, surfaces, sprites, block images and bitmap fonts over SDL2
#ifndef GFX_SDL2_H
#define GFX_SDL2_H

#include <SDL2/SDL.h>
#include <cstdio>

#include "Scaling.h"

// The video settings, from the command line and the stored settings.
extern int fs;                  // 1 full screen, 0 window
extern int ScalingMethod;       // presentation: 0 none, 1 2x, 2 Scale2X, 3 scanline, 4 bilinear, 5 antialias
extern int bpp;                 // colour depth of the surfaces, 16 or 24

// ---- video output and presentation ----

// The window, renderer and streaming texture the game surface is shown through.
struct VideoOutput {
    SDL_Window *window;       // the platform window
    SDL_Renderer *renderer;   // renderer of that window, logical size 320 x 240
    SDL_Texture *texture;     // streaming texture of the presented picture; null until the first
                              // present, and while frames go straight into the window surface
    SDL_Surface *source;      // surface the texture is filled from (screen; every filter reads it directly)
    int sourceWidth;          // width of the texture in pixels, 320 or 640 (0 while no texture is built)
    int method;               // scaling method the texture was built for, -1 = none built yet
    int software;             // 1: SDL's software renderer draws (no GPU, or only a software GL)
    int vsync;                // 1: presentation waits for the display's retrace
    int outputWidth;          // pixels of the renderer's output
    int outputHeight;
    Uint32 textureFormat;     // pixel format the renderer takes without converting (the window's)
    PixelConvert convert;     // screen's pixel values to textureFormat's
    Uint32 darkMask;          // scanline dark-form mask of screen's format
    Uint32 lowBits;           // lowest bit of every channel of screen's format
};

const int kScreenWidth = 320;   // pixels of the game surface
const int kScreenHeight = 240;  // pixels of the game surface

extern SDL_Surface *screen;     // the 320 x 240 game surface every screen draws into
extern SDL_Surface *fscreen;    // 640 x 480 output of the 2x filters (scanline, antialias)
extern SDL_Surface *black;      // 320 x 240 BLACK overlay with surface alpha 128, for darken()
extern VideoOutput *sdl2;       // the one video output, null before gfxSetVideoMode / after gfxShutdown

// Named colours, pixel values in the format of screen (set by gfxInitColors).
extern Uint32 BLACK;            // (0, 0, 0)
extern Uint32 RED;              // (255, 0, 0)
extern Uint32 DRED;             // (128, 0, 0)
extern Uint32 BLUE;             // (0, 0, 255)
extern Uint32 LBLUE;            // (55, 114, 255)
extern Uint32 DBLUE;            // (0, 0, 128)
extern Uint32 PURPLE;           // (255, 0, 255)
extern Uint32 GREY;             // (128, 128, 128)
extern Uint32 LGREY;            // (192, 192, 192)
extern Uint32 DGREY;            // (96, 96, 96)
extern Uint32 INK;              // (28, 20, 36): the fonts' dark outline, also the band behind overlay text

void gfxBeforeVideoInit();      // settings the platform reads when its video starts; call before SDL_Init
SDL_Surface *gfxSetVideoMode(); // (re)opens window and renderer from fs and bpp; returns the new game surface or null
void gfxInitColors();           // maps the named colours into the format of screen
void gfxPrepareBlackScreen();   // creates the half-transparent overlay black
void darken();                  // blends black over the whole screen: halves its brightness
void flipScreen();              // presents screen by ScalingMethod, then calls framePresented()
void gfxForgetShownPixels();    // the window's memory may not hold the last picture: next frame whole
void gfxWindowEvent(int event); // an SDL_WINDOWEVENT_* of our window: forgets, and after an uncover,
                                // restore or resize asks for the picture again (gfxRepaint)
void gfxRepaint();              // shows the picture on display again if a window event asked for it
int gfxPictureFactor(int windowWidth, int windowHeight); // whole factor the picture is enlarged by, 0 if none fits
void gfxShutdown();             // destroys texture, renderer and window; sdl2 = null
void gfxAntialias2x();          // the antialias filter of method 5: screen (320 x 240) into fscreen (640 x 480)

// What the display shows. Every screen polls input after presenting or before drawing, so screen
// normally holds the picture on display; a level start clears screen and loads its map before its
// first frame is drawn, and holds a copy of the shown picture first, kept until the next present.
void gfxHoldShownPicture();     // copies screen, the picture last presented, until the next flipScreen
SDL_Surface *gfxShownPicture(); // the held copy while there is one, else screen (F12 saves this)
// Writes gfxShownPicture() as a BMP into f (left open: the caller checks its writes and close);
// 0 ok, -1 with the library's reason in *why.
int gfxWriteShownPicture(FILE *f, const char **why);

// ---- surfaces, sprites and block images ----

const int kBlockCount = 280;    // 16 x 16 block images cut from the tile sheet, 20 per row
const int kWaterFrames = 4;     // phases of the two animated water blocks 160 and 161

extern SDL_Surface *blocks[kBlockCount];   // image n: block code n, also every small sprite by number
extern SDL_Surface *wblocks[kWaterFrames][2]; // [frame][k]: k 0 for code 160, 1 for code 161

SDL_Surface *loadGFX(const char *name, int useKey, int r, int g, int b);  // "%s.bmp" file, else "gfx" archive; fatal when missing
SDL_Surface *loadGFXFromMemory(const unsigned char *data, int length, int useKey, int r, int g, int b); // decodes BMP bytes; fatal when undecodable
void setColorKey(SDL_Surface *image, int r, int g, int b);  // transparent colour by the palette / 16-bit scan rules
void setColorKey(SDL_Surface *image);                       // the same with magenta (255, 0, 255)
void blitImage(SDL_Surface *image, int x, int y, SDL_Surface *target);  // whole image, top-left at (x, y), clipped
void blitSurface(SDL_Surface *source, SDL_Rect *sourceRect, SDL_Surface *target, SDL_Rect *targetRect); // clipped blit
void drawSprite(int x, int y, int n);                       // block image n at level position (x, y), i.e. (x - step, y)
void fillRect(SDL_Surface *target, int x, int y, int w, int h, Uint32 colour); // colour: a named colour
void freeSurface(SDL_Surface *image);                       // releases an image (null is ignored)
int initBlocks();                                           // cuts blocks and wblocks from "blocks"; returns 1
// A new video mode gives a new game surface: each image's blit onto it (and the run encoding
// of a keyed one, an allocation) is made again by these, not by the first frame drawing it.
void prepareImage(SDL_Surface *image);
void prepareBlocksAndFonts();       // every block, water and letter image
void freeBlocks();                                          // frees every block and water image; each becomes null

// ---- bitmap fonts and text ----

// A fixed-cell bitmap font: glyph k draws character code k + 32, glyph[count] is null.
struct SpriteFont {
    SDL_Surface **glyph;        // count glyph images followed by one null entry
    int count;                  // glyphs in the font; codes from 32 + count on are skipped
};

extern SpriteFont *font;        // 8 x 8 glyphs from "font"
extern SpriteFont *fontbig;     // 16 x 16 glyphs from "fontbig"

SpriteFont *makeSpriteFont(SDL_Surface *image, int cell); // cuts a font from an image of cell x cell glyphs
void freeSpriteFont(SpriteFont *f);                       // releases the glyphs and the record (null is ignored)
void loadSpriteFont();          // builds font ("font", 8 x 8) and fontbig ("fontbig", 16 x 16)
void destroyFonts();            // releases both fonts; font = fontbig = null
void drawTextAt(SDL_Surface *target, const char *text, int x, int y, SpriteFont *f);
void drawTextNAt(SDL_Surface *target, const char *text, int n, int x, int y, SpriteFont *f); // at most n characters
int drawTextCenterAt(SDL_Surface *target, const char *text, int y, SpriteFont *f); // centred on x 160; returns the start x
void drawNumberAt(SDL_Surface *target, int value, int x, int y, int width, int zeroPad, SpriteFont *f); // right-aligned in width cells

// Text over the level scene (pause menu, messages, tally, game over, name entry) stands on a band
// of INK: the band covers the cells of a centred line of length characters and kTextBandMargin
// pixels either side, rows y to y + the glyph height, so no block, food or monster shows between
// its letters or words.
const int kTextBandMargin = 4;  // pixels of band left of the first and right of the last letter
void drawTextBandCenterAt(SDL_Surface *target, int length, int y, SpriteFont *f);
int drawTextCenterOnBand(SDL_Surface *target, const char *text, int y, SpriteFont *f); // band, then the text; returns the start x

#endif
