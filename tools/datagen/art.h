// The pictures of the data folder, drawn procedurally: the level's textures,
// the title, the people sheets, the effect sprites and the weapon textures.
#pragma once

#include "tools/datagen/raster.h"

Canvas drawAsphalt();
Canvas drawPaving();
Canvas drawWall(bool office);
Canvas drawDeck();
Canvas drawConcrete();
Canvas drawRoof();
Canvas drawSigns();

Canvas drawTitle();
// Sheet 1, 2 or 3: two people, front views left, back views right.
Canvas drawPeopleSheet(int sheet);

Canvas drawBloodDrop();
Canvas drawBloodSplash();
Canvas drawMuzzleFlash();
Canvas drawShellCase();
Canvas drawRedLight();
Canvas drawSmoke();

Canvas drawGunTexture();
Canvas drawBombTexture();
Canvas drawShotTexture();
Canvas drawPresentTexture();
