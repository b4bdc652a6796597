// What the OpenGL device's files share, and nothing outside them includes:
// the device's one state record, the records it holds (programs and the
// uniform values they hold, meshes, the gathered batch), and the functions
// one file of the device calls in another. Each file owns one concern:
//
//   gl_device.cpp     the table, bring-up and release, the vertex stream, draws, present, read-back
//   gl_shaders.cpp    the GLSL sources and building the programs from them
//   gl_state.cpp      render and stage states turned into GL's, transforms, lights, and the
//                     uniforms each draw hands its program
//   gl_batch.cpp      gathering small draws into one
//   gl_resources.cpp  the texture pool with its mip levels, meshes and fonts
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/device.h"

namespace gldev {

constexpr int MAX_LIGHTS = 4;
constexpr GLsizeiptr STREAM_BYTES = 4 << 20;
constexpr GLsizeiptr INDEX_STREAM_BYTES = 1 << 20;

enum Attribute : GLuint {
  ATTR_POSITION = 0,
  ATTR_NORMAL = 1,
  ATTR_COLOR = 2,
  ATTR_UV = 3,
  ATTR_WORLD_VIEW_PROJ = 4,  // 4 to 7, gathered draws only
  ATTR_TEXTURE_UNIT = 8,
};

struct Uniforms {
  GLint screenSpace, worldViewProj, normalMatrix, viewport, pixelShift, lighting, hasColor;
  GLint materialDiffuse, materialAmbient, materialEmissive, ambient;
  GLint lightToward, lightDiffuse, lightAmbient;
  GLint texture, textured, colorStage, alphaStage, alphaTest, alphaFunc, alphaRef;
  GLint textureUnits[3];  // uTexture1 to uTexture3 of the gathering programs
};

// What one draw hands the shaders, as uploaded.
struct DrawUniforms {
  GLint screenSpace;
  float worldViewProj[16];
  float normalMatrix[9];
  GLint lighting, hasColor;
  float material[3][4];  // diffuse, ambient, emissive
  float ambient[4];
  float lightToward[MAX_LIGHTS][3];
  float lightDiffuse[MAX_LIGHTS][4];
  float lightAmbient[MAX_LIGHTS][4];
  GLint textured;
  GLint colorStage[3], alphaStage[3];
  GLint alphaTest, alphaFunc, alphaRef;
};

// The shader pair, where its uniforms lie and the values they hold.
struct Program {
  GLuint id;
  Uniforms u;
  int holdsValues;  // 0 until its first draw
  DrawUniforms held;
};

struct MeshSlot {
  GLuint vao, vbo, ibo;
  std::vector<MeshSubset> subsets;  // filled at creation, read while drawing
};

// Where the attributes of a flexible vertex format lie in one vertex.
struct VertexLayout {
  int position;                             // components: 3 (xyz) or 4 (xyzrhw); 0 when absent
  int normalOffset, colorOffset, uvOffset;  // -1 when absent
  uint32_t size;
};

// The texture units a batch of gathered draws samples.
constexpr int BATCH_TEXTURES = 4;

// The draws gathered so far: what they share, and their vertices as one
// triangle list in batchVertices.
struct Batch {
  uint32_t vertices;  // 0 when none is gathered
  uint32_t indices;   // three for each triangle, into the batch's vertices
  uint32_t fvf, stride;
  int program;                         // index in DeviceState.programs
  DrawUniforms uniforms;               // what every draw of it hands the shaders, its matrices left 0
  TextureId textures[BATCH_TEXTURES];  // by unit
  int textureCount;
};

struct DeviceState {
  int up;
  // With the alpha test and without it, for any stage 0; the same two for
  // stage 0 modulating texture and diffuse; those two again for gathered
  // draws; and for other unlit draws in world space.
  Program programs[8];
  Batch batch;
  GLuint boundUnits[BATCH_TEXTURES];  // the textures bound to units 1 to 3 (0 unused)
  int batchAttributesOn;              // the stream's gathered-draw attributes are enabled
  const Program* current;
  GLuint boundTexture;  // the texture bound to unit 0
  // The shortcuts turned off, as a reference for them (glDeviceReferenceDraws):
  // every draw takes the general programs; every draw uploads and binds everything.
  int generalShaders, referenceDraws;
  GLuint streamVao, streamVbo, sampler;
  // The gathered draws' indices, streamed as the vertices are, and where the next go.
  GLuint indexVbo;
  GLintptr indexOffset;
  // The frame is drawn off screen into a colour buffer without alpha and a
  // 16-bit depth buffer, whatever the window's visual offers, and copied to
  // the window at present.
  GLuint frameBuffer, colorBuffer, depthBuffer;
  // The overlay: a copy of the picture with something drawn over it, shown
  // by the next present instead of the picture (a colour buffer of its own,
  // the picture's depth buffer).
  GLuint overlayFrameBuffer, overlayColorBuffer;
  int overlayActive;
  PresentFilter presentFilter;
  int presentedW, presentedH;  // the window's size at the last present
  GLintptr streamOffset;
  // Where the stream's attributes point: the format and stride they were
  // pointed for and the byte offset of vertex 0.
  uint32_t streamFvf, streamStride;
  GLintptr streamBase;
  GLuint boundVao;
  float viewportW, viewportH;
  GLenum (*resetStatus)();
  int resetInjected, lost;
  int software;

