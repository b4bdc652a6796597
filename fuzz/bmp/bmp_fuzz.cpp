// Feeds arbitrary bytes to the BMP path (our header checks, then stb_image),
// then builds three mip levels as the people sheets do.
#include "readers/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Image image;
  if (decodeBmp(data, size, image)) buildMipChain(image, 3);
  return 0;
}
