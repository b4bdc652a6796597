// Test helpers for .x files: reads the hand-written text fixtures and turns
// them into the other forms a .x file comes in (binary tokens with 32- or
// 64-bit floats, and the MSZIP-compressed text and binary forms), so every
// fixture is read in every form.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Text64 differs from Text only in the float size named in the header, as the numbers stay decimal
// text. Both zip forms use 32-bit floats.
enum class XForm { Text, Text64, Binary, Binary64, TextZip, BinaryZip };

inline const char* formName(XForm f) {
  switch (f) {
    case XForm::Text:
      return "text";
    case XForm::Text64:
      return "text64";
    case XForm::Binary:
      return "binary";
    case XForm::Binary64:
      return "binary64";
    case XForm::TextZip:
      return "textZip";
    case XForm::BinaryZip:
      return "binaryZip";
  }
  return "?";
}
inline void PrintTo(XForm f, std::ostream* os) { *os << formName(f); }

// A file that can't be opened gives an empty string; makeForm then throws std::out_of_range, as it
// needs the 16-byte header.
inline std::string readFixture(const char* name) {
  const std::string path = std::string(KM_TEST_DATA) + "/readers/x/" + name;
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

namespace xforms {

// Low byte first, whatever the host's byte order; bits above the sixteenth are dropped, so 0x1234
// becomes 34 12.
inline void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Binary tokens.
enum : uint16_t {
  T_NAME = 1,
  T_STRING = 2,
  T_GUID = 5,
  T_INTEGER_LIST = 6,
  T_FLOAT_LIST = 7,
  T_OBRACE = 10,
  T_CBRACE = 11,
  T_OBRACKET = 14,
  T_CBRACKET = 15,
  T_SEMICOLON = 20,
  T_TEMPLATE = 31,
};

// The token is 40 plus the word's place in the table: WORD is 40, FLOAT 42, array 52. Matching is
// case-sensitive, and 0 means the word is no type name and must be written as a T_NAME. The loop
// bound must follow the table's length.
inline uint16_t typeToken(const std::string& w) {
  static const char* names[] = {"WORD",   "DWORD", "FLOAT",  "DOUBLE",  "CHAR",    "UCHAR", "SWORD",
                                "SDWORD", "void",  "STRING", "unicode", "cstring", "array"};
  for (uint16_t i = 0; i < 13; ++i)
    if (w == names[i]) return uint16_t(40 + i);
  return 0;
}

// The text body (after the 16-byte header) as binary tokens: numbers with a
// decimal point or exponent go into float lists, the others into integer
// lists; separators between numbers are not written, as in binary files.
inline Bytes textToBinary(const std::string& body, int floatBytes) {
  Bytes out;
  // Numbers wait here because a list's count is written before its values. "3;0,1,2;" becomes one
  // integer list: token 6, count 4, then 3, 0, 1, 2.
  std::vector<double> pending;
  bool pendingFloat = false;
  auto flush = [&]() {
    if (pending.empty()) return;
    put16(out, pendingFloat ? T_FLOAT_LIST : T_INTEGER_LIST);
    put32(out, uint32_t(pending.size()));
    for (double v : pending) {
      if (!pendingFloat) {
        // The step through int64_t keeps negative values defined: -3 becomes 0xFFFFFFFD, while a
        // direct conversion from a negative double to an unsigned type is undefined.
        put32(out, uint32_t(int64_t(v)));
      } else if (floatBytes == 4) {
        float f = float(v);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(out, bits);
      } else {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        // The low half goes first, so the eight bytes together form a little-endian double.
        put32(out, uint32_t(bits));
        put32(out, uint32_t(bits >> 32));
      }
    }
    pending.clear();
  };
  size_t i = 0;
  const size_t n = body.size();
  auto isDelim = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == ',' || c == ';' ||
           c == '"' || c == '<' || c == '[' || c == ']';
  };
  while (i < n) {
    const char c = body[i];
    // Separators don't flush, so a run of numbers continues across commas, semicolons and line
    // ends.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';') {
      ++i;
    } else if (c == '#' || (c == '/' && i + 1 < n && body[i + 1] == '/')) {
      while (i < n && body[i] != '\n') ++i;
    } else if (c == '{' || c == '}' || c == '[' || c == ']') {
      // Waiting numbers precede the bracket in the text, so they must be written before its token.
      flush();
      put16(out, c == '{' ? T_OBRACE : c == '}' ? T_CBRACE : c == '[' ? T_OBRACKET : T_CBRACKET);
      ++i;
    } else if (c == '"') {
      flush();
      const size_t end = body.find('"', i + 1);
      const std::string s = body.substr(i + 1, end - i - 1);
      put16(out, T_STRING);
      put32(out, uint32_t(s.size()));
      out.insert(out.end(), s.begin(), s.end());
      // One semicolon token closes the string; the text's own separators after it are skipped
      // below.
      put16(out, T_SEMICOLON);
      i = end + 1;
      while (i < n && (body[i] == ';' || body[i] == ',')) ++i;
    } else if (c == '<') {
      flush();
      const size_t end = body.find('>', i);
      put16(out, T_GUID);
      // The digits between the angle brackets are not parsed: each GUID is written as the bytes 0
      // to 15.
      for (int k = 0; k < 16; ++k) out.push_back(uint8_t(k));
      i = end + 1;
    } else {
      size_t j = i;
      while (j < n && !isDelim(body[j])) ++j;
      const std::string w = body.substr(i, j - i);
      i = j;
      // The first character decides, so "nan" goes out as a name and not as a number. w has at
      // least one character here, since the branches above take all delimiters.
      const bool number = (w[0] >= '0' && w[0] <= '9') || w[0] == '-' || w[0] == '.';
      if (number) {
        const bool isFloat = w.find_first_of(".eE") != std::string::npos;
        // A list holds one kind of number. "3; 0.0;1.0;" gives an integer list of one value, then
        // a float list of two.
        if (!pending.empty() && isFloat != pendingFloat) flush();
        pendingFloat = isFloat;
        pending.push_back(std::stod(w));
        continue;
      }
      flush();
      if (w == "template") {
        put16(out, T_TEMPLATE);
      } else if (const uint16_t t = typeToken(w)) {
        put16(out, t);
      } else {
        put16(out, T_NAME);
        put32(out, uint32_t(w.size()));
        out.insert(out.end(), w.begin(), w.end());
      }
    }
  }
  // Numbers at the very end have no later token to push them out.
  flush();
  return out;
}

