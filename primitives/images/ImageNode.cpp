/*
 * Shows a texture on a unit quad held by a single render item in the node's attribute cache. The
 * setters only store values and clear flags; the matrix, the box and the geometry are rebuilt when
 * next asked for. WorldMatrix turns the start position and texture size into the item's matrix,
 * WorldBox derives its box from that matrix, and RealizeNode gives the item its mesh, effect and
 * texture. Every path reaches the item through Item, which can return null.
 */
#include "primitives/images/ImageNode.h"

#include <new>

#include "core/nodes/AttributeCache.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "primitives/nodes/APrimitiveNode.h"

namespace Vyx
{
namespace Graphics
{
using Objects::AutoPtr;
using Objects::SharedMatrix;

ImageNode::ImageNode()
{
    NewItem();
}

ImageNode::ImageNode(const vec3<float>& start, Devices::ARenderTexture* texture)
    : mTexture(texture), mStart(start)
{
    NewItem();
}

ImageNode::ImageNode(const ImageNode& other)
    : ARenderNode(other), NetObjectCountImpl<ImageNode>(other), mMatrixSet(other.mMatrixSet),
      mTexture(other.mTexture.Get()), mStart(other.mStart), mWorldBox(other.mWorldBox)
{
    // Attributes brought along by the base copy are kept; an item is created only when there are
    // none.
    if (!Attributes())
        NewItem();
}

ImageNode& ImageNode::operator=(const ImageNode& other)
{
    if (this != &other)
    {
        ARenderNode::operator=(other);
        mMatrixSet = other.mMatrixSet;
        mTexture = other.mTexture.Get();
        mStart = other.mStart;
        mWorldBox = other.mWorldBox;
    }
    return *this;
}

ImageNode::~ImageNode()
{
    mTexture = nullptr;
}

void ImageNode::NewItem()
{
    Attributes(AttributeCache::New());
    AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem());
    // Item looks the render item up with these same ids, level and last argument, so the two calls
    // must change together. If the allocation fails nothing is stored, Item returns null and
    // RealizeNode leaves without drawing.
    if (AttributeCache* cache = Attributes(); cache && item.Get())
        cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                        AsRefCounted(item.Get()), 15, false, 1);
    SetFlags(ItemFlag::FullyRealized, false);
}

Devices::IRenderItem* ImageNode::Item()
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

void ImageNode::StartPos(const vec3<float>& start)
{
    mStart = start;
    // The matrix and the box must be invalidated together: WorldBox is computed from WorldMatrix,
    // so a box refreshed over an old matrix would still show the old position.
    mMatrixSet = false;
    SetFlags(ItemFlag::GeometryRealized | ItemFlag::WorldBoxValid, false);
}

void ImageNode::Texture(Devices::ARenderTexture* texture)
{
    // Setting the same texture again keeps the realized state and avoids a needless rebuild.
    if (texture == mTexture.Get())
        return;
    mTexture = texture;
    // The matrix holds the texture's content size, so a new texture needs a new one even at the
    // same start position.
    mMatrixSet = false;
    SetFlags(ItemFlag::EffectRealized | ItemFlag::WorldBoxValid, false);
}

SharedMatrix* ImageNode::WorldMatrix()
{
    Devices::IRenderItem* item = Item();
    if (!item)
        return nullptr;
    if (!mMatrixSet)
    {
        if (Devices::ARenderTexture* texture = mTexture.Get())
        {
            AutoPtr<SharedMatrix> m(new (std::nothrow) SharedMatrix());
            if (m.Get())
            {
                // The diagonal scales the unit quad and the fourth row moves it. A 200 by 100
                // texture at (10, 20, 0) puts the quad's corner (1, 1, 0) at (210, 120, 0).
                Objects::ADevMatrix& d = m->Matrix();
                d.M41(mStart.x);
                d.M42(mStart.y);
                d.M43(mStart.z);
                d.M11(float(texture->ContentWidth()));
                d.M22(float(texture->ContentHeight()));
                item->WorldMatrix(m.Get());
            }
        }
        // Set without a texture too, so the work is not repeated until StartPos or Texture clears
        // the flag.
        mMatrixSet = true;
    }
    return item->WorldMatrix();
}

