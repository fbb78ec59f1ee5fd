#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Serialization
{
class Serializer;
class SerializationContext;

// Told when a node or a world is written or read; a host derives from it and
// hands an instance to a render-node or world trait, which keeps it unowned.
class VYX_GRAPHICS_API SerializerCallBack
{
public:
    SerializerCallBack() = default;
    SerializerCallBack& operator=(const SerializerCallBack&) = default;
    virtual void OnSerializeBegin(Serializer*, SerializationContext&) {}
    virtual void OnSerializeEnd(Serializer*, SerializationContext&) {}
    virtual void OnDeSerializeBegin(Serializer*, SerializationContext&) {}
    virtual void OnDeSerializeEnd(Serializer*, SerializationContext&) {}
    virtual ~SerializerCallBack() = default;
};

} // namespace Serialization
} // namespace Vyx
