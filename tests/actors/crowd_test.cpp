// The crowd's steering, driven by given draws: each case serves the exact
// draws its person takes and checks that all of them, and no more, were
// taken, and which control bits come out.
#include "actors/crowd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "base/game_state.h"
#include "base/random.h"
#include "effects/thrown_items.h"
#include "tests/world/world_fixtures.h"
#include "world/level.h"

namespace {

// Draw values: 0 meets any chance (and picks the left turn), 1 misses every
// chance of 1/2 or less likely (and picks the right turn).
constexpr int32_t HIT = 0;
constexpr int32_t MISS = 1;
constexpr int32_t LEFT = 0;
constexpr int32_t RIGHT = 1;

// The six random switches, none of them taken.
const std::vector<int32_t> NO_SWITCH = {MISS, MISS, MISS, MISS, MISS, MISS};

// Takes head by value, so NO_SWITCH itself stays unchanged. Order matters: draws are served front
// to back, the six switches first and then those of the person's level.
std::vector<int32_t> after(std::vector<int32_t> head, std::initializer_list<int32_t> tail) {
  head.insert(head.end(), tail);
  return head;
}

class CrowdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&actorTable, 0, sizeof actorTable);
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&thrownItemTable, 0, sizeof thrownItemTable);
    clearLevel(0);
    seedRandom(12345);
    gameState.playerActor = 0;
  }
  void TearDown() override {
    serveRandomDraws(nullptr, 0);
    clearLevel(0);
  }

  // Puts one person into slot 1 (slot 0 is the player's, left free).
  Actor& person(float x, float y, float z, float yaw, uint16_t controls) {
    Actor& a = actorTable.slots[1];
    // Resets the slot, so nothing carries over from the previous case of a loop. References
    // returned earlier point to this same slot.
    a = {};
    a.kind = 1;
    a.pos = {x, y, z};
    a.yaw = yaw;
    a.controls = controls;
    return a;
  }

  // Runs the pass on exactly these draws; fails if it takes fewer or more.
  void runWith(const std::vector<int32_t>& draws) {
    // Served draws do not advance the generator, so its state tells the two errors apart: leftover
    // draws mean too few were taken, a changed state means the served ones ran out and the
    // generator was asked.
    const uint32_t state = randomState();
    serveRandomDraws(draws.data(), static_cast<int>(draws.size()));
    updateCrowd();
    EXPECT_EQ(servedDrawsLeft(), 0) << "draws left untaken";
    EXPECT_EQ(randomState(), state) << "more draws taken than served";
    serveRandomDraws(nullptr, 0);
  }
};

struct SwitchCase {
  const char* name;
  int which;  // the one switch that is taken
  uint16_t before, after;
};

TEST_F(CrowdTest, EachRandomSwitchActsAlone) {
  // All six switches draw whatever the bits are, so each case takes nine draws. The stopping cases
  // begin with all three bits set and the starting ones with none, so the single change shows:
  // which = 0 serves 0, 1, 1, 1, 1, 1 and clears only CTRL_FORWARD.
  const uint16_t all = CTRL_FORWARD | CTRL_TURN_LEFT | CTRL_TURN_RIGHT;
  const SwitchCase cases[] = {
      {"stop walking", 0, all, CTRL_TURN_LEFT | CTRL_TURN_RIGHT},
      {"stop turning left", 1, all, CTRL_FORWARD | CTRL_TURN_RIGHT},
      {"stop turning right", 2, all, CTRL_FORWARD | CTRL_TURN_LEFT},
      {"walk", 3, 0, CTRL_FORWARD},
      {"turn left", 4, 0, CTRL_TURN_LEFT},
      {"turn right", 5, 0, CTRL_TURN_RIGHT},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Low level, above the street band, no level: the three probe chances are drawn and missed.
    Actor& a = person(0, 5, 0, 0, c.before);
    std::vector<int32_t> draws = NO_SWITCH;
    draws[c.which] = HIT;
    runWith(after(draws, {MISS, MISS, MISS}));
    EXPECT_EQ(a.controls, c.after);
  }
}

