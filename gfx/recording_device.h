// The recording device: a GfxDevice that draws nothing and logs every call in
// order, with the values passed and, for user-memory draws, a copy of the
// vertices. Tests read the log to check what drawing code did; the headless
// runner uses it as its device. Storage is reserved by recordingDevice(), so
// recording never allocates while frames run (calls beyond the capacity are
// counted in `dropped` and not stored).
//
//   gfx = recordingDevice();
//   renderFrame();
//   for (const GfxCall& c : recordingLog().calls()) ...
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/device.h"

enum GfxCallKind : int32_t {
  CALL_INIT,
  CALL_SHUTDOWN,
  CALL_SET_MATERIAL,
  CALL_SET_LIGHT,
  CALL_LIGHT_ENABLE,
  CALL_SET_RENDER_STATE,
  CALL_SET_TEXTURE_STAGE_STATE,
  CALL_SET_TRANSFORM,
  CALL_SET_TEXTURE,
  CALL_SET_VERTEX_FORMAT,
  CALL_CLEAR,
  CALL_BEGIN_SCENE,
  CALL_END_SCENE,
  CALL_DRAW_PRIMITIVE_UP,
  CALL_DRAW_SUBSET,
  CALL_PRESENT,
  CALL_RESET,
  CALL_CREATE_TEXTURE,
  CALL_RELEASE_TEXTURE,
  CALL_CREATE_MESH,
  CALL_RELEASE_MESH,
  CALL_CREATE_FONT,
  CALL_DRAW_TEXT,
  CALL_RELEASE_FONT,
  CALL_SET_PRESENT_FILTER,
  CALL_BEGIN_OVERLAY,
  CALL_READ_FRAME,
};

struct GfxCall {
  GfxCallKind kind;
  int32_t a;    // state / stage / transform type / texture / mesh / font / primitive type / light index
  uint32_t b;   // value / fvf / subset / primitive count / mip levels / text format
  uint32_t c;   // stride / colour / width
  uint32_t d;   // height
  float z;      // clear depth
  Mat4 matrix;  // CALL_SET_TRANSFORM
  Material material;
  Light light;
  TextRect rect;          // CALL_DRAW_TEXT
  char text[128];         // CALL_DRAW_TEXT (Shift-JIS), CALL_CREATE_FONT face name
  uint32_t vertexOffset;  // CALL_DRAW_PRIMITIVE_UP: where its vertex bytes start in vertexBytes
  uint32_t vertexSize;    // and how many bytes
};

struct RecordingLog {
  std::vector<GfxCall> callStore;    // reserved capacity; size() is the count
  std::vector<uint8_t> vertexBytes;  // reserved capacity
  uint32_t dropped = 0;              // calls that did not fit
  uint32_t currentFvf = 0;
  TextureId currentTexture[8] = {};
  uint32_t renderStates[256] = {};
  uint32_t textureCount = 0, meshCount = 0, fontCount = 0;  // live resources

  // Failure injection.
  int failInit = 0;
  int software = 0;  // softwareRasterizer() result
  int failCreateFont = 0;
  int loseDeviceAtPresent = 0;  // present() returns PRESENT_DEVICE_LOST
  int resetSucceeds = 0;
  // readFrame() fills the picture with this colour and returns 1; 0: it returns 0.
  uint32_t frameColor = 0;

  const std::vector<GfxCall>& calls() const { return callStore; }
  // The vertices of a CALL_DRAW_PRIMITIVE_UP, typed by the caller.
  template <typename V>
  const V* vertices(const GfxCall& call) const {
    return reinterpret_cast<const V*>(vertexBytes.data() + call.vertexOffset);
  }
  // Forgets the calls but keeps the resources and the failure switches.
  void clearCalls() {
    callStore.clear();
    vertexBytes.clear();
    dropped = 0;
  }
};

// Resets the log (capacity for maxCalls calls and vertexCapacity vertex bytes)
// and returns the device.
const GfxDevice* recordingDevice(uint32_t maxCalls = 65536, uint32_t vertexCapacity = 8u << 20);
RecordingLog& recordingLog();
