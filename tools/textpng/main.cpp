// textpng OUT.png [TEXT] [SCALE]: lays out TEXT (UTF-8, converted to the
// game's Shift-JIS) with the head-up font and draws the quads the way the
// device does (atlas coverage times the vertex colour, over a dark ground),
// enlarged SCALE times, so a person can check the glyphs and their spacing.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <iconv.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/font.h"

namespace {

std::string toShiftJis(const char* utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(std::strlen(utf8) * 2 + 1, '\0');
  char* in = const_cast<char*>(utf8);
  size_t inLeft = std::strlen(utf8), outLeft = out.size() - 1;
  char* o = out.data();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return {};
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: textpng OUT.png [TEXT] [SCALE]\n");
    return 2;
  }
  const char* text = argc > 2 ? argv[2] : "\xe6\xad\xbb\xe4\xba\xa1\xe8\x80\x85\xe6\x95\xb0 12 +3";  // 死亡者数 12 +3
  int scale = argc > 3 ? std::atoi(argv[3]) : 4;
  if (scale < 1 || scale > 16) scale = 4;
  std::string sjis = toShiftJis(text);
  if (sjis.empty()) {
    std::fprintf(stderr, "textpng: text cannot be written in Shift-JIS\n");
    return 1;
  }

  static FontAtlas atlas;
  if (!buildFontAtlas("\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", 20, atlas)) {  // ＭＳ ゴシック
    std::fprintf(stderr, "textpng: no font\n");
    return 1;
  }
  const int width = 400, height = 24;
  static VertexScreen v[FONT_MAX_QUADS * 4];
  int quads =
      layoutText(atlas, sjis.c_str(), TextRect{4, 2, width - 4, height}, TEXT_LEFT, 0xFFFFFFFF, v, FONT_MAX_QUADS);

  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 40);
  const ImageLevel& a = atlas.image.levels[0];
  for (int q = 0; q < quads; ++q) {
    const VertexScreen& rb = v[q * 4 + 1];
    const VertexScreen& lt = v[q * 4 + 3];
    for (int y = int(lt.y); y < int(rb.y); ++y)
      for (int x = int(lt.x); x < int(rb.x); ++x) {
        int tx = int(lt.u * a.width) + x - int(lt.x), ty = int(lt.v * a.height) + y - int(lt.y);
        uint32_t alpha = a.argb[size_t(ty) * a.width + tx] >> 24;
        if (alpha <= 1) continue;  // the device's alpha test
        for (int c = 0; c < 3; ++c) {
          uint8_t& p = rgb[(size_t(y) * width + x) * 3 + c];
          p = uint8_t((255 * alpha + p * (255 - alpha)) / 255);
        }
      }
  }
  std::vector<uint8_t> big(rgb.size() * scale * scale);
  for (int y = 0; y < height * scale; ++y)
    for (int x = 0; x < width * scale; ++x)
      std::memcpy(&big[(size_t(y) * width * scale + x) * 3], &rgb[(size_t(y / scale) * width + x / scale) * 3], 3);
  if (!stbi_write_png(argv[1], width * scale, height * scale, 3, big.data(), width * scale * 3)) return 1;
  std::printf("%s: %d quads, family %s, point size %d, atlas %ux%u, %d glyphs\n", argv[1], quads, atlas.familyName,
              atlas.pointSize, atlas.image.width(), atlas.image.height(), atlas.glyphCount);
  return 0;
}
