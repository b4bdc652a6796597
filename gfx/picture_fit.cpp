#include "gfx/picture_fit.h"

#include <cstdint>

PictureRect fitPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight) {
  if (windowWidth <= 0 || windowHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return PictureRect{0, 0, 0, 0};
  const int64_t ww = windowWidth, wh = windowHeight, pw = pictureWidth, ph = pictureHeight;
  int64_t w, h;
  if (ww * ph <= wh * pw) {
    // Narrower than the picture: full width, bars above and below.
    w = ww;
    h = (ww * ph + pw / 2) / pw;
  } else {
    // Wider: full height, bars left and right.
    h = wh;
    w = (wh * pw + ph / 2) / ph;
  }
  if (w > ww) w = ww;
  if (h > wh) h = wh;
  return PictureRect{static_cast<int>((ww - w) / 2), static_cast<int>((wh - h) / 2), static_cast<int>(w),
                     static_cast<int>(h)};
}
