/*
 * Grows a three-dimensional box over points and other boxes.
 */
#include "platform/objects/geometry/Box3.h"

namespace Vyx::Objects
{

void Box3::Include(const vec3<float>& p)
{
    for (int a = 0; a < 3; ++a)
    {
        if (p[a] < mMin[a])
            mMin[a] = p[a];
        if (p[a] > mMax[a])
            mMax[a] = p[a];
    }
}

void Box3::Include(const Box3& other)
{
    // The default empty corners of 2e30, taken as points, would make this box huge.
    if (other.IsEmpty())
        return;
    Include(other.mMin);
    Include(other.mMax);
}

} // namespace Vyx::Objects
