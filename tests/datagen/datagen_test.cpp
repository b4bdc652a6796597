// The data generator's output: the same bytes on every run, a check mode that
// passes on it and fails on damage, and loaders that refuse damaged copies of
// every generated picture and mesh without crashing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "readers/image.h"
#include "readers/mesh_data.h"
#include "render/resources.h"
#include "world/level.h"
#include "world/level_file.h"

namespace fs = std::filesystem;

namespace {

const std::string GENERATOR = std::string(KM_BINARY_DIR) + "/tools/datagen/kestrelmoor-datagen";

// Every file the game reads from the data folder, and the pictures the level names.
const char* const PICTURES[] = {
    "kmr_vob_title.bmp", "passerby1.dds",      "passerby2.dds",       "passerby3.dds",   "bb/blood1.dds",
    "bb/blood2.dds",     "bb/mflash.dds",      "bb/shellcase.dds",    "bb/redlight.dds", "bb/smoke.dds",
    "model/w_mg.bmp",    "model/w_c4.bmp",     "model/shot.bmp",      "model/w_pre.bmp", "map/asphalt.bmp",
    "map/paving.bmp",    "map/wall_brick.bmp", "map/wall_office.bmp", "map/deck.bmp",    "map/concrete.bmp",
    "map/roof.bmp",      "map/signs.dds",
};
const char* const MESHES[] = {"model/w_mg.x", "model/w_c4.x", "model/shot.x", "model/w_pre.x", "map/kmr_vob_map0.x"};
const char* const SOUNDS[] = {"sound/bangexp.wav", "sound/hbreak.wav", "sound/hhit.wav",
                              "sound/mg_bang.wav", "sound/whit1.wav",  "sound/whit2.wav"};

int run(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<char> readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& p, const std::vector<char>& data) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

class DataFolder : public ::testing::Test {
 protected:
  static fs::path root;
  static void SetUpTestSuite() {
    root = fs::temp_directory_path() / ("km_datagen_" + std::to_string(getpid()));
    fs::remove_all(root);
    ASSERT_EQ(run(GENERATOR + " --out " + (root / "a").string()), 0);
  }
  static void TearDownTestSuite() { fs::remove_all(root); }
  static fs::path data(const char* rel) { return root / "a" / "datlib" / rel; }
};
fs::path DataFolder::root;

TEST_F(DataFolder, SecondRunWritesTheSameBytes) {
  ASSERT_EQ(run(GENERATOR + " --out " + (root / "b").string()), 0);
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root / "a")) {
    if (!entry.is_regular_file()) continue;
    fs::path other = root / "b" / fs::relative(entry.path(), root / "a");
    ASSERT_TRUE(fs::exists(other)) << other;
    EXPECT_EQ(readAll(entry.path()), readAll(other)) << entry.path();
    ++files;
  }
  size_t expected = std::size(PICTURES) + std::size(MESHES) + std::size(SOUNDS);
  EXPECT_EQ(files, expected);
  fs::remove_all(root / "b");
}

TEST_F(DataFolder, CheckModePassesOnTheGeneratedFolder) {
  EXPECT_EQ(run(GENERATOR + " --check " + (root / "a").string()), 0);
}

// Damage that the check must notice: the check fails on each of these copies.
TEST_F(DataFolder, CheckModeFailsOnDamagedFolders) {
  struct Case {
    const char* name;
    const char* file;
    size_t offset;  // where to garble, or the size to cut to when `cut`
    bool cut;
  };
  const Case cases[] = {
      {"truncated level", "map/kmr_vob_map0.x", 4000, true}, {"level texture header", "map/deck.bmp", 0, false},
      {"people sheet header", "passerby2.dds", 0, false},    {"weapon mesh header", "model/shot.x", 0, false},
      {"sound RIFF tag", "sound/hhit.wav", 0, false},        {"sound format tag", "sound/whit2.wav", 20, false},
      {"truncated sound", "sound/mg_bang.wav", 30, true},    {"sound sample size", "sound/hbreak.wav", 34, false},
  };
  for (const Case& c : cases) {
    fs::path copy = root / "damaged";
    fs::remove_all(copy);
    fs::copy(root / "a", copy, fs::copy_options::recursive);
    fs::path target = copy / "datlib" / c.file;
    std::vector<char> bytes = readAll(target);
    if (c.cut)
      bytes.resize(c.offset);
    else
      bytes[c.offset] ^= 0x5A;
    writeAll(target, bytes);
    EXPECT_NE(run(GENERATOR + " --check " + copy.string()), 0) << c.name;
  }
  fs::remove_all(root / "damaged");
}

