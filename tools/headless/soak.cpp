/*
 * Puts a running game under extra load and watches its global tables for values out of range.
 * soakStart seeds the generator, then soakBeforeFrame and soakAfterFrame belong on either side of
 * each frame, and soakReport prints the totals at the end. They share one SoakState: the throws
 * counted before a frame are subtracted after it to find the player's own, and the death counters
 * of one frame are kept for comparison with the next. The random choices made here draw from the
 * state's own generator.
 */
#include "tools/headless/soak.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "base/game_state.h"
#include "base/slots.h"
#include "effects/bullets.h"
#include "effects/particles.h"
#include "effects/thrown_items.h"
#include "world/level.h"

namespace {

// Resident and peak resident memory of this process, in kB, from /proc.
void readMemory(uint64_t* rssKb, uint64_t* peakKb) {
  *rssKb = *peakKb = 0;
  // Where this file does not exist both figures stay 0, which is why they are cleared first.
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long v;
    // The blank in the format matches any run of spaces or tabs, and sscanf gives 1 only when the
    // label fits and a number follows it.
    if (std::sscanf(line, "VmRSS: %llu kB", &v) == 1) *rssKb = v;
    if (std::sscanf(line, "VmHWM: %llu kB", &v) == 1) *peakKb = v;
  }
  std::fclose(f);
}

float uniform(std::mt19937& g, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(g); }

// Gives 0 so that a check can return it directly. An index of -1 marks a value that does not
// belong to a table slot.
int fail(uint32_t frame, const char* what, int index, long long value) {
  std::fprintf(stderr, "frame %u: invariant broken: %s (slot %d holds %lld)\n", frame, what, index, value);
  return 0;
}

}  // namespace

void soakStart(SoakState& s, uint32_t seed) { s.pick.seed(seed ^ 0x50a4u); }

void soakBeforeFrame(SoakState& s, uint32_t frame) {
  (void)frame;
  // Cleared before the early returns; otherwise a frame without a throw would subtract an older
  // count in soakAfterFrame.
  s.thrownBeforeFrame = 0;
  if (!s.throwEvery || gameState.screen != SCREEN_PLAYING) return;
  // One chance in throwEvery: with 10 the draw is 0 to 9 and only 0 goes on, with 1 every playing
  // frame does. The test for 0 above keeps the subtraction from wrapping.
  if (std::uniform_int_distribution<uint32_t>(0, s.throwEvery - 1)(s.pick) != 0) return;
  const Level& level = levelTable.slots[0];
  const int kind = std::uniform_int_distribution<int>(THROWN_BOMB, THROWN_PRESENT)(s.pick);
  // 0 is behind a face, 1 in front of one, 2 at the player and 3 anywhere. Without a usable level
  // 0 and 1 fall through to the random position, as does 2 when the player's slot is empty.
  const int where = std::uniform_int_distribution<int>(0, 3)(s.pick);
  Vec3 pos{0, 0, 0};
  if (where <= 1 && level.loaded && level.triangleCount > 0) {
    // Just behind a face of the level, inside the wall, roof or slab it
    // belongs to, or just in front of it.
    const int t = std::uniform_int_distribution<int>(0, level.triangleCount - 1)(s.pick);
    const Triangle& tri = level.triangles[t];
    const Vec3& n = level.normals[t];
    const float depth = where == 0 ? -uniform(s.pick, 0.05f, 0.6f) : uniform(s.pick, 0.05f, 0.6f);
    // The middle of the triangle, moved along its normal; a negative depth moves it against the
    // normal.
    pos = {(tri.p0.x + tri.p1.x + tri.p2.x) / 3 + n.x * depth, (tri.p0.y + tri.p1.y + tri.p2.y) / 3 + n.y * depth,
           (tri.p0.z + tri.p1.z + tri.p2.z) / 3 + n.z * depth};
    if (where == 0) s.thrownInside++;
  } else {
    // At the player's feet (a bomb there hurts the player), or anywhere above the town.
    const int p = gameState.playerActor;
    // The index is tested before it is used, because the range check in soakAfterFrame runs only
    // after a frame and only when invariants are on.
    const bool atPlayer = where == 2 && p >= 0 && p < ACTOR_SLOTS && actorTable.slots[p].kind != 0;
    if (atPlayer) {
      pos = actorTable.slots[p].pos;
      pos.y += 0.3f;
    } else {
      pos = {uniform(s.pick, -120, 120), uniform(s.pick, -5, 40), uniform(s.pick, -120, 120)};
    }
  }
  const float speed = uniform(s.pick, 0.0f, 3.0f);
  // Braces evaluate their entries from left to right, so the draws for x, y and z come in a fixed
  // order and a seed repeats the same throw.
  const Vec3 vel{uniform(s.pick, -1, 1) * speed, uniform(s.pick, -1, 1) * speed, uniform(s.pick, -1, 1) * speed};
  // A negative result means nothing was thrown, so neither the counts nor the present flag may
  // change.
  if (spawnThrownItem(pos, vel, uniform(s.pick, -3.14f, 3.14f), kind) >= 0) {
    s.thrownAnywhere++;
    s.thrownBeforeFrame++;
    if (kind == THROWN_PRESENT) gameState.presentActive = 1;
  }
}

