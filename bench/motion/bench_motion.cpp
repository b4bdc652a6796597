// The simulation passes at full load on the generated town: a new game
// filled to 500 actors, the people steered by the game's own crowd pass (the
// player walks and turns), 300 live particles (blood, shell cases, smoke),
// 500 live decals, 27 bullets flying through the crowd and two presents lying
// in the streets to draw people, topped up before every frame. Times
// updateDecals, updateParticles, updateActors, updateCrowd, updateBullets and
// updateThrownItems per pass and in total, counts the segment queries each
// frame makes, and times the separation scan (beside its plain form) and the
// frame's queries apart in the same frames, to show where the time goes.
// Every hundredth frame a bomb explodes in the densest group of the crowd:
// those frames are reported by themselves. The level file may be given as the
// first argument; --actors N (100 to 500) sets the crowd's size, to show how
// the passes grow with it.
//
//   build/release/bench/motion/bench_motion --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//   build/release/bench/motion/bench_motion --actors 200
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/crowd.h"
#include "actors/movement.h"
#include "base/data_files.h"
#include "base/game_state.h"
#include "base/random.h"
#include "bench/bench_args.h"
#include "effects/bullets.h"
#include "effects/particles.h"
#include "effects/thrown_items.h"
#include "platform/scripted_platform.h"
#include "readers/mesh_data.h"
#include "shell/new_game.h"
#include "tests/actors/separation_reference.h"
#include "world/level.h"
#include "world/trace.h"

// Every segment query of the passes goes through here (the link wraps
// traceSegment), so the benchmark can count and replay them.
extern "C" int __real__Z12traceSegmentiRK4Vec3S1_PiPS_(int slot, const Vec3& start, const Vec3& end, int* triangle,
                                                       Vec3* point);

namespace {

struct Segment {
  Vec3 s, e;
};

uint64_t queryCount = 0;
constexpr size_t RECORD_CAPACITY = 8192;
Segment recorded[RECORD_CAPACITY];
size_t recordedCount = 0;
int recording = 0;

}  // namespace

extern "C" int __wrap__Z12traceSegmentiRK4Vec3S1_PiPS_(int slot, const Vec3& start, const Vec3& end, int* triangle,
                                                       Vec3* point) {
  ++queryCount;
  if (recording && recordedCount < RECORD_CAPACITY) recorded[recordedCount++] = {start, end};
  return __real__Z12traceSegmentiRK4Vec3S1_PiPS_(slot, start, end, triangle, point);
}

