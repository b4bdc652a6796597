/*
 * Turns script text into spans of frames and plays them into the scripted platform. A file is
 * first stripped of comments and joined into one text, then goes through the same parser as a
 * plain string, which adds each item to the KeyScript as a key span, a mouse span or a setting.
 * Applying a script rebuilds the keys and mouse delta from the spans alone, so nothing carries
 * over from the frame applied before.
 */
#include "tools/headless/key_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/scripted_platform.h"

namespace {

// A whole decimal number (optionally signed) within [lo, hi].
int parseNumber(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty()) return 0;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // strtoll skips leading blanks and stops at the first character it cannot use, so both ends are
  // checked: " 7" and "7x" are refused. A lone "-" fails too, as end then stays at the start of
  // the text.
  if (errno != 0 || *end != '\0' || v < lo || v > hi || std::isspace(static_cast<unsigned char>(text[0]))) return 0;
  out = v;
  return 1;
}

int parseFrames(const std::string& text, uint32_t& first, uint32_t& last) {
  // "40-90" gives 40 and 90, and "5" gives 5 twice. "-5" is refused because the text before its
  // dash is empty, and "90-40" because it runs backwards.
  size_t dash = text.find('-');
  long long a = 0, b = 0;
  if (dash == std::string::npos) {
    if (!parseNumber(text, 0, UINT32_MAX, a)) return 0;
    b = a;
  } else if (!parseNumber(text.substr(0, dash), 0, UINT32_MAX, a) ||
             !parseNumber(text.substr(dash + 1), 0, UINT32_MAX, b) || b < a) {
    return 0;
  }
  first = static_cast<uint32_t>(a);
  last = static_cast<uint32_t>(b);
  return 1;
}

std::vector<std::string> splitColons(const std::string& item) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = item.find(':', start);
    // Without another colon, npos - start still reaches past the end, so substr takes the rest.
    // Empty parts are kept: "5:" gives "5" and "", and the empty name is then refused as a key.
    parts.push_back(item.substr(start, colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

int parseSetting(const std::string& item, KeyScript& script) {
  size_t eq = item.find('=');
  std::string name = item.substr(0, eq);
  long long v = 0;
  if (!parseNumber(item.substr(eq + 1), 0, UINT32_MAX, v)) return 0;
  // A repeated setting overwrites the earlier one. every=0 matches no branch and is refused, while
  // frames=0 is accepted.
  if (name == "seed") {
    script.seed = static_cast<uint32_t>(v);
    script.seedSet = 1;
  } else if (name == "frames") {
    script.frames = static_cast<uint32_t>(v);
    script.framesSet = 1;
  } else if (name == "every" && v > 0) {
    script.every = static_cast<uint32_t>(v);
    script.everySet = 1;
  } else {
    return 0;
  }
  return 1;
}

int parseItem(const std::string& item, KeyScript& script) {
  if (item.find('=') != std::string::npos) return parseSetting(item, script);
  std::vector<std::string> parts = splitColons(item);
  uint32_t first = 0, last = 0;
  if (parts.size() < 2 || !parseFrames(parts[0], first, last)) return 0;
  std::string name = parts[1];
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (name == "MOUSE") {
    long long dx = 0, dy = 0;
    // A frame's delta is an int; a span of them must not overflow when added up.
    constexpr long long LIMIT = 1 << 20;
    if (parts.size() != 4 || !parseNumber(parts[2], -LIMIT, LIMIT, dx) || !parseNumber(parts[3], -LIMIT, LIMIT, dy))
      return 0;
    script.mouse.push_back({first, last, static_cast<int>(dx), static_cast<int>(dy)});
    return 1;
  }
  uint8_t vk = 0;
  if (parts.size() != 2 || !keyCode(name, vk)) return 0;
  script.keys.push_back({first, last, vk});
  return 1;
}

}  // namespace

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
    // Virtual-key codes of letters and digits equal their ASCII codes, so W is 0x57.
    vk = static_cast<uint8_t>(name[0]);
    return 1;
  }
  long long n = 0;
  if (name.size() >= 2 && name[0] == 'F' && parseNumber(name.substr(1), 1, 12, n)) {
    // F1 to F12 have consecutive codes, so F5 is VK_F1 + 4. A lone F was already taken as a letter
    // above.
    vk = static_cast<uint8_t>(VK_F1 + n - 1);
    return 1;
  }
  return 0;
}

int parseKeyScript(const std::string& text, KeyScript& script) {
  std::string spaced = text;
  // With commas turned into blanks, extraction splits on both and skips empty items, as in
  // "5:W,,6:A".
  std::replace(spaced.begin(), spaced.end(), ',', ' ');
  std::istringstream in(spaced);
  std::string item;
  while (in >> item) {
    if (!parseItem(item, script)) {
      std::fprintf(stderr, "bad key item: %s\n", item.c_str());
      return 0;
    }
  }
  return 1;
}

int readKeyScript(const char* path, KeyScript& script) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 0;
  }
  std::string line, all;
  while (std::getline(file, line)) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    // The blank keeps the last item of a line apart from the first of the next.
    all += line + " ";
  }
  return parseKeyScript(all, script);
}

void applyKeyScript(const KeyScript& script, uint32_t frame) {
  ScriptedPlatformState& state = scriptedState();
  // Keys start released in every frame, so one is down only while a span covers the frame.
  std::memset(state.keys, 0, sizeof state.keys);
  for (const KeySpan& k : script.keys)
    if (frame >= k.first && frame <= k.last) scriptedSetKey(k.vk, 1);
  long long dx = 0, dy = 0;
  for (const MouseSpan& m : script.mouse)
    if (frame >= m.first && frame <= m.last) {
      dx += m.dx;
      dy += m.dy;
    }
  // Each span adds at most 1048576 either way, so 2048 overlapping ones could just pass the int
  // range; the 64-bit sum is clamped before it is narrowed.
  state.mouseDx = static_cast<int>(std::clamp<long long>(dx, INT32_MIN, INT32_MAX));
  state.mouseDy = static_cast<int>(std::clamp<long long>(dy, INT32_MIN, INT32_MAX));
}
