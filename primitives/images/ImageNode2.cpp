/*
 * Turns an image model, a surface or a filled closed curve, into one textured render item. Setters
 * clear the realized flag, and the next RealizeNode does the whole job in order: make sure of an
 * effect, write the texture and opacity into it, build buffers, add the vertex channels the effect
 * requires, then choose a plain or a split mesh. Vertices are built around the centre of the
 * model's box, so replacing the model also shifts the world matrix. The item sits in the attribute
 * cache and is fetched through Item.
 */
#include "primitives/images/ImageNode2.h"

#include <new>
#include <vector>

#include "core/nodes/AttributeCache.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/CoherentSplitMesh.h"
#include "platform/devices/meshes/MeshSupplement.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/geometry/curves/APrimitiveContext.h"
#include "primitives/images/ImageTexture.h"
#include "primitives/nodes/APrimitiveNode.h"

namespace Vyx
{
namespace Graphics
{
using Objects::AutoPtr;
using Objects::SharedMatrix;

template <class T> ImageNode2<T>::ImageNode2()
{
    NewItem();
}

template <class T> ImageNode2<T>::ImageNode2(Objects::Image<T>* model) : mModel(model)
{
    NewItem();
}

template <class T>
ImageNode2<T>::ImageNode2(const ImageNode2& other)
    : PlacedNode<ARenderNode>(other), Objects::NetObjectCountImpl<ImageNode2<T>>(other),
      mModel(other.mModel.Get()), mEffect(other.mEffect.Get()), mUseDrawOrderZ(other.mUseDrawOrderZ)
{
    // A fresh item is needed only when the base copy brought no attributes.
    if (!Attributes())
        NewItem();
}

template <class T> ImageNode2<T>& ImageNode2<T>::operator=(const ImageNode2& other)
{
    if (this != &other)
    {
        PlacedNode<ARenderNode>::operator=(other);
        mModel = other.mModel.Get();
        mEffect = other.mEffect.Get();
        mUseDrawOrderZ = other.mUseDrawOrderZ;
    }
    return *this;
}

template <class T> ImageNode2<T>::~ImageNode2()
{
    mEffect = nullptr;
    mWorldMatrix = nullptr;
    mModel = nullptr;
}

template <class T> void ImageNode2<T>::NewItem()
{
    Attributes(AttributeCache::New());
    AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem());
    // The ids, level and last argument form the key that Item uses to find this entry; keep both
    // calls in step. A failed allocation leaves the cache without an item, and RealizeNode then
    // returns early.
    if (AttributeCache* cache = Attributes(); cache && item.Get())
        cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                        AsRefCounted(item.Get()), 15, false, 1);
    SetFlags(ItemFlag::FullyRealized, false);
}

template <class T> Devices::IRenderItem* ImageNode2<T>::Item()
{
    CacheContainer container;
    AttributeCache* cache = Attributes();
    if (!cache ||
        !cache->GetCacheContainer(container, AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                                  15, 1) ||
        container.Count() == 0 || !container[0])
        return nullptr;
    return AsRenderItem(container[0]);
}

template <class T> vec3<double> ImageNode2<T>::GeometryOrigin()
{
    Objects::Image<T>* model = mModel.Get();
    if (!model)
        return {0.0, 0.0, 0.0};
    const Objects::SBox3 box = model->BoundingBox();
    // An empty box has no usable centre, so it counts as the origin, just like a missing model.
    return box.IsEmpty() ? vec3<double>{0.0, 0.0, 0.0} : box.Center();
}

template <class T> void ImageNode2<T>::Model(Objects::Image<T>* model)
{
    // The origin depends on mModel, so it has to be read once before and once after the
    // assignment. If the old box is centred at (5, 0, 0) and the new one at (8, 0, 0), the matrix
    // moves by (3, 0, 0), which makes up for vertices now being built around the new centre.
    const vec3<double> o1 = GeometryOrigin();
    mModel = model;
    const vec3<double> o2 = GeometryOrigin();
    if (SharedMatrix* current = mWorldMatrix.Get())
        mWorldMatrix = OffsetWorldMatrix(current, vec3<double>{o2.x - o1.x, o2.y - o1.y, o2.z - o1.z});
    SetFlags(ItemFlag::GeometryRealized | ItemFlag::WorldBoxValid, false);
}