Objects::SBox3 ImageNode::WorldBox()
{
    if (!Test(ItemFlag::WorldBoxValid))
    {
        SharedMatrix* m = WorldMatrix();
        if (m)
        {
            // The box starts as the flat unit quad, takes the item's matrix first and the locale
            // second, the matrix being expressed in the locale's coordinates.
            mWorldBox = Objects::SBox3(vec3<double>{0.0, 0.0, 0.0}, vec3<double>{1.0, 1.0, 0.0});
            mWorldBox.TransformAndRebox(DeviceMatrixOf(*m));
            TransformBoxToWorld(mWorldBox, Locale());
        }
        else
            mWorldBox.Clear();
        // The cleared box of a node without a matrix is cached as well.
        SetFlags(ItemFlag::WorldBoxValid, true);
    }
    return mWorldBox;
}

void ImageNode::RealizeNode(Devices::ADrawContext& dc, TraversalState&, Objects::IWorldIterator**)
{
    Devices::ARenderTexture* texture = mTexture.Get();
    if (TestAll(ItemFlag::FullyRealized) || !texture)
        return;
    Devices::IRenderItem* item = Item();
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    if (!item)
        return;
    // A unit quad as a strip, with the image's first row (v = 0) at the top
    // (y = 1).
    static const float kQuad[4][5] = {{0, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {1, 0, 0, 1, 1}, {1, 1, 0, 1, 0}};
    Devices::AVertexFormat* format =
        Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFTexCoord0);
    Devices::VertexBufferBuilder builder(4, format);
    for (const float* v : kQuad)
    {
        // Each row holds x, y, z, u, v. The rows go bottom left, top left, bottom right, top
        // right, so the strip forms two triangles that share the edge between the second and third
        // vertices.
        const int at = builder.AddPosition(v[0], v[1], v[2]);
        builder.SetTexCoord2D(at, v[3], v[4]);
    }
    AutoPtr<Devices::AVertexBuffer> vb(builder.ToVertexBuffer(device, 0, 1, 2, true));
    if (vb.Get())
        if (AutoPtr<Devices::SimpleMesh> mesh(new (std::nothrow) Devices::SimpleMesh(
                Objects::EPRIMITIVE_TRIANGLESTRIP, vb.Get(), nullptr, nullptr));
            mesh.Get())
            item->RenderGeometry(mesh.Get());
    // An effect already on the item is kept, so a texture change only replaces the texture inside
    // it further down.
    if (!item->EffectInst() && device)
        if (Devices::ARenderEffect* effect =
                device->Caches().Effects().Acquire(APrimitiveNode::StockSolidName()))
            if (AutoPtr<Devices::EffectInstance> instance(effect->NewInstance()); instance.Get())
                item->EffectInst(instance.Get());
    Devices::ASamplerState* sampler = device ? device->Caches().SamplerStates().Acquire(
                                                   Devices::ETextureFilter(0), Devices::ETextureAddress(1))
                                             : nullptr;
    AutoPtr<Devices::TextureInstance> instance(new (std::nothrow) Devices::TextureInstance(texture, sampler));
    if (instance.Get() && texture->Kind() == 2 && texture->SurfaceWidth() > 0 && texture->SurfaceHeight() > 0)
    {
        // Only the content part of a larger surface is shown.
        Objects::ADevMatrix scale;
        // Texture coordinates span the whole surface, so they are shrunk to the content. Content
        // 300 wide on a surface 512 wide gives 300 / 512 = 0.586, and u = 1 then falls on the
        // content's right edge. The size tests above keep the divisor from being zero.
        scale.M11(float(texture->ContentWidth()) / float(texture->SurfaceWidth()));
        scale.M22(float(texture->ContentHeight()) / float(texture->SurfaceHeight()));
        instance->Matrix(scale);
        instance->UseMatrix(true);
    }
    // Texture and alpha flag are set only on an effect that answers to the solid interface;
    // another kind is left as it is.
    if (auto* solid = item->EffectInst()
                          ? static_cast<Devices::SolidEffectInstance*>(
                                item->EffectInst()->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                          : nullptr)
    {
        solid->Texture(instance.Get());
        solid->TextureAlphaFlag(texture->HasTransparentAlpha());
    }
    SetFlags(ItemFlag::FullyRealized, true);
}

} // namespace Graphics
} // namespace Vyx
