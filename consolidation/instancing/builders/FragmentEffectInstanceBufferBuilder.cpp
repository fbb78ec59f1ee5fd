/*
 * Provides the layouts and 16-float matrix records for effects that take the world matrix in four
 * texture-coordinate fields. The constructor stores two fixed layouts in a keyed table; a request
 * for "DirectX" picks one of them, and any other request derives a layout from the effect's own
 * format and stores it under a single further key. Table access after construction runs under the
 * spin lock. ComputeInstanceData uses neither the table nor the effect, so a record is the same
 * whichever layout was chosen.
 */
#include "consolidation/instancing/builders/FragmentEffectInstanceBufferBuilder.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
namespace
{
// Room for 16 entries at a load factor of 1.
constexpr int kTableBuckets = 16;
constexpr int kMatrixFields = 4;

Objects::UString* DirectXName()
{
    static Objects::UString* const name = Objects::Intern(u"DirectX");
    return name;
}

// Four four-float texture-coordinate fields of consecutive sets from `first`.
Devices::AVertexFormat* MatrixFields(int first)
{
    // The local format only describes the fields and ends with this function; what is handed out
    // is the cache's own object.
    Devices::AVertexFormat format;
    for (int f = 0; f < kMatrixFields; ++f)
    {
        Devices::VertexField field(Devices::eFieldFloat4, Devices::eUsageTexCoord, f * 4, first + f);
        field.reserved = first + f;
        format.AddField(field);
    }
    return Devices::FormatCache::Acquire(format);
}
} // namespace

FragmentEffectInstanceBufferBuilder::FragmentEffectInstanceBufferBuilder() : mFormats(kTableBuckets)
{
    // Sets 4 to 7 are the last four of 8, and sets 12 to 15 the last four of 16. The keys are the
    // set counts less one, as the lookup computes them.
    mFormats.Add(kEightSetsKey, MatrixFields(4));
    mFormats.Add(kSixteenSetsKey, MatrixFields(12));
}

Devices::AVertexFormat* FragmentEffectInstanceBufferBuilder::StoredFormat(int key)
{
    std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
    Objects::AutoPtr<Devices::AVertexFormat>* entry = mFormats.Find(key);
    return entry ? entry->Get() : nullptr;
}

Devices::AVertexFormat*
FragmentEffectInstanceBufferBuilder::RequiredInstanceVertexFormat(Devices::EffectInstance* instancedEffect)
{
    // A null name does not match "DirectX", so this goes to the effect's own format and the count
    // of 0 is not read.
    return RequiredInstanceVertexFormat(instancedEffect, nullptr, 0);
}

Devices::AVertexFormat* FragmentEffectInstanceBufferBuilder::RequiredInstanceVertexFormat(
    Devices::EffectInstance* instancedEffect, Objects::UString* deviceName, int texCoordSets)
{
    // Names are compared by pointer, so the caller must pass an interned string; equal text at
    // another address would take the other-device path.
    if (deviceName == DirectXName())
    {
        if (texCoordSets < 16 && texCoordSets != 8)
            return nullptr;
        // 8 sets give key 7; 16 give key 15, and so do 20, through the cap. A count of 12 was
        // refused above.
        return StoredFormat(std::min(texCoordSets, 16) - 1);
    }
    Devices::AVertexFormat* format = FormatFromEffect(instancedEffect);
    if (!format)
        return nullptr;
    // The format is built before the lock is taken, so the spin lock is held just for the table
    // store. Each such request overwrites the entry, whichever effect it came from.
    std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
    mFormats.FindOrAdd(kOtherDeviceKey, Objects::AutoPtr<Devices::AVertexFormat>()) = format;
    return format;
}

Devices::AVertexFormat*
FragmentEffectInstanceBufferBuilder::FormatFromEffect(Devices::EffectInstance* instancedEffect)
{
    Devices::AVertexFormat* own = instancedEffect ? instancedEffect->RequiredVertexFormat() : nullptr;
    if (!own)
        return nullptr;
    // The last texture-coordinate field of stream 0 and the three before it.
    int last = -1;
    for (int i = own->FieldCount() - 1; i >= 0 && last < 0; --i)
        if (own->Field(i).usage == Devices::eUsageTexCoord && own->Field(i).stream == 0)
            last = i;
    // With texture coordinates in fields 2 to 5, `last` is 5 and fields 2 to 5 are copied. A
    // `last` of 2 leaves too few fields before it. The three earlier fields are found by position,
    // so the four must be adjacent.
    if (last < kMatrixFields - 1)
        return nullptr;
    Devices::AVertexFormat format;
    for (int f = 0; f < kMatrixFields; ++f)
    {
        const Devices::VertexField& from = own->Field(last - (kMatrixFields - 1) + f);
        // Offsets start again at 0, 4, 8 and 12, because the record holds nothing but the matrix;
        // usage, set and name stay those the effect declares.
        Devices::VertexField field(Devices::eFieldFloat4, from.usage, f * 4, from.usageIndex);
        field.reserved = from.reserved;
        field.name = from.name;
        format.AddField(field);
    }
    // The canonical object outlives the table entry it replaces, so a
    // format answered to one thread stays valid while another replaces it.
    return Devices::FormatCache::Acquire(format);
}

bool FragmentEffectInstanceBufferBuilder::ComputeInstanceData(Devices::IRenderItem* item,
                                                              Devices::VertexBufferBuilder& vertices,
                                                              int index, Devices::EffectInstance*,
                                                              TraversalState* state)
{
    if (!item)
        return false;
    if (index != kAppend)
        return true;
    const Objects::ADevMatrix matrix = ItemMatrix(*item, state);
    return AppendRecord(vertices, matrix.Data(), kRecordFloats);
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
