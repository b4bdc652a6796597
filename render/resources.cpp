#include "render/resources.h"

#include <cstdio>
#include <cstring>

#include "base/data_files.h"
#include "base/error.h"
#include "base/game_state.h"
#include "platform/platform.h"
#include "readers/mesh_data.h"
#include "render/people_draw.h"

TextureTable textureTable;        // not digested: device handles
MeshTable meshTable;              // not digested: device handles
FontId hudFont;                   // not digested: a device handle
UnusableFileTable unusableFiles;  // not digested: what start-up reports, never read by the simulation

namespace {

// Set once a GL context is current and the device runs on it.
int deviceUp = 0;  // not digested: the device's own state

// The people sheets (slots 1 to 3) are loaded after the others, with their
// own mip count.
bool isPeopleSheet(int slot) { return slot >= TEX_PASSERBY1 && slot <= TEX_PASSERBY3; }

// "ＭＳ ゴシック"
constexpr const char* HUD_FONT_FACE = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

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

// A people sheet is measured from the very levels the device is given, so
// that its figures can be drawn as the parts that show.
TextureId loadPeopleSheet(int slot, uint32_t mipLevels) {
  Image image;
  if (!loadImageFile(TEXTURE_FILES[slot], image)) return 0;
  buildMipChain(image, mipLevels);
  const TextureId texture = gfx->createTexture(image, mipLevels);
  measureSheet(slot, image, texture);
  return texture;
}

void loadTexture(int slot, uint32_t mipLevels) {
  clearReadFailure();
  textureTable.slots[slot] =
      isPeopleSheet(slot) ? loadPeopleSheet(slot, mipLevels) : createTextureFromFile(TEXTURE_FILES[slot], mipLevels);
  if (!textureTable.slots[slot]) noteUnusableFile(TEXTURE_FILES[slot], "the graphics device refused it");
}

void loadTextures() {
  for (int slot = 0; slot < TEXTURE_SLOTS; ++slot) {
    if (isPeopleSheet(slot)) continue;
    loadTexture(slot, 0);
  }
  for (int slot = TEX_PASSERBY1; slot <= TEX_PASSERBY3; ++slot) loadTexture(slot, PEOPLE_SHEET_MIP_LEVELS);
}

}  // namespace

void noteUnusableFile(const char* path, const char* otherwise) {
  UnusableFileTable& table = unusableFiles;
  if (!path || table.count >= UNUSABLE_FILE_SLOTS) return;
  for (int i = 0; i < table.count; ++i)
    if (std::strcmp(table.files[i].path, path) == 0) return;
  UnusableFile& file = table.files[table.count++];
  std::snprintf(file.path, sizeof file.path, "%s", path);
  file.failure = lastReadFailure();
  if (!file.failure.reason[0]) std::snprintf(file.failure.reason, sizeof file.failure.reason, "%s", otherwise);
}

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
  forgetSheetMeasures();
  for (TextureId& texture : textureTable.slots) {
    if (texture) gfx->releaseTexture(texture);
    texture = 0;
  }
  if (!deviceUp) return;
  gfx->shutdown();
  platform->destroyGlContext();
  deviceUp = 0;
}

void createHudFont(int height) { hudFont = gfx->createFont(HUD_FONT_FACE, height); }

void releaseHudFont() {
  if (!hudFont) return;
  gfx->releaseFont(hudFont);
  hudFont = 0;
}

int loadMesh(const char* path, int slot) {
  if (slot < 0 || slot >= MESH_SLOTS) return 0;
  MeshData data;
  if (!loadXFile(path, data)) {
    noteUnusableFile(path, "it does not decode");
    return 0;
  }
  const MeshId mesh = gfx->createMesh(data);
  if (!mesh) {
    clearReadFailure();
    noteUnusableFile(path, "the graphics device refused it");
    return 0;
  }
  meshTable.meshes[slot] = mesh;
  meshTable.materialCounts[slot] = static_cast<uint32_t>(data.subsets.size());
  return 1;
}

void releaseMeshes() {
  // The material counts stay: an empty mesh draws nothing whatever its count.
  for (MeshId& mesh : meshTable.meshes) {
    if (mesh) gfx->releaseMesh(mesh);
    mesh = 0;
  }
}

int presentAndRecover() {
  if (gfx->present() != PRESENT_DEVICE_LOST) return 1;
  if (gfx->reset()) return 1;
  showError("D3D ERROR", "reset failed");
  return 0;
}
