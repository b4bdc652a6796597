// Writers for the file formats of the data folder: BMP (24-bit), DDS
// (uncompressed A8R8G8B8 and DXT5 through libsquish), RIFF WAVE (16-bit PCM)
// and PNG. Every writer produces the same bytes for the same input and fills
// every header field, so output never depends on memory contents or the clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/raster.h"

using Bytes = std::vector<uint8_t>;

// Creates the parent folders and writes the file; 1 on success.
int writeFileBytes(const std::string& path, const Bytes& data);
int readFileBytes(const std::string& path, Bytes& out);

// Canvas to 8-bit RGBA, colours clamped; alpha forced to 255 when `opaque`.
std::vector<uint8_t> canvasToRgba8(const Canvas& c, bool opaque);

Bytes encodeBmp24(const Canvas& c);
// `mips` levels (1 = just the picture), each a 2 by 2 box filter of the previous one.
Bytes encodeDdsArgb(const Canvas& c, int mips);
Bytes encodeDdsDxt5(const Canvas& c, int mips);
// Opaque unless told otherwise (the icons keep their alpha).
Bytes encodePng(const Canvas& c, bool opaque = true);

// Mono 16-bit PCM from samples in [-1, 1] (clipped).
Bytes encodeWav16(const std::vector<float>& samples, int rate);
