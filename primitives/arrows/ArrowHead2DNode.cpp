/*
 * Turns an arrow head model into cached render items in two steps, geometry and effect, each
 * guarded by its own flag. The setters clear the flag of what they change, and RealizeNode() later
 * runs the steps whose flag is clear. Geometry passes from the model through one pair of builders
 * per part into buffers, meshes and items, which are filed in the attribute cache. The effect step
 * finds the items again through that cache, so both steps must use the same IDs.
 */
#include "primitives/arrows/ArrowHead2DNode.h"

#include <memory>
#include <new>
#include <vector>

#include "core/nodes/AttributeCache.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "primitives/nodes/APrimitiveNode.h"

namespace Vyx
{
namespace Graphics
{
using Objects::AutoPtr;
using Objects::SharedMatrix;

template <class T> ArrowHead2DNode<T>::ArrowHead2DNode()
{
    // Without a cache, BuildItems() would have nowhere to keep its items and they would be
    // released as soon as they were built.
    Attributes(AttributeCache::New());
}

template <class T>
ArrowHead2DNode<T>::ArrowHead2DNode(Objects::ArrowHead2D<T>* model, Devices::EffectInstance* effect,
                                    Devices::AVertexFormat* format)
    : mModel(model), mEffect(effect), mFormat(format)
{
    Attributes(AttributeCache::New());
}

// The copy points to the same model, effect instance and format as the source; none of them is
// cloned.
template <class T>
ArrowHead2DNode<T>::ArrowHead2DNode(const ArrowHead2DNode& other)
    : PlacedNode<ARenderNode>(other), Objects::NetObjectCountImpl<ArrowHead2DNode<T>>(other),
      mModel(other.mModel.Get()), mEffect(other.mEffect.Get()), mFormat(other.mFormat.Get())
{
    if (!Attributes())
        Attributes(AttributeCache::New());
}

template <class T> ArrowHead2DNode<T>& ArrowHead2DNode<T>::operator=(const ArrowHead2DNode& other)
{
    if (this != &other)
    {
        PlacedNode<ARenderNode>::operator=(other);
        mModel = other.mModel.Get();
        mEffect = other.mEffect.Get();
        mFormat = other.mFormat.Get();
    }
    return *this;
}

template <class T> ArrowHead2DNode<T>::~ArrowHead2DNode()
{
    mFormat = nullptr;
    mWorldMatrix = nullptr;
    mEffect = nullptr;
    mModel = nullptr;
}

// Both instantiations widen to double, so Model() subtracts two origins without first rounding the
// difference to float.
template <class T> vec3<double> ArrowHead2DNode<T>::GeometryOrigin()
{
    Objects::ArrowHead2D<T>* model = mModel.Get();
    if (!model)
        return {0.0, 0.0, 0.0};
    const vec3<T>& p = model->StartPoint();
    return {double(p.x), double(p.y), double(p.z)};
}

template <class T> void ArrowHead2DNode<T>::Model(Objects::ArrowHead2D<T>* model)
{
    // The old origin has to be read before mModel changes. A start point going from (1, 0, 0) to
    // (4, 2, 0) offsets the matrix by (3, 2, 0); a missing model counts as (0, 0, 0) on either
    // side.
    const vec3<double> o1 = GeometryOrigin();
    mModel = model;
    const vec3<double> o2 = GeometryOrigin();
    if (SharedMatrix* current = mWorldMatrix.Get())
        mWorldMatrix = OffsetWorldMatrix(current, vec3<double>{o2.x - o1.x, o2.y - o1.y, o2.z - o1.z});
    // Unlike the other setters, this one does not return early for the same pointer, so setting a
    // model again after editing it forces a rebuild, with a zero offset.
    SetFlags(ItemFlag::GeometryRealized | ItemFlag::WorldBoxValid, false);
}

template <class T> void ArrowHead2DNode<T>::EffectInst(Devices::EffectInstance* effect)
{
    if (effect == mEffect.Get())
        return;
    mEffect = effect;
    SetFlags(ItemFlag::EffectRealized, false);
}

template <class T> void ArrowHead2DNode<T>::VertexFormat(Devices::AVertexFormat* format)
{
    if (format == mFormat.Get())
        return;
    mFormat = format;
    SetFlags(ItemFlag::GeometryRealized, false);
}

template <class T> Objects::SBox3 ArrowHead2DNode<T>::WorldBox()
{
    return this->CachedWorldBox(
        [this]
        {
            Objects::ArrowHead2D<T>* model = mModel.Get();
            return model ? model->BoundingBox() : Objects::SBox3();
        });
}

template <class T> Devices::AVertexFormat* ArrowHead2DNode<T>::BuildFormat(Devices::AVirtualDevice* device)
{
    Devices::AVertexFormat* format = mFormat.Get();
    // The stock effect is stored through EffectInst(), which also clears EffectRealized, so the
    // effect step that follows hands it to the new items. Later builds find it in mEffect and
    // don't acquire another.
    if (!format && !mEffect.Get() && device)
        if (Devices::ARenderEffect* effect =
                device->Caches().Effects().Acquire(APrimitiveNode::StockSolidName(), nullptr))
            EffectInst(effect->NewInstance());
    // This also covers the stock instance stored just above.
    if (!format && mEffect.Get())
        format = mEffect->RequiredVertexFormat(nullptr);
    // Bits above the lowest two are dropped, so 0x7 becomes 0x3. Position is added in every case,
    // even when the format yields 0.
    const uint32_t bits = format ? format->FormatBits(false) & 0x3u : Devices::eVFPosition;
    return Devices::FormatCache::Acquire(bits | Devices::eVFPosition);
}

template <class T> void ArrowHead2DNode<T>::BuildItems(Devices::ADrawContext& dc)
{
    AttributeCache* cache = Attributes();
    // The items of an earlier build go first, otherwise they would stay in the cache beside the
    // new ones.
    if (cache)
        cache->ClearIDs(AttributeLODList::BaseDataID(), nullptr, -1, 1);
    // RealizeNode() has already returned if there is no model, so the pointer is used untested.
    Objects::ArrowHead2D<T>* model = mModel.Get();
    const int parts = model->PartCount();
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    Devices::AVertexFormat* format = BuildFormat(device);
    // These vectors own the builders, while the two lists below get plain pointers. Entry i
    // belongs to part i in all four.
    std::vector<std::unique_ptr<Devices::VertexBufferBuilder>> vertexBuilders;
    std::vector<std::unique_ptr<Devices::IndexBufferBuilder>> indexBuilders;
    Objects::ListOfVertexBuilders vertices(parts);
    Objects::ListOfIndexBuilders indices(parts);
    for (int i = 0; i < parts; ++i)
    {
        vertexBuilders.emplace_back(new (std::nothrow) Devices::VertexBufferBuilder());
        indexBuilders.emplace_back(new (std::nothrow) Devices::IndexBufferBuilder(64, false));
        if (!vertexBuilders.back() || !indexBuilders.back())
            return;
        vertexBuilders.back()->SetVertexFormat(format);
        vertices.Add(vertexBuilders.back().get());
        indices.Add(indexBuilders.back().get());
    }
    // One call fills every part, so all builders must be listed, with their vertex format set,
    // before it.
    model->SamplePoints(vertices, indices);
    const bool sixteenBit = device && device->Caps().sixteenBitIndices;
    for (int i = 0; i < parts; ++i)
    {
        Devices::IndexBufferBuilder& ib = *indexBuilders[size_t(i)];
        AutoPtr<Devices::AVertexBuffer> vb(vertexBuilders[size_t(i)]->ToVertexBuffer(device, 0, 3, 2, true));
        // A part without indices gets a null index buffer, and its mesh is made from the vertices
        // alone.
        AutoPtr<Devices::AIndexBuffer> index(
            ib.Count() > 0 ? ib.ToIndexBuffer(device, sixteenBit, 0, 3, 2, true) : nullptr);
        // A part that yields no vertex buffer is skipped and the rest go on, so there can be fewer
        // items than parts.
        if (!vb.Get())
            continue;
        AutoPtr<Devices::SimpleMesh> mesh(
            new (std::nothrow) Devices::SimpleMesh(ib.PrimitiveType(), vb.Get(), index.Get(), nullptr));
        AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem());
        if (!mesh.Get() || !item.Get())
            continue;
        item->RenderGeometry(mesh.Get());
        item->WorldMatrix(WorldMatrix());
        // The two IDs, the level 15 and the final 1 must match the lookup in RealizeNode(), or the
        // effect step would not find the item.
        if (cache)
            cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                            AsRefCounted(item.Get()), 15, false, 1);
    }
}

