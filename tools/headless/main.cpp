// kestrelmoor-headless: plays the real frame loop for a number of frames with
// the scripted platform (virtual clock, scripted keys and mouse) and the
// recording device, from a fixed seed, and prints the time each frame took,
// the number of actors in use and a digest of every game table. With
// --expect it compares the tables at every checkpoint with a golden file,
// with --write it writes one. A run in which any float of any table stops
// being finite fails at that frame.
//
//   kestrelmoor-headless --data build/release/run --frames 400 --seed 7 --keys "10:RETURN,50:F12,60-90:W"
//   kestrelmoor-headless --data build/release/run --script tests/replay/walk.keys --expect tests/replay/walk.digests
//
// The key script's items are described in shell/key_script.h; --script FILE
// reads them from a file, and a script without frames= (and no --frames)
// plays to the last frame its items name, as the program's --play does. Checkpoints are taken every K frames
// (--digest-every K, or every= in the script) and after the last frame.
// --sound binds the sound library of the data folder, so its cues play while
// the tables are digested ("sound VOXLET / ver 0.5" is printed when bound).
// --crowd-stats K prints every K frames where the people stand (by level
// band), how many fell out of the world, and how many gather at the
// gathering point and around a present.
// For long runs (scripts/soak): --invariants checks every kind, type and
// index of the game's tables after every frame and that the death counters
// never fall (a broken one fails the run at that frame); --memory-every K
// prints the resident memory every K frames; --throw-anywhere N throws a
// bomb or a present every N frames on average from somewhere in the town,
// inside its walls and slabs too (tools/headless/soak.h).
//
// Numbers are whole decimal numbers (the seed may also be 0x hexadecimal)
// that fit 32 bits; anything else is refused with status 2. Runs longer than
// a few seconds show their progress on standard error.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "base/digest.h"
#include "base/game_state.h"
#include "base/random.h"
#include "effects/sound.h"
#include "gfx/recording_device.h"
#include "platform/scripted_platform.h"
#include "shell/frame.h"
#include "shell/key_script.h"
#include "shell/startup.h"
#include "tools/headless/crowd_stats.h"
#include "tools/headless/replay_digests.h"
#include "tools/headless/soak.h"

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
  bool sound = false;   // load the real sound library from the data folder
  uint32_t crowdStatsEvery = 0;
  bool invariants = false;
  uint32_t memoryEvery = 0, throwEvery = 0;
  bool help = false;  // --help: the usage on standard output, nothing run
};

constexpr const char* USAGE =
    "usage: kestrelmoor-headless --data DIR [--frames N] [--seed S] [--keys SCRIPT]\n"
    "                            [--script FILE] [--digest-every K] [--tables]\n"
    "                            [--expect FILE] [--write FILE] [--sound]\n"
    "                            [--crowd-stats K] [--invariants] [--memory-every K]\n"
    "                            [--throw-anywhere N]\n";

void usage() { std::fputs(USAGE, stderr); }

// The folder to give as --data in place of `data` when `data` is a datlib
// folder itself (its last name is datlib and it holds no datlib); empty otherwise.
std::string parentOfDataFolder(const std::string& data) {
  std::string folder = data;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t slash = folder.find_last_of('/');
  if (folder.substr(slash == std::string::npos ? 0 : slash + 1) != "datlib") return {};
  struct stat info;
  if (stat((folder + "/datlib").c_str(), &info) == 0) return {};
  return slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
}

