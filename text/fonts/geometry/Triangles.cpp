/*
 * Releases a triangle list's storage by setting its capacity to zero.
 */
#include "text/fonts/geometry/Triangles.h"

namespace Vyx::Text
{

Triangles::~Triangles()
{
    SetCapacity(0);
}

} // namespace Vyx::Text
