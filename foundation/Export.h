#pragma once

// Symbols of the library's interface classes are exported from the shared
// library; everything else is hidden (the library is built with hidden
// visibility by default).
#define VYX_GRAPHICS_API __attribute__((visibility("default")))
#define VYX_GRAPHICS_INTERNAL __attribute__((visibility("hidden")))