// Whatever the run needs from its arguments is there before the first frame:
// a data folder, a golden file that reads, a folder to write into.
int argumentsUsable(const Options& o) {
  if (o.data.empty()) {
    std::fprintf(stderr,
                 "kestrelmoor-headless: --data DIR is needed: the folder that holds datlib "
                 "(build/release/run after a build)\n");
    return 0;
  }
  const std::string parent = parentOfDataFolder(o.data);
  if (!parent.empty()) {
    std::fprintf(
        stderr, "kestrelmoor-headless: --data %s is the data folder itself: give the folder that holds it, --data %s\n",
        o.data.c_str(), parent.c_str());
    return 0;
  }
  if (!o.expectPath.empty()) {
    std::FILE* golden = std::fopen(o.expectPath.c_str(), "r");
    struct stat info;
    const bool file = golden && fstat(fileno(golden), &info) == 0 && S_ISREG(info.st_mode);
    if (golden) std::fclose(golden);
    if (!file) {
      std::fprintf(stderr,
                   "kestrelmoor-headless: --expect %s: %s; run scripts/update-replays to write the golden digests\n",
                   o.expectPath.c_str(), golden ? "not a regular file" : std::strerror(errno));
      return 0;
    }
  }
  if (!o.writePath.empty()) {
    const size_t slash = o.writePath.find_last_of('/');
    const std::string folder = slash == 0 ? "/" : o.writePath.substr(0, slash);
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(folder.c_str(), W_OK) != 0) {
      std::fprintf(stderr, "kestrelmoor-headless: --write %s: no folder to write it into (%s)\n", o.writePath.c_str(),
                   folder.c_str());
      return 0;
    }
  }
  return 1;
}

// A whole number that fits 32 bits, nothing before or after it: decimal, or
// hexadecimal after 0x where `hex` allows it. 1 with `out` set, or 0.
int parseNumber(const char* text, bool hex, uint32_t& out) {
  if (!text || !*text) return 0;
  int base = 10;
  const char* digits = text;
  if (hex && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    digits = text + 2;
  }
  // strtoull skips blanks and takes a sign; neither belongs in a count.
  const unsigned char lead = static_cast<unsigned char>(*digits);
  if (!(base == 16 ? std::isxdigit(lead) : std::isdigit(lead))) return 0;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(digits, &end, base);
  if (errno != 0 || *end != '\0' || value > UINT32_MAX) return 0;
  out = static_cast<uint32_t>(value);
  return 1;
}

