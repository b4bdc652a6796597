// The table digests behind the golden replays: every byte of every field of
// every digested table counts and no padding byte does, the game's state is
// in the list and what is not game state stays out of it.
#include "base/digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "base/random.h"
#include "render/level_draw.h"
#include "render/resources.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "world/level.h"

namespace {

// The test links what the program links: the frame loop and start-up pull in
// every source file the game uses, and with it every table registered there.
[[maybe_unused]] void (*const LINK_THE_GAME[])() = {runFrame, shutDown};
[[maybe_unused]] int (*const LINK_START_UP)() = startUp;

// A small table with padding after a byte and after a half-word, digested
// like the game's, so the padding tests never depend on how a game record
// happens to be laid out.
struct PaddedRecord {
  uint8_t flag;
  uint32_t count;
  uint16_t bits;
  float value;
};
struct PaddedTable {
  PaddedRecord slots[3];
};
PaddedTable paddedTable = {{{1, 2, 3, 4.0f}, {5, 6, 7, 8.0f}, {9, 10, 11, 12.0f}}};

void digestPaddedTable(Digest& d, const PaddedTable& t) {
  for (const PaddedRecord& r : t.slots) {
    digestAdd(d, r.flag);
    digestAdd(d, r.count);
    digestAdd(d, r.bits);
    digestAdd(d, r.value);
  }
}
const DigestedTable paddedTableDigested("testPaddedTable", paddedTable, digestPaddedTable);

TEST(DigestTest, TheListIsSortedByNameWithEachNameOnce) {
  ASSERT_NE(firstDigestedTable(), nullptr);
  for (const DigestedTable* t = firstDigestedTable(); t->next; t = t->next)
    EXPECT_LT(std::strcmp(t->name, t->next->name), 0) << t->name << " before " << t->next->name;
}

TEST(DigestTest, EachTableIsDigestedFromTheRecordItIsGiven) {
  // A digest function that read its global instead of its argument would
  // make every copy digest alike.
  for (const DigestedTable* t = firstDigestedTable(); t; t = t->next) {
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(t->data), static_cast<const uint8_t*>(t->data) + t->size);
    EXPECT_EQ(digestTableCopy(*t, copy.data()), digestTable(*t)) << t->name;
    copy[0] ^= 0x01;
    EXPECT_NE(digestTableCopy(*t, copy.data()), digestTable(*t)) << t->name;
  }
}

#if defined(__has_builtin)
#if __has_builtin(__builtin_clear_padding)
// Only a compiler that can name a record's padding bytes can tell a field left
// out of a digest function from padding; the test is built where it can.

// Bytes checked at each end of a table: whole slots of any record, quick
// enough for the sanitizer build.
constexpr size_t CHECKED_END_BYTES = 4096;

bool byteChecked(size_t i, size_t size) { return i < CHECKED_END_BYTES || i + CHECKED_END_BYTES >= size; }

// 1 for each byte of a field, 0 for each padding byte.
std::vector<uint8_t> fieldMask(const DigestedTable& t) {
  std::vector<uint8_t> mask(t.size, 0xFF);
  t.clearPadding(mask.data());
  for (uint8_t& m : mask) m = m ? 1 : 0;
  return mask;
}

TEST(DigestTest, EveryByteOfEveryFieldCounts) {
  for (const DigestedTable* t = firstDigestedTable(); t; t = t->next) {
    ASSERT_NE(t->clearPadding, nullptr) << t->name;
    std::vector<uint8_t> mask = fieldMask(*t);
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(t->data), static_cast<const uint8_t*>(t->data) + t->size);
    uint64_t before = digestTableCopy(*t, copy.data());
    std::string missed;
    int missedCount = 0;
    for (size_t i = 0; i < t->size; i++) {
      if (!mask[i] || !byteChecked(i, t->size)) continue;
      copy[i] ^= 0xA5;
      if (digestTableCopy(*t, copy.data()) == before && ++missedCount <= 8) missed += " " + std::to_string(i);
      copy[i] ^= 0xA5;
    }
    EXPECT_EQ(missedCount, 0) << t->name << ": bytes at offsets" << missed
                              << " (and more) are not digested; digest every field";
  }
}

TEST(DigestTest, PaddingNeverCounts) {
  size_t padded = 0;
  for (const DigestedTable* t = firstDigestedTable(); t; t = t->next) {
    std::vector<uint8_t> mask = fieldMask(*t);
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(t->data), static_cast<const uint8_t*>(t->data) + t->size);
    uint64_t before = digestTableCopy(*t, copy.data());
    for (size_t i = 0; i < t->size; i++)
      if (!mask[i]) {
        copy[i] ^= 0x5A;
        padded++;
      }
    EXPECT_EQ(digestTableCopy(*t, copy.data()), before) << t->name << " digests its padding bytes";
  }
  // At least the padding of the small table above was flipped.
  EXPECT_GE(padded, 3 * (sizeof(PaddedRecord) - 11));
}
#endif
#endif

class DigestScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&camera, 0, sizeof camera);
    seedRandom(5);
  }
};

TEST_F(DigestScopeTest, TheGameStateTheCameraTheGeneratorAndTheActorsAreDigested) {
  for (const char* name : {"gameState", "random", "camera", "actorTable", "actorKindTable"})
    EXPECT_NE(findDigestedTable(name), nullptr) << name;

  struct Change {
    const char* what;
    void (*apply)();
  };
  const Change CHANGES[] = {
      {"a key held now", [] { gameState.keysNow[0x57] = 0x80; }},
      {"a key held the frame before", [] { gameState.keysBefore[0x57] = 0x80; }},
      {"the frame counter", [] { gameState.frameCounter++; }},
      {"one random draw", [] { [[maybe_unused]] int32_t draw = rnd(); }},
      {"the camera's roll", [] { camera.roll = 0.5f; }},
      {"an actor's control bits", [] { actorTable.slots[ACTOR_SLOTS - 1].controls ^= CTRL_JUMP; }},
  };
  for (const Change& c : CHANGES) {
    SetUp();
    uint64_t before = digestAllTables();
    c.apply();
    EXPECT_NE(digestAllTables(), before) << c.what;
  }
}

TEST_F(DigestScopeTest, FramePacingResourceHandlesAndTheLevelAreLeftOut) {
  for (const char* name : {"frameClock", "textureTable", "meshTable", "hudFont", "levelTable", "levelDrawTable"})
    EXPECT_EQ(findDigestedTable(name), nullptr) << name;
  uint64_t before = digestAllTables();
  frameClock.lastFrameTime += 17;
  frameClock.fps = 3;
  textureTable.slots[1] = 7;
  hudFont = 3;
  meshTable.materialCounts[0] += 2;
  levelTable.slots[0].triangleCount += 1;
  levelDrawTable.slots[0].materialCount += 1;
  EXPECT_EQ(digestAllTables(), before);
  levelTable.slots[0].triangleCount -= 1;
  levelDrawTable.slots[0].materialCount -= 1;
}

}  // namespace
