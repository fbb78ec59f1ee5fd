#pragma once

#include "serialization/core/Serializer.h"
#include "serialization/nodes/WorldTrait.h"

namespace Vyx
{
namespace Objects
{
class IWorld;
}
namespace Graphics
{
class ARenderNode;
}
namespace Serialization
{

// A world: its container with "RevisionId" and "PublishMode", then the
// records of its nodes, written by a pipeline run whose publish agent hands
// each visited node to its serializer. Loading creates the nodes and adds
// them to the world, or to the group node being loaded.
class VYX_GRAPHICS_API WorldSerializer : public Serializer
{
public:
    void BeginPass(SerializationContext& ctx) override;
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.world"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;

    static const wchar* EndMark() { return u"WorldSerializerEndMark"; }

protected:
    WorldSerializer() = default;
    // The manager's world for the world record at the top of a load, else
    // null: a world below a group is always a new one.
    static Objects::IWorld* ManagersWorld(SerializationContext& ctx);
    // The most node records the world's container (or, read from a stream,
    // the rest of the stream: a record takes a byte at least) can hold; a
    // count read from the file is bounded by it before it is summed.
    static uint64_t RecordsHeld(IContainer* container, SerializationContext& ctx);

    // Hooks of worlds with a layout of their own, run after "PublishMode".
    // Saving: the world's own properties, then the world the node records
    // are published from, in its iteration order (the world itself here).
    virtual ESerializerState WriteLayout(Objects::IWorld& world, IContainer* container, int mode,
                                         SerializationContext& ctx);
    virtual Objects::IWorld* PublishedWorld(Objects::IWorld& world) { return &world; }
    // Loading: the properties; the moment before each node record's node is
    // added (to the world or to the group whose world it is), in record
    // order; the end of the records.
    virtual ESerializerState ReadLayout(Objects::IWorld& world, IContainer* container, int mode,
                                        SerializationContext& ctx);
    virtual ESerializerState NextNode(Objects::IWorld& world, SerializationContext& ctx);
    virtual ESerializerState FinishLayout(Objects::IWorld& world, SerializationContext& ctx);

    Objects::AutoPtr<WorldTrait> mTrait;
    SerializerCallBack* mCallback = nullptr;
};

class VYX_GRAPHICS_API ARenderListSerializer : public WorldSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new ARenderListSerializer(); }
};

class VYX_GRAPHICS_API BSPWorldSerializer : public WorldSerializer
{
public:
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new BSPWorldSerializer(); }
};

// LOD-consolidated worlds: the manager's world at the top of a load, else a
// new empty one.
class VYX_GRAPHICS_API LODConsolidatedWorldSerializer : public WorldSerializer
{
public:
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new LODConsolidatedWorldSerializer(); }
};

class VYX_GRAPHICS_API SingleNodeWorldSerializer : public WorldSerializer
{
public:
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new SingleNodeWorldSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
