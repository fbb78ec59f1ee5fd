#pragma once

// Symbols of the symbol-definition model and reader, exported from VyxQxStylization.
#define VYX_SYMBOLS_API __attribute__((visibility("default")))
