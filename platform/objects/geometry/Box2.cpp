/*
 * Grows a two-dimensional box over points and other boxes.
 */
#include "platform/objects/geometry/Box2.h"

namespace Vyx::Objects
{

void _Box2::Include(const vec2<float>& p)
{
    for (int a = 0; a < 2; ++a)
    {
        // Both tests run, since an empty box's first point sets both bounds.
        if (p[a] < mMin[a])
            mMin[a] = p[a];
        if (p[a] > mMax[a])
            mMax[a] = p[a];
    }
}

void _Box2::Include(const _Box2& other)
{
    if (other.IsEmpty())
        return;
    Include(other.mMin);
    Include(other.mMax);
}

} // namespace Vyx::Objects
