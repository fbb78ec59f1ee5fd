#include "core/nodes/GeometryNode.h"

#include "core/changes/ItemChangePacket.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/KeptWorldBox.h"
#include "core/nodes/WorldBoxStamp.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraph.h"
#include "platform/devices/drawing/ItemChangeStamp.h"

#include <cstring>
#include <new>

namespace Vyx
{
namespace Graphics
{
using Devices::ADrawContext;
using Devices::EWorldBoxStatus;
using Objects::SBox3;
using Objects::SharedMatrix;
using Objects::UString;

GeometryNode::RealizeCB GeometryNode::mRealizationCB = nullptr;

static_assert(sizeof(GeometryNode) <= 232, "a geometry node with its item and cache fills a 240-byte block");

GeometryNode::GeometryNode() : mParts(kNodeAlive | kOwnItemAlive)
{
    PartsLayout(this);
    OwnCache(new (mOwnCache) AttributeCache());
    RenderItem(new (mOwnItem) NodeRenderItem());
}

GeometryNode::GeometryNode(const GeometryNode& other)
    : ARenderNode(other), NetObjectCountImpl<GeometryNode>(other), mParts(kNodeAlive),
      mRenderItem(other.mRenderItem.Get()), mWorldBox(other.mWorldBox)
{
}

GeometryNode& GeometryNode::operator=(const GeometryNode& other)
{
    if (this == &other)
        return *this;
    ARenderNode::operator=(other);
    mRenderItem = other.mRenderItem.Get();
    mWorldBox = other.mWorldBox;
    // A kept swap spoke of the item and cache the node had.
    SwapStamp(Devices::ItemChangeStamp::kNone);
    return *this;
}

GeometryNode::~GeometryNode()
{
    mRenderItem = nullptr;
    // The cache in the node's storage goes with it (its entries may hold
    // the node's own item: they are released here).
    DropOwnCache();
}

const GeometryNode::Layout& GeometryNode::PartsLayout(const GeometryNode* first)
{
    // The same for every node: taken from the first one made.
    static const Layout layout = [first]
    {
        const char* item = reinterpret_cast<const char*>(first->mOwnItem);
        return Layout{reinterpret_cast<const char*>(&first->mParts) - item,
                      reinterpret_cast<const char*>(&first->mRenderItem) - item};
    }();
    return layout;
}

int GeometryNode::ReleaseRef()
{
    const int count = DropRef();
    if (count < 0)
        return 0;
    if (count == 0)
        Destroy();
    return count;
}

void GeometryNode::Delete()
{
    Destroy();
}

void GeometryNode::Destroy()
{
    void* block = dynamic_cast<void*>(this);
    char* item = reinterpret_cast<char*>(mOwnItem);
    const Layout& layout = PartsLayout();
    // The most derived destructor; the memory stays.
    this->~GeometryNode();
    // The node's storage is dead from here on: only the block's start is
    // kept there, in the item pointer's place, for the item to free it.
    std::memcpy(item + layout.block, &block, sizeof block);
    auto* parts = reinterpret_cast<std::atomic<uint8_t>*>(item + layout.parts);
    if (!(parts->fetch_and(static_cast<uint8_t>(~kNodeAlive), std::memory_order_acq_rel) & kOwnItemAlive))
        Objects::HeapOperators::operator delete(block);
}

void GeometryNode::OwnItemGone(NodeRenderItem* ownItem)
{
    char* item = reinterpret_cast<char*>(ownItem);
    const Layout& layout = PartsLayout();
    ownItem->~NodeRenderItem();
    auto* parts = reinterpret_cast<std::atomic<uint8_t>*>(item + layout.parts);
    if (!(parts->fetch_and(static_cast<uint8_t>(~kOwnItemAlive), std::memory_order_acq_rel) & kNodeAlive))
    {
        void* block;
        std::memcpy(&block, item + layout.block, sizeof block);
        Objects::HeapOperators::operator delete(block);
    }
}

void* GeometryNode::GetInterface(UString* id)
{
    // Traversals ask every node for its render-node interface: answered first.
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id == InterfaceID())
        return this;
    return ARenderNode::GetInterface(id);
}

UString* GeometryNode::ClassName()
{
    return InterfaceID();
}

IChangePacket* GeometryNode::NewChangePacket()
{
    return new ItemChangePacket(this);
}

bool GeometryNode::RenderItem(Devices::IRenderItem* item)
{
    if (!item)
        return false; // the node's item is never null
    if (item != mRenderItem.Get())
    {
        if (AttributeCache* cache = Attributes())
        {
            cache->RemoveDataType(AttributeLODList::BaseDataID(), 1);
            cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                            AsRefCounted(item), 15, false, 1);
        }
        SetFlags(ItemFlag::WorldBoxValid, false);
        // Answers kept on the node's entry spoke of the item it had.
        Devices::ItemChangeStamp::Changed();
    }
    mRenderItem = item;
    SetFlags(ItemFlag::GeometryRealized, item->RenderGeometry() != nullptr);
    SetFlags(ItemFlag::EffectRealized, item->EffectInst() != nullptr);
    return true;
}

