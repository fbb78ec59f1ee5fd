/*
 * Holds the buffers and effect that decide which instanced items go together, and supplies
 * sequential indices on request; MatchKey ignores those indices, so adding them later changes no
 * match.
 */
#include "consolidation/keys/InstancingBucketKey.h"

#include "platform/devices/buffers/IndexBufferBuilder.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
// Reads nothing through owner, since the base key may still be under construction when it passes
// itself.
InstancingBucketKey::InstancingBucketKey(BaseBucketKey* owner) : mOwner(owner) {}

Objects::UString* InstancingBucketKey::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.InstancingBucketKey");
    return id;
}

void* InstancingBucketKey::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : nullptr;
}

Objects::UString* InstancingBucketKey::ClassName()
{
    return InterfaceID();
}

bool InstancingBucketKey::MatchKey(const InstancingBucketKey* other) const
{
    return other && other->mVertexBuffer.Get() == mVertexBuffer.Get() &&
           other->mEffectInst.Get() == mEffectInst.Get();
}

bool InstancingBucketKey::InitializeIndexBuffer()
{
    // Indices set earlier, such as the geometry's own, are kept, so a repeated call does not
    // replace them.
    if (mIndexBuffer.Get())
        return true;
    Devices::IndexBufferBuilder builder(64, false);
    // Without a vertex buffer n is 0; with 4 vertices the builder receives 0, 1, 2, 3.
    const int n = mVertexBuffer.Get() ? mVertexBuffer->VertexCount() : 0;
    for (int i = 0; i < n; ++i)
        builder.AddIndex(static_cast<uint32_t>(i));
    Devices::AVirtualDevice* device = mVertexBuffer.Get() ? mVertexBuffer->VirtualDevice() : nullptr;
    Devices::AIndexBuffer* buffer = builder.ToIndexBuffer(device, false, 0, 3, 2, true);
    // A vertex buffer without vertices gets an empty index buffer.
    if (!buffer && n == 0)
        buffer = new (std::nothrow) Devices::AIndexBuffer(0, 4, nullptr, 0, 3, 2, device);
    mIndexBuffer = buffer;
    return true;
}
} // namespace Graphics
} // namespace Vyx
