// The OpenGL 3.3 core device: the fixed-function model of device.h reproduced
// with one shader pair (per-vertex directional lighting, texture times diffuse,
// alpha test; also built without the alpha test for draws that cannot fail it),
// fixed pools of textures, meshes and fonts, one streaming vertex buffer for
// draws from user memory, and an off-screen frame with a 16-bit depth buffer
// that present copies to the window.
//
// The device's work is shared among its files (gfx/gl_internal.h names
// them); this one holds the table, bringing the device up and releasing it,
// the stream that draws from user memory go through, the draws, present
// and reading the picture back.
#include "gfx/gl_device.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "gfx/gl_internal.h"
#include "gfx/picture_fit.h"
#include "platform/platform.h"

namespace gldev {

DeviceState dev = {};
uint32_t drawsSent = 0;  // glDeviceDrawsSent

namespace {

// Points the stream's attributes at one vertex layout starting at base.
void bindStreamLayout(const VertexLayout& l, uint32_t stride, GLintptr base) {
  auto at = [base](int offset) { return reinterpret_cast<const void*>(base + offset); };
  glVertexAttribPointer(ATTR_POSITION, l.position, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), at(0));
  if (l.normalOffset >= 0) {
    glEnableVertexAttribArray(ATTR_NORMAL);
    glVertexAttribPointer(ATTR_NORMAL, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), at(l.normalOffset));
  } else {
    glDisableVertexAttribArray(ATTR_NORMAL);
    glVertexAttrib3f(ATTR_NORMAL, 0.0f, 0.0f, 0.0f);
  }
  if (l.colorOffset >= 0) {
    glEnableVertexAttribArray(ATTR_COLOR);
    // ARGB in a little-endian word is B, G, R, A in memory.
    glVertexAttribPointer(ATTR_COLOR, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                          at(l.colorOffset));
  } else {
    glDisableVertexAttribArray(ATTR_COLOR);
    glVertexAttrib4f(ATTR_COLOR, 1.0f, 1.0f, 1.0f, 1.0f);
  }
  if (l.uvOffset >= 0) {
    glEnableVertexAttribArray(ATTR_UV);
    glVertexAttribPointer(ATTR_UV, 2, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), at(l.uvOffset));
  } else {
    glDisableVertexAttribArray(ATTR_UV);
    glVertexAttrib2f(ATTR_UV, 0.0f, 0.0f);
  }
}

// Points, or turns off, the attributes only gathered draws have: each
// vertex's matrix and texture unit, after the user's bytes (userStride of them).
void bindGatheredAttributes(int on, uint32_t userStride, uint32_t stride, GLintptr base) {
  if (!on) {
    if (!dev.batchAttributesOn) return;
    for (GLuint a = ATTR_WORLD_VIEW_PROJ; a <= ATTR_TEXTURE_UNIT; ++a) glDisableVertexAttribArray(a);
    dev.batchAttributesOn = 0;
    return;
  }
  for (GLuint c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(ATTR_WORLD_VIEW_PROJ + c);
    glVertexAttribPointer(ATTR_WORLD_VIEW_PROJ + c, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(base + userStride + 16 * c));
  }
  glEnableVertexAttribArray(ATTR_TEXTURE_UNIT);
  glVertexAttribPointer(ATTR_TEXTURE_UNIT, 1, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                        reinterpret_cast<const void*>(base + userStride + 64));
  dev.batchAttributesOn = 1;
}

GLenum glPrimitive(PrimitiveType type) {
  return type == PRIM_TRIANGLE_STRIP ? GL_TRIANGLE_STRIP : type == PRIM_TRIANGLE_FAN ? GL_TRIANGLE_FAN : GL_TRIANGLES;
}

}  // namespace

