#pragma once

// Symbols of the device layer's interface are exported from VyxDevices.
#define VYX_DEVICES_API __attribute__((visibility("default")))
#define VYX_DEVICES_INTERNAL __attribute__((visibility("hidden")))
