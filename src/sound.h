// sound.h -- the module music player over the mixer's music hook, and the effect and music catalogue
#ifndef SOUND_H
#define SOUND_H

#include <atomic>
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <libmodplug/modplug.h>

// ---- module music player -------------------------------------------------------------------
// The words below are shared with the mixer's audio thread, which runs MP_HookMusic once per
// output buffer; each is read and written atomically (relaxed order is enough: a volume change
// racing a fade step only shifts the fade by one step).
extern std::atomic<ModPlugFile *> mp_music; // module hooked into the mixer, null when none
extern std::atomic<int> mp_volume;          // target music volume, mixer scale 0-128 (128)
extern std::atomic<int> mp_fade;            // volume applied now; = mp_volume outside a fade (128)
extern std::atomic<int> mp_delta;           // fade step per output buffer: +1 in, -1 out (0)
extern std::atomic<int> mpLoops;            // passes still to play: -1 endless, 0 or 1 last, n > 1 n in all
extern std::atomic<void (*)()> mp_hook;     // called when a song ends for good; null stops the music

extern int mpFrequency;      // output rate of the opened device, Hz (44100)
extern int mpChannels;       // output channels of the opened device (1 until opened)
// Rendering settings, stored in the configuration file.
const int MP_OVERSAMPLING = 1, MP_NOISE_REDUCTION = 2, MP_REVERB = 4, MP_MEGABASS = 8, MP_SURROUND = 16;
extern int mpFlags;          // bit set of the MP_ flags above (default 3)
extern int mpResamplingMode; // 0 nearest, 1 linear, 2 spline, 3 windowed FIR (default 1)
extern int mpReverbDepth;    // reverb depth, percent 0-100
extern int mpReverbDelay;    // reverb delay, ms 40-200
extern int mpBassAmount;     // bass boost amount, percent 0-100
extern int mpBassRange;      // bass boost cut-off, Hz 10-100
extern int mpSurroundDepth;  // surround depth, percent 0-100
extern int mpSurroundDelay;  // surround delay, ms 5-40

// Opens the mixer's device (start-up: 44100, AUDIO_S16LSB, 2, 1024); 0 success, -1 failure.
int MP_OpenAudio(int frequency, int format, int channels, int chunkSize);
ModPlugFile *MP_LoadMusic(const void *data, int size, int loops); // null when not a module
void MP_FreeMusic(ModPlugFile *module);              // unloads; the module must be unhooked
void MP_PlayMusic(ModPlugFile *module, int loops);   // from the start at mp_fade; null ignored
void MP_FadeInMusic(ModPlugFile *module, int loops, int ms); // one step per buffer; ms unused
int MP_FadeOutMusic();                                // starts a fade-out; returns -1
void MP_HaltMusic();                                  // unhooks; the module stays loaded
int MP_PlayingMusic();                                // 1 while a module is hooked
void MP_VolumeMusic(int volume);                      // 0-128; ends any fade
void MP_HookMusicFinished(void (*fn)());              // end-of-song hook, null to stop instead
int MP_GetTempo(ModPlugFile *module);                 // current tempo, beats per minute
int MP_SetTempo(ModPlugFile *module, int tempo);      // overwrites the current tempo; returns tempo
// The mixer's music callback: renders length bytes of module into buffer (audio thread).
void MP_HookMusic(void *module, Uint8 *buffer, int length);

// ---- effect and music catalogue ------------------------------------------------------------
// The effects, by their index in snd_name (the rows there say when each plays).
enum SoundEffect {
    SFX_JUMP, SFX_KLONK, SFX_STOMP, SFX_DOUGHNUT, SFX_DRINK, SFX_OPEN_DOOR, SFX_CLOSE_DOOR,
    SFX_BELLY_NOISE, SFX_FART, SFX_INJURE, SFX_CHECKPOINT, SFX_ONE_UP, SFX_FOOT_GATE,
    SFX_FOOD_OVERKILL, SFX_FLIBBO_ESCAPE, SFX_TIME_UP, SFX_SELECT_MENU, SFX_PRESS_START,
    SFX_LANDING, SFX_INTO_WATER, SFX_SPIKE_DEAD, SFX_SQUEEZED, SFX_FALL_INTO_HOLE, SFX_DRAINED,
    SFX_KILLED_BY_ENEMY, SFX_LADDER_CLIMB, SFX_EXPLODE,
    SFX_COUNT                      // effects, played by index with playSFX
};
const int MUSIC_COUNT = 12;        // modules 0-9 (titles), 10 level complete, 11 logo jingle
const int MUSIC_TITLE_COUNT = 10;  // modules with a display title

extern const char *const snd_name[SFX_COUNT];              // effect names: "sound/%s.wav", "%s.wav"
extern Mix_Chunk *snd_data[SFX_COUNT];                     // loaded effects, null until loadSFX
extern const char *const musix[MUSIC_COUNT];               // module names: "music/%s.mod", "%s.mod"
extern const char *const musix_titles[MUSIC_TITLE_COUNT];  // lower-case display titles of 0-9
extern std::atomic<ModPlugFile *> musBuf;                  // one-shot module from memory, or null

void loadSFX();                    // all effects, loose file first; a missing one is fatal
// One effect from WAV bytes, converted to the device's format; null when they are no WAV of
// ours or do not decode, with the reason in reason (BMP_REASON_BYTES); the bytes stay the caller's.
Mix_Chunk *decodeSFX(const unsigned char *bytes, int size, char *reason);
int playSFX(int index);            // once, on the first free channel; the channel, or -1 when none
void freeSFX(int index);           // frees one loaded effect
void setSFXVolume(int volume);     // 0-128, on every effect channel
ModPlugFile *loadMusic(int index); // loose file first, then the archive; null when missing
void stopMusic(ModPlugFile *module); // unhooks and unloads; null does nothing
const char *getMusicTitle(int index); // display title of module 0-9
// Plays a module held in memory once and unloads it when it ends (the caller keeps the bytes).
void playMusicFromBuffer(const void *data, int size, int volume);
void musicFinished();              // end hook of playMusicFromBuffer (runs on the audio thread)

#endif