template <class T> void ImageNode2<T>::EffectInst(Devices::EffectInstance* effect)
{
    mEffect = effect;
    // RealizeNode tests this flag alone. The geometry must be rebuilt as well, because the effect
    // decides which vertex channels are required.
    SetFlags(ItemFlag::GeometryRealized, false);
}

template <class T> void ImageNode2<T>::UseDrawOrderZ(bool on)
{
    mUseDrawOrderZ = on;
    // The value reaches the effect only through ApplyTexture, which runs inside RealizeNode, so a
    // new realization has to be forced.
    SetFlags(ItemFlag::GeometryRealized, false);
}

template <class T> Objects::SBox3 ImageNode2<T>::WorldBox()
{
    return this->CachedWorldBox(
        [this]
        {
            Objects::Image<T>* model = mModel.Get();
            return model ? model->BoundingBox() : Objects::SBox3();
        });
}

template <class T> void ImageNode2<T>::ApplyTexture(Devices::AVirtualDevice* device)
{
    // The model is dereferenced without a test; RealizeNode calls this only after checking that
    // there is one.
    Objects::ImageAttribute* a = mModel->ImageAttr();
    if (!a)
        return;
    auto* solid = mEffect.Get() ? static_cast<Devices::SolidEffectInstance*>(
                                      mEffect->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                                : nullptr;
    if (!ImageTexture::Apply(device, *a, solid))
        return;
    // The draw-order flag and the attribute's opacity are written only after the texture was
    // applied; otherwise the effect keeps its former values.
    solid->UseDrawOrderZ(mUseDrawOrderZ);
    solid->Opacity(a->Opacity());
}

template <class T>
bool ImageNode2<T>::BuildGeometry(Devices::AVirtualDevice* device, AutoPtr<Devices::AVertexBuffer>& vb,
                                  AutoPtr<Devices::AIndexBuffer>& ib)
{
    Objects::Image<T>* model = mModel.Get();
    const bool sixteenBit = device && device->Caps().sixteenBitIndices;
    const vec3<double> origin = GeometryOrigin();
    // A surface takes precedence: the curve is looked at only when the model has no surface.
    if (Objects::Surface<T>* surface = model->SurfaceModel())
    {
        // Only a bounded plane asks the sampling for texture coordinates. For other surfaces
        // RealizeNode has the missing channels computed afterwards, if the effect requires them.
        const bool plane = dynamic_cast<Objects::BoundedPlane<T>*>(surface) != nullptr;
        Devices::VertexBufferBuilder vertices(Devices::FormatCache::Acquire(
            plane ? Devices::eVFPosition | Devices::eVFTexCoord0 : Devices::eVFPosition));
        Devices::IndexBufferBuilder indices(64, false);
        if (!model->SamplePoints(&vertices, &indices, T(1), origin))
            return false;
        vb = vertices.ToVertexBuffer(device, 0, 3, 2, true);
        // Without indices ib stays null, which is still a success; the caller then counts and
        // draws the vertices directly.
        if (indices.Count() > 0)
            ib = indices.ToIndexBuffer(device, sixteenBit, 0, 3, 2, true);
        return vb.Get() != nullptr;
    }
    Objects::Curve<T>* curve = model->CurveModel();
    if (!curve || !curve->Fillable())
        return false;
    Objects::APrimitiveContext ctx;
    ctx.Offset(origin);
    ctx.ActivePrimitive(curve);
    Objects::ListOfPoints3D<T> points;
    if (!curve->GetSamplePoints(curve->SamplingCount(), points, &ctx) || points.Count() < 4)
        return false;                 // under three distinct points: nothing to fill
    const int n = points.Count() - 1; // the last repeats the first
    Devices::VertexBufferBuilder vertices(Devices::FormatCache::Acquire(Devices::eVFPosition));
    // Vertices are added in order, so the outline is simply 0 to n - 1.
    std::vector<uint32_t> outline(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const vec3<T>& p = points.Data()[i];
        vertices.AddPosition(float(double(p.x) - origin.x), float(double(p.y) - origin.y),
                             float(double(p.z) - origin.z));
        outline[size_t(i)] = uint32_t(i);
    }
    vb = vertices.ToVertexBuffer(device, 0, 3, 2, true);
    // A polygon with n corners splits into n - 2 triangles: 6 sampled points give n = 5, 3
    // triangles and 9 indices. The count test above ensures n is at least 3, so the size never
    // goes below one triangle.
    std::vector<uint32_t> triangles(size_t(n - 2) * 3);
    // The triangulation works on the finished vertex buffer, so that is made first, and a null
    // buffer skips the call.
    if (!vb.Get() || !Devices::MeshSupplement::TriangulatePolygon(
                         vb.Get(), n, outline.data(), triangles.data(), int(triangles.size()), nullptr))
    {
        Devices::Sys::Warning(u"Triangulate Failed!");
        // Dropped so that a failure does not hand the caller vertices without triangles.
        vb = nullptr;
        return false;
    }
    Devices::IndexBufferBuilder indices(int(triangles.size()), false);
    indices.SetPrimitiveType(Objects::EPRIMITIVE_TRIANGLELIST);
    indices.AddIndices(int(triangles.size()), triangles.data(), 0);
    ib = indices.ToIndexBuffer(device, sixteenBit, 0, 3, 2, true);
    // Unlike a surface, a filled curve needs its indices: the outline's vertices in order are not
    // a triangle list.
    return ib.Get() != nullptr;
}

template <class T>
void ImageNode2<T>::RealizeNode(Devices::ADrawContext& dc, TraversalState&, Objects::IWorldIterator**)
{
    if (Test(ItemFlag::GeometryRealized))
        return;
    Devices::IRenderItem* item = Item();
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    // The flag stays clear on this way out, so a later call tries again once a model is set.
    if (!item || !mModel.Get())
        return;
    // An effect given by the caller is kept; the stock one only fills the gap. This must come
    // before ApplyTexture, which writes into the effect.
    if (!mEffect.Get() && device)
        if (Devices::ARenderEffect* effect =
                device->Caches().Effects().Acquire(APrimitiveNode::StockSolidName()))
            mEffect = AutoPtr<Devices::EffectInstance>(effect->NewInstance());
    if (!mWorldMatrix.Get())
        mWorldMatrix = AutoPtr<SharedMatrix>(new (std::nothrow) SharedMatrix());
    ApplyTexture(device);

    AutoPtr<Devices::AVertexBuffer> vb;
    AutoPtr<Devices::AIndexBuffer> ib;
    AutoPtr<Devices::IRenderGeom> geometry;
    if (BuildGeometry(device, vb, ib))
    {
        // The channels the effect needs that the sampling did not give.
        if (mEffect.Get())
        {
            // The pointer goes in as the current buffer and may come back as another one. It
            // replaces vb only if the call succeeded and really changed it.
            Devices::AVertexBuffer* v = vb.Get();
            if (Devices::MeshSupplement::ComputeMissingData(&v, mEffect->RequiredVertexFormat(nullptr),
                                                            ib.Get(), Objects::EPRIMITIVE_TRIANGLELIST, false,
                                                            false) &&
                v != vb.Get())
                vb = AutoPtr<Devices::AVertexBuffer>(v);
        }
        const int limit = device ? device->Caps().vertexLimit : 0x7FFFFFFF;
        // Indexed geometry is measured by its indices, otherwise by its vertices; vb is not null
        // here because BuildGeometry returned true.
        const int count = ib.Get() ? ib->ElementCount() : vb->VertexCount();
        // The comparison is strict: with a limit of 60000, a count of 59999 stays one mesh and
        // 60000 is already split. Without a device the limit is the largest int, which in practice
        // means a single mesh.
        if (limit > count)
            geometry = AutoPtr<Devices::IRenderGeom>(new (std::nothrow) Devices::SimpleMesh(
                Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), ib.Get(), nullptr));
        else
            geometry = AutoPtr<Devices::IRenderGeom>(new (std::nothrow) Devices::CoherentSplitMesh(
                Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), ib.Get(), 65536));
    }
    // Also reached when no geometry was built; the null then replaces the previous mesh, so an old
    // picture does not stay on screen.
    item->RenderGeometry(geometry.Get());
    if (Test(ItemFlag::IgnoreDCClipping))
        item->IgnoreDCClippingPlanes(true);
    item->ClippingPlanes(ClippingPlanes());
    item->EffectInst(mEffect.Get());
    // Set even when nothing could be built, so such a model is not sampled again each time, only
    // after Model, EffectInst or UseDrawOrderZ clears the flag.
    SetFlags(ItemFlag::GeometryRealized, true);
}

template class ImageNode2<float>;
template class ImageNode2<double>;
} // namespace Graphics
} // namespace Vyx
