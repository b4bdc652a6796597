// The view and projection built from the camera (base/camera.h), and the frame
// render: clear, one scene (the title screen or the playing scene in its fixed
// layer order), present.
#pragma once

#include <cstdint>

constexpr uint32_t CLEAR_COLOR = 0xFF142332;

void setCameraMatrices();
void drawScene();
void renderFrame();