// The sound library is loaded as the game loads it: one that is not there is
// only said to be so (the build puts it in), one that does not load or lacks
// a function the game calls fails the check with the loader's reason.
TEST_F(DataFolder, CheckModeLoadsTheSoundLibrary) {
  struct Case {
    const char* name;
    std::string library;  // the bytes of datlib/voxlet.so, or a file to copy there after '@'
    int status;
    const char* line;
  };
  const Case cases[] = {
      {"none", "", 0, "library voxlet.so              not there: the game runs silent"},
      {"the built one", std::string("@") + KM_BINARY_DIR + "/run/datlib/voxlet.so", 0,
       "library voxlet.so              loads, all six functions there"},
      {"text", "not a library\n", 1, "FAIL sound library voxlet.so does not load: "},
      {"empty", "-", 1, "FAIL sound library voxlet.so does not load: "},
      // Cut inside its segments: refused before the loader maps it, which
      // would kill the check with a bus error.
      {"cut", "cut", 1,
       "FAIL sound library voxlet.so does not load: cut short: a loadable segment reaches past the end of the file"},
  };
  for (const Case& c : cases) {
    fs::path copy = root / "library";
    fs::remove_all(copy);
    fs::copy(root / "a", copy, fs::copy_options::recursive);
    const fs::path target = copy / "datlib/voxlet.so";
    if (c.library.rfind('@', 0) == 0) {
      fs::copy_file(c.library.substr(1), target);
    } else if (c.library == "cut") {
      fs::copy_file(KM_BINARY_DIR "/run/datlib/voxlet.so", target);
      fs::resize_file(target, 8192);
    } else if (c.library == "-") {
      writeAll(target, {});
    } else if (!c.library.empty()) {
      writeAll(target, std::vector<char>(c.library.begin(), c.library.end()));
    }
    const fs::path out = root / "library.out";
    EXPECT_EQ(run("(" + GENERATOR + " --check " + copy.string() + " >" + out.string() + ")"), c.status) << c.name;
    const std::vector<char> text = readAll(out);
    EXPECT_NE(std::string(text.begin(), text.end()).find(c.line), std::string::npos) << c.name;
  }
  fs::remove_all(root / "library");
}

// A level that loads but leaves the placement squares without ground fails the probes.
TEST_F(DataFolder, CheckModeFailsWhereProbesFindNoGround) {
  fs::path copy = root / "holes";
  fs::remove_all(copy);
  fs::copy(root / "a", copy, fs::copy_options::recursive);
  // One floor triangle under the replenish square only (file units are world units / 7).
  const char* level =
      "xof 0303txt 0032\n"
      "Mesh floor {\n 3;\n -2.0;0.0;-2.0;,\n -2.0;0.0;2.0;,\n 2.0;0.0;-2.0;;\n 1;\n 3;0,1,2;;\n"
      " MeshMaterialList {\n  1;\n  1;\n  0;;\n  Material {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n"
      "   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n   TextureFilename {\n    \"deck.bmp\";\n   }\n  }\n }\n}\n";
  writeAll(copy / "datlib/map/kmr_vob_map0.x", std::vector<char>(level, level + std::strlen(level)));
  unloadLevel(0);
  ASSERT_EQ(loadLevel((copy / "datlib/map/kmr_vob_map0.x").c_str(), 0, 7.0f), 1);  // the file itself is sound
  unloadLevel(0);
  EXPECT_NE(run(GENERATOR + " --check " + copy.string()), 0);
  fs::remove_all(copy);
}

