#pragma once

// The sphere is a surface; this header stays for the code that includes it
// with the curves.
#include "platform/objects/geometry/surfaces/Sphere.h"
