// The level drawn through the real device: its own texture, lit by the one
// light, at the camera's view.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/camera.h"
#include "render/level_draw.h"
#include "render/mesh_draw.h"
#include "render/scene.h"
#include "tests/gl/gl_fixture.h"
#include "world/level.h"

namespace {

// A 2 by 2 24-bit BMP of one colour.
void writeSolidBmp(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t bmp[70] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24};
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) {
      uint8_t* p = bmp + 54 + row * 8 + col * 3;  // rows padded to 8 bytes
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bmp, 1, sizeof bmp, f);
  std::fclose(f);
}

// A wall in the plane z = 0 facing -z, wound clockwise as seen from -z, with
// its normal and texture coordinates; file units (the level is read at scale 7).
constexpr const char* WALL_X = R"(xof 0303txt 0032
Mesh wall {
  4;
  -0.5; -0.5; 0.0;,
  -0.5; 0.5; 0.0;,
  0.5; 0.5; 0.0;,
  0.5; -0.5; 0.0;;
  1;
  4; 0, 1, 2, 3;;
  MeshNormals {
    1;
    0.0; 0.0; -1.0;;
    1;
    4; 0, 0, 0, 0;;
  }
  MeshTextureCoords {
    4;
    0.0; 1.0;,
    0.0; 0.0;,
    1.0; 0.0;,
    1.0; 1.0;;
  }
  MeshMaterialList {
    1;
    1;
    0;;
    Material {
      1.0; 1.0; 1.0; 1.0;;
      0.0;
      0.0; 0.0; 0.0;;
      0.0; 0.0; 0.0;;
      TextureFilename { "wall.bmp"; }
    }
  }
}
)";

TEST_F(GlDeviceTest, LevelIsDrawnTexturedAndLitFromTheCamera) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("km_level_pixel_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  writeSolidBmp((dir / "wall.bmp").string(), 200, 100, 50);
  {
    FILE* f = std::fopen((dir / "wall.x").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(WALL_X, f);
    std::fclose(f);
  }
  ASSERT_EQ(loadDrawnLevel((dir / "wall.x").c_str(), 0, 7.0f), 1);
  ASSERT_NE(levelDrawTable.slots[0].textures[0], 0);

  camera = Camera{{0.0f, 0.0f, -5.0f}, 0.0f, 0.0f, 0.0f};
  setCameraMatrices();
  gfx->setRenderState(RS_LIGHTING, 1);
  drawLevel(0);

  // Texture times (ambient 160/255 + n . -d) for n = (0, 0, -1) and the light
  // travelling along (6, -10, 2): 2 / sqrt(140) of direct light.
  const double light = 160.0 / 255.0 + 2.0 / std::sqrt(140.0);
  const uint32_t expected = 0xFF000000u | uint32_t(std::lround(200 * light)) << 16 |
                            uint32_t(std::lround(100 * light)) << 8 | uint32_t(std::lround(50 * light));
  EXPECT_TRUE(colorNear(pixel(400, 300), expected, 2));
  // The wall spans 7 units at 5 ahead: well inside the window, the corners stay night.
  EXPECT_EQ(pixel(5, 5), NIGHT);

  unloadDrawnLevel(0);
  std::filesystem::remove_all(dir);
}

}  // namespace
