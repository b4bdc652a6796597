// The view and projection built from the camera (base/camera.h), and the frame
// render: clear, one scene (the title screen or the playing scene in its fixed
// layer order), present.
#pragma once

#include <cstdint>

constexpr uint32_t CLEAR_COLOR = 0xFF142332;

void setCameraMatrices();
void drawScene();
// 0 when the device was lost and could not be reset: the game must end.
int renderFrame();
// The last picture again, with "PAUSE" over it; draws nothing of the scene and
// changes nothing of the game. 0 as renderFrame gives it.
int renderPausedFrame();
