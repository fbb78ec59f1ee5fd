#pragma once

#include "consolidation/instancing/builders/AInstanceBufferBuilder.h"
#include "foundation/Export.h"
#include "platform/objects/containers/HashTable.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
// The process-wide registry of instance-buffer builders, keyed by the
// interned class id of the effect instance whose instances they write.
// Library start-up creates it (Instance) and shut-down destroys it
// (Destroy); it is filled on one thread and read without a lock.
class VYX_GRAPHICS_API InstanceBufferBuilderCache
    : public Objects::_HashMap<Objects::AutoPtr<AInstanceBufferBuilder>, Objects::UString*,
                               Objects::_Hasher<Objects::UString*>>
{
public:
    // The singleton, made and initialized on the first call (null only when
    // memory is short).
    static InstanceBufferBuilderCache* Instance();
    // Clears and deletes the singleton, releasing its builders; nothing when
    // there is none.
    static void Destroy();

    // The builder registered under a class id, or null.
    AInstanceBufferBuilder* Builder(Objects::UString* classId) const;

    // Enters the builders of the stock effect-instance classes; the three
    // fragment-effect classes share one builder.
    virtual void Initialize();

    // The class id of the advanced material's effect instances, a class the
    // device layer names without defining it.
    static Objects::UString* AdvancedMaterialID();

    InstanceBufferBuilderCache(const InstanceBufferBuilderCache&) = delete;
    InstanceBufferBuilderCache& operator=(const InstanceBufferBuilderCache&) = delete;

protected:
    InstanceBufferBuilderCache();
    ~InstanceBufferBuilderCache() override = default;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
