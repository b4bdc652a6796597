// Why a sound file would not play, in a few words, for the report of a sound
// the sound library refused to load. The library reads the sounds itself; this
// only walks the RIFF chunks as its reader does, so that the person running
// the game learns what is wrong with the file ("not a RIFF WAVE file", "its
// data chunk runs past the end of the file").
//
//   if (!DSload(path, slot, 4) && !describeWaveProblem(path)) ... lastReadFailure().reason ...
#pragma once

#include <cstddef>
#include <cstdint>

// 0 with the reason kept as lastReadFailure() when the file is above the
// library's 8 MiB or not a RIFF WAVE file of 8- or 16-bit PCM in one or two
// channels with at least one whole frame; 1 when nothing is found wrong with it.
int describeWaveProblem(const char* path);
int describeWaveBytes(const uint8_t* data, size_t size);
