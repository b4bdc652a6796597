/*
 * Defines the one camera record and registers it for digesting, field by field.
 */
#include "base/camera.h"

#include "base/digest.h"

Camera camera;
const DigestedTable cameraDigested("camera", camera, digestCamera);

void digestCamera(Digest& d, const Camera& c) {
  digestAdd(d, c.eye);
  digestAdd(d, c.yaw);
  digestAdd(d, c.pitch);
  digestAdd(d, c.roll);
}
