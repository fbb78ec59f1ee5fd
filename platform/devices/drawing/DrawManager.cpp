/*
 * Builds small box and quad meshes on the fly and draws them, and holds the standard routines that
 * put a geometry on the device. A box or quad goes from the vertex and index builders into a
 * SimpleMesh, then to RenderItem::Draw, which with no draw callback in play comes back to
 * DrawGeometry and its loop over the passes. StdDraw picks an effect instance and StdDrawPass a
 * geometry, and they end in the same DrawGeometry. The drawing helpers take their device from the
 * context and draw nothing without one. The unit boxes and the reserved byte count are shared
 * state, changed under mLock.
 */
#include "platform/devices/drawing/DrawManager.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

// Makes a new instance of the stock solid effect for each call, colours it and leaves the geometry
// to the overload that takes an instance. If the effect or the instance cannot be had, nothing is
// drawn.
void DrawManager::DrawBox(ADrawContext& context, const Vyx::Objects::Box3& box, bool a, bool b,
                          const float* rgba)
{
    AVirtualDevice* device = context.VirtualDevice();
    if (!device || box.IsEmpty())
        return;
    ARenderEffect* solid = device->Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_Solid"));
    if (!solid)
        return;
    Vyx::Objects::AutoPtr<EffectInstance> instance = solid->NewInstance();
    if (!instance)
        return;
    // An instance that does not answer to this interface id is still drawn, with its parameters as
    // they are.
    if (auto* s =
            static_cast<SolidEffectInstance*>(instance->GetInterface(SolidEffectInstance::InterfaceID())))
    {
        // A non-null `rgba` must point to four floats: the first three are the colour, the fourth
        // the opacity.
        s->Color(rgba ? vec3<float>{rgba[0], rgba[1], rgba[2]} : vec3<float>{1.0f, 1.0f, 1.0f});
        s->Opacity(rgba ? rgba[3] : 1.0f);
    }
    DrawBox(context, box, a, b, instance);
}

void DrawManager::DrawBox(ADrawContext& context, const Vyx::Objects::Box3& box, bool solid, bool,
                          EffectInstance* instance)
{
    if (!context.VirtualDevice() || box.IsEmpty() || !instance)
        return;
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition));
    // Corner i takes the maximum of x, y or z where bit 0, 1 or 2 of i is set: corner 5 (binary
    // 101) is (max x, min y, max z). The index loops below rely on this numbering.
    for (int i = 0; i < 8; ++i)
        vb.AddPosition((i & 1) ? box.mMax.x : box.mMin.x, (i & 2) ? box.mMax.y : box.mMin.y,
                       (i & 4) ? box.mMax.z : box.mMin.z);
    // Room for the larger case: 6 faces of 2 triangles make 36 indices, while 12 edges make 24.
    IndexBufferBuilder ib(36);
    const Vyx::Objects::EPrimitiveType type =
        solid ? Vyx::Objects::EPRIMITIVE_TRIANGLELIST : Vyx::Objects::EPRIMITIVE_LINELIST;
    if (solid)
    {
        // Two triangles per face; faces of constant coordinate k at side 0 or 1.
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t side = 0; side < 2; ++side)
            {
                // For k = 0 and side 1 these are bit 1, u 2 and w 4, so the corners are 1, 3, 7,
                // 5: the face at maximum x, going round it. The opposite face has corners 0, 2, 6,
                // 4, and its triangles are wound the other way so that both face outwards.
                const uint32_t bit = 1u << k, u = 1u << ((k + 1) % 3), w = 1u << ((k + 2) % 3);
                const uint32_t base = side ? bit : 0u;
                const uint32_t c0 = base, c1 = base | u, c2 = base | u | w, c3 = base | w;
                if (side)
                {
                    ib.AddTriangle(c0, c1, c2);
                    ib.AddTriangle(c0, c2, c3);
                }
                else
                {
                    ib.AddTriangle(c0, c2, c1);
                    ib.AddTriangle(c0, c3, c2);
                }
            }
    }
    else
    {
        // Edges between corners that differ in one coordinate bit.
        for (uint32_t i = 0; i < 8; ++i)
            for (uint32_t bit = 1; bit < 8; bit <<= 1)
                if (!(i & bit))
                {
                    // An edge is added only from the end whose bit is clear, so it comes once:
                    // corner 5 adds 5-7 alone, and corner 7 adds none.
                    ib.AddIndex(i);
                    ib.AddIndex(i | bit);
                }
    }
    // The buffers go with the mesh, or at once when it cannot be made.
    Vyx::Objects::AutoPtr<AVertexBuffer> v = vb.ToVertexBuffer();
    Vyx::Objects::AutoPtr<AIndexBuffer> x = ib.ToIndexBuffer();
    Vyx::Objects::AutoPtr<SimpleMesh> mesh =
        Vyx::Objects::MakeShared<SimpleMesh>(type, v.Get(), x.Get(), &box);
    if (!mesh)
        return;
    RenderItem item(instance, mesh);
    // The item is a local that ends with the scope, not with its count; the extra reference keeps
    // paired holds during the draw from bringing the count to zero.
    item.AddRef();
    // RenderItem::Draw puts the item's own matrix in the context when the item is not already the
    // active one, so the item is given the context's matrix to keep the box in that space.
    item.WorldMatrix(context.WorldMatrix());
    EffectInstance* overrideInstance = context.OverrideEffectInstance();
    // Held here because clearing the override may drop the context's reference, and the same
    // instance has to be put back after the draw.
    if (overrideInstance)
        overrideInstance->AddRef();
    // RenderItem::Draw prefers an override to the item's own effect; left in place, it would
    // replace the instance the caller asked for.
    context.OverrideEffectInstance(nullptr);
    item.Draw(context);
    context.OverrideEffectInstance(overrideInstance);
    if (overrideInstance)
        overrideInstance->ReleaseRef();
    item.RenderGeometry(nullptr);
    ++mBoxes;
}

} // namespace Vyx::Devices

