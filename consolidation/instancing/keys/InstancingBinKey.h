#pragma once

#include "consolidation/instancing/builders/AInstanceBufferBuilder.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "foundation/PooledAllocation.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Devices
{
class AIndexBuffer;
class AVertexBuffer;
class AVertexFormat;
class AVirtualDevice;
class EffectInstance;
class SimpleMesh;
} // namespace Devices

namespace Graphics
{
class StyleGraph;

namespace Instancing
{
// The bucket key of the instancing world: besides the base key, the shared
// mesh of one item and its buffers, and what instanced drawing of it needs
// (the instanced effect instance, the builder of its instance records and
// their layout), made once by RealizeInstancedEffectInst. The world's
// prototype is a default key; the bin that holds a key deletes it.
class VYX_GRAPHICS_API InstancingBinKey : public BaseBucketKey,
                                          public Objects::NetObjectCountImpl<InstancingBinKey>
{
    VYX_POOLED_ALLOCATION(InstancingBinKey, 20)
    VYX_NET_OBJECT_COUNT(InstancingBinKey);

public:
    // The empty key: the world's prototype.
    InstancingBinKey();
    // The key of one item of a node (either may be null).
    InstancingBinKey(ARenderNode* node, Devices::IRenderItem* item);
    InstancingBinKey(const InstancingBinKey& other);
    InstancingBinKey(InstancingBinKey&& other) noexcept;
    InstancingBinKey& operator=(const InstancingBinKey& other);
    InstancingBinKey& operator=(InstancingBinKey&& other) noexcept;
    ~InstancingBinKey() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    void Delete() override { delete this; }
    static int CurObjectCount() { return NetObjectCount(); }

    // A new key of the item, of this class, owned by the caller (null when
    // memory is short). NewKey still makes a plain empty BaseBucketKey.
    InstancingBinKey* GenerateKey(ARenderNode* node, Devices::IRenderItem* item) override;
    // Bin lookup: the base key's match and, for two instancing keys, theirs.
    bool MatchKey(const BaseBucketKey* other) const override;
    // The same effect instance (by object, by an owner-given name, by equal
    // values, or through the provided instanced instance), the same buffers
    // and style graph, and the same clipping planes.
    bool MatchKey(const InstancingBinKey* other) const;

    Devices::AVertexBuffer* VertexBuffer() const;
    Devices::AIndexBuffer* IndexBuffer() const { return mIndexBuffer.Get(); }
    Objects::EPrimitiveType PrimitiveType() const;
    Devices::EffectInstance* EffectInst() const;
    Graphics::StyleGraph* Style() const { return StyleGraph(); }
    ARenderNode* Node() const { return mNode.Get(); }
    Devices::IRenderItem* RenderItem() const { return mItem.Get(); }
    Devices::SimpleMesh* Mesh() const { return mMesh.Get(); }
    Devices::AVirtualDevice* VirtualDevice() const { return mDevice; }
    AInstanceBufferBuilder* InstanceBufferBuilder() const { return mBuilder.Get(); }
    Devices::AVertexFormat* InstancedVertexFormat() const { return mInstancedFormat.Get(); }
    Devices::EffectInstance* InstancedEffectInst() const { return mInstancedEffect.Get(); }

    // Makes the instanced effect instance (the provided one, or a clone of
    // the item's switched to instanced drawing), finds its builder and
    // record layout. Tried once: later calls answer the first outcome.
    bool RealizeInstancedEffectInst();
    // Whether a realization was tried, and its outcome.
    bool IsRealized() const { return !mNeedsRealize; }
    bool RealizeSucceeded() const { return mRealized; }

protected:
    bool MatchEffectInstance(const InstancingBinKey* other) const;
    bool MatchBuffer(const InstancingBinKey* other) const;

private:
    bool Realize();
    void CopyFields(const InstancingBinKey& other);
    void MoveFields(InstancingBinKey& other);
    void DropInstancing();

    Objects::AutoPtr<ARenderNode> mNode;
    Objects::AutoPtr<Devices::IRenderItem> mItem;
    Objects::AutoPtr<Devices::SimpleMesh> mMesh;
    Devices::AVirtualDevice* mDevice = nullptr;
    Objects::AutoPtr<Devices::EffectInstance> mInstancedEffect;
    Objects::AutoPtr<Devices::AVertexFormat> mInstancedFormat;
    Objects::AutoPtr<AInstanceBufferBuilder> mBuilder;
    Objects::AutoPtr<Devices::AIndexBuffer> mIndexBuffer;
    Devices::EffectInstance* mProvidedInstancedEffect = nullptr;
    bool mNeedsRealize = true;
    bool mRealized = false;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
