// The camera record, the view and projection built from it, and the frame
// render: clear, one scene (the title screen or the playing scene in its fixed
// layer order), present.
#pragma once

#include <cstdint>

#include "world/vec3.h"

struct Camera {
  Vec3 eye;
  float yaw;    // heading, 0 looks along +z, growing turns toward +x
  float pitch;  // positive looks up
  float roll;
};

extern Camera camera;

constexpr uint32_t CLEAR_COLOR = 0xFF142332;

void setCameraMatrices();
void drawScene();
void renderFrame();