TEST_F(CrowdTest, OtherBitsAndThePlayerAreNeverTouched) {
  const uint16_t unused =
      CTRL_BACK | CTRL_STRAFE_LEFT | CTRL_STRAFE_RIGHT | CTRL_LOOK_UP | CTRL_LOOK_DOWN | CTRL_JUMP | CTRL_FIRE;
  Actor& a = person(0, 5, 0, 0, unused | CTRL_FORWARD);
  Actor& player = actorTable.slots[0];
  player.kind = PLAYER_KIND;
  player.pos = {0, 5, 0};
  // The player walks at the same height, so if the pass handled this slot it would ask for draws
  // beyond the nine served and runWith would fail.
  player.controls = CTRL_FORWARD;
  // Only slot 1's draws are served: the player's slot draws nothing.
  runWith({HIT, MISS, MISS, MISS, MISS, MISS, MISS, MISS, MISS});
  EXPECT_EQ(a.controls, unused);
  EXPECT_EQ(player.controls, CTRL_FORWARD);
}

struct HeadingCase {
  const char* name;
  float yaw;
  int good;
};

TEST_F(CrowdTest, HighLevelKeepsToHeadingsAlongTheAxes) {
  // Twelve degrees are 0.2094 radians, between the yaws 0.2 and 0.21. The same margin around 90
  // degrees to either side takes in 80 but not 76 or 104, and backwards is not accepted. 6.3704 is
  // 365 degrees and counts as 5.
  const HeadingCase cases[] = {
      {"straight ahead", 0.0f, 1},
      {"just inside 12 degrees", 0.2f, 1},
      {"just outside 12 degrees", 0.21f, 0},
      {"80 degrees right", 1.3962634f, 1},
      {"80 degrees left", -1.3962634f, 1},
      {"76 degrees", 1.3264502f, 0},
      {"104 degrees", 1.8151424f, 0},
      {"backwards", 3.1f, 0},
      {"a whole turn and 5 degrees", 6.3704f, 1},
  };
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.good) {
      // Walk on, then stop turning.
      Actor& a = person(3, 14, 3, c.yaw, CTRL_TURN_LEFT | CTRL_TURN_RIGHT);
      runWith(after(NO_SWITCH, {HIT, HIT}));
      EXPECT_EQ(a.controls, CTRL_FORWARD);
      // The whole turn is taken off for the comparison only; the actor's own yaw stays unwrapped.
      EXPECT_EQ(a.yaw, c.yaw);
    } else {
      // Stop walking, then a random turn.
      Actor& a = person(3, 14, 3, c.yaw, CTRL_FORWARD);
      runWith(after(NO_SWITCH, {HIT, HIT, RIGHT}));
      EXPECT_EQ(a.controls, CTRL_TURN_RIGHT);
      EXPECT_EQ(a.yaw, c.yaw);
    }
  }
}

struct DistrictCase {
  const char* name;
  float x, z, yaw;
  std::vector<int32_t> steer;  // the draws after the switches and before the probe chance
  uint16_t after;
};

TEST_F(CrowdTest, MiddleLevelSteersByDistrict) {
  // The courses are 0 in the north, about 1.57 in the east, -1.57 in the west and 3.14 in the
  // south, and a turn takes the shorter way there. At (10, 10) a yaw of 1.5 would walk on in the
  // east, so turning left shows that north wins. Heading 0 turns left in the west but right in the
  // south, which tells the two apart at x = -24.5.
  const DistrictCase cases[] = {
      {"north, on course: walks", 0, 10, 0.3f, {HIT}, CTRL_FORWARD},
      {"north, heading right: turns left", 0, 10, 1.0f, {HIT}, CTRL_TURN_LEFT},
      {"north, heading left: turns right", 0, 10, -1.0f, {HIT}, CTRL_TURN_RIGHT},
      {"north before east: x > 7 as well", 10, 10, 1.5f, {HIT}, CTRL_TURN_LEFT},
      {"east, on course: walks", 10, 0, 1.5f, {HIT}, CTRL_FORWARD},
      {"east, heading 0: turns right", 10, 0, 0.0f, {HIT}, CTRL_TURN_RIGHT},
      {"east, heading back: turns left", 10, 0, 2.5f, {HIT}, CTRL_TURN_LEFT},
      {"east, chance missed", 10, 0, 0.0f, {MISS}, 0},
      {"west, heading 0: turns left", -10, 0, 0.0f, {HIT}, CTRL_TURN_LEFT},
      {"west, on course: walks", -10, 0, -1.5f, {HIT}, CTRL_FORWARD},
      {"south, right of course: turns right", -30, 0, 1.0f, {HIT}, CTRL_TURN_RIGHT},
      {"south, heading 0: turns right", -30, 0, 0.0f, {HIT}, CTRL_TURN_RIGHT},
      {"south, left of course: turns left", -30, 0, -1.0f, {HIT}, CTRL_TURN_LEFT},
      {"south, on course: walks", -30, 0, 3.0f, {HIT}, CTRL_FORWARD},
      {"west edge belongs to the south", -24.5f, 0, 0.0f, {HIT}, CTRL_TURN_RIGHT},
      {"centre square: no steering", 0, 0, 2.0f, {}, 0},
      {"centre edge x = 7: no steering", 7, 7, 2.0f, {}, 0},
  };
  for (const DistrictCase& c : cases) {
    SCOPED_TRACE(c.name);
    Actor& a = person(c.x, 12, c.z, c.yaw, 0);
    std::vector<int32_t> draws = NO_SWITCH;
    draws.insert(draws.end(), c.steer.begin(), c.steer.end());
    draws.push_back(MISS);  // the probe's chance
    runWith(draws);
    EXPECT_EQ(a.controls, c.after);
  }
}

