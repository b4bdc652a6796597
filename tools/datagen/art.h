// The pictures of the data folder, drawn procedurally: the level's textures,
// the title, the people sheets, the effect sprites and the weapon textures.
#pragma once

#include "render/resources.h"
#include "tools/datagen/raster.h"

Canvas drawAsphalt();
Canvas drawPaving();
Canvas drawWall(bool office);
Canvas drawDeck();
Canvas drawConcrete();
Canvas drawRoof();
Canvas drawSigns();

Canvas drawTitle();
// The title without its name and the darkened strip: sky, moon, skyline, deck.
Canvas drawTitleBackdrop();
// Sheet 1, 2 or 3: two people, front views left, back views right, one per
// cell of PEOPLE_CELL pixels. No cell's picture comes within PEOPLE_GUTTER
// pixels of its edge: one texel of the smallest mip level the game draws the
// sheets with, so that filtering at any level never reaches the neighbour.
constexpr int PEOPLE_CELL = 128;
constexpr int PEOPLE_GUTTER = 1 << (PEOPLE_SHEET_MIP_LEVELS - 1);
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
