// Thrown items drawn as their kind's mesh, in slot order.
#include "render/thrown_draw.h"

#include "effects/thrown_items.h"
#include "gfx/matrix.h"
#include "render_fixture.h"

namespace {

class ThrownDrawTest : public RenderTest {
 protected:
  // Gives both kinds a one-material mesh and a texture id of their own, so each item shows up as
  // three calls that name its kind. The log is cleared last to leave out the setup's own calls.
  void SetUp() override {
    RenderTest::SetUp();
    // All zeros means that every slot is free.
    std::memset(&thrownItemTable, 0, sizeof thrownItemTable);
    bombMesh = meshTable.meshes[MESH_W_C4] = makeTestMesh(1);
    meshTable.materialCounts[MESH_W_C4] = 1;
    presentMesh = meshTable.meshes[MESH_W_PRE] = makeTestMesh(1);
    meshTable.materialCounts[MESH_W_PRE] = 1;
    textureTable.slots[TEX_W_C4] = 31;
    textureTable.slots[TEX_W_PRE] = 32;
    log().clearCalls();
  }
  void TearDown() override {
    std::memset(&thrownItemTable, 0, sizeof thrownItemTable);
    RenderTest::TearDown();
  }
  MeshId bombMesh = 0, presentMesh = 0;
};

TEST_F(ThrownDrawTest, LiveSlotsInOrderEachWithItsKindsTextureAndMesh) {
  // The present sits in slot 0 and the bomb in slot 2, with a free slot between them. The
  // present's velocity is not zero, so the checks below would notice if it tilted the mesh.
  thrownItemTable.slots[0] = {{1, 2, 3}, {0.3f, 0.1f, 0}, 1.5707963f, THROWN_PRESENT, 12};
  thrownItemTable.slots[2] = {{-4, 0, 8}, {0, 0, 0}, 0.0f, THROWN_BOMB, 30};
  drawThrownItems();
  const std::string p = std::to_string(presentMesh), b = std::to_string(bombMesh);
  EXPECT_EQ(describeCalls(calls()), (std::vector<std::string>{
                                        "transform 256",
                                        "texture 32",
                                        "subset " + p + ".0 tex 32",
                                        "transform 256",
                                        "texture 31",
                                        "subset " + b + ".0 tex 31",
                                    }));
  std::vector<const GfxCall*> transforms = callsOfKind(calls(), CALL_SET_TRANSFORM);
  float out[4];
  // The present: scaled by 0.2, turned a quarter toward +x, upright whatever its flight.
  transformPoint(transforms.at(0)->matrix, 0, 0, 1, out);
  // The point (0, 0, 1) shrinks to length 0.2 and turns onto +x, which gives (1 + 0.2, 2, 3).
  EXPECT_NEAR(out[0], 1.2f, 1e-5f);
  EXPECT_NEAR(out[1], 2.0f, 1e-5f);
  EXPECT_NEAR(out[2], 3.0f, 1e-5f);
  transformPoint(transforms.at(0)->matrix, 0, 1, 0, out);
  // The mesh's up axis stays vertical: 2 + 0.2.
  EXPECT_NEAR(out[1], 2.2f, 1e-5f);
  // The bomb: unturned at its own place.
  transformPoint(transforms.at(1)->matrix, 0, 0, 1, out);
  EXPECT_NEAR(out[0], -4.0f, 1e-5f);
  // Unturned, the same point stays on +z: 8 + 0.2.
  EXPECT_NEAR(out[2], 8.2f, 1e-5f);
}

TEST_F(ThrownDrawTest, NothingLiveDrawsNothing) {
  thrownItemTable.slots[1].pos = {5, 5, 5};  // stale, free
  drawThrownItems();
  // Even a lone texture or transform call would fail this.
  EXPECT_TRUE(calls().empty());
}

}  // namespace
