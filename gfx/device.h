// The graphics device: the one surface through which the game draws. It offers
// a fixed-function model (render states, one material, one directional light,
// world/view/projection transforms, stage-0 texture, flexible vertex formats
// drawn from user memory) and hides how each implementation does it. Resources live in fixed pools and are named by
// small handles, 0 meaning empty: drawing with texture 0 draws untextured, and a mesh 0 has no subsets.
//
// Two implementations: the OpenGL 3.3 device (gl_device.cpp) and the recording
// device (recording_device.h), which logs every call with its vertices so that
// drawing code is tested without a GPU. `gfx` points at the one in use.
//
// Typical frame: clear, beginScene, set states/transforms/textures, draw...,
// endScene, present.
#pragma once

#include <cstdint>

#include "gfx/matrix.h"
#include "readers/image.h"
#include "readers/mesh_data.h"

using TextureId = int32_t;  // 0 = empty slot
using MeshId = int32_t;     // 0 = empty slot
using FontId = int32_t;     // 0 = empty slot

constexpr int GFX_MAX_TEXTURES = 64;
constexpr int GFX_MAX_MESHES = 16;
constexpr int GFX_MAX_FONTS = 2;

// Flexible vertex format bits and the formats the game uses.
enum : uint32_t {
  FVF_XYZ = 0x002,
  FVF_XYZRHW = 0x004,
  FVF_NORMAL = 0x010,
  FVF_DIFFUSE = 0x040,
  FVF_TEX1 = 0x100,
  FVF_POS_TEX = FVF_XYZ | FVF_TEX1,                      // 0x102: 20 bytes
  FVF_MESH = FVF_XYZ | FVF_NORMAL | FVF_TEX1,            // 0x112: 32 bytes
  FVF_POS_COLOR_TEX = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1,  // 0x142: 24 bytes
  FVF_SCREEN = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1,      // 0x144: 28 bytes
};

struct VertexPosTex {  // 0x102
  float x, y, z;
  float u, v;
};
struct VertexPosColorTex {  // 0x142
  float x, y, z;
  uint32_t color;  // ARGB
  float u, v;
};
struct VertexScreen {  // 0x144: x, y in pixels (y down), z 0, rhw 1
  float x, y, z, rhw;
  uint32_t color;  // ARGB
  float u, v;
};
static_assert(sizeof(VertexPosTex) == 20);
static_assert(sizeof(VertexPosColorTex) == 24);
static_assert(sizeof(VertexScreen) == 28);
static_assert(sizeof(MeshVertex) == 32);

// Primitive types. The numbers of this and the following enumerations are
// fixed, so a recorded log and a test name a state by the same number.
enum PrimitiveType : int32_t {
  PRIM_TRIANGLE_LIST = 4,
  PRIM_TRIANGLE_STRIP = 5,
  PRIM_TRIANGLE_FAN = 6,
};

// The vertices a draw of `count` primitives of the type reads.
inline uint32_t verticesFor(PrimitiveType type, uint32_t count) {
  switch (type) {
    case PRIM_TRIANGLE_LIST:
      return count * 3;
    case PRIM_TRIANGLE_STRIP:
    case PRIM_TRIANGLE_FAN:
      return count + 2;
  }
  return 0;
}

enum TransformType : int32_t {
  TRANSFORM_VIEW = 2,
  TRANSFORM_PROJECTION = 3,
  TRANSFORM_WORLD = 256,
};

// Render states and their values.
enum RenderState : int32_t {
  RS_ZENABLE = 7,
  RS_SRCBLEND = 19,
  RS_DESTBLEND = 20,
  RS_CULLMODE = 22,
  RS_ZFUNC = 23,
  RS_ALPHAREF = 24,
  RS_ALPHAFUNC = 25,
  RS_ALPHABLENDENABLE = 27,
  RS_ALPHATESTENABLE = 15,
  RS_LIGHTING = 137,
  RS_AMBIENT = 139,
};
enum : uint32_t {
  ZB_TRUE = 1,
  CULL_NONE = 1,
  CULL_CW = 2,
  CULL_CCW = 3,
  BLEND_SRCALPHA = 5,
  BLEND_INVSRCALPHA = 6,
  CMP_LESSEQUAL = 4,
  CMP_GREATER = 5,
};

