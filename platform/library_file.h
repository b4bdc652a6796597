// The check both platforms make before the dynamic loader opens a library
// by path. The loader maps a shared object's loadable segments straight
// from the file: a segment reaching past the end of a cut file is mapped all
// the same, and the loader's first touch of it kills the process with a bus
// error. A pipe in the library's place would block its open for ever.
#pragma once

#include <cstddef>

// 1 when `path` names a regular file holding an ELF shared object of this
// process's class, byte order and machine whose program headers, section
// headers and every loadable segment lie within the file. 0 otherwise, with a few words of
// reason in `reason` (capacity reasonSize; may be null): "not a regular
// file", "not an ELF file", "an ELF file for another machine", "cut short:
// a loadable segment reaches past the end of the file", or the system's
// words for a file that does not open.
int checkLibraryFile(const char* path, char* reason, size_t reasonSize);
