// A cut-out figure through the real device, on a test sheet whose four
// pictures differ and whose pictures carry a white stripe at their left edge:
// the front is seen from where the figure faces, the back from behind, the
// stripe on the viewer's right from either side, and nothing edge-on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actors/actor.h"
#include "base/camera.h"
#include "render/people_draw.h"
#include "render/scene.h"
#include "tests/gl/gl_fixture.h"

namespace {

constexpr uint32_t FRONT_TOP = 0xFFC02020u;
constexpr uint32_t BACK_TOP = 0xFF20C020u;
constexpr uint32_t FRONT_BOTTOM = 0xFF2020C0u;
constexpr uint32_t BACK_BOTTOM = 0xFFC0C020u;
constexpr uint32_t STRIPE = 0xFFFFFFFFu;
constexpr int SHEET = 64;

// The 2 by 2 sheet: front views left, back views right, rows top and bottom;
// the left quarter of every picture is the stripe.
TextureId makeTestSheet() {
  Image image;
  image.levels.resize(1);
  ImageLevel& level = image.levels[0];
  level.width = level.height = SHEET;
  level.argb.resize(SHEET * SHEET);
  const int half = SHEET / 2;
  for (int y = 0; y < SHEET; ++y)
    for (int x = 0; x < SHEET; ++x) {
      const bool back = x >= half, bottom = y >= half;
      uint32_t c = back ? (bottom ? BACK_BOTTOM : BACK_TOP) : (bottom ? FRONT_BOTTOM : FRONT_TOP);
      if (x % half < half / 4) c = STRIPE;
      level.argb[y * SHEET + x] = c;
    }
  return gfx->createTexture(image, 1);
}

struct ViewCase {
  const char* name;
  int32_t kind;
  Camera camera;
  uint32_t picture;  // what the middle of the figure shows; NIGHT for nothing
};
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

const float PI = 3.1415927f;

// The figure stands at the origin facing +z; every camera is 3 away at the
// height of its middle. At that distance it spans about 130 pixels either
// side of the window's centre.
const ViewCase VIEW_CASES[] = {
    {"FrontFromWhereItFaces", 1, {{0, 1, 3}, PI, 0, 0}, FRONT_TOP},
    {"BackFromBehind", 1, {{0, 1, -3}, 0, 0, 0}, BACK_TOP},
    {"BottomRowFront", 2, {{0, 1, 3}, PI, 0, 0}, FRONT_BOTTOM},
    {"BottomRowBack", 2, {{0, 1, -3}, 0, 0, 0}, BACK_BOTTOM},
    {"NothingEdgeOnFromTheRight", 1, {{3, 1, 0}, -PI / 2, 0, 0}, NIGHT},
    {"NothingEdgeOnFromTheLeft", 1, {{-3, 1, 0}, PI / 2, 0, 0}, NIGHT},
};

class PeoplePixels : public GlDeviceTest, public ::testing::WithParamInterface<ViewCase> {
 protected:
  void TearDown() override {
    std::memset(&actorTable, 0, sizeof actorTable);
    std::memset(&textureTable, 0, sizeof textureTable);
    GlDeviceTest::TearDown();
  }
};

TEST_P(PeoplePixels, Case) {
  const ViewCase& c = GetParam();
  textureTable.slots[TEX_PASSERBY1] = makeTestSheet();
  ASSERT_NE(textureTable.slots[TEX_PASSERBY1], 0);
  std::memset(&actorTable, 0, sizeof actorTable);
  Actor& a = actorTable.slots[0];
  a.kind = c.kind;
  a.pos = {0, 0, 0};
  a.yaw = 0;

  camera = c.camera;
  setCameraMatrices();
  gfx->setRenderState(RS_LIGHTING, 0);
  drawPeople();

  if (c.picture == NIGHT) {
    for (uint32_t p : pixels(250, 150, 300, 300)) ASSERT_EQ(p, NIGHT);
    return;
  }
  // The picture fills the middle; its left-edge stripe is on the viewer's
  // right (the figure's right edge is near x = 530 on screen), and the
  // viewer's left shows the picture itself.
  EXPECT_TRUE(colorNear(pixel(400, 300), c.picture, 4));
  EXPECT_TRUE(colorNear(pixel(300, 300), c.picture, 4));
  EXPECT_TRUE(colorNear(pixel(510, 300), STRIPE, 4));
  EXPECT_TRUE(colorNear(pixel(290, 300), c.picture, 4));
  // Outside the figure: the night.
  EXPECT_EQ(pixel(230, 300), NIGHT);
  EXPECT_EQ(pixel(570, 300), NIGHT);
  EXPECT_EQ(pixel(400, 140), NIGHT);
  EXPECT_EQ(pixel(400, 460), NIGHT);
}

INSTANTIATE_TEST_SUITE_P(Gl, PeoplePixels, ::testing::ValuesIn(VIEW_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
