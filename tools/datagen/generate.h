// Writes the whole data folder ("datlib" below the given directory) and
// checks any data folder; the program's three modes.
#pragma once

#include <string>
#include <vector>

// Writes every file of the data folder under root/datlib; 1 when all were written.
int generateDataFolder(const std::string& root, std::vector<std::string>& problems);
// Checks the data folder under root/datlib, printing a report. The exit
// status for it: 0 when it passes, 1 when it fails, 2 when root holds no
// datlib (one line on standard error says so, with the parent to check
// instead when root is a datlib folder itself).
int checkDataFolder(const std::string& root);
// Writes the top-down picture of the generated town into an existing folder;
// 0 with `problem` set when it cannot.
int writeTownMap(const std::string& path, std::string& problem);

// The sizes of the program's icon, in pixels.
constexpr int ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};
// Writes the icon as dir/NxN/apps/kestrelmoor.png for every size (a hicolor
// theme's layout), making the folders; 0 with `problem` set when it cannot.
int writeIcons(const std::string& dir, std::string& problem);
