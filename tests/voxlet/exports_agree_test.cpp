// The game declares the sound library's six exports on its own (it reaches
// the library only through addresses found at run time); these checks hold
// its declarations to the library's, so a signature changed on one side
// fails to compile instead of calling through a wrong type.
#include <type_traits>

#include "effects/sound.h"
#include "voxlet/voxlet.h"

static_assert(std::is_same_v<decltype(SoundExports::DSinit), decltype(&::DSinit)>);
static_assert(std::is_same_v<decltype(SoundExports::DSend), decltype(&::DSend)>);
static_assert(std::is_same_v<decltype(SoundExports::DSload), decltype(&::DSload)>);
static_assert(std::is_same_v<decltype(SoundExports::DSrelease), decltype(&::DSrelease)>);
static_assert(std::is_same_v<decltype(SoundExports::DSplay), decltype(&::DSplay)>);
static_assert(std::is_same_v<decltype(SoundExports::DSver), decltype(&::DSver)>);