VertexLayout layoutOf(uint32_t fvf) {
  VertexLayout l = {0, -1, -1, -1, 0};
  uint32_t at = 0;
  if (fvf & FVF_XYZRHW) {
    l.position = 4;
    at = 16;
  } else if (fvf & FVF_XYZ) {
    l.position = 3;
    at = 12;
  }
  if (fvf & FVF_NORMAL) {
    l.normalOffset = static_cast<int>(at);
    at += 12;
  }
  if (fvf & FVF_DIFFUSE) {
    l.colorOffset = static_cast<int>(at);
    at += 4;
  }
  if (fvf & 0x080u) at += 4;  // specular colour, unused
  const uint32_t texCount = (fvf >> 8) & 0xFu;
  if (texCount > 0) l.uvOffset = static_cast<int>(at);
  at += 8 * texCount;
  l.size = at;
  return l;
}

// Whether every vertex colour has alpha 255; only short runs such as screen
// quads are looked at, longer ones count as not.
int vertexAlphasOne(const void* vertices, uint32_t count, uint32_t stride, int colorOffset) {
  if (count > 64) return 0;
  const uint8_t* at = static_cast<const uint8_t*>(vertices) + colorOffset + 3;  // ARGB's alpha byte in memory
  for (uint32_t i = 0; i < count; ++i, at += stride)
    if (*at != 0xFFu) return 0;
  return 1;
}

// Appends `bytes` of vertices in one layout to the stream and returns the
// index of the first of them. The key names the layout (a format, or a
// format marked as gathered) and `stride` its vertex size. Hands the driver a
// fresh store when full, so no draw waits for the GPU to finish with
// vertices it already has. While the layout stays the same, the vertices
// land on a whole vertex past where the attributes point, so they need not move.
GLint streamVertices(const void* vertices, GLsizeiptr bytes, uint32_t key, uint32_t stride, const VertexLayout& layout,
                     uint32_t userStride) {
  if (dev.boundVao != dev.streamVao || dev.referenceDraws) {
    glBindVertexArray(dev.streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, dev.streamVbo);
    dev.boundVao = dev.streamVao;
  }
  const int sameLayout = dev.streamFvf == key && dev.streamStride == stride && !dev.referenceDraws;
  GLintptr offset;
  if (sameLayout) {
    const GLintptr past = dev.streamOffset - dev.streamBase;
    offset = dev.streamBase + (past + stride - 1) / stride * stride;
  } else {
    offset = (dev.streamOffset + 15) & ~static_cast<GLintptr>(15);
  }
  int repoint = !sameLayout;
  if (offset + bytes > STREAM_BYTES) {
    glBufferData(GL_ARRAY_BUFFER, STREAM_BYTES, nullptr, GL_STREAM_DRAW);
    offset = 0;
    repoint = 1;
  }
  glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, vertices);
  dev.streamOffset = offset + bytes;
  if (repoint) {
    bindStreamLayout(layout, stride, offset);
    bindGatheredAttributes(userStride != stride, userStride, stride, offset);
    dev.streamFvf = key;
    dev.streamStride = stride;
    dev.streamBase = offset;
  }
  return static_cast<GLint>((offset - dev.streamBase) / stride);
}

void drawUserVertices(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride, uint32_t fvf,
                      TextureId texture) {
  if (!dev.up || !vertices || primitiveCount == 0 || primitiveCount > (1u << 24)) return;
  const VertexLayout layout = layoutOf(fvf);
  if (layout.position == 0 || stride < layout.size) return;
  const uint32_t count = verticesFor(type, primitiveCount);
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * stride;
  if (count == 0) return;
  if (mayGather(type, count, stride, fvf)) {
    gatherDraw(type, count, vertices, stride, fvf, texture, layout);
    return;
  }
  flushBatch();
  if (bytes > STREAM_BYTES) {
    // A list larger than the stream goes in pieces; strips and fans that long are refused.
    if (type != PRIM_TRIANGLE_LIST) return;
    const uint32_t perPiece = static_cast<uint32_t>(STREAM_BYTES / (3 * static_cast<GLsizeiptr>(stride)));
    const uint8_t* at = static_cast<const uint8_t*>(vertices);
    for (uint32_t done = 0; done < primitiveCount; done += perPiece) {
      const uint32_t n = primitiveCount - done < perPiece ? primitiveCount - done : perPiece;
      drawUserVertices(type, n, at + static_cast<size_t>(done) * 3 * stride, stride, fvf, texture);
    }
    return;
  }
  const GLint first = streamVertices(vertices, bytes, fvf, stride, layout, stride);
  prepareDraw(fvf, texture, layout.colorOffset >= 0 && vertexAlphasOne(vertices, count, stride, layout.colorOffset));
  glDrawArrays(glPrimitive(type), first, static_cast<GLsizei>(count));
  ++drawsSent;
}

