// traceSegment against the plain loop over every triangle (same exact test)
// and against Embree's rtcIntersect1 on the same triangles and segments, for
// each kind of query the game makes and for one frame's worth of them. Runs on
// the built-in town of about 1000 triangles, then on the generated level file
// when there is one (the path may be given as the first argument). A level
// named on the command line that does not load is refused before anything
// runs; without the generated one, standard error says only the town is run.
//
//   bench_trace [level.x] [benchmark options]
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/data_files.h"
#include "bench/bench_args.h"
#include "tests/world/world_fixtures.h"
#include "world/level_file.h"
#include "world/trace.h"
#include "world/trace_reference.h"
#include "world/vector.h"

namespace {

// The end e is part of the data, not a direction: traceEmbree derives the direction as e - s, so
// both tracers cover the same stretch.
struct Segment {
  Vec3 s, e;
};

// KINDS is the count and sizes the tables below. KIND_NAMES and FRAME_MIX are indexed by these
// values, so a new kind needs an entry in both, in the same position.
enum Kind { PLACEMENT, GROUND, FEELER, LOOKAHEAD, BULLET, KINDS };
const char* const KIND_NAMES[KINDS] = {"placement", "ground", "feeler", "lookahead", "bullet"};
// One frame at full load: a ground probe or feet sweep per actor and per
// particle, a wall feeler per actor, the crowd's look-ahead probes, the bullets
// and the spawner's placement probes.
const int FRAME_MIX[KINDS] = {70, 800, 500, 400, 30};
constexpr int QUERIES_PER_KIND = 4096;

// Filled by makeQueries for the level in slot 0 and only read while the benchmarks run; they mean
// nothing for another level.
std::vector<Segment> queries[KINDS];
std::vector<Segment> frame;  // the mix, interleaved
// Valid only between buildEmbree and releaseEmbree. traceEmbree uses the scene without checking
// it.
RTCDevice device;
RTCScene scene;

// Drops a vertical probe through the level with the plain loop, so the choice of query points does
// not depend on the search being timed. On a miss y is left unset, so the caller must test the
// result first.
float groundBelow(float x, float z, float& y) {
  Vec3 hit;
  if (!traceSegmentBruteForce(0, {x, 1000, z}, {x, -1000, z}, nullptr, &hit)) return 0;
  y = hit.y;
  return 1;
}

// Query segments over the loaded level, on the ground where the game's people stand.
void makeQueries(uint32_t seed) {
  const Level& level = levelTable.slots[0];
  // The bounds start inside out, so the first corner read replaces both ends on each axis.
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (int i = 0; i < level.triangleCount; ++i) {
    for (const Vec3* p : {&level.triangles[i].p0, &level.triangles[i].p1, &level.triangles[i].p2}) {
      const float c[3] = {p->x, p->y, p->z};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
  }
  // One generator feeds the segments and the final shuffle, so a given seed and level give the
  // same queries on each run of the same build. Adding or reordering a draw changes the ones after
  // it.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> ux(lo[0], hi[0]), uz(lo[2], hi[2]), unit(0, 1);
  for (auto& q : queries) q.clear();
  // Placement probes are kept whether or not there is ground under them, so this kind can include
  // misses.
  while (queries[PLACEMENT].size() < QUERIES_PER_KIND) {
    float x = ux(rng), z = uz(rng);
    queries[PLACEMENT].push_back({{x, 1000, z}, {x, -1000, z}});
  }
  // Each pass that finds ground adds one segment to each of the four remaining kinds, so testing
  // GROUND alone fills them equally. The level must have ground under part of its bounds, since
  // misses are drawn again without limit.
  while (queries[GROUND].size() < QUERIES_PER_KIND) {
    float x = ux(rng), z = uz(rng), y, heading = unit(rng) * 6.2831853f;
    if (!groundBelow(x, z, y)) continue;
    const float h = 1.7f;
    // A short drop across the surface: with ground at y = 10 it runs from 10.05 to 9.86.
    queries[GROUND].push_back({{x, y + 0.05f, z}, {x, y - 0.14f, z}});
    queries[FEELER].push_back(
        {{x, y + 0.5f * h, z}, {x + 0.6f * std::sin(heading), y + 0.5f * h, z + 0.6f * std::cos(heading)}});
    // Between 2 and 6 units long, level, and in the same heading as the feeler from this point.
    float ahead = 2.0f + 4.0f * unit(rng);
    queries[LOOKAHEAD].push_back(
        {{x, y + 0.8f, z}, {x + ahead * std::sin(heading), y + 0.8f, z + ahead * std::cos(heading)}});
    // Here speed is the length of the segment, since the sines and cosines form a unit direction.
    // The pitch stays within 0.2 radians of level, and the start is 1.2 to 3.2 above the ground.
    float speed = 3.0f, pitch = (unit(rng) - 0.5f) * 0.4f;
    Vec3 s{x, y + 1.2f + 2 * unit(rng), z};
    queries[BULLET].push_back({s,
                               {s.x + speed * std::cos(pitch) * std::sin(heading), s.y + speed * std::sin(pitch),
                                s.z + speed * std::cos(pitch) * std::cos(heading)}});
  }
  frame.clear();
  for (int kind = 0; kind < KINDS; ++kind) {
    // The stride of 7 shares no factor with 4096, so no segment repeats within a kind: the 800
    // ground picks wrap once past the end and land on unused entries.
    for (int n = 0; n < FRAME_MIX[kind]; ++n) frame.push_back(queries[kind][n * 7 % QUERIES_PER_KIND]);
  }
  std::shuffle(frame.begin(), frame.end(), rng);
}

// Copies the level in slot 0 into a new Embree scene. The geometry is committed before the scene,
// and the scene commit builds the search structure here, outside the timed loops.
void buildEmbree() {
  const Level& level = levelTable.slots[0];
  device = rtcNewDevice(nullptr);
  scene = rtcNewScene(device);
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  int n = level.triangleCount;
  // Corners are not shared between triangles: n triangles take 3n vertices. This keeps Embree's
  // primID equal to the level's triangle index.
  auto* vertices = static_cast<float*>(
      rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * n));
  auto* indices = static_cast<unsigned*>(
      rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), n));
  for (int i = 0; i < n; ++i) {
    const Triangle& t = level.triangles[i];
    const Vec3* p[3] = {&t.p0, &t.p1, &t.p2};
    for (int k = 0; k < 3; ++k) {
      // Triangle 2, corner 1 writes floats 21 to 23 and index slot 7 with the value 7, which is
      // the vertex at float 7 * 3 = 21.
      vertices[9 * i + 3 * k] = p[k]->x;
      vertices[9 * i + 3 * k + 1] = p[k]->y;
      vertices[9 * i + 3 * k + 2] = p[k]->z;
      indices[3 * i + k] = 3 * i + k;
    }
  }
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(scene, geometry);
  // The attached scene holds its own reference, so this gives up only the local one.
  rtcReleaseGeometry(geometry);
  rtcCommitScene(scene);
}

