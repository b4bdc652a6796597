// Where the 800 by 600 picture goes in a window of any size: as large as fits
// with its aspect kept, centred, the rest left to black bars.
#pragma once

struct PictureRect {
  int x, y;  // from the window's top left corner
  int width, height;
};

// An empty rectangle for a window without area.
PictureRect fitPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight);
