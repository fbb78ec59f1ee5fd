/*
 * Tests boxes by drawing them as instanced cubes and reading one 32-bit slot per box.
 * RequireOcclusionTest adds a box to the last batch of the calling thread's list; Flush packs the
 * batches of all threads into pooled buffers, giving each batch a run of slots, then draws the
 * buffers, reads them back and answers the keys. With a context pool each buffer is a task, joined
 * by End, the destructor or a waiting Flush. A slot still 0 after the draw means occluded.
 * Requests must have stopped before Flush, End or Reset walks the lists.
 */
#include "pipeline/occlusion/raster/GPURasterOcclusion.h"

#include <algorithm>
#include <new>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "core/states/TraversalState.h"
#include "pipeline/traversal/DrawContextPool.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
constexpr int kFloatsPerInstance = 6; // centre, then size
constexpr int kFeatureLevel = 50;
// Slot ranges of 256 or fewer are not split further between threads during read-back.
constexpr int kReadBackGrain = 256;
// The buffer's flags: bound for unordered access, mapped for reading.
constexpr int kBufferUsage = 512;
constexpr int kBufferAccess = 1;
constexpr int kBufferState = 4;

Objects::UString* EffectName()
{
    static Objects::UString* const name = Objects::Intern(u"RasterOcclusion");
    return name;
}
Objects::UString* IdOffsetName()
{
    static Objects::UString* const name = Objects::Intern(u"gIDOffset");
    return name;
}
Objects::UString* GLCoreName()
{
    static Objects::UString* const name = Objects::Intern(u"VirtualDeviceGLCore");
    return name;
}

// A state that cannot be acquired is skipped, and what was active before then stays in force.
void Activate(Devices::AVirtualDevice& device, const wchar* name)
{
    if (Devices::ABaseRenderState* state = Devices::AcquireRenderState(&device, Objects::Intern(name)))
        state->Activate(device);
}
} // namespace

// The unit cube, corners at +-0.5: two triangles per face, faces +x, -y, -x,
// +y, +z, -z.
const float GPURasterOcclusion::kCube[36 * 3] = {
    0.5f,  -0.5f, 0.5f,  0.5f,  -0.5f, -0.5f, 0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  -0.5f,
    -0.5f, 0.5f,  0.5f,  -0.5f, -0.5f, -0.5f, 0.5f,  -0.5f, -0.5f, -0.5f, 0.5f,  -0.5f, 0.5f,  0.5f,
    -0.5f, 0.5f,  -0.5f, -0.5f, -0.5f, 0.5f,  -0.5f, -0.5f, -0.5f, 0.5f,  0.5f,  -0.5f, 0.5f,  -0.5f,
    -0.5f, -0.5f, 0.5f,  -0.5f, -0.5f, 0.5f,  -0.5f, 0.5f,  -0.5f, -0.5f, -0.5f, -0.5f, 0.5f,  0.5f,
    0.5f,  0.5f,  0.5f,  -0.5f, -0.5f, 0.5f,  0.5f,  -0.5f, 0.5f,  0.5f,  0.5f,  0.5f,  -0.5f, -0.5f,
    0.5f,  -0.5f, 0.5f,  0.5f,  0.5f,  -0.5f, 0.5f,  0.5f,  0.5f,  -0.5f, 0.5f,  0.5f,  -0.5f, 0.5f,
    -0.5f, 0.5f,  0.5f,  -0.5f, -0.5f, 0.5f,  -0.5f, 0.5f,  -0.5f, 0.5f,  0.5f,  -0.5f, -0.5f, -0.5f,
    -0.5f, -0.5f, -0.5f, -0.5f, 0.5f,  0.5f,  -0.5f, 0.5f,  -0.5f, -0.5f,
};

// --- Batches -------------------------------------------------------------

