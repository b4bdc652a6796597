// The device's GLSL: one vertex and one fragment shader, compiled with
// defines into the eight programs of DeviceState.programs (which draw takes
// which: programFor in gl_state.cpp), and the uniforms every program keeps
// for the device's life.
#include "gfx/gl_internal.h"

namespace gldev {
namespace {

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

// Returns a shader the caller must delete, or 0 when compilation fails. A define block must end
// each of its lines with a newline, or be empty, because the pieces are joined with nothing
// between them.
GLuint compileShader(GLenum type, const char* define, const char* source) {
  const GLuint s = glCreateShader(type);
  // The version directive has to come before everything else in GLSL, so the defines go between it
  // and the source. The null length array below tells GL that each piece ends at its terminating
  // zero.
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

// Returns a linked program the caller owns, or 0 when either shader or the link fails. The two
// define blocks must agree on BATCHED: the fragment shader then reads vTextureUnit, which the
// vertex shader writes only under the same define, and a mismatch there would fail the link.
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
  // A shader still attached to a live program is only marked here and goes away with that program,
  // so deleting the program later frees everything. Both shaders are compiled even if the first
  // fails, hence the separate checks.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  return p;
}

// Locations belong to one linked program, so each program needs its own set. A uniform that a
// variant does not use gets -1, as uColorStage does under MODULATE_ONLY. GL silently ignores a
// value sent to -1, which lets sendDraw treat all the programs alike.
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
  // For the light arrays, the bare name gives the location of element 0, and sendDraw uploads all
  // the lights from there in one call.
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
  // Entry k is the sampler uTexture(k+1), which setProgramConstants ties to unit k+1. Only the
  // BATCHED programs declare these three.
  u.textureUnits[0] = glGetUniformLocation(p, "uTexture1");
  u.textureUnits[1] = glGetUniformLocation(p, "uTexture2");
  u.textureUnits[2] = glGetUniformLocation(p, "uTexture3");
}

}  // namespace

// Returns 1 only if all eight programs link, otherwise 0. The row order in both tables is a
// contract with programFor, which adds 1 to an even base when a draw cannot fail the alpha test.
// An unlit, modulating world-space draw that cannot fail it takes 6 + 1 = 7, the row without
// ALPHA_TEST.
int linkPrograms() {
  const char* const defines[8] = {"#define ALPHA_TEST\n",
                                  "",
                                  "#define ALPHA_TEST\n#define MODULATE_ONLY\n",
                                  "#define MODULATE_ONLY\n",
                                  "#define ALPHA_TEST\n#define MODULATE_ONLY\n#define BATCHED\n",
                                  "#define MODULATE_ONLY\n#define BATCHED\n",
                                  "#define ALPHA_TEST\n#define MODULATE_ONLY\n",
                                  "#define MODULATE_ONLY\n"};
  // Both rows of a pair match here because the alpha test concerns the fragment stage alone. Rows
  // 0 to 3 keep the lighting and screen-space code; rows 4 to 7 lack it and must not be given such
  // draws.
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
    // Skipped for a failed link, since asking program 0 for a location is a GL error.
    if (dev.programs[i].id) findUniforms(dev.programs[i].id, dev.programs[i].u);
    linked = linked && dev.programs[i].id;
  }
  // One missing variant fails the whole set, because programFor may pick any of them and has no
  // fallback.
  if (!linked) {
    for (Program& p : dev.programs)
      if (p.id) glDeleteProgram(p.id);
    return 0;
  }
  return 1;
}

// Needs linked programs and a nonzero viewport size. These values are not part of DrawUniforms, so
// sendDraw never refreshes them, and a changed viewport size would need this run again. It leaves
// the last program in use without recording that in dev.current.
void setProgramConstants() {
  for (const Program& p : dev.programs) {
    glUseProgram(p.id);
    glUniform2f(p.u.viewport, dev.viewportW, dev.viewportH);
    // One pixel spans 2 / width in clip units, so this moves the picture 0.5 - 1/128 = 0.4921875
    // pixel right and down; y is negative because clip space points up. A vertex at x = 10 lands
    // at 10.492, so GL's centre at 10.5 samples what the caller calls 10.0078. The shader
    // multiplies the shift by w so that it survives the divide.
    glUniform2f(p.u.pixelShift, 2.0f * (0.5f - EDGE_BIAS) / dev.viewportW, -2.0f * (0.5f - EDGE_BIAS) / dev.viewportH);
    // A sampler uniform holds a unit number, not a texture name. Unit 0 is the one sendDraw binds
    // its texture for.
    glUniform1i(p.u.texture, 0);
    for (int k = 0; k < 3; ++k)
      if (p.u.textureUnits[k] >= 0) glUniform1i(p.u.textureUnits[k], k + 1);
  }
}

}  // namespace gldev
