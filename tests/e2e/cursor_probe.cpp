// Says whether the X server shows a cursor where the pointer is now: prints
// "hidden" when the current cursor image has no visible pixel, else "shown",
// and the pointer's root position after it. Exit status 2 when there is no
// display or no XFIXES extension. For the end-to-end scripts.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  int eventBase = 0, errorBase = 0;
  if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
    XCloseDisplay(display);
    return 2;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) {
    XCloseDisplay(display);
    return 2;
  }
  // Pixels are ARGB, one per unsigned long.
  int visible = 0;
  for (int i = 0; i < image->width * image->height && !visible; ++i) visible = (image->pixels[i] >> 24) != 0;
  std::printf("%s %d %d\n", visible ? "shown" : "hidden", image->x, image->y);
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
