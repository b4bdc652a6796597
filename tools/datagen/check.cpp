// The check mode: reads a data folder through the game's own readers (the sounds
// through the sound library's), as the game would at start-up, and probes the
// level at every placement point.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/data_files.h"
#include "platform/library_file.h"
#include "readers/file_read.h"
#include "readers/image.h"
#include "readers/mesh_data.h"
#include "tools/datagen/coplanar.h"
#include "tools/datagen/files.h"
#include "tools/datagen/generate.h"
#include "tools/datagen/town.h"
#include "voxlet/wave.h"
#include "world/level.h"
#include "world/level_file.h"
#include "world/trace.h"

namespace {

// Heights as printed: a hit a rounding step below 0 shows as 0.
float shown(float y) { return std::fabs(y) < 0.0005f ? 0.0f : y; }

const char* bandOf(float y) {
  if (y < 1.0f) return "street";
  if (y <= 11.0f) return "low";
  if (y <= 13.5f) return "middle";
  return "high";
}

struct Report {
  int failures = 0;
  void fail(const std::string& what) {
    std::printf("FAIL %s\n", what.c_str());
    ++failures;
  }
  // 1 when the file can be read; else a failure saying what stands in its way
  // (a missing or unreadable file is not one that does not decode).
  int readable(const std::string& what, const std::string& path) {
    char reason[128] = "";
    switch (probeDataFile(path.c_str(), reason, sizeof reason)) {
      case DATA_FILE_READABLE:
        return 1;
      case DATA_FILE_MISSING:
        fail(what + " is missing");
        return 0;
      case DATA_FILE_NOT_REGULAR:
        fail(what + " is not a regular file");
        return 0;
      case DATA_FILE_UNREADABLE:
        fail(what + " cannot be read: " + reason);
        return 0;
    }
    return 0;
  }
};

struct ProbeResult {
  long count = 0, misses = 0;
  float lo = 1e9f, hi = -1e9f, missX = 0, missZ = 0;
  long bands[4] = {0, 0, 0, 0};
};

ProbeResult probeSquare(const FixedPoint& fp) {
  ProbeResult p;
  int reach = fp.square ? 200 : 0;
  float cx = static_cast<float>(fp.x), cz = static_cast<float>(fp.z);
  for (int i = -reach; i <= reach; ++i)
    for (int j = -reach; j <= reach; ++j) {
      float x = cx + static_cast<float>(i) * 0.02f, z = cz + static_cast<float>(j) * 0.02f;
      Vec3 hit;
      ++p.count;
      if (!traceSegment(0, Vec3{x, 1000.0f, z}, Vec3{x, -1000.0f, z}, nullptr, &hit)) {
        if (p.misses++ == 0) p.missX = x, p.missZ = z;
        continue;
      }
      p.lo = std::fmin(p.lo, hit.y), p.hi = std::fmax(p.hi, hit.y);
      p.bands[hit.y < 1.0f ? 0 : hit.y <= 11.0f ? 1 : hit.y <= 13.5f ? 2 : 3]++;
    }
  return p;
}

// The raised ground's edges as the crowd meets them: along every edge of the deck's and the ramps' faces above the
// street band, where the ground beyond drops away by more than DROP, the crowd's wall probe (0.8 above the feet,
// across the edge) must meet a parapet or a wall. Returns the number of such points without one and the first.
struct EdgeResult {
  long points = 0, unguarded = 0;
  Vec3 first{};
};

EdgeResult probeRaisedEdges(const Level& level) {
  constexpr float STAND = 0.6427876f, FLAT = 0.999f, STREET = 1.0f, MIDDLE_LOW = 11.0f, MIDDLE_HIGH = 13.5f;
  constexpr float DROP = 1.5f, PROBE = 0.8f, ACROSS = 0.3f, BEYOND = 0.1f;
  EdgeResult r;
  for (int i = 0; i < level.triangleCount; ++i) {
    if (level.normals[i].y < STAND) continue;
    const Vec3 corners[3] = {level.triangles[i].p0, level.triangles[i].p1, level.triangles[i].p2};
    // The deck and its ramps: flat ground on the middle level, or a slope. Roofs are left alone: only a fall
    // puts anyone on them.
    bool middle = true;
    for (const Vec3& c : corners) middle = middle && c.y > MIDDLE_LOW && c.y <= MIDDLE_HIGH;
    if (!middle && level.normals[i].y > FLAT) continue;
    for (int k = 0; k < 3; ++k) {
      const Vec3& p = corners[k];
      const Vec3& q = corners[(k + 1) % 3];
      const Vec3& other = corners[(k + 2) % 3];
      float ex = q.x - p.x, ez = q.z - p.z, len = std::hypot(ex, ez);
      if (len < 1e-4f) continue;
      // Across the edge, away from the face's third corner.
      float ox = ez / len, oz = -ex / len;
      if (ox * (other.x - p.x) + oz * (other.z - p.z) > 0) ox = -ox, oz = -oz;
      for (int step = 1; step < 10; ++step) {
        float t = static_cast<float>(step) / 10.0f;
        Vec3 s{p.x + t * ex, p.y + t * (q.y - p.y), p.z + t * ez};
        if (s.y <= STREET) continue;
        Vec3 hit;
        const Vec3 down0{s.x + BEYOND * ox, s.y + 0.5f, s.z + BEYOND * oz};
        const Vec3 down1{down0.x, s.y - DROP, down0.z};
        if (traceSegment(0, down0, down1, nullptr, &hit)) continue;  // the ground goes on
        ++r.points;
        const Vec3 from{s.x - ACROSS * ox, s.y + PROBE, s.z - ACROSS * oz};
        const Vec3 to{s.x + ACROSS * ox, s.y + PROBE, s.z + ACROSS * oz};
        if (traceSegment(0, from, to, nullptr, nullptr)) continue;
        if (r.unguarded++ == 0) r.first = s;
      }
    }
  }
  return r;
}

}  // namespace

