#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/containers/DelegateSet.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
}

namespace Graphics
{
class DrawContextPool;
class TraversalState;

// What a request for a raster occlusion test gave.
enum EOcclusionTestResult : int
{
    // No test: the box has a zero extent or contains the eye.
    eOcclusionNotTested = 0,
    eOcclusionQueued = 2,
    // The batch for the test could not be made.
    eOcclusionFailed = 4,
};

// Tests many bounding boxes at once on the device, without a query per node:
// each request gets a slot, the boxes are drawn against the current depth,
// and after a flush every key is answered through the on-visible or the
// on-occluded callbacks, called as function(context, key). Callbacks may run
// on worker threads and must be thread-safe; the callback sets are changed
// only between passes, on the driving thread.
class VYX_GRAPHICS_API ARasterOcclusion : public Objects::ARefCounted,
                                          public Objects::NetObjectCountImpl<ARasterOcclusion>
{
    VYX_NET_OBJECT_COUNT(ARasterOcclusion);

public:
    using Callback = void (*)(void* context, void* key);
    using CallbackSet = Devices::_DelegateSet<Callback>;

    ARasterOcclusion() = default;
    ARasterOcclusion(const ARasterOcclusion& other);
    ARasterOcclusion& operator=(const ARasterOcclusion& other);

    VYX_CLASS_IDENTITY(ARasterOcclusion, u"ARasterOcclusion", ARefCounted)
    int CurObjectCount() const { return NetObjectCount(); }

    CallbackSet& OnVisibleCallBacks() { return mOnVisible; }
    CallbackSet& OnOccludedCallBacks() { return mOnOccluded; }

    virtual void Enabled(bool on) { mEnabled = on; }
    virtual bool Enabled() const { return mEnabled; }
    virtual void Begin() {}
    virtual void End() {}
    virtual EOcclusionTestResult RequireOcclusionTest(Devices::ADrawContext& dc, TraversalState& state,
                                                      void* key) = 0;
    // Every flush answers all the tests requested so far; false when the
    // device could not take them.
    virtual bool Flush(Devices::ADrawContext& dc) = 0;
    virtual bool Flush(Devices::ADrawContext& dc, DrawContextPool& pool, bool wait) = 0;

    void SetInvisibleNodeCount(uint64_t count) { mInvisibleNodes = count; }
    uint64_t InvisibleNodeCount() const { return mInvisibleNodes; }

protected:
    ~ARasterOcclusion() override = default;
    void OnVisible(void* key);
    void OnInvisible(void* key);

private:
    CallbackSet mOnVisible;
    CallbackSet mOnOccluded;
    bool mEnabled = true;
    uint64_t mInvisibleNodes = 0;
};
} // namespace Graphics
} // namespace Vyx
