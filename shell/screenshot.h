// Screenshots: the 800 by 600 picture as a PNG file named by the date and
// time, in $XDG_PICTURES_DIR/kestrelmoor (the pictures folder of
// user-dirs.dirs, or ~/Pictures), or in $XDG_DATA_HOME/kestrelmoor/screenshots
// (~/.local/share) where there is no pictures folder. A file is never
// overwritten: a second picture in the same second takes "-2", and so on.
// Encoding uses fixed storage, so a screenshot allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// The folder screenshots go into (it may not exist yet): 1 with the path, 0
// when there is none (no HOME and no absolute XDG folders).
int screenshotFolder(char* out, size_t size);

// Writes a width by height picture (0xAARRGGBB, top row first) as a PNG into
// folder (made when missing), named from the local time `when` (seconds since
// the epoch): 1 with the file's path in pathOut, 0 with the reason there.
int writeScreenshot(const char* folder, const uint32_t* argb, int width, int height, long long when, char* pathOut,
                    size_t pathSize);

// Takes the device's picture and writes it; a failure is one line on standard error.
void saveScreenshot();
