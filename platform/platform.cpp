/*
 * Defines the shared platform pointer, null until an implementation is installed.
 */
#include "platform/platform.h"

const Platform* platform = nullptr;
