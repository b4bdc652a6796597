// The device's fixed pools: textures (with the mip levels an image lacks
// filtered down from those it has, and whether every texel is opaque),
// meshes in vertex arrays of their own, and fonts as an atlas texture that
// text is drawn from as screen quads.
#include <cstddef>

#include "gfx/font.h"
#include "gfx/gl_internal.h"

namespace gldev {
namespace {

struct FontSlot {
  int used;
  TextureId texture;
  FontAtlas atlas;
};

FontSlot fonts[GFX_MAX_FONTS + 1];  // index = FontId
VertexScreen textQuads[FONT_MAX_QUADS * 4];
VertexScreen textTriangles[FONT_MAX_QUADS * 6];

uint32_t side(uint32_t full, uint32_t level) {
  const uint32_t s = full >> level;
  return s ? s : 1;
}

// How many leading levels of the image are whole: each half the size of the one before.
uint32_t wholeLevels(const Image& image) {
  const uint32_t w = image.width(), h = image.height();
  uint32_t n = 0;
  for (const ImageLevel& l : image.levels) {
    if (n >= static_cast<uint32_t>(IMAGE_MAX_LEVELS)) break;
    if (l.width != side(w, n) || l.height != side(h, n) || l.argb.size() != static_cast<size_t>(l.width) * l.height)
      break;
    ++n;
  }
  return n;
}

uint32_t fullChainLength(uint32_t w, uint32_t h) {
  uint32_t n = 1;
  while ((w >> n) || (h >> n)) ++n;
  return n;
}

}  // namespace

TextureId devCreateTexture(const Image& image, uint32_t mipLevels) {
  if (!dev.up) return 0;
  flushBatch();
  const uint32_t w = image.width(), h = image.height();
  if (w == 0 || h == 0 || w > IMAGE_MAX_SIDE || h > IMAGE_MAX_SIDE || wholeLevels(image) == 0) return 0;
  TextureId id = 0;
  for (TextureId t = 1; t <= GFX_MAX_TEXTURES && !id; ++t)
    if (!dev.textures[t]) id = t;
  if (!id) return 0;
  const uint32_t full = fullChainLength(w, h);
  const uint32_t wanted = mipLevels == 0 || mipLevels > full ? full : mipLevels;
  // Levels the image lacks are filtered down from the ones it has.
  const Image* source = &image;
  Image filled;
  if (wholeLevels(image) < wanted) {
    filled = image;
    filled.levels.resize(wholeLevels(image));
    buildMipChain(filled, wanted);
    source = &filled;
  }
  const uint32_t levels = wholeLevels(*source) < wanted ? wholeLevels(*source) : wanted;

  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  for (uint32_t i = 0; i < levels; ++i) {
    const ImageLevel& l = source->levels[i];
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, static_cast<GLsizei>(l.width),
                 static_cast<GLsizei>(l.height), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, l.argb.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  // Making a texture binds it and then none, whatever was bound before.
  glBindTexture(GL_TEXTURE_2D, 0);
  dev.boundTexture = 0;
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &tex);
    return 0;
  }
  dev.textures[id] = tex;
  dev.textureOpaque[id] = 1;
  for (uint32_t i = 0; i < levels; ++i)
    for (uint32_t p : source->levels[i].argb)
      if ((p >> 24) != 0xFFu) dev.textureOpaque[id] = 0;
  return id;
}

void devReleaseTexture(TextureId texture) {
  if (!dev.up || texture <= 0 || texture > GFX_MAX_TEXTURES || !dev.textures[texture]) return;
  flushBatch();
  // Deleting unbinds it from every unit.
  for (GLuint& bound : dev.boundUnits)
    if (bound == dev.textures[texture]) bound = 0;
  if (dev.boundTexture == dev.textures[texture]) dev.boundTexture = 0;
  glDeleteTextures(1, &dev.textures[texture]);
  dev.textures[texture] = 0;
  if (dev.texture == texture) dev.texture = 0;
}