void releaseEmbree() {
  rtcReleaseScene(scene);
  rtcReleaseDevice(device);
}

// Returns 1 and stores the triangle on a hit; on a miss returns 0 and leaves *triangle alone.
int traceEmbree(const Segment& q, int* triangle) {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit rh;
  rh.ray.org_x = q.s.x, rh.ray.org_y = q.s.y, rh.ray.org_z = q.s.z;
  // The direction is deliberately not normalised: distance along the ray is then a fraction of the
  // segment, and tfar = 1 stops exactly at e.
  rh.ray.dir_x = q.e.x - q.s.x, rh.ray.dir_y = q.e.y - q.s.y, rh.ray.dir_z = q.e.z - q.s.z;
  rh.ray.tnear = 0, rh.ray.tfar = 1;  // the segment
  rh.ray.mask = ~0u, rh.ray.flags = 0, rh.ray.time = 0;
  // Embree writes geomID only when it hits something, so it must hold the invalid mark beforehand
  // for the test below to detect a miss.
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene, &context, &rh);
  if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return 0;
  *triangle = static_cast<int>(rh.hit.primID);
  return 1;
}

enum Method { TRACE, BRUTE, EMBREE };
const char* const METHOD_NAMES[3] = {"trace", "brute", "embree"};

// Gives the three methods one call shape, so the switch is part of each timing alike. The triangle
// and point are dropped; only the hit result goes back.
int query(Method method, const Segment& q) {
  int triangle = -1;
  Vec3 point;
  switch (method) {
    case TRACE:
      return traceSegment(0, q.s, q.e, &triangle, &point);
    case BRUTE:
      return traceSegmentBruteForce(0, q.s, q.e, &triangle, &point);
    default:
      return traceEmbree(q, &triangle);
  }
}

// One iteration is one query, so the reported time is per query. The index wraps, so a long run
// goes round the list again.
void perKind(benchmark::State& state, Method method, int kind) {
  const std::vector<Segment>& list = queries[kind];
  size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(query(method, list[n]));
    n = (n + 1) % list.size();
  }
}

