#include "tools/datagen/generate.h"

#include <cstdio>

#include "tools/datagen/art.h"
#include "tools/datagen/files.h"
#include "tools/datagen/models.h"
#include "tools/datagen/sounds.h"
#include "tools/datagen/town.h"

namespace {

struct Output {
  std::string root;
  std::vector<std::string>* problems;
  void write(const std::string& rel, const Bytes& data) {
    if (!writeFileBytes(root + "/datlib/" + rel, data)) problems->push_back("cannot write datlib/" + rel);
  }
};

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

int generateDataFolder(const std::string& root, std::vector<std::string>& problems) {
  size_t before = problems.size();
  Output out{root, &problems};

  MeshBuild town = buildTown();
  checkTownGeometry(town, problems);
  out.write("map/kmr_vob_map0.x", textBytes(writeXText(town, "Town", 1.0 / LEVEL_SCALE)));
  out.write("map/asphalt.bmp", encodeBmp24(drawAsphalt()));
  out.write("map/paving.bmp", encodeBmp24(drawPaving()));
  out.write("map/wall_brick.bmp", encodeBmp24(drawWall(false)));
  out.write("map/wall_office.bmp", encodeBmp24(drawWall(true)));
  out.write("map/deck.bmp", encodeBmp24(drawDeck()));
  out.write("map/concrete.bmp", encodeBmp24(drawConcrete()));
  out.write("map/roof.bmp", encodeBmp24(drawRoof()));
  out.write("map/signs.dds", encodeDdsArgb(drawSigns(), 1));

  out.write("model/w_mg.x", textBytes(writeXText(buildGunMesh(), "Gun", 1.0)));
  out.write("model/w_c4.x", textBytes(writeXText(buildBombMesh(), "Bomb", 1.0)));
  out.write("model/shot.x", textBytes(writeXText(buildShotMesh(), "Shot", 1.0)));
  out.write("model/w_pre.x", textBytes(writeXText(buildPresentMesh(), "Present", 1.0)));
  out.write("model/w_mg.bmp", encodeBmp24(drawGunTexture()));
  out.write("model/w_c4.bmp", encodeBmp24(drawBombTexture()));
  out.write("model/shot.bmp", encodeBmp24(drawShotTexture()));
  out.write("model/w_pre.bmp", encodeBmp24(drawPresentTexture()));

  out.write("kmr_vob_title.bmp", encodeBmp24(drawTitle()));
  out.write("passerby1.dds", encodeDdsArgb(drawPeopleSheet(1), 1));
  out.write("passerby2.dds", encodeDdsArgb(drawPeopleSheet(2), 1));
  out.write("passerby3.dds", encodeDdsArgb(drawPeopleSheet(3), 1));

  // Both kinds of DDS: compressed where the pictures are soft, plain where edges matter.
  out.write("bb/blood1.dds", encodeDdsDxt5(drawBloodDrop(), 1));
  out.write("bb/blood2.dds", encodeDdsDxt5(drawBloodSplash(), 1));
  out.write("bb/smoke.dds", encodeDdsDxt5(drawSmoke(), 8));  // with its own mip chain, 128 down to 1
  out.write("bb/mflash.dds", encodeDdsArgb(drawMuzzleFlash(), 1));
  out.write("bb/shellcase.dds", encodeDdsArgb(drawShellCase(), 1));
  out.write("bb/redlight.dds", encodeDdsArgb(drawRedLight(), 7));  // 64 down to 1

  out.write("sound/bangexp.wav", encodeWav16(synthExplosion(), SOUND_RATE));
  out.write("sound/hbreak.wav", encodeWav16(synthBodyBreak(), SOUND_RATE));
  out.write("sound/hhit.wav", encodeWav16(synthFleshHit(), SOUND_RATE));
  out.write("sound/mg_bang.wav", encodeWav16(synthGunShot(), SOUND_RATE));
  out.write("sound/whit1.wav", encodeWav16(synthRicochet(1), SOUND_RATE));
  out.write("sound/whit2.wav", encodeWav16(synthRicochet(2), SOUND_RATE));
  return problems.size() == before;
}

int writeTownMap(const std::string& path) {
  MeshBuild town = buildTown();
  return writeFileBytes(path, encodePng(drawTownMap(town, 840)));
}
