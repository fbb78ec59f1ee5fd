#pragma once

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/devices/schemes/Shadower.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Shadowers held by one reference each, in a counted list that travels as the
// value of a fragment parameter.
class VYX_GRAPHICS_API ListOfShadower
    : public Objects::_ArrayList<Devices::AShadower*, Objects::RefCountedLifetime<Devices::AShadower*>>,
      public Objects::ARefCounted,
      public Objects::NetObjectCountImpl<ListOfShadower>
{
    VYX_NET_OBJECT_COUNT(ListOfShadower);
    using Base = Objects::_ArrayList<Devices::AShadower*, Objects::RefCountedLifetime<Devices::AShadower*>>;

public:
    ListOfShadower() = default;
    // A copy lists the same shadowers (each referenced again) with a count of its own.
    ListOfShadower(const ListOfShadower& other) : Base(other), ARefCounted(), NetObjectCountImpl(other) {}
    ListOfShadower& operator=(const ListOfShadower& other)
    {
        Base::operator=(other);
        ARefCounted::operator=(other);
        return *this;
    }
    ~ListOfShadower() override = default;

    VYX_CLASS_IDENTITY(ListOfShadower, u"ListOfShadower", ARefCounted)
    virtual int CurObjectCount() { return NetObjectCount(); }
    // The list's clone is a copy.
    Objects::IClone* Clone() override { return new (std::nothrow) ListOfShadower(*this); }
};
} // namespace Graphics
} // namespace Vyx
