// kestrelmoor-headless: plays the real frame loop for a number of frames with
// the scripted platform (virtual clock, scripted keys and mouse) and the
// recording device, from a fixed seed, and prints the time each frame took
// and a digest of every game table. With --expect it compares the tables at
// every checkpoint with a golden file, with --write it writes one.
//
//   kestrelmoor-headless --data build/release/run --frames 400 --seed 7 --keys "10:RETURN,50:F12,60-90:W"
//   kestrelmoor-headless --data build/release/run --script tests/replay/walk.keys --expect tests/replay/walk.digests
//
// The key script's items are described in tools/headless/key_script.h;
// --script FILE reads them from a file. Checkpoints are taken every K frames
// (--digest-every K, or every= in the script) and after the last frame.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/digest.h"
#include "base/game_state.h"
#include "base/random.h"
#include "gfx/recording_device.h"
#include "platform/scripted_platform.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "tools/headless/key_script.h"
#include "tools/headless/replay_digests.h"

namespace {

struct Options {
  KeyScript script;
  std::string data;
  std::string scriptPath;  // for messages
  std::string expectPath;
  std::string writePath;
  uint32_t frames = 0, seed = 0, every = 0;
  int framesSet = 0, seedSet = 0, everySet = 0;
  bool tables = false;  // print each table's digest at the end too
};

void usage() {
  std::fprintf(stderr,
               "usage: kestrelmoor-headless [--frames N] [--seed S] [--data DIR] [--keys SCRIPT]\n"
               "                            [--script FILE] [--digest-every K] [--tables]\n"
               "                            [--expect FILE] [--write FILE]\n");
}

// Paths are taken before the runner enters the data folder.
std::string absolute(const char* path) {
  if (path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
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
    if (a == "--frames") {
      o.frames = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
      o.framesSet = 1;
    } else if (a == "--seed") {
      o.seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
      o.seedSet = 1;
    } else if (a == "--data") {
      o.data = value;
    } else if (a == "--keys") {
      if (!parseKeyScript(value, o.script)) return 0;
    } else if (a == "--script") {
      if (!readKeyScript(value, o.script)) return 0;
      o.scriptPath = value;
    } else if (a == "--digest-every") {
      o.every = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
      o.everySet = 1;
    } else if (a == "--expect") {
      o.expectPath = absolute(value);
    } else if (a == "--write") {
      o.writePath = absolute(value);
    } else {
      usage();
      return 0;
    }
  }
  // The command line wins over the script's own settings.
  if (!o.framesSet) o.frames = o.script.frames;
  if (!o.seedSet) o.seed = o.script.seed;
  if (!o.everySet) o.every = o.script.every;
  return 1;
}

double percentile(std::vector<double> sorted, double p) {
  if (sorted.empty()) return 0.0;
  size_t index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

int compareWithGolden(const Options& o, const std::vector<Checkpoint>& checkpoints) {
  std::vector<Checkpoint> expected;
  if (!readCheckpoints(o.expectPath.c_str(), expected)) {
    std::printf("no golden digests in %s: run scripts/update-replays to write them\n", o.expectPath.c_str());
    return 0;
  }
  std::string report;
  if (compareCheckpoints(expected, checkpoints, report)) {
    std::printf("replay matches %s: %zu checkpoints\n", o.expectPath.c_str(), checkpoints.size());
    return 1;
  }
  std::printf("REPLAY DIFFERS: %s against %s\n%s", o.scriptPath.empty() ? "the run" : o.scriptPath.c_str(),
              o.expectPath.c_str(), report.c_str());
  std::printf("Run scripts/update-replays if the change is intended, and say why in the commit message.\n");
  return 0;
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
  std::vector<Checkpoint> checkpoints;
  uint32_t played = 0;
  for (uint32_t frame = 0; frame < options.frames && gameState.running; frame++) {
    applyKeyScript(options.script, frame);
    recordingLog().clearCalls();
    auto start = std::chrono::steady_clock::now();
    runFrame();
    auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    played++;
    if (options.every && played % options.every == 0) {
      checkpoints.push_back(takeCheckpoint(frame));
      std::printf("frame %u digest %016" PRIx64 "\n", frame, digestAllTables());
    }
  }
  // The last frame is always a checkpoint.
  if (played > 0 && (checkpoints.empty() || checkpoints.back().frame != played - 1))
    checkpoints.push_back(takeCheckpoint(played - 1));

  std::vector<double> sorted = micros;
  std::sort(sorted.begin(), sorted.end());
  std::printf("frames %u screen %d frameCounter %u fps %d deaths %d+%d%s\n", played, gameState.screen,
              gameState.frameCounter, frameClock.fps, gameState.deathTotal, gameState.deathPending,
              gameState.running ? "" : " (stopped by Escape)");
  std::printf("runFrame us: median %.1f p95 %.1f max %.1f\n", percentile(sorted, 0.5), percentile(sorted, 0.95),
              sorted.empty() ? 0.0 : sorted.back());
  if (options.tables)
    for (const DigestedTable* t = firstDigestedTable(); t; t = t->next)
      std::printf("  %-16s %016" PRIx64 "\n", t->name, digestTable(*t));
  std::printf("digest %016" PRIx64 "\n", digestAllTables());
  shutDown();

  int ok = 1;
  if (!options.writePath.empty()) {
    std::FILE* out = std::fopen(options.writePath.c_str(), "w");
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", options.writePath.c_str());
      return 1;
    }
    std::fprintf(out, "# Golden digests: every digested table at each checkpoint of the key script beside\n");
    std::fprintf(out, "# this file. Written by scripts/update-replays; never edited by hand.\n");
    writeCheckpoints(out, checkpoints);
    ok = std::fclose(out) == 0;
  }
  if (!options.expectPath.empty()) ok = compareWithGolden(options, checkpoints) && ok;
  return ok ? 0 : 1;
}
