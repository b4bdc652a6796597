/*
 * Fills the device table with functions that append to one shared log through push(), while three
 * tables mark which mesh, texture and font ids are live. State setters and resource functions
 * update their shadow state whether or not the log entry fits, so that state stays right after
 * calls have been dropped. The failure switches in the log are read at the moment of each call, so
 * a test can flip them between frames. recordingDevice() has to run first, because it reserves the
 * storage that push() fills.
 */
#include "gfx/recording_device.h"

#include <cstdio>

namespace {

RecordingLog log_;
// Indexed by id, with slot 0 unused because 0 means no resource. The subset count doubles as the
// live mark, which works because recCreateMesh refuses a mesh without subsets.
uint32_t meshSubsets[GFX_MAX_MESHES + 1];
uint8_t textureLive[GFX_MAX_TEXTURES + 1];
uint8_t fontLive[GFX_MAX_FONTS + 1];

// Returns null when the log is full, so callers test the result before filling it. Checking the
// capacity first keeps emplace_back from reallocating, so pointers to earlier entries stay valid.
GfxCall* push(GfxCallKind kind) {
  if (log_.callStore.size() >= log_.callStore.capacity()) {
    ++log_.dropped;
    return nullptr;
  }
  GfxCall& c = log_.callStore.emplace_back();
  // Fields that a call does not use read as 0.
  std::memset(&c, 0, sizeof c);
  c.kind = kind;
  return &c;
}

// Longer text is cut to cap - 1 bytes and still terminated; null is stored as an empty string.
void copyText(char* dst, size_t cap, const char* src) { std::snprintf(dst, cap, "%s", src ? src : ""); }

int recInit() {
  push(CALL_INIT);
  return log_.failInit ? 0 : 1;
}
void recShutdown() { push(CALL_SHUTDOWN); }
int recSoftware() { return log_.software; }

void recSetMaterial(const Material& m) {
  if (GfxCall* c = push(CALL_SET_MATERIAL)) c->material = m;
}
void recSetLight(int index, const Light& l) {
  if (GfxCall* c = push(CALL_SET_LIGHT)) {
    c->a = index;
    c->light = l;
  }
}
void recLightEnable(int index, int on) {
  if (GfxCall* c = push(CALL_LIGHT_ENABLE)) {
    c->a = index;
    c->b = static_cast<uint32_t>(on);
  }
}
void recSetRenderState(RenderState state, uint32_t value) {
  // Updated outside the push() test, so the shadow value is right even for a dropped call. A state
  // outside the table is logged but not shadowed.
  if (state >= 0 && state < 256) log_.renderStates[state] = value;
  if (GfxCall* c = push(CALL_SET_RENDER_STATE)) {
    c->a = state;
    c->b = value;
  }
}
void recSetTextureStageState(int stage, TextureStageState type, uint32_t value) {
  if (GfxCall* c = push(CALL_SET_TEXTURE_STAGE_STATE)) {
    c->a = stage;
    c->b = value;
    c->c = static_cast<uint32_t>(type);
  }
}
void recSetTransform(TransformType type, const Mat4& m) {
  if (GfxCall* c = push(CALL_SET_TRANSFORM)) {
    c->a = type;
    c->matrix = m;
  }
}
void recSetTexture(int stage, TextureId texture) {
  if (stage >= 0 && stage < 8) log_.currentTexture[stage] = texture;
  if (GfxCall* c = push(CALL_SET_TEXTURE)) {
    c->a = texture;
    c->b = static_cast<uint32_t>(stage);
  }
}
void recSetVertexFormat(uint32_t fvf) {
  log_.currentFvf = fvf;
  if (GfxCall* c = push(CALL_SET_VERTEX_FORMAT)) c->b = fvf;
}
void recClear(uint32_t argb, float z) {
  if (GfxCall* c = push(CALL_CLEAR)) {
    c->c = argb;
    c->z = z;
  }
}
void recBeginScene() { push(CALL_BEGIN_SCENE); }
void recEndScene() { push(CALL_END_SCENE); }

void recDrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) {
  GfxCall* c = push(CALL_DRAW_PRIMITIVE_UP);
  if (!c) return;
  c->a = type;
  c->b = count;
  c->c = stride;
  // The vertex format in force is stored with the draw, so a reader need not search back for the
  // last CALL_SET_VERTEX_FORMAT.
  c->d = log_.currentFvf;
  const uint32_t bytes = verticesFor(type, count) * stride;
  // The copy must fit in the reserved capacity, or insert would reallocate. When it does not fit,
  // the draw stays in the log with vertexSize 0, so check that before reading its vertices.
  if (log_.vertexBytes.size() + bytes <= log_.vertexBytes.capacity()) {
    c->vertexOffset = static_cast<uint32_t>(log_.vertexBytes.size());
    c->vertexSize = bytes;
    const uint8_t* p = static_cast<const uint8_t*>(vertices);
    log_.vertexBytes.insert(log_.vertexBytes.end(), p, p + bytes);
  }
}
void recDrawSubset(MeshId mesh, uint32_t subset) {
  if (GfxCall* c = push(CALL_DRAW_SUBSET)) {
    c->a = mesh;
    c->b = subset;
    // The texture bound to stage 0 at the time of the draw.
    c->c = static_cast<uint32_t>(log_.currentTexture[0]);
  }
}
PresentResult recPresent() {
  push(CALL_PRESENT);
  return log_.loseDeviceAtPresent ? PRESENT_DEVICE_LOST : PRESENT_OK;
}
int recReset() {
  push(CALL_RESET);
  // 0 by default, so a reset fails until the test sets resetSucceeds.
  return log_.resetSucceeds;
}