namespace {

using Clock = std::chrono::steady_clock;

// The crowd's size, --actors N (100 to 500); the player is one of them.
constexpr int MIN_ACTORS = 100;
int fullActors = ACTOR_SLOTS;
constexpr int LIVE_PARTICLES = 300;
constexpr int LIVE_DECALS = 500;
constexpr int LIVE_BULLETS = 27;
constexpr int LYING_PRESENTS = 2;
// A bomb goes off in the densest group this often (in frames since the start).
constexpr uint32_t EXPLOSION_PERIOD = 100;
constexpr float GROUP_RADIUS = 4.0f;
constexpr float BOMB_ABOVE_FEET = 0.3f;
// The game restarts this often, so that nobody has wandered off the town or
// fallen through the world for long; the restart is not timed.
constexpr uint32_t RESTART_PERIOD = 400;
constexpr uint32_t WARM_UP_FRAMES = 20;
// Frames per run: the passes are timed by hand, so the run length is fixed
// rather than grown until the timed part fills a second.
constexpr int FRAMES_PER_RUN = 400;

// The new game's groups and the replenish centre, where the extra people stand.
const float CENTRES[][2] = {{0, -35}, {-14, -24}, {16, -21}, {32, 23}, {-28, 10}, {0, 0}};

std::mt19937 bits(1234);
uint32_t frame = 0;
uint32_t framesSinceStart = 0;
int groupSize = 0;  // people within GROUP_RADIUS of the latest bomb

// Ground points (with their normals) where decals are laid.
std::vector<Vec3> groundPoints, groundNormals;

int liveActors() {
  int n = 0;
  for (const Actor& a : actorTable.slots) n += a.kind != 0;
  return n;
}

void fillToFull() {
  for (int tries = 0; liveActors() < fullActors && tries < 20000; ++tries) {
    const float* c = CENTRES[tries % 6];
    const int32_t rx = rnd(401);
    const float x = c[0] + static_cast<float>(rx - 200) * 0.02f;
    const int32_t rz = rnd(401);
    const float z = c[1] + static_cast<float>(rz - 200) * 0.02f;
    Vec3 hit;
    if (!traceSegment(0, {x, 1000, z}, {x, -1000, z}, nullptr, &hit)) continue;
    const int32_t kind = rnd(5) + 1;
    const float heading = randomAngle();
    spawnActor(hit.x, hit.y + 0.05f, hit.z, heading, kind);
  }
}

void findGroundPoints() {
  std::uniform_real_distribution<float> across(-40, 40);
  std::mt19937 rng(99);
  while (groundPoints.size() < 4096) {
    const float x = across(rng), z = across(rng);
    Vec3 hit;
    int triangle;
    if (!traceSegment(0, {x, 1000, z}, {x, -1000, z}, &triangle, &hit)) continue;
    groundPoints.push_back(hit);
    groundNormals.push_back(levelTable.slots[0].normals[triangle]);
  }
}

// The player walks and turns; the people are steered by the crowd pass.
void steer() {
  Actor& player = actorTable.slots[gameState.playerActor];
  if (player.kind != 0) player.controls = CTRL_FORWARD | (frame % 40 < 20 ? CTRL_TURN_LEFT : 0);
}

// Blood drops from people, shell cases by the player, smoke anywhere: a third each.
void topUpParticles() {
  int live = 0;
  for (const Particle& p : particleTable.slots) live += p.life != 0;
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> who(0, ACTOR_SLOTS - 1);
  for (int n = live; n < LIVE_PARTICLES; ++n) {
    const Actor& a = actorTable.slots[who(bits)];
    const float vx = 0.05f * unit(bits), vy = 0.1f * unit(bits), vz = 0.05f * unit(bits);
    switch (n % 3) {
      case 0:
        spawnParticle({.pos = {a.pos.x, a.pos.y + 1.0f, a.pos.z},
                       .angle = 0,
                       .size = 0.2f,
                       .color = {255, 255, 255, 220},
                       .vel = {vx, vy, vz},
                       .accelY = -0.02f,
                       .colorDelta = {0, 0, 0, -2},
                       .life = -1,
                       .type = PARTICLE_BLOOD_DROP});
        break;
      case 1:
        spawnParticle({.pos = {a.pos.x, a.pos.y + 1.2f, a.pos.z},
                       .angle = 0,
                       .size = 0.05f,
                       .color = {255, 255, 255, 255},
                       .vel = {vx, vy + 0.1f, vz},
                       .spin = 0.3f,
                       .accelY = -0.02f,
                       .life = 60,
                       .type = PARTICLE_SHELL_CASE});
        break;
      default:
        spawnParticle({.pos = {a.pos.x, a.pos.y + 1.5f, a.pos.z},
                       .angle = 0,
                       .size = 0.3f,
                       .color = {200, 200, 200, 120},
                       .vel = {vx, 0.02f, vz},
                       .spin = 0.05f,
                       .growth = 0.01f,
                       .colorDelta = {0, 0, 0, -3},
                       .fadeDelay = 5,
                       .life = 80,
                       .type = 12});
        break;
    }
  }
}

void topUpDecals() {
  int live = 0;
  for (const Decal& d : decalTable.slots) live += d.life != 0;
  std::uniform_int_distribution<size_t> where(0, groundPoints.size() - 1);
  for (int n = live; n < LIVE_DECALS; ++n) {
    const size_t k = where(bits);
    const Vec3& g = groundPoints[k];
    const Vec3& normal = groundNormals[k];
    spawnDecal({.pos = {g.x + normal.x * 0.04f, g.y + normal.y * 0.04f, g.z + normal.z * 0.04f},
                .normal = normal,
                .angle = static_cast<float>(n) * 0.1f,
                .size = 0.3f,
                .alpha = 200,
                .alphaDelta = -1,
                .kind = 4,
                .life = -1,
                .fadeDelay = 100});
  }
}

// Shots into the crowd: each bullet starts 3 units short of a person at chest
// height and flies through it at the machine gun's 2.5 per frame.
void topUpBullets() {
  int live = 0;
  for (const Bullet& b : bulletTable.slots) live += b.life != 0;
  std::uniform_int_distribution<int> who(0, ACTOR_SLOTS - 1);
  std::uniform_real_distribution<float> heading(0, 6.2831853f);
  for (int n = live; n < LIVE_BULLETS; ++n) {
    const Actor* a = &actorTable.slots[who(bits)];
    for (int tries = 0; a->kind == 0 && tries < 100; ++tries) a = &actorTable.slots[who(bits)];
    const float h = heading(bits);
    const Vec3 dir = {std::sin(h), 0, std::cos(h)};
    spawnBullet({a->pos.x - 3 * dir.x, a->pos.y + 1.0f, a->pos.z - 3 * dir.z}, {2.5f * dir.x, 0, 2.5f * dir.z}, 37, 80);
  }
}

// Two presents lie in the streets, dropped where the decals go.
void topUpPresents() {
  int lying = 0;
  for (const ThrownItem& item : thrownItemTable.slots) lying += item.kind == THROWN_PRESENT;
  std::uniform_int_distribution<size_t> where(0, groundPoints.size() - 1);
  for (int n = lying; n < LYING_PRESENTS; ++n) {
    const Vec3& g = groundPoints[where(bits)];
    spawnThrownItem({g.x, g.y + 0.5f, g.z}, {0, 0, 0}, 0, THROWN_PRESENT);
  }
  gameState.presentActive = 1;
}

// A bomb at the end of its fuse at the feet of the person with the most
// others within a few steps, so that it goes off in this frame's pass.
void placeBombInDensestGroup() {
  int best = -1, bestCount = -1;
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    const Actor& a = actorTable.slots[i];
    if (a.kind == 0 || i == gameState.playerActor) continue;
    int count = 0;
    for (const Actor& b : actorTable.slots)
      if (b.kind != 0 && std::hypot(b.pos.x - a.pos.x, b.pos.z - a.pos.z) < GROUP_RADIUS) ++count;
    if (count > bestCount) {
      bestCount = count;
      best = i;
    }
  }
  if (best < 0) return;
  for (ThrownItem& item : thrownItemTable.slots)
    if (item.kind == THROWN_BOMB) item.kind = THROWN_FREE;
  const Vec3& p = actorTable.slots[best].pos;
  const int slot = spawnThrownItem({p.x, p.y + BOMB_ABOVE_FEET, p.z}, {0, 0, 0}, 0, THROWN_BOMB);
  if (slot < 0) return;
  thrownItemTable.slots[slot].age = BOMB_FUSE_FRAMES - 1;
  groupSize = bestCount;
}