namespace Vyx::Devices
{

void DrawManager::DrawScreenQuad(ADrawContext& context, EffectInstance* instance)
{
    // Clip space runs from -1 to 1 with y up, so top is 1 and bottom is -1, while the texture's v
    // runs from 0 at the top to 1 at the bottom.
    DrawClipQuad(context, instance, -1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
}

void DrawManager::DrawClipQuad(ADrawContext& context, EffectInstance* instance, float left, float top, float right,
                               float bottom, float depth, float u0, float v0, float u1, float v1)
{
    if (!context.VirtualDevice() || !instance)
        return;
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFTexCoord0));
    // Left-top, right-top, right-bottom, left-bottom: the two triangles share the diagonal from
    // corner 0 to corner 2, and with y up both run clockwise.
    const float corners[4][4] = {{left, top, u0, v0}, {right, top, u1, v0}, {right, bottom, u1, v1},
                                 {left, bottom, u0, v1}};
    for (const auto& c : corners)
    {
        const int v = vb.AddPosition(c[0], c[1], depth);
        vb.SetTexCoord2D(v, c[2], c[3]);
    }
    IndexBufferBuilder ib(6);
    ib.AddTriangle(0, 1, 2);
    ib.AddTriangle(0, 2, 3);
    Vyx::Objects::AutoPtr<AVertexBuffer> v = vb.ToVertexBuffer();
    Vyx::Objects::AutoPtr<AIndexBuffer> x = ib.ToIndexBuffer();
    Vyx::Objects::AutoPtr<SimpleMesh> mesh =
        Vyx::Objects::MakeShared<SimpleMesh>(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, v.Get(), x.Get());
    if (!mesh)
        return;
    // The quad is drawn in clip space, whatever the context's camera.
    ADrawContext quad(context);
    // The changes are made on a copy, so the caller's matrices and override need no putting back.
    // The item made below has no world matrix either, so its Draw leaves this one null.
    quad.WorldMatrix(nullptr);
    quad.ViewMatrix(nullptr);
    quad.ProjMatrix(nullptr);
    quad.OverrideEffectInstance(nullptr);
    if (Vyx::Objects::AutoPtr<RenderItem> item = Vyx::Objects::MakeShared<RenderItem>(instance, mesh.Get()))
        item->Draw(quad);
}

} // namespace Vyx::Devices

