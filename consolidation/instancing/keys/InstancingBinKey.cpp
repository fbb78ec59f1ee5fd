/*
 * Decides which items may share one instanced draw and prepares what that draw needs. A key
 * captures an item's mesh, index buffer and provided instanced effect when it is built, and
 * MatchKey compares effect, buffers and clipping planes to tell whether another item fits the same
 * bin. The costlier part, an instanced effect with its record builder and layout, waits for
 * RealizeInstancedEffectInst, which runs Realize once and remembers the outcome. Copied keys refer
 * to the same objects and carry that outcome along.
 */
#include "consolidation/instancing/keys/InstancingBinKey.h"

#include <new>
#include <utility>

#include "consolidation/instancing/builders/InstanceBufferBuilderCache.h"
#include "core/nodes/ARenderNode.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
namespace
{
Devices::SimpleMesh* AsSimpleMesh(Devices::IRenderGeom* geometry)
{
    return geometry
               ? static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID()))
               : nullptr;
}

const InstancingBinKey* AsInstancingKey(const BaseBucketKey* key)
{
    // GetInterface is not const, so the const is cast away for the query alone and put back on the
    // result. A key that does not answer the id gives null.
    return key ? static_cast<const InstancingBinKey*>(
                     const_cast<BaseBucketKey*>(key)->GetInterface(InstancingBinKey::InterfaceID()))
               : nullptr;
}

// A name the owner gave the instance, not the one it took from its effect:
// only such a name identifies a material (instances that merely share an
// effect differ in their values).
Objects::UString* OwnName(Devices::EffectInstance* effect)
{
    if (!effect || !effect->Name())
        return nullptr;
    Devices::ARenderEffect* source = effect->Effect();
    // Names are compared as pointers, not by characters. An instance called "Phong" on an effect
    // of the same name counts as unnamed and gives null, while "RedPaint" on that effect gives
    // "RedPaint". An instance without an effect keeps its name.
    return source && source->Name() == effect->Name() ? nullptr : effect->Name();
}

// A provided instanced instance must draw instances already; a clone is
// switched to it.
bool SetInstanced(Devices::EffectInstance* effect, bool provided)
{
    return provided ? effect->InstancedFlag() : effect->InstancedFlag(true);
}
} // namespace

InstancingBinKey::InstancingBinKey() = default;

InstancingBinKey::InstancingBinKey(ARenderNode* node, Devices::IRenderItem* item)
    : BaseBucketKey(node, item), mNode(node), mItem(item)
{
    // Without an item the mesh stays null, and MatchBuffer refuses a key without a mesh, so two
    // such keys do not match each other.
    if (!item)
        return;
    mMesh = AsSimpleMesh(item->RenderGeometry());
    Devices::EffectInstance* effect = item->EffectInst();
    // Effects of this device layer are not bound to a device: the records
    // and layouts need none (buffers made without one are made on the
    // drawing device when first drawn).
    mDevice = nullptr;
    mProvidedInstancedEffect = effect ? effect->InstancedEffectInst() : nullptr;
    if (!mMesh)
        return;
    mIndexBuffer = mMesh->IndexBuffer();
    if (mIndexBuffer)
        return;
    // Meshes drawn without indices get 0 .. n - 1.
    Devices::IndexBufferBuilder indices(64, false);
    const int n = mMesh->VertexCount();
    // A mesh of 4 vertices gets 0, 1, 2, 3, which draws the vertices in stored order. If an index
    // cannot be added, the key is left with no index buffer instead of a partial one.
    for (int v = 0; v < n; ++v)
        if (!indices.AddIndex(static_cast<uint32_t>(v)))
            return;
    mIndexBuffer = indices.ToIndexBuffer(mDevice, false, 0, 3, 2, true);
}

InstancingBinKey::InstancingBinKey(const InstancingBinKey& other)
    : BaseBucketKey(other), Objects::NetObjectCountImpl<InstancingBinKey>(other)
{
    CopyFields(other);
}

