// sound.cpp -- the module music player over the mixer's music hook, and the effect and music catalogue
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <libmodplug/modplug.h>
#include <libmodplug/stdafx.h>
#include <libmodplug/sndfile.h>

#include "sound.h"
#include "debug.h"
#include "files.h"
#include "mediacheck.h"
#include "modcheck.h"
#include "winqva.h"

// ---- module music player -------------------------------------------------------------------
//
// Threads: MP_HookMusic runs on the mixer's audio thread, with the mixer's device lock held.
// Everything else runs on the main thread. The player words are atomics. Library calls that
// touch a module the audio thread may be rendering, or the library's global mixer settings it
// renders with, are made under playerLock, which the callback holds while it renders.
// Lock order: device lock, then playerLock. The main thread therefore never calls the mixer
// while it holds playerLock (installing or removing the hook takes the device lock); the audio
// thread may, since it already holds the device lock. Removing the hook waits for a running
// callback, so after Mix_HookMusic(nullptr, nullptr) returns, an unhooked module may be freed.
static std::recursive_mutex playerLock;

std::atomic<ModPlugFile *> mp_music(nullptr);
std::atomic<int> mp_volume(128);
std::atomic<int> mp_fade(128);
std::atomic<int> mp_delta(0);
std::atomic<int> mpLoops(0);
std::atomic<void (*)()> mp_hook(nullptr);

int mpFrequency = 44100;
int mpChannels = 1;
int mpFlags = MP_OVERSAMPLING | MP_NOISE_REDUCTION;
int mpResamplingMode = 1;
int mpReverbDepth = 0;
int mpReverbDelay = 0;
int mpBassAmount = 0;
int mpBassRange = 0;
int mpSurroundDepth = 0;
int mpSurroundDelay = 0;

static const std::memory_order relaxed = std::memory_order_relaxed;
static ModPlug_Settings mpSettings; // static: applying the settings allocates nothing

// The library's master volume is unsigned; a fade can leave our volume at -1.
static void setModuleVolume(ModPlugFile *module, int volume)
{
    ModPlug_SetMasterVolume(module, (unsigned int)(volume < 0 ? 0 : volume));
}

// Fills the library's settings from our globals. The library's own loop count is left alone
// (0: a song ends with a short render, and the player does its own looping).
// Caller holds playerLock: the settings are the library's global mixer state.
static void applySettings()
{
    ModPlug_GetSettings(&mpSettings);
    mpSettings.mFlags = mpFlags;
    mpSettings.mChannels = mpChannels;
    mpSettings.mBits = 16;
    mpSettings.mFrequency = mpFrequency;
    mpSettings.mResamplingMode = mpResamplingMode;
    mpSettings.mStereoSeparation = 16;
    mpSettings.mMaxMixChannels = 32;
    mpSettings.mReverbDepth = mpReverbDepth;
    mpSettings.mReverbDelay = mpReverbDelay;
    mpSettings.mBassAmount = mpBassAmount;
    mpSettings.mBassRange = mpBassRange;
    mpSettings.mSurroundDepth = mpSurroundDepth;
    mpSettings.mSurroundDelay = mpSurroundDelay;
    ModPlug_SetSettings(&mpSettings);
}

// Loads under the lock: the library rewrites its global mixer settings while loading.
// Only bytes our own check accepts reach the library (its readers crash on damaged files);
// anything else is a module that cannot be loaded.
static ModPlugFile *loadModule(const void *data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;
    if (!checkModule(static_cast<const unsigned char *>(data), size, nullptr))
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(playerLock);
    applySettings();
    return ModPlug_Load(data, size);
}

int MP_OpenAudio(int frequency, int format, int channels, int chunkSize)
{
    if (Mix_OpenAudio(frequency, (Uint16)format, channels, chunkSize) != 0)
        return -1;
    // The device may have been granted another rate or channel count than asked for; the
    // module library must render exactly what the device plays.
    int grantedFrequency = frequency, grantedChannels = channels;
    Uint16 grantedFormat = 0;
    if (Mix_QuerySpec(&grantedFrequency, &grantedFormat, &grantedChannels) == 0) {
        grantedFrequency = frequency;
        grantedChannels = channels;
    }
    mpFrequency = grantedFrequency;
    mpChannels = grantedChannels;
    return 0;
}