// The people sheets at every mip level the game draws them with: no opaque texel within a texel of the
// smallest level (4 of the full picture, fewer at the smaller levels) of any cell edge, the sheet's own edges
// included (the sampler wraps), so that filtering never pulls one figure under another's feet.
TEST_F(DataFolder, PeopleSheetsKeepAGutterAtEveryCellEdge) {
  for (const char* sheet : {"passerby1.dds", "passerby2.dds", "passerby3.dds"}) {
    Image img;
    ASSERT_EQ(loadImageFile(data(sheet).c_str(), img), 1) << sheet;
    buildMipChain(img, PEOPLE_SHEET_MIP_LEVELS);
    ASSERT_EQ(img.levels.size(), static_cast<size_t>(PEOPLE_SHEET_MIP_LEVELS)) << sheet;
    for (size_t k = 0; k < img.levels.size(); ++k) {
      const ImageLevel& level = img.levels[k];
      const uint32_t cell = 128u >> k, gutter = (1u << (PEOPLE_SHEET_MIP_LEVELS - 1)) >> k;
      ASSERT_EQ(level.width, 2 * cell) << sheet;
      long inGutter = 0, opaque = 0;
      uint32_t firstX = 0, firstY = 0;
      for (uint32_t y = 0; y < level.height; ++y)
        for (uint32_t x = 0; x < level.width; ++x) {
          if ((level.argb[size_t(y) * level.width + x] >> 24) == 0) continue;
          ++opaque;
          uint32_t cx = x % cell, cy = y % cell;
          bool nearEdge = cx < gutter || cx >= cell - gutter || cy < gutter || cy >= cell - gutter;
          if (nearEdge && inGutter++ == 0) firstX = x, firstY = y;
        }
      EXPECT_GT(opaque, 0) << sheet << " level " << k;
      EXPECT_EQ(inGutter, 0) << sheet << " level " << k << ": the first at (" << firstX << ", " << firstY << ")";
    }
  }
}

