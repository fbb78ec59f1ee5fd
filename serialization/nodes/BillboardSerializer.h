/*
 * Declares the serializers for billboards and cameras, each with its own schema path and data
 * store. Both create their object in NewResourceInstance, but only the billboard one overrides
 * DeSerialize to fill it afterwards.
 */
#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// A node's billboard: alignment, axis, anchor, fixed scale, the
// reserve-world-scale and fixed-position flags, screen position and
// handedness.
class VYX_GRAPHICS_API BillboardSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.graphics.billboard"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    // The class declares no fields of its own, so a newly made serializer serves as the copy.
    Serializer* Clone() override { return new BillboardSerializer(); }
};

// Cameras: view and projection matrices and the target distance.
class VYX_GRAPHICS_API CameraSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.camera"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    // Reads the matrices and the distance as well as making the camera, because the constructor
    // takes the matrices. A new camera property has to be read here, or in a DeSerialize override
    // added for it.
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new CameraSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
