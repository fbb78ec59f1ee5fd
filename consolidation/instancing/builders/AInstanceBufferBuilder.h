#pragma once

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class AVertexFormat;
class EffectInstance;
class IRenderItem;
class VertexBufferBuilder;
} // namespace Devices

namespace Objects
{
class ADevMatrix;
}

namespace Graphics
{
class TraversalState;

namespace Instancing
{
// Writes the per-instance records of the items that one kind of effect
// instance draws as instances: the layout of a record, and one record per
// item. Chosen by the class of the instanced effect instance through the
// process-wide InstanceBufferBuilderCache.
class VYX_GRAPHICS_API AInstanceBufferBuilder : public Objects::ARefCounted,
                                                public Objects::NetObjectCountImpl<AInstanceBufferBuilder>
{
    VYX_NET_OBJECT_COUNT(AInstanceBufferBuilder);

public:
    AInstanceBufferBuilder() = default;
    AInstanceBufferBuilder(const AInstanceBufferBuilder&) = delete;
    AInstanceBufferBuilder& operator=(const AInstanceBufferBuilder&) = delete;

    VYX_CLASS_IDENTITY(AInstanceBufferBuilder, u"AInstanceBufferBuilder", ARefCounted)
    static int CurObjectCount() { return NetObjectCount(); }

    // The layout of the records ComputeInstanceData writes for the effect
    // instance (null when there is none); callers make it canonical through
    // the format cache before use.
    virtual Devices::AVertexFormat*
    RequiredInstanceVertexFormat(Devices::EffectInstance* instancedEffect) = 0;
    // Writes the record of one item: index -1 appends it to `vertices` as one
    // vertex; any other index writes nothing. True when the item is accepted
    // (also when nothing was written), false when it is refused, in which
    // case `vertices` is unchanged.
    virtual bool ComputeInstanceData(Devices::IRenderItem* item, Devices::VertexBufferBuilder& vertices,
                                     int index, Devices::EffectInstance* instancedEffect,
                                     TraversalState* state) = 0;

protected:
    ~AInstanceBufferBuilder() override = default;

    // The index that asks for the record to be appended.
    static constexpr int kAppend = -1;

    // The world matrix of an item: the state's matrix for it, or the item's
    // own (the identity without one) when there is no state.
    static Objects::ADevMatrix ItemMatrix(Devices::IRenderItem& item, TraversalState* state);
    // Appends one record of the builder's stride whose first `count` floats
    // are `values` (the rest zero); false, with nothing added, when the
    // builder has no format or its records are shorter than `count`.
    static bool AppendRecord(Devices::VertexBufferBuilder& vertices, const float* values, int count);
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
