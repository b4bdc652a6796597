// The simulation passes at full load on the generated town: a new game
// filled to 500 actors that walk and turn by seeded random bits, 300 live
// particles (blood, shell cases, smoke) and 500 live decals, topped up before
// every frame. Times updateActors, updateParticles and updateDecals per pass
// and in total, counts the segment queries each frame makes, and splits the
// actor pass into its separation scan and its queries. The level file may be
// given as the first argument.
//
//   build/release/bench/motion/bench_motion --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/movement.h"
#include "base/data_files.h"
#include "base/game_state.h"
#include "base/random.h"
#include "effects/particles.h"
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

constexpr int FULL_ACTORS = 500;
constexpr int LIVE_PARTICLES = 300;
constexpr int LIVE_DECALS = 500;
// The game restarts this often, so that nobody has wandered off the town or
// fallen through the world for long; the restart is not timed.
constexpr uint32_t RESTART_PERIOD = 400;
constexpr uint32_t WARM_UP_FRAMES = 20;
// Frames per run of each benchmark: the passes are timed by hand, so the run
// length is fixed rather than grown until the timed part fills a second.
constexpr int FRAMES_PER_RUN = 400;

// The new game's groups and the replenish centre, where the extra people stand.
const float CENTRES[][2] = {{0, -35}, {-14, -24}, {16, -21}, {32, 23}, {-28, 10}, {0, 0}};

std::mt19937 bits(1234);
uint32_t frame = 0;
uint32_t framesSinceStart = 0;

// Ground points (with their normals) where decals are laid.
std::vector<Vec3> groundPoints, groundNormals;

int liveActors() {
  int n = 0;
  for (const Actor& a : actorTable.slots) n += a.kind != 0;
  return n;
}

void fillToFull() {
  for (int tries = 0; liveActors() < FULL_ACTORS && tries < 20000; ++tries) {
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

// People get fresh walk and turn bits now and then; the player walks and turns.
void steer() {
  std::uniform_int_distribution<int> roll(0, 15);
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    Actor& a = actorTable.slots[i];
    if (a.kind == 0) continue;
    if (i == gameState.playerActor) {
      a.controls = CTRL_FORWARD | (frame % 40 < 20 ? CTRL_TURN_LEFT : 0);
      continue;
    }
    const int r = roll(bits);
    if (r < 4) a.controls ^= CTRL_FORWARD;
    if (r == 4) a.controls = static_cast<uint16_t>((a.controls & ~CTRL_TURN_RIGHT) ^ CTRL_TURN_LEFT);
    if (r == 5) a.controls = static_cast<uint16_t>((a.controls & ~CTRL_TURN_LEFT) ^ CTRL_TURN_RIGHT);
  }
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
        spawnParticle(a.pos.x, a.pos.y + 1.0f, a.pos.z, 0, 0.2f, 255, 255, 255, 220, vx, vy, vz, 0, -0.02f, 0, 0, 0, 0,
                      -2, 0, -1, PARTICLE_BLOOD_DROP);
        break;
      case 1:
        spawnParticle(a.pos.x, a.pos.y + 1.2f, a.pos.z, 0, 0.05f, 255, 255, 255, 255, vx, vy + 0.1f, vz, 0.3f, -0.02f,
                      0, 0, 0, 0, 0, 0, 60, PARTICLE_SHELL_CASE);
        break;
      default:
        spawnParticle(a.pos.x, a.pos.y + 1.5f, a.pos.z, 0, 0.3f, 200, 200, 200, 120, vx, 0.02f, vz, 0.05f, 0, 0.01f, 0,
                      0, 0, -3, 5, 80, 12);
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
    spawnDecal({g.x + normal.x * 0.04f, g.y + normal.y * 0.04f, g.z + normal.z * 0.04f}, nullptr, normal,
               static_cast<float>(n) * 0.1f, 0.3f, 0, 200, -1, 4, -1, 100);
  }
}

void restart() {
  newGame();
  fillToFull();
  framesSinceStart = 0;
}

// The three passes' times of one frame, in seconds.
struct FrameTimes {
  double decals, particles, actors;
};

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

FrameTimes step() {
  if (framesSinceStart >= RESTART_PERIOD) restart();
  while (framesSinceStart < WARM_UP_FRAMES) {
    gameState.frameCounter = frame++;
    steer();
    topUpParticles();
    topUpDecals();
    updateDecals();
    updateParticles();
    updateActors();
    ++framesSinceStart;
  }
  gameState.frameCounter = frame++;
  steer();
  topUpParticles();
  topUpDecals();
  const Clock::time_point t0 = Clock::now();
  updateDecals();
  const Clock::time_point t1 = Clock::now();
  updateParticles();
  const Clock::time_point t2 = Clock::now();
  updateActors();
  const Clock::time_point t3 = Clock::now();
  ++framesSinceStart;
  return {seconds(t0, t1), seconds(t1, t2), seconds(t2, t3)};
}

