// kestrelmoor-datagen: writes the game's data folder, checks one, or draws
// the town's map.
//
//   kestrelmoor-datagen --out DIR        writes DIR/datlib
//   kestrelmoor-datagen --check DIR      checks DIR/datlib (exit status 0 when it passes)
//   kestrelmoor-datagen --map-png FILE   top-down picture of the town
//   kestrelmoor-datagen --icons DIR      the program's icon, DIR/NxN/apps/kestrelmoor.png
//
// --help prints the usage on standard output; anything else it cannot use is
// refused in one line with status 2.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/datagen/generate.h"

namespace {

constexpr const char* USAGE =
    "usage: kestrelmoor-datagen --out DIR | --check DIR | --map-png FILE | --icons DIR\n"
    "  --out DIR        writes the game's data folder as DIR/datlib (the build writes build/<preset>/run/datlib)\n"
    "  --check DIR      reads DIR/datlib through the game's readers and probes the level; status 0 when it passes\n"
    "  --map-png FILE   draws the town seen from above into FILE, in a folder that exists\n"
    "  --icons DIR      draws the program's icon as DIR/NxN/apps/kestrelmoor.png\n";

int refuse(const char* what) {
  std::fprintf(stderr,
               "kestrelmoor-datagen: %s: it takes --out DIR, --check DIR, --map-png FILE or --icons DIR (--help)\n",
               what);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("%s", USAGE);
      return 0;
    }
  if (argc < 2) return refuse("nothing to do");
  const std::string mode = argv[1];
  if (mode != "--out" && mode != "--check" && mode != "--map-png" && mode != "--icons")
    return refuse(("unknown argument \"" + mode + "\"").c_str());
  if (argc < 3 || argv[2][0] == '\0')
    return refuse((mode + (mode == "--map-png" ? " needs a file" : " needs a folder")).c_str());
  if (argc > 3) return refuse(("one mode at a time: unexpected \"" + std::string(argv[3]) + "\"").c_str());
  if (mode == "--out") {
    std::vector<std::string> problems;
    int ok = generateDataFolder(argv[2], problems);
    for (const std::string& p : problems) std::fprintf(stderr, "datagen: %s\n", p.c_str());
    return ok ? 0 : 1;
  }
  if (mode == "--check") return checkDataFolder(argv[2]);
  std::string problem;
  if (mode == "--icons" ? writeIcons(argv[2], problem) : writeTownMap(argv[2], problem)) return 0;
  std::fprintf(stderr, "datagen: %s\n", problem.c_str());
  return 1;
}
