// The one static level: loaded once at start-up from a .x file, scaled, kept
// as a render mesh with one texture per material and as a triangle table with
// unit normals, from which the collision structure is built.
#pragma once

#include <cstddef>

int loadLevel(const char* path, int slot, float scale);
void unloadLevel(int slot);
