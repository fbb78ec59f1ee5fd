/*
 * Turns a double matrix and a geometry origin into a float matrix relative to this locale,
 * subtracting the locale's origin while the values are still in double.
 */
#include "platform/objects/math/ALocale.h"

#include <cmath>

#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
UString* ALocale::InterfaceID()
{
    static UString* const id = Intern(u"ALocale");
    return id;
}

void* ALocale::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

UString* ALocale::ClassName()
{
    return InterfaceID();
}

ADevMatrix ALocale::ComputeMatrix(const mat4<double>& m, const vec3<double>& origin) const
{
    ADevMatrix r;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 4; ++c)
            r(row, c) = float(m.at(row, c));
    for (int c = 0; c < 4; ++c)
    {
        double v = ((origin.x * m.at(0, c) + origin.y * m.at(1, c)) + origin.z * m.at(2, c)) + m.at(3, c);
        if (c < 3)
            v -= mOrigin[c];
        // Narrowing comes last: a world x of 16777217 minus a locale origin of 16777216 stores
        // exactly 1, while a float cannot hold 16777217.
        r(3, c) = float(v);
    }
    return r;
}

} // namespace Vyx::Objects