// The named parameter is an lvalue here, so the base parts are copied; only this class's own
// fields are taken from the source.
InstancingBinKey::InstancingBinKey(InstancingBinKey&& other) noexcept
    : BaseBucketKey(other), Objects::NetObjectCountImpl<InstancingBinKey>(other)
{
    MoveFields(other);
}

InstancingBinKey& InstancingBinKey::operator=(const InstancingBinKey& other)
{
    if (this != &other)
    {
        BaseBucketKey::operator=(other);
        CopyFields(other);
    }
    return *this;
}

InstancingBinKey& InstancingBinKey::operator=(InstancingBinKey&& other) noexcept
{
    // MoveFields nulls its source after copying, so without this test a key moved onto itself
    // would lose its item, mesh and effects.
    if (this != &other)
    {
        BaseBucketKey::operator=(other);
        MoveFields(other);
    }
    return *this;
}

InstancingBinKey::~InstancingBinKey() = default;

void InstancingBinKey::CopyFields(const InstancingBinKey& other)
{
    mNode = other.mNode.Get();
    mItem = other.mItem.Get();
    mMesh = other.mMesh.Get();
    mDevice = other.mDevice;
    mInstancedEffect = other.mInstancedEffect.Get();
    mInstancedFormat = other.mInstancedFormat.Get();
    mBuilder = other.mBuilder.Get();
    mIndexBuffer = other.mIndexBuffer.Get();
    // Like mDevice, this is a plain pointer: copying it does not keep the effect instance alive.
    mProvidedInstancedEffect = other.mProvidedInstancedEffect;
    mNeedsRealize = other.mNeedsRealize;
    mRealized = other.mRealized;
}

void InstancingBinKey::MoveFields(InstancingBinKey& other)
{
    CopyFields(other);
    other.mNode = nullptr;
    other.mItem = nullptr;
    other.mMesh = nullptr;
    other.mDevice = nullptr;
    other.mInstancedEffect = nullptr;
    other.mInstancedFormat = nullptr;
    other.mBuilder = nullptr;
    other.mIndexBuffer = nullptr;
    other.mProvidedInstancedEffect = nullptr;
}

Objects::UString* InstancingBinKey::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"InstancingBinKey");
    return id;
}

void* InstancingBinKey::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return BaseBucketKey::GetInterface(id);
}

Objects::UString* InstancingBinKey::ClassName()
{
    return InterfaceID();
}

InstancingBinKey* InstancingBinKey::GenerateKey(ARenderNode* node, Devices::IRenderItem* item)
{
    return new InstancingBinKey(node, item);
}

bool InstancingBinKey::MatchKey(const BaseBucketKey* other) const
{
    // The base key's match has to pass first; a key that is not an instancing key is then turned
    // down by the interface query.
    if (!BaseBucketKey::MatchKey(other))
        return false;
    const InstancingBinKey* key = AsInstancingKey(other);
    return key && MatchKey(key);
}

bool InstancingBinKey::MatchKey(const InstancingBinKey* other) const
{
    return other && MatchEffectInstance(other) && MatchBuffer(other) &&
           ClippingPlanes() == other->ClippingPlanes();
}

bool InstancingBinKey::MatchEffectInstance(const InstancingBinKey* other) const
{
    Devices::EffectInstance* mine = EffectInst();
    Devices::EffectInstance* theirs = other ? other->EffectInst() : nullptr;
    if (!other)
        return false;
    // This also covers two items without an effect, since null equals null.
    if (mine == theirs)
        return true;
    // Two separate instances that share an owner-given name match here without their values being
    // compared. Without such a name the tests below decide.
    if (Objects::UString* name = OwnName(mine))
        if (theirs && name == theirs->Name())
            return true;
    // Instances of equal values draw alike.
    if (mine && theirs && mine->Name() == theirs->Name() && mine->ValueEquals(*theirs))
        return true;
    // Compares the instance captured when this key was built with the one the other effect answers
    // now. The first operand keeps two missing instances from counting as a match.
    return mProvidedInstancedEffect && theirs && mProvidedInstancedEffect == theirs->InstancedEffectInst();
}

