// F12 on the generated town: once the crowd is frozen nobody walks. Their
// controls stay cleared, and two seconds after the freeze the people who were
// there have come to rest (under 0.01 per frame; ground friction takes the
// fastest walkers below that in about a second and a half), but for the few
// still falling from the deck or pushed by newcomers; without the freeze the
// crowd moves on.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/data_files.h"
#include "readers/mesh_data.h"
#include "shell/frame.h"
#include "shell_fixture.h"
#include "world/level.h"

namespace {

class CrowdFreeze : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    MeshData mesh;
    const std::string path = std::string(KM_RUN_DIR) + "/" + LEVEL_FILE;
    ASSERT_TRUE(loadXFile(path.c_str(), mesh) && scaleLevelMesh(mesh, LEVEL_SCALE) && buildLevel(mesh, 0)) << path;
  }
  void TearDown() override { clearLevel(0); }

  void frame(uint8_t key = 0) {
    std::memset(script().keys, 0, sizeof script().keys);
    if (key) scriptedSetKey(key, 1);
    runFrame();
  }
  // Feet positions of the people (not the player), by slot; NaN where free.
  std::vector<Vec3> people() {
    std::vector<Vec3> out(ACTOR_SLOTS, Vec3{NAN, NAN, NAN});
    for (int i = 0; i < ACTOR_SLOTS; ++i)
      if (actorTable.slots[i].kind != 0 && i != gameState.playerActor) out[i] = actorTable.slots[i].pos;
    return out;
  }
  // Each slot's horizontal step from a to b; -1 where it is not in both.
  static std::vector<float> steps(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    std::vector<float> out(ACTOR_SLOTS, -1.0f);
    for (int i = 0; i < ACTOR_SLOTS; ++i)
      if (!std::isnan(a[i].x) && !std::isnan(b[i].x)) out[i] = std::hypot(b[i].x - a[i].x, b[i].z - a[i].z);
    return out;
  }
  // The largest horizontal step of anyone present in both.
  static float largestStep(const std::vector<Vec3>& a, const std::vector<Vec3>& b, int* compared) {
    float largest = 0;
    *compared = 0;
    for (int i = 0; i < ACTOR_SLOTS; ++i) {
      if (std::isnan(a[i].x) || std::isnan(b[i].x)) continue;
      ++*compared;
      largest = std::fmax(largest, std::hypot(b[i].x - a[i].x, b[i].z - a[i].z));
    }
    return largest;
  }
};

TEST_F(CrowdFreeze, AfterF12NobodyWalks) {
  seedRandom(5);
  frame(VK_RETURN);
  for (int f = 0; f < 200; ++f) frame();  // the crowd gets going
  const std::vector<Vec3> walking = people();
  frame();
  const std::vector<float> before = steps(walking, people());
  frame(VK_F12);
  ASSERT_EQ(gameState.crowdFrozen, 1);
  const std::vector<Vec3> atFreeze = people();
  for (int f = 0; f < 40; ++f) {
    frame();
    for (int i = 0; i < ACTOR_SLOTS; ++i) {
      if (!std::isnan(atFreeze[i].x)) {
        ASSERT_EQ(actorTable.slots[i].controls, 0) << "slot " << i;
      }
    }
  }
  const std::vector<Vec3> rested = people();
  frame();
  const std::vector<float> after = steps(rested, people());
  int present = 0, resting = 0;
  float moving = 0, movingBefore = 0;
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    if (std::isnan(atFreeze[i].x) || after[i] < 0) continue;
    ++present;
    resting += after[i] < 0.01f;
    moving += after[i];
    movingBefore += before[i] > 0 ? before[i] : 0;
  }
  EXPECT_GT(present, 380);
  EXPECT_GE(resting, present * 95 / 100) << resting << " of " << present << " at rest";
  EXPECT_LT(moving, movingBefore * 0.05f) << "all steps after " << moving << ", before " << movingBefore;
}

TEST_F(CrowdFreeze, WithoutTheFreezeTheCrowdWalksOn) {
  seedRandom(5);
  frame(VK_RETURN);
  for (int f = 0; f < 221; ++f) frame();
  const std::vector<Vec3> before = people();
  for (int f = 0; f < 20; ++f) frame();
  int compared = 0;
  EXPECT_GT(largestStep(before, people(), &compared), 0.5f);
}

}  // namespace