Devices::IRenderGeom* GeometryNode::RenderGeometry() const
{
    Devices::IRenderItem* item = mRenderItem.Get();
    return item ? item->RenderGeometry() : nullptr;
}

void GeometryNode::RenderGeometry(Devices::IRenderGeom* geometry)
{
    Devices::IRenderItem* item = mRenderItem.Get();
    if (!item)
        return;
    if (item->RenderGeometry() != geometry)
    {
        item->RenderGeometry(geometry);
        SetFlags(ItemFlag::WorldBoxValid, false);
    }
    SetFlags(ItemFlag::GeometryRealized, true);
}

void GeometryNode::EffectInst(Devices::EffectInstance* effect)
{
    if (Devices::IRenderItem* item = mRenderItem.Get())
        item->EffectInst(effect);
    SetFlags(ItemFlag::EffectRealized, true);
}

Devices::EffectInstance* GeometryNode::EffectInst()
{
    Devices::IRenderItem* item = mRenderItem.Get();
    return item ? item->EffectInst() : nullptr;
}

void GeometryNode::WorldMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy)
{
    SharedMatrix* combined = CombineOriginAndWorld(matrix, strategy);
    if (Devices::IRenderItem* item = mRenderItem.Get())
        item->WorldMatrix(combined);
    else
        DiscardShared(combined);
    SetFlags(ItemFlag::WorldBoxValid, false);
}

void GeometryNode::WorldMatrix(SharedMatrix* matrix, bool)
{
    Devices::IRenderItem* item = mRenderItem.Get();
    if (!item)
        return;
    if (item->WorldMatrix() == matrix && !Locale())
        return;
    item->WorldMatrix(matrix);
    SetFlags(ItemFlag::WorldBoxValid, false);
    Locale(nullptr);
}

SharedMatrix* GeometryNode::WorldMatrix()
{
    Devices::IRenderItem* item = mRenderItem.Get();
    return item ? item->WorldMatrix() : nullptr;
}

void GeometryNode::WorldBox(SBox3& box)
{
    // What the node kept under parent matrices was made from the old box.
    KeptWorldBox::Forget(*this);
    mWorldBox = box;
    // Every pass asks for the radius: it is kept with the box, as copies of
    // the box carry it along.
    mWorldBox.Radius();
    SetFlags(ItemFlag::WorldBoxValid, true);
}

SBox3 GeometryNode::WorldBox()
{
    return ValidWorldBox();
}

void GeometryNode::MakeWorldBox()
{
    KeptWorldBox::Forget(*this);
    Devices::IRenderGeom* geometry = RenderGeometry();
    mWorldBox = geometry ? BoxOfModel(geometry->ModelBox()) : SBox3();
    SharedMatrix* matrix = WorldMatrix();
    WorldMatrixIsFinite(matrix);
    if (matrix && !IsInfiniteBox(mWorldBox))
    {
        TransformBox(mWorldBox, DeviceMatrixOf(*matrix));
        TransformBoxToWorld(mWorldBox, Locale());
    }
    mWorldBox.Radius();
    SetFlags(ItemFlag::WorldBoxValid, true);
}

void GeometryNode::RealizeNode(ADrawContext& dc, TraversalState& state, Objects::IWorldIterator** it)
{
    RealizeOwnItem(dc, state, it, ClippingPlanes());
}