RasterOcclusionRenderInstance::RasterOcclusionRenderInstance(GPURasterOcclusion& owner)
    : mOwner(owner), mCapacity(std::max(owner.BatchCapacity(), 1))
{
    // Pieces that cannot be made stay null. The constructor does not report this; IsValid does,
    // and RequireOcclusionTest turns such a batch down.
    mEffect = owner.CreateRasterOcclusionEffectInstance();
    // Remembered only if the effect has this parameter, so that Draw leaves the offset out for an
    // effect without it.
    if (mEffect && mEffect->Parameter(IdOffsetName()))
        mIdOffset = IdOffsetName();
    if (owner.CreateSharedResources())
        mMesh = new (std::nothrow) Devices::InstancedMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST,
                                                          owner.CubeVertices(), owner.CubeIndices());
    try
    {
        mData.reserve(static_cast<size_t>(mCapacity) * kFloatsPerInstance);
        mKeys.reserve(static_cast<size_t>(mCapacity));
    }
    catch (...)
    {
        // Out of memory: the batch grows as boxes come, or stays short.
    }
}

RasterOcclusionRenderInstance::~RasterOcclusionRenderInstance() = default;

// The shared cube buffers are checked as well because a lost device releases them: a batch that
// was valid when made can turn invalid, and ReadBack then answers its keys as visible.
bool RasterOcclusionRenderInstance::IsValid() const
{
    return mEffect && mMesh && mOwner.CubeVertices() && mOwner.CubeIndices();
}

// Stores the box as centre and size. With x from 2 to 6 both are 4, and a cube of +-0.5 scaled by
// 4 around 4 spans 2 to 6 again. False means that the batch is full or out of memory, and it is
// then unchanged.
bool RasterOcclusionRenderInstance::Add(const Objects::SBox3& box, void* key)
{
    if (KeyCount() >= mCapacity)
        return false;
    const float values[kFloatsPerInstance] = {static_cast<float>((box.mMin.x + box.mMax.x) * 0.5),
                                              static_cast<float>((box.mMin.y + box.mMax.y) * 0.5),
                                              static_cast<float>((box.mMin.z + box.mMax.z) * 0.5),
                                              static_cast<float>(box.mMax.x - box.mMin.x),
                                              static_cast<float>(box.mMax.y - box.mMin.y),
                                              static_cast<float>(box.mMax.z - box.mMin.z)};
    try
    {
        mKeys.push_back(key);
        mData.resize(static_cast<size_t>(mInstanceCount + 1) * kFloatsPerInstance);
    }
    catch (...)
    {
        // More keys than instances means that the key went in and the resize failed, so the key is
        // taken out again to keep keys and boxes paired.
        if (KeyCount() > mInstanceCount)
            mKeys.pop_back();
        return false;
    }
    // Instance 2 fills floats 12 to 17.
    std::copy(values, values + kFloatsPerInstance, mData.begin() + mInstanceCount * kFloatsPerInstance);
    ++mInstanceCount;
    return true;
}

void RasterOcclusionRenderInstance::Draw(Devices::ADrawContext& dc)
{
    if (!IsValid())
        return;
    if (mInstanceCount > 0)
    {
        Objects::AutoPtr<Devices::AVertexBuffer> instances = Devices::BufferCache::CreateVertexBuffer(
            mOwner.InstanceFormat(), mInstanceCount, mData.data(), 0, 3, 2, mOwner.Device());
        Objects::AutoPtr<Devices::BaseInstanceBuffer> buffer =
            instances ? new (std::nothrow) Devices::BaseInstanceBuffer(instances.Get()) : nullptr;
        if (!buffer)
            return; // not drawn: its slots stay 0 and answer occluded
        mMesh->InstanceBuffer(buffer.Get());
        // The boxes are now in the instance buffer, so another Draw would use that buffer again.
        // The keys stay for ReadBack. No box may be added after this point, as the count no longer
        // matches the keys.
        mInstanceCount = 0;
    }
    // Gives the effect the start of this batch's run of slots, so that batches sharing a buffer
    // can be told apart.
    if (mIdOffset)
        if (Devices::AParameter* p = mEffect->Parameter(mIdOffset))
            p->AsInt(mFirstSlot);
    Devices::DrawManager::DrawGeometry(dc, *mEffect, *mMesh);
}

