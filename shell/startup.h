// Start-up and shutdown: everything the game needs is created before the
// first frame in one fixed order, and released after the message loop in the
// reverse dependency order. Nothing is loaded or released while frames run.
#pragma once

// 1 when the game can run (the screen is then the title); 0 when it cannot,
// the reason has been shown and only the device has been released.
int startUp();
// Only after startUp returned 1.
void shutDown();
