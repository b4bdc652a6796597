// The OpenGL 3.3 core device: the fixed-function model of device.h reproduced
// with one shader pair (per-vertex directional lighting, texture times diffuse,
// alpha test; also built without the alpha test for draws that cannot fail it),
// fixed pools of textures, meshes and fonts, one streaming vertex buffer for
// draws from user memory, and an off-screen frame with a 16-bit depth buffer
// that present copies to the window.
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
#include "gfx/gl_device.h"

#include <epoxy/gl.h>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "gfx/device.h"
#include "gfx/font.h"
#include "gfx/picture_fit.h"
#include "platform/platform.h"

namespace {

constexpr int MAX_LIGHTS = 4;
constexpr GLsizeiptr STREAM_BYTES = 4 << 20;
constexpr GLsizeiptr INDEX_STREAM_BYTES = 1 << 20;
// Pixel centres sit on whole coordinates here, half a pixel from GL's. The
// sample point is placed a hair right of and below the whole coordinate, so a
// centre lying exactly on an edge belongs to the left and top edges only.
constexpr float EDGE_BIAS = 1.0f / 128.0f;

const char* const VERTEX_SHADER = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
#ifdef BATCHED
// The world-view-projection matrix of the vertex's own draw, column by
// column, and the texture unit its draw samples.
layout(location = 4) in vec4 aWorldViewProj0;
layout(location = 5) in vec4 aWorldViewProj1;
layout(location = 6) in vec4 aWorldViewProj2;
layout(location = 7) in vec4 aWorldViewProj3;
layout(location = 8) in float aTextureUnit;
flat out int vTextureUnit;
#endif

uniform int uScreenSpace;   // x, y in pixels (y down), z depth, w = rhw
uniform mat4 uWorldViewProj;
uniform mat3 uNormalMatrix; // inverse transpose of world x view, not renormalised
uniform vec2 uViewport;
uniform vec2 uPixelShift;   // clip-space shift per unit of w
uniform int uLighting;
uniform int uHasColor;
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialEmissive;
uniform vec4 uAmbient;
uniform vec3 uLightToward[4];  // view space, unit length; zero when off
uniform vec4 uLightDiffuse[4];
uniform vec4 uLightAmbient[4];

out vec4 vColor;
out vec2 vUv;

void main() {
  vec4 clip;
#ifdef UNLIT_WORLD
  // Built for unlit draws in world space only, without the other cases'
  // code, which a software rasterizer would run for every vertex anyway.
#ifdef BATCHED
  clip = mat4(aWorldViewProj0, aWorldViewProj1, aWorldViewProj2, aWorldViewProj3) * vec4(aPosition.xyz, 1.0);
#else
  clip = uWorldViewProj * vec4(aPosition.xyz, 1.0);
#endif
#else
  if (uScreenSpace != 0) {
    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = vec2(aPosition.x * 2.0 / uViewport.x - 1.0, 1.0 - aPosition.y * 2.0 / uViewport.y);
    clip = vec4(ndc * w, aPosition.z * w, w);
  } else {
    clip = uWorldViewProj * vec4(aPosition.xyz, 1.0);
  }
#endif
  // Depth 0..w onto GL's -w..w.
  clip.z = 2.0 * clip.z - clip.w;
  clip.xy += uPixelShift * clip.w;
  gl_Position = clip;

#ifdef UNLIT_WORLD
  vColor = uHasColor != 0 ? aColor : vec4(1.0);
#else
  // A vertex colour stands in for the material's diffuse colour.
  vec4 diffuse = uHasColor != 0 ? aColor : uMaterialDiffuse;
  if (uLighting != 0 && uScreenSpace == 0) {
    vec3 n = uNormalMatrix * aNormal;
    vec3 c = uMaterialEmissive.rgb + uAmbient.rgb * uMaterialAmbient.rgb;
    for (int i = 0; i < 4; ++i) {
      c += uLightAmbient[i].rgb * uMaterialAmbient.rgb;
      c += uLightDiffuse[i].rgb * diffuse.rgb * max(dot(n, uLightToward[i]), 0.0);
    }
    vColor = vec4(clamp(c, 0.0, 1.0), clamp(diffuse.a, 0.0, 1.0));
  } else {
    vColor = uHasColor != 0 ? aColor : vec4(1.0);
  }
#endif
  vUv = aUv;
#ifdef BATCHED
  vTextureUnit = int(aTextureUnit + 0.5);
#endif
}
)";

