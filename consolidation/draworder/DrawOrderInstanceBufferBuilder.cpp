/*
 * Wraps the cached builder of solid effects so that instance records it appends also get a
 * draw-order depth. Install swaps the wrapper into the cache entry and Uninstall swaps the wrapped
 * builder back. Both recognise the wrapper by asking the entry for this class's id and comparing
 * the answer with the entry itself. In between, format requests go straight to the inner builder,
 * and record writing goes there first.
 */
#include "consolidation/draworder/DrawOrderInstanceBufferBuilder.h"

#include <new>

#include "consolidation/draworder/DrawOrderLODConsolidation.h"
#include "consolidation/instancing/builders/InstanceBufferBuilderCache.h"
#include "core/drawOrder/DrawOrderWorldTraversalState.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
bool HasDrawOrder(const Devices::AVertexFormat* format)
{
    return format && format->HasSemantic(Devices::eUsageDrawOrder);
}
} // namespace

DrawOrderInstanceBufferBuilder::DrawOrderInstanceBufferBuilder(Instancing::AInstanceBufferBuilder* inner)
    : mInner(inner)
{
}

Objects::UString* DrawOrderInstanceBufferBuilder::InterfaceID()
{
    return DrawOrderLODConsolidation::InterfaceID();
}

void* DrawOrderInstanceBufferBuilder::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID() || id == Instancing::AInstanceBufferBuilder::InterfaceID())
        return this;
    if (void* answer = Objects::ARefCounted::GetInterface(id))
        return answer;
    // Reached for ids that neither this class nor the base answers, so a caller can still find an
    // interface of the wrapped builder; the pointer is then the inner builder's answer, not this
    // object.
    return mInner.Get() ? mInner->GetInterface(id) : nullptr;
}

Objects::UString* DrawOrderInstanceBufferBuilder::ClassName()
{
    return InterfaceID();
}

Devices::AVertexFormat*
DrawOrderInstanceBufferBuilder::RequiredInstanceVertexFormat(Devices::EffectInstance* instancedEffect)
{
    return mInner.Get() ? mInner->RequiredInstanceVertexFormat(instancedEffect) : nullptr;
}

bool DrawOrderInstanceBufferBuilder::ComputeInstanceData(Devices::IRenderItem* item,
                                                         Devices::VertexBufferBuilder& vertices, int index,
                                                         Devices::EffectInstance* instancedEffect,
                                                         TraversalState* state)
{
    // The inner builder has to run first, since it appends the record whose channel is set below.
    // When it fails, no depth is written.
    if (!mInner.Get() || !mInner->ComputeInstanceData(item, vertices, index, instancedEffect, state))
        return false;
    // Only a record just appended is the current vertex: with any other index
    // nothing was written, and the channel of another record stays.
    if (index == -1 && instancedEffect && HasDrawOrder(instancedEffect->RequiredVertexFormat(nullptr)) &&
        HasDrawOrder(vertices.VertexFormat()))
        vertices.DrawOrderZ(DrawOrderWorldTraversalState::DepthOf(state));
    return true;
}

void DrawOrderInstanceBufferBuilder::Install()
{
    Instancing::InstanceBufferBuilderCache* cache = Instancing::InstanceBufferBuilderCache::Instance();
    Objects::AutoPtr<Instancing::AInstanceBufferBuilder>* entry =
        cache ? cache->Find(Devices::SolidEffectInstance::InterfaceID()) : nullptr;
    // A wrapper answers its own id with its own address, so equality means the entry is wrapped
    // already. Wrapping again would nest two wrappers, while Uninstall takes off just one.
    if (!entry || !entry->Get() || (*entry)->GetInterface(InterfaceID()) == entry->Get())
        return; // no solid builder, or wrapped already
    // The wrapper refers to the old builder through its own AutoPtr before the entry lets go of
    // it. If the allocation fails, the entry keeps the solid builder.
    if (auto* wrapper = new (std::nothrow) DrawOrderInstanceBufferBuilder(entry->Get()))
        *entry = wrapper;
}

void DrawOrderInstanceBufferBuilder::Uninstall()
{
    Instancing::InstanceBufferBuilderCache* cache = Instancing::InstanceBufferBuilderCache::Instance();
    Objects::AutoPtr<Instancing::AInstanceBufferBuilder>* entry =
        cache ? cache->Find(Devices::SolidEffectInstance::InterfaceID()) : nullptr;
    // Past this check the entry is known to be the wrapper, which the static_cast below relies on.
    if (!entry || !entry->Get() || (*entry)->GetInterface(InterfaceID()) != entry->Get())
        return;
    auto* wrapper = static_cast<DrawOrderInstanceBufferBuilder*>(entry->Get());
    // Reassigning the entry may drop the last reference to the wrapper, and its mInner with it;
    // this local reference keeps the inner builder alive across the swap.
    Objects::AutoPtr<Instancing::AInstanceBufferBuilder> inner(wrapper->Inner());
    *entry = inner.Get();
}
} // namespace Graphics
} // namespace Vyx
