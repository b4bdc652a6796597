#include "render/resources.h"

#include <cstdio>
#include <cstring>

#include "base/data_files.h"
#include "readers/mesh_data.h"
#include "render/people_draw.h"

TextureTable textureTable;        // not digested: device handles
MeshTable meshTable;              // not digested: device handles
FontId hudFont;                   // not digested: a device handle
UnusableFileTable unusableFiles;  // not digested: what start-up reports, never read by the simulation

namespace {

// The people sheets (slots 1 to 3) are loaded after the others, with their
// own mip count.
bool isPeopleSheet(int slot) { return slot >= TEX_PASSERBY1 && slot <= TEX_PASSERBY3; }

// "ＭＳ ゴシック"
constexpr const char* HUD_FONT_FACE = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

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

}  // namespace

void loadTextures() {
  for (int slot = 0; slot < TEXTURE_SLOTS; ++slot) {
    if (isPeopleSheet(slot)) continue;
    loadTexture(slot, 0);
  }
  for (int slot = TEX_PASSERBY1; slot <= TEX_PASSERBY3; ++slot) loadTexture(slot, PEOPLE_SHEET_MIP_LEVELS);
}

void releaseTextures() {
  forgetSheetMeasures();
  for (TextureId& texture : textureTable.slots) {
    if (texture) gfx->releaseTexture(texture);
    texture = 0;
  }
}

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
