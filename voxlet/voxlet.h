// voxlet: the sound-effects library, a shared object the game loads at run
// time (datlib/voxlet.so) and reaches only through these six C functions.
//
// It keeps one output device, loads RIFF WAVE files into 32 numbered slots
// with up to four voices each (so a sound can overlap itself) and plays a slot
// on its next voice in turn, at a volume of 0..100 and a pan of -100..100.
// Every slot, voice-count, volume and pan argument is an int of which only the
// low byte counts, read as a signed 8-bit value (200 is -56). Calls come from
// one thread; the library has no threads or locks of its own (the audio
// backend mixes on its own thread).
//
//   DSinit(window)            1 when the device is open, 0 when not
//   DSload(path, slot, n)     1 when the file is loaded into the slot with n voices (clamped to 1..4)
//   DSplay(slot, vol, pan)    plays the slot once on its next voice
//   DSrelease(slot)           frees the slot's voices; later plays of it are silent
//   DSend()                   frees every voice and closes the device
//   DSver()                   the library's constant identification text
#pragma once

// The library is built with hidden visibility; only these six are visible,
// and its linker script keeps them the only dynamic symbols it defines.
#define VOXLET_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

VOXLET_EXPORT int DSinit(void* window);
VOXLET_EXPORT void DSend(void);
VOXLET_EXPORT int DSload(const char* path, int slot, int voices);
VOXLET_EXPORT void DSrelease(int slot);
VOXLET_EXPORT void DSplay(int slot, int volume, int pan);
VOXLET_EXPORT const char* DSver(void);

#ifdef __cplusplus
}
#endif