namespace Vyx::Devices
{

DrawManager::~DrawManager()
{
    // Gives back the one reference that GetBoxData left in the list for each mesh; pointers it
    // handed out are not to be used after this unless the user holds a reference of its own.
    for (auto& m : mBoxMeshes)
        m.second->ReleaseRef();
}

bool DrawManager::ReserveDynamicBufferPool(AVirtualDevice* device, size_t size, int count, int, bool)
{
    if (!device || count <= 0)
        return false;
    // Only the largest request is kept: 10 buffers of 64 bytes and then 4 of 100 leave 640, not
    // 1040.
    const size_t bytes = size * static_cast<size_t>(count);
    std::lock_guard<std::mutex> guard(mLock);
    if (bytes > mReservedBytes)
        mReservedBytes = bytes;
    return true;
}

// Finds the device's box or builds it on the first request. The caller gets a borrowed pointer:
// the reference belongs to the list and must not be released by the caller.
IRenderGeom* DrawManager::GetBoxData(AVirtualDevice* device, int)
{
    // A null device has key 0, so requests without a device share the entry under that key.
    const uint64_t key = device ? device->DeviceID() : 0;
    // Held through the search and the building, so that two threads asking at once cannot both add
    // a box for the same device.
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& m : mBoxMeshes)
        if (m.first == key)
            return m.second;
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFNormal));
    IndexBufferBuilder ib(36);
    // Six faces, counter-clockwise seen from outside: axis, side, and the two axes spanning it.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            // The axes follow in cyclic order, so axis, u and v are always 0, 1 and 2 in some
            // order and every component of p below is set. For axis 0 and side 1 the corners are
            // (1,0,0), (1,1,0), (1,1,1), (1,0,1) with normal (1,0,0).
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            float n[3] = {0, 0, 0};
            n[axis] = side ? 1.0f : -1.0f;
            // Read before the face's corners are added, as its triangles count from here: 0 for
            // the first face, 4 for the second. Faces share no vertices, because a corner needs a
            // different normal on each of its three faces: 24 vertices in all.
            const uint32_t first = static_cast<uint32_t>(vb.VertexCount());
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& c : corners)
            {
                float p[3];
                p[axis] = static_cast<float>(side);
                p[u] = c[0];
                p[v] = c[1];
                const int i = vb.AddPosition(p[0], p[1], p[2]);
                vb.SetNormal(i, n[0], n[1], n[2]);
            }
            if (side)
            {
                ib.AddTriangle(first, first + 1, first + 2);
                ib.AddTriangle(first, first + 2, first + 3);
            }
            else
            {
                ib.AddTriangle(first, first + 2, first + 1);
                ib.AddTriangle(first, first + 3, first + 2);
            }
        }
    Vyx::Objects::AutoPtr<AVertexBuffer> v = vb.ToVertexBuffer(device);
    Vyx::Objects::AutoPtr<AIndexBuffer> x = ib.ToIndexBuffer(device);
    Vyx::Objects::ReturnPtr<SimpleMesh> mesh =
        Vyx::Objects::MakeShared<SimpleMesh>(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, v.Get(), x.Get());
    if (mesh.IsNull())
        return nullptr;
    try
    {
        mBoxMeshes.emplace_back(key, mesh.Get());
    }
    catch (...)
    {
        // Out of memory: the mesh and its buffers go with their only
        // references; the next request makes them again.
        return nullptr;
    }
    // The list keeps the mesh's reference.
    return mesh.Detach();
}

} // namespace Vyx::Devices

namespace Vyx::Devices
{

// Runs the geometry once for each pass that BeginPass accepts; a refused pass is skipped and the
// following ones are still tried.
void DrawManager::DrawGeometry(ADrawContext& context, const EffectInstance& instance, IRenderGeom& geometry)
{
    AVirtualDevice* device = context.VirtualDevice();
    if (!device)
        return;
    const int passes = device->BeginEffect(context, instance);
    for (int p = 0; p < passes; ++p)
        if (device->BeginPass(context, instance, p))
            geometry.Draw(context, 0);
    // EndEffect is paired only with a BeginEffect that reported passes; a count of zero or less
    // ends here without it.
    if (passes > 0)
        device->EndEffect();
}

void DrawManager::StdDrawPass(ADrawContext& context, const EffectInstance& instance)
{
    IRenderItem* item = context.ActiveItem();
    // A geometry set active in the context wins over the item's own; with neither, nothing is
    // drawn.
    IRenderGeom* geometry =
        context.ActiveGeometry() ? context.ActiveGeometry() : (item ? item->RenderGeometry() : nullptr);
    if (!geometry)
        return;
    if (item)
        context.WorldMatrix(item->WorldMatrix());
    DrawGeometry(context, instance, *geometry);
}

void DrawManager::StdDraw(ADrawContext& context)
{
    IRenderItem* item = context.ActiveItem();
    // The order is override, active, then the item's own. RenderItem::Draw sets the active
    // instance only for the context's override draw method, so a draw callback of the item that
    // comes here usually falls through to the item's instance.
    const EffectInstance* instance = context.OverrideEffectInstance();
    if (!instance)
        instance = context.ActiveEffectInstance();
    if (!instance && item)
        instance = item->EffectInst();
    if (instance)
        StdDrawPass(context, *instance);
}

} // namespace Vyx::Devices
