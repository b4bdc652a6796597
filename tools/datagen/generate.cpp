/*
 * Draws, models and synthesises the game's data, encodes each item and writes it below a root
 * folder; a separate entry point writes a map picture of the town. A failed write adds a line to
 * the caller's problem list and the run goes on, so one run reports every file that failed. Only a
 * missing data folder stops it early.
 */
#include "tools/datagen/generate.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/data_files.h"
#include "tools/datagen/art.h"
#include "tools/datagen/files.h"
#include "tools/datagen/models.h"
#include "tools/datagen/sounds.h"
#include "tools/datagen/town.h"

namespace {

struct Output {
  std::string root;
  std::vector<std::string>* problems;
  // rel is below the data folder.
  void write(const std::string& rel, const Bytes& data) {
    // No separator is put between DATA_FOLDER and rel, so DATA_FOLDER has to end in one itself.
    const std::string path = root + "/" + DATA_FOLDER + rel;
    if (!writeFileBytes(path, data)) problems->push_back("cannot write " + path);
  }
  // The slot is a plain int used as an unchecked index, so the compiler will not notice a TEX_
  // constant passed with MESH_FILES.
  void write(const char* const* slotFiles, int slot, const Bytes& data) {
    write(dataFileInFolder(slotFiles[slot]), data);
  }
};

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

int generateDataFolder(const std::string& root, std::vector<std::string>& problems) {
  // The list may already hold entries from the caller, so success means that none were added, not
  // that it is empty. Problems found by checkTownGeometry count too, though the town is still
  // written.
  size_t before = problems.size();
  // A folder that cannot be made is one problem, not one per file.
  std::error_code ec;
  const std::filesystem::path datlib = std::filesystem::path(root) / "datlib";
  std::filesystem::create_directories(datlib, ec);
  // The folder's presence decides, not `ec`, so one that already exists is fine; `ec` only adds
  // the reason to the message.
  if (!std::filesystem::is_directory(datlib)) {
    problems.push_back("cannot make the folder " + datlib.string() + (ec ? ": " + ec.message() : ""));
    return 0;
  }
  Output out{root, &problems};

  MeshBuild town = buildTown();
  checkTownGeometry(town, problems);
  // The factor is the inverse of LEVEL_SCALE, so changing that constant changes the level file;
  // the meshes below use 1.0.
  out.write(dataFileInFolder(LEVEL_FILE), textBytes(writeXText(town, "Town", 1.0 / LEVEL_SCALE)));
  out.write("map/asphalt.bmp", encodeBmp24(drawAsphalt()));
  out.write("map/paving.bmp", encodeBmp24(drawPaving()));
  out.write("map/wall_brick.bmp", encodeBmp24(drawWall(false)));
  out.write("map/wall_office.bmp", encodeBmp24(drawWall(true)));
  out.write("map/deck.bmp", encodeBmp24(drawDeck()));
  out.write("map/concrete.bmp", encodeBmp24(drawConcrete()));
  out.write("map/roof.bmp", encodeBmp24(drawRoof()));
  out.write("map/signs.dds", encodeDdsArgb(drawSigns(), 1));

  out.write(MESH_FILES, MESH_W_MG, textBytes(writeXText(buildGunMesh(), "Gun", 1.0)));
  out.write(MESH_FILES, MESH_W_C4, textBytes(writeXText(buildBombMesh(), "Bomb", 1.0)));
  out.write(MESH_FILES, MESH_SHOT, textBytes(writeXText(buildShotMesh(), "Shot", 1.0)));
  out.write(MESH_FILES, MESH_W_PRE, textBytes(writeXText(buildPresentMesh(), "Present", 1.0)));
  out.write(TEXTURE_FILES, TEX_W_MG, encodeBmp24(drawGunTexture()));
  out.write(TEXTURE_FILES, TEX_W_C4, encodeBmp24(drawBombTexture()));
  out.write(TEXTURE_FILES, TEX_SHOT, encodeBmp24(drawShotTexture()));
  out.write(TEXTURE_FILES, TEX_W_PRE, encodeBmp24(drawPresentTexture()));

  out.write(TEXTURE_FILES, TEX_TITLE, encodeBmp24(drawTitle()));
  out.write(TEXTURE_FILES, TEX_PASSERBY1, encodeDdsArgb(drawPeopleSheet(1), 1));
  out.write(TEXTURE_FILES, TEX_PASSERBY2, encodeDdsArgb(drawPeopleSheet(2), 1));
  out.write(TEXTURE_FILES, TEX_PASSERBY3, encodeDdsArgb(drawPeopleSheet(3), 1));

  // Both kinds of DDS: compressed where the pictures are soft, plain where edges matter.
  out.write(TEXTURE_FILES, TEX_BLOOD1, encodeDdsDxt5(drawBloodDrop(), 1));
  out.write(TEXTURE_FILES, TEX_BLOOD2, encodeDdsDxt5(drawBloodSplash(), 1));
  // A full chain for a square picture takes one level more than the halvings: 128 halves seven
  // times to reach 1, so 8. The count must follow any change of the picture's size.
  out.write(TEXTURE_FILES, TEX_SMOKE, encodeDdsDxt5(drawSmoke(), 8));  // with its own mip chain, 128 down to 1
  out.write(TEXTURE_FILES, TEX_MFLASH, encodeDdsArgb(drawMuzzleFlash(), 1));
  out.write(TEXTURE_FILES, TEX_SHELLCASE, encodeDdsArgb(drawShellCase(), 1));
  out.write(TEXTURE_FILES, TEX_REDLIGHT, encodeDdsArgb(drawRedLight(), 7));  // 64 down to 1

  // encodeWav16 only records the rate and does not resample, so SOUND_RATE must be the rate the
  // samples were made for.
  out.write(SOUND_FILES, SND_BANGEXP, encodeWav16(synthExplosion(), SOUND_RATE));
  out.write(SOUND_FILES, SND_HBREAK, encodeWav16(synthBodyBreak(), SOUND_RATE));
  out.write(SOUND_FILES, SND_HHIT, encodeWav16(synthFleshHit(), SOUND_RATE));
  out.write(SOUND_FILES, SND_MG_BANG, encodeWav16(synthGunShot(), SOUND_RATE));
  out.write(SOUND_FILES, SND_WHIT1, encodeWav16(synthRicochet(1), SOUND_RATE));
  out.write(SOUND_FILES, SND_WHIT2, encodeWav16(synthRicochet(2), SOUND_RATE));
  return problems.size() == before;
}

int writeTownMap(const std::string& path, std::string& problem) {
  // The picture goes into a folder that is already there; a mistyped path makes no folders.
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  // This has to come before writeFileBytes, which would create the folders. A bare file name has
  // an empty parent and goes into the current directory.
  if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
    problem = "no folder " + parent.string() + " to write the map into";
    return 0;
  }
  MeshBuild town = buildTown();
  if (!writeFileBytes(path, encodePng(drawTownMap(town, 840)))) {
    problem = "cannot write " + path;
    return 0;
  }
  return 1;
}
