// Feeds arbitrary bytes to the DDS reader, then lets the mip filter finish
// whatever chain it kept.
#include "readers/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Image image;
  if (decodeDds(data, size, image)) buildMipChain(image, 0);
  return 0;
}
