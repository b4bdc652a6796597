// The one way the game reports a problem to the player: a modal message box.
#pragma once

// Modal message box owned by the game window: caption, then a printf-style text
// (formatted only when it holds a '%' or a backslash), at most 255 characters.
void showError(const char* caption, const char* format, ...);