EWorldBoxStatus GeometryNode::RealizeWorldBox(ADrawContext& dc, TraversalState& state)
{
    // The usual node of a big scene, without the general path's copies and
    // virtual box and matrix accessors.
    if (EWorldBoxStatus plain{}; RealizePlainWorldBox(state, plain))
        return plain;
    EWorldBoxStatus hook = mRealizeBoxCB(dc, state, this);
    if (hook != 0)
        return hook;
    // Under a parent's matrix a plain node keeps what the composition gave,
    // for as long as it is made from the same parent, matrix and box.
    // (The state holds the parent until it takes the combined matrix; below,
    // the composition holds it to the end.)
    SharedMatrix* keptParent = KeepsBoxUnder(state) ? state.WorldMatrix() : nullptr;
    Objects::ALocale* const keptParentLocale = state.WorldLocale();
    uint32_t stamp = 0;
    if (keptParent)
    {
        // The node's own box is made first: making it drops what was kept.
        if (IsInfiniteBox(ValidWorldBox()))
            keptParent = nullptr;
        else
        {
            stamp = WorldBoxStamp::Current();
            KeptWorldBox* kept = KeptWorldBox::Of(*this, false);
            if (kept && kept->Apply(stamp, *keptParent, keptParentLocale, WorldMatrix(), Locale(), state))
                return static_cast<EWorldBoxStatus>(0);
        }
    }
    // A style graph's lines reach beyond the node's own box, as far as the
    // graph's bounds modifier: in model space before the box is placed, in
    // pixels once it is.
    StyleGraph* graph = Style();
    const double modifier = graph ? graph->BoundsModifier() : 0.0;
    const bool widenModel = graph && modifier > 0.0 && graph->ResultSpace() == StyleGraph::eResultModelSpace;
    const bool widenScreen = graph && modifier > 0.0 && graph->ResultSpace() == StyleGraph::eResultScreenSpace;
    // Under no matrix and not turned to the eye, the node's kept world box
    // (classes below may keep their own) is its box in the pass.
    if (!state.WorldMatrix() && !Test(ItemFlag::Billboard))
    {
        SBox3 kept = WorldBox();
        const bool infinite = IsInfiniteBox(kept);
        if (!infinite)
        {
            if (widenModel)
                CalcStylizedBoundingBoxMS(kept, modifier);
            if (widenScreen)
                CalcStylizedBoundingBoxSS(dc, kept, modifier);
            state.CurrentBox(kept);
            const SBox3* lod = LODBox();
            state.CurrentLODRadius(static_cast<float>(lod ? BoxRadius(*lod) : BoxRadius(kept)));
        }
        state.WorldMatrix(WorldMatrix());
        state.WorldLocale(Locale());
        return static_cast<EWorldBoxStatus>(infinite ? 1 : 0);
    }
    SBox3 box = WorldBox();
    int status = IsInfiniteBox(box) ? 1 : 0;
    if (status == 0 && widenModel)
        CalcStylizedBoundingBoxMS(box, modifier);
    SBox3 lodBox;
    bool hasLODBox = false;
    if (const SBox3* lod = LODBox())
    {
        lodBox = *lod;
        hasLODBox = true;
    }
    SharedMatrix* parent = state.WorldMatrix();
    SharedMatrix* m = WorldMatrix();
    Objects::AutoPtr<SharedMatrix> holdM(m);

    if (Test(ItemFlag::Billboard))
    {
        SharedMatrix* b = BillboardMatrix(dc, state);
        if (b)
        {
            if (status == 0)
            {
                Objects::ADevMatrix t =
                    m ? MultiplyDev(InverseOf(*m), DeviceMatrixOf(*b)) : DeviceMatrixOf(*b);
                TransformBox(box, t);
                if (hasLODBox)
                    TransformBox(lodBox, t);
            }
            holdM = b;
            m = b;
        }
        else
        {
            status = 1;
        }
    }

    if (!parent)
    {
        if (status == 0)
        {
            if (widenScreen)
                CalcStylizedBoundingBoxSS(dc, box, modifier);
            state.CurrentBox(box);
            state.CurrentLODRadius(static_cast<float>(hasLODBox ? BoxRadius(lodBox) : BoxRadius(box)));
        }
        state.WorldMatrix(m);
        state.WorldLocale(Locale());
        return static_cast<EWorldBoxStatus>(status);
    }
    if (status == 0)
    {
        TransformBox(box, DeviceMatrixOf(*parent));
        TransformBoxToWorld(box, state.WorldLocale());
        if (hasLODBox)
        {
            TransformBox(lodBox, DeviceMatrixOf(*parent));
            TransformBoxToWorld(lodBox, state.WorldLocale());
        }
        if (widenScreen)
            CalcStylizedBoundingBoxSS(dc, box, modifier);
        state.CurrentBox(box);
        state.CurrentLODRadius(static_cast<float>(hasLODBox ? BoxRadius(lodBox) : BoxRadius(box)));
    }
    Objects::ALocale* locale = nullptr;
    Objects::AutoPtr<SharedMatrix> holdParent(parent);
    Objects::ADevMatrix combined =
        m ? MultiplyInLocales(*m, Locale(), *parent, state.WorldLocale(), locale)
          : MultiplyInLocales(Objects::ADevMatrix(), Locale(), *parent, state.WorldLocale(), locale);
    state.WorldMatrix(NewSharedMatrix(combined));
    state.WorldLocale(locale);
    if (keptParent && status == 0)
        if (KeptWorldBox* kept = KeptWorldBox::Of(*this, true))
            kept->Keep(stamp, *keptParent, keptParentLocale, WorldMatrix(), Locale(), state);
    return static_cast<EWorldBoxStatus>(status);
}

