/*
 * Implements the shared part of hit records and the interface lookup of the four concrete kinds.
 * Copying, setting and destroying a record pass its item and geometry pointers through HoldIn,
 * while the remaining fields are plain values. After a hit, CheckOnHitCB hands the record to the
 * context's callback, and the answer decides whether the traversal goes on.
 */
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/NodeState.h"

#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

// Starts the base with its default constructor, so the other record's reference count is not taken
// over. The member initializers have already set both held pointers to null when the assignment
// runs HoldIn on them.
IIntersection::IIntersection(const IIntersection& other) : Vyx::Objects::ARefCounted()
{
    *this = other;
}

// Copies the hit data only and leaves this record's own reference count alone. Fields that a
// derived record adds, such as an instance index or a normal, are copied by that class's own
// assignment.
IIntersection& IIntersection::operator=(const IIntersection& o)
{
    if (&o == this)
        return *this;
    Objects::HoldIn(mItem, o.mItem);
    Objects::HoldIn(mGeometry, o.mGeometry);
    mId = o.mId;
    mType = o.mType;
    mFacet = o.mFacet;
    mIndex = o.mIndex;
    mUV = o.mUV;
    mLambda = o.mLambda;
    mPoint = o.mPoint;
    mDistance = o.mDistance;
    mFlags = o.mFlags;
    return *this;
}

IIntersection::~IIntersection()
{
    Objects::HoldIn(mItem, static_cast<IRenderItem*>(nullptr));
    Objects::HoldIn(mGeometry, static_cast<IRenderGeom*>(nullptr));
}

Vyx::Objects::UString* IIntersection::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.IIntersection");
    return id;
}

// Compares pointers, not text, which works because interning yields one string object per text.
// The result is untyped, so cast it only to the type whose id was asked for.
void* IIntersection::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

void IIntersection::HitItem(IRenderItem* item)
{
    Objects::HoldIn(mItem, item);
}

void IIntersection::HitGeom(IRenderGeom* geometry)
{
    Objects::HoldIn(mGeometry, geometry);
}

bool IIntersection::CheckOnHitCB(const SelectionContext& context)
{
    if (!context.callback)
        return true;
    SelectionCBData data(this, context.userData);
    return context.callback(data);
}

bool IIntersection::CheckOnHitCB(const SelectionContext& context, NodeState& state)
{
    const bool go = CheckOnHitCB(context);
    // The OR keeps flags that are already set; it yields an int, hence the cast back to the flag
    // type.
    if (!go)
        state.Flags(static_cast<uint8_t>(state.Flags() | NodeState::kStop));
    return go;
}

// Each kind tests its own id first, then defers to IIntersection. A FacetIntersection therefore
// answers to its own id and to that of IIntersection, but not to that of EdgeIntersection.
#define VYX_RECORD_IDENTITY(Class, Text)                                                                     \
    Vyx::Objects::UString* Class::InterfaceID()                                                              \
    {                                                                                                        \
        static Vyx::Objects::UString* id = Vyx::Objects::Intern(Text);                                       \
        return id;                                                                                           \
    }                                                                                                        \
    void* Class::GetInterface(Vyx::Objects::UString* id)                                                     \
    {                                                                                                        \
        if (id == InterfaceID())                                                                             \
            return this;                                                                                     \
        return IIntersection::GetInterface(id);                                                              \
    }                                                                                                        \
    Vyx::Objects::UString* Class::ClassName()                                                                \
    {                                                                                                        \
        return InterfaceID();                                                                                \
    }

VYX_RECORD_IDENTITY(ItemIntersection, u"Vyx.Devices.ItemIntersection")
VYX_RECORD_IDENTITY(VertexIntersection, u"Vyx.Devices.VertexIntersection")
VYX_RECORD_IDENTITY(FacetIntersection, u"Vyx.Devices.FacetIntersection")
VYX_RECORD_IDENTITY(EdgeIntersection, u"Vyx.Devices.EdgeIntersection")
#undef VYX_RECORD_IDENTITY

} // namespace Vyx::Devices