// A new game places more people than a small crowd holds: the last ones go.
void trimToFull() {
  for (int i = ACTOR_SLOTS - 1; i >= 0 && liveActors() > fullActors; --i)
    if (i != gameState.playerActor) actorTable.slots[i].kind = 0;
}

void restart() {
  newGame();
  trimToFull();
  fillToFull();
  framesSinceStart = 0;
}

// The passes' times of one frame, in seconds.
struct FrameTimes {
  double decals, particles, actors, crowd, bullets, thrown;
  int explosion;
};

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

FrameTimes step() {
  if (framesSinceStart >= RESTART_PERIOD) restart();
  while (framesSinceStart < WARM_UP_FRAMES) {
    gameState.frameCounter = frame++;
    steer();
    topUpParticles();
    topUpDecals();
    topUpBullets();
    topUpPresents();
    updateDecals();
    updateParticles();
    updateActors();
    updateCrowd();
    updateBullets();
    updateThrownItems();
    ++framesSinceStart;
  }
  gameState.frameCounter = frame++;
  steer();
  topUpParticles();
  topUpDecals();
  // People the bullets killed are replaced, so the crowd stays full.
  fillToFull();
  topUpBullets();
  topUpPresents();
  const int explosion = framesSinceStart % EXPLOSION_PERIOD == 0;
  if (explosion) placeBombInDensestGroup();
  recordedCount = 0;
  recording = 1;
  const Clock::time_point t0 = Clock::now();
  updateDecals();
  const Clock::time_point t1 = Clock::now();
  updateParticles();
  const Clock::time_point t2 = Clock::now();
  updateActors();
  const Clock::time_point t3 = Clock::now();
  updateCrowd();
  const Clock::time_point t4 = Clock::now();
  updateBullets();
  const Clock::time_point t5 = Clock::now();
  updateThrownItems();
  const Clock::time_point t6 = Clock::now();
  recording = 0;
  ++framesSinceStart;
  return {seconds(t0, t1), seconds(t1, t2), seconds(t2, t3), seconds(t3, t4),
          seconds(t4, t5), seconds(t5, t6), explosion};
}

