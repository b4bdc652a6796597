#include "base/camera.h"

Camera camera;
