// Every data file the game reads, by slot, relative to the folder it runs in
// (all of them below DATA_FOLDER), and the scale the level file is drawn at.
// The game, the data generator and its check, and the tools all take the
// names from here.
//
//   createTextureFromFile(TEXTURE_FILES[TEX_SMOKE], 0);
//   writeFile(root + "/" + dataFileInFolder(SOUND_FILES[SND_HHIT]), bytes);
#pragma once

#include <cstddef>
#include <string>

#include "base/slots.h"

inline constexpr const char* DATA_FOLDER = "./datlib/";
inline constexpr size_t DATA_FOLDER_LENGTH = 9;  // characters of DATA_FOLDER
static_assert(std::char_traits<char>::length(DATA_FOLDER) == DATA_FOLDER_LENGTH);

inline constexpr const char* TEXTURE_FILES[TEXTURE_SLOTS] = {
    "./datlib/kmr_vob_title.bmp", "./datlib/passerby1.dds",   "./datlib/passerby2.dds",  "./datlib/passerby3.dds",
    "./datlib/bb/blood1.dds",     "./datlib/bb/blood2.dds",   "./datlib/bb/mflash.dds",  "./datlib/bb/shellcase.dds",
    "./datlib/bb/redlight.dds",   "./datlib/model/w_mg.bmp",  "./datlib/model/w_c4.bmp", "./datlib/model/shot.bmp",
    "./datlib/bb/smoke.dds",      "./datlib/model/w_pre.bmp",
};

inline constexpr const char* MESH_FILES[MESH_SLOTS] = {
    "./datlib/model/w_mg.x",
    "./datlib/model/w_c4.x",
    "./datlib/model/shot.x",
    "./datlib/model/w_pre.x",
};

inline constexpr const char* SOUND_FILES[SOUND_SLOTS] = {
    "./datlib/sound/bangexp.wav", "./datlib/sound/hbreak.wav", "./datlib/sound/hhit.wav",
    "./datlib/sound/mg_bang.wav", "./datlib/sound/whit1.wav",  "./datlib/sound/whit2.wav",
};

// The sound library, loaded at run time (the stem of its name, this system's ending).
inline constexpr const char* SOUND_LIBRARY_FILE = "./datlib/voxlet.so";

inline constexpr const char* LEVEL_FILE = "./datlib/map/kmr_vob_map0.x";
// World units per unit of the level file.
inline constexpr float LEVEL_SCALE = 7.0f;

// The part of a data file's path below DATA_FOLDER ("bb/smoke.dds").
constexpr const char* dataFileInFolder(const char* path) { return path + DATA_FOLDER_LENGTH; }
