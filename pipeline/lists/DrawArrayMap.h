#pragma once

#include <cstdint>

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "pipeline/lists/DrawArray.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/containers/HashTable.h"

namespace Vyx
{
namespace Graphics
{
class TraversalState;

// Groups per-item states by what they are drawn with, so that one group is
// drawn back to back.
class VYX_GRAPHICS_API DrawArrayMap
{
public:
    // The grouping key of a state, and the map's hash functor.
    struct VYX_GRAPHICS_API DrawKey
    {
        Objects::AutoPtr<Devices::EffectInstance> effectInstance;
        Objects::AutoPtr<Devices::AVertexFormat> geometryKey;
        uint64_t effectValue = 0;
        int itemCount = 0;

        DrawKey() = default;
        explicit DrawKey(TraversalState* state);
        DrawKey(const DrawKey& other) { *this = other; }
        DrawKey& operator=(const DrawKey& other);

        uint64_t Hash(const DrawKey& key) const;
        bool Equals(const DrawKey& stored, const DrawKey& probe) const;
    };

    DrawArrayMap() : mMap(41) {}
    ~DrawArrayMap();
    DrawArrayMap(const DrawArrayMap&) = delete;
    DrawArrayMap& operator=(const DrawArrayMap&) = delete;

    // Appends the state to the array of its key (the map owns it then).
    bool Add(TraversalState* state);
    // Draws and deletes every array; answers the number of states drawn.
    int Draw(Devices::ADrawContext& dc);
    // The array holding the most states (the first found on ties), or null.
    DrawArray* Largest() const;
    int Count() const { return mMap.Count(); }
    int BucketCount() const { return mMap.Capacity(); }
    // Deletes every array and its states without drawing.
    void Clear();

private:
    Objects::_HashMap<DrawArray*, DrawKey, DrawKey> mMap;
};
} // namespace Graphics
} // namespace Vyx