// What a command prints on standard output.
std::string outputOf(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// A paving square laid on the asphalt in the same plane flickers in the depth buffer: the check names it.
TEST_F(DataFolder, CheckModeFailsOnPavingLaidOverAsphalt) {
  fs::path copy = root / "overlaid";
  fs::remove_all(copy);
  fs::copy(root / "a", copy, fs::copy_options::recursive);
  // Asphalt over x, z -2..2 and a paving triangle on it (file units), both facing up.
  const char* level =
      "xof 0303txt 0032\n"
      "Mesh ground {\n 7;\n -2.0;0.0;-2.0;,\n -2.0;0.0;2.0;,\n 2.0;0.0;2.0;,\n 2.0;0.0;-2.0;,\n"
      " -1.0;0.0;-1.0;,\n -1.0;0.0;1.0;,\n 1.0;0.0;-1.0;;\n"
      " 3;\n 3;0,1,2;,\n 3;0,2,3;,\n 3;4,5,6;;\n"
      " MeshMaterialList {\n  2;\n  3;\n  0,\n  0,\n  1;;\n"
      "  Material {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n"
      "   TextureFilename {\n    \"asphalt.bmp\";\n   }\n  }\n"
      "  Material {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n"
      "   TextureFilename {\n    \"paving.bmp\";\n   }\n  }\n }\n}\n";
  writeAll(copy / "datlib/map/kmr_vob_map0.x", std::vector<char>(level, level + std::strlen(level)));
  std::string out = outputOf(GENERATOR + " --check " + copy.string());
  EXPECT_NE(out.find("level   2 pair(s) of faces of different materials overlap in one plane (98.0 square units)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("FAIL level has faces of different materials overlapping in one plane"), std::string::npos) << out;
  // The generated level has none.
  out = outputOf(GENERATOR + " --check " + (root / "a").string());
  EXPECT_NE(out.find("level   0 pair(s) of faces"), std::string::npos) << out;
  fs::remove_all(copy);
}

// A raised slab whose edges drop to nothing without a parapet: the crowd would walk off it, and the check says so.
TEST_F(DataFolder, CheckModeFailsOnRaisedEdgesWithoutAParapet) {
  fs::path copy = root / "open_deck";
  fs::remove_all(copy);
  fs::copy(root / "a", copy, fs::copy_options::recursive);
  // A deck top 12 up over x, z -2..2 (file units, 1/7 of the world's), facing up, with nothing round it.
  const char* level =
      "xof 0303txt 0032\n"
      "Mesh deck {\n 4;\n -2.0;1.714286;-2.0;,\n -2.0;1.714286;2.0;,\n 2.0;1.714286;2.0;,\n 2.0;1.714286;-2.0;;\n"
      " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n"
      " MeshMaterialList {\n  1;\n  2;\n  0,\n  0;;\n"
      "  Material {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n"
      "   TextureFilename {\n    \"deck.bmp\";\n   }\n  }\n }\n}\n";
  writeAll(copy / "datlib/map/kmr_vob_map0.x", std::vector<char>(level, level + std::strlen(level)));
  std::string out = outputOf(GENERATOR + " --check " + copy.string());
  // Four edges, nine points each, none with a wall across it.
  EXPECT_NE(out.find("level   36 point(s) along raised edges that drop away, 36 without a parapet"), std::string::npos)
      << out;
  EXPECT_NE(out.find("FAIL level has raised edges without a parapet"), std::string::npos) << out;
  // The generated deck and ramps carry their parapets all round.
  out = outputOf(GENERATOR + " --check " + (root / "a").string());
  EXPECT_NE(out.find(" 0 without a parapet"), std::string::npos) << out;
  fs::remove_all(copy);
}

// Each picture and mesh, damaged three ways, is refused by its loader.
TEST_F(DataFolder, DamagedCopiesLeaveTheSlotEmpty) {
  struct Damage {
    const char* name;
    void (*apply)(std::vector<char>&);
  };
  const Damage damages[] = {
      {"cut to half", [](std::vector<char>& b) { b.resize(b.size() / 2); }},
      {"cut to 10 bytes", [](std::vector<char>& b) { b.resize(10); }},
      {"garbled signature", [](std::vector<char>& b) { b[0] ^= 0x20, b[1] ^= 0x11, b[2] ^= 0x7F; }},
  };
  fs::path scratch = root / "scratch";
  fs::create_directories(scratch);
  for (const Damage& d : damages) {
    for (const char* p : PICTURES) {
      std::vector<char> bytes = readAll(data(p));
      ASSERT_GT(bytes.size(), 100u) << p;
      d.apply(bytes);
      fs::path copy = scratch / fs::path(p).filename();
      writeAll(copy, bytes);
      Image img;
      EXPECT_EQ(loadImageFile(copy.c_str(), img), 0) << p << ", " << d.name;
      EXPECT_TRUE(img.levels.empty()) << p << ", " << d.name;
    }
    for (const char* m : MESHES) {
      std::vector<char> bytes = readAll(data(m));
      d.apply(bytes);
      fs::path copy = scratch / fs::path(m).filename();
      writeAll(copy, bytes);
      MeshData mesh;
      EXPECT_EQ(loadXFile(copy.c_str(), mesh), 0) << m << ", " << d.name;
      EXPECT_EQ(mesh.faceCount(), 0u) << m << ", " << d.name;
    }
    // The level through the level loader: the slot stays unloaded.
    std::vector<char> bytes = readAll(data("map/kmr_vob_map0.x"));
    d.apply(bytes);
    fs::path copy = scratch / "kmr_vob_map0.x";
    writeAll(copy, bytes);
    unloadLevel(0);
    EXPECT_EQ(loadLevel(copy.c_str(), 0, 7.0f), 0) << d.name;
    EXPECT_EQ(levelTable.slots[0].loaded, 0) << d.name;
  }
  // The undamaged files load, so the refusals above are the damage's doing.
  for (const char* p : PICTURES) {
    Image img;
    EXPECT_EQ(loadImageFile(data(p).c_str(), img), 1) << p;
  }
  unloadLevel(0);
  ASSERT_EQ(loadLevel(data("map/kmr_vob_map0.x").c_str(), 0, 7.0f), 1);
  EXPECT_LE(levelTable.slots[0].triangleCount, maxLevelTriangles);
  EXPECT_EQ(levelSourceTable.slots[0].mesh.subsets.size(), 8u);
  unloadLevel(0);
}

}  // namespace