enum TextureStageState : int32_t {
  TSS_COLOROP = 1,
  TSS_COLORARG1 = 2,
  TSS_COLORARG2 = 3,
  TSS_ALPHAOP = 4,
  TSS_ALPHAARG1 = 5,
  TSS_ALPHAARG2 = 6,
  TSS_MAGFILTER = 16,
  TSS_MINFILTER = 17,
  TSS_MIPFILTER = 18,
};
enum : uint32_t {
  TOP_MODULATE = 4,
  TA_DIFFUSE = 0,
  TA_TEXTURE = 2,
  TEXF_LINEAR = 2,
};

struct ColorValue {
  float r, g, b, a;
};
struct Material {
  ColorValue diffuse, ambient, specular, emissive;
  float power;
};
struct Light {  // directional only
  ColorValue diffuse, specular, ambient;
  float dirX, dirY, dirZ;  // where the light travels; normalised by the device
};

// Text alignment flags (top-aligned always).
enum : uint32_t {
  TEXT_LEFT = 0,
  TEXT_CENTER = 1,
  TEXT_RIGHT = 2,
};
struct TextRect {
  int left, top, right, bottom;
};

enum PresentResult : int32_t {
  PRESENT_OK = 0,
  PRESENT_DEVICE_LOST = 1,
};

// How present scales the picture to the window.
enum PresentFilter : int32_t {
  PRESENT_FILTER_LINEAR = 0,
  PRESENT_FILTER_NEAREST = 1,
};

// The size of the picture the game draws, whatever the window's size.
constexpr int PICTURE_WIDTH = 800;
constexpr int PICTURE_HEIGHT = 600;

struct GfxDevice {
  // Brings the device up on the current GL context (or the recording log):
  // 1 on success. softwareRasterizer() then tells whether it is a software one.
  int (*init)();
  void (*shutdown)();
  int (*softwareRasterizer)();

  void (*setMaterial)(const Material& m);
  void (*setLight)(int index, const Light& l);
  void (*lightEnable)(int index, int on);
  void (*setRenderState)(RenderState state, uint32_t value);
  void (*setTextureStageState)(int stage, TextureStageState type, uint32_t value);
  void (*setTransform)(TransformType type, const Mat4& m);
  void (*setTexture)(int stage, TextureId texture);
  void (*setVertexFormat)(uint32_t fvf);

  void (*clear)(uint32_t argb, float z);
  void (*beginScene)();
  void (*endScene)();
  // Draws primitiveCount primitives from user memory in the current vertex format.
  void (*drawPrimitiveUP)(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
  // Draws one subset of a mesh with the current states, transforms and texture.
  void (*drawSubset)(MeshId mesh, uint32_t subset);
  PresentResult (*present)();
  // After PRESENT_DEVICE_LOST: 1 when the device could be restored.
  int (*reset)();

  // Resources, created at start-up only. mipLevels 0 means the full chain.
  // A null or empty image gives 0.
  TextureId (*createTexture)(const Image& image, uint32_t mipLevels);
  void (*releaseTexture)(TextureId texture);
  MeshId (*createMesh)(const MeshData& mesh);
  uint32_t (*meshSubsetCount)(MeshId mesh);
  void (*releaseMesh)(MeshId mesh);

  // Fonts: faceName in Shift-JIS; texts drawn in Shift-JIS, top-aligned in rect.
  FontId (*createFont)(const char* faceNameSjis, int height);
  void (*drawText)(FontId font, const char* textSjis, const TextRect& rect, uint32_t format, uint32_t argb);
  void (*releaseFont)(FontId font);

  // The picture is scaled to the window with its aspect kept, black bars
  // filling the rest, through this filter.
  void (*setPresentFilter)(PresentFilter filter);
  // What is drawn from here until the next present goes over a copy of the
  // last picture and shows only in that present; the picture itself stays as
  // it was (for another present or readFrame).
  void (*beginOverlay)();
  // Copies the picture (800 by 600, as 0xAARRGGBB, top row first) into argb:
  // 1, or 0 when the device has none to give.
  int (*readFrame)(uint32_t* argb);
};

// The device in use.
extern const GfxDevice* gfx;

const GfxDevice* glDevice();

// Reads a picture file and makes a texture of it with the given mip count
// (0 = full chain): 0 when the file cannot be read or decoded.
TextureId createTextureFromFile(const char* path, uint32_t mipLevels);
