// Writes the whole data folder ("datlib" below the given directory) and
// checks any data folder; the program's three modes.
#pragma once

#include <string>
#include <vector>

// Writes every file of the data folder under root/datlib; 1 when all were written.
int generateDataFolder(const std::string& root, std::vector<std::string>& problems);
// Checks the data folder under root/datlib, printing a report; 1 when it passes.
int checkDataFolder(const std::string& root);
// Writes the top-down picture of the generated town into an existing folder;
// 0 with `problem` set when it cannot.
int writeTownMap(const std::string& path, std::string& problem);