namespace {

GLenum noResetStatus() { return GL_NO_ERROR; }
GLenum coreResetStatus() { return glGetGraphicsResetStatus(); }
GLenum arbResetStatus() { return glGetGraphicsResetStatusARB(); }

// The reset query, where the context was made with reset notification.
void chooseResetQuery() {
  dev.resetStatus = noResetStatus;
  GLint strategy = 0;
  const int core = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness");
  const int arb = epoxy_has_gl_extension("GL_ARB_robustness");
  if (!core && !arb) return;
  glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
  glGetError();
  if (strategy != GL_LOSE_CONTEXT_ON_RESET) return;
  dev.resetStatus = core ? coreResetStatus : arbResetStatus;
}

void releaseAll();

int createFrameBuffer(GLsizei w, GLsizei h) {
  glGenFramebuffers(1, &dev.frameBuffer);
  glGenRenderbuffers(1, &dev.colorBuffer);
  glGenRenderbuffers(1, &dev.depthBuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, dev.colorBuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, dev.depthBuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, dev.frameBuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, dev.colorBuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, dev.depthBuffer);
  int complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glGenFramebuffers(1, &dev.overlayFrameBuffer);
  glGenRenderbuffers(1, &dev.overlayColorBuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, dev.overlayColorBuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, dev.overlayFrameBuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, dev.overlayColorBuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, dev.depthBuffer);
  complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, dev.frameBuffer);
  glViewport(0, 0, w, h);
  return complete;
}

// ---- the table ----