// A wall across +z at z = 3, from below the street to above the deck.
std::vector<Triangle> wallAhead(float z) {
  std::vector<Triangle> t;
  // Wound so that it faces -z, toward a person near the origin looking along +z.
  addQuad(t, {-5.3f, -1, z}, {-5.3f, 20, z}, {5.3f, 20, z}, {5.3f, -1, z});
  return t;
}

TEST_F(CrowdTest, MiddleLevelProbeTwoAhead) {
  // From z = 0.1 the probe reaches 2.1 and crosses the wall at 1.5. The spot lies in the centre
  // square, so no steering draw comes between the switches and the probe's chance.
  ASSERT_TRUE(loadTriangles(wallAhead(1.5f)));
  Actor& a = person(0.1f, 12, 0.1f, 0, CTRL_FORWARD);
  runWith(after(NO_SWITCH, {HIT, RIGHT}));
  EXPECT_EQ(a.controls, CTRL_TURN_RIGHT);
  // Already turning: no random turn is drawn.
  Actor& b = person(0.1f, 12, 0.1f, 0, CTRL_FORWARD | CTRL_TURN_LEFT);
  runWith(after(NO_SWITCH, {HIT}));
  EXPECT_EQ(b.controls, CTRL_TURN_LEFT);
}

struct ProbeCase {
  const char* name;
  float yaw;
  uint16_t before;
  std::vector<int32_t> low;  // draws after the switches
  uint16_t after;
};

TEST_F(CrowdTest, LowLevelProbesAheadAndBehind) {
  const float facing = 0.0f, away = 3.141592f;
  // The chances come in the order 4 ahead, 8 ahead, 3 behind, and a hit ahead puts its own draws
  // right after its chance. A hit at 4 adds the side, unless the person is already turning. A hit
  // at 8 adds the chance to stop, then, if not turning, the half chance to turn and, when that is
  // met, the side. So MISS, HIT, HIT, HIT, LEFT, MISS passes over 4, hits at 8, stops, turns left
  // and passes over 3 behind.
  const ProbeCase cases[] = {
      {"4 ahead hits: stops and turns", facing, CTRL_FORWARD, {HIT, RIGHT, MISS, MISS}, CTRL_TURN_RIGHT},
      {"4 ahead hits while turning: no new turn",
       facing,
       CTRL_FORWARD | CTRL_TURN_LEFT,
       {HIT, MISS, MISS},
       CTRL_TURN_LEFT},
      {"8 ahead hits: stops, then half a chance to turn",
       facing,
       CTRL_FORWARD,
       {MISS, HIT, HIT, HIT, LEFT, MISS},
       CTRL_TURN_LEFT},
      {"8 ahead hits: keeps walking, no turn", facing, CTRL_FORWARD, {MISS, HIT, MISS, MISS, MISS}, CTRL_FORWARD},
      {"8 ahead hits while turning: the half chance is not drawn",
       facing,
       CTRL_TURN_RIGHT,
       {MISS, HIT, HIT, MISS},
       CTRL_TURN_RIGHT},
      {"3 behind hits: steps forward", away, 0, {MISS, MISS, HIT}, CTRL_FORWARD},
      {"probes ahead miss when facing away", away, CTRL_FORWARD, {HIT, HIT, MISS}, CTRL_FORWARD},
      {"behind misses when facing the wall", facing, 0, {MISS, MISS, HIT}, 0},
  };
  // From z = 0.1 the probes ahead end at 4.1 and 8.1; facing away, the one behind ends at about
  // 3.1, just past the wall. One load serves all cases, as person() leaves the level alone.
  ASSERT_TRUE(loadTriangles(wallAhead(3.0f)));
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Actor& a = person(0.1f, 5, 0.1f, c.yaw, c.before);
    std::vector<int32_t> draws = NO_SWITCH;
    draws.insert(draws.end(), c.low.begin(), c.low.end());
    runWith(draws);
    EXPECT_EQ(a.controls, c.after);
  }
}

