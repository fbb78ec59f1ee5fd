#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <tbb/concurrent_queue.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/task_group.h>

#include "pipeline/occlusion/raster/ARasterOcclusion.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Devices
{
class AIndexBuffer;
class AStructuredBuffer;
class AVertexBuffer;
class AVertexFormat;
class AVirtualDevice;
class EffectInstance;
class InstancedMesh;
} // namespace Devices

namespace Graphics
{
class GPURasterOcclusion;

// One batch of boxes drawn with one instanced draw of the unit cube: the
// centre and size of each box, and one caller key per box in slot order.
class VYX_GRAPHICS_API RasterOcclusionRenderInstance : public Objects::ARefCounted
{
public:
    explicit RasterOcclusionRenderInstance(GPURasterOcclusion& owner);
    ~RasterOcclusionRenderInstance() override;

    VYX_CLASS_IDENTITY(RasterOcclusionRenderInstance, u"RasterOcclusionRenderInstance", ARefCounted)

    // An effect and a mesh with both cube buffers.
    bool IsValid() const;
    // False when the batch is full.
    bool Add(const Objects::SBox3& box, void* key);
    int KeyCount() const { return static_cast<int>(mKeys.size()); }
    void* Key(int i) const { return mKeys[static_cast<size_t>(i)]; }
    int FirstSlot() const { return mFirstSlot; }
    void FirstSlot(int slot) { mFirstSlot = slot; }
    // Uploads the boxes written since the last upload and draws the batch.
    void Draw(Devices::ADrawContext& dc);

private:
    GPURasterOcclusion& mOwner;
    Objects::AutoPtr<Devices::InstancedMesh> mMesh;
    Objects::AutoPtr<Devices::EffectInstance> mEffect;
    Objects::UString* mIdOffset = nullptr;
    std::vector<float> mData;
    int mInstanceCount = 0;
    std::vector<void*> mKeys;
    int mCapacity;
    int mFirstSlot = 0;
};

// The raster occlusion over the device layer. Each traversal thread fills
// batches of its own; a flush packs them into buffers of slots, draws each
// buffer (one instanced draw per batch, every fragment that passes the depth
// test marking its box's slot), reads it back and answers every key.
//
// It runs only on devices of feature level 50 or more that are not the
// OpenGL-core device. A batch that can be placed in no buffer (larger than a
// whole buffer, or no buffer could be made) is answered visible, so that no
// key is left without an answer and nothing its callbacks release leaks.
class VYX_GRAPHICS_API GPURasterOcclusion : public ARasterOcclusion
{
public:
    GPURasterOcclusion(Devices::AVirtualDevice& device, int batchCapacity, int bufferCapacity);
    GPURasterOcclusion(const GPURasterOcclusion& other);
    GPURasterOcclusion& operator=(const GPURasterOcclusion&) = delete;

    VYX_CLASS_IDENTITY(GPURasterOcclusion, u"GPURasterOcclusion", ARasterOcclusion)

    void Enabled(bool on) override;
    bool Enabled() const override { return ARasterOcclusion::Enabled(); }
    void Begin() override { mRequested = false; }
    void End() override;
    EOcclusionTestResult RequireOcclusionTest(Devices::ADrawContext& dc, TraversalState& state,
                                              void* key) override;
    bool Flush(Devices::ADrawContext& dc) override;
    bool Flush(Devices::ADrawContext& dc, DrawContextPool& pool, bool wait) override;
    // Releases every thread's batches.
    void Reset();

    int BatchCapacity() const { return mBatchCapacity; }
    int BufferCapacity() const { return mBufferCapacity; }
    // For inspection: batches waiting on all threads, buffers drawn so far.
    int PendingBatchCount();
    int DrawnBufferCount() const { return mDrawnBuffers; }

    // The resources every batch shares, made once (under their locks).
    bool CreateSharedResources();
    Devices::EffectInstance* CreateRasterOcclusionEffectInstance();
    Devices::AVertexFormat* InstanceFormat() const { return mInstanceFormat.Get(); }
    Devices::AVertexBuffer* CubeVertices() const { return mCubeVertices.Get(); }
    Devices::AIndexBuffer* CubeIndices() const { return mCubeIndices.Get(); }
    Devices::AVirtualDevice* Device() const { return mDevice.Get(); }

    // The 36 cube positions of the shared vertex buffer, three floats each.
    static const float kCube[36 * 3];

protected:
    ~GPURasterOcclusion() override;

private:
    struct OcclusionBuffer
    {
        Objects::AutoPtr<Devices::AStructuredBuffer> buffer;
        std::vector<Objects::AutoPtr<RasterOcclusionRenderInstance>> batches;
        int used = 0;
        int capacity = 0;
    };
    using BatchList = std::vector<Objects::AutoPtr<RasterOcclusionRenderInstance>>;
    using Finish = void (GPURasterOcclusion::*)(OcclusionBuffer*);

    bool IsValid() const;
    bool Pack(Devices::ADrawContext& dc, DrawContextPool* pool);
    OcclusionBuffer* TakeBuffer();
    void FinishBuffer(Devices::ADrawContext& dc, DrawContextPool* pool, OcclusionBuffer* buffer);
    void DrawBuffer(Devices::ADrawContext& dc, OcclusionBuffer& buffer);
    void ReadBack(OcclusionBuffer& buffer);
    void Recycle(OcclusionBuffer* buffer);
    void AnswerVisible(RasterOcclusionRenderInstance& batch);
    void ReleaseSharedResources();
    void ClearOcclusionBufferPool();
    static void OnDeviceLost(void* self, Devices::AVirtualDevice* device);

    tbb::enumerable_thread_specific<BatchList> mLists;
    int mBatchCapacity;
    int mBufferCapacity;
    Objects::AutoPtr<Devices::AVirtualDevice> mDevice;
    tbb::concurrent_queue<OcclusionBuffer*> mPool;
    // Made on the first parallel flush.
    std::unique_ptr<tbb::task_group> mTasks;
    bool mTasksPending = false;
    std::atomic<bool> mRequested{false};
    std::atomic<int> mDrawnBuffers{0};
    Objects::AutoPtr<Devices::AVertexFormat> mInstanceFormat;
    Objects::AutoPtr<Devices::AVertexBuffer> mCubeVertices;
    Objects::AutoPtr<Devices::AIndexBuffer> mCubeIndices;
    std::mutex mFormatLock, mVerticesLock, mIndicesLock;

    friend class RasterOcclusionRenderInstance;
};
} // namespace Graphics
} // namespace Vyx
