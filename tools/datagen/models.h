// The weapon and bullet meshes, in their own units with +z forward (the
// bullet's nose, the gun's muzzle) and +y up; the game scales them when drawing.
#pragma once

#include "tools/datagen/xmesh.h"

MeshBuild buildGunMesh();      // about 4 units long: 1 world unit at its draw scale of 0.25
MeshBuild buildBombMesh();     // a 1.6 by 0.6 by 1 block with a detonator on top
MeshBuild buildShotMesh();     // 0.8 long along +z
MeshBuild buildPresentMesh();  // a 1.2 cube with a bow
