// The camera record: where the view is from and where it looks. One global,
// `camera`, written by a new game and the camera follow, read by the frame
// render for its view and by the sound cues for the listener's position.
#pragma once

#include "base/vec3.h"

struct Camera {
  Vec3 eye;
  float yaw;    // heading, 0 looks along +z, growing turns toward +x
  float pitch;  // positive looks up
  float roll;
};

extern Camera camera;

struct Digest;
void digestCamera(Digest& d, const Camera& c);