int soakAfterFrame(SoakState& s, uint32_t frame) {
  // Frames count from 0: with memoryEvery 100 the first sample follows frame 99 and is printed as
  // frame 100.
  if (s.memoryEvery && (frame + 1) % s.memoryEvery == 0) {
    uint64_t rss, peak;
    readMemory(&rss, &peak);
    if (!s.memorySamples) s.rssFirstKb = rss;
    s.rssLastKb = rss;
    // VmHWM is the process's high-water mark, so the latest reading can simply replace the earlier
    // one.
    s.rssPeakKb = peak;
    s.memorySamples++;
    std::printf("soak memory frame %u rss %" PRIu64 " kB peak %" PRIu64 " kB\n", frame + 1, rss, peak);
  }
  // The bounds keep the shift within the 32 bits of the mask; a shift by a negative or larger
  // count is undefined.
  if (gameState.viewMode >= 0 && gameState.viewMode < 32) s.viewsSeen |= 1u << gameState.viewMode;
  if (gameState.mouseMode >= 0 && gameState.mouseMode < 32) s.mouseModesSeen |= 1u << gameState.mouseMode;
  // Items thrown in this frame have flown once; those the runner threw are not the player's.
  uint32_t flownOnce = 0;
  for (const ThrownItem& t : thrownItemTable.slots)
    if (t.kind != THROWN_FREE && t.age == 1) flownOnce++;
  // The comparison guards an unsigned subtraction: 3 flown and 1 from the runner gives 2, while 0
  // flown and 1 from the runner gives 0 instead of wrapping.
  s.thrownByPlayer += flownOnce > s.thrownBeforeFrame ? flownOnce - s.thrownBeforeFrame : 0;
  const int p = gameState.playerActor;
  const int32_t playerKind = p >= 0 && p < ACTOR_SLOTS ? actorTable.slots[p].kind : 0;
  if (s.started && s.playerKind != 0 && playerKind == 0) s.playerDeaths++;
  s.playerKind = playerKind;
  if (!s.invariants) return 1;

  const GameState& g = gameState;
  if (g.screen != SCREEN_TITLE && g.screen != SCREEN_PLAYING) return fail(frame, "screen", -1, g.screen);
  if (g.viewMode < 0 || g.viewMode >= VIEW_MODE_COUNT) return fail(frame, "view mode", -1, g.viewMode);
  if (g.mouseMode < 0 || g.mouseMode >= MOUSE_MODE_COUNT) return fail(frame, "mouse mode", -1, g.mouseMode);
  // Has to come before the player's weapon is checked below, where this value indexes the actor
  // table unguarded.
  if (g.playerActor < 0 || g.playerActor >= ACTOR_SLOTS) return fail(frame, "player slot", -1, g.playerActor);
  if (g.presentActive != 0 && g.presentActive != 1) return fail(frame, "present flag", -1, g.presentActive);
  if (g.deathTotal < 0 || g.deathPending < 0) return fail(frame, "death counter below 0", -1, g.deathTotal);
  // A new game (from the title) starts the counters again; otherwise they never fall.
  const int32_t counted = g.deathTotal + g.deathPending;
  // The pending count may shrink if the total grows by at least as much: 4 + 2 followed by 6 + 0
  // passes, 4 + 2 followed by 5 + 0 fails.
  if (s.started && g.frameCounter > 1 && (g.deathTotal < s.deathTotal || counted < s.deathsCounted))
    return fail(frame, "death counter fell", -1, g.deathTotal);
  // Stored even when the comparison was skipped for a new game, so the next frame is measured
  // against the restarted counters.
  s.deathTotal = g.deathTotal;
  s.deathsCounted = counted;
  s.started = true;

  int live = 0;
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    const Actor& a = actorTable.slots[i];
    if (a.kind < 0 || a.kind >= ACTOR_KINDS) return fail(frame, "actor kind", i, a.kind);
    // The kind is checked in every slot, the fields below only in occupied ones.
    if (a.kind == 0) continue;
    ++live;
    if (a.checkInterval < 1) return fail(frame, "actor sweep interval", i, a.checkInterval);
    for (int32_t c : a.cooldown)
      if (c < 0) return fail(frame, "weapon cooldown below 0", i, c);
  }
  if (live > ACTOR_SLOTS) return fail(frame, "more than 500 people", -1, live);
  const Actor& player = actorTable.slots[g.playerActor];
  if (player.kind != 0 && (player.weapon < 0 || player.weapon >= WEAPON_COUNT))
    return fail(frame, "player weapon", g.playerActor, player.weapon);
  for (int i = 0; i < THROWN_SLOTS; ++i) {
    const ThrownItem& t = thrownItemTable.slots[i];
    if (t.kind < THROWN_FREE || t.kind > THROWN_PRESENT) return fail(frame, "thrown item kind", i, t.kind);
    if (t.kind == THROWN_FREE) continue;
    if (t.age < 0) return fail(frame, "thrown item age", i, t.age);
    // An item must be gone by the end of the frame in which it reaches its limit, so the highest
    // age allowed here is one below it.
    if (t.kind == THROWN_BOMB && t.age >= BOMB_FUSE_FRAMES) return fail(frame, "bomb past its fuse", i, t.age);
    if (t.kind == THROWN_PRESENT && t.age >= PRESENT_LIFETIME_FRAMES)
      return fail(frame, "present past its lifetime", i, t.age);
  }
  for (int i = 0; i < PARTICLE_SLOTS; ++i) {
    const Particle& q = particleTable.slots[i];
    if (q.life < -1) return fail(frame, "particle life", i, q.life);
    // A life of -1 is legal and still counts as in use, so the type is checked for it too; only 0
    // exempts a slot.
    if (q.life != 0 && (q.type < 0 || q.type >= TEXTURE_SLOTS)) return fail(frame, "particle type", i, q.type);
  }
  for (int i = 0; i < DECAL_SLOTS; ++i) {
    const Decal& d = decalTable.slots[i];
    if (d.life < -1) return fail(frame, "decal life", i, d.life);
    if (d.life != 0 && (d.kind < 0 || d.kind >= TEXTURE_SLOTS)) return fail(frame, "decal kind", i, d.kind);
  }
  for (int i = 0; i < BULLET_SLOTS; ++i)
    if (bulletTable.slots[i].life < 0) return fail(frame, "bullet life", i, bulletTable.slots[i].life);
  return 1;
}

void soakReport(const SoakState& s) {
  std::printf("soak thrown %u by the player, %u from anywhere (%u from inside the level)\n", s.thrownByPlayer,
              s.thrownAnywhere, s.thrownInside);
  std::printf("soak player deaths %u\n", s.playerDeaths);
  int views = 0, modes = 0;
  // Counts the set bits: modes 0 and 2 leave binary 101, which adds up to 2.
  for (int i = 0; i < 32; ++i) {
    views += (s.viewsSeen >> i) & 1;
    modes += (s.mouseModesSeen >> i) & 1;
  }
  std::printf("soak views %d of %d, mouse modes %d of %d\n", views, VIEW_MODE_COUNT, modes, MOUSE_MODE_COUNT);
  if (s.memorySamples)
    std::printf("soak memory %u samples: rss first %" PRIu64 " kB last %" PRIu64 " kB peak %" PRIu64 " kB\n",
                s.memorySamples, s.rssFirstKb, s.rssLastKb, s.rssPeakKb);
}