  GLuint textures[GFX_MAX_TEXTURES + 1];    // index = TextureId
  int textureOpaque[GFX_MAX_TEXTURES + 1];  // every texel of every level has alpha 255
  MeshSlot meshes[GFX_MAX_MESHES + 1];      // index = MeshId

  uint32_t renderStates[256];
  uint32_t stageStates[32];
  Material material;
  Light lights[MAX_LIGHTS];
  int lightOn[MAX_LIGHTS];
  Mat4 world, view, projection;
  int transformsDirty, lightsDirty;
  float worldViewProj[16];
  float normalMatrix[9];
  float lightToward[MAX_LIGHTS][3];
  uint32_t fvf;
  TextureId texture;
};

extern DeviceState dev;
extern uint32_t drawsSent;  // glDeviceDrawsSent

// ---- gl_state.cpp ----

float channel(uint32_t argb, int shift);
void applyFilters();
void applyRenderState(RenderState state, uint32_t value);
// World x view x projection, the normal matrix and the lights' directions,
// brought up to date with the transforms and lights set.
void updateTransforms();
DrawUniforms gatherUniforms(uint32_t fvf, TextureId texture);
int stageModulatesOnly();
int programFor(uint32_t fvf, TextureId texture, int vertexAlphaOne, int gathered);
void sendDraw(Program* program, const DrawUniforms& now, GLuint tex);
void prepareDraw(uint32_t fvf, TextureId texture, int vertexAlphaOne);
void setDefaultStates();
void devSetMaterial(const Material& m);
void devSetLight(int index, const Light& l);
void devLightEnable(int index, int on);
void devSetRenderState(RenderState state, uint32_t value);
void devSetTextureStageState(int stage, TextureStageState type, uint32_t value);
void devSetTransform(TransformType type, const Mat4& m);
void devSetTexture(int stage, TextureId texture);
void devSetVertexFormat(uint32_t fvf);

// ---- gl_shaders.cpp ----

// Builds the programs of DeviceState.programs and finds their uniforms: 1,
// or 0 (those that linked deleted) when any fails to compile or link.
int linkPrograms();
// Hands every program what holds for the device's life: the viewport, the
// pixel-centre shift and the texture units its samplers read.
void setProgramConstants();

// ---- gl_batch.cpp ----

// Draws what has been gathered; every call that changes GL's state or reads
// what was drawn comes after it.
void flushBatch();
int mayGather(PrimitiveType type, uint32_t count, uint32_t stride, uint32_t fvf);
void gatherDraw(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride, uint32_t fvf,
                TextureId texture, const VertexLayout& layout);

// ---- gl_device.cpp ----

VertexLayout layoutOf(uint32_t fvf);
int vertexAlphasOne(const void* vertices, uint32_t count, uint32_t stride, int colorOffset);
GLint streamVertices(const void* vertices, GLsizeiptr bytes, uint32_t key, uint32_t stride, const VertexLayout& layout,
                     uint32_t userStride);
void drawUserVertices(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride, uint32_t fvf,
                      TextureId texture);

// ---- gl_resources.cpp ----

TextureId devCreateTexture(const Image& image, uint32_t mipLevels);
void devReleaseTexture(TextureId texture);
MeshId devCreateMesh(const MeshData& mesh);
uint32_t devMeshSubsetCount(MeshId mesh);
void devReleaseMesh(MeshId mesh);
FontId devCreateFont(const char* faceNameSjis, int height);
void devDrawText(FontId font, const char* textSjis, const TextRect& rect, uint32_t format, uint32_t argb);
void devReleaseFont(FontId font);

}  // namespace gldev