TextureId recCreateTexture(const Image& image, uint32_t mipLevels) {
  // A refused image takes no id and leaves no log entry.
  if (image.levels.empty() || image.width() == 0) return 0;
  // The lowest free id is taken, so released ids come back: with 1 and 3 live, the next texture
  // gets 2. With every slot taken the result is 0.
  for (int id = 1; id <= GFX_MAX_TEXTURES; ++id) {
    if (textureLive[id]) continue;
    textureLive[id] = 1;
    ++log_.textureCount;
    if (GfxCall* c = push(CALL_CREATE_TEXTURE)) {
      c->a = id;
      c->b = mipLevels;
      c->c = image.width();
      c->d = image.height();
    }
    return id;
  }
  return 0;
}
void recReleaseTexture(TextureId id) {
  // An id out of range or already released is ignored without a log entry, which keeps
  // textureCount equal to the number of live marks.
  if (id <= 0 || id > GFX_MAX_TEXTURES || !textureLive[id]) return;
  textureLive[id] = 0;
  --log_.textureCount;
  if (GfxCall* c = push(CALL_RELEASE_TEXTURE)) c->a = id;
}
MeshId recCreateMesh(const MeshData& mesh) {
  if (mesh.indices.empty() || mesh.subsets.empty()) return 0;
  for (int id = 1; id <= GFX_MAX_MESHES; ++id) {
    if (meshSubsets[id]) continue;
    meshSubsets[id] = static_cast<uint32_t>(mesh.subsets.size());
    ++log_.meshCount;
    if (GfxCall* c = push(CALL_CREATE_MESH)) {
      c->a = id;
      c->b = meshSubsets[id];
      c->c = static_cast<uint32_t>(mesh.vertices.size());
      c->d = mesh.faceCount();
    }
    return id;
  }
  return 0;
}
uint32_t recMeshSubsetCount(MeshId id) { return (id > 0 && id <= GFX_MAX_MESHES) ? meshSubsets[id] : 0; }
void recReleaseMesh(MeshId id) {
  if (id <= 0 || id > GFX_MAX_MESHES || !meshSubsets[id]) return;
  meshSubsets[id] = 0;
  --log_.meshCount;
  if (GfxCall* c = push(CALL_RELEASE_MESH)) c->a = id;
}
FontId recCreateFont(const char* face, int height) {
  // The injected failure comes before an id is claimed or a call logged.
  if (log_.failCreateFont) return 0;
  for (int id = 1; id <= GFX_MAX_FONTS; ++id) {
    if (fontLive[id]) continue;
    fontLive[id] = 1;
    ++log_.fontCount;
    if (GfxCall* c = push(CALL_CREATE_FONT)) {
      c->a = id;
      c->b = static_cast<uint32_t>(height);
      copyText(c->text, sizeof c->text, face);
    }
    return id;
  }
  return 0;
}
void recDrawText(FontId font, const char* text, const TextRect& rect, uint32_t format, uint32_t argb) {
  if (GfxCall* c = push(CALL_DRAW_TEXT)) {
    c->a = font;
    c->b = format;
    c->c = argb;
    c->rect = rect;
    copyText(c->text, sizeof c->text, text);
  }
}
void recReleaseFont(FontId id) {
  if (id <= 0 || id > GFX_MAX_FONTS || !fontLive[id]) return;
  fontLive[id] = 0;
  --log_.fontCount;
  if (GfxCall* c = push(CALL_RELEASE_FONT)) c->a = id;
}

void recSetPresentFilter(PresentFilter filter) {
  if (GfxCall* c = push(CALL_SET_PRESENT_FILTER)) c->a = filter;
}
void recBeginOverlay() { push(CALL_BEGIN_OVERLAY); }
int recReadFrame(uint32_t* argb) {
  push(CALL_READ_FRAME);
  // frameColor 0 means no frame can be read, though the call is still logged. Otherwise argb must
  // have room for PICTURE_WIDTH * PICTURE_HEIGHT pixels.
  if (!log_.frameColor || !argb) return 0;
  for (int i = 0; i < PICTURE_WIDTH * PICTURE_HEIGHT; ++i) argb[i] = log_.frameColor;
  return 1;
}

// The entries are positional and must follow the member order of GfxDevice. Swapping two with the
// same signature, such as recBeginScene and recEndScene, would still compile.
const GfxDevice recording = {
    recInit,         recShutdown,        recSoftware,         recSetMaterial,
    recSetLight,     recLightEnable,     recSetRenderState,   recSetTextureStageState,
    recSetTransform, recSetTexture,      recSetVertexFormat,  recClear,
    recBeginScene,   recEndScene,        recDrawPrimitiveUP,  recDrawSubset,
    recPresent,      recReset,           recCreateTexture,    recReleaseTexture,
    recCreateMesh,   recMeshSubsetCount, recReleaseMesh,      recCreateFont,
    recDrawText,     recReleaseFont,     recSetPresentFilter, recBeginOverlay,
    recReadFrame,
};

}  // namespace

const GfxDevice* recordingDevice(uint32_t maxCalls, uint32_t vertexCapacity) {
  // Assigning a new log replaces the vectors along with their capacity, so both reserves must come
  // after it. The object itself stays the same, so a reference from recordingLog() remains usable.
  log_ = RecordingLog{};
  log_.callStore.reserve(maxCalls);
  log_.vertexBytes.reserve(vertexCapacity);
  std::memset(meshSubsets, 0, sizeof meshSubsets);
  std::memset(textureLive, 0, sizeof textureLive);
  std::memset(fontLive, 0, sizeof fontLive);
  return &recording;
}

RecordingLog& recordingLog() { return log_; }
