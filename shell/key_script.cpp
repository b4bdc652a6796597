/*
 * Turns key script text into key spans, mouse spans and holds, and works out from them what one
 * frame's keyboard and mouse read. Text passes through parseLine to parseItem, which picks the
 * setting, mouse, hold or plain key form; items are added as they are parsed, so those before a
 * bad one stay in the script. Playback keeps no position: keyScriptFrame derives a frame from the
 * script alone, so frames can be asked for in any order.
 */
#include "shell/key_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/scripted_platform.h"

namespace {

// A whole decimal number (optionally signed) within [lo, hi].
int parseNumber(const std::string& text, long long lo, long long hi, long long& out) {
  // strtoll would read an empty string as 0, so "seed=" would pass as seed 0.
  if (text.empty()) return 0;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would look
  // like a failure here.
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // The whole text must be consumed, so "12x" fails. strtoll skips leading whitespace by itself,
  // hence the separate test of the first character.
  if (errno != 0 || *end != '\0' || v < lo || v > hi || std::isspace(static_cast<unsigned char>(text[0]))) return 0;
  out = v;
  return 1;
}

// A single frame becomes a span with equal ends. The first dash splits the text: "40-90" gives 40
// and 90, while "-5" has an empty first half and fails. The outputs are written only on success.
int parseFrames(const std::string& text, uint32_t& first, uint32_t& last) {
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

// Empty parts are kept, so "5:" gives "5" and "", and callers can refuse an item by its part count
// or by an empty part.
std::vector<std::string> split(const std::string& item, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = item.find(separator, start);
    // With no separator left, the length is far too large and substr cuts it to the rest of the
    // text.
    parts.push_back(item.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The item must contain an equals sign. A value of 0 is accepted for seed and frames but refused
// for every.
int parseSetting(const std::string& item, KeyScript& script) {
  size_t eq = item.find('=');
  std::string name = item.substr(0, eq);
  long long v = 0;
  if (!parseNumber(item.substr(eq + 1), 0, UINT32_MAX, v)) return 0;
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

// KEY+KEY+... or NONE, one frame only.
int parseHold(const std::vector<std::string>& parts, uint32_t first, uint32_t last, KeyScript& script) {
  if (parts.size() != 3 || first != last || parts[2].empty()) return 0;
  KeyHold hold = {first, {}};
  if (parts[2] != "NONE") {
    for (std::string name : split(parts[2], '+')) {
      for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      uint8_t vk = 0;
      // An empty name, as in "W++A", matches no key and fails the whole item.
      if (!keyCode(name, vk)) return 0;
      // Eight codes share a byte: W is 87, so it sets bit 7 of byte 10. A repeated key sets the
      // same bit again.
      hold.down[vk >> 3] = static_cast<uint8_t>(hold.down[vk >> 3] | (1u << (vk & 7)));
    }
  }
  // Kept in frame order; of two for the same frame the later one counts.
  auto at = std::upper_bound(script.holds.begin(), script.holds.end(), first,
                             [](uint32_t frame, const KeyHold& h) { return frame < h.first; });
  script.holds.insert(at, hold);
  return 1;
}

int parseItem(const std::string& item, KeyScript& script) {
  if (item.find('=') != std::string::npos) return parseSetting(item, script);
  std::vector<std::string> parts = split(item, ':');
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
  if (name == "KEYS") {
    // Starts after the word KEYS. Upper case is needed before the call because parseHold compares
    // with "NONE" exactly.
    for (size_t i = 2; i < parts.size(); i++)
      for (char& ch : parts[i]) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return parseHold(parts, first, last, script);
  }
  uint8_t vk = 0;
  if (parts.size() != 2 || !keyCode(name, vk)) return 0;
  // Order and overlaps do not matter here, since keyScriptFrame looks through every span.
  script.keys.push_back({first, last, vk});
  return 1;
}

// The items of one line (comment already cut off): 1, or 0 with the bad item in `bad`.
int parseLine(const std::string& line, KeyScript& script, std::string& bad) {
  std::string spaced = line;
  std::replace(spaced.begin(), spaced.end(), ',', ' ');
  std::istringstream in(spaced);
  std::string item;
  // Extraction skips runs of whitespace, so doubled commas and blank lines yield no items and
  // succeed.
  while (in >> item) {
    if (!parseItem(item, script)) {
      bad = item;
      return 0;
    }
  }
  return 1;
}

struct NamedKey {
  const char* name;
  uint8_t vk;
};
// The first name of a code is the one a script is written with.
const NamedKey KEY_NAMES[] = {
    {"RETURN", VK_RETURN},   {"ENTER", VK_RETURN},    {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},
    {"SPACE", VK_SPACE},     {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL},  {"SHIFT", VK_SHIFT},
    {"LEFT", VK_LEFT},       {"UP", VK_UP},           {"RIGHT", VK_RIGHT},   {"DOWN", VK_DOWN},
    {"LBUTTON", VK_LBUTTON}, {"RBUTTON", VK_RBUTTON},
};

// Takes upper-case digits only; parseItem and parseHold raise the case of a name before looking it
// up.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Tries the name table, then a single letter or digit, then F1 to F12, then the 0x form. vk is
// left alone when nothing matches.
int keyCode(const std::string& name, uint8_t& vk) {
  for (const NamedKey& n : KEY_NAMES)
    if (name == n.name) {
      vk = n.vk;
      return 1;
    }
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
    // Virtual-key codes of letters and digits equal their ASCII values.
    vk = static_cast<uint8_t>(name[0]);
    return 1;
  }
  long long n = 0;
  // A lone F has been taken as the letter above, so a number must follow here; F13 is out of range
  // and fails.
  if (name.size() >= 2 && name[0] == 'F' && parseNumber(name.substr(1), 1, 12, n)) {
    vk = static_cast<uint8_t>(VK_F1 + n - 1);
    return 1;
  }
  if (name.size() == 4 && name[0] == '0' && (name[1] == 'X' || name[1] == 'x') && hexDigit(name[2]) >= 0 &&
      hexDigit(name[3]) >= 0) {
    vk = static_cast<uint8_t>(hexDigit(name[2]) * 16 + hexDigit(name[3]));
    return 1;
  }
  return 0;
}

// The returned pointer stays valid for the rest of the run. Eight bytes hold the longest names,
// such as CONTROL, with their terminator.
const char* keyName(uint8_t vk) {
  // Every code has its name made once, so that a recording never formats one.
  static char names[256][8];
  char* name = names[vk];
  if (name[0]) return name;
  const char* known = nullptr;
  for (const NamedKey& n : KEY_NAMES)
    if (n.vk == vk && !known) known = n.name;
  if (known)
    std::snprintf(name, sizeof names[0], "%s", known);
  else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
    std::snprintf(name, sizeof names[0], "%c", vk);
  else if (vk >= VK_F1 && vk < VK_F1 + 12)
    std::snprintf(name, sizeof names[0], "F%d", vk - VK_F1 + 1);
  else
    std::snprintf(name, sizeof names[0], "0x%02X", vk);
  return name;
}

int parseKeyScript(const std::string& text, KeyScript& script) {
  std::string bad;
  if (!parseLine(text, script, bad)) {
    std::fprintf(stderr, "bad key item: %s\n", bad.c_str());
    return 0;
  }
  return 1;
}

int parseKeyScript(const std::string& text, KeyScript& script, char* error, size_t errorSize) {
  std::string bad;
  if (parseLine(text, script, bad)) return 1;
  if (error && errorSize) std::snprintf(error, errorSize, "bad key item \"%s\"", bad.c_str());
  return 0;
}

int readKeyScript(const char* path, KeyScript& script, char* error, size_t errorSize) {
  if (!path || !*path) {
    std::snprintf(error, errorSize, "no key script named");
    return 0;
  }
  // Opened without blocking, so that a pipe is seen for what it is and refused.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::snprintf(error, errorSize, "cannot read the key script %s: %s", path, std::strerror(errno));
    return 0;
  }
  struct stat st;
  // Checking the open descriptor rather than the path ensures that the file examined is the one
  // read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    close(fd);
    std::snprintf(error, errorSize, "the key script %s is %s", path,
                  folder ? "a folder, not a file" : "not a regular file");
    return 0;
  }
  std::string all;
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    // A read interrupted by a signal has delivered nothing and is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The message is built before close, which could change errno.
      std::snprintf(error, errorSize, "cannot read the key script %s: %s", path, std::strerror(errno));
      close(fd);
      return 0;
    }
    if (got == 0) break;
    all.append(chunk, static_cast<size_t>(got));
  }
  close(fd);
  size_t start = 0;
  for (int lineNumber = 1; start < all.size(); lineNumber++) {
    size_t end = all.find('\n', start);
    // The last line may lack a newline; start then lands past the end and the loop stops.
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    start = end + 1;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::string bad;
    if (!parseLine(line, script, bad)) {
      std::snprintf(error, errorSize, "%s:%d: bad key item \"%s\"", path, lineNumber, bad.c_str());
      return 0;
    }
  }
  return 1;
}

