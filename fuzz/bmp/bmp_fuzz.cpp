// Feeds arbitrary bytes to the BMP path (our header checks, then our own
// palette and 24-bit decoding or stb_image for 16- and 32-bit pixels), then
// builds three mip levels as the people sheets do.
#include "readers/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Image image;
  if (decodeBmp(data, size, image)) buildMipChain(image, 3);
  return 0;
}
