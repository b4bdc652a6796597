// The file-to-texture path: a picture file decoded and given to the device
// with the mip levels asked for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "gfx/recording_device.h"
#include "readers/image.h"
#include "tests/readers/image_files.h"

namespace {

std::vector<uint32_t> capturedLevels;  // level widths of the last image the device got
uint32_t capturedMipArgument;
TextureId captureTexture(const Image& image, uint32_t mipLevels) {
  capturedLevels.clear();
  for (const ImageLevel& l : image.levels) capturedLevels.push_back(l.width);
  capturedMipArgument = mipLevels;
  return 7;
}

TEST(TextureFile, LevelsGivenToTheDevice) {
  ScratchDir dir;
  const std::string chain4 = dir.write("bb/chain4.dds", argbChain(4));
  const std::string chain2 = dir.write("bb/chain2.dds", argbChain(2));
  const uint32_t px[4] = {0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233};
  const std::string bmp = dir.write("model/w_mg.bmp", makeBmp({40, 24, 0, {}, false}, px));

  GfxDevice device = *recordingDevice();
  device.createTexture = captureTexture;
  const GfxDevice* saved = gfx;
  gfx = &device;
  struct Case {
    const std::string* path;
    uint32_t mips;
    std::vector<uint32_t> widths;
  } cases[] = {
      {&chain4, 3, {8, 4, 2}},     // the file's own three first levels
      {&chain2, 3, {8, 4, 2}},     // two of the file's, one filtered
      {&chain4, 0, {8, 4, 2, 1}},  // the full chain
      {&bmp, 0, {2, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(createTextureFromFile(c.path->c_str(), c.mips), 7) << *c.path;
    EXPECT_EQ(capturedLevels, c.widths) << *c.path << " asking " << c.mips;
    EXPECT_EQ(capturedMipArgument, c.mips);
  }
  capturedLevels.clear();
  EXPECT_EQ(createTextureFromFile((dir.path / "bb/missing.dds").c_str(), 0), 0);
  EXPECT_TRUE(capturedLevels.empty()) << "no texture for a missing file";
  const std::string junk = dir.write("bb/junk.dds", Bytes(200, 'x'));
  EXPECT_EQ(createTextureFromFile(junk.c_str(), 0), 0);
  gfx = saved;
}

}  // namespace