ModPlugFile *MP_LoadMusic(const void *data, int size, int loops)
{
    mpLoops.store(loops, relaxed);
    return loadModule(data, size);
}

void MP_FreeMusic(ModPlugFile *module)
{
    if (module == nullptr)
        return;
    // Never unload what the audio thread may still render.
    if (mp_music.load(relaxed) == module)
        MP_HaltMusic();
    ModPlugFile *expected = module;
    if (musBuf.compare_exchange_strong(expected, nullptr, relaxed))
        mp_hook.store(nullptr, relaxed);
    std::lock_guard<std::recursive_mutex> hold(playerLock);
    ModPlug_Unload(module);
}

void MP_PlayMusic(ModPlugFile *module, int loops)
{
    if (module == nullptr)
        return;
    // A fade-out that has run its course is over: the next song starts at the music volume.
    // Left at 0 it would count as faded out again and stop after one silent buffer. (A fade-in
    // comes here with its volume at 1 and keeps it.)
    int volume = mp_volume.load(relaxed);
    int fadedOut = 0;
    if (volume > 0 && mp_fade.compare_exchange_strong(fadedOut, volume, relaxed))
        mp_delta.store(0, relaxed);
    {
        std::lock_guard<std::recursive_mutex> hold(playerLock);
        mpLoops.store(loops, relaxed);
        applySettings();
        setModuleVolume(module, mp_fade.load(relaxed));
        ModPlug_Seek(module, 0);
    }
    // mp_music first: the end path of a song still hooked clears it only if it is its own.
    mp_music.store(module, relaxed);
    Mix_HookMusic(MP_HookMusic, module);
}

void MP_FadeInMusic(ModPlugFile *module, int loops, int ms)
{
    // The fade runs at one volume step per output buffer whatever ms says.
    if (mp_volume.load(relaxed) <= 0 || module == nullptr)
        return;
    mp_delta.store(1, relaxed);
    mpLoops.store(loops, relaxed);
    mp_fade.store(1, relaxed);
    MP_PlayMusic(module, loops);
}

int MP_FadeOutMusic()
{
    mp_delta.store(-1, relaxed);
    mp_fade.store(mp_volume.load(relaxed) - 1, relaxed);
    return -1;
}

void MP_HaltMusic()
{
    Mix_HookMusic(nullptr, nullptr);
    mp_music.store(nullptr, relaxed);
}

int MP_PlayingMusic()
{
    return mp_music.load(relaxed) != nullptr ? 1 : 0;
}

void MP_VolumeMusic(int volume)
{
    std::lock_guard<std::recursive_mutex> hold(playerLock);
    ModPlugFile *module = mp_music.load(relaxed);
    if (module != nullptr)
        setModuleVolume(module, volume);
    mp_volume.store(volume, relaxed);
    mp_fade.store(volume, relaxed);
}

void MP_HookMusicFinished(void (*fn)())
{
    mp_hook.store(fn, relaxed);
}