// Compiled four times: with ALPHA_TEST defined, and without for draws that
// cannot fail the test (a shader that may discard keeps a software rasterizer
// from testing depth before shading, so hidden opaque surfaces would all be
// shaded); and each of those with MODULATE_ONLY for stage 0 as the game sets
// it, texture times diffuse for colour and alpha alike, which spares every
// fragment the choice of operation and arguments. The gathered draws take
// the modulating pair built with BATCHED as well: each fragment samples the
// texture unit of its own draw (one of four; a draw's triangles, and so every
// 2 by 2 block of fragments, sample one).
const char* const FRAGMENT_SHADER = R"(
in vec4 vColor;
in vec2 vUv;
#ifdef BATCHED
flat in int vTextureUnit;
uniform sampler2D uTexture1;
uniform sampler2D uTexture2;
uniform sampler2D uTexture3;
#endif

uniform sampler2D uTexture;
uniform int uTextured;
uniform ivec3 uColorStage;  // operation, first and second argument of stage 0's colour
uniform ivec3 uAlphaStage;  // and of its alpha
uniform int uAlphaTest;
uniform int uAlphaFunc;  // 1 never .. 8 always
uniform int uAlphaRef;   // 0..255

out vec4 fragColor;

bool alphaPasses(int a) {
  if (uAlphaFunc == 1) return false;
  if (uAlphaFunc == 2) return a < uAlphaRef;
  if (uAlphaFunc == 3) return a == uAlphaRef;
  if (uAlphaFunc == 4) return a <= uAlphaRef;
  if (uAlphaFunc == 5) return a > uAlphaRef;
  if (uAlphaFunc == 6) return a != uAlphaRef;
  if (uAlphaFunc == 7) return a >= uAlphaRef;
  return true;
}

// Arguments: 0 diffuse, 1 current (the diffuse colour at the first stage), 2 texture.
vec4 stageArgument(int a, vec4 tex) { return a == 2 ? tex : vColor; }

// Operations: 1 off (passes the diffuse colour on), 2 first argument, 3 second,
// 4 product, 5 and 6 the product doubled and quadrupled, 7 sum.
vec4 stageResult(ivec3 stage, vec4 tex) {
  vec4 a = stageArgument(stage.y, tex), b = stageArgument(stage.z, tex);
  if (stage.x == 2) return a;
  if (stage.x == 3) return b;
  if (stage.x == 4) return a * b;
  if (stage.x == 5) return min(a * b * 2.0, 1.0);
  if (stage.x == 6) return min(a * b * 4.0, 1.0);
  if (stage.x == 7) return min(a + b, 1.0);
  return vColor;
}

void main() {
  // An empty texture slot reads as white, leaving the diffuse colour as it is.
#ifdef BATCHED
  vec4 tex = vec4(1.0);
  if (uTextured != 0) {
    if (vTextureUnit == 1)
      tex = texture(uTexture1, vUv);
    else if (vTextureUnit == 2)
      tex = texture(uTexture2, vUv);
    else if (vTextureUnit == 3)
      tex = texture(uTexture3, vUv);
    else
      tex = texture(uTexture, vUv);
  }
#else
  vec4 tex = uTextured != 0 ? texture(uTexture, vUv) : vec4(1.0);
#endif
#ifdef MODULATE_ONLY
  // Both the colour and the alpha of stage 0 are texture times diffuse.
  vec4 c = tex * vColor;
#else
  vec4 c = vec4(stageResult(uColorStage, tex).rgb, stageResult(uAlphaStage, tex).a);
#endif
#ifdef ALPHA_TEST
  // Compared as the byte value the fixed pipeline compares.
  if (uAlphaTest != 0 && !alphaPasses(int(floor(clamp(c.a, 0.0, 1.0) * 255.0 + 0.5)))) discard;
#endif
  fragColor = c;
}
)";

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

struct FontSlot {
  int used;
  TextureId texture;
  FontAtlas atlas;
};

// Where the attributes of a flexible vertex format lie in one vertex.
struct VertexLayout {
  int position;                             // components: 3 (xyz) or 4 (xyzrhw); 0 when absent
  int normalOffset, colorOffset, uvOffset;  // -1 when absent
  uint32_t size;
};