// --- The raster occlusion ----------------------------------------------------

GPURasterOcclusion::GPURasterOcclusion(Devices::AVirtualDevice& device, int batchCapacity, int bufferCapacity)
    : mBatchCapacity(batchCapacity), mBufferCapacity(bufferCapacity), mDevice(&device)
{
    bool enabled = IsValid() && CreateSharedResources();
    if (enabled)
    {
        // Made only to find out whether the effect can be had at all; the instance is dropped
        // again and each batch makes its own.
        Objects::AutoPtr<Devices::EffectInstance> probe = CreateRasterOcclusionEffectInstance();
        enabled = probe.Get() != nullptr;
    }
    ARasterOcclusion::Enabled(enabled);
    // The device keeps a pointer to this object, so the destructor has to take the callback out
    // again.
    device.DeviceLostCallbacks().Add(&GPURasterOcclusion::OnDeviceLost, this);
}

// A copy takes over the settings and the device, but no batches, pooled buffers or cube buffers;
// those are made when its first batch needs them. It registers its own callback because the
// registration is bound to one object.
GPURasterOcclusion::GPURasterOcclusion(const GPURasterOcclusion& other)
    : ARasterOcclusion(other), mBatchCapacity(other.mBatchCapacity), mBufferCapacity(other.mBufferCapacity),
      mDevice(other.mDevice)
{
    if (mDevice)
        mDevice->DeviceLostCallbacks().Add(&GPURasterOcclusion::OnDeviceLost, this);
}

GPURasterOcclusion::~GPURasterOcclusion()
{
    // Running tasks use this object, its batches and its pool, so they have to end before anything
    // below is released.
    if (mTasksPending && mTasks)
        mTasks->wait();
    Reset();
    ReleaseSharedResources();
    ClearOcclusionBufferPool();
    if (mDevice)
        mDevice->DeviceLostCallbacks().Remove(&GPURasterOcclusion::OnDeviceLost, this);
}

bool GPURasterOcclusion::IsValid() const
{
    // The name test compares pointers and so relies on both names being interned.
    return mDevice && mDevice->FeatureLevel() >= kFeatureLevel && mDevice->ClassName() != GLCoreName();
}

// Turning the test on has no effect on a device that IsValid rejects.
void GPURasterOcclusion::Enabled(bool on)
{
    ARasterOcclusion::Enabled(IsValid() && on);
}

// Makes only what is missing, so it also brings the resources back after a lost device. Each piece
// has its own lock and is checked again under it, so that a thread that had to wait does not make
// it a second time.
bool GPURasterOcclusion::CreateSharedResources()
{
    if (!mDevice)
        return false;
    if (!mCubeVertices)
    {
        std::lock_guard<std::mutex> lock(mVerticesLock);
        if (!mCubeVertices)
            mCubeVertices =
                Devices::BufferCache::CreateVertexBuffer(Devices::FormatCache::Acquire(Devices::eVFPosition),
                                                         36, kCube, 0, 0, kBufferState, mDevice.Get());
    }
    if (!mCubeIndices)
    {
        std::lock_guard<std::mutex> lock(mIndicesLock);
        if (!mCubeIndices)
        {
            uint16_t indices[36];
            // The cube lists its 36 corners triangle by triangle without sharing any, so the
            // indices simply count from 0 to 35.
            for (uint16_t i = 0; i < 36; ++i)
                indices[i] = i;
            mCubeIndices =
                Devices::BufferCache::CreateIndexBuffer(36, 0, indices, 0, 0, kBufferState, mDevice.Get());
        }
    }
    if (!mInstanceFormat)
    {
        std::lock_guard<std::mutex> lock(mFormatLock);
        if (!mInstanceFormat)
        {
            Devices::AVertexFormat format;
            // The two fields must match the six floats that Add writes for each box: three for the
            // centre, then three for the size.
            format.AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsageTexCoord, 0, 1));
            format.AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsageTexCoord, 3, 2));
            mInstanceFormat = Devices::FormatCache::Acquire(format);
        }
    }
    return mCubeVertices && mCubeIndices && mInstanceFormat;
}