int MP_GetTempo(ModPlugFile *module)
{
    if (module == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(playerLock);
    return ModPlug_GetCurrentTempo(module);
}

int MP_SetTempo(ModPlugFile *module, int tempo)
{
    // The library's file handle holds its CSoundFile at offset 0; its C interface only reads
    // the tempo. The tick length is recomputed from the tempo every tick, so the change is
    // heard within one tick. A tempo of 0 would divide by zero in that computation: ignored.
    if (module == nullptr || tempo <= 0)
        return tempo;
    CSoundFile *song = reinterpret_cast<CSoundFile *>(module);
    std::lock_guard<std::recursive_mutex> hold(playerLock);
    if (tempo >= 0x20)
        song->SetTempo((UINT)tempo);
    else
        song->m_nMusicTempo = (UINT)tempo; // SetTempo takes values below 0x20 as a slide
    return tempo;
}

void MP_HookMusic(void *udata, Uint8 *buffer, int length)
{
    ModPlugFile *module = static_cast<ModPlugFile *>(udata);
    if (module == nullptr || buffer == nullptr || length <= 0)
        return;
    std::lock_guard<std::recursive_mutex> hold(playerLock);

    // 1. Fade step, one volume step per buffer. The step is taken only if the main thread did
    //    not set a new volume meanwhile (MP_VolumeMusic ends the fade and wins the race).
    int fade = mp_fade.load(relaxed);
    if (fade != mp_volume.load(relaxed) && fade > 0) {
        int stepped = fade + mp_delta.load(relaxed);
        if (mp_fade.compare_exchange_strong(fade, stepped, relaxed))
            setModuleVolume(module, stepped);
    }

    // 2. Render straight into the mixer's buffer (already silenced by the mixer).
    int rendered = ModPlug_Read(module, buffer, length);
    if (rendered < 0)
        rendered = 0;

    // 3. End of the song (short render) or end of a fade-out?
    int songEnded = rendered < length;
    int fadedOut = mp_fade.load(relaxed) == 0 && mp_volume.load(relaxed) > 0;
    if (!songEnded && !fadedOut)
        return;

    // 4. Another pass: restart at the top and fill the rest of this buffer from there, so that
    //    a looping song goes on without a silent gap.
    int loops = mpLoops.load(relaxed);
    if (loops > 0) {
        loops--;
        mpLoops.store(loops, relaxed);
    }
    if (loops != 0 && songEnded) {
        ModPlug_Seek(module, 0);
        ModPlug_Read(module, buffer + rendered, length - rendered);
        return;
    }

    // 5. Over: the end hook decides, else the music stops (the module stays loaded).
    void (*hook)() = mp_hook.load(relaxed);
    if (hook != nullptr) {
        hook();
        return;
    }
    Mix_HookMusic(nullptr, nullptr);
    ModPlugFile *expected = module;
    mp_music.compare_exchange_strong(expected, nullptr, relaxed);
}

// ---- effect and music catalogue ------------------------------------------------------------

const char *const snd_name[SFX_COUNT] = {
    "jump",          //  0 hero takes off
    "klonk",         //  1 head bumps a block; effect-volume test sound
    "zeblonkills",   //  2 hero stomps a monster
    "doughnout",     //  3 food eaten
    "drink",         //  4 drink taken
    "opendoor",      //  5 gate opens
    "closedoor",     //  6 gate closes
    "bellynoise",    //  7 digestion warning
    "fart",          //  8 digestion relieved on the spot
    "injure",        //  9 hero hurt; menu exit row
    "checkpoint",    // 10 checkpoint reached
    "1up",           // 11 extra life; cheat accepted
    "footgateway",   // 12 foot switch
    "foodoverkill",  // 13 eaten too much
    "flibboescape",  // 14 the chicken gets away
    "timeup",        // 15 starved
    "selectmenu",    // 16 menu cursor move
    "pressstart",    // 17 menu confirm
    "landing",       // 18 hero lands
    "intowater",     // 19 splash into water
    "spikedead",     // 20 killed by spikes
    "squeezed",      // 21 crushed by a platform
    "fallintohole",  // 22 falling out of the level
    "drained",       // 23 out of breath
    "killedbyenemy", // 24 killed by a monster
    "ladderclimb",   // 25 climbing
    "explode",       // 26 explosion
};
static_assert(sizeof snd_name / sizeof snd_name[0] == SFX_COUNT, "one name per effect");
static_assert(SFX_EXPLODE == 26 && SFX_ONE_UP == 11, "the effect ids follow the name table");

Mix_Chunk *snd_data[SFX_COUNT];
std::atomic<ModPlugFile *> musBuf(nullptr);

// ==== music titles [music] ====
// Module file names ("music/%s.mod" loose, "%s.mod" in the music archive): index digit, full
// stop, the display title below; 10 and 11 are the level-complete fanfare and the logo jingle.
// Each name is the song text assets/music/<name>.song that builds the module.
const char *const musix[MUSIC_COUNT] = {
    "0.hungryzeblon",    //  0 title menu, game over: calm, F major
    "1.sunnymeadow",     //  1 levels 1-4: bouncy, C major
    "2.seasidestroll",   //  2 levels 5-8: lilting, G major
    "3.duskyforest",     //  3 levels 9-12: hushed, A minor
    "4.picnichills",     //  4 levels 13-16: playful, D major
    "5.tidalcaves",      //  5 levels 17-20: driving, E minor
    "6.thornwood",       //  6 levels 21-24: tense, D minor
    "7.windyridge",      //  7 levels 25-28: heroic, B flat major
    "8.kitchengate",     //  8 levels 29-32: urgent, C minor
    "9.bigchicken",      //  9 levels 33 and 34, the boss: frantic, F sharp minor
    "x.levelcomplete",   // 10 level-complete screen, plays once
    "y.jingle",          // 11 maker-logo screen, plays once
};
// The titles are the module names written as words (the file names cannot hold a space).
const char *const musix_titles[MUSIC_TITLE_COUNT] = {
    "hungry zeblon", "sunny meadow", "seaside stroll", "dusky forest", "picnic hills",
    "tidal caves", "thornwood", "windy ridge", "kitchen gate", "big chicken",
};
// ==== end music titles [music] ====

Mix_Chunk *decodeSFX(const unsigned char *bytes, int size, char *reason)
{
    // Only a WAV the mixer's WAV reader decodes itself reaches the mixer: it hands other
    // formats to its music decoders (tracker modules among them, through the library our
    // music gate guards).
    WaveLayout layout;
    if (!checkWave(bytes, size, reason, &layout))
        return nullptr;
    // A data chunk cut short: the reader gets a copy whose size field fits the bytes there,
    // so it never allocates what the damaged field claims.
    unsigned char *fitted = nullptr;
    if (layout.cutShort) {
        fitted = static_cast<unsigned char *>(malloc((size_t)size));
        if (fitted == nullptr) {
            snprintf(reason, BMP_REASON_BYTES, "out of memory");
            return nullptr;
        }
        memcpy(fitted, bytes, (size_t)size);
        unsigned n = (unsigned)layout.dataBytes;
        for (int k = 0; k < 4; k++)
            fitted[layout.dataSizeAt + k] = (unsigned char)(n >> (8 * k));
        bytes = fitted;
    }
    // The mixer keeps its own converted copy; the stream goes right away. We close it
    // ourselves: the mixer, asked to, leaves it open on some damaged files.
    Mix_Chunk *chunk = nullptr;
    SDL_RWops *stream = SDL_RWFromConstMem(bytes, size);
    if (stream == nullptr) {
        snprintf(reason, BMP_REASON_BYTES, "%s", SDL_GetError());
    } else {
        chunk = Mix_LoadWAV_RW(stream, 0);
        SDL_RWclose(stream);
        if (chunk == nullptr)
            snprintf(reason, BMP_REASON_BYTES, "%s", Mix_GetError());
    }
    free(fitted);
    return chunk;
}

// The effect from the loose file "sound/<name>.wav" when there is one the mixer takes; a loose
// file that is refused or does not decode is only an optional override, so it is logged and
// the archive's effect plays instead. Null when that is missing too.
static Mix_Chunk *loadLooseSFX(int index)
{
    char path[64];
    snprintf(path, sizeof path, "sound/%s.wav", snd_name[index]);
    int size = 0;
    unsigned char *bytes = loadBINFile(path, &size);
    if (bytes == nullptr)
        return nullptr;
    char reason[BMP_REASON_BYTES];
    Mix_Chunk *chunk = decodeSFX(bytes, size, reason);
    free(bytes);
    if (chunk == nullptr)
        logLine("ignored: %s: %s (the built-in effect plays)", path, reason);
    return chunk;
}

void loadSFX()
{
    for (int i = 0; i < SFX_COUNT; i++) {
        Mix_Chunk *chunk = loadLooseSFX(i);
        if (chunk == nullptr) {
            int size = 0;
            unsigned char *bytes = loadQVAFile(QVA_SOUND, snd_name[i], "wav", &size);
            if (bytes == nullptr)
                error("Can't load sound file", snd_name[i]);
            char reason[BMP_REASON_BYTES];
            chunk = decodeSFX(bytes, size, reason);
            free(bytes);
            if (chunk == nullptr)
                error("Unable to load sound", reason);
        }
        if (snd_data[i] != nullptr)
            Mix_FreeChunk(snd_data[i]);
        snd_data[i] = chunk;
    }
}

int playSFX(int index)
{
    if (index < 0 || index >= SFX_COUNT || snd_data[index] == nullptr)
        return -1;
    // -1 when all channels are busy: the effect is dropped.
    return Mix_PlayChannel(-1, snd_data[index], 0);
}

void freeSFX(int index)
{
    if (index < 0 || index >= SFX_COUNT || snd_data[index] == nullptr)
        return;
    Mix_FreeChunk(snd_data[index]);
    snd_data[index] = nullptr;
}

void setSFXVolume(int volume)
{
    Mix_Volume(-1, volume);
}

ModPlugFile *loadMusic(int index)
{
    if (index < 0 || index >= MUSIC_COUNT)
        return nullptr;
    char path[64];
    snprintf(path, sizeof path, "music/%s.mod", musix[index]);
    int size = 0;
    unsigned char *bytes = loadBINFile(path, &size);
    if (bytes == nullptr)
        bytes = loadQVAFile(QVA_MUSIC, musix[index], "mod", &size);
    if (bytes == nullptr)
        return nullptr;
    mpLoops.store(-1, relaxed);
    ModPlugFile *module = loadModule(bytes, size);
    free(bytes);
    return module;
}

void stopMusic(ModPlugFile *module)
{
    if (module == nullptr)
        return;
    mp_hook.store(nullptr, relaxed);
    MP_HaltMusic();
    ModPlugFile *expected = module;
    musBuf.compare_exchange_strong(expected, nullptr, relaxed); // never unloaded twice
    std::lock_guard<std::recursive_mutex> hold(playerLock);
    ModPlug_Unload(module);
}

const char *getMusicTitle(int index)
{
    if (index < 0 || index >= MUSIC_TITLE_COUNT)
        return "";
    return musix_titles[index];
}

void playMusicFromBuffer(const void *data, int size, int volume)
{
    // musicFinished on the audio thread may take the previous one-shot at the same moment:
    // whoever wins the exchange unloads it.
    ModPlugFile *previous = musBuf.exchange(nullptr, relaxed);
    if (previous != nullptr)
        mp_hook.store(nullptr, relaxed);
    MP_HaltMusic();
    if (previous != nullptr) {
        std::lock_guard<std::recursive_mutex> hold(playerLock);
        ModPlug_Unload(previous);
    }

    ModPlugFile *module = loadModule(data, size);
    musBuf.store(module, relaxed);
    if (module == nullptr)
        return; // not a module: no music, the game goes on
    mp_hook.store(musicFinished, relaxed);
    mpLoops.store(1, relaxed);
    mp_volume.store(volume, relaxed);
    mp_fade.store(volume, relaxed);
    {
        std::lock_guard<std::recursive_mutex> hold(playerLock);
        applySettings();
        setModuleVolume(module, volume);
        ModPlug_Seek(module, 0);
    }
    mp_music.store(module, relaxed);
    Mix_HookMusic(MP_HookMusic, module);
}

void musicFinished()
{
    // Runs on the audio thread, after the module's last render.
    ModPlugFile *module = musBuf.exchange(nullptr, relaxed);
    if (module == nullptr)
        return;
    mp_hook.store(nullptr, relaxed);
    Mix_HookMusic(nullptr, nullptr);
    ModPlugFile *expected = module;
    mp_music.compare_exchange_strong(expected, nullptr, relaxed);
    std::lock_guard<std::recursive_mutex> hold(playerLock);
    ModPlug_Unload(module);
}