struct BandCase {
  const char* name;
  float x, z, yaw;
  int present;                // 0 none, 1 flag and present, 2 flag but only a bomb, 3 present without the flag
  std::vector<int32_t> band;  // draws after the three probe chances
  uint16_t after;
};

TEST_F(CrowdTest, StreetBandIsDrawnToTheGatheringPointAndPresents) {
  // The gathering chance comes first; meeting it sets the turn and draws once more for walking.
  // With presentActive set, one present chance follows, and if it is met each present sets a turn
  // and draws for walking. MISS, HIT, HIT thus passes over the point, turns to the present and
  // walks. A bomb adds no draw.
  const BandCase cases[] = {
      {"facing +z south of the point: d = 0 turns right", 0, -10, 0.0f, 0, {HIT, MISS}, CTRL_TURN_RIGHT},
      {"east of the point facing +z: turns left", 5, -16, 0.0f, 0, {HIT, HIT}, CTRL_TURN_LEFT | CTRL_FORWARD},
      {"gathering chance missed", 0, -10, 0.0f, 0, {MISS}, 0},
      {"present to the east: turns right and walks", 0, -10, 0.0f, 1, {MISS, HIT, HIT}, CTRL_TURN_RIGHT | CTRL_FORWARD},
      {"present chance missed", 0, -10, 0.0f, 1, {MISS, MISS}, 0},
      {"flag but only a bomb: nothing turns", 0, -10, 0.0f, 2, {MISS, HIT}, 0},
      {"present without the flag: not drawn", 0, -10, 0.0f, 3, {MISS}, 0},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Items of earlier cases would otherwise stay and add their own turns and draws.
    std::memset(&thrownItemTable, 0, sizeof thrownItemTable);
    gameState.presentActive = c.present == 1 || c.present == 2;
    if (c.present == 1 || c.present == 3) spawnThrownItem({10, 0, -10}, {0, 0, 0}, 0, THROWN_PRESENT);
    if (c.present == 2) spawnThrownItem({10, 0, -10}, {0, 0, 0}, 0, THROWN_BOMB);
    Actor& a = person(c.x, 0.5f, c.z, c.yaw, 0);
    std::vector<int32_t> draws = after(NO_SWITCH, {MISS, MISS, MISS});
    draws.insert(draws.end(), c.band.begin(), c.band.end());
    runWith(draws);
    EXPECT_EQ(a.controls, c.after);
  }
}

TEST_F(CrowdTest, EveryPresentInSlotOrderGetsItsOwnTurnAndChance) {
  gameState.presentActive = 1;
  spawnThrownItem({-10, 0, -10}, {0, 0, 0}, 0, THROWN_PRESENT);  // west: turns left
  spawnThrownItem({0, 0, 0}, {0, 0, 0}, 0, THROWN_BOMB);
  spawnThrownItem({10, 0, -10}, {0, 0, 0}, 0, THROWN_PRESENT);  // east: turns right
  Actor& a = person(0, 0.5f, -10, 0.0f, 0);
  // After the switches and the three probe chances, the point is missed and the single present
  // chance met; then walking is missed for the west present and met for the east one. Both turn
  // bits remain, as a later present does not clear an earlier one's turn.
  runWith(after(NO_SWITCH, {MISS, MISS, MISS, MISS, HIT, MISS, HIT}));
  EXPECT_EQ(a.controls, CTRL_TURN_LEFT | CTRL_TURN_RIGHT | CTRL_FORWARD);
}

TEST_F(CrowdTest, AboveTheStreetBandNeitherPointNorPresentDraws) {
  gameState.presentActive = 1;
  spawnThrownItem({10, 0, -10}, {0, 0, 0}, 0, THROWN_PRESENT);
  // A height of exactly 1.0 is already outside the band, while 0.5 is inside. Only the nine draws
  // of the switches and probes are taken, although the flag is set and a present exists.
  Actor& a = person(0, 1.0f, -10, 0.0f, 0);
  runWith(after(NO_SWITCH, {MISS, MISS, MISS}));
  EXPECT_EQ(a.controls, 0);
}

}  // namespace
