// The thrown bombs and presents in flight or lying about: each live slot of
// thrownItemTable drawn upright as its kind's mesh, turned by its yaw.
#pragma once

void drawThrownItems();
