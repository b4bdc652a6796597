// The generated town through the real device at the player's eye on its paved
// squares: every pixel whose view ray meets the ground inside a square shows
// the paving, never the asphalt. The level's pictures are swapped for solid
// marker colours so that one texel of asphalt anywhere on the paving shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/camera.h"
#include "readers/mesh_data.h"
#include "render/level_draw.h"
#include "render/mesh_draw.h"
#include "render/scene.h"
#include "tests/gl/gl_fixture.h"
#include "world/level.h"
#include "world/vector.h"

namespace {

namespace fs = std::filesystem;

// A 2 by 2 24-bit BMP of one colour.
void writeSolidBmp(const fs::path& path, uint8_t r, uint8_t g, uint8_t b) {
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

struct Square {
  float x0, x1, z0, z1;
};
// The paved squares of the generated town (world units): the market round the
// gathering point and the park at the drop point.
constexpr Square MARKET{-9.0f, 9.0f, -42.0f, -9.0f};
constexpr Square PARK{48.0f, 78.0f, -72.0f, -44.0f};

struct View {
  const char* name;
  Square square;
  Vec3 eye;  // the player's eye, 1.9 above the paving
  float yaw, pitch;
};
const View VIEWS[] = {
    {"market looking north", MARKET, {0.5f, 1.9f, -41.0f}, 0.0f, -0.15f},
    {"market looking south", MARKET, {-0.5f, 1.9f, -10.0f}, 3.1415927f, -0.1f},
    {"market across", MARKET, {-8.0f, 1.9f, -26.0f}, 1.5707964f, -0.2f},
    {"park from the drop point", PARK, {63.0f, 1.9f, -59.0f}, 5.1661735f, -0.15f},
};

bool isAsphaltMarker(uint32_t p) {
  int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return r > 60 && b > 60 && g < 30;
}

// Where the ray through pixel (px, py) (y down) meets the ground, inside
// `s` by `margin` units and within `reach` of the eye.
bool rayMeetsSquare(const View& v, int px, int py, float margin, float reach) {
  const float t = std::tan(1.3089967f / 2);  // the game's 75-degree field of view, 4:3
  float nx = (2.0f * (static_cast<float>(px) + 0.5f) / 800.0f - 1.0f) * t * (4.0f / 3.0f);
  float ny = (1.0f - 2.0f * (static_cast<float>(py) + 0.5f) / 600.0f) * t;
  Vec3 d{nx, ny, 1.0f};
  rotateRollPitchYaw(d, 0.0f, v.pitch, v.yaw);
  if (d.y >= -1e-4f) return false;
  float k = -v.eye.y / d.y;
  float x = v.eye.x + d.x * k, z = v.eye.z + d.z * k;
  if (std::hypot(x - v.eye.x, z - v.eye.z) > reach) return false;
  return x > v.square.x0 + margin && x < v.square.x1 - margin && z > v.square.z0 + margin && z < v.square.z1 - margin;
}

TEST_F(GlDeviceTest, PavedSquaresShowNoAsphaltAtThePlayersEye) {
  const fs::path level = fs::path(KM_RUN_DIR) / "datlib/map/kmr_vob_map0.x";
  ASSERT_TRUE(fs::exists(level)) << level;
  const fs::path dir = fs::temp_directory_path() / ("km_paving_pixel_" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(level, dir / "kmr_vob_map0.x", fs::copy_options::overwrite_existing);
  // Every picture the level names, as a solid colour: asphalt magenta, paving green, the rest grey.
  MeshData mesh;
  ASSERT_EQ(loadXFile(level.c_str(), mesh), 1);
  bool sawAsphalt = false, sawPaving = false;
  for (const MeshMaterial& m : mesh.materials) {
    if (m.textureFile == "asphalt.bmp")
      writeSolidBmp(dir / m.textureFile, 255, 0, 255), sawAsphalt = true;
    else if (m.textureFile == "paving.bmp")
      writeSolidBmp(dir / m.textureFile, 0, 255, 0), sawPaving = true;
    else
      writeSolidBmp(dir / m.textureFile, 128, 128, 128);
  }
  ASSERT_TRUE(sawAsphalt && sawPaving);
  ASSERT_EQ(loadDrawnLevel((dir / "kmr_vob_map0.x").c_str(), 0, 7.0f), 1);

  for (const View& v : VIEWS) {
    gfx->clear(NIGHT, 1.0f);
    camera = Camera{v.eye, v.yaw, v.pitch, 0.0f};
    setCameraMatrices();
    gfx->setRenderState(RS_LIGHTING, 1);
    drawLevel(0);
    std::vector<uint32_t> shot = pixels(0, 0, 800, 600);
    std::vector<uint8_t> meets(static_cast<size_t>(800) * 600);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) meets[static_cast<size_t>(y) * 800 + x] = rayMeetsSquare(v, x, y, 0.25f, 60.0f);
    long paving = 0, asphalt = 0;
    int firstX = -1, firstY = -1;
    for (int y = 1; y < 599; ++y)
      for (int x = 1; x < 799; ++x) {
        // Far off the rays of neighbouring pixels lie over a unit apart, so the pixels round it must meet the
        // square too: the square's own edge is never counted.
        bool inside = true;
        for (int dy = -1; dy <= 1 && inside; ++dy)
          for (int dx = -1; dx <= 1 && inside; ++dx) inside = meets[static_cast<size_t>(y + dy) * 800 + x + dx];
        if (!inside) continue;
        ++paving;
        if (!isAsphaltMarker(shot[static_cast<size_t>(y) * 800 + x])) continue;
        if (asphalt++ == 0) firstX = x, firstY = y;
      }
    // The view has a good stretch of its square in it, and none of it shows asphalt.
    EXPECT_GT(paving, 40000) << v.name;
    EXPECT_EQ(asphalt, 0) << v.name << ": first at pixel (" << firstX << ", " << firstY << ") of " << paving;
  }
  unloadDrawnLevel(0);
  fs::remove_all(dir);
}

}  // namespace