// One iteration traces the whole mix of 70 + 800 + 500 + 400 + 30 = 1800 segments, so its time is
// per frame, not per query.
void perFrame(benchmark::State& state, Method method) {
  for (auto _ : state) {
    int hits = 0;
    for (const Segment& q : frame) hits += query(method, q);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["queries"] = static_cast<double>(frame.size());
}

void pairTurn(benchmark::State& state) {
  float a = 0.3f, b = 0.7f, angle = 0.001f;
  for (auto _ : state) {
    rotatePair(a, b, angle);
    benchmark::DoNotOptimize(a);
  }
}

// Keeps the median real time per iteration of each benchmark: from the
// repetitions themselves, or from the median aggregate when only aggregates
// are reported.
class Collector : public benchmark::ConsoleReporter {
 public:
  // Keyed by full benchmark name, in each benchmark's own time unit. One collector serves both
  // levels, so pair_turn, whose name has no level in it, gathers samples from both runs.
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, double> reportedMedians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
      // An aggregate's benchmark_name() carries a suffix such as _median, so the plain run name is
      // the key that median() can find.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        reportedMedians[run.run_name.str()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Prefers the collected samples. A benchmark that never ran, for example one filtered out on the
  // command line, gives NAN, which carries through the callers' sums and ratios.
  double median(const std::string& name) const {
    auto it = times.find(name);
    if (it == times.end() || it->second.empty()) {
      auto reported = reportedMedians.find(name);
      return reported == reportedMedians.end() ? NAN : reported->second;
    }
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    // With an even number of samples this is the upper of the middle two: of 1, 2, 3, 4 it takes
    // 3.
    return v[v.size() / 2];
  }
};

// Registration and lookup both build names here, as in town/bullet/trace, so they cannot drift
// apart.
std::string benchName(const char* levelName, const char* what, Method method) {
  return std::string(levelName) + "/" + what + "/" + METHOD_NAMES[method];
}

void registerAll(const char* levelName) {
  for (int kind = 0; kind < KINDS; ++kind) {
    for (Method m : {TRACE, BRUTE, EMBREE}) {
      benchmark::RegisterBenchmark(benchName(levelName, KIND_NAMES[kind], m).c_str(), perKind, m, kind)
          ->Unit(benchmark::kNanosecond);
    }
  }
  for (Method m : {TRACE, BRUTE, EMBREE}) {
    benchmark::RegisterBenchmark(benchName(levelName, "frame", m).c_str(), perFrame, m)->Unit(benchmark::kMicrosecond);
  }
}

// Where the time of traceSegment goes, per kind: candidates walked, sharing a
// cell, near the plane, given the exact test, and hits (two more pair turns
// each); the pair turns' share at the measured cost of one, and the rest.
void printCounts(const Collector& collector, const char* levelName) {
  double turn = collector.median("pair_turn");
  std::printf("\n%-10s %9s %9s %9s %9s %9s %7s %9s %10s %10s\n", "kind", "listed", "cell", "nearPlane", "exact", "hits",
              "hit%", "agree%", "turns<=ns", "other ns");
  for (int kind = 0; kind < KINDS; ++kind) {
    TraceCounts c;
    int hitQueries = 0, agree = 0;
    for (const Segment& q : queries[kind]) {
      int t1 = -1, t2 = -1;
      int a = traceSegmentCounted(0, q.s, q.e, &t1, nullptr, c);
      int b = traceEmbree(q, &t2);
      hitQueries += a;
      // Compares only hit against miss; t1 and t2 may name different triangles and still count as
      // agreement.
      agree += (a == b);
    }
    double n = static_cast<double>(c.queries);
    // Four turns per exact test and two more per hit: 3 tests and 0.5 hits per query make 13
    // turns, or 260 ns at 20 ns each.
    double turns = (4.0 * c.exactTests + 2.0 * c.hits) / n * turn;
    double total = collector.median(benchName(levelName, KIND_NAMES[kind], TRACE));
    std::printf("%-10s %9.1f %9.1f %9.2f %9.2f %9.2f %6.1f%% %8.1f%% %10.1f %10.1f\n", KIND_NAMES[kind], c.listed / n,
                c.sharedCell / n, c.nearPlane / n, c.exactTests / n, c.hits / n, 100.0 * hitQueries / n,
                100.0 * agree / n, turns, total - turns);
  }
}

void printRatios(const Collector& collector, const char* levelName) {
  std::printf("\n%s: median ns per query (frame: microseconds per frame of %zu queries)\n", levelName, frame.size());
  std::printf("%-10s %10s %10s %10s %10s %10s\n", "kind", "trace", "brute", "embree", "brute/tr", "tr/embree");
  std::vector<const char*> rows(KIND_NAMES, KIND_NAMES + KINDS);
  rows.push_back("frame");
  for (const char* row : rows) {
    double t = collector.median(benchName(levelName, row, TRACE));
    double b = collector.median(benchName(levelName, row, BRUTE));
    double e = collector.median(benchName(levelName, row, EMBREE));
    std::printf("%-10s %10.1f %10.1f %10.1f %9.1fx %9.2fx\n", row, t, b, e, b / t, t / e);
  }
  // The mix weighted per query, from the per-kind medians.
  double t = 0, b = 0, e = 0, total = 0;
  for (int kind = 0; kind < KINDS; ++kind) {
    // Each median counts as often as its kind occurs in a frame, so ground probes weigh 800 of
    // 1800. Dividing by total gives the per-query figure; the ratios need no division.
    t += FRAME_MIX[kind] * collector.median(benchName(levelName, KIND_NAMES[kind], TRACE));
    b += FRAME_MIX[kind] * collector.median(benchName(levelName, KIND_NAMES[kind], BRUTE));
    e += FRAME_MIX[kind] * collector.median(benchName(levelName, KIND_NAMES[kind], EMBREE));
    total += FRAME_MIX[kind];
  }
  std::printf("%-10s %10.1f %10.1f %10.1f %9.1fx %9.2fx\n", "mix/query", t / total, b / total, e / total, b / t, t / e);
  std::printf("pair turn: %.1f ns (one square root, arc tangent, sine and cosine)\n", collector.median("pair_turn"));
}

void runOn(const char* levelName, Collector& collector) {
  const Level& level = levelTable.slots[0];
  std::printf("\n== %s: %d triangles, grid extents %.1f x %.1f, lists:", levelName, level.triangleCount,
              level.gridExtentX, level.gridExtentZ);
  for (int list = 0; list < OCTANT_LISTS; ++list) std::printf(" %d", level.octantCounts[list]);
  std::printf("\n");
  makeQueries(17);
  buildEmbree();
  // Without this the second level would run the town's benchmarks again, on the new queries but
  // under the town's names.
  benchmark::ClearRegisteredBenchmarks();
  registerAll(levelName);
  benchmark::RegisterBenchmark("pair_turn", pairTurn);
  benchmark::RunSpecifiedBenchmarks(&collector);
  printRatios(collector, levelName);
  // Traces with Embree again, so the scene must still exist here.
  printCounts(collector, levelName);
  releaseEmbree();
}

}  // namespace

