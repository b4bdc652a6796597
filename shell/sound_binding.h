// The game's binding to the sound library: the shared object is loaded at
// start-up from SOUND_LIBRARY_FILE through the platform, its six exports are
// looked up by name into `soundExports` (effects/sound.h) and the device is
// opened on the game window. Any failure leaves the game unbound and silent
// for the whole run; a library that is there but does not load, or lacks an
// export, is named on standard error with the loader's reason (a missing one
// start-up has named already). There is no rebinding.
//
//   if (bindSoundLibrary()) ... DSload the six sounds ...;   // start-up
//   unbindSoundLibrary();                                     // shutdown
#pragma once

// 1 when bound. A missing library or export leaves nothing loaded; a DSinit
// that fails is undone by unbindSoundLibrary.
int bindSoundLibrary();
// When the library is loaded: DSend, unload it and forget its exports.
// Otherwise nothing.
void unbindSoundLibrary();