enum Pass { DECALS, PARTICLES, ACTORS, TOTAL };
const char* const PASS_NAMES[] = {"updateDecals", "updateParticles", "updateActors", "total"};

void timePass(benchmark::State& state, Pass pass) {
  uint64_t queries = 0, frames = 0;
  for (auto _ : state) {
    const uint64_t before = queryCount;
    FrameTimes t = step();
    queries += queryCount - before;
    ++frames;
    const double times[] = {t.decals, t.particles, t.actors, t.decals + t.particles + t.actors};
    state.SetIterationTime(times[pass]);
  }
  state.counters["queries/frame"] = static_cast<double>(queries) / static_cast<double>(frames);
}

// Separation alone over the same crowd: the game's form against the plain one.
void timeSeparation(benchmark::State& state, int plain) {
  static ActorTable scratch;
  for (auto _ : state) {
    step();
    std::memcpy(&scratch, &actorTable, sizeof scratch);
    const Clock::time_point t0 = Clock::now();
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
    state.SetIterationTime(seconds(t0, t1));
  }
}

// One frame's own segment queries, replayed.
void timeQueries(benchmark::State& state) {
  for (auto _ : state) {
    step();
    recordedCount = 0;
    recording = 1;
    step();
    recording = 0;
    const Clock::time_point t0 = Clock::now();
    int hits = 0;
    for (size_t k = 0; k < recordedCount; ++k)
      hits += __real__Z12traceSegmentiRK4Vec3S1_PiPS_(0, recorded[k].s, recorded[k].e, nullptr, nullptr);
    const Clock::time_point t1 = Clock::now();
    benchmark::DoNotOptimize(hits);
    state.SetIterationTime(seconds(t0, t1));
  }
  state.counters["queries"] = static_cast<double>(recordedCount);
}

// Keeps the median time of each benchmark, from its repetitions or its median aggregate.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, double> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double median(const std::string& name) const {
    auto m = medians.find(name);
    if (m != medians.end()) return m->second;
    auto it = times.find(name);
    if (it == times.end() || it->second.empty()) return NAN;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
};

void printSummary(const Collector& c) {
  const double total = c.median("total");
  std::printf("\nmedian microseconds per frame, %d actors, %d particles, %d decals:\n", liveActors(), LIVE_PARTICLES,
              LIVE_DECALS);
  for (const char* name : PASS_NAMES) std::printf("  %-22s %8.1f\n", name, c.median(name));
  const double separation = c.median("separation"), plain = c.median("separation_plain");
  const double queries = c.median("queries");
  const double actors = c.median("updateActors") + c.median("updateParticles");
  std::printf("where it goes:\n");
  std::printf("  %-22s %8.1f  (plain form %.1f, %.2fx)\n", "separation", separation, plain, plain / separation);
  std::printf("  %-22s %8.1f  (one frame's queries replayed)\n", "segment queries", queries);
  std::printf("  %-22s %8.1f  (particle and actor passes less the two above)\n", "the rest",
              actors - separation - queries);
  std::printf("  %-22s %8.1f%% of the 50 ms frame\n", "total", total / 500.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = std::string(KM_RUN_DIR) + "/" + LEVEL_FILE;
  if (argc > 1 && argv[1][0] != '-') {
    path = argv[1];
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  benchmark::Initialize(&argc, argv);
  platform = scriptedPlatform();
  MeshData mesh;
  if (!loadXFile(path.c_str(), mesh) || !scaleLevelMesh(mesh, LEVEL_SCALE) || !buildLevel(mesh, 0)) {
    std::fprintf(stderr, "%s does not load (build the data folder first)\n", path.c_str());
    return 1;
  }
  seedRandom(20261219);
  findGroundPoints();
  restart();

  for (int pass = DECALS; pass <= TOTAL; ++pass)
    benchmark::RegisterBenchmark(PASS_NAMES[pass], timePass, static_cast<Pass>(pass))
        ->UseManualTime()
        ->Iterations(FRAMES_PER_RUN)
        ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("separation", timeSeparation, 0)
      ->UseManualTime()
      ->Iterations(FRAMES_PER_RUN)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("separation_plain", timeSeparation, 1)
      ->UseManualTime()
      ->Iterations(FRAMES_PER_RUN)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("queries", timeQueries)
      ->UseManualTime()
      ->Iterations(FRAMES_PER_RUN / 2)
      ->Unit(benchmark::kMicrosecond);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  printSummary(collector);
  clearLevel(0);
  return 0;
}
