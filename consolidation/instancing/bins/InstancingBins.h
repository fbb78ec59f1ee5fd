#pragma once

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Graphics
{
class BaseBucketKey;

namespace Instancing
{
class InstancingBin;

// Instancing bins in order, one reference each.
class VYX_GRAPHICS_API InstancingBins
    : public Objects::_ArrayList<InstancingBin*, Objects::RefCountedLifetime<InstancingBin*>>
{
public:
    InstancingBins() = default;
    InstancingBins(const InstancingBins& other) = default;
    ~InstancingBins() override = default;

    // The first bin whose own key matches the key, or null.
    InstancingBin* Find(BaseBucketKey& key) const;
};

// Instancing bins in order, not held.
class VYX_GRAPHICS_API ListOfInstancingBins : public Objects::_ArrayList<InstancingBin*>
{
public:
    ListOfInstancingBins() = default;
    explicit ListOfInstancingBins(int capacity) : Objects::_ArrayList<InstancingBin*>(capacity) {}
    ListOfInstancingBins(const ListOfInstancingBins& other) = default;
    ~ListOfInstancingBins() override = default;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
