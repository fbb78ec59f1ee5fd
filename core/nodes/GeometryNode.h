#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/ExactClass.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/NodeRenderItem.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
// A leaf node that carries one ready-made device render item.
//
// The node makes its first render item and its cache inside its own memory:
// a node with its item and cache is one heap block. The item stays a
// reference-counted object of its own (a host may hold it past the node, or
// hand the node another), so the block goes back when the last of the two
// goes; the cache lives as long as the node keeps it.
class VYX_GRAPHICS_API GeometryNode : public ARenderNode, public Objects::NetObjectCountImpl<GeometryNode>
{
public:
    using RealizeCB = void (*)(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**,
                               GeometryNode*);
    using DrawPassFn = void (*)(Devices::ADrawContext&, const Devices::EffectInstance&);

    GeometryNode();
    GeometryNode(const GeometryNode& other);
    GeometryNode& operator=(const GeometryNode& other);

    // Asked of every node a traversal visits: inline, interned once.
    static Objects::UString* InterfaceID()
    {
        static Objects::UString* const id = Objects::Intern(u"GeometryNode");
        return id;
    }
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    // As for every counted object; the last release gives the node's block
    // back only once its own render item is gone too.
    int ReleaseRef() override;
    void Delete() override;

    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    Devices::EWorldBoxStatus RealizeWorldBox(Devices::ADrawContext& dc, TraversalState& state) override;
    IChangePacket* NewChangePacket() override;
    void WorldMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy) override;
    void WorldMatrix(Objects::SharedMatrix* matrix, bool flag) override;
    Objects::SharedMatrix* WorldMatrix() override;
    using ARenderNode::WorldMatrix;
    void WorldBox(Objects::SBox3& box) override;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& state, Objects::IWorldIterator** it) override;
    virtual void EffectInst(Devices::EffectInstance* effect);
    virtual Devices::EffectInstance* EffectInst();

    // RealizeWorldBox of a node of this class itself (not of a derived one)
    // under no matrix, not turned to the eye, without style graph and with
    // the library's box hook: its kept box is its box in the pass, handed
    // over in place. False, with nothing done, for every other case.
    bool RealizePlainWorldBox(TraversalState& state, Devices::EWorldBoxStatus& status);
    // Whether RealizeWorldBox keeps what it gives a state under a parent's
    // matrix (a node of this class itself, without billboard or style graph,
    // with the library's box hook) and takes it again while it holds.
    bool KeepsBoxUnder(const TraversalState& state);
    // The box and locale a visit of the node under `parent` (the state it
    // would be realized from) would take from what the node keeps, without
    // making anything: false when nothing kept holds for that parent.
    bool KeptBoxUnder(const TraversalState& parent, Objects::SBox3& box, Objects::ALocale*& locale);

    // RealizeNode's work, with the node's clipping planes given: the item
    // takes the node's planes and, until the node is fully realized, the
    // realization hook runs.
    void RealizeOwnItem(Devices::ADrawContext& dc, TraversalState& state, Objects::IWorldIterator** it,
                        Objects::APlaneSetBase* planes)
    {
        Devices::IRenderItem* item = mRenderItem.Get();
        if (!item)
            return;
        if (Test(ItemFlag::IgnoreDCClipping))
            item->IgnoreDCClippingPlanes(true);
        // The item's planes change only when the node's do: most visits find
        // them set (or both without any) and exchange nothing.
        if (item->ClippingPlanes() != planes)
            item->ClippingPlanes(planes);
        if (!TestAll(ItemFlag::FullyRealized) && mRealizationCB)
            mRealizationCB(dc, state, it, this);
    }

    Devices::IRenderItem* RenderItem() const { return mRenderItem.Get(); }
    // The item change stamp (Devices::ItemChangeStamp) under which a swap
    // found the node's cache to hold the node's item alone, visible and with
    // no channels to complete; 0 for none. A swap that finds the cache so
    // under the same stamp takes the item as it is.
    uint32_t SwapStamp() const { return mSwapStamp.load(std::memory_order_relaxed); }
    void SwapStamp(uint32_t stamp) { mSwapStamp.store(stamp, std::memory_order_relaxed); }
    // Refused (false) for null: a geometry node always carries an item.
    bool RenderItem(Devices::IRenderItem* item);
    Devices::IRenderGeom* RenderGeometry() const;
    void RenderGeometry(Devices::IRenderGeom* geometry);

    unsigned short SubMaterialID() const;
    void SubMaterialID(unsigned short id);
    short SubRenderIndex() const;
    void SubRenderIndex(short index);
    int ObjectID() const;
    void ObjectID(int id);
    unsigned char StyleID() const;
    void StyleID(unsigned char id);
    DrawPassFn DrawPassCB() const;
    void DrawPassCB(DrawPassFn fn);

    static RealizeCB RealizeMethodCB();
    static void RealizeMethodCB(RealizeCB fn);
    static void RealizeNodeImp(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**,
                               GeometryNode*);

protected:
    ~GeometryNode() override;

    static RealizeCB mRealizationCB;

private:
    friend class NodeRenderItem;
    // What of the node's block is alive (kNodeAlive, kOwnItemAlive). First,
    // so that it lies in the base's tail.
    std::atomic<uint8_t> mParts{0};
    // Also in the base's tail.
    std::atomic<uint32_t> mSwapStamp{0};
    // The item comes before the box: a traversal reads it on every visit,
    // and so it shares the node's first cache lines with the traversal mark.
    Objects::AutoPtr<Devices::IRenderItem> mRenderItem;

protected:
    Objects::SBox3 mWorldBox;

    // The world box, made again first when it was invalidated.
    const Objects::SBox3& ValidWorldBox()
    {
        if (!Test(ItemFlag::WorldBoxValid))
            MakeWorldBox();
        return mWorldBox;
    }

private:
    static constexpr uint8_t kNodeAlive = 1;
    static constexpr uint8_t kOwnItemAlive = 2;
    // Where the block's parts lie, in bytes from the node's own item.
    struct Layout
    {
        ptrdiff_t parts;
        ptrdiff_t block; // the block's start, kept once the node is gone
    };
    static const Layout& PartsLayout(const GeometryNode* first = nullptr);
    // The last release of the node, or of its own item: each destroys its
    // part in place and the one that goes last gives the block back.
    void Destroy();
    static void OwnItemGone(NodeRenderItem* item);

    void MakeWorldBox();

    alignas(NodeRenderItem) unsigned char mOwnItem[sizeof(NodeRenderItem)];
    alignas(AttributeCache) unsigned char mOwnCache[sizeof(AttributeCache)];

    VYX_NET_OBJECT_COUNT(GeometryNode);
};

inline bool GeometryNode::RealizePlainWorldBox(TraversalState& state, Devices::EWorldBoxStatus& status)
{
    if (state.WorldMatrix() || (ItemFlags() & (ItemFlag::Billboard | ItemFlag::HasStyle)) ||
        mRealizeBoxCB != &RealizeWorldBoxImp || !IsExactly<GeometryNode>(*this))
        return false;
    const Objects::SBox3& own = ValidWorldBox();
    const bool infinite = IsInfiniteBox(own);
    if (!infinite)
    {
        state.CurrentBox(own);
        state.CurrentLODRadius(static_cast<float>(own.Radius()));
    }
    Devices::IRenderItem* item = mRenderItem.Get();
    state.WorldMatrix(item ? item->WorldMatrix() : nullptr);
    state.WorldLocale(Locale());
    status = static_cast<Devices::EWorldBoxStatus>(infinite ? 1 : 0);
    return true;
}
} // namespace Graphics
} // namespace Vyx