Devices::EffectInstance* GPURasterOcclusion::CreateRasterOcclusionEffectInstance()
{
    Devices::ARenderEffect* effect = mDevice ? mDevice->Caches().Effects().Acquire(EffectName()) : nullptr;
    return effect ? effect->NewInstance() : nullptr;
}

void GPURasterOcclusion::ReleaseSharedResources()
{
    mCubeVertices = nullptr;
    mCubeIndices = nullptr;
    mInstanceFormat = nullptr;
}

void GPURasterOcclusion::ClearOcclusionBufferPool()
{
    OcclusionBuffer* buffer = nullptr;
    while (mPool.try_pop(buffer))
        delete buffer;
}

// Drops what was made on the lost device. Later batches and flushes make new buffers through
// CreateSharedResources and TakeBuffer. Buffers that a task is using are not in the pool and are
// not touched here.
void GPURasterOcclusion::OnDeviceLost(void* self, Devices::AVirtualDevice*)
{
    auto* occlusion = static_cast<GPURasterOcclusion*>(self);
    occlusion->ClearOcclusionBufferPool();
    occlusion->ReleaseSharedResources();
}

// Batches dropped here were not flushed, and their keys get no callback.
void GPURasterOcclusion::Reset()
{
    for (BatchList& list : mLists)
        while (!list.empty())
            list.pop_back();
}

int GPURasterOcclusion::PendingBatchCount()
{
    int n = 0;
    for (BatchList& list : mLists)
        n += static_cast<int>(list.size());
    return n;
}

// Waits for the tasks first, so that every flushed key has its answer when this returns. Requests
// made since the last Flush are dropped unanswered.
void GPURasterOcclusion::End()
{
    if (mTasksPending && mTasks)
    {
        mTasks->wait();
        mTasksPending = false;
    }
    Reset();
}

EOcclusionTestResult GPURasterOcclusion::RequireOcclusionTest(Devices::ADrawContext& dc,
                                                              TraversalState& state, void* key)
{
    const Objects::SBox3& box = state.CurrentBox();
    if (box.IsEmpty() || box.mMax.x - box.mMin.x == 0.0 || box.mMax.y - box.mMin.y == 0.0 ||
        box.mMax.z - box.mMin.z == 0.0)
        return eOcclusionNotTested;
    const Objects::ADevMatrix& inverse = dc.ViewInverse();
    // The eye is the translation row of the inverse view matrix. From inside a box only its far
    // faces can be seen, and these may lie behind nearer geometry although the node surrounds the
    // viewer. The bounds are inclusive, so an eye exactly on a face counts as inside.
    const double eye[3] = {inverse(3, 0), inverse(3, 1), inverse(3, 2)};
    if (eye[0] >= box.mMin.x && eye[0] <= box.mMax.x && eye[1] >= box.mMin.y && eye[1] <= box.mMax.y &&
        eye[2] >= box.mMin.z && eye[2] <= box.mMax.z)
        return eOcclusionNotTested;

    // Each thread fills a list of its own, so requests need no lock here.
    BatchList& list = mLists.local();
    // Only the last batch still takes boxes. With a batch capacity of 100, 250 requests on one
    // thread make batches of 100, 100 and 50.
    if (list.empty() || !list.back()->Add(box, key))
    {
        Objects::AutoPtr<RasterOcclusionRenderInstance> batch =
            new (std::nothrow) RasterOcclusionRenderInstance(*this);
        if (!batch || !batch->IsValid())
            return eOcclusionFailed;
        if (!batch->Add(box, key))
            return eOcclusionFailed;
        try
        {
            list.push_back(batch);
        }
        catch (...)
        {
            // The batch could not be kept: its key gets no test.
            return eOcclusionFailed;
        }
    }
    // Lets Flush return at once when nothing was requested.
    mRequested = true;
    return eOcclusionQueued;
}