bool GeometryNode::KeepsBoxUnder(const TraversalState& state)
{
    // What the composition gives depends on the draw context only through
    // billboards, style graphs and box hooks, and classes below may place
    // their boxes otherwise.
    return state.WorldMatrix() && !(ItemFlags() & (ItemFlag::Billboard | ItemFlag::HasStyle)) &&
           mRealizeBoxCB == &RealizeWorldBoxImp && IsExactly<GeometryNode>(*this);
}

bool GeometryNode::KeptBoxUnder(const TraversalState& parent, Objects::SBox3& box, Objects::ALocale*& locale)
{
    if (!KeepsBoxUnder(parent) || !Test(ItemFlag::WorldBoxValid))
        return false;
    KeptWorldBox* kept = KeptWorldBox::Of(*this, false);
    return kept && kept->Box(WorldBoxStamp::Current(), *parent.WorldMatrix(), parent.WorldLocale(), WorldMatrix(),
                             Locale(), box, locale);
}

GeometryNode::RealizeCB GeometryNode::RealizeMethodCB()
{
    return mRealizationCB;
}

void GeometryNode::RealizeMethodCB(RealizeCB fn)
{
    mRealizationCB = fn ? fn : &RealizeNodeImp;
}

void GeometryNode::RealizeNodeImp(ADrawContext&, TraversalState&, Objects::IWorldIterator**, GeometryNode*) {}

// The item is missing only when memory ran out at construction: the forwarders
// then answer defaults instead of failing.
unsigned short GeometryNode::SubMaterialID() const
{
    return mRenderItem.Get() ? mRenderItem->SubMaterialID() : 0;
}
void GeometryNode::SubMaterialID(unsigned short id)
{
    if (mRenderItem.Get())
        mRenderItem->SubMaterialID(id);
}
short GeometryNode::SubRenderIndex() const
{
    return mRenderItem.Get() ? mRenderItem->SubRenderIndex() : 0;
}
void GeometryNode::SubRenderIndex(short index)
{
    if (mRenderItem.Get())
        mRenderItem->SubRenderIndex(index);
}
int GeometryNode::ObjectID() const
{
    return mRenderItem.Get() ? mRenderItem->ObjectID() : 0;
}
void GeometryNode::ObjectID(int id)
{
    if (mRenderItem.Get())
        mRenderItem->ObjectID(id);
}
unsigned char GeometryNode::StyleID() const
{
    return mRenderItem.Get() ? mRenderItem->StyleID() : 0;
}
void GeometryNode::StyleID(unsigned char id)
{
    if (mRenderItem.Get())
        mRenderItem->StyleID(id);
}
GeometryNode::DrawPassFn GeometryNode::DrawPassCB() const
{
    return mRenderItem.Get() ? mRenderItem->DrawPassCB() : nullptr;
}
void GeometryNode::DrawPassCB(DrawPassFn fn)
{
    if (mRenderItem.Get())
        mRenderItem->DrawPassCB(fn);
}
} // namespace Graphics
} // namespace Vyx
