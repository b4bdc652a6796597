// The fixed-function state as GL and the shaders take it: render and stage
// states turned into GL's depth, cull, blend and sampler settings (or kept
// for the draw), the transforms and lights made into the matrices and
// directions the shaders use, the program each draw takes, and the uniforms
// it hands that program, each sent only when it differs from what the
// program holds.
#include <cmath>
#include <cstring>

#include "gfx/gl_device.h"
#include "gfx/gl_internal.h"

namespace gldev {
namespace {

int unlitShaders = 1;  // glDeviceUnlitShaders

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

// Whether a uniform's value must go to the program: when it differs from
// what the program holds, or on every draw when the device is told so.
template <typename T>
bool changed(const T& now, T& held, int programFresh) {
  if (!programFresh && !dev.referenceDraws && std::memcmp(&now, &held, sizeof now) == 0) return false;
  std::memcpy(&held, &now, sizeof now);
  return true;
}

}  // namespace

float channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f; }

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

}  // namespace gldev

using namespace gldev;

void glDeviceUnlitShaders(int on) {
  flushBatch();
  unlitShaders = on ? 1 : 0;
}
