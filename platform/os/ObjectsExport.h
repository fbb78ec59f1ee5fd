#pragma once

// Symbols of the foundation layer's interface are exported from VyxObjects.
#define VYX_OBJECTS_API __attribute__((visibility("default")))
#define VYX_OBJECTS_INTERNAL __attribute__((visibility("hidden")))