template <class T>
void ArrowHead2DNode<T>::RealizeNode(Devices::ADrawContext& dc, TraversalState&, Objects::IWorldIterator**)
{
    // The flags are left alone here, so a model set later is still realized.
    if (!mModel.Get())
        return;
    if (!Test(ItemFlag::GeometryRealized))
    {
        BuildItems(dc);
        SetFlags(ItemFlag::GeometryRealized, true);
    }
    // Tested only after the geometry step, because BuildItems() may store a stock effect and clear
    // this flag; mEffect is read here for the same reason.
    if (!Test(ItemFlag::EffectRealized))
    {
        Devices::EffectInstance* effect = mEffect.Get();
        CacheContainer container;
        if (AttributeCache* cache = Attributes())
            if (cache->GetCacheContainer(container, AttributeLODList::BaseDataID(),
                                         AttributeLODList::UnstylizedID(), 15, 1))
                for (int i = 0; i < container.Count(); ++i)
                    if (Devices::IRenderItem* item = container[i] ? AsRenderItem(container[i]) : nullptr)
                        item->EffectInst(effect);
        SetFlags(ItemFlag::EffectRealized, true);
    }
}

// The member templates are defined in this source file and the header declares these two
// instantiations extern, so another T would need its own line here.
template class ArrowHead2DNode<float>;
template class ArrowHead2DNode<double>;
} // namespace Graphics
} // namespace Vyx
