/*
 * Turns the state of the game's digested tables into checkpoints, stores them as text and finds
 * the first point where two runs part. takeCheckpoint builds one checkpoint from the linked list
 * of tables, writeCheckpoints prints a list of them, and readCheckpoints parses that same form
 * back. compareCheckpoints then walks two lists in step and leaves each pair with equal frame
 * numbers to compareTables, stopping at the first that differs.
 */
#include "tools/headless/replay_digests.h"

#include <cinttypes>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/digest.h"

namespace {

// The pointer leads into c.tables, so it holds only while that vector is unchanged. With a
// repeated name the first entry wins.
const TableDigest* findTable(const Checkpoint& c, const std::string& name) {
  for (const TableDigest& t : c.tables)
    if (t.name == name) return &t;
  return nullptr;
}

std::string hex(uint64_t v) {
  char text[24];
  // The zero padding is part of the file format: readCheckpoints takes only values of 16
  // characters, so 0x1f has to be written as 000000000000001f.
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

// The tables of one checkpoint, compared; 1 when all are the same.
int compareTables(const Checkpoint& e, const Checkpoint& a, std::string& out) {
  // Names from both sides, the expected ones first, so the order of the tables does not count as a
  // difference. Each name comes from at least one side, which is why ta can be used without a
  // check when te is null.
  std::vector<std::string> names;
  for (const TableDigest& t : e.tables) names.push_back(t.name);
  for (const TableDigest& t : a.tables)
    if (!findTable(e, t.name)) names.push_back(t.name);
  std::string differ, same;
  for (const std::string& name : names) {
    const TableDigest* te = findTable(e, name);
    const TableDigest* ta = findTable(a, name);
    char line[160];
    if (!te)
      std::snprintf(line, sizeof line, "  %-16s not in the golden file, digested now %s\n", name.c_str(),
                    hex(ta->digest).c_str());
    else if (!ta)
      std::snprintf(line, sizeof line, "  %-16s in the golden file, no longer digested\n", name.c_str());
    else if (te->digest != ta->digest)
      std::snprintf(line, sizeof line, "  %-16s expected %s  got %s\n", name.c_str(), hex(te->digest).c_str(),
                    hex(ta->digest).c_str());
    else {
      same += " " + name;
      continue;
    }
    differ += line;
  }
  if (differ.empty()) return 1;
  out += differ;
  if (!same.empty()) out += "  the same there:" + same + "\n";
  return 0;
}

}  // namespace

Checkpoint takeCheckpoint(uint32_t frame) {
  Checkpoint c{frame, {}};
  for (const DigestedTable* t = firstDigestedTable(); t; t = t->next) c.tables.push_back({t->name, digestTable(*t)});
  return c;
}

void writeCheckpoints(std::FILE* out, const std::vector<Checkpoint>& checkpoints) {
  for (const Checkpoint& c : checkpoints) {
    std::fprintf(out, "frame %u", c.frame);
    for (const TableDigest& t : c.tables) std::fprintf(out, " %s=%s", t.name.c_str(), hex(t.digest).c_str());
    std::fprintf(out, "\n");
  }
}

int readCheckpoints(const char* path, std::vector<Checkpoint>& checkpoints) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 0;
  }
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    number++;
    // Skipped lines have been counted already, so the number in an error message is the line's
    // place in the file.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string word, item;
    Checkpoint c{};
    int ok = (in >> word >> c.frame) && word == "frame";
    while (ok && in >> item) {
      size_t eq = item.find('=');
      char* end = nullptr;
      // Without a '=' eq is npos, and eq + 1 would wrap to 0 and take the whole item as the value.
      std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
      uint64_t digest = std::strtoull(value.c_str(), &end, 16);
      ok = eq != std::string::npos && eq > 0 && value.size() == 16 && *end == '\0';
      c.tables.push_back({item.substr(0, eq), digest});
    }
    if (!ok) {
      std::fprintf(stderr, "%s:%d: not a checkpoint line: %s\n", path, number, line.c_str());
      return 0;
    }
    // Checkpoints are appended as they are read, so after a failure the vector still holds those
    // from the lines before the bad one.
    checkpoints.push_back(c);
  }
  return 1;
}

int compareCheckpoints(const std::vector<Checkpoint>& expected, const std::vector<Checkpoint>& actual,
                       std::string& out) {
  size_t common = expected.size() < actual.size() ? expected.size() : actual.size();
  char line[200];
  for (size_t i = 0; i < common; i++) {
    const Checkpoint& e = expected[i];
    const Checkpoint& a = actual[i];
    // Pairs go by position, not by frame. With 9, 19, 29 expected and a run that gave 9, 14, the
    // second pair is 19 against 14; 14 is the run's last, so it is reported as stopped before
    // checkpoint 2 of 3.
    if (e.frame != a.frame) {
      // The last frame is always a checkpoint, so a run that stopped early
      // ends on a frame of its own.
      if (i + 1 == actual.size() && a.frame < e.frame)
        std::snprintf(line, sizeof line, "the run stopped after frame %u, before checkpoint %zu of %zu (frame %u)\n",
                      a.frame, i + 1, expected.size(), e.frame);
      else
        std::snprintf(line, sizeof line, "checkpoint %zu is at frame %u in the golden file, at frame %u now\n", i + 1,
                      e.frame, a.frame);
      out += line;
      return 0;
    }
    std::string tables;
    if (!compareTables(e, a, tables)) {
      std::snprintf(line, sizeof line, "first difference at checkpoint %zu of %zu, after frame %u:\n", i + 1,
                    expected.size(), e.frame);
      out += line;
      out += tables;
      return 0;
    }
  }
  // Every shared position matched, so only the lengths can still differ. With 3 expected and 2
  // taken, the message names checkpoint 3 and its frame from expected[2].
  if (expected.size() == actual.size()) return 1;
  if (expected.size() > actual.size())
    std::snprintf(line, sizeof line, "the run stopped after frame %u, before checkpoint %zu of %zu (frame %u)\n",
                  actual.empty() ? 0u : actual.back().frame, actual.size() + 1, expected.size(),
                  expected[actual.size()].frame);
  else
    std::snprintf(line, sizeof line, "the run has %zu checkpoints, the golden file only %zu\n", actual.size(),
                  expected.size());
  out += line;
  return 0;
}
