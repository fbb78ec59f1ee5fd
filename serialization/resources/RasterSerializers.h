#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// The properties every raster carries: its three dimensions, format,
// multisample type and quality, bitmap type and five flag values. The
// rasters of this device library are its render targets, which hold no
// bitmap type and none of the raster flag bits, so those are written as
// such (0, and the flags 0x1000 clear, 0x100 clear, 0x800, 0x400, 0x2000
// clear) and not applied when read.
class VYX_GRAPHICS_API IBaseRasterSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;

protected:
    // The stored description of a raster.
    struct Description
    {
        int dimension[3] = {0, 0, 0};
        unsigned format = 0;
        unsigned multiSampleType = 0;
        unsigned multiSampleQuality = 0;
        unsigned bitmapType = 0;
    };
    // Reads the description; 4 when a value is missing on a stream or of
    // the wrong type.
    static ESerializerState ReadDescription(SharedPtr<IContainer>& container, SerializationContext& ctx,
                                            Description& out);
};

// Render targets: loading acquires a target of the stored size, format and
// multisampling from the device's target cache.
class VYX_GRAPHICS_API ATargetSerializer : public IBaseRasterSerializer
{
public:
    // Larger sides than any device target has are refused.
    static constexpr int kMaxSide = 16384;

    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new ATargetSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