int devInit() {
  if (dev.up) return 1;
  // Without a current context GL answers nothing.
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version || epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) return 0;
  dev = DeviceState{};
  if (!linkPrograms()) return 0;
  glGenVertexArrays(1, &dev.streamVao);
  glGenBuffers(1, &dev.streamVbo);
  glGenSamplers(1, &dev.sampler);
  glBindVertexArray(dev.streamVao);
  glBindBuffer(GL_ARRAY_BUFFER, dev.streamVbo);
  glBufferData(GL_ARRAY_BUFFER, STREAM_BYTES, nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(ATTR_POSITION);
  dev.boundVao = dev.streamVao;
  // The stream's vertex array holds the index stream as its element buffer.
  glGenBuffers(1, &dev.indexVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dev.indexVbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, INDEX_STREAM_BYTES, nullptr, GL_STREAM_DRAW);

  // The picture has its own size; present scales it to whatever the window is.
  dev.viewportW = static_cast<float>(PICTURE_WIDTH);
  dev.viewportH = static_cast<float>(PICTURE_HEIGHT);
  if (!createFrameBuffer(PICTURE_WIDTH, PICTURE_HEIGHT)) {
    dev.up = 1;
    releaseAll();
    return 0;
  }
  setProgramConstants();
  dev.current = &dev.programs[1];
  for (GLuint unit = 0; unit < BATCH_TEXTURES; ++unit) glBindSampler(unit, dev.sampler);
  glActiveTexture(GL_TEXTURE0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  setDefaultStates();
  chooseResetQuery();
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  dev.software = rendererIsSoftware(renderer);
  dev.up = 1;
  if (glGetError() != GL_NO_ERROR) {
    releaseAll();
    return 0;
  }
  return 1;
}

void releaseAll() {
  if (!dev.up) return;
  flushBatch();
  for (FontId f = 1; f <= GFX_MAX_FONTS; ++f) devReleaseFont(f);
  for (TextureId t = 1; t <= GFX_MAX_TEXTURES; ++t) devReleaseTexture(t);
  for (MeshId m = 1; m <= GFX_MAX_MESHES; ++m) devReleaseMesh(m);
  glBindVertexArray(0);
  glUseProgram(0);
  if (dev.sampler) glDeleteSamplers(1, &dev.sampler);
  if (dev.streamVbo) glDeleteBuffers(1, &dev.streamVbo);
  if (dev.indexVbo) glDeleteBuffers(1, &dev.indexVbo);
  if (dev.streamVao) glDeleteVertexArrays(1, &dev.streamVao);
  for (const Program& p : dev.programs)
    if (p.id) glDeleteProgram(p.id);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (dev.frameBuffer) glDeleteFramebuffers(1, &dev.frameBuffer);
  if (dev.colorBuffer) glDeleteRenderbuffers(1, &dev.colorBuffer);
  if (dev.depthBuffer) glDeleteRenderbuffers(1, &dev.depthBuffer);
  if (dev.overlayFrameBuffer) glDeleteFramebuffers(1, &dev.overlayFrameBuffer);
  if (dev.overlayColorBuffer) glDeleteRenderbuffers(1, &dev.overlayColorBuffer);
  dev = DeviceState{};
}

void devShutdown() { releaseAll(); }

int devSoftwareRasterizer() { return dev.up ? dev.software : 0; }

void devClearTarget(uint32_t argb, float z) {
  if (!dev.up) return;
  flushBatch();
  glClearColor(channel(argb, 16), channel(argb, 8), channel(argb, 0), channel(argb, 24));
  glClearDepth(z);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void devBeginScene() {}
void devEndScene() { flushBatch(); }

void devDrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
  drawUserVertices(type, primitiveCount, vertices, stride, dev.fvf, dev.texture);
}

void devDrawSubset(MeshId mesh, uint32_t subset) {
  if (!dev.up || mesh <= 0 || mesh > GFX_MAX_MESHES) return;
  const MeshSlot& m = dev.meshes[mesh];
  if (!m.vao || subset >= m.subsets.size()) return;
  const MeshSubset& s = m.subsets[subset];
  if (s.faceCount == 0) return;
  flushBatch();
  if (dev.boundVao != m.vao || dev.referenceDraws) {
    glBindVertexArray(m.vao);
    dev.boundVao = m.vao;
  }
  glVertexAttrib4f(ATTR_COLOR, 1.0f, 1.0f, 1.0f, 1.0f);
  prepareDraw(FVF_MESH, dev.texture, 1);
  ++drawsSent;
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.faceCount * 3), GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(static_cast<uintptr_t>(s.faceStart) * 3 * sizeof(uint16_t)));
  // A mesh draw leaves its own format current, as the mesh helpers do.
  dev.fvf = FVF_MESH;
}

PresentResult devPresent() {
  if (!dev.up) return PRESENT_OK;
  flushBatch();
  const GLint w = static_cast<GLint>(dev.viewportW), h = static_cast<GLint>(dev.viewportH);
  int windowW = w, windowH = h;
  if (platform && platform->windowSize) platform->windowSize(&windowW, &windowH);
  const PictureRect to = fitPicture(windowW, windowH, w, h);
  // The driver may take a new window size only at a swap, drawing the first
  // picture after a resize into buffers of the old size: the picture then
  // goes out twice, so that it shows whole even when no other follows (paused).
  const int copies = windowW != dev.presentedW || windowH != dev.presentedH ? 2 : 1;
  dev.presentedW = windowW;
  dev.presentedH = windowH;
  for (int copy = 0; copy < copies; ++copy) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, dev.overlayActive ? dev.overlayFrameBuffer : dev.frameBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The bars: the whole window black, then the picture over it. GL counts rows from the bottom.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (to.width > 0 && to.height > 0)
      glBlitFramebuffer(0, 0, w, h, to.x, windowH - to.y - to.height, to.x + to.width, windowH - to.y,
                        GL_COLOR_BUFFER_BIT, dev.presentFilter == PRESENT_FILTER_NEAREST ? GL_NEAREST : GL_LINEAR);
    if (platform && platform->swapBuffers) platform->swapBuffers();
  }
  dev.overlayActive = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, dev.frameBuffer);
  if (dev.resetInjected || dev.resetStatus() != GL_NO_ERROR) {
    dev.resetInjected = 0;
    dev.lost = 1;
  }
  return dev.lost ? PRESENT_DEVICE_LOST : PRESENT_OK;
}

