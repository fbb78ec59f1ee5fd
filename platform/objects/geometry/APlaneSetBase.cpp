/*
 * Merges two plane sets into one and works out, per plane, the box corner farthest along its
 * normal. CombinePlanes reads both inputs as double coefficients, so sets of either precision mix,
 * and narrows to float only when both are single precision.
 */
#include "platform/objects/geometry/APlaneSetBase.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/geometry/XPlaneSet.h"

namespace Vyx::Objects
{
UString* APlaneSetBase::InterfaceID()
{
    static UString* const id = Intern(u"APlaneSetBase");
    return id;
}

void* APlaneSetBase::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

UString* APlaneSetBase::ClassName()
{
    return InterfaceID();
}

void APlaneSetBase::UpdateFarthestCorner(int slot)
{
    if (slot < 0 || slot >= kMaxPlanes)
        return;
    vec4<double> c = PlaneCoefficients(slot);
    // Bits 0, 1 and 2 stand for a non-negative x, y and z, so a normal of (1, -2, 0) gives 1 + 0 +
    // 4 = 5.
    mFarthest[slot] = (c.x >= 0.0 ? 1 : 0) | (c.y >= 0.0 ? 2 : 0) | (c.z >= 0.0 ? 4 : 0);
}

APlaneSetBase* APlaneSetBase::CombinePlanes(APlaneSetBase* a, APlaneSetBase* b)
{
    // The other argument is returned as it is, with no reference added; it may be null.
    if (!a || a->EnableMask() == 0 || a->Count() == 0)
        return b;
    if (!b || b->EnableMask() == 0 || b->Count() == 0)
        return a;
    if (a->IsDoublePrecision() || b->IsDoublePrecision())
    {
        XPlaneSet<double>* set = new XPlaneSet<double>();
        if (!set)
            return nullptr;
        for (APlaneSetBase* s : {a, b})
            for (int i = 0; i < s->Count(); ++i)
                if (s->IsEnabled(i))
                {
                    vec4<double> c = s->PlaneCoefficients(i);
                    set->AddPlane(XPlane<double>(c));
                }
        return set;
    }
    XPlaneSet<float>* set = new XPlaneSet<float>();
    if (!set)
        return nullptr;
    for (APlaneSetBase* s : {a, b})
        for (int i = 0; i < s->Count(); ++i)
            if (s->IsEnabled(i))
            {
                vec4<double> c = s->PlaneCoefficients(i);
                set->AddPlane(XPlane<float>(vec4<float>{float(c.x), float(c.y), float(c.z), float(c.w)}));
            }
    return set;
}
} // namespace Vyx::Objects