// Hands out a buffer with no slots in use: one from the pool, which Recycle has emptied, or a new
// one. Null means that neither was to be had, and Pack then answers the batch as visible.
GPURasterOcclusion::OcclusionBuffer* GPURasterOcclusion::TakeBuffer()
{
    OcclusionBuffer* buffer = nullptr;
    if (mPool.try_pop(buffer))
        return buffer;
    buffer = new (std::nothrow) OcclusionBuffer();
    if (!buffer)
        return nullptr;
    // At least one slot, at four bytes each, so 1000 slots take 4000 bytes.
    buffer->capacity = std::max(mBufferCapacity, 1);
    Objects::ARefCounted* made = mDevice->Caches().Buffers().Acquire(
        nullptr, buffer->capacity, static_cast<size_t>(buffer->capacity) * 4, nullptr, kBufferUsage,
        kBufferAccess, kBufferState, true);
    buffer->buffer = made ? static_cast<Devices::AStructuredBuffer*>(
                                made->GetInterface(Devices::AStructuredBuffer::InterfaceID()))
                          : nullptr;
    if (!buffer->buffer)
    {
        // An object without the wanted interface was not taken over by the buffer, so it is given
        // up here.
        if (made)
            made->Delete();
        delete buffer;
        return nullptr;
    }
    return buffer;
}

// Used for batches that cannot be tested. Visible is the careful answer: a hidden node may be
// drawn for nothing, but no visible one goes missing.
void GPURasterOcclusion::AnswerVisible(RasterOcclusionRenderInstance& batch)
{
    for (int k = 0; k < batch.KeyCount(); ++k)
        OnVisible(batch.Key(k));
}

// Lays the batches one after another into buffers and never splits a batch. With a capacity of
// 1000 and batches of 400, 400 and 300 keys, the first two start at slots 0 and 400; the third
// would end at 1100, so the buffer is finished and the third starts at 0 in the next one. The
// result is false only if a buffer could not be had; a batch too large for any buffer is answered
// as visible and does not count as failure.
bool GPURasterOcclusion::Pack(Devices::ADrawContext& dc, DrawContextPool* pool)
{
    bool ok = true;
    OcclusionBuffer* current = nullptr;
    for (BatchList& list : mLists)
    {
        for (Objects::AutoPtr<RasterOcclusionRenderInstance>& batch : list)
        {
            const int keys = batch->KeyCount();
            if (!current || current->used + keys > current->capacity)
            {
                // FinishBuffer takes the buffer over and recycles it, perhaps in a task, so it
                // must not be used here afterwards.
                if (current)
                    FinishBuffer(dc, pool, current);
                current = TakeBuffer();
                if (!current)
                    ok = false;
            }
            bool placed = false;
            if (current && keys <= current->capacity)
                try
                {
                    // The buffer now shares the batch, which therefore outlives the clearing of
                    // the list below.
                    current->batches.push_back(batch);
                    placed = true;
                }
                catch (...)
                {
                    // Out of memory: answered below like a batch that fits nowhere.
                }
            if (!placed)
            {
                AnswerVisible(*batch);
                continue;
            }
            // Start slots rise in the order of the buffer's batches, and the binary search in
            // ReadBack depends on that.
            batch->FirstSlot(current->used);
            current->used += keys;
        }
        while (!list.empty())
            list.pop_back();
    }
    if (current)
        FinishBuffer(dc, pool, current);
    mRequested = false;
    return ok;
}