int checkDataFolder(const std::string& root) {
  Report r;
  // The data files' paths are relative to the folder the game runs in.
  std::string base = root + "/";
  // Without the folder every file would fail one by one; one line says why.
  struct stat info;
  if (stat((root + "/datlib").c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    // A folder named datlib is the data folder itself: the check wants the one that holds it.
    std::string folder = root;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.find_last_of('/');
    const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    if (last == "datlib" && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      std::fprintf(stderr,
                   "kestrelmoor-datagen: --check %s: that is the data folder itself; check the folder that holds it: "
                   "--check %s\n",
                   root.c_str(), parent.c_str());
    else
      std::fprintf(stderr, "kestrelmoor-datagen: --check %s: it holds no datlib folder\n", root.c_str());
    return 2;
  }
  for (const char* file : TEXTURE_FILES) {
    const char* p = dataFileInFolder(file);
    Image img;
    if (!r.readable(std::string("picture ") + p, base + file)) continue;
    if (!loadImageFile((base + file).c_str(), img)) {
      r.fail(std::string("picture ") + p + " does not decode: " + lastReadFailure().reason);
      continue;
    }
    std::printf("picture %-22s %4u x %-4u %zu level(s)\n", p, img.width(), img.height(), img.levels.size());
  }
  for (const char* file : MESH_FILES) {
    const char* m = dataFileInFolder(file);
    MeshData mesh;
    if (!r.readable(std::string("mesh ") + m, base + file)) continue;
    if (!loadXFile((base + file).c_str(), mesh)) {
      r.fail(std::string("mesh ") + m + " does not decode: " + lastReadFailure().reason);
      continue;
    }
    std::printf("mesh    %-22s %4u faces, %zu material(s)\n", m, mesh.faceCount(), mesh.materials.size());
    if (mesh.subsets.empty()) r.fail(std::string("mesh ") + m + " has no subsets");
  }
  // The sounds through the sound library's own reader and its rule for what plays.
  for (const char* file : SOUND_FILES) {
    const char* s = dataFileInFolder(file);
    WaveFile wave;
    WaveLayout layout;
    if (!r.readable(std::string("sound ") + s, base + file)) continue;
    if (!readWaveFile((base + file).c_str(), &wave)) {
      r.fail(std::string("sound ") + s + " is not a RIFF WAVE file the library reads");
    } else if (!waveLayout(wave, &layout)) {
      r.fail(std::string("sound ") + s + " has a format the library does not play");
    } else if (wave.sampleBytes != layout.frames * layout.channels * layout.bytesPerSample) {
      r.fail(std::string("sound ") + s + " ends in a partial frame");
    } else {
      std::printf("sound   %-22s PCM %d Hz, %d bit, %d channel(s), %.2f s\n", s, layout.rate, layout.bytesPerSample * 8,
                  layout.channels, static_cast<double>(layout.frames) / layout.rate);
    }
    freeWave(&wave);
  }

  // The sound library, loaded as the game loads it, with the six functions the game calls.
  // The data generator does not make the library (the build puts it in the run folder), and without it the
  // game runs silent: a folder without one is said to be so, not failed.
  const std::string library = base + SOUND_LIBRARY_FILE;
  char why[128] = "";
  if (probeDataFile(library.c_str(), why, sizeof why) == DATA_FILE_MISSING) {
    std::printf("library %-22s not there: the game runs silent (the build puts it in its run folder)\n",
                dataFileInFolder(SOUND_LIBRARY_FILE));
  } else if (r.readable(std::string("sound library ") + dataFileInFolder(SOUND_LIBRARY_FILE), library)) {
    // Checked first as the game checks it: a cut library would kill the
    // check inside the loader.
    char refused[128];
    const int whole = checkLibraryFile(library.c_str(), refused, sizeof refused);
    dlerror();
    void* handle = whole ? dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!whole) {
      r.fail(std::string("sound library ") + dataFileInFolder(SOUND_LIBRARY_FILE) + " does not load: " + refused);
    } else if (!handle) {
      const char* why = dlerror();
      r.fail(std::string("sound library ") + dataFileInFolder(SOUND_LIBRARY_FILE) +
             " does not load: " + (why ? why : "no reason given"));
    } else {
      std::string lacking;
      for (const char* name : {"DSinit", "DSend", "DSload", "DSrelease", "DSplay", "DSver"})
        if (!dlsym(handle, name)) lacking += std::string(lacking.empty() ? "" : ", ") + name;
      if (!lacking.empty())
        r.fail(std::string("sound library ") + dataFileInFolder(SOUND_LIBRARY_FILE) + " lacks " + lacking);
      else
        std::printf("library %-22s loads, all six functions there\n", dataFileInFolder(SOUND_LIBRARY_FILE));
      dlclose(handle);
    }
  }

  // The level, as start-up loads it, and its material textures through the same reader.
  std::string levelPath = base + LEVEL_FILE;
  char levelFolder[LEVEL_PATH_CAPACITY] = "";
  if (!splitPath(levelPath.c_str(), nullptr, 0, levelFolder, sizeof levelFolder)) r.fail("level path too long");
  MeshData levelMesh;
  if (r.readable(std::string("level ") + dataFileInFolder(LEVEL_FILE), levelPath) &&
      !loadXFile(levelPath.c_str(), levelMesh))
    r.fail(std::string("level mesh does not decode: ") + lastReadFailure().reason);
  for (size_t i = 0; i < levelMesh.materials.size(); ++i) {
    const std::string& tex = levelMesh.materials[i].textureFile;
    Image img;
    if (tex.empty())
      r.fail("level material " + std::to_string(i) + " names no texture");
    else if (r.readable("level texture " + tex, levelFolder + tex) && !loadImageFile((levelFolder + tex).c_str(), img))
      r.fail("level texture " + tex + " does not decode: " + lastReadFailure().reason);
  }
  unloadLevel(0);
  if (!loadLevel(levelPath.c_str(), 0, LEVEL_SCALE)) {
    r.fail("level does not load");
    std::printf("%d failure(s)\n", r.failures);
    return 1;
  }
  const Level& level = levelTable.slots[0];
  const size_t subsets = levelSourceTable.slots[0].mesh.subsets.size();
  const size_t drawn = subsets < static_cast<size_t>(LEVEL_MAX_MATERIALS) ? subsets : LEVEL_MAX_MATERIALS;
  std::printf("level   %d triangles, %zu materials\n", level.triangleCount, drawn);
  if (level.triangleCount > LEVEL_MAX_TRIANGLES) r.fail("level has too many triangles");
  if (levelMesh.materials.size() > static_cast<size_t>(LEVEL_MAX_MATERIALS)) r.fail("level has more than 8 materials");
  // Slopes: faces people stand on (normal within 50 degrees of up) and faces too steep to stand on that are not
  // walls either, where people would slide.
  float steepest = 0;
  int slides = 0;
  for (int i = 0; i < level.triangleCount; ++i) {
    float ny = level.normals[i].y;
    if (ny >= 0.6427876f)
      steepest = std::fmax(steepest, std::acos(std::fmin(ny, 1.0f)) * 57.29578f);
    else if (ny > 0.05f)
      ++slides;
  }
  std::printf("level   steepest ground %.1f degrees, %d face(s) too steep to stand on\n", steepest, slides);
  if (slides) r.fail("level has faces too steep to stand on that are not walls");

  // Faces of two materials in one plane, as the file holds them, fight for the depth buffer where they overlap.
  std::vector<PlaneFace> planeFaces;
  for (size_t s = 0; s < levelMesh.subsets.size(); ++s) {
    const MeshSubset& sub = levelMesh.subsets[s];
    for (uint32_t f = sub.faceStart; f < sub.faceStart + sub.faceCount && f < levelMesh.faceCount(); ++f) {
      PlaneFace pf{};
      for (int k = 0; k < 3; ++k) {
        const MeshVertex& v = levelMesh.vertices[levelMesh.indices[3 * f + k]];
        pf.p[k][0] = v.x * LEVEL_SCALE, pf.p[k][1] = v.y * LEVEL_SCALE, pf.p[k][2] = v.z * LEVEL_SCALE;
      }
      pf.material = static_cast<int>(s);
      planeFaces.push_back(pf);
    }
  }
  std::vector<CoplanarOverlap> overlaps = findCoplanarOverlaps(planeFaces, COPLANAR_TOLERANCE, COPLANAR_MIN_AREA);
  double overlapArea = 0;
  for (const CoplanarOverlap& o : overlaps) overlapArea += o.area;
  std::printf("level   %zu pair(s) of faces of different materials overlap in one plane (%.1f square units)\n",
              overlaps.size(), overlapArea);
  for (size_t k = 0; k < overlaps.size() && k < 5; ++k) {
    const CoplanarOverlap& o = overlaps[k];
    const PlaneFace& a = planeFaces[o.a];
    std::printf("  faces %d (%s) and %d (%s) near (%.2f, %.2f, %.2f)\n", o.a,
                levelMesh.materials[a.material].textureFile.c_str(), o.b,
                levelMesh.materials[planeFaces[o.b].material].textureFile.c_str(), a.p[0][0], a.p[0][1], a.p[0][2]);
  }
  if (!overlaps.empty()) r.fail("level has faces of different materials overlapping in one plane");

  // People walk off an edge the crowd's probes cannot see.
  EdgeResult edges = probeRaisedEdges(level);
  std::printf("level   %ld point(s) along raised edges that drop away, %ld without a parapet\n", edges.points,
              edges.unguarded);
  if (edges.unguarded) {
    std::printf("  the first at (%.2f, %.2f, %.2f)\n", edges.first.x, edges.first.y, edges.first.z);
    r.fail("level has raised edges without a parapet");
  }

  // Vertical probes from 1000 down to -1000 over every placement lattice, as the game places people. A folder
  // that already fails is not probed; the queries only read the level, so the squares are probed side by side.
  if (r.failures) {
    std::printf("probes skipped: the folder already fails\n");
  } else {
    const std::vector<FixedPoint>& points = fixedPoints();
    std::vector<ProbeResult> results(points.size());
    std::vector<std::thread> workers;
    for (size_t k = 0; k < points.size(); ++k)
      workers.emplace_back([&points, &results, k] { results[k] = probeSquare(points[k]); });
    for (std::thread& t : workers) t.join();
    for (size_t k = 0; k < points.size(); ++k) {
      const FixedPoint& fp = points[k];
      const ProbeResult& p = results[k];
      char heights[96] = "no ground";
      if (p.misses < p.count)
        std::snprintf(heights, sizeof heights, "heights %.3f to %.3f (%s to %s)", shown(p.lo), shown(p.hi),
                      bandOf(p.lo), bandOf(p.hi));
      std::printf("probe   %-11s (%g, %g)%s: %ld probes, %ld miss(es), %s; street %ld, low %ld, middle %ld, high %ld\n",
                  fp.name, fp.x, fp.z, fp.square ? " +-4" : "", p.count, p.misses, heights, p.bands[0], p.bands[1],
                  p.bands[2], p.bands[3]);
      if (p.misses) {
        std::printf("  first miss at (%.2f, %.2f)\n", p.missX, p.missZ);
        r.fail(std::string("probes miss the ground at ") + fp.name);
      }
    }
  }
  unloadLevel(0);
  if (r.failures)
    std::printf("%d failure(s)\n", r.failures);
  else
    std::printf("data folder passes\n");
  return r.failures == 0 ? 0 : 1;
}
