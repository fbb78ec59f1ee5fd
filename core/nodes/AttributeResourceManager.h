#pragma once

#include "foundation/Export.h"

#include <tbb/spin_mutex.h>

namespace Vyx
{
namespace Devices
{
class FragmentGraph;
}
namespace Graphics
{
class AttributeCache;

// Knows every node cache so that stylized data can be invalidated for all nodes.
class VYX_GRAPHICS_API AttributeResourceManager
{
public:
    static AttributeResourceManager& Instance();
    static void Release();
    static bool Exists();

    void Add(AttributeCache* cache);
    void Remove(AttributeCache* cache);
    // The same operation of every listed cache, in list order.
    void InvalidateAllStylizedData(Devices::FragmentGraph* graph);
    int Count() const { return mCount; }
    AttributeCache* At(int i) const { return mCaches[i]; }

private:
    AttributeResourceManager() = default;
    ~AttributeResourceManager();

    AttributeCache** mCaches = nullptr;
    int mCount = 0;
    int mCapacity = 0;
    tbb::spin_mutex mMutex;
};
} // namespace Graphics
} // namespace Vyx