// Draws the buffer, answers its keys and puts it back into the pool. Without a context pool all
// this is done on return; with one it becomes a task and the callbacks may come later, on another
// thread.
void GPURasterOcclusion::FinishBuffer(Devices::ADrawContext& dc, DrawContextPool* pool,
                                      OcclusionBuffer* buffer)
{
    if (!pool)
    {
        DrawBuffer(dc, *buffer);
        mDevice->CommandMode(Devices::eCommandModeReadBack);
        ReadBack(*buffer);
        Recycle(buffer);
        return;
    }
    // On a context of its own from the pool, with the caller's matrices.
    Objects::AutoPtr<Objects::SharedMatrix> world = dc.WorldMatrix();
    Objects::AutoPtr<Objects::SharedMatrix> view = dc.ViewMatrix();
    Objects::AutoPtr<Objects::SharedMatrix> projection = dc.ProjMatrix();
    const float priority = dc.DepthPriority();
    if (!mTasks)
        mTasks.reset(new (std::nothrow) tbb::task_group());
    if (!mTasks)
    {
        // No task group: the buffer is drawn and read on the caller's context.
        FinishBuffer(dc, nullptr, buffer);
        return;
    }
    // Set before the task starts, so that End and the destructor know there is something to wait
    // for.
    mTasksPending = true;
    // The matrices and the priority are captured by value, because the caller may change its
    // context before the task runs. The buffer belongs to the task until Recycle.
    mTasks->run(
        [this, pool, buffer, world, view, projection, priority]
        {
            if (Devices::ADrawContext* context = pool->Acquire())
            {
                context->WorldMatrix(world.Get());
                context->ViewMatrix(view.Get());
                context->ProjMatrix(projection.Get());
                context->DepthPriority(priority);
                DrawBuffer(*context, *buffer);
                mDevice->CommandMode(Devices::eCommandModeReadBack);
            }
            ReadBack(*buffer);
            Recycle(buffer);
        });
}

// Draws all batches of one buffer with its slots bound for unordered access. Render states,
// targets, views, viewport and scissor are saved first and put back at the end, so the caller goes
// on with the bindings it had.
void GPURasterOcclusion::DrawBuffer(Devices::ADrawContext& dc, OcclusionBuffer& buffer)
{
    Devices::AVirtualDevice& device = *mDevice;
    if (!buffer.buffer)
        return;
    device.PushBlendState();
    device.PushRasterizerState();
    device.PushDepthStencilState();
    // What is bound now is bound again afterwards.
    const int targetCount = device.BoundTargetCount();
    std::vector<Devices::ATarget*> targets;
    for (int i = 0; i < targetCount; ++i)
        targets.push_back(device.BoundTarget(i));
    Devices::ATarget* depth = device.BoundDepthStencil();
    const int viewCount = device.BoundUnorderedAccessViewCount();
    std::vector<Objects::ARefCounted*> views;
    for (int i = 0; i < viewCount; ++i)
        views.push_back(device.BoundUnorderedAccessView(i));
    float viewport[4], scissor[4];
    device.GetViewport(viewport);
    device.GetScissor(scissor);

    Activate(device, u"ColorOff");
    Activate(device, u"FillNoCull");
    Activate(device, u"ZLessEqualNoW");
    const int zero[4] = {0, 0, 0, 0};
    // Has to come before the draw: a pooled buffer still holds the marks of its last use, and each
    // one would make a hidden box count as visible.
    device.ClearUnorderedAccessView(buffer.buffer.Get(), zero);
    Objects::ARefCounted* slots = buffer.buffer.Get();
    // At most the first colour target stays bound. The depth buffer is bound again unchanged,
    // since the boxes are tested against it.
    Devices::ATarget* first = targetCount > 0 ? targets[0] : nullptr;
    device.BindTargets(first ? 1 : 0, &first, depth, 1, &slots, nullptr);
    // Set again after each BindTargets, so that the saved values hold whatever the binding does to
    // them.
    device.Viewport(viewport);
    device.Scissor(scissor);
    for (Objects::AutoPtr<RasterOcclusionRenderInstance>& batch : buffer.batches)
        batch->Draw(dc);
    device.BindTargets(targetCount, targets.data(), depth, viewCount, views.data(), nullptr);
    device.Viewport(viewport);
    device.Scissor(scissor);
    // Popped in the reverse order of the pushes above.
    device.PopDepthStencilState();
    device.PopRasterizerState();
    device.PopBlendState();
    ++mDrawnBuffers;
}