// Gathering small draws into one: the texture units a batch samples and
// what its vertices carry beside the user's bytes.
constexpr int BATCH_TEXTURES = 4;
constexpr uint32_t BATCH_MAX_DRAW_VERTICES = 64;  // larger draws go on their own
constexpr uint32_t BATCH_MAX_STRIDE = 64;
constexpr uint32_t BATCH_EXTRA_BYTES = 17 * sizeof(float);  // the matrix, then the texture unit
constexpr size_t BATCH_BYTES = 1 << 20;
constexpr uint32_t BATCH_MAX_INDICES = 3 * 8192;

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

DeviceState dev = {};
int gatherDraws = 1;     // glDeviceBatchDraws
int unlitShaders = 1;    // glDeviceUnlitShaders
uint32_t drawsSent = 0;  // glDeviceDrawsSent
uint8_t batchVertices[BATCH_BYTES];
uint16_t batchIndices[BATCH_MAX_INDICES];

// Draws what has been gathered; every call that changes GL's state or reads
// what was drawn comes after it.
void flushBatch();
FontSlot fonts[GFX_MAX_FONTS + 1];  // index = FontId
VertexScreen textQuads[FONT_MAX_QUADS * 4];
VertexScreen textTriangles[FONT_MAX_QUADS * 6];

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

float channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f; }

GLenum compareFunc(uint32_t cmp) {
  static const GLenum FUNCS[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                 GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return cmp >= 1 && cmp <= 8 ? FUNCS[cmp] : GL_ALWAYS;
}

GLenum blendFactor(uint32_t blend) {
  static const GLenum FACTORS[] = {GL_ONE,
                                   GL_ZERO,
                                   GL_ONE,
                                   GL_SRC_COLOR,
                                   GL_ONE_MINUS_SRC_COLOR,
                                   GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA,
                                   GL_ONE_MINUS_DST_ALPHA,
                                   GL_DST_COLOR,
                                   GL_ONE_MINUS_DST_COLOR,
                                   GL_SRC_ALPHA_SATURATE};
  return blend >= 1 && blend <= 11 ? FACTORS[blend] : GL_ONE;
}

// The cull mode names the on-screen winding that is dropped; GL's window
// space keeps the picture's orientation, so clockwise stays clockwise.
void applyCullMode(uint32_t mode) {
  if (mode == CULL_CCW || mode == CULL_CW) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(mode == CULL_CCW ? GL_CW : GL_CCW);
  } else {
    glDisable(GL_CULL_FACE);
  }
}