MeshId devCreateMesh(const MeshData& mesh) {
  if (!dev.up || mesh.vertices.empty() || mesh.indices.empty() || mesh.indices.size() % 3 != 0 ||
      mesh.vertices.size() > 65536)
    return 0;
  for (uint16_t i : mesh.indices)
    if (i >= mesh.vertices.size()) return 0;
  for (const MeshSubset& s : mesh.subsets)
    if (s.faceStart > mesh.faceCount() || s.faceCount > mesh.faceCount() - s.faceStart) return 0;
  MeshId id = 0;
  for (MeshId m = 1; m <= GFX_MAX_MESHES && !id; ++m)
    if (!dev.meshes[m].vao) id = m;
  if (!id) return 0;
  flushBatch();
  MeshSlot& slot = dev.meshes[id];
  glGenVertexArrays(1, &slot.vao);
  glGenBuffers(1, &slot.vbo);
  glGenBuffers(1, &slot.ibo);
  glBindVertexArray(slot.vao);
  glBindBuffer(GL_ARRAY_BUFFER, slot.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint16_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(ATTR_POSITION);
  glVertexAttribPointer(ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
  glEnableVertexAttribArray(ATTR_NORMAL);
  glVertexAttribPointer(ATTR_NORMAL, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
  glEnableVertexAttribArray(ATTR_UV);
  glVertexAttribPointer(ATTR_UV, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(24));
  glBindVertexArray(dev.streamVao);
  glBindBuffer(GL_ARRAY_BUFFER, dev.streamVbo);
  dev.boundVao = dev.streamVao;
  slot.subsets = mesh.subsets;
  if (glGetError() != GL_NO_ERROR) {
    devReleaseMesh(id);
    return 0;
  }
  return id;
}

uint32_t devMeshSubsetCount(MeshId mesh) {
  if (mesh <= 0 || mesh > GFX_MAX_MESHES || !dev.meshes[mesh].vao) return 0;
  return static_cast<uint32_t>(dev.meshes[mesh].subsets.size());
}

void devReleaseMesh(MeshId mesh) {
  if (!dev.up || mesh <= 0 || mesh > GFX_MAX_MESHES) return;
  MeshSlot& m = dev.meshes[mesh];
  if (!m.vao) return;
  flushBatch();
  glBindVertexArray(dev.streamVao);
  dev.boundVao = dev.streamVao;
  glDeleteBuffers(1, &m.vbo);
  glDeleteBuffers(1, &m.ibo);
  glDeleteVertexArrays(1, &m.vao);
  m.vao = m.vbo = m.ibo = 0;
  m.subsets.clear();
  m.subsets.shrink_to_fit();
}

FontId devCreateFont(const char* faceNameSjis, int height) {
  if (!dev.up || !faceNameSjis || height <= 0) return 0;
  FontId id = 0;
  for (FontId f = 1; f <= GFX_MAX_FONTS && !id; ++f)
    if (!fonts[f].used) id = f;
  if (!id) return 0;
  FontSlot& slot = fonts[id];
  if (!buildFontAtlas(faceNameSjis, height, slot.atlas)) return 0;
  // The atlas is drawn one texel to one pixel: one level is all it needs.
  slot.texture = devCreateTexture(slot.atlas.image, 1);
  if (!slot.texture) {
    slot.atlas.image.levels.clear();
    return 0;
  }
  slot.used = 1;
  return id;
}

void devDrawText(FontId font, const char* textSjis, const TextRect& rect, uint32_t format, uint32_t argb) {
  if (!dev.up || font <= 0 || font > GFX_MAX_FONTS || !fonts[font].used || !textSjis) return;
  const FontSlot& slot = fonts[font];
  const int quads = layoutText(slot.atlas, textSjis, rect, format, argb, textQuads, FONT_MAX_QUADS);
  if (quads <= 0) return;
  // Each quad's corners come in fan order: (0, 1, 2) and (0, 2, 3).
  static const int FAN[6] = {0, 1, 2, 0, 2, 3};
  for (int q = 0; q < quads; ++q)
    for (int k = 0; k < 6; ++k) textTriangles[q * 6 + k] = textQuads[q * 4 + FAN[k]];
  // Drawn with the atlas as the stage-0 texture in the screen format; the
  // caller's format and texture stay as they were.
  drawUserVertices(PRIM_TRIANGLE_LIST, static_cast<uint32_t>(quads * 2), textTriangles, sizeof(VertexScreen),
                   FVF_SCREEN, slot.texture);
}

void devReleaseFont(FontId font) {
  if (font <= 0 || font > GFX_MAX_FONTS || !fonts[font].used) return;
  FontSlot& slot = fonts[font];
  devReleaseTexture(slot.texture);
  slot.texture = 0;
  slot.atlas.image.levels.clear();
  slot.atlas.image.levels.shrink_to_fit();
  slot.used = 0;
}

}  // namespace gldev
