// The DirectX .x reader: one tokenizer for the text and the binary form (the
// compressed forms are inflated first), a parser for the templates a mesh
// needs (Frame, FrameTransformMatrix, Mesh, MeshNormals, MeshTextureCoords,
// MeshMaterialList, Material, TextureFilename; their names matched regardless
// of letter case, as exporters spell them differently), and the merge of every
// mesh into one MeshData. Anything else is skipped by brace matching.
//
// The file cannot make us allocate beyond its own size: every count is checked
// against the bytes still unread before anything is sized by it, and the
// inflated form is capped like a file read from disk.
#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "readers/file_read.h"
#include "readers/mesh_data.h"

namespace {

// This is a count: 65535 vertices use indices 0 to 65534, so each fits the uint16_t the merge
// narrows to. It is applied to each mesh when parsed and again to all meshes together when merged.
constexpr uint32_t MAX_VERTICES = 65535;  // 16-bit indices
// Bounds the recursion of parseFrame, so deeply nested frames cannot exhaust the call stack. A
// top-level frame has depth 1, so the 65th level is refused.
constexpr int MAX_FRAME_DEPTH = 64;
// Frames, meshes and materials each cost the file a few bytes but us a record:
// their numbers are capped so a small file cannot make us keep millions.
constexpr size_t MAX_OBJECTS = 65536;
// Both the largest output of one block and the furthest a block may look back, so it limits usize
// and sizes the dictionary.
constexpr uint32_t MSZIP_BLOCK = 32768;

uint32_t readU16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t readU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A template name as the file spells it, in any letter case ("TextureFileName"
// and "TextureFilename" are both written by real exporters).
bool isTemplate(std::string_view word, std::string_view name) {
  if (word.size() != name.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char a = word[i], b = name[i];
    // Only the ASCII letters are folded, by hand, so the result does not depend on the locale.
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// ---- MSZIP --------------------------------------------------------------

// The compressed body: a 32-bit total size (not trusted), then blocks of a
// 16-bit uncompressed size, a 16-bit compressed size counting the "CK" that
// opens the block, and a raw deflate stream that may refer back into the
// previous 32 KiB of output.
int inflateMszip(const uint8_t* p, size_t n, std::vector<uint8_t>& out) {
  if (n < 4) return 0;
  p += 4;
  n -= 4;
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  // Negative window bits tell zlib that the stream is raw deflate, without a zlib header or
  // checksum. One z_stream serves all the blocks and is released after the loop, which is why
  // errors break out instead of returning.
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return 0;
  int ok = 1;
  // The smallest block is six bytes: two sizes and the signature. Fewer bytes left over at the end
  // are ignored, and a body that produced no output fails at the return.
  while (n >= 6) {
    const uint32_t usize = readU16(p), csize = readU16(p + 2);
    // Once csize is at least 2, csize - 2 below cannot wrap, and csize within n - 4 means the
    // whole block lies in the input. The cap on the total is tested before the resize, so a chain
    // of small blocks cannot grow the output without limit.
    if (csize < 2 || csize > n - 4 || p[4] != 'C' || p[5] != 'K' || usize > MSZIP_BLOCK ||
        out.size() + usize > MAX_FILE_BYTES) {
      ok = 0;
      break;
    }
    const size_t base = out.size();
    out.resize(base + usize);
    inflateReset(&zs);
    // The reset has dropped zlib's window, so the history is handed back from our own output. With
    // base = 40000 the dictionary is bytes 7232 to 39999; the first block has none. The pointer is
    // taken after the resize, which may have moved the storage.
    const size_t dict = base < MSZIP_BLOCK ? base : MSZIP_BLOCK;
    if (dict && inflateSetDictionary(&zs, out.data() + base - dict, uInt(dict)) != Z_OK) {
      ok = 0;
      break;
    }
    zs.next_in = const_cast<Bytef*>(p + 6);
    zs.avail_in = csize - 2;
    zs.next_out = out.data() + base;
    zs.avail_out = usize;
    const int ret = inflate(&zs, Z_FINISH);
    // The stream must end and fill exactly usize bytes. One that needs more room does not reach
    // its end, and a short one leaves avail_out above zero, which would keep zero bytes nobody
    // wrote.
    if (ret != Z_STREAM_END || zs.avail_out != 0) {
      ok = 0;
      break;
    }
    // csize counts the signature but not the two size fields, hence the extra 4. With csize 100
    // the block takes 104 bytes, 98 of them deflate data.
    p += 4 + csize;
    n -= 4 + csize;
  }
  inflateEnd(&zs);
  return ok && !out.empty();
}

// ---- Tokens -------------------------------------------------------------

enum class Tok { End, Error, Word, String, Int, Float, Guid, OBrace, CBrace, Comma, Semicolon, Other };

// The text is a view into the lexer's input, so that buffer must outlive the token; names that
// have to last are copied into a std::string. A text file delivers its numbers as Word, a binary
// one as Int or Float, and readNumber takes both.
struct Token {
  Tok kind = Tok::End;
  std::string_view text;  // Word, String, Guid
  double number = 0;      // Int, Float
};

// Turns the bytes into tokens on request, with one token of lookahead. Both file forms give the
// same kinds, so the parser need not know which one it reads. Malformed input comes back as an
// Error token, and End is returned again however often it is asked for.
class Lexer {
 public:
  Lexer(const uint8_t* begin, const uint8_t* end, bool binary, int floatBytes)
      : p_(begin), end_(end), binary_(binary), floatBytes_(floatBytes) {}

  Token next() {
    if (peeked_) {
      peeked_ = false;
      return peek_;
    }
    return binary_ ? nextBinary() : nextText();
  }
  // Holds the token back for the next call of next(). p_ is already past it by then, so
  // remaining() leaves it out; the parser's count checks run just after a number was consumed,
  // when no token is held back.
  Token peek() {
    if (!peeked_) {
      peek_ = binary_ ? nextBinary() : nextText();
      peeked_ = true;
    }
    return peek_;
  }
  // Bytes not yet read: every value still to come takes at least one.
  size_t remaining() const { return size_t(end_ - p_); }

 private:
  // Control characters and NUL count as space. Signs, dots and digits do not delimit, so "-1.5"
  // arrives as one Word.
  static bool isDelimiter(uint8_t c) {
    return c <= ' ' || c == '{' || c == '}' || c == ',' || c == ';' || c == '"' || c == '<' || c == '>' || c == '(' ||
           c == ')' || c == '[' || c == ']';
  }

  Token make(Tok kind) {
    Token t;
    t.kind = kind;
    return t;
  }

  Token nextText() {
    for (;;) {
      while (p_ < end_ && *p_ <= ' ') ++p_;
      if (p_ >= end_) return make(Tok::End);
      // A comment may be followed by more space or by another comment, hence the loop. '#' opens
      // one only where a token would start, while "//" also ends a word.
      if (*p_ == '#' || (*p_ == '/' && p_ + 1 < end_ && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
        continue;
      }
      break;
    }
    const uint8_t c = *p_;
    switch (c) {
      case '{':
        ++p_;
        return make(Tok::OBrace);
      case '}':
        ++p_;
        return make(Tok::CBrace);
      case ',':
        ++p_;
        return make(Tok::Comma);
      case ';':
        ++p_;
        return make(Tok::Semicolon);
      case '(':
      case ')':
      case '[':
      case ']':
      case '>':
        ++p_;
        return make(Tok::Other);
      case '"':
      case '<': {
        const uint8_t close = c == '"' ? '"' : '>';
        // There are no escapes: the string runs to the next closing mark, so the backslashes of a
        // path come through as written. A missing mark is an Error. The view leaves out both
        // marks.
        const uint8_t* start = ++p_;
        while (p_ < end_ && *p_ != close) ++p_;
        if (p_ >= end_) return make(Tok::Error);
        Token t = make(c == '"' ? Tok::String : Tok::Guid);
        t.text = std::string_view(reinterpret_cast<const char*>(start), size_t(p_ - start));
        ++p_;
        return t;
      }
      default:
        break;
    }
    // The delimiters were handled by the switch and comments by the loop above, so the word has at
    // least one character and the lexer moves forward. "12//x" gives the word 12.
    const uint8_t* start = p_;
    while (p_ < end_ && !isDelimiter(*p_) && !(*p_ == '/' && p_ + 1 < end_ && p_[1] == '/')) ++p_;
    Token t = make(Tok::Word);
    t.text = std::string_view(reinterpret_cast<const char*>(start), size_t(p_ - start));
    return t;
  }

  Token nextBinary() {
    for (;;) {
      // An open number list comes before anything else, because its elements carry no token code
      // of their own. The bytes of the whole list were checked when it was opened, so these reads
      // need no bounds check.
      if (listLeft_ > 0) {
        --listLeft_;
        Token t = make(listFloat_ ? Tok::Float : Tok::Int);
        if (!listFloat_) {
          t.number = readU32(p_);
          p_ += 4;
        } else if (floatBytes_ == 4) {
          float f;
          // Copied rather than read through a float pointer, since the list may start at any byte
          // offset and need not be aligned.
          std::memcpy(&f, p_, 4);
          t.number = f;
          p_ += 4;
        } else {
          std::memcpy(&t.number, p_, 8);
          p_ += 8;
        }
        return t;
      }
      if (remaining() == 0) return make(Tok::End);
      // A single leftover byte cannot hold a token code, so it is an error and not a quiet end.
      if (remaining() < 2) return make(Tok::Error);
      const uint32_t code = readU16(p_);
      p_ += 2;
      switch (code) {
        case 1:    // name
        case 2: {  // string
          if (remaining() < 4) return make(Tok::Error);
          const uint32_t len = readU32(p_);
          p_ += 4;
          if (len > remaining()) return make(Tok::Error);
          Token t = make(code == 1 ? Tok::Word : Tok::String);
          t.text = std::string_view(reinterpret_cast<const char*>(p_), len);
          p_ += len;
          if (code == 2) {
            // The terminator after a string: a comma or semicolon token,
            // written by some as a 32-bit value.
            if (remaining() >= 2 && (readU16(p_) == 19 || readU16(p_) == 20)) {
              p_ += 2;
              // The two zero bytes are the upper half of a 32-bit separator. Left in place they
              // would be read as code 0, which ends in Error below.
              if (remaining() >= 2 && readU16(p_) == 0) p_ += 2;
            }
          }
          return t;
        }
        case 3: {
          if (remaining() < 4) return make(Tok::Error);
          Token t = make(Tok::Int);
          t.number = readU32(p_);
          p_ += 4;
          return t;
        }
        case 5: {
          if (remaining() < 16) return make(Tok::Error);
          Token t = make(Tok::Guid);
          // The sixteen raw bytes are kept as they are, while the text form keeps the characters
          // between the angle brackets. GUIDs are compared only within one file, so the two
          // spellings do not meet.
          t.text = std::string_view(reinterpret_cast<const char*>(p_), 16);
          p_ += 16;
          return t;
        }
        case 6:
        case 7: {
          if (remaining() < 4) return make(Tok::Error);
          const uint32_t count = readU32(p_);
          p_ += 4;
          const size_t elem = code == 6 ? 4 : size_t(floatBytes_);
          // The product is taken in 64 bits: 0x40000001 elements of 4 bytes would wrap to 4 in 32
          // bits and pass the test.
          if (uint64_t(count) * elem > remaining()) return make(Tok::Error);
          listLeft_ = count;
          listFloat_ = code == 7;
          continue;  // an empty list yields nothing
        }
        case 10:
          return make(Tok::OBrace);
        case 11:
          return make(Tok::CBrace);
        case 19:
          return make(Tok::Comma);
        case 20:
          return make(Tok::Semicolon);
        case 31: {
          // Given the same word as in the text form, so the one test in parseFile catches template
          // declarations of both.
          Token t = make(Tok::Word);
          t.text = "template";
          return t;
        }
        default:
          // These become Other, which skipBody steps over and the parsing loops refuse. Any code
          // not listed is an Error, because the length of what follows it is not known.
          if ((code >= 12 && code <= 18) || (code >= 40 && code <= 52)) return make(Tok::Other);
          return make(Tok::Error);
      }
    }
  }

  const uint8_t* p_;
  const uint8_t* end_;
  bool binary_;
  int floatBytes_;
  uint32_t listLeft_ = 0;
  bool listFloat_ = false;
  bool peeked_ = false;
  Token peek_;
};

// ---- Parsed records -----------------------------------------------------

struct XMaterial {
  float diffuse[4] = {1, 1, 1, 1};
  std::string textureFile;
  std::string name, guid;
  std::string refName, refGuid;  // a reference to a top-level material, resolved at the end
  // Until mergeMeshes has copied the resolved material in, a reference holds only the default
  // colour and no texture.
  bool isReference = false;
};

// The parent is an index into Parser::frames, and it is lower than the index of its children. A
// frame without a matrix keeps the identity. world has no value until mergeMeshes fills it.
struct XFrame {
  int parent = -1;
  double local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double world[16];
};

// Faces of any size lie in flat arrays: face f owns the corners from faceStart[f] up to, not
// including, faceStart[f + 1]. A triangle followed by a quad gives 0, 3, 7. normalCorners runs
// parallel to corners, and faceMaterials has one entry per face.
struct XMesh {
  int frame = -1;                       // -1: a top-level mesh, untransformed
  std::vector<float> positions;         // 3 per vertex
  std::vector<uint32_t> faceStart;      // nFaces + 1 offsets into corners
  std::vector<uint32_t> corners;        // vertex indices
  std::vector<float> normals;           // 3 per normal
  std::vector<uint32_t> normalCorners;  // one normal index per corner, empty without normals
  std::vector<float> uvs;               // 2 per vertex, empty without texture coordinates
  bool hasMaterialList = false;
  std::vector<uint32_t> faceMaterials;
  std::vector<XMaterial> materials;
  // Valid only once readFaces has stored the leading 0; on an empty faceStart the subtraction
  // would wrap.
  uint32_t faceCount() const { return uint32_t(faceStart.size() - 1); }
};

// A recursive descent over the tokens that collects frames and meshes in file order.
// readObjectHead consumes the opening brace, and the parse function called next consumes
// everything up to its closing brace, so the caller can go on with the following object. Failure
// is a 0 passed up through the callers; nothing is resumed after it. References stay unresolved
// here, since their targets may come later in the file.
class Parser {
 public:
  explicit Parser(Lexer& lex) : lex_(lex) {}

  int parseFile() {
    for (;;) {
      Token t = lex_.next();
      switch (t.kind) {
        // The end of the input is accepted only here, between top-level objects. Inside an object
        // it is a failure, so a truncated file does not pass for a shorter one.
        case Tok::End:
          return 1;
        case Tok::Comma:
        case Tok::Semicolon:
          continue;
        case Tok::OBrace:
          if (!skipBody()) return 0;
          continue;
        case Tok::Word: {
          if (t.text == "template") {
            // The declaration has a name and a brace; its body is skipped, because the layouts of
            // the records we read are built into this parser.
            if (lex_.next().kind != Tok::Word || lex_.next().kind != Tok::OBrace || !skipBody()) return 0;
            continue;
          }
          std::string_view name, guid;
          if (!readObjectHead(name, guid)) return 0;
          if (isTemplate(t.text, "Frame")) {
            if (!parseFrame(-1, 1)) return 0;
          } else if (isTemplate(t.text, "Mesh")) {
            if (!parseMesh(-1)) return 0;
          } else if (isTemplate(t.text, "Material")) {
            XMaterial m;
            m.name = name;
            m.guid = guid;
            if (!parseMaterial(m)) return 0;
            if (globals_.size() >= MAX_OBJECTS) return 0;
            globals_.push_back(std::move(m));
          } else if (!skipBody()) {
            return 0;
          }
          continue;
        }
        default:
          return 0;
      }
    }
  }

  std::vector<XFrame> frames;
  std::vector<XMesh> meshes;
  const std::vector<XMaterial>& globals() const { return globals_; }

 private:
  // After a data object's identifier: an optional name, an optional GUID and
  // the opening brace.
  int readObjectHead(std::string_view& name, std::string_view& guid) {
    // An absent name or GUID leaves its argument untouched, so callers pass in empty views.
    Token t = lex_.next();
    if (t.kind == Tok::Word) {
      name = t.text;
      t = lex_.next();
    }
    if (t.kind == Tok::Guid) {
      guid = t.text;
      t = lex_.next();
    }
    return t.kind == Tok::OBrace;
  }

  // Consumes everything up to and including the brace that closes the
  // current object, nested objects and all.
  int skipBody() {
    // The depth starts at 1 because the caller has consumed the opening brace. A brace inside a
    // quoted string does not count, as the lexer returns the string as one token.
    for (uint32_t depth = 1;;) {
      const Token t = lex_.next();
      if (t.kind == Tok::End || t.kind == Tok::Error) return 0;
      if (t.kind == Tok::OBrace) ++depth;
      if (t.kind == Tok::CBrace && --depth == 0) return 1;
    }
  }

  // Separators are optional and may repeat before a value, so "1.0;;," and the bare elements of a
  // binary list read alike.
  void skipSeparators() {
    for (Tok k = lex_.peek().kind; k == Tok::Comma || k == Tok::Semicolon; k = lex_.peek().kind) lex_.next();
  }

  int readNumber(double& v) {
    skipSeparators();
    const Token t = lex_.next();
    if (t.kind == Tok::Int || t.kind == Tok::Float) {
      v = t.number;
      return std::isfinite(v);
    }
    if (t.kind != Tok::Word || t.text.empty()) return 0;
    const char* first = t.text.data();
    const char* last = first + t.text.size();
    // from_chars takes no leading plus sign. It must also use up the whole word, so "1.5x" fails,
    // and the isfinite test refuses the "inf" and "nan" it would accept.
    if (*first == '+') ++first;
    const auto r = std::from_chars(first, last, v);
    return r.ec == std::errc() && r.ptr == last && std::isfinite(v);
  }

  int readUInt(uint32_t& v) {
    double d;
    // A double holds every 32-bit integer exactly, so nothing is lost on the way. "3" and "3.0"
    // pass, "3.5" and "-1" do not. The range is tested before the cast, since converting a double
    // out of range is undefined.
    if (!readNumber(d) || d < 0 || d > 4294967295.0 || d != std::floor(d)) return 0;
    v = uint32_t(d);
    return 1;
  }

  int readFloat(float& v) {
    double d;
    // 1e39 is finite as a double but too large for a float, so it is refused before the cast.
    if (!readNumber(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return 0;
    v = float(d);
    return 1;
  }

  // The count is 64 bits wide because callers pass a number from the file times 2 or 3, which
  // could wrap in 32 bits.
  int readFloats(std::vector<float>& out, uint64_t count) {
    if (count > lex_.remaining())
      return failRead("cut short: a list of %llu numbers runs past the end", static_cast<unsigned long long>(count));
    out.resize(size_t(count));
    for (float& f : out)
      if (!readFloat(f)) return 0;
    return 1;
  }

  int readString(std::string& s) {
    skipSeparators();
    const Token t = lex_.next();
    if (t.kind != Tok::String) return 0;
    s.assign(t.text);
    return 1;
  }

  // A list of faces: a count, then per face a corner count and the corners,
  // each below `limit`.
  int readFaces(std::vector<uint32_t>& start, std::vector<uint32_t>& corners, uint32_t limit) {
    uint32_t n;
    if (!readUInt(n)) return 0;
    if (n > lex_.remaining()) return failRead("cut short: %u faces run past the end", n);
    start.assign(1, 0);
    start.reserve(size_t(n) + 1);
    corners.clear();
    for (uint32_t f = 0; f < n; ++f) {
      uint32_t k;
      // Faces with fewer than three corners are kept here and dropped only in the merge, so that
      // face numbers still line up with the normals and the material indices.
      if (!readUInt(k) || k > lex_.remaining()) return 0;
      for (uint32_t c = 0; c < k; ++c) {
        uint32_t index;
        if (!readUInt(index)) return 0;
        if (index >= limit) return failRead("a face naming vertex %u of %u", index, limit);
        corners.push_back(index);
      }
      start.push_back(uint32_t(corners.size()));
    }
    return 1;
  }

  int parseFrame(int parent, int depth) {
    if (depth > MAX_FRAME_DEPTH || frames.size() >= MAX_OBJECTS) return 0;
    // Kept as an index and not a reference, because nested frames push onto the same vector and
    // may move it. Pushing this frame before reading its children also gives it the lower index
    // the merge relies on.
    const int self = int(frames.size());
    frames.push_back(XFrame{});
    frames[size_t(self)].parent = parent;
    for (;;) {
      const Token t = lex_.next();
      switch (t.kind) {
        case Tok::CBrace:
          return 1;
        case Tok::Comma:
        case Tok::Semicolon:
          continue;
        case Tok::OBrace:  // a reference to an object defined elsewhere
          if (!skipBody()) return 0;
          continue;
        case Tok::Word: {
          std::string_view name, guid;
          if (!readObjectHead(name, guid)) return 0;
          if (isTemplate(t.text, "FrameTransformMatrix")) {
            float m[16];
            for (float& v : m)
              if (!readFloat(v)) return 0;
            // A second matrix in the same frame replaces the first.
            for (int i = 0; i < 16; ++i) frames[size_t(self)].local[i] = m[i];
            if (!skipBody()) return 0;
          } else if (isTemplate(t.text, "Frame")) {
            if (!parseFrame(self, depth + 1)) return 0;
          } else if (isTemplate(t.text, "Mesh")) {
            if (!parseMesh(self)) return 0;
          } else if (!skipBody()) {
            return 0;
          }
          continue;
        }
        default:
          return 0;
      }
    }
  }

  int parseMesh(int frame) {
    XMesh mesh;
    mesh.frame = frame;
    uint32_t nv;
    if (!readUInt(nv)) return 0;
    if (nv > MAX_VERTICES) return failRead("a mesh claiming %u vertices (at most %u)", nv, MAX_VERTICES);
    // Positions and faces come first in a Mesh and are read before any nested object, because the
    // readers of normals, texture coordinates and materials compare their counts with them.
    if (!readFloats(mesh.positions, uint64_t(nv) * 3)) return 0;
    if (!readFaces(mesh.faceStart, mesh.corners, nv)) return 0;
    for (;;) {
      const Token t = lex_.next();
      switch (t.kind) {
        case Tok::CBrace:
          if (meshes.size() >= MAX_OBJECTS) return 0;
          meshes.push_back(std::move(mesh));
          return 1;
        case Tok::Comma:
        case Tok::Semicolon:
          continue;
        case Tok::OBrace:
          if (!skipBody()) return 0;
          continue;
        case Tok::Word: {
          std::string_view name, guid;
          if (!readObjectHead(name, guid)) return 0;
          int ok;
          if (isTemplate(t.text, "MeshNormals"))
            ok = parseNormals(mesh);
          else if (isTemplate(t.text, "MeshTextureCoords"))
            ok = parseTextureCoords(mesh);
          else if (isTemplate(t.text, "MeshMaterialList"))
            ok = parseMaterialList(mesh);
          else
            ok = skipBody();
          if (!ok) return 0;
          continue;
        }
        default:
          return 0;
      }
    }
  }

  int parseNormals(XMesh& mesh) {
    uint32_t nn;
    if (!readUInt(nn) || !readFloats(mesh.normals, uint64_t(nn) * 3)) return 0;
    std::vector<uint32_t> start;
    if (!readFaces(start, mesh.normalCorners, nn)) return 0;
    // One normal per corner of every face, face for face.
    if (start != mesh.faceStart) return 0;
    // Takes the separators still left and the closing brace.
    return skipBody();
  }

  int parseTextureCoords(XMesh& mesh) {
    uint32_t n;
    if (!readUInt(n) || !readFloats(mesh.uvs, uint64_t(n) * 2)) return 0;
    // The merge looks texture coordinates up by vertex number, so a shorter list would be read
    // past its end.
    if (n != mesh.positions.size() / 3) return 0;
    return skipBody();
  }

  int parseMaterialList(XMesh& mesh) {
    uint32_t nm, ni;
    if (!readUInt(nm) || nm > MAX_VERTICES || !readUInt(ni) || ni > lex_.remaining()) return 0;
    std::vector<uint32_t> indices(ni);
    // Each index is checked against the declared count, since the materials themselves come later
    // in the list. The resize to nm below is what makes these indices valid. With nm = 0 a list
    // holding any index fails.
    for (uint32_t& m : indices)
      if (!readUInt(m) || m >= nm) return 0;
    std::vector<XMaterial> materials;
    for (;;) {
      const Token t = lex_.next();
      // This loop consumes the list's own closing brace, so the function does not end in skipBody
      // as parseNormals does.
      if (t.kind == Tok::CBrace) break;
      if (t.kind == Tok::Comma || t.kind == Tok::Semicolon) continue;
      if (t.kind == Tok::OBrace) {
        XMaterial ref;
        ref.isReference = true;
        for (Token r = lex_.next(); r.kind != Tok::CBrace; r = lex_.next()) {
          if (r.kind == Tok::Word)
            ref.refName = r.text;
          else if (r.kind == Tok::Guid)
            ref.refGuid = r.text;
          else
            return 0;
        }
        // A reference may give a name, a GUID or both, but an empty pair of braces names nothing
        // that could be resolved.
        if (ref.refName.empty() && ref.refGuid.empty()) return 0;
        materials.push_back(std::move(ref));
        continue;
      }
      if (t.kind != Tok::Word) return 0;
      std::string_view name, guid;
      if (!readObjectHead(name, guid)) return 0;
      if (isTemplate(t.text, "Material")) {
        XMaterial m;
        m.name = name;
        if (!parseMaterial(m)) return 0;
        materials.push_back(std::move(m));
      } else if (!skipBody()) {
        return 0;
      }
    }
    if (nm == 0) return 1;  // an empty list: the mesh is drawn as if it had none
    // Summed over all meshes and tested before the resize, because a large nm costs the file only
    // a few bytes. Each nm is at most 65535, so the sum cannot wrap.
    if (declaredMaterials_ + nm > MAX_OBJECTS) return 0;
    declaredMaterials_ += nm;
    // Materials the list declares but does not give are plain white.
    materials.resize(nm);
    const uint32_t faces = mesh.faceCount();
    // Five faces with the indices 0, 1 get the materials 0, 1, 1, 1, 1; with no indices at all
    // every face gets material 0.
    mesh.faceMaterials.resize(faces);
    // A short list repeats its last entry for the remaining faces.
    for (uint32_t f = 0; f < faces; ++f) mesh.faceMaterials[f] = ni == 0 ? 0 : indices[f < ni ? f : ni - 1];
    mesh.materials = std::move(materials);
    mesh.hasMaterialList = true;
    return 1;
  }

  int parseMaterial(XMaterial& m) {
    float ignored;
    for (float& c : m.diffuse)
      if (!readFloat(c)) return 0;
    for (int i = 0; i < 7; ++i)  // power, specular and emissive colours
      if (!readFloat(ignored)) return 0;
    bool haveTexture = false;
    for (;;) {
      const Token t = lex_.next();
      if (t.kind == Tok::CBrace) return 1;
      if (t.kind == Tok::Comma || t.kind == Tok::Semicolon) continue;
      if (t.kind == Tok::OBrace) {
        if (!skipBody()) return 0;
        continue;
      }
      if (t.kind != Tok::Word) return 0;
      std::string_view name, guid;
      if (!readObjectHead(name, guid)) return 0;
      if (isTemplate(t.text, "TextureFilename") && !haveTexture) {
        if (!readString(m.textureFile)) return 0;
        haveTexture = true;
      }
      // After a texture name this finishes the object's body; for any other object, a second
      // texture name included, it skips the whole body.
      if (!skipBody()) return 0;
    }
  }

  Lexer& lex_;
  std::vector<XMaterial> globals_;
  size_t declaredMaterials_ = 0;
};

// ---- Merge --------------------------------------------------------------

struct CornerKey {
  uint32_t vertex;
  uint32_t normal[3];  // the float bits
  // Comparing the bits keeps equality in step with the hash. 0.0 and -0.0 count as different,
  // which costs an extra vertex and does no harm to the picture.
  bool operator==(const CornerKey& o) const {
    return vertex == o.vertex && normal[0] == o.normal[0] && normal[1] == o.normal[1] && normal[2] == o.normal[2];
  }
};
struct CornerKeyHash {
  size_t operator()(const CornerKey& k) const {
    // The low bits of a product depend only on the low bits of its factors, so the last step folds
    // higher bits down into those a hash table is likely to use.
    uint64_t h = k.vertex * 0x9E3779B97F4A7C15ull;
    for (uint32_t n : k.normal) h = (h ^ n) * 0x100000001B3ull;
    return size_t(h ^ (h >> 29));
  }
};

// a * b for row-vector matrices (a applied first).
void multiply(const double* a, const double* b, double* out) {
  // out is written while a and b are still being read, so it must not be either of them.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[r * 4 + k] * b[k * 4 + c];
      out[r * 4 + c] = s;
    }
}

// The inverse transpose of the upper 3 by 3, for normals; the matrix itself
// when it cannot be inverted.
void normalMatrix(const double* m, double* n) {
  const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
  // Cofactors in row order. For a scale of 2 along x the matrix is diag(2, 1, 1), the cofactors
  // are diag(1, 2, 2) and det is 2, giving diag(0.5, 1, 1): normals shrink along the axis the mesh
  // is stretched on and so stay perpendicular to its surface.
  const double cof[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g,
                         b * g - a * h, b * f - c * e, c * d - a * f, a * e - b * d};
  const double det = a * cof[0] + b * cof[1] + c * cof[2];
  if (det == 0 || !std::isfinite(det)) {
    const double same[9] = {a, b, c, d, e, f, g, h, i};
    std::memcpy(n, same, sizeof same);
    return;
  }
  // Row-vector use: n' = n * (M^-1)^T; (M^-1)^T is the cofactor matrix over det.
  for (int k = 0; k < 9; ++k) n[k] = cof[k] / det;
}

int mergeMeshes(Parser& parser, MeshData& out) {
  std::vector<XFrame>& frames = parser.frames;
  // A frame's own transform is applied first and its parent's after it. A child moved by 1 along x
  // in a parent moved by 10 ends up at 11. One pass is enough because each parent's world is ready
  // before its children need it.
  for (XFrame& f : frames) {
    if (f.parent < 0)
      std::memcpy(f.world, f.local, sizeof f.world);
    else
      multiply(f.local, frames[size_t(f.parent)].world, f.world);  // parents come first
  }

  // Resolve references to top-level materials by name (or GUID).
  for (XMesh& mesh : parser.meshes)
    for (XMaterial& m : mesh.materials) {
      if (!m.isReference) continue;
      const XMaterial* found = nullptr;
      // The first match in file order wins. A name, when given, decides alone and the GUID is not
      // looked at. Only top-level materials are searched, and a reference without a match fails
      // the whole load.
      for (const XMaterial& g : parser.globals())
        if ((!m.refName.empty() && g.name == m.refName) || (m.refName.empty() && g.guid == m.refGuid)) {
          found = &g;
          break;
        }
      if (!found) return 0;
      std::memcpy(m.diffuse, found->diffuse, sizeof m.diffuse);
      m.textureFile = found->textureFile;
    }

  // Everything is built in this local record and moved into out as the last step, so an early
  // return leaves the caller's mesh as it was.
  MeshData data;
  struct Tri {
    uint32_t material;
    uint32_t v[3];
  };
  std::vector<Tri> tris;
  for (const XMesh& mesh : parser.meshes) {
    static const double IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double* m = mesh.frame < 0 ? IDENTITY : frames[size_t(mesh.frame)].world;
    double nm[9];
    normalMatrix(m, nm);

    // Material numbers start at 0 in each mesh, so the count so far is added. After a mesh with 2
    // materials, material 1 of the next one becomes 3.
    const uint32_t materialBase = uint32_t(data.materials.size());
    if (mesh.hasMaterialList) {
      for (const XMaterial& x : mesh.materials) {
        MeshMaterial mm;
        std::memcpy(mm.diffuse, x.diffuse, sizeof mm.diffuse);
        // Backslashes are separators; a run of them (as some exporters
        // write) is one.
        for (size_t i = 0; i < x.textureFile.size(); ++i) {
          const char c = x.textureFile[i];
          if (c != '\\')
            mm.textureFile += c;
          else if (i == 0 || x.textureFile[i - 1] != '\\')
            mm.textureFile += '/';
        }
        data.materials.push_back(std::move(mm));
      }
    } else {
      // A mesh without a list still takes one white material, so that its faces have a subset of
      // their own.
      data.materials.push_back(MeshMaterial{});
    }

    // Vertices: the file's own first, each with the normal of its first use;
    // a copy is appended for each further normal the vertex is used with.
    const uint32_t nv = uint32_t(mesh.positions.size() / 3);
    const uint32_t base = uint32_t(data.vertices.size());
    if (uint64_t(base) + nv > MAX_VERTICES) return failRead("meshes of more than %u vertices together", MAX_VERTICES);
    for (uint32_t v = 0; v < nv; ++v) {
      const float* p = &mesh.positions[size_t(v) * 3];
      MeshVertex vert{};
      // A row vector times the matrix, with the translation in m[12] to m[14]. The sum is made in
      // double and tested only after narrowing, since a value can overflow there too.
      const double x = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
      const double y = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
      const double z = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
      vert.x = float(x);
      vert.y = float(y);
      vert.z = float(z);
      if (!std::isfinite(vert.x) || !std::isfinite(vert.y) || !std::isfinite(vert.z)) return 0;
      if (!mesh.uvs.empty()) {
        vert.u = mesh.uvs[size_t(v) * 2];
        vert.v = mesh.uvs[size_t(v) * 2 + 1];
      }
      data.vertices.push_back(vert);
    }
    // used marks the vertices whose own slot already carries a normal, and copies finds the pairs
    // already placed. Both are made anew for each mesh because vertex numbers restart. A cube of 8
    // vertices, each used with 3 normals, keeps 8 and appends 16, 24 in all.
    std::vector<uint8_t> used(nv, 0);
    std::unordered_map<CornerKey, uint32_t, CornerKeyHash> copies;  // (vertex, normal) -> merged index

    // Turns a position in the corner list into an index into the merged vertices, filling in the
    // normal on the way. Without normals the file's vertex is used directly and its normal stays
    // zero.
    auto cornerVertex = [&](uint32_t corner, uint32_t& index) -> int {
      const uint32_t v = mesh.corners[corner];
      if (mesh.normalCorners.empty()) {
        index = base + v;
        return 1;
      }
      const float* n = &mesh.normals[size_t(mesh.normalCorners[corner]) * 3];
      const double len = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
      double t[3] = {n[0] * nm[0] + n[1] * nm[3] + n[2] * nm[6], n[0] * nm[1] + n[1] * nm[4] + n[2] * nm[7],
                     n[0] * nm[2] + n[1] * nm[5] + n[2] * nm[8]};
      // The transformed normal keeps the length it has in the file.
      const double tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
      // With x stretched by 2, the normal (1, 0, 0) becomes (0.5, 0, 0); s is 1 / 0.5 = 2 and
      // brings it back to length 1. A normal of zero length gets s = 0 and stays zero instead of
      // dividing by zero.
      const double s = tl > 0 && std::isfinite(tl) ? len / tl : 0;
      const float nx = float(t[0] * s), ny = float(t[1] * s), nz = float(t[2] * s);
      if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(nz)) return 0;
      CornerKey key{v, {0, 0, 0}};
      std::memcpy(&key.normal[0], &nx, 4);
      std::memcpy(&key.normal[1], &ny, 4);
      std::memcpy(&key.normal[2], &nz, 4);
      if (const auto it = copies.find(key); it != copies.end()) {
        index = it->second;
        return 1;
      }
      if (!used[v]) {
        used[v] = 1;
        index = base + v;
      } else {
        if (data.vertices.size() >= MAX_VERTICES)
          return failRead("meshes of more than %u vertices together", MAX_VERTICES);
        // The copy brings the position and texture coordinates along, and also the first normal,
        // which is overwritten below. The reference mv is taken only after this push, which may
        // move the storage.
        data.vertices.push_back(data.vertices[base + v]);
        index = uint32_t(data.vertices.size() - 1);
      }
      MeshVertex& mv = data.vertices[index];
      mv.nx = nx;
      mv.ny = ny;
      mv.nz = nz;
      copies.emplace(key, index);
      return 1;
    };

    for (uint32_t f = 0; f < mesh.faceCount(); ++f) {
      const uint32_t first = mesh.faceStart[f], count = mesh.faceStart[f + 1] - first;
      if (count < 3) continue;  // a point or a line draws nothing
      const uint32_t material = materialBase + (mesh.hasMaterialList ? mesh.faceMaterials[f] : 0);
      uint32_t v0 = 0, prev = 0;
      // The first corner is the centre of the fan and prev the last corner used. A quad gives the
      // triangles (0, 1, 2) and (0, 2, 3), and n corners give n - 2, all in the file's winding.
      if (!cornerVertex(first, v0) || !cornerVertex(first + 1, prev)) return 0;
      for (uint32_t c = 2; c < count; ++c) {
        uint32_t cur = 0;
        if (!cornerVertex(first + c, cur)) return 0;
        tris.push_back(Tri{material, {v0, prev, cur}});
        prev = cur;
      }
    }
  }
  // A file whose meshes hold nothing but points and lines ends here as well.
  if (parser.meshes.empty() || tris.empty()) return failRead("no mesh with faces in it");

  // Faces ordered by material, in file order within each.
  const size_t materialCount = data.materials.size();
  std::vector<uint32_t> start(materialCount + 1, 0);
  // Counting one place further on turns the sums into starting positions. Two materials with 3 and
  // 2 triangles count as 0, 3, 2 and sum to 0, 3, 5, so the subsets start at 0 and 3. A material
  // without faces still gets a subset, of zero faces.
  for (const Tri& t : tris) ++start[t.material + 1];
  for (size_t i = 0; i < materialCount; ++i) start[i + 1] += start[i];
  data.subsets.resize(materialCount);
  for (size_t i = 0; i < materialCount; ++i) {
    data.subsets[i].faceStart = start[i];
    data.subsets[i].faceCount = start[i + 1] - start[i];
  }
  data.indices.resize(tris.size() * 3);
  for (const Tri& t : tris) {
    // start now serves as the write position of each material, which is why the subsets were
    // copied from it beforehand. Walking tris in order keeps the file order within a material.
    const uint32_t slot = start[t.material]++;
    for (int k = 0; k < 3; ++k) data.indices[size_t(slot) * 3 + k] = uint16_t(t.v[k]);
  }
  out = std::move(data);
  return 1;
}

// The caller must make sure that n bytes are there.
int isDigits(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return 0;
  return 1;
}

}  // namespace

int decodeXFile(const uint8_t* data, size_t size, MeshData& out) {
  clearReadFailure();
  if (!data || size == 0) return failRead("empty");
  // The header is 16 bytes: the signature, four version digits of any value, the format and the
  // float size. The length is tested first, so the comparisons stay inside the buffer.
  if (size < 16 || std::memcmp(data, "xof ", 4) != 0 || !isDigits(data + 4, 4))
    return failRead(size >= 4 && std::memcmp(data, "xof ", 4) == 0 ? "a .x file cut short in its header"
                                                                   : "not a DirectX .x file");
  const uint8_t* format = data + 8;
  bool binary, compressed;
  if (std::memcmp(format, "txt ", 4) == 0) {
    binary = false, compressed = false;
  } else if (std::memcmp(format, "bin ", 4) == 0) {
    binary = true, compressed = false;
  } else if (std::memcmp(format, "tzip", 4) == 0) {
    binary = false, compressed = true;
  } else if (std::memcmp(format, "bzip", 4) == 0) {
    binary = true, compressed = true;
  } else {
    return failRead("a .x file of an unknown format");
  }
  // Only float lists in the binary form use this size; a text file must name one of the two as
  // well, but its numbers are parsed the same way.
  int floatBytes;
  if (std::memcmp(data + 12, "0032", 4) == 0)
    floatBytes = 4;
  else if (std::memcmp(data + 12, "0064", 4) == 0)
    floatBytes = 8;
  else
    return failRead("a .x file of an unknown float size");

  // Declared at this level because the lexer and the views in its tokens point into it until
  // parsing is over.
  std::vector<uint8_t> inflated;
  const uint8_t* body = data + 16;
  const uint8_t* end = data + size;
  if (compressed) {
    if (!inflateMszip(body, size - 16, inflated)) return failRead("compressed .x data that does not inflate");
    body = inflated.data();
    end = body + inflated.size();
  }
  Lexer lex(body, end, binary, floatBytes);
  Parser parser(lex);
  // The reason is picked by where the lexer stopped: with no bytes left the file is taken to end
  // too early, otherwise something in the middle was not understood.
  if (!parser.parseFile()) return failRead(lex.remaining() == 0 ? "cut short" : "a .x file that does not parse");
  if (!mergeMeshes(parser, out)) return failRead("a mesh that cannot be built");
  return 1;
}

int loadXFile(const char* path, MeshData& out) {
  std::vector<uint8_t> bytes;
  // Decoding is not tried when the read fails, so out stays as it was in that case too.
  return readWholeFile(path, bytes) && decodeXFile(bytes.data(), bytes.size(), out);
}
