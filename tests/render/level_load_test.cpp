/*
 * Loads levels into slot 0, from meshes built in memory and from floor.x on disk, and checks what
 * lands in the triangle table, the draw table and the device. Both tables are global, so the
 * fixture empties the slot before and after each test. The recording device counts the meshes and
 * textures still alive, which shows whether a refused load or an unload left something behind.
 * Some tests point gfx at a copy of that device with createMesh replaced, to read the uploaded
 * vertices or to force a failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gfx/recording_device.h"
#include "render/level_draw.h"
#include "tests/world/world_fixtures.h"

namespace {

const std::string DATA = std::string(KM_TEST_DATA) + "/world/";

class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A level left in the slot would make the next load into it return 0.
    unloadDrawnLevel(0);
    gfx = recordingDevice();
  }
  // Runs even when an ASSERT has left the test early, so a half-finished test still gives its slot
  // back.
  void TearDown() override { unloadDrawnLevel(0); }
};

// A path to the same file padded with "./" to the given length.
std::string paddedPath(const std::string& file, size_t length) {
  std::string dir = file.substr(0, file.rfind('/') + 1), name = file.substr(file.rfind('/') + 1);
  std::string padding;
  while (dir.size() + padding.size() + name.size() + 2 <= length) padding += "./";
  if (dir.size() + padding.size() + name.size() < length) padding = "/" + padding;  // "//" is still the folder
  return dir + padding + name;
}

TEST_F(LevelTest, ScaleAppliesToTheTriangleTableAndTheRenderMesh) {
  static std::vector<MeshVertex> uploaded;
  static GfxDevice capture;
  // createMesh is a plain function pointer, so the replacement lambda cannot capture. The vertices
  // and the real function have to be statics it can reach.
  static MeshId (*recordingCreate)(const MeshData&);
  capture = *gfx;
  recordingCreate = gfx->createMesh;
  capture.createMesh = [](const MeshData& m) {
    uploaded = m.vertices;
    return recordingCreate(m);
  };
  // The static vector keeps its contents when the test is repeated in one run.
  uploaded.clear();
  // gfx still points at this copy when TearDown unloads, after the test body has returned, so the
  // copy must be static too.
  gfx = &capture;
  MeshData mesh = meshFromTriangles({{{1, 2, 3}, {0, 0, 1}, {1, 0, 0}}});
  ASSERT_EQ(loadDrawnLevelMesh(mesh, "", 0, 7.0f), 1);
  const Level& level = levelTable.slots[0];
  const LevelDraw& draw = levelDrawTable.slots[0];
  EXPECT_EQ(level.triangles[0].p0.x, 7.0f);
  EXPECT_EQ(level.triangles[0].p0.y, 14.0f);
  EXPECT_EQ(level.triangles[0].p0.z, 21.0f);
  EXPECT_EQ(level.triangles[0].p1.z, 7.0f);
  ASSERT_EQ(uploaded.size(), 3u);
  EXPECT_EQ(uploaded[0].x, 7.0f);
  EXPECT_EQ(uploaded[0].y, 14.0f);
  EXPECT_EQ(uploaded[0].z, 21.0f);
  // A scaled normal would read 7 here.
  EXPECT_EQ(uploaded[0].ny, 1.0f);  // normals are not scaled
  EXPECT_NE(draw.mesh, 0);
  EXPECT_EQ(level.loaded, 1);
  EXPECT_EQ(level.origin.x, 0.0f);
  // The copy shares its other functions with the recording device, so releasing the mesh through
  // it brings the same log back to 0.
  unloadDrawnLevel(0);
  EXPECT_EQ(recordingLog().meshCount, 0u);
}

TEST_F(LevelTest, NineMaterialsKeepTheFirstEightWithTheirTextures) {
  std::vector<Triangle> tris(9, Triangle{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
  MeshData mesh = meshFromTriangles(tris, 9);
  for (int i = 0; i < 9; ++i) mesh.materials[i].textureFile = "floor.bmp";
  mesh.materials[2].textureFile = "";             // no texture
  mesh.materials[5].textureFile = "missing.bmp";  // fails to load
  ASSERT_EQ(loadDrawnLevelMesh(mesh, DATA.c_str(), 0, 1.0f), 1);
  const Level& level = levelTable.slots[0];
  const LevelDraw& draw = levelDrawTable.slots[0];
  EXPECT_EQ(draw.materialCount, 8u);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    if (i == 2 || i == 5) {
      EXPECT_EQ(draw.textures[i], 0);
    } else {
      EXPECT_NE(draw.textures[i], 0);
    }
  }
  // Eight kept materials less numbers 2 and 5 make 6; a texture for the ninth would make 7.
  EXPECT_EQ(recordingLog().textureCount, 6u);  // the ninth material's texture was never made
  unloadDrawnLevel(0);
  EXPECT_EQ(recordingLog().textureCount, 0u);
  EXPECT_EQ(recordingLog().meshCount, 0u);
  // The references name the global slots, so they show the state after the unload.
  EXPECT_EQ(draw.materialCount, 0u);
  EXPECT_EQ(level.loaded, 0);
}

TEST_F(LevelTest, TextureNamesAreJoinedToTheFolderAndOnlyReadAsPictures) {
  struct Case {
    const char* name;
    const char* texture;
    bool loads;
  } cases[] = {
      {"next to the mesh", "floor.bmp", true},
      {"climbing out and back in", "../world/floor.bmp", true},
      {"absolute name stays below the folder", "/etc/hostname", false},
      {"a file that is no picture", "floor.x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshData mesh = meshFromTriangles({{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}});
    mesh.materials[0].textureFile = c.texture;
    // A texture that does not load costs only its own entry: the level still loads and the entry
    // stays 0.
    ASSERT_EQ(loadDrawnLevelMesh(mesh, DATA.c_str(), 0, 1.0f), 1);
    EXPECT_EQ(levelDrawTable.slots[0].textures[0] != 0, c.loads);
    // Without this the next case would be refused because the slot is taken.
    unloadDrawnLevel(0);
  }
}

TEST_F(LevelTest, SecondLoadIsRefusedAndLeavesTheFirstIntact) {
  MeshData floor = meshFromTriangles({{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}});
  ASSERT_EQ(loadDrawnLevelMesh(floor, "", 0, 1.0f), 1);
  const Level& level = levelTable.slots[0];
  const LevelDraw& draw = levelDrawTable.slots[0];
  // Copied by value, since draw shows whatever the slot holds later.
  MeshId first = draw.mesh;
  // Two triangles starting at 5 differ from the floor in both count and first corner, so any
  // overwriting shows below.
  MeshData other = meshFromTriangles({{{5, 5, 5}, {5, 5, 6}, {6, 5, 5}}, {{1, 1, 1}, {1, 2, 1}, {2, 1, 1}}});
  EXPECT_EQ(loadDrawnLevelMesh(other, "", 0, 1.0f), 0);
  EXPECT_EQ(loadDrawnLevel((DATA + "floor.x").c_str(), 0, 1.0f), 0);
  EXPECT_EQ(draw.mesh, first);
  EXPECT_EQ(level.triangleCount, 1);
  EXPECT_EQ(level.triangles[0].p0.x, 0.0f);
  EXPECT_EQ(recordingLog().meshCount, 1u);
}

TEST_F(LevelTest, RefusedMeshesLeaveTheSlotEmptyWithNothingCreated) {
  const float inf = std::numeric_limits<float>::infinity();
  Triangle floor{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  struct Case {
    const char* name;
    MeshData mesh;
    // The scale matters for the overflow row: 3e38 is a finite float, but 7 times it is past the
    // largest one, about 3.4e38.
    float scale;
  } cases[] = {
      {"more than 1000 faces", meshFromTriangles(std::vector<Triangle>(1001, floor)), 1.0f},
      {"not a number", meshFromTriangles({{{0, std::nanf(""), 0}, {0, 0, 1}, {1, 0, 0}}}), 1.0f},
      {"infinite", meshFromTriangles({{{0, 0, -inf}, {0, 0, 1}, {1, 0, 0}}}), 1.0f},
      {"overflows when scaled", meshFromTriangles({{{3e38f, 0, 0}, {0, 0, 1}, {1, 0, 0}}}), 7.0f},
      {"index past the vertices", meshFromTriangles({floor}), 1.0f},
      {"no faces (the device makes no mesh)", meshFromTriangles({}), 1.0f},
  };
  // One triangle has vertices 0 to 2, so 3 is the first index past them. The 4 is the row's place
  // in the table and must follow if rows are added before it.
  cases[4].mesh.indices[2] = 3;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A texture that can load makes the count of 0 below mean something; without one it would be 0
    // in any case.
    c.mesh.materials[0].textureFile = "floor.bmp";
    EXPECT_EQ(loadDrawnLevelMesh(c.mesh, DATA.c_str(), 0, c.scale), 0);
    const Level& level = levelTable.slots[0];
    const LevelDraw& draw = levelDrawTable.slots[0];
    EXPECT_EQ(level.loaded, 0);
    EXPECT_EQ(draw.mesh, 0);
    EXPECT_EQ(draw.materialCount, 0u);
    EXPECT_EQ(recordingLog().meshCount, 0u);
    EXPECT_EQ(recordingLog().textureCount, 0u);
  }
  // Exactly 1000 faces are taken.
  MeshData full = meshFromTriangles(std::vector<Triangle>(1000, floor));
  // This also shows that the refusals above left the slot usable.
  EXPECT_EQ(loadDrawnLevelMesh(full, "", 0, 1.0f), 1);
  EXPECT_EQ(levelTable.slots[0].triangleCount, 1000);
}

TEST_F(LevelTest, DeviceThatRefusesTheMeshIsAFailedLoad) {
  static GfxDevice refusing;
  refusing = *gfx;
  // Id 0 stands for no mesh.
  refusing.createMesh = [](const MeshData&) { return MeshId{0}; };
  gfx = &refusing;
  MeshData mesh = meshFromTriangles({{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}});
  mesh.materials[0].textureFile = "floor.bmp";
  EXPECT_EQ(loadDrawnLevelMesh(mesh, DATA.c_str(), 0, 1.0f), 0);
  EXPECT_EQ(levelTable.slots[0].loaded, 0);
  // The material names a picture that loads, so no texture may outlive the failed load.
  EXPECT_EQ(recordingLog().textureCount, 0u);
  gfx = recordingDevice();
}

TEST_F(LevelTest, LoadsAFileWithTexturesNextToIt) {
  ASSERT_EQ(loadDrawnLevel((DATA + "floor.x").c_str(), 0, 7.0f), 1);
  const Level& level = levelTable.slots[0];
  const LevelDraw& draw = levelDrawTable.slots[0];
  EXPECT_EQ(level.triangleCount, 2);
  EXPECT_EQ(draw.materialCount, 2u);
  EXPECT_NE(draw.textures[0], 0);  // floor.bmp
  EXPECT_EQ(draw.textures[1], 0);  // missing.bmp
  // The file's corner is (1, 2, 3), scaled by 7.
  EXPECT_EQ(level.triangles[1].p2.x, 7.0f);
  EXPECT_EQ(level.triangles[1].p2.y, 14.0f);
  EXPECT_EQ(level.triangles[1].p2.z, 21.0f);
}

TEST_F(LevelTest, MissingFileAndBadSlotAreFailedLoads) {
  EXPECT_EQ(loadDrawnLevel((DATA + "no_such_level.x").c_str(), 0, 7.0f), 0);
  EXPECT_EQ(loadDrawnLevel((DATA + "floor.x").c_str(), 1, 7.0f), 0);
  EXPECT_EQ(loadDrawnLevel((DATA + "floor.x").c_str(), -1, 7.0f), 0);
  EXPECT_EQ(levelTable.slots[0].loaded, 0);
  EXPECT_EQ(recordingLog().meshCount, 0u);
  unloadDrawnLevel(5);  // ignored
}

TEST_F(LevelTest, PathLengthsAreCheckedNotCut) {
  const std::string file = DATA + "floor.x";
  std::string longest = paddedPath(file, 255), tooLong = paddedPath(file, 256);
  // The lengths are asserted because paddedPath cannot shorten a data folder that is already too
  // long.
  ASSERT_EQ(longest.size(), 255u);
  ASSERT_EQ(tooLong.size(), 256u);
  EXPECT_EQ(loadDrawnLevel(tooLong.c_str(), 0, 1.0f), 0);
  EXPECT_EQ(levelTable.slots[0].loaded, 0);
  // At 255 characters the level loads, but the joined texture path would be
  // longer than 255: the texture stays empty.
  ASSERT_EQ(loadDrawnLevel(longest.c_str(), 0, 1.0f), 1);
  EXPECT_EQ(levelDrawTable.slots[0].textures[0], 0);
  unloadDrawnLevel(0);
  // A folder path that leaves exactly room for "floor.bmp" keeps the texture.
  std::string fits = paddedPath(file, 255 - std::strlen("floor.bmp") + std::strlen("floor.x"));
  ASSERT_EQ(loadDrawnLevel(fits.c_str(), 0, 1.0f), 1);
  EXPECT_NE(levelDrawTable.slots[0].textures[0], 0);
}

}  // namespace