// One numeric option's value, or a message naming the option and what it takes.
int numberOption(const std::string& option, const char* value, bool hex, uint32_t& out) {
  if (parseNumber(value, hex, out)) return 1;
  std::fprintf(stderr, "kestrelmoor-headless: %s takes a whole number from 0 to %" PRIu32 "%s, not \"%s\"\n",
               option.c_str(), UINT32_MAX, hex ? " (decimal or 0x hexadecimal)" : "", value);
  return 0;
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
    if (a == "--help" || a == "-h") {
      o.help = true;
      return 1;
    }
    if (a == "--tables") {
      o.tables = true;
      continue;
    }
    if (a == "--sound") {
      o.sound = true;
      continue;
    }
    if (a == "--invariants") {
      o.invariants = true;
      continue;
    }
    const bool known = a == "--frames" || a == "--seed" || a == "--data" || a == "--keys" || a == "--script" ||
                       a == "--digest-every" || a == "--expect" || a == "--write" || a == "--crowd-stats" ||
                       a == "--memory-every" || a == "--throw-anywhere";
    if (!known) {
      std::fprintf(stderr, "kestrelmoor-headless: unknown argument \"%s\"\n", a.c_str());
      usage();
      return 0;
    }
    if (!value) {
      std::fprintf(stderr, "kestrelmoor-headless: %s needs a value\n", a.c_str());
      usage();
      return 0;
    }
    i++;
    if (a == "--frames") {
      if (!numberOption(a, value, false, o.frames)) return 0;
      o.framesSet = 1;
    } else if (a == "--seed") {
      if (!numberOption(a, value, true, o.seed)) return 0;
      o.seedSet = 1;
    } else if (a == "--data") {
      o.data = value;
    } else if (a == "--keys") {
      char error[1024];
      if (!parseKeyScript(value, o.script, error, sizeof error)) {
        std::fprintf(stderr, "kestrelmoor-headless: --keys: %s: %s\n", error, KEY_SCRIPT_ITEMS);
        return 0;
      }
    } else if (a == "--script") {
      char error[1024];
      if (!readKeyScript(value, o.script, error, sizeof error)) {
        // A malformed item is shown with what the items may be.
        const bool badItem = std::strstr(error, ": bad key item \"") != nullptr;
        std::fprintf(stderr, "kestrelmoor-headless: %s%s%s\n", error, badItem ? ": " : "",
                     badItem ? KEY_SCRIPT_ITEMS : "");
        return 0;
      }
      o.scriptPath = value;
    } else if (a == "--digest-every") {
      if (!numberOption(a, value, false, o.every)) return 0;
      o.everySet = 1;
    } else if (a == "--crowd-stats") {
      if (!numberOption(a, value, false, o.crowdStatsEvery)) return 0;
      if (o.crowdStatsEvery == 0) {
        std::fprintf(stderr, "kestrelmoor-headless: --crowd-stats needs a number of frames above 0\n");
        return 0;
      }
    } else if (a == "--memory-every" || a == "--throw-anywhere") {
      uint32_t& every = a == "--memory-every" ? o.memoryEvery : o.throwEvery;
      if (!numberOption(a, value, false, every)) return 0;
      if (every == 0) {
        std::fprintf(stderr, "kestrelmoor-headless: %s needs a number of frames above 0\n", a.c_str());
        return 0;
      }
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
  if (!o.framesSet) o.frames = o.scriptPath.empty() ? o.script.frames : keyScriptLength(o.script);
  if (!o.seedSet) o.seed = o.script.seed;
  if (!o.everySet) o.every = o.script.every;
  return 1;
}

// Frame times: every one while they fit, then an even sample of them (the
// same frames on every run), so a run of any length keeps its figures in a
// few megabytes. The longest frame is always exact.
struct FrameTimes {
  static constexpr size_t KEPT = size_t(1) << 20;
  std::vector<double> kept;
  uint64_t seen = 0;
  double longest = 0;
  std::mt19937_64 pick{12345};
  void add(double us) {
    longest = std::max(longest, us);
    if (kept.size() < KEPT) {
      kept.push_back(us);
    } else {
      const uint64_t at = std::uniform_int_distribution<uint64_t>(0, seen)(pick);
      if (at < KEPT) kept[at] = us;
    }
    ++seen;
  }
};

// A line every few seconds on standard error, or one bar redrawn in place
// when standard error is a terminal; nothing for short runs.
struct Progress {
  static constexpr int EVERY_MS = 3000;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(), next = start;
  bool terminal = isatty(STDERR_FILENO) != 0;
  bool drawn = false;
  void show(uint32_t done, uint32_t total, std::chrono::steady_clock::time_point now) {
    if (now < next) return;
    const bool first = next == start;
    next = now + std::chrono::milliseconds(EVERY_MS);
    if (first) return;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    const double share = total ? static_cast<double>(done) / total : 1.0;
    const double left = done ? elapsed * (static_cast<double>(total) - done) / done : 0.0;
    if (terminal) {
      char bar[41];
      const int filled = static_cast<int>(share * 40);
      for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
      bar[40] = '\0';
      std::fprintf(stderr, "\r[%s] %5.1f%%  frame %" PRIu32 " of %" PRIu32 ", about %.0f s left ", bar, share * 100,
                   done, total, left);
      drawn = true;
    } else {
      std::fprintf(stderr, "kestrelmoor-headless: frame %" PRIu32 " of %" PRIu32 " (%.1f%%), about %.0f s left\n", done,
                   total, share * 100, left);
    }
    std::fflush(stderr);
  }
  void finish() {
    if (drawn) std::fprintf(stderr, "\n");
  }
};

double percentile(std::vector<double> sorted, double p) {
  if (sorted.empty()) return 0.0;
  size_t index = static_cast<size_t>(std::lround(p * static_cast<double>(sorted.size() - 1)));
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
  if (options.help) {
    std::fputs(USAGE, stdout);
    std::printf(
        "Plays the game's frame loop headless from --data DIR (the folder that holds datlib), with scripted keys\n"
        "(--keys \"10:RETURN,50:F12,60-90:W\" or --script FILE) from seed S, and prints frame times and a digest\n"
        "of every game table; --expect FILE compares the checkpoints with golden digests, --write FILE writes them.\n");
    return 0;
  }
  if (!argumentsUsable(options)) return 2;
  if (!options.data.empty() && chdir(options.data.c_str()) != 0) {
    std::fprintf(stderr, "kestrelmoor-headless: cannot enter the data folder %s: %s\n", options.data.c_str(),
                 std::strerror(errno));
    return 2;
  }

  platform = scriptedPlatform();
  // With --sound the game binds datlib/voxlet.so as it would for real (on the
  // output ALSOFT_DRIVERS names); otherwise no library is found and it runs silent.
  scriptedState().libraryPassThrough = options.sound;
  gfx = recordingDevice();
  createMainWindow();
  const int started = startUp();
  // What the game would say on standard error (a missing data folder or file): the run goes on without it.
  for (int i = 0; i < scriptedState().problemCount; i++)
    std::fprintf(stderr, "kestrelmoor-headless: %s\n", scriptedState().problems[i]);
  if (!started) {
    for (int i = 0; i < scriptedState().messageCount; i++)
      std::fprintf(stderr, "%s: %s\n", scriptedState().messages[i].caption, scriptedState().messages[i].text);
    return 1;
  }
  // Start-up seeded from the calendar; a run is reproduced from its own seed.
  seedRandom(options.seed);
  gameState.running = 1;

  FrameTimes times;
  Progress progress;
  std::vector<Checkpoint> checkpoints;
  CrowdStats crowdStats;
  crowdStats.every = options.crowdStatsEvery;
  SoakState soak;
  soak.invariants = options.invariants;
  soak.memoryEvery = options.memoryEvery;
  soak.throwEvery = options.throwEvery;
  soakStart(soak, options.seed);
  const bool soaking = options.invariants || options.memoryEvery || options.throwEvery;
  int broken = 0;
  uint32_t played = 0;
  int notFinite = 0;
  for (uint32_t frame = 0; frame < options.frames && gameState.running; frame++) {
    applyKeyScript(options.script, frame);
    recordingLog().clearCalls();
    crowdStatsBeforeFrame(crowdStats);
    soakBeforeFrame(soak, frame);
    auto start = std::chrono::steady_clock::now();
    runFrame();
    auto end = std::chrono::steady_clock::now();
    crowdStatsAfterFrame(crowdStats, frame);
    times.add(std::chrono::duration<double, std::micro>(end - start).count());
    played++;
    // Every float the game keeps stays a number: a run that breaks this fails at once.
    if (const DigestedTable* bad = firstTableNotFinite()) {
      std::fprintf(stderr, "frame %u: %s holds %u floats that are not finite\n", frame, bad->name,
                   nonFiniteFloats(*bad));
      notFinite = 1;
      break;
    }
    if (!soakAfterFrame(soak, frame)) {
      broken = 1;
      break;
    }
    if (options.every && played % options.every == 0) {
      checkpoints.push_back(takeCheckpoint(frame));
      std::printf("frame %u digest %016" PRIx64 "\n", frame, digestAllTables());
    }
    progress.show(played, options.frames, end);
  }
  progress.finish();
  // The last frame is always a checkpoint.
  if (played > 0 && (checkpoints.empty() || checkpoints.back().frame != played - 1))
    checkpoints.push_back(takeCheckpoint(played - 1));

  std::vector<double> sorted = times.kept;
  std::sort(sorted.begin(), sorted.end());
  std::printf("sound %s\n", soundExports.bound ? soundExports.DSver() : "none");
  std::printf("frames %u screen %d frameCounter %u fps %d deaths %d+%d%s\n", played, gameState.screen,
              gameState.frameCounter, frameClock.fps, gameState.deathTotal, gameState.deathPending,
              gameState.running ? "" : " (stopped by Escape)");
  int actorsInUse = 0;
  for (const Actor& a : actorTable.slots)
    if (a.kind != 0) actorsInUse++;
  std::printf("actors %d in use\n", actorsInUse);
  std::printf("runFrame us: median %.1f p95 %.1f max %.1f", percentile(sorted, 0.5), percentile(sorted, 0.95),
              times.longest);
  if (times.seen > times.kept.size()) std::printf(" (median and p95 of %zu frames drawn evenly)", times.kept.size());
  std::printf("\n");
  if (options.tables)
    for (const DigestedTable* t = firstDigestedTable(); t; t = t->next)
      std::printf("  %-16s %016" PRIx64 "\n", t->name, digestTable(*t));
  std::printf("digest %016" PRIx64 "\n", digestAllTables());
  if (soaking) soakReport(soak);
  shutDown();

  int ok = !notFinite && !broken;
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
