#pragma once

// Symbols of the stylization layer's interface are exported from VyxQxStylization.
#define VYX_STYLIZATION_API __attribute__((visibility("default")))
