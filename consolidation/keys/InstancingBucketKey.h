#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/effects/EffectInstance.h"

namespace Vyx
{
namespace Graphics
{
class BaseBucketKey;

// The secondary key of an item that may be drawn as an instance: the shared
// vertex buffer, the instanced effect instance and the shared index buffer.
// Owned by its base key, which deletes it.
class VYX_GRAPHICS_API InstancingBucketKey : public Objects::IDelete,
                                             public Objects::IBaseInterface,
                                             public Objects::NetObjectCountImpl<InstancingBucketKey>
{
public:
    explicit InstancingBucketKey(BaseBucketKey* owner);
    ~InstancingBucketKey() override = default;
    InstancingBucketKey(const InstancingBucketKey&) = delete;
    InstancingBucketKey& operator=(const InstancingBucketKey&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    void Delete() override { delete this; }

    Devices::AVertexBuffer* InstancedVertexBuffer() const { return mVertexBuffer.Get(); }
    void InstancedVertexBuffer(Devices::AVertexBuffer* buffer) { mVertexBuffer = buffer; }
    Devices::EffectInstance* InstancedEffectInst() const { return mEffectInst.Get(); }
    void InstancedEffectInst(Devices::EffectInstance* effect) { mEffectInst = effect; }
    Devices::AIndexBuffer* InstancedIndexBuffer() const { return mIndexBuffer.Get(); }
    void InstancedIndexBuffer(Devices::AIndexBuffer* buffer) { mIndexBuffer = buffer; }
    BaseBucketKey* Owner() const { return mOwner; }

    // The same shared vertex buffer and instanced effect instance (the index
    // buffer is not compared); false for null.
    bool MatchKey(const InstancingBucketKey* other) const;
    // Makes sure an index buffer exists: 0 to n-1 over the vertex buffer's n
    // vertices. Always true.
    bool InitializeIndexBuffer();

private:
    Objects::AutoPtr<Devices::AVertexBuffer> mVertexBuffer;
    Objects::AutoPtr<Devices::EffectInstance> mEffectInst;
    Objects::AutoPtr<Devices::AIndexBuffer> mIndexBuffer;
    BaseBucketKey* mOwner;

    VYX_NET_OBJECT_COUNT(InstancingBucketKey);
};
} // namespace Graphics
} // namespace Vyx