int readKeyScript(const char* path, KeyScript& script) {
  char error[1024];
  if (readKeyScript(path, script, error, sizeof error)) return 1;
  std::fprintf(stderr, "%s\n", error);
  return 0;
}

uint32_t keyScriptLength(const KeyScript& script) {
  if (script.framesSet) return script.frames;
  // 64 bits are needed because one past frame 4294967295 would wrap to 0; the result is capped at
  // that value instead. For example, 5:RETURN with 40-90:W gives 91.
  uint64_t end = 0;
  for (const KeySpan& k : script.keys) end = std::max<uint64_t>(end, uint64_t(k.last) + 1);
  for (const MouseSpan& m : script.mouse) end = std::max<uint64_t>(end, uint64_t(m.last) + 1);
  for (const KeyHold& h : script.holds) end = std::max<uint64_t>(end, uint64_t(h.first) + 1);
  return static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));
}

void keyScriptFrame(const KeyScript& script, uint32_t frame, uint8_t keys[256], int* dx, int* dy) {
  std::memset(keys, 0, 256);
  // The hold in force: the last KEYS item at or before the frame.
  auto after = std::upper_bound(script.holds.begin(), script.holds.end(), frame,
                                [](uint32_t f, const KeyHold& h) { return f < h.first; });
  if (after != script.holds.begin()) {
    // With holds at 120 and 131, frame 130 takes the one at 120, while frame 119 has none before
    // it and skips this block.
    const KeyHold& hold = *(after - 1);
    for (int vk = 0; vk < 256; vk++)
      if (hold.down[vk >> 3] & (1u << (vk & 7))) keys[vk] = 0x80;
  }
  for (const KeySpan& k : script.keys)
    if (frame >= k.first && frame <= k.last) keys[k.vk] = 0x80;
  // Each item is bounded but their number is not: 2048 items of 1048576 already exceed an int, so
  // the sum is wide and clamped at the end.
  long long sumX = 0, sumY = 0;
  for (const MouseSpan& m : script.mouse)
    if (frame >= m.first && frame <= m.last) {
      sumX += m.dx;
      sumY += m.dy;
    }
  if (dx) *dx = static_cast<int>(std::clamp<long long>(sumX, INT32_MIN, INT32_MAX));
  if (dy) *dy = static_cast<int>(std::clamp<long long>(sumY, INT32_MIN, INT32_MAX));
}

// Must run before the frame reads its input. The key table is rewritten from zero, so a key the
// script no longer holds is released.
void applyKeyScript(const KeyScript& script, uint32_t frame) {
  ScriptedPlatformState& state = scriptedState();
  keyScriptFrame(script, frame, state.keys, &state.mouseDx, &state.mouseDy);
}