// What one frame cost, all measured in that frame so that ratios between
// them hold however busy the machine is: the six passes, the separation
// scan over the crowd as the frame left it (the game's form and the plain
// one, the table restored after each; the game's form fills its neighbour
// grid first), and the frame's own queries replayed.
struct Sample {
  double decals, particles, actors, crowd, bullets, thrown, total;
  double separation, separationPlain, queries;
  size_t queryCount;
  int explosion, group;
};
std::vector<Sample> samples;

double timeSeparation(int plain) {
  static ActorTable scratch;
  std::memcpy(&scratch, &actorTable, sizeof scratch);
  const Clock::time_point t0 = Clock::now();
  if (!plain) binActors();
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    if (actorTable.slots[i].kind == 0) continue;
    if (plain)
      separateActorPlain(actorTable, i, gameState.frameCounter);
    else
      separateActor(i);
  }
  const Clock::time_point t1 = Clock::now();
  benchmark::DoNotOptimize(actorTable.slots[7].vel.x);
  std::memcpy(&actorTable, &scratch, sizeof scratch);
  return seconds(t0, t1);
}

double timeRecordedQueries() {
  const Clock::time_point t0 = Clock::now();
  int hits = 0;
  for (size_t k = 0; k < recordedCount; ++k)
    hits += __real__Z12traceSegmentiRK4Vec3S1_PiPS_(0, recorded[k].s, recorded[k].e, nullptr, nullptr);
  const Clock::time_point t1 = Clock::now();
  benchmark::DoNotOptimize(hits);
  return seconds(t0, t1);
}

void timeFrame(benchmark::State& state) {
  uint64_t queries = 0, frames = 0;
  for (auto _ : state) {
    const FrameTimes t = step();
    Sample sample{};
    sample.decals = t.decals;
    sample.particles = t.particles;
    sample.actors = t.actors;
    sample.crowd = t.crowd;
    sample.bullets = t.bullets;
    sample.thrown = t.thrown;
    sample.total = t.decals + t.particles + t.actors + t.crowd + t.bullets + t.thrown;
    sample.explosion = t.explosion;
    sample.group = t.explosion ? groupSize : 0;
    sample.queryCount = recordedCount;
    sample.separation = timeSeparation(0);
    sample.separationPlain = timeSeparation(1);
    sample.queries = timeRecordedQueries();
    samples.push_back(sample);
    queries += recordedCount;
    ++frames;
    state.SetIterationTime(sample.total);
  }
  state.counters["queries/frame"] = static_cast<double>(queries) / static_cast<double>(frames);
}

