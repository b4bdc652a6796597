// Gathering small draws into one.
//
// Small unlit draws from user memory (the effect quads, each with its own
// world transform) are not sent one by one: consecutive ones that differ
// only in their world transform and their texture (up to four textures) are
// gathered, in order, into one indexed triangle list whose vertices carry
// their own draw's world-view-projection matrix and texture unit (a fan's
// vertices once each, its triangles as indices), and drawn as one when
// anything else comes (another kind of draw, a state change, a clear, a read
// back, present). Each vertex is transformed by the same matrix and each
// fragment samples the same texture as it would in a draw of its own, and the
// triangles keep their order, so the pixels are the same.
#include <cstddef>
#include <cstring>

#include "gfx/gl_device.h"
#include "gfx/gl_internal.h"

namespace gldev {
namespace {

// Which draws may join a batch, what their vertices carry beside the
// user's bytes, and how much a batch holds.
constexpr uint32_t BATCH_MAX_DRAW_VERTICES = 64;  // larger draws go on their own
constexpr uint32_t BATCH_MAX_STRIDE = 64;
constexpr uint32_t BATCH_EXTRA_BYTES = 17 * sizeof(float);  // the matrix, then the texture unit
constexpr size_t BATCH_BYTES = 1 << 20;
constexpr uint32_t BATCH_MAX_INDICES = 3 * 8192;

int gatherDraws = 1;  // glDeviceBatchDraws
uint8_t batchVertices[BATCH_BYTES];
uint16_t batchIndices[BATCH_MAX_INDICES];

constexpr uint32_t GATHERED = 0x80000000u;  // marks a gathered layout's key

// Appends the batch's indices to the index stream (a fresh store when
// full) and returns where they start, in bytes.
GLintptr streamIndices(const uint16_t* indices, uint32_t count) {
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * sizeof(uint16_t);
  GLintptr offset = dev.indexOffset;
  if (offset + bytes > INDEX_STREAM_BYTES) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, INDEX_STREAM_BYTES, nullptr, GL_STREAM_DRAW);
    offset = 0;
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, offset, bytes, indices);
  dev.indexOffset = offset + bytes;
  return offset;
}

}  // namespace

// Draws what has been gathered, as one indexed triangle list with the state
// its draws shared, and starts afresh.
void flushBatch() {
  Batch& b = dev.batch;
  if (b.vertices == 0) return;
  const uint32_t stride = b.stride + BATCH_EXTRA_BYTES;
  const GLint first = streamVertices(batchVertices, static_cast<GLsizeiptr>(b.vertices) * stride, b.fvf | GATHERED,
                                     stride, layoutOf(b.fvf), b.stride);
  const GLintptr indexAt = streamIndices(batchIndices, b.indices);
  for (int k = 1; k < b.textureCount; ++k) {
    const GLuint tex = dev.textures[b.textures[k]];
    if (dev.boundUnits[k] == tex) continue;
    glActiveTexture(GL_TEXTURE0 + k);
    glBindTexture(GL_TEXTURE_2D, tex);
    dev.boundUnits[k] = tex;
    glActiveTexture(GL_TEXTURE0);
  }
  sendDraw(&dev.programs[b.program], b.uniforms, b.textureCount > 0 ? dev.textures[b.textures[0]] : 0);
  glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(b.indices), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(indexAt), first);
  ++drawsSent;
  b.vertices = 0;
  b.indices = 0;
  b.textureCount = 0;
}

// Whether a draw may be gathered: a small unlit fan or list in world space,
// with stage 0 modulating, while the shortcuts are on.
int mayGather(PrimitiveType type, uint32_t count, uint32_t stride, uint32_t fvf) {
  return gatherDraws && !dev.generalShaders && !dev.referenceDraws &&
         (type == PRIM_TRIANGLE_FAN || type == PRIM_TRIANGLE_LIST) && count <= BATCH_MAX_DRAW_VERTICES &&
         stride <= BATCH_MAX_STRIDE && stride % 4 == 0 && !(fvf & FVF_XYZRHW) && !dev.renderStates[RS_LIGHTING] &&
         stageModulatesOnly();
}

// Adds one draw to the batch (drawing the batch first when the draw cannot
// join it): its vertices, each followed by the draw's world-view-projection
// matrix and the unit of its texture, and its triangles as indices (a fan's
// triangle t is its first vertex and vertices t + 1 and t + 2).
void gatherDraw(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride, uint32_t fvf,
                TextureId texture, const VertexLayout& layout) {
  updateTransforms();
  const int alphaOne = layout.colorOffset >= 0 && vertexAlphasOne(vertices, count, stride, layout.colorOffset);
  const int program = programFor(fvf, texture, alphaOne, 1);
  DrawUniforms now = gatherUniforms(fvf, texture);
  std::memset(now.worldViewProj, 0, sizeof now.worldViewProj);
  std::memset(now.normalMatrix, 0, sizeof now.normalMatrix);
  const uint32_t listed = type == PRIM_TRIANGLE_FAN ? (count - 2) * 3 : count;
  const uint32_t size = stride + BATCH_EXTRA_BYTES;
  static_assert(BATCH_BYTES / (BATCH_MAX_STRIDE + BATCH_EXTRA_BYTES) < 65536, "indices are 16-bit");
  Batch& b = dev.batch;
  int unit = -1;
  if (b.vertices > 0) {
    const int same =
        b.program == program && b.fvf == fvf && b.stride == stride && std::memcmp(&b.uniforms, &now, sizeof now) == 0 &&
        (static_cast<size_t>(b.vertices) + count) * size <= BATCH_BYTES && b.indices + listed <= BATCH_MAX_INDICES;
    if (same && now.textured) {
      for (int k = 0; k < b.textureCount && unit < 0; ++k)
        if (b.textures[k] == texture) unit = k;
      if (unit < 0 && b.textureCount < BATCH_TEXTURES) unit = b.textureCount++;
      if (unit >= 0) b.textures[unit] = texture;
    }
    if (!same || (now.textured && unit < 0)) flushBatch();
  }
  if (b.vertices == 0) {
    b.program = program;
    b.fvf = fvf;
    b.stride = stride;
    b.uniforms = now;
    b.textureCount = now.textured ? 1 : 0;
    b.textures[0] = texture;
    unit = 0;
  }
  if (unit < 0) unit = 0;  // untextured: no unit is sampled
  const float unitValue = static_cast<float>(unit);
  const uint8_t* in = static_cast<const uint8_t*>(vertices);
  uint8_t* out = batchVertices + static_cast<size_t>(b.vertices) * size;
  for (uint32_t i = 0; i < count; ++i) {
    std::memcpy(out, in + static_cast<size_t>(i) * stride, stride);
    std::memcpy(out + stride, dev.worldViewProj, 16 * sizeof(float));
    std::memcpy(out + stride + 16 * sizeof(float), &unitValue, sizeof unitValue);
    out += size;
  }
  uint16_t* index = batchIndices + b.indices;
  for (uint32_t i = 0; i < listed; ++i) {
    const uint32_t from = type == PRIM_TRIANGLE_FAN ? (i % 3 == 0 ? 0 : i / 3 + i % 3) : i;
    index[i] = static_cast<uint16_t>(b.vertices + from);
  }
  b.vertices += count;
  b.indices += listed;
}

}  // namespace gldev

using namespace gldev;

void glDeviceBatchDraws(int on) {
  flushBatch();
  gatherDraws = on ? 1 : 0;
}
