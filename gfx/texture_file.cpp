// createTextureFromFile: the file readers and the device's upload joined, so a
// texture table entry is one call. The device gets exactly the levels asked
// for: a DDS's own levels first, the rest filtered down from them.
#include "gfx/device.h"

TextureId createTextureFromFile(const char* path, uint32_t mipLevels) {
  if (!gfx || !gfx->createTexture) return 0;
  Image image;
  if (!loadImageFile(path, image)) return 0;
  buildMipChain(image, mipLevels);
  return gfx->createTexture(image, mipLevels);
}