constexpr const char* USAGE =
    "usage: bench_trace [LEVEL.x] [--benchmark_* flags]\n"
    "Times segment queries (our search, the plain loop and Embree side by side) against a town-like\n"
    "level and LEVEL.x, by default the generated town of the build.\n";

int main(int argc, char** argv) {
  if (benchHelp(argc, argv, USAGE)) return 0;
  std::string path = std::string(KM_RUN_DIR) + "/" + LEVEL_FILE;
  const bool named = argc > 1 && argv[1][0] != '-';
  if (named) {
    path = argv[1];
    // Closes the gap left by the level name before the flags are parsed: bench_trace, x, --flag
    // becomes bench_trace, --flag. The path was copied first.
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  benchmark::Initialize(&argc, argv);
  if (!benchArgumentsTaken("bench_trace", argc, argv, "one level file (LEVEL.x) as its first argument")) return 2;

  // Whether the level loads is known before the first figure is measured.
  struct stat info;
  const bool present = stat(path.c_str(), &info) == 0;
  unloadLevel(0);
  // Only a trial: the slot is emptied again for the town, and the level is loaded anew for its own
  // run.
  const bool loads = present && loadLevel(path.c_str(), 0, LEVEL_SCALE);
  unloadLevel(0);
  if (!loads) {
    const char* why = present ? "does not load as a level" : "does not exist";
    if (named) {
      std::fprintf(stderr, "bench_trace: %s %s\n", path.c_str(), why);
      return 2;
    }
    std::fprintf(stderr, "bench_trace: %s %s: only the built-in town is measured\n", path.c_str(), why);
  }

  Collector collector;
  if (!loadTriangles(townTriangles())) return 1;
  runOn("town", collector);
  if (loads) {
    unloadLevel(0);
    if (loadLevel(path.c_str(), 0, LEVEL_SCALE)) runOn("level", collector);
  }
  unloadLevel(0);
  return 0;
}
