#include "base/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

void showError(const char* caption, const char* format, ...) {
  // The texts the game shows are fixed; only a text with a placeholder or an
  // escape is formatted. Either way it is cut to what the buffer holds.
  char buffer[256];
  if (std::strchr(format, '%') || std::strchr(format, '\\')) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
  } else {
    std::snprintf(buffer, sizeof buffer, "%s", format);
  }
  platform->messageBox(caption, buffer);
}