// Median over the sampled frames without an explosion of one figure, in
// microseconds.
double medianOf(double Sample::*field) {
  std::vector<double> v;
  for (const Sample& s : samples)
    if (!s.explosion) v.push_back(s.*field * 1e6);
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void printSummary() {
  std::vector<size_t> counts;
  for (const Sample& s : samples)
    if (!s.explosion) counts.push_back(s.queryCount);
  std::sort(counts.begin(), counts.end());
  const size_t queryMedian = counts.empty() ? 0 : counts[counts.size() / 2];
  std::printf(
      "\nmedians over %zu frames without an explosion, microseconds per frame (%d actors, %d particles, %d decals, "
      "%d bullets, %d presents lying):\n",
      counts.size(), liveActors(), LIVE_PARTICLES, LIVE_DECALS, LIVE_BULLETS, LYING_PRESENTS);
  std::printf("  %-18s %8.1f\n", "updateDecals", medianOf(&Sample::decals));
  std::printf("  %-18s %8.1f\n", "updateParticles", medianOf(&Sample::particles));
  std::printf("  %-18s %8.1f\n", "updateActors", medianOf(&Sample::actors));
  std::printf("  %-18s %8.1f\n", "updateCrowd", medianOf(&Sample::crowd));
  std::printf("  %-18s %8.1f\n", "updateBullets", medianOf(&Sample::bullets));
  std::printf("  %-18s %8.1f\n", "updateThrownItems", medianOf(&Sample::thrown));
  const double total = medianOf(&Sample::total);
  std::printf("  %-18s %8.1f  (%.1f%% of the 50 ms frame)\n", "all six", total, total / 500.0);
  // The frames in which a bomb went off, each by itself.
  std::vector<const Sample*> blasts;
  for (const Sample& s : samples)
    if (s.explosion) blasts.push_back(&s);
  std::sort(blasts.begin(), blasts.end(), [](const Sample* a, const Sample* b) { return a->total < b->total; });
  if (!blasts.empty()) {
    const Sample& m = *blasts[blasts.size() / 2];
    const Sample& worst = *blasts.back();
    std::printf("frames in which a bomb explodes in the densest group (%zu of them), microseconds:\n", blasts.size());
    std::printf("  %-18s %8.1f  (updateThrownItems %.1f, updateActors %.1f, %d people within %.0f)\n", "the median one",
                m.total * 1e6, m.thrown * 1e6, m.actors * 1e6, m.group, GROUP_RADIUS);
    std::printf("  %-18s %8.1f  (updateThrownItems %.1f, updateActors %.1f, %d people within %.0f)\n", "the longest",
                worst.total * 1e6, worst.thrown * 1e6, worst.actors * 1e6, worst.group, GROUP_RADIUS);
  }
  const double separation = medianOf(&Sample::separation), plain = medianOf(&Sample::separationPlain);
  const double queries = medianOf(&Sample::queries);
  std::printf("where it goes (each timed apart in the same frames):\n");
  std::printf("  %-18s %8.1f  (the plain form %.1f, %.2fx)\n", "separation scan", separation, plain,
              plain / separation);
  std::printf("  %-18s %8.1f  (%zu queries, %.0f ns each)\n", "segment queries", queries, queryMedian,
              queryMedian ? queries * 1000.0 / static_cast<double>(queryMedian) : 0.0);
  std::printf("  %-18s %8.1f  (trigonometry, sweeps, particles' own work)\n", "the rest", total - separation - queries);
}

}  // namespace

constexpr const char* USAGE =
    "usage: bench_motion [LEVEL.x] [--actors N] [--benchmark_* flags]\n"
    "Times the simulation passes at full load (--actors N people, 100 to 500, by default 500) on LEVEL.x,\n"
    "by default the generated town of the build.\n";

int main(int argc, char** argv) {
  if (benchHelp(argc, argv, USAGE)) return 0;
  std::string path = std::string(KM_RUN_DIR) + "/" + LEVEL_FILE;
  // The level file and --actors N are ours; the rest goes to the benchmark library.
  int kept = 1, pathGiven = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--actors") == 0 || std::strncmp(argv[i], "--actors=", 9) == 0) {
      const char* value = argv[i][8] == '=' ? argv[i] + 9 : (i + 1 < argc ? argv[++i] : "");
      char* end = nullptr;
      const long n = std::strtol(value, &end, 10);
      if (end == value || *end != '\0' || n < MIN_ACTORS || n > ACTOR_SLOTS) {
        std::fprintf(stderr, "bench_motion: --actors takes a whole number from %d to %d, not \"%s\"\n", MIN_ACTORS,
                     ACTOR_SLOTS, value);
        return 2;
      }
      fullActors = static_cast<int>(n);
    } else if (argv[i][0] != '-' && !pathGiven) {
      path = argv[i];
      pathGiven = 1;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (!benchArgumentsTaken("bench_motion", argc, argv, "a level file (LEVEL.x) and --actors N")) return 2;
  platform = scriptedPlatform();
  MeshData mesh;
  if (!loadXFile(path.c_str(), mesh) || !scaleLevelMesh(mesh, LEVEL_SCALE) || !buildLevel(mesh, 0)) {
    // A level named on the command line is an argument the program cannot use; the built one is missing work.
    if (pathGiven) {
      std::fprintf(stderr, "bench_motion: %s does not load as a level; name a .x level file, or none for the town\n",
                   path.c_str());
      return 2;
    }
    std::fprintf(stderr,
                 "bench_motion: %s does not load: build the data folder first (cmake --build --preset release)\n",
                 path.c_str());
    return 1;
  }
  seedRandom(20261219);
  findGroundPoints();
  restart();

  samples.reserve(64 * FRAMES_PER_RUN);
  benchmark::RegisterBenchmark("frame", timeFrame)
      ->UseManualTime()
      ->Iterations(FRAMES_PER_RUN)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  printSummary();
  clearLevel(0);
  return 0;
}
