#include "render/device_setup.h"

#include "base/error.h"
#include "gfx/device.h"
#include "platform/platform.h"
#include "render/resources.h"

namespace {

// Set once a GL context is current and the device runs on it.
int deviceUp = 0;  // not digested: the device's own state

// Tries the context rungs in order; a rung counts only when the device also
// comes up on it.
int bringUpDevice() {
  static const GlContextRung RUNGS[] = {GL_RUNG_ACCELERATED, GL_RUNG_RELAXED, GL_RUNG_SOFTWARE};
  for (GlContextRung rung : RUNGS) {
    if (!platform->createGlContext(rung)) continue;
    if (gfx->init()) return 1;
    platform->destroyGlContext();
  }
  return 0;
}

}  // namespace

// The state every frame draws with; only lighting, the vertex format, the
// transforms and the stage-0 texture change afterwards.
void setFixedDeviceState() {
  Material material = {};
  material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  gfx->setMaterial(material);

  Light light = {};
  light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  // Where the light travels, as given; the device normalises it.
  light.dirX = 6.0f;
  light.dirY = -10.0f;
  light.dirZ = 2.0f;
  gfx->setLight(0, light);

  gfx->setRenderState(RS_AMBIENT, 0xFFA0A0A0u);
  gfx->lightEnable(0, 1);
  gfx->setRenderState(RS_ZENABLE, ZB_TRUE);
  // Counter-clockwise triangles are culled: front faces wind clockwise on screen.
  gfx->setRenderState(RS_CULLMODE, CULL_CCW);

  gfx->setTextureStageState(0, TSS_MIPFILTER, TEXF_LINEAR);
  gfx->setTextureStageState(0, TSS_MAGFILTER, TEXF_LINEAR);
  gfx->setTextureStageState(0, TSS_MINFILTER, TEXF_LINEAR);
  gfx->setTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
  gfx->setTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
  gfx->setTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
  gfx->setTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
  gfx->setTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
  gfx->setTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);

  gfx->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
  gfx->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
  gfx->setRenderState(RS_ALPHABLENDENABLE, 1);
  // Alpha 0 and 1 out of 255 are discarded.
  gfx->setRenderState(RS_ALPHATESTENABLE, 1);
  gfx->setRenderState(RS_ALPHAFUNC, CMP_GREATER);
  gfx->setRenderState(RS_ALPHAREF, 1);
  gfx->setRenderState(RS_ZFUNC, CMP_LESSEQUAL);
}

int createDevice() {
  // Each failure box comes after the system's own words for it on standard error.
  if (!platform->loadGlDriver()) {
    platform->reportFailureCause();
    showError("D3D ERROR", "create D3D failed");
    return 0;
  }
  if (!bringUpDevice()) {
    platform->reportFailureCause();
    showError("D3D ERROR", "create device failed");
    return 0;
  }
  deviceUp = 1;
  if (gfx->softwareRasterizer()) showError("D3D", "REF MODE");
  loadTextures();
  setFixedDeviceState();
  return 1;
}

void releaseDevice() {
  releaseTextures();
  if (!deviceUp) return;
  gfx->shutdown();
  platform->destroyGlContext();
  deviceUp = 0;
}

int presentAndRecover() {
  if (gfx->present() != PRESENT_DEVICE_LOST) return 1;
  if (gfx->reset()) return 1;
  showError("D3D ERROR", "reset failed");
  return 0;
}
