/*
 * Keeps one process-wide table from interned effect class ids to the builders that write their
 * instance records. Instance creates and fills the table under a mutex on first use, then
 * publishes it through an atomic pointer that later calls read without locking. Builder only reads
 * the table, which Initialize filled before publication. Destroy withdraws the pointer first and
 * then releases the builders, so no lookup may still be running when it is called.
 */
#include "consolidation/instancing/builders/InstanceBufferBuilderCache.h"

#include <atomic>
#include <mutex>
#include <new>

#include "consolidation/instancing/builders/BasicMaterialInstanceBufferBuilder.h"
#include "consolidation/instancing/builders/FragmentEffectInstanceBufferBuilder.h"
#include "consolidation/instancing/builders/SolidInstanceBufferBuilder.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/effects/FragmentEffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/effects/UberAdvancedMaterialEffectInstance.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
namespace
{
constexpr int kBuckets = 41;

std::atomic<InstanceBufferBuilderCache*> gInstance{nullptr};
// Creation and destruction of the singleton; lookups take no lock.
std::mutex gLifetimeLock;
} // namespace

Objects::UString* InstanceBufferBuilderCache::AdvancedMaterialID()
{
    static Objects::UString* const id = Objects::Intern(u"AdvancedMaterialEffectInstance");
    return id;
}

InstanceBufferBuilderCache::InstanceBufferBuilderCache() : _HashMap(kBuckets) {}

InstanceBufferBuilderCache* InstanceBufferBuilderCache::Instance()
{
    if (InstanceBufferBuilderCache* cache = gInstance.load(std::memory_order_acquire))
        return cache;
    std::lock_guard<std::mutex> guard(gLifetimeLock);
    // Another thread may have made the cache between the first check and the lock; without this
    // second look a second cache would replace it and the first would leak.
    if (InstanceBufferBuilderCache* cache = gInstance.load(std::memory_order_acquire))
        return cache;
    auto* cache = ::new (Objects::ObjModel::mDefaultAllocator) InstanceBufferBuilderCache();
    if (!cache)
        return nullptr;
    // Filling must come before the release store: a thread that loads the pointer with acquire
    // then sees the complete table.
    cache->Initialize();
    gInstance.store(cache, std::memory_order_release);
    return cache;
}

void InstanceBufferBuilderCache::Destroy()
{
    std::lock_guard<std::mutex> guard(gLifetimeLock);
    // Taking the pointer out first makes a repeated call do nothing, and a later Instance call
    // builds a new cache.
    InstanceBufferBuilderCache* cache = gInstance.exchange(nullptr, std::memory_order_acq_rel);
    if (!cache)
        return;
    cache->Clear();
    // Given back to the allocator it was made from.
    cache->~InstanceBufferBuilderCache();
    ::operator delete(cache, Objects::ObjModel::mDefaultAllocator);
}

AInstanceBufferBuilder* InstanceBufferBuilderCache::Builder(Objects::UString* classId) const
{
    // The table keeps ownership of the builder, so the pointer answered is good only while its
    // entry exists. A builder that could not be allocated gives null, just like an unknown id.
    const Objects::AutoPtr<AInstanceBufferBuilder>* entry = Find(classId);
    return entry ? entry->Get() : nullptr;
}

void InstanceBufferBuilderCache::Initialize()
{
    Add(Devices::SolidEffectInstance::InterfaceID(), new (std::nothrow) SolidInstanceBufferBuilder());
    Add(Devices::BasicMaterialEffectInstance::InterfaceID(),
        new (std::nothrow) BasicMaterialInstanceBufferBuilder());
    // The local reference keeps the builder alive while it is entered three times; afterwards the
    // table entries hold it. Sharing one builder also shares its table of formats.
    Objects::AutoPtr<AInstanceBufferBuilder> fragment(new (std::nothrow)
                                                          FragmentEffectInstanceBufferBuilder());
    Add(Devices::AFragmentEffectInstance::InterfaceID(), fragment);
    Add(AdvancedMaterialID(), fragment);
    Add(Devices::UberAdvancedMaterialEffectInstance::InterfaceID(), fragment);
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
