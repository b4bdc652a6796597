// Keeps the GL driver modules that are loaded now in memory until the process
// ends. The driver keeps some allocations until exit; once its module has been
// unloaded (at every window close) the leak checker can no longer tell they
// are the driver's and not ours.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <cstring>

inline void pinGlDriverModules() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium"))) {
          // A second reference that is never dropped, marked never to unload.
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}
