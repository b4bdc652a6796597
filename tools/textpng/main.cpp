// kestrelmoor-textpng OUT.png [TEXT] [SCALE]: lays out TEXT (UTF-8, converted to the
// game's Shift-JIS) with the head-up font and draws the quads the way the
// device does (atlas coverage times the vertex colour, over a dark ground),
// enlarged SCALE times, so a person can check the glyphs and their spacing.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <iconv.h>
#include <stb_image_write.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/font.h"

namespace {

// Gives an empty string when the conversion is not available or a character has no place in CP932,
// Microsoft's form of Shift-JIS. Empty input gives the same, so the caller cannot tell these apart
// and refuses them all.
std::string toShiftJis(const char* utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // Room enough for any text: a CP932 character takes at most two bytes and comes from at least
  // one byte of UTF-8.
  std::string out(std::strlen(utf8) * 2 + 1, '\0');
  char* in = const_cast<char*>(utf8);
  size_t inLeft = std::strlen(utf8), outLeft = out.size() - 1;
  char* o = out.data();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return {};
  // iconv has moved o past the last byte written, so its distance from the start is the converted
  // length.
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

constexpr const char* USAGE =
    "usage: kestrelmoor-textpng OUT.png [TEXT] [SCALE]\n"
    "Draws TEXT (UTF-8; by default \"\xe6\xad\xbb\xe4\xba\xa1\xe8\x80\x85\xe6\x95\xb0 12 +3\") with the head-up font "
    "as the "
    "game's device draws it,\n"
    "enlarged SCALE times (1 to 16, by default 4), into OUT.png in a folder that exists.\n";

// Gives 2, the status for arguments that cannot be used, so main can return it directly; failures
// in the later work give 1.
int refuse(const char* line) {
  std::fprintf(stderr, "kestrelmoor-textpng: %s (--help)\n", line);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Looked for among all arguments before anything else is checked, so help is shown even when the
  // rest is wrong.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("%s", USAGE);
      return 0;
    }
  if (argc < 2) return refuse("it takes OUT.png [TEXT] [SCALE]");
  if (argc > 4)
    return refuse((std::string("unexpected argument \"") + argv[4] + "\": it takes OUT.png [TEXT] [SCALE]").c_str());
  const std::string outPath = argv[1];
  if (outPath[0] == '-') return refuse(("unknown argument \"" + outPath + "\": the first argument is OUT.png").c_str());
  // The length is tested first because size() - 4 would wrap on a shorter name. This also refuses
  // an empty name, which passes the test for '-' above.
  if (outPath.size() < 5 || outPath.compare(outPath.size() - 4, 4, ".png") != 0)
    return refuse(("\"" + outPath + "\" is not a .png file name: the first argument is OUT.png").c_str());
  const size_t slash = outPath.find_last_of('/');
  // "a.png" gives ".", "/a.png" gives "/" and "out/a.png" gives "out".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : outPath.substr(0, slash);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return refuse(("no folder " + folder + " for " + outPath + ": OUT.png goes into a folder that exists").c_str());
  const char* text = argc > 2 ? argv[2] : "\xe6\xad\xbb\xe4\xba\xa1\xe8\x80\x85\xe6\x95\xb0 12 +3";  // 死亡者数 12 +3
  int scale = 4;
  if (argc > 3) {
    char* end = nullptr;
    const long value = std::strtol(argv[3], &end, 10);
    // The first test refuses text without digits, the second a tail as in "4x". A number too large
    // for long comes back as the largest or smallest long, so the range test refuses it before the
    // cast to int.
    if (end == argv[3] || *end != '\0' || value < 1 || value > 16)
      return refuse((std::string("SCALE is a whole number from 1 to 16, not \"") + argv[3] + "\"").c_str());
    scale = static_cast<int>(value);
  }
  std::string sjis = toShiftJis(text);
  if (sjis.empty()) {
    return refuse(
        ("TEXT \"" + std::string(text) + "\" cannot be written in Shift-JIS, the game's text encoding").c_str());
  }

  static FontAtlas atlas;
  if (!buildFontAtlas("\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", 20, atlas)) {  // ＭＳ ゴシック
    std::fprintf(stderr, "kestrelmoor-textpng: no font\n");
    return 1;
  }
  const int width = 400, height = 24;
  // Four vertices for each quad; layoutText gets the limit in quads, so the two sizes must change
  // together.
  static VertexScreen v[FONT_MAX_QUADS * 4];
  int quads =
      layoutText(atlas, sjis.c_str(), TextRect{4, 2, width - 4, height}, TEXT_LEFT, 0xFFFFFFFF, v, FONT_MAX_QUADS);

  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 40);
  const ImageLevel& a = atlas.image.levels[0];
  for (int q = 0; q < quads; ++q) {
    // Of a quad's four vertices only two opposite corners are needed: 1 is the right bottom, 3 the
    // left top.
    const VertexScreen& rb = v[q * 4 + 1];
    const VertexScreen& lt = v[q * 4 + 3];
    for (int y = int(lt.y); y < int(rb.y); ++y)
      for (int x = int(lt.x); x < int(rb.x); ++x) {
        // One texel for each pixel, without scaling: if the glyph starts at texel 32 and pixel 10,
        // pixel 13 reads texel 35.
        int tx = int(lt.u * a.width) + x - int(lt.x), ty = int(lt.v * a.height) + y - int(lt.y);
        uint32_t alpha = a.argb[size_t(ty) * a.width + tx] >> 24;
        if (alpha <= 1) continue;  // the device's alpha test
        for (int c = 0; c < 3; ++c) {
          uint8_t& p = rgb[(size_t(y) * width + x) * 3 + c];
          // White over what is there, in whole numbers: alpha 128 over the ground of 40 gives
          // (32640 + 5080) / 255 = 147. The 255 stands for the white vertex colour passed to
          // layoutText, so another colour there would need a change here too.
          p = uint8_t((255 * alpha + p * (255 - alpha)) / 255);
        }
      }
  }
  std::vector<uint8_t> big(rgb.size() * scale * scale);
  // Each pixel becomes a block of scale by scale without smoothing, so single pixels stay visible:
  // at 4, columns 0 to 3 read source column 0 and 4 to 7 read column 1.
  for (int y = 0; y < height * scale; ++y)
    for (int x = 0; x < width * scale; ++x)
      std::memcpy(&big[(size_t(y) * width * scale + x) * 3], &rgb[(size_t(y / scale) * width + x / scale) * 3], 3);
  // The last argument is the length of a row in bytes, 4800 at scale 4, as the rows follow each
  // other without padding.
  if (!stbi_write_png(argv[1], width * scale, height * scale, 3, big.data(), width * scale * 3)) {
    std::fprintf(stderr, "kestrelmoor-textpng: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %d quads, family %s, point size %d, atlas %ux%u, %d glyphs\n", argv[1], quads, atlas.familyName,
              atlas.pointSize, atlas.image.width(), atlas.image.height(), atlas.glyphCount);
  return 0;
}