void devSetPresentFilter(PresentFilter filter) {
  dev.presentFilter = filter == PRESENT_FILTER_NEAREST ? PRESENT_FILTER_NEAREST : PRESENT_FILTER_LINEAR;
}

void devBeginOverlay() {
  if (!dev.up) return;
  const GLint w = static_cast<GLint>(dev.viewportW), h = static_cast<GLint>(dev.viewportH);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, dev.frameBuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dev.overlayFrameBuffer);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, dev.overlayFrameBuffer);
  dev.overlayActive = 1;
}

int devReadFrame(uint32_t* argb) {
  if (!dev.up || !argb) return 0;
  return glDeviceReadPixels(0, 0, PICTURE_WIDTH, PICTURE_HEIGHT, argb);
}

// A context that was reset has lost every object; re-creating them while
// frames run is ruled out, so a reset is one that failed.
int devReset() { return 0; }

const GfxDevice table = {
    .init = devInit,
    .shutdown = devShutdown,
    .softwareRasterizer = devSoftwareRasterizer,
    .setMaterial = devSetMaterial,
    .setLight = devSetLight,
    .lightEnable = devLightEnable,
    .setRenderState = devSetRenderState,
    .setTextureStageState = devSetTextureStageState,
    .setTransform = devSetTransform,
    .setTexture = devSetTexture,
    .setVertexFormat = devSetVertexFormat,
    .clear = devClearTarget,
    .beginScene = devBeginScene,
    .endScene = devEndScene,
    .drawPrimitiveUP = devDrawPrimitiveUP,
    .drawSubset = devDrawSubset,
    .present = devPresent,
    .reset = devReset,
    .createTexture = devCreateTexture,
    .releaseTexture = devReleaseTexture,
    .createMesh = devCreateMesh,
    .meshSubsetCount = devMeshSubsetCount,
    .releaseMesh = devReleaseMesh,
    .createFont = devCreateFont,
    .drawText = devDrawText,
    .releaseFont = devReleaseFont,
    .setPresentFilter = devSetPresentFilter,
    .beginOverlay = devBeginOverlay,
    .readFrame = devReadFrame,
};

}  // namespace
}  // namespace gldev

using namespace gldev;

const GfxDevice* glDevice() { return &table; }

int glDeviceReadPixels(int x, int y, int w, int h, uint32_t* argbOut) {
  if (!dev.up || !argbOut || w <= 0 || h <= 0 || x < 0 || y < 0) return 0;
  const int vw = static_cast<int>(dev.viewportW), vh = static_cast<int>(dev.viewportH);
  if (x + w > vw || y + h > vh) return 0;
  flushBatch();
  glFinish();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, dev.frameBuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(x, vh - y - h, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argbOut);
  // GL's rows run bottom up.
  for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
    uint32_t* a = argbOut + static_cast<size_t>(top) * w;
    uint32_t* b = argbOut + static_cast<size_t>(bottom) * w;
    for (int i = 0; i < w; ++i) {
      const uint32_t t = a[i];
      a[i] = b[i];
      b[i] = t;
    }
  }
  return glGetError() == GL_NO_ERROR;
}

void glDeviceInjectReset() { dev.resetInjected = 1; }

void glDeviceReferenceDraws(int generalShaders, int uploadEverything) {
  flushBatch();
  dev.generalShaders = generalShaders ? 1 : 0;
  dev.referenceDraws = uploadEverything ? 1 : 0;
}

int rendererIsSoftware(const char* renderer) {
  if (!renderer) return 0;
  char lower[256];
  size_t n = 0;
  for (; renderer[n] && n + 1 < sizeof lower; ++n)
    lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(renderer[n])));
  lower[n] = '\0';
  return std::strstr(lower, "llvmpipe") || std::strstr(lower, "softpipe") || std::strstr(lower, "swrast");
}

uint32_t glDeviceDrawsSent() { return drawsSent; }