// MSZIP: the total size, then blocks of at most 32 KiB, each a raw deflate
// stream primed with the previous block.
inline Bytes compressMszip(const Bytes& body) {
  Bytes out;
  // The total counts the 16-byte file header as well as the uncompressed body.
  put32(out, uint32_t(body.size() + 16));
  const size_t BLOCK = 32768;
  for (size_t at = 0; at < body.size(); at += BLOCK) {
    const size_t len = std::min(BLOCK, body.size() - at);
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // Negative window bits make zlib write raw deflate data, without its own header and checksum.
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The dictionary is the previous block's uncompressed bytes. Any block that has a successor is
    // full, so it starts exactly BLOCK bytes back.
    if (at > 0) deflateSetDictionary(&zs, body.data() + at - BLOCK, uInt(BLOCK));
    // deflateBound leaves room for the whole result, so the single Z_FINISH call below can
    // complete the stream.
    Bytes packed(deflateBound(&zs, uLong(len)) + 16);
    zs.next_in = const_cast<Bytef*>(body.data() + at);
    zs.avail_in = uInt(len);
    zs.next_out = packed.data();
    zs.avail_out = uInt(packed.size());
    deflate(&zs, Z_FINISH);
    packed.resize(packed.size() - zs.avail_out);
    deflateEnd(&zs);
    put16(out, uint32_t(len));
    // The stored size also covers the two bytes "CK" that follow it.
    put16(out, uint32_t(packed.size() + 2));
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

}  // namespace xforms

// The text file `text` (with its "xof 0302txt 0032" header) in the given form.
inline Bytes makeForm(const std::string& text, XForm form) {
  const std::string version = text.substr(4, 4);
  const std::string body = text.substr(16);
  const Bytes textBody(body.begin(), body.end());
  auto header = [&](const char* format, const char* floats) {
    const std::string h = "xof " + version + format + floats;
    return Bytes(h.begin(), h.end());
  };
  auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  switch (form) {
    case XForm::Text:
      return Bytes(text.begin(), text.end());
    case XForm::Text64:
      return join(header("txt ", "0064"), textBody);
    case XForm::Binary:
      return join(header("bin ", "0032"), xforms::textToBinary(body, 4));
    case XForm::Binary64:
      return join(header("bin ", "0064"), xforms::textToBinary(body, 8));
    case XForm::TextZip:
      return join(header("tzip", "0032"), xforms::compressMszip(textBody));
    case XForm::BinaryZip:
      return join(header("bzip", "0032"), xforms::compressMszip(xforms::textToBinary(body, 4)));
  }
  return {};
}

// An n by n grid of textured quads on the ground, as text.
inline std::string gridMeshText(int n) {
  // n must be at least 1, as the texture coordinates divide by it. n = 60 gives 61 * 61 = 3721
  // vertices and 3600 quads.
  std::string s = "xof 0302txt 0032\nMesh Grid {\n" + std::to_string((n + 1) * (n + 1)) + ";\n";
  char buf[96];
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) {
      // An entry ends in ";," and the last one in ";;", which closes the list.
      std::snprintf(buf, sizeof buf, "%d.000000;0.000000;%d.000000;%s\n", x, z, z == n && x == n ? ";" : ",");
      s += buf;
    }
  s += std::to_string(n * n) + ";\n";
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // a is the quad's corner at (x, z), and a + n + 1 the one a row further. With n = 2, x = 1,
      // z = 0 the line reads "4;1,4,5,2;".
      const int a = z * (n + 1) + x;
      std::snprintf(buf, sizeof buf, "4;%d,%d,%d,%d;%s\n", a, a + n + 1, a + n + 2, a + 1,
                    z == n - 1 && x == n - 1 ? ";" : ",");
      s += buf;
    }
  s += "MeshTextureCoords {\n" + std::to_string((n + 1) * (n + 1)) + ";\n";
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) {
      std::snprintf(buf, sizeof buf, "%f;%f;%s\n", double(x) / n, double(z) / n, z == n && x == n ? ";" : ",");
      s += buf;
    }
  s += "}\n}\n";
  return s;
}