// Compares the buffers of the meshes, so two mesh objects over the same buffers match. It reads
// the mesh's own index buffer, not mIndexBuffer: two meshes drawn without indices both answer null
// and can match although each key generated its own indices.
bool InstancingBinKey::MatchBuffer(const InstancingBinKey* other) const
{
    // The shared mesh is the first item's: its indices and primitive type
    // must serve the other item too.
    return other && mMesh && other->mMesh && StyleGraphObject() == other->StyleGraphObject() &&
           mMesh->VertexBuffer() == other->mMesh->VertexBuffer() &&
           mMesh->IndexBuffer() == other->mMesh->IndexBuffer() &&
           mMesh->PrimitiveType() == other->mMesh->PrimitiveType();
}

Devices::AVertexBuffer* InstancingBinKey::VertexBuffer() const
{
    return mMesh ? mMesh->VertexBuffer() : nullptr;
}

Objects::EPrimitiveType InstancingBinKey::PrimitiveType() const
{
    return mMesh ? mMesh->PrimitiveType() : BaseBucketKey::PrimitiveType();
}

Devices::EffectInstance* InstancingBinKey::EffectInst() const
{
    return mItem ? mItem->EffectInst() : nullptr;
}

void InstancingBinKey::DropInstancing()
{
    mInstancedEffect = nullptr;
    mInstancedFormat = nullptr;
    mBuilder = nullptr;
}

bool InstancingBinKey::RealizeInstancedEffectInst()
{
    if (!mNeedsRealize)
        return mRealized;
    // Cleared before the attempt, so that a failure is remembered as well and Realize does not run
    // again for this key.
    mNeedsRealize = false;
    mRealized = Realize();
    // A failed attempt may have set the effect or the builder already. Dropping all three leaves
    // either the complete set or none of it.
    if (!mRealized)
        DropInstancing();
    return mRealized;
}

bool InstancingBinKey::Realize()
{
    if (mInstancedEffect && mBuilder && mInstancedFormat)
        return true;
    bool provided = false;
    if (!mInstancedEffect)
    {
        if (mProvidedInstancedEffect)
        {
            auto* effect = static_cast<Devices::EffectInstance*>(
                mProvidedInstancedEffect->GetInterface(Devices::EffectInstance::InterfaceID()));
            if (!effect)
                return false;
            // The provided instance is used itself, not a copy, so it is shared with the effect
            // that provided it. That is why SetInstanced only reads its flag and does not switch
            // it.
            mInstancedEffect = effect;
            provided = true;
        }
        else
        {
            Devices::EffectInstance* own = EffectInst();
            // Switching a clone leaves the item's own instance as it was, for items still drawn
            // singly with it.
            Objects::IClone* copy = own ? own->Clone() : nullptr;
            if (!copy)
                return false;
            // The clone of an effect instance is one (it is never null here).
            auto* clone = dynamic_cast<Devices::EffectInstance*>(copy);
            if (!clone)
            {
                // Nothing else holds the copy yet, so it is deleted by hand.
                delete copy;
                return false;
            }
            mInstancedEffect = clone;
        }
    }
    if (!SetInstanced(mInstancedEffect.Get(), provided))
        return false;
    // A provided instance with a name is looked up by that name. A clone is looked up by its class
    // name even when it has a name, as is a provided instance without one.
    Objects::UString* id =
        provided && mInstancedEffect->Name() ? mInstancedEffect->Name() : mInstancedEffect->ClassName();
    InstanceBufferBuilderCache* cache = InstanceBufferBuilderCache::Instance();
    mBuilder = cache ? cache->Builder(id) : nullptr;
    if (!mBuilder)
        return false;
    Devices::AVertexFormat* layout = mBuilder->RequiredInstanceVertexFormat(mInstancedEffect.Get());
    // A missing layout, or none from the cache, fails the whole attempt, and the caller then drops
    // the effect and the builder too.
    mInstancedFormat = layout ? Devices::FormatCache::Acquire(*layout) : nullptr;
    return mInstancedFormat.Get() != nullptr;
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