// Answers each slot in use once, through the visible or the occluded callbacks. The calls are
// spread over threads and follow no fixed order.
void GPURasterOcclusion::ReadBack(OcclusionBuffer& buffer)
{
    Devices::AStructuredBuffer* slots = buffer.buffer.Get();
    const int used = buffer.used;
    if (used <= 0)
        return;
    // Declared outside the block so that the lock is held until all answers are given, as values
    // points into the buffer's memory.
    std::unique_lock<std::mutex> lock;
    const uint32_t* values = nullptr;
    if (slots)
    {
        lock = std::unique_lock<std::mutex>(slots->Lock());
        // With less memory than the slots need, values stays null and every key is answered as
        // visible.
        if (slots->SizeInMemory() >= static_cast<size_t>(used) * 4)
            values = reinterpret_cast<const uint32_t*>(slots->Data());
    }
    const auto& batches = buffer.batches;
    // Finds the key of a slot by binary search. With batches starting at 0 and 400, slot 450
    // belongs to the second batch and is its key 50.
    auto answer = [&](int slot)
    {
        // The batch whose slots cover this one: the last that starts at or before it.
        auto it = std::upper_bound(batches.begin(), batches.end(), slot,
                                   [](int s, const Objects::AutoPtr<RasterOcclusionRenderInstance>& b)
                                   { return s < b->FirstSlot(); });
        if (it == batches.begin())
            return;
        RasterOcclusionRenderInstance& batch = **(it - 1);
        const int k = slot - batch.FirstSlot();
        if (k >= batch.KeyCount())
            return;
        // An invalid batch, or a buffer that could not be read, answers visible.
        if (batch.IsValid() && values && values[slot] == 0)
            OnInvisible(batch.Key(k));
        else
            OnVisible(batch.Key(k));
    };
    // In an arena of its own the waiting thread takes up only this loop's work and not another
    // buffer's task while it holds the slot lock.
    tbb::task_arena arena(tbb::task_arena::automatic, 1);
    arena.execute(
        [&]
        {
            tbb::parallel_for(tbb::blocked_range<int>(0, used, kReadBackGrain),
                              [&](const tbb::blocked_range<int>& r)
                              {
                                  for (int slot = r.begin(); slot != r.end(); ++slot)
                                      answer(slot);
                              });
        });
}

// Lets go of the batches but keeps the device buffer for the next flush. Without a device buffer
// there is nothing worth keeping, and the record is deleted.
void GPURasterOcclusion::Recycle(OcclusionBuffer* buffer)
{
    buffer->batches.clear();
    buffer->used = 0;
    if (!buffer->buffer)
    {
        delete buffer;
        return;
    }
    mPool.push(buffer);
}

bool GPURasterOcclusion::Flush(Devices::ADrawContext& dc)
{
    if (!mRequested)
        return true;
    return Pack(dc, nullptr);
}

// With wait false, answers can still come in after the return, until End or a later waiting Flush
// has joined the tasks. A pool that cannot supply contexts leads to the direct path, where all
// answers are given before the return.
bool GPURasterOcclusion::Flush(Devices::ADrawContext& dc, DrawContextPool& pool, bool wait)
{
    if (!pool.SupportsContexts())
        return Flush(dc);
    if (!mRequested)
        return true;
    const bool ok = Pack(dc, &pool);
    if (wait && mTasksPending && mTasks)
    {
        mTasks->wait();
        mTasksPending = false;
    }
    return ok;
}
} // namespace Graphics
} // namespace Vyx
