// kestrelmoor-headless: plays the real frame loop for a number of frames with
// the scripted platform (virtual clock, scripted keys) and the recording
// device, from a fixed seed, and prints the time each frame took and a digest
// of every game table, so two runs can be compared byte for byte.
//
//   kestrelmoor-headless --data build/release/run --frames 400 --seed 7 --keys "10:RETURN,50:F12,60-90:W"
//
// Key script: comma- or whitespace-separated items FRAME:KEY (pressed in that
// frame only) or FIRST-LAST:KEY (held from FIRST to LAST inclusive); KEY is a
// virtual-key name (RETURN, ESCAPE, F1..F12, SPACE, CONTROL, SHIFT, LEFT, UP,
// RIGHT, DOWN, LBUTTON, RBUTTON), a letter or a digit. --script FILE reads
// the same items from a file ('#' starts a comment).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "base/random.h"
#include "gfx/recording_device.h"
#include "platform/scripted_platform.h"
#include "render/frame.h"
#include "render/level_draw.h"
#include "render/resources.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "world/level.h"

namespace {

struct KeySpan {
  uint32_t first, last;
  uint8_t vk;
};

struct Options {
  uint32_t frames = 200;
  uint32_t seed = 1;
  std::string data;
  std::vector<KeySpan> keys;
  uint32_t digestEvery = 0;  // 0: only at the end
  bool tables = false;       // print each table's digest too
};

int keyCode(const std::string& name, uint8_t& vk) {
  struct Named {
    const char* name;
    uint8_t vk;
  };
  static const Named NAMES[] = {
      {"RETURN", VK_RETURN},   {"ENTER", VK_RETURN},    {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},
      {"SPACE", VK_SPACE},     {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL},  {"SHIFT", VK_SHIFT},
      {"LEFT", VK_LEFT},       {"UP", VK_UP},           {"RIGHT", VK_RIGHT},   {"DOWN", VK_DOWN},
      {"LBUTTON", VK_LBUTTON}, {"RBUTTON", VK_RBUTTON},
  };
  for (const Named& n : NAMES)
    if (name == n.name) {
      vk = n.vk;
      return 1;
    }
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
    vk = static_cast<uint8_t>(name[0]);
    return 1;
  }
  if (name.size() >= 2 && name[0] == 'F') {
    int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12) {
      vk = static_cast<uint8_t>(VK_F1 + n - 1);
      return 1;
    }
  }
  return 0;
}

int parseKeys(const std::string& text, std::vector<KeySpan>& out) {
  std::string spaced = text;
  std::replace(spaced.begin(), spaced.end(), ',', ' ');
  std::istringstream in(spaced);
  std::string item;
  while (in >> item) {
    size_t colon = item.find(':');
    if (colon == std::string::npos) {
      std::fprintf(stderr, "key item without ':': %s\n", item.c_str());
      return 0;
    }
    std::string frames = item.substr(0, colon), name = item.substr(colon + 1);
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    KeySpan span{};
    size_t dash = frames.find('-');
    char* end = nullptr;
    span.first = static_cast<uint32_t>(std::strtoul(frames.c_str(), &end, 10));
    span.last = dash == std::string::npos ? span.first
                                          : static_cast<uint32_t>(std::strtoul(frames.c_str() + dash + 1, nullptr, 10));
    if (end == frames.c_str() || span.last < span.first || !keyCode(name, span.vk)) {
      std::fprintf(stderr, "bad key item: %s\n", item.c_str());
      return 0;
    }
    out.push_back(span);
  }
  return 1;
}

int readScript(const char* path, std::vector<KeySpan>& out) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 0;
  }
  std::string line, all;
  while (std::getline(file, line)) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    all += line + " ";
  }
  return parseKeys(all, out);
}

void usage() {
  std::fprintf(stderr,
               "usage: kestrelmoor-headless [--frames N] [--seed S] [--data DIR] [--keys SCRIPT]\n"
               "                            [--script FILE] [--digest-every K] [--tables]\n");
}

int parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--tables") {
      o.tables = true;
      continue;
    }
    if (!value) {
      usage();
      return 0;
    }
    i++;
    if (a == "--frames")
      o.frames = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    else if (a == "--seed")
      o.seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
    else if (a == "--data")
      o.data = value;
    else if (a == "--keys") {
      if (!parseKeys(value, o.keys)) return 0;
    } else if (a == "--script") {
      if (!readScript(value, o.keys)) return 0;
    } else if (a == "--digest-every")
      o.digestEvery = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    else {
      usage();
      return 0;
    }
  }
  return 1;
}

// ---- digest ------------------------------------------------------------------

constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325ull;
constexpr uint64_t FNV_PRIME = 0x100000001b3ull;

uint64_t fnv1a(const void* data, size_t size, uint64_t hash) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; i++) {
    hash ^= p[i];
    hash *= FNV_PRIME;
  }
  return hash;
}

struct Table {
  const char* name;
  const void* data;
  size_t size;
};

uint32_t randomWord;

// Every game table, in a fixed order. The resource tables hold handles, which
// are the same from run to run for the same data folder.
const Table TABLES[] = {
    {"gameState", &gameState, sizeof gameState},    {"frameClock", &frameClock, sizeof frameClock},
    {"random", &randomWord, sizeof randomWord},     {"camera", &camera, sizeof camera},
    {"actorTable", &actorTable, sizeof actorTable}, {"textureTable", &textureTable, sizeof textureTable},
    {"meshTable", &meshTable, sizeof meshTable},    {"hudFont", &hudFont, sizeof hudFont},
    {"levelTable", &levelTable, sizeof levelTable}, {"levelDrawTable", &levelDrawTable, sizeof levelDrawTable},
};

uint64_t digestTables(bool print) {
  randomWord = randomState();
  uint64_t all = FNV_OFFSET;
  for (const Table& t : TABLES) {
    all = fnv1a(t.data, t.size, all);
    if (print)
      std::printf("  %-12s %016llx\n", t.name, static_cast<unsigned long long>(fnv1a(t.data, t.size, FNV_OFFSET)));
  }
  return all;
}

void setKeysFor(uint32_t frame, const std::vector<KeySpan>& keys) {
  std::memset(scriptedState().keys, 0, sizeof scriptedState().keys);
  for (const KeySpan& k : keys)
    if (frame >= k.first && frame <= k.last) scriptedSetKey(k.vk, 1);
}

double percentile(std::vector<double> sorted, double p) {
  if (sorted.empty()) return 0.0;
  size_t index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) return 2;
  if (!options.data.empty() && chdir(options.data.c_str()) != 0) {
    std::fprintf(stderr, "cannot enter %s\n", options.data.c_str());
    return 2;
  }

  platform = scriptedPlatform();
  gfx = recordingDevice();
  createMainWindow();
  if (!startUp()) {
    for (int i = 0; i < scriptedState().messageCount; i++)
      std::fprintf(stderr, "%s: %s\n", scriptedState().messages[i].caption, scriptedState().messages[i].text);
    return 1;
  }
  // Start-up seeded from the calendar; a run is reproduced from its own seed.
  seedRandom(options.seed);
  gameState.running = 1;

  std::vector<double> micros;
  micros.reserve(options.frames);
  uint32_t played = 0;
  for (uint32_t frame = 0; frame < options.frames && gameState.running; frame++) {
    setKeysFor(frame, options.keys);
    recordingLog().clearCalls();
    auto start = std::chrono::steady_clock::now();
    runFrame();
    auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    played++;
    if (options.digestEvery && played % options.digestEvery == 0)
      std::printf("frame %u digest %016llx\n", frame, static_cast<unsigned long long>(digestTables(false)));
  }

  std::vector<double> sorted = micros;
  std::sort(sorted.begin(), sorted.end());
  std::printf("frames %u screen %d frameCounter %u fps %d deaths %d+%d%s\n", played, gameState.screen,
              gameState.frameCounter, frameClock.fps, gameState.deathTotal, gameState.deathPending,
              gameState.running ? "" : " (stopped by Escape)");
  std::printf("runFrame us: median %.1f p95 %.1f max %.1f\n", percentile(sorted, 0.5), percentile(sorted, 0.95),
              sorted.empty() ? 0.0 : sorted.back());
  uint64_t digest = digestTables(options.tables);
  std::printf("digest %016llx\n", static_cast<unsigned long long>(digest));

  shutDown();
  return 0;
}
