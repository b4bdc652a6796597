/*
 * Holds the shared device pointer, null until a device is assigned.
 */
#include "gfx/device.h"

const GfxDevice* gfx = nullptr;
