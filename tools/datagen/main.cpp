// kestrelmoor-datagen: writes the game's data folder, checks one, or draws
// the town's map.
//
//   kestrelmoor-datagen --out DIR        writes DIR/datlib
//   kestrelmoor-datagen --check DIR      checks DIR/datlib (exit status 0 when it passes)
//   kestrelmoor-datagen --map-png FILE   top-down picture of the town
//   kestrelmoor-datagen --icons DIR      the program's icon, DIR/NxN/apps/kestrelmoor.png
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/datagen/generate.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--out") == 0) {
    std::vector<std::string> problems;
    int ok = generateDataFolder(argv[2], problems);
    for (const std::string& p : problems) std::fprintf(stderr, "datagen: %s\n", p.c_str());
    return ok ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return checkDataFolder(argv[2]) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "--map-png") == 0) {
    std::string problem;
    if (writeTownMap(argv[2], problem)) return 0;
    std::fprintf(stderr, "datagen: %s\n", problem.c_str());
    return 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) {
    std::string problem;
    if (writeIcons(argv[2], problem)) return 0;
    std::fprintf(stderr, "datagen: %s\n", problem.c_str());
    return 1;
  }
  std::fprintf(stderr, "usage: %s --out DIR | --check DIR | --map-png FILE | --icons DIR\n", argv[0]);
  return 2;
}