void applyFilters() {
  const uint32_t mag = dev.stageStates[TSS_MAGFILTER];
  const uint32_t min = dev.stageStates[TSS_MINFILTER];
  const uint32_t mip = dev.stageStates[TSS_MIPFILTER];
  const int minLinear = min >= TEXF_LINEAR;
  GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
  if (mip == 1) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  if (mip >= TEXF_LINEAR) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(dev.sampler, GL_TEXTURE_MAG_FILTER, mag >= TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(dev.sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
}

void applyRenderState(RenderState state, uint32_t value) {
  switch (state) {
    case RS_ZENABLE:
      if (value) {
        glEnable(GL_DEPTH_TEST);
      } else {
        glDisable(GL_DEPTH_TEST);
      }
      break;
    case RS_ZFUNC:
      glDepthFunc(compareFunc(value));
      break;
    case RS_CULLMODE:
      applyCullMode(value);
      break;
    case RS_ALPHABLENDENABLE:
      if (value) {
        glEnable(GL_BLEND);
      } else {
        glDisable(GL_BLEND);
      }
      break;
    case RS_SRCBLEND:
    case RS_DESTBLEND:
      glBlendFunc(blendFactor(dev.renderStates[RS_SRCBLEND]), blendFactor(dev.renderStates[RS_DESTBLEND]));
      break;
    default:
      break;  // the rest are read at draw time
  }
}

// Row-vector matrices are handed to GL as they lie in memory, which GL reads
// as their transpose: exactly what a column-vector shader needs.
void updateTransforms() {
  if (!dev.transformsDirty) return;
  dev.transformsDirty = 0;
  const Mat4 worldView = matrixMultiply(dev.world, dev.view);
  const Mat4 wvp = matrixMultiply(worldView, dev.projection);
  std::memcpy(dev.worldViewProj, wvp.m, sizeof dev.worldViewProj);

  // Normals go by the inverse transpose of world x view; for v * M with the
  // shader computing N * n, N is the inverse of M's upper 3 by 3 itself.
  const auto& a = worldView.m;
  const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  float inv[3][3] = {};
  if (det != 0.0f && std::isfinite(det)) {
    const float k = 1.0f / det;
    inv[0][0] = c00 * k;
    inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    inv[1][0] = c01 * k;
    inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    inv[2][0] = c02 * k;
    inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
  }
  // Stored row by row and uploaded transposed, so the shader's matrix is inv.
  std::memcpy(dev.normalMatrix, inv, sizeof dev.normalMatrix);

  // Lights are evaluated in view space, as the fixed pipeline does: the
  // direction the light travels, turned by the view and normalised, reversed.
  // They move only with the view and the lights themselves.
  if (!dev.lightsDirty) return;
  dev.lightsDirty = 0;
  float view3[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) view3[r][c] = dev.view.m[r][c];
  for (int i = 0; i < MAX_LIGHTS; ++i) {
    const Light& l = dev.lights[i];
    float dv[3];
    for (int c = 0; c < 3; ++c) dv[c] = l.dirX * view3[0][c] + l.dirY * view3[1][c] + l.dirZ * view3[2][c];
    const float len = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
    for (int c = 0; c < 3; ++c) dev.lightToward[i][c] = len > 0.0f ? -dv[c] / len : 0.0f;
  }
}

// The shader's alpha comparison of a byte value a with the reference.
int alphaPasses(uint32_t func, uint32_t a, uint32_t ref) {
  switch (func) {
    case 1:
      return 0;
    case 2:
      return a < ref;
    case 3:
      return a == ref;
    case 4:
      return a <= ref;
    case 5:
      return a > ref;
    case 6:
      return a != ref;
    case 7:
      return a >= ref;
    default:
      return 1;
  }
}

// Whether a draw may fail the alpha test, so that it needs the program that
// discards. Every stage operation turns arguments of alpha 1 into alpha 1, so
// a draw whose texture and diffuse alphas are both 1 ends with alpha 255
// throughout; where that passes the test, nothing is ever discarded, and the
// blend then gives the source colour as it is. vertexAlphaOne says whether
// every vertex colour's alpha is 255, for formats that carry one.
int drawMayDiscard(uint32_t fvf, TextureId texture, int vertexAlphaOne) {
  if (!dev.renderStates[RS_ALPHATESTENABLE]) return 0;
  const int textured = texture > 0 && texture <= GFX_MAX_TEXTURES && dev.textures[texture];
  // An empty slot reads as white.
  const int textureAlphaOne = textured ? dev.textureOpaque[texture] : 1;
  int diffuseAlphaOne = 1;
  if (fvf & FVF_DIFFUSE) {
    diffuseAlphaOne = vertexAlphaOne;
  } else if (dev.renderStates[RS_LIGHTING] && !(fvf & FVF_XYZRHW)) {
    diffuseAlphaOne = dev.material.diffuse.a >= 1.0f;  // clamped to 1 by the lighting
  }
  const uint32_t func = dev.renderStates[RS_ALPHAFUNC], ref = dev.renderStates[RS_ALPHAREF] & 0xFFu;
  return !(textureAlphaOne && diffuseAlphaOne && alphaPasses(func, 255, ref));
}

// The values a draw hands the shaders, gathered from the device's state.
DrawUniforms gatherUniforms(uint32_t fvf, TextureId texture) {
  DrawUniforms d;
  d.screenSpace = (fvf & FVF_XYZRHW) ? 1 : 0;
  std::memcpy(d.worldViewProj, dev.worldViewProj, sizeof d.worldViewProj);
  std::memcpy(d.normalMatrix, dev.normalMatrix, sizeof d.normalMatrix);
  d.lighting = dev.renderStates[RS_LIGHTING] ? 1 : 0;
  d.hasColor = (fvf & FVF_DIFFUSE) ? 1 : 0;
  const Material& m = dev.material;
  const ColorValue* colours[3] = {&m.diffuse, &m.ambient, &m.emissive};
  for (int k = 0; k < 3; ++k) {
    d.material[k][0] = colours[k]->r;
    d.material[k][1] = colours[k]->g;
    d.material[k][2] = colours[k]->b;
    d.material[k][3] = colours[k]->a;
  }
  const uint32_t amb = dev.renderStates[RS_AMBIENT];
  d.ambient[0] = channel(amb, 16);
  d.ambient[1] = channel(amb, 8);
  d.ambient[2] = channel(amb, 0);
  d.ambient[3] = channel(amb, 24);
  for (int i = 0; i < MAX_LIGHTS; ++i) {
    const Light& l = dev.lights[i];
    const float on = dev.lightOn[i] ? 1.0f : 0.0f;
    for (int c = 0; c < 3; ++c) d.lightToward[i][c] = dev.lightToward[i][c] * on;
    const float df[4] = {l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a};
    const float am[4] = {l.ambient.r, l.ambient.g, l.ambient.b, l.ambient.a};
    for (int c = 0; c < 4; ++c) {
      d.lightDiffuse[i][c] = df[c] * on;
      d.lightAmbient[i][c] = am[c] * on;
    }
  }
  d.textured = texture > 0 && texture <= GFX_MAX_TEXTURES && dev.textures[texture] ? 1 : 0;
  const uint32_t* st = dev.stageStates;
  d.colorStage[0] = static_cast<GLint>(st[TSS_COLOROP]);
  d.colorStage[1] = static_cast<GLint>(st[TSS_COLORARG1] & 0xF);
  d.colorStage[2] = static_cast<GLint>(st[TSS_COLORARG2] & 0xF);
  d.alphaStage[0] = static_cast<GLint>(st[TSS_ALPHAOP]);
  d.alphaStage[1] = static_cast<GLint>(st[TSS_ALPHAARG1] & 0xF);
  d.alphaStage[2] = static_cast<GLint>(st[TSS_ALPHAARG2] & 0xF);
  d.alphaTest = dev.renderStates[RS_ALPHATESTENABLE] ? 1 : 0;
  d.alphaFunc = static_cast<GLint>(dev.renderStates[RS_ALPHAFUNC]);
  d.alphaRef = static_cast<GLint>(dev.renderStates[RS_ALPHAREF] & 0xFFu);
  return d;
}

// Whether a uniform's value must go to the program: when it differs from
// what the program holds, or on every draw when the device is told so.
template <typename T>
bool changed(const T& now, T& held, int programFresh) {
  if (!programFresh && !dev.referenceDraws && std::memcmp(&now, &held, sizeof now) == 0) return false;
  std::memcpy(&held, &now, sizeof now);
  return true;
}

// Whether stage 0 gives texture times diffuse for both colour and alpha: a
// product with one argument the texture and the other the diffuse colour
// (or the current colour, which is the diffuse one at the first stage).
int stageModulatesOnly() {
  const uint32_t* st = dev.stageStates;
  auto modulates = [](uint32_t op, uint32_t a1, uint32_t a2) {
    a1 &= 0xF;
    a2 &= 0xF;
    return op == TOP_MODULATE && (a1 == TA_TEXTURE) != (a2 == TA_TEXTURE);
  };
  return modulates(st[TSS_COLOROP], st[TSS_COLORARG1], st[TSS_COLORARG2]) &&
         modulates(st[TSS_ALPHAOP], st[TSS_ALPHAARG1], st[TSS_ALPHAARG2]);
}

// The program for a draw in format fvf, as an index in DeviceState.programs:
// 0 and 1 for any stage 0, 2 and 3 for stage 0 modulating, 4 and 5 for
// gathered draws (which always modulate, unlit in world space), 6 and 7 for
// other unlit draws in world space that modulate; the even ones may discard.
int programFor(uint32_t fvf, TextureId texture, int vertexAlphaOne, int gathered) {
  const int modulateOnly = stageModulatesOnly() && !dev.generalShaders;
  const int unlitWorld = unlitShaders && !dev.renderStates[RS_LIGHTING] && !(fvf & FVF_XYZRHW);
  const int base = gathered ? 4 : !modulateOnly ? 0 : unlitWorld ? 6 : 2;
  return base + (drawMayDiscard(fvf, texture, vertexAlphaOne) ? 0 : 1);
}

// Makes `program` current and hands it what changed since its last draw,
// and binds `tex` to unit 0. A program keeps its uniforms between uses, so
// each program remembers the values it holds; a driver then revalidates only
// the stages whose values moved.
void sendDraw(Program* program, const DrawUniforms& now, GLuint tex) {
  if (program != dev.current || dev.referenceDraws) {
    glUseProgram(program->id);
    dev.current = program;
  }
  DrawUniforms& held = program->held;
  const int fresh = !program->holdsValues;
  program->holdsValues = 1;
  const Uniforms& u = program->u;
  if (changed(now.screenSpace, held.screenSpace, fresh)) glUniform1i(u.screenSpace, now.screenSpace);
  if (changed(now.worldViewProj, held.worldViewProj, fresh))
    glUniformMatrix4fv(u.worldViewProj, 1, GL_FALSE, now.worldViewProj);
  if (changed(now.normalMatrix, held.normalMatrix, fresh))
    glUniformMatrix3fv(u.normalMatrix, 1, GL_TRUE, now.normalMatrix);
  if (changed(now.lighting, held.lighting, fresh)) glUniform1i(u.lighting, now.lighting);
  if (changed(now.hasColor, held.hasColor, fresh)) glUniform1i(u.hasColor, now.hasColor);
  if (changed(now.material, held.material, fresh)) {
    glUniform4fv(u.materialDiffuse, 1, now.material[0]);
    glUniform4fv(u.materialAmbient, 1, now.material[1]);
    glUniform4fv(u.materialEmissive, 1, now.material[2]);
  }
  if (changed(now.ambient, held.ambient, fresh)) glUniform4fv(u.ambient, 1, now.ambient);
  if (changed(now.lightToward, held.lightToward, fresh))
    glUniform3fv(u.lightToward, MAX_LIGHTS, &now.lightToward[0][0]);
  if (changed(now.lightDiffuse, held.lightDiffuse, fresh))
    glUniform4fv(u.lightDiffuse, MAX_LIGHTS, &now.lightDiffuse[0][0]);
  if (changed(now.lightAmbient, held.lightAmbient, fresh))
    glUniform4fv(u.lightAmbient, MAX_LIGHTS, &now.lightAmbient[0][0]);
  if (changed(now.textured, held.textured, fresh)) glUniform1i(u.textured, now.textured);
  if (changed(now.colorStage, held.colorStage, fresh)) glUniform3iv(u.colorStage, 1, now.colorStage);
  if (changed(now.alphaStage, held.alphaStage, fresh)) glUniform3iv(u.alphaStage, 1, now.alphaStage);
  if (changed(now.alphaTest, held.alphaTest, fresh)) glUniform1i(u.alphaTest, now.alphaTest);
  if (changed(now.alphaFunc, held.alphaFunc, fresh)) glUniform1i(u.alphaFunc, now.alphaFunc);
  if (changed(now.alphaRef, held.alphaRef, fresh)) glUniform1i(u.alphaRef, now.alphaRef);

  if (tex != dev.boundTexture || dev.referenceDraws) {
    glBindTexture(GL_TEXTURE_2D, tex);
    dev.boundTexture = tex;
  }
  // Depth writes stay on for everything, blended sprites included; only a
  // clear touches the mask, and it leaves it on.
  if (dev.referenceDraws) glDepthMask(GL_TRUE);
}

// Chooses the program for one draw of its own and hands it the device's state.
void prepareDraw(uint32_t fvf, TextureId texture, int vertexAlphaOne) {
  updateTransforms();
  Program* program = &dev.programs[programFor(fvf, texture, vertexAlphaOne, 0)];
  const DrawUniforms now = gatherUniforms(fvf, texture);
  sendDraw(program, now, now.textured ? dev.textures[texture] : 0);
}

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

GLuint compileShader(GLenum type, const char* define, const char* source) {
  const GLuint s = glCreateShader(type);
  const char* const parts[] = {"#version 330 core\n", define, source};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint linkProgram(const char* vertexDefine, const char* fragmentDefine) {
  const GLuint vs = compileShader(GL_VERTEX_SHADER, vertexDefine, VERTEX_SHADER);
  const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentDefine, FRAGMENT_SHADER);
  GLuint p = 0;
  if (vs && fs) {
    p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(p);
      p = 0;
    }
  }
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  return p;
}

void findUniforms(GLuint p, Uniforms& u) {
  u.screenSpace = glGetUniformLocation(p, "uScreenSpace");
  u.worldViewProj = glGetUniformLocation(p, "uWorldViewProj");
  u.normalMatrix = glGetUniformLocation(p, "uNormalMatrix");
  u.viewport = glGetUniformLocation(p, "uViewport");
  u.pixelShift = glGetUniformLocation(p, "uPixelShift");
  u.lighting = glGetUniformLocation(p, "uLighting");
  u.hasColor = glGetUniformLocation(p, "uHasColor");
  u.materialDiffuse = glGetUniformLocation(p, "uMaterialDiffuse");
  u.materialAmbient = glGetUniformLocation(p, "uMaterialAmbient");
  u.materialEmissive = glGetUniformLocation(p, "uMaterialEmissive");
  u.ambient = glGetUniformLocation(p, "uAmbient");
  u.lightToward = glGetUniformLocation(p, "uLightToward");
  u.lightDiffuse = glGetUniformLocation(p, "uLightDiffuse");
  u.lightAmbient = glGetUniformLocation(p, "uLightAmbient");
  u.texture = glGetUniformLocation(p, "uTexture");
  u.textured = glGetUniformLocation(p, "uTextured");
  u.colorStage = glGetUniformLocation(p, "uColorStage");
  u.alphaStage = glGetUniformLocation(p, "uAlphaStage");
  u.alphaTest = glGetUniformLocation(p, "uAlphaTest");
  u.alphaFunc = glGetUniformLocation(p, "uAlphaFunc");
  u.alphaRef = glGetUniformLocation(p, "uAlphaRef");
  u.textureUnits[0] = glGetUniformLocation(p, "uTexture1");
  u.textureUnits[1] = glGetUniformLocation(p, "uTexture2");
  u.textureUnits[2] = glGetUniformLocation(p, "uTexture3");
}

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

// Render and stage states as a fresh fixed-function device starts with them.
void setDefaultStates() {
  std::memset(dev.renderStates, 0, sizeof dev.renderStates);
  std::memset(dev.stageStates, 0, sizeof dev.stageStates);
  dev.renderStates[RS_ZENABLE] = ZB_TRUE;
  dev.renderStates[RS_ZFUNC] = CMP_LESSEQUAL;
  dev.renderStates[RS_CULLMODE] = CULL_CCW;
  dev.renderStates[RS_SRCBLEND] = 2;   // one
  dev.renderStates[RS_DESTBLEND] = 1;  // zero
  dev.renderStates[RS_ALPHAFUNC] = 8;  // always
  dev.renderStates[RS_LIGHTING] = 1;
  dev.stageStates[TSS_COLOROP] = TOP_MODULATE;
  dev.stageStates[TSS_COLORARG1] = TA_TEXTURE;
  dev.stageStates[TSS_COLORARG2] = 1;  // current
  dev.stageStates[TSS_ALPHAOP] = 2;    // first argument
  dev.stageStates[TSS_ALPHAARG1] = TA_TEXTURE;
  dev.stageStates[TSS_ALPHAARG2] = 1;
  dev.stageStates[TSS_MAGFILTER] = 1;  // point
  dev.stageStates[TSS_MINFILTER] = 1;
  dev.stageStates[TSS_MIPFILTER] = 0;  // none
  const RenderState applied[] = {RS_ZENABLE, RS_ZFUNC, RS_CULLMODE, RS_ALPHABLENDENABLE, RS_SRCBLEND};
  for (RenderState s : applied) applyRenderState(s, dev.renderStates[s]);
  applyFilters();
  dev.material = Material{};
  dev.material.diffuse = {1, 1, 1, 1};
  std::memset(dev.lights, 0, sizeof dev.lights);
  std::memset(dev.lightOn, 0, sizeof dev.lightOn);
  dev.world = dev.view = dev.projection = matrixIdentity();
  dev.transformsDirty = 1;
  dev.lightsDirty = 1;
  dev.fvf = 0;
  dev.texture = 0;
}

// ---- the table ----

int devInit() {
  if (dev.up) return 1;
  // Without a current context GL answers nothing.
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version || epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) return 0;
  dev = DeviceState{};
  const char* const defines[8] = {"#define ALPHA_TEST\n",
                                  "",
                                  "#define ALPHA_TEST\n#define MODULATE_ONLY\n",
                                  "#define MODULATE_ONLY\n",
                                  "#define ALPHA_TEST\n#define MODULATE_ONLY\n#define BATCHED\n",
                                  "#define MODULATE_ONLY\n#define BATCHED\n",
                                  "#define ALPHA_TEST\n#define MODULATE_ONLY\n",
                                  "#define MODULATE_ONLY\n"};
  const char* const vertexDefines[8] = {"",
                                        "",
                                        "",
                                        "",
                                        "#define UNLIT_WORLD\n#define BATCHED\n",
                                        "#define UNLIT_WORLD\n#define BATCHED\n",
                                        "#define UNLIT_WORLD\n",
                                        "#define UNLIT_WORLD\n"};
  int linked = 1;
  for (int i = 0; i < 8; ++i) {
    dev.programs[i].id = linkProgram(vertexDefines[i], defines[i]);
    if (dev.programs[i].id) findUniforms(dev.programs[i].id, dev.programs[i].u);
    linked = linked && dev.programs[i].id;
  }
  if (!linked) {
    for (Program& p : dev.programs)
      if (p.id) glDeleteProgram(p.id);
    return 0;
  }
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
  for (const Program& p : dev.programs) {
    glUseProgram(p.id);
    glUniform2f(p.u.viewport, dev.viewportW, dev.viewportH);
    glUniform2f(p.u.pixelShift, 2.0f * (0.5f - EDGE_BIAS) / dev.viewportW, -2.0f * (0.5f - EDGE_BIAS) / dev.viewportH);
    glUniform1i(p.u.texture, 0);
    for (int k = 0; k < 3; ++k)
      if (p.u.textureUnits[k] >= 0) glUniform1i(p.u.textureUnits[k], k + 1);
  }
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

void devReleaseFont(FontId font);
void devReleaseTexture(TextureId texture);
void devReleaseMesh(MeshId mesh);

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

void devSetMaterial(const Material& m) { dev.material = m; }

void devSetLight(int index, const Light& l) {
  if (index < 0 || index >= MAX_LIGHTS) return;
  dev.lights[index] = l;
  dev.transformsDirty = 1;
  dev.lightsDirty = 1;
}

void devLightEnable(int index, int on) {
  if (index >= 0 && index < MAX_LIGHTS) dev.lightOn[index] = on ? 1 : 0;
}

void devSetRenderState(RenderState state, uint32_t value) {
  if (state < 0 || state >= 256) return;
  flushBatch();
  dev.renderStates[state] = value;
  if (dev.up) applyRenderState(state, value);
}

void devSetTextureStageState(int stage, TextureStageState type, uint32_t value) {
  if (stage != 0 || type < 0 || type >= 32) return;
  flushBatch();
  dev.stageStates[type] = value;
  if (dev.up && (type == TSS_MAGFILTER || type == TSS_MINFILTER || type == TSS_MIPFILTER)) applyFilters();
}

void devSetTransform(TransformType type, const Mat4& m) {
  if (type == TRANSFORM_WORLD) {
    dev.world = m;
  } else if (type == TRANSFORM_VIEW) {
    dev.view = m;
    dev.lightsDirty = 1;
  } else if (type == TRANSFORM_PROJECTION) {
    dev.projection = m;
  } else {
    return;
  }
  dev.transformsDirty = 1;
}

void devSetTexture(int stage, TextureId texture) {
  if (stage == 0) dev.texture = texture;
}

void devSetVertexFormat(uint32_t fvf) { dev.fvf = fvf; }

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

GLenum glPrimitive(PrimitiveType type) {
  return type == PRIM_TRIANGLE_STRIP ? GL_TRIANGLE_STRIP : type == PRIM_TRIANGLE_FAN ? GL_TRIANGLE_FAN : GL_TRIANGLES;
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

// ---- gathering small draws ----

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

void glDeviceBatchDraws(int on) {
  flushBatch();
  gatherDraws = on ? 1 : 0;
}

uint32_t glDeviceDrawsSent() { return drawsSent; }

void glDeviceUnlitShaders(int on) {
  flushBatch();
  unlitShaders = on ? 1 : 0;
}
