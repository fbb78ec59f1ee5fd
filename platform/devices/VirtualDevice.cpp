/*
 * Holds the processor-side state of a drawing device: its own colour and depth targets, what is
 * bound, viewport and scissor, render states with their stacks, and the effect a thread has begun.
 * Draws, clears, queries and read-backs do nothing or answer false here and are left to derived
 * devices, while buffer copies are carried out in memory. Binding targets resets the viewport and
 * scissor, so custom rectangles have to be set afterwards. An effect goes through BeginEffect,
 * BeginPass, a draw and EndEffect on one thread, and a thread-local slot found by device id
 * carries it between those calls.
 */
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/effects/SpecializationEffect.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/gl/GpuReleaseQueue.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
// Atomic, so devices made on several threads at once still get different ids. Counting starts at
// 1, so the first device does not get id 0.
std::atomic<uint64_t> gNextDeviceId{1};

// The effects the calling thread has begun: one slot per device it draws on,
// keyed by the device's id so that a slot never outlives its device's identity.
struct ActiveSlot
{
    uint64_t deviceId;
    AVirtualDevice* device;
    // The effect that really draws: for a specializing effect this is the variant's effect, not
    // the one the caller named.
    ARenderEffect* effect;
    // Not owned. The drawn instance has to stay alive until EndEffect, because ActiveInstance
    // hands this pointer out.
    const EffectInstance* instance;
    // A specializing effect drawn through its variant, and the context it was begun on.
    ASpecializationEffect* specializing = nullptr;
    // Kept because EndEffect takes no context but PassesFinished needs one.
    ADrawContext* context = nullptr;
};
thread_local std::vector<ActiveSlot> tActive;

// The pointer goes into tActive's storage, so it is good only until a slot is added or dropped on
// this thread.
ActiveSlot* FindSlot(uint64_t deviceId)
{
    for (ActiveSlot& slot : tActive)
        if (slot.deviceId == deviceId)
            return &slot;
    return nullptr;
}

// Fills the gap with the last slot instead of shifting: dropping A from {A, B, C} leaves {C, B}.
// The order of slots therefore carries no meaning. An id without a slot changes nothing.
void DropSlot(uint64_t deviceId)
{
    for (size_t i = 0; i < tActive.size(); ++i)
        if (tActive[i].deviceId == deviceId)
        {
            tActive[i] = tActive.back();
            tActive.pop_back();
            return;
        }
}
} // namespace

// Answers the format itself when the device can use it, otherwise a substitute. For colour usage
// R8_UNORM stays R8_UNORM, while a format outside the list becomes B8G8R8A8_UNORM.
Vyx::Objects::EFormat ADeviceCaps::GetCompatibleFormat(Vyx::Objects::EFormat format, int usage, int,
                                                       int) const
{
    if (usage == 2)
        return ATarget::IsDepthFormat(format) ? format : Vyx::Objects::EFORMAT_D24_UNORM_S8_UINT;
    switch (format)
    {
    case Vyx::Objects::EFORMAT_R8G8B8A8_UNORM:
    case Vyx::Objects::EFORMAT_B8G8R8A8_UNORM:
    case Vyx::Objects::EFORMAT_R32_FLOAT:
    case Vyx::Objects::EFORMAT_R32_UINT:
    case Vyx::Objects::EFORMAT_R32G32_FLOAT:
    case Vyx::Objects::EFORMAT_R32G32B32A32_FLOAT:
    case Vyx::Objects::EFORMAT_R16G16B16A16_FLOAT:
    case Vyx::Objects::EFORMAT_R8_UNORM:
        return format;
    default:
        return Vyx::Objects::EFORMAT_B8G8R8A8_UNORM;
    }
}

bool ADeviceCaps::SupportsFormat(Vyx::Objects::EFormat format, int usage) const
{
    if (format == Vyx::Objects::EFORMAT_UNKNOWN)
        return false;
    // Sampling is decided by the exclusion list alone, so a format that GetCompatibleFormat would
    // replace as a colour target can still count as supported here.
    if (usage == 8)
        return std::find(unsampledFormats.begin(), unsampledFormats.end(), format) == unsampledFormats.end();
    return GetCompatibleFormat(format, usage) == format;
}

// Members are initialised in the order the class declares them, so the cache manager receives this
// device before mId has been assigned.
AVirtualDevice::AVirtualDevice(int width, int height)
    : mCaches(new DevCacheManager(this)), mId(gNextDeviceId.fetch_add(1))
{
    mTarget0 = Vyx::Objects::MakeShared<ATarget>(this, width, height, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    mDepth0 = Vyx::Objects::MakeShared<ATarget>(this, width, height, Vyx::Objects::EFORMAT_D24_UNORM_S8_UINT);
    if (mTarget0)
        mTarget0->Kind(eTargetPresentable);
    // The bound entries are plain pointers. The device's own targets are kept alive by mTarget0
    // and mDepth0, and other targets by whoever bound them.
    mBound[0] = mTarget0;
    mBoundCount = 1;
    mBoundDepth = mDepth0;
    // Left and top keep the 0 of their initialisers, so an 800 by 600 device starts with (0, 0,
    // 800, 600) in both rectangles.
    mViewport[2] = mScissor[2] = static_cast<float>(width);
    mViewport[3] = mScissor[3] = static_cast<float>(height);
    Sys::RegisterDevice(this);
}

AVirtualDevice::~AVirtualDevice()
{
    // The slots are thread-local, so this reaches only the destroying thread's slot. Other threads
    // have to end their effects before the device goes.
    DropSlot(mId);
    Sys::UnregisterDevice(this);
    // The caches and the targets go before the names queued for this device
    // are forgotten, so that the names they give back are forgotten too.
    mCaches = nullptr;
    mTarget0 = nullptr;
    mDepth0 = nullptr;
    // Names queued for this device died with its context.
    GpuReleaseQueue::Forget(mId);
}

Vyx::Objects::UString* AVirtualDevice::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AVirtualDevice");
    return id;
}

void* AVirtualDevice::GetInterface(Vyx::Objects::UString* id)
{
    // Compared by pointer, which relies on interned names being one shared object. The result is a
    // void pointer, so the caller must cast it back to exactly the type whose InterfaceID it asked
    // for.
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

void AVirtualDevice::BeginFrame(void*) {}

void AVirtualDevice::EndFrame()
{
    ++mFrame;
    Sys::NextFrameStamp();
}

void AVirtualDevice::BeginDraw() {}

void AVirtualDevice::EndDraw(bool) {}

ATarget* AVirtualDevice::RenderTarget(int index)
{
    // Answers the device's own target even while others are bound; BoundTarget tells what is bound
    // now.
    return index == 0 ? mTarget0 : nullptr;
}

ATarget* AVirtualDevice::DepthStencilTarget()
{
    return mDepth0;
}

bool AVirtualDevice::BindTargets(int count, ATarget* const* targets, ATarget* depthStencil)
{
    // Checked before anything changes, so a refused count leaves the earlier bindings in place.
    if (count < 0 || count > 8)
        return false;
    for (ATarget*& t : mBound)
        t = nullptr;
    // A plain bind also drops the unordered-access resources. The overload that takes them stores
    // its own after this call.
    mUAVCount = 0;
    for (Vyx::Objects::ARefCounted*& u : mUAVs)
        u = nullptr;
    if (count == 0)
    {
        // With count 0 the depthStencil argument is ignored and the device's own depth target is
        // used.
        mBound[0] = mTarget0;
        mBoundCount = 1;
        mBoundDepth = mDepth0;
    }
    else
    {
        // A null array with a positive count binds empty colour slots, which leaves a depth-only
        // binding.
        for (int i = 0; i < count; ++i)
            mBound[i] = targets ? targets[i] : nullptr;
        mBoundCount = count;
        mBoundDepth = depthStencil;
    }
    // Must follow the binding, since a null rectangle takes its size from the targets bound at
    // that moment.
    Viewport(nullptr);
    Scissor(nullptr);
    return true;
}

bool AVirtualDevice::BindTargets(int count, ATarget* const* targets, ATarget* depthStencil, int uavCount,
                                 Vyx::Objects::ARefCounted* const* uavs, const int*)
{
    // uavCount is tested first so that a bad value fails before the targets are touched. The bind
    // has to come before the loop below because it clears mUAVs.
    if (uavCount < 0 || uavCount > 8 || !BindTargets(count, targets, depthStencil))
        return false;
    for (int i = 0; i < uavCount; ++i)
        mUAVs[i] = uavs ? uavs[i] : nullptr;
    mUAVCount = uavCount;
    return true;
}

bool AVirtualDevice::Dispatch(int, int, int)
{
    return false;
}

void AVirtualDevice::PostDispatchReset(int) {}

bool AVirtualDevice::ClearUnorderedAccessView(Vyx::Objects::ARefCounted* resource, const int values[4])
{
    auto* buffer =
        resource ? static_cast<AStructuredBuffer*>(resource->GetInterface(AStructuredBuffer::InterfaceID()))
                 : nullptr;
    if (!buffer || !values)
        return false;
    buffer->Fill(values);
    return true;
}

void AVirtualDevice::Viewports(int count, const Vyx::Objects::Box3* boxes)
{
    if (count < 1 || !boxes)
        return;
    // Only x and y are used; the depth range of the box is ignored.
    const float ltrb[4] = {boxes[0].mMin.x, boxes[0].mMin.y, boxes[0].mMax.x, boxes[0].mMax.y};
    Viewport(ltrb);
}

ATarget* AVirtualDevice::BoundTarget(int i) const
{
    // Testing against 8 instead of mBoundCount is enough, because BindTargets nulls the entries
    // past the count.
    return i >= 0 && i < 8 ? mBound[i] : nullptr;
}

void AVirtualDevice::BoundSize(int& width, int& height) const
{
    // The first colour slot decides the size. With only a 1024 by 1024 depth target bound the
    // answer is 1024 by 1024, and with nothing bound it is 0 by 0.
    const ATarget* t = mBound[0] ? mBound[0] : mBoundDepth;
    width = t ? t->Width() : 0;
    height = t ? t->Height() : 0;
}

// Given values are stored as they are, without clamping to the target. The null form is computed
// once, here, and does not follow later bindings by itself.
void AVirtualDevice::Viewport(const float* ltrb)
{
    if (ltrb)
    {
        for (int i = 0; i < 4; ++i)
            mViewport[i] = ltrb[i];
        return;
    }
    int w, h;
    BoundSize(w, h);
    mViewport[0] = mViewport[1] = 0.0f;
    mViewport[2] = static_cast<float>(w);
    mViewport[3] = static_cast<float>(h);
}

void AVirtualDevice::GetViewport(float ltrb[4]) const
{
    for (int i = 0; i < 4; ++i)
        ltrb[i] = mViewport[i];
}

void AVirtualDevice::Scissor(const float* ltrb)
{
    if (ltrb)
    {
        for (int i = 0; i < 4; ++i)
            mScissor[i] = ltrb[i];
        return;
    }
    int w, h;
    BoundSize(w, h);
    mScissor[0] = mScissor[1] = 0.0f;
    mScissor[2] = static_cast<float>(w);
    mScissor[3] = static_cast<float>(h);
}

void AVirtualDevice::GetScissor(float ltrb[4]) const
{
    for (int i = 0; i < 4; ++i)
        ltrb[i] = mScissor[i];
}

void AVirtualDevice::Clear(unsigned, const float*, float, int) {}

void AVirtualDevice::ClearRegion(int, int, int, int, unsigned, const float*, float, int) {}

void AVirtualDevice::PrepareThreadForDrawing()
{
    ++mPreparedThreads;
}

void AVirtualDevice::ReleaseThread()
{
    if (mPreparedThreads.load() > 0)
        --mPreparedThreads;
}

void AVirtualDevice::TraversalThreadEnded() {}

void AVirtualDevice::BeginEvent(const wchar*) {}

void AVirtualDevice::EndEvent() {}

void AVirtualDevice::SetMarker(const wchar*) {}

void AVirtualDevice::Submit(ESubmitMode) {}

void AVirtualDevice::CommandMode(ECommandMode) {}

void AVirtualDevice::SetBlendState(const ABlendState& state)
{
    mBlend = state;
}

void AVirtualDevice::SetDepthStencilState(const ADepthStencilState& state)
{
    mDepth = state;
}

void AVirtualDevice::SetRasterizerState(const ARasterizerState& state)
{
    mRaster = state;
}

// Saves a copy and leaves the current state in force, so the caller changes it after the push.
void AVirtualDevice::PushBlendState()
{
    try
    {
        mBlendStack.push_back(mBlend);
    }
    catch (...)
    {
        // The matching pop then restores an older state, if any.
        Sys::Error("Out of memory: the blend state is not saved.", "AVirtualDevice");
    }
}

void AVirtualDevice::PopBlendState()
{
    if (mBlendStack.empty())
        return;
    // Copied out first, because pop_back destroys the element.
    const ABlendState s = mBlendStack.back();
    mBlendStack.pop_back();
    // Goes through the virtual setter so that a derived device which overrides it also sees the
    // restored state.
    SetBlendState(s);
}

void AVirtualDevice::PushDepthStencilState()
{
    try
    {
        mDepthStack.push_back(mDepth);
    }
    catch (...)
    {
        // The matching pop then restores an older state, if any.
        Sys::Error("Out of memory: the depth-stencil state is not saved.", "AVirtualDevice");
    }
}

void AVirtualDevice::PopDepthStencilState()
{
    if (mDepthStack.empty())
        return;
    const ADepthStencilState s = mDepthStack.back();
    mDepthStack.pop_back();
    SetDepthStencilState(s);
}

void AVirtualDevice::PushRasterizerState()
{
    try
    {
        mRasterStack.push_back(mRaster);
    }
    catch (...)
    {
        // The matching pop then restores an older state, if any.
        Sys::Error("Out of memory: the rasterizer state is not saved.", "AVirtualDevice");
    }
}

void AVirtualDevice::PopRasterizerState()
{
    if (mRasterStack.empty())
        return;
    const ARasterizerState s = mRasterStack.back();
    mRasterStack.pop_back();
    SetRasterizerState(s);
}

// A plain effect gives back the caller's own instance, so its address is unchanged.
// BeginEffectWith relies on that to tell whether a variant is in use.
const EffectInstance* AVirtualDevice::ResolveInstance(ADrawContext& context, const EffectInstance& instance)
{
    ARenderEffect* effect = instance.Effect();
    if (!effect)
        return nullptr;
    auto* specializing =
        static_cast<ASpecializationEffect*>(effect->GetInterface(ASpecializationEffect::InterfaceID()));
    if (!specializing)
        return &instance;
    return specializing->Specialize(context, instance);
}

int AVirtualDevice::BeginEffect(ADrawContext& context, const EffectInstance& instance)
{
    const EffectInstance* drawn = ResolveInstance(context, instance);
    return drawn ? BeginEffectWith(context, instance, *drawn) : 0;
}

int AVirtualDevice::BeginEffectWith(ADrawContext& context, const EffectInstance& instance,
                                    const EffectInstance& drawn)
{
    ARenderEffect* effect = drawn.Effect();
    if (!effect)
        return 0;
    // Different addresses mean that a variant draws. If instance uses a specializing effect S and
    // drawn uses its variant V, the slot records V as the effect and S here; for a plain effect
    // this stays null.
    ASpecializationEffect* specializing =
        &drawn != &instance && instance.Effect()
            ? static_cast<ASpecializationEffect*>(instance.Effect()->GetInterface(ASpecializationEffect::InterfaceID()))
            : nullptr;
    // A thread has one slot per device, so effects do not nest: beginning a second one replaces
    // the first.
    if (ActiveSlot* slot = FindSlot(mId))
    {
        slot->effect = effect;
        slot->instance = &drawn;
        slot->specializing = specializing;
        slot->context = &context;
    }
    else
    {
        try
        {
            tActive.push_back({mId, this, effect, &drawn, specializing, &context});
        }
        catch (...)
        {
            // Out of memory: the effect is not begun and the caller hears 0 passes, so nothing is drawn with
            // it.
            return 0;
        }
    }
    return effect->GetPassCount();
}

// Takes the instance given to BeginEffect, not the resolved one. It fails when this thread has
// begun no effect here, when the pass is outside the drawing effect's count, or when the instance
// belongs to another effect.
bool AVirtualDevice::BeginPass(ADrawContext& context, const EffectInstance& instance, int pass)
{
    const ActiveSlot* slot = FindSlot(mId);
    if (!slot || pass < 0 || pass >= slot->effect->GetPassCount())
        return false;
    if (slot->specializing)
    {
        if (instance.Effect() != slot->specializing)
            return false;
        // The specializing effect activates the pass itself. The cast loses nothing, as negative
        // passes were refused above.
        slot->specializing->ActivatePass(context, unsigned(pass));
        return true;
    }
    // Effects are compared, not instances, so another instance of the same effect is accepted.
    return instance.Effect() == slot->effect;
}

void AVirtualDevice::EndEffect()
{
    // PassesFinished has to run before DropSlot, which removes the slot holding the effect and
    // context it needs. Without a begun effect both steps do nothing.
    if (const ActiveSlot* slot = FindSlot(mId))
        if (slot->specializing && slot->context)
            slot->specializing->PassesFinished(*slot->context);
    DropSlot(mId);
}

ARenderEffect* AVirtualDevice::ActiveEffect() const
{
    const ActiveSlot* slot = FindSlot(mId);
    return slot ? slot->effect : nullptr;
}

const EffectInstance* AVirtualDevice::ActiveInstance() const
{
    const ActiveSlot* slot = FindSlot(mId);
    return slot ? slot->instance : nullptr;
}

// Matches the effect that draws, so while a variant is active its specializing effect is not
// found. If the thread has begun the effect on several devices, the first slot in the list wins.
AVirtualDevice* AVirtualDevice::DeviceDrawing(const ARenderEffect& effect)
{
    for (const ActiveSlot& slot : tActive)
        if (slot.effect == &effect)
            return slot.device;
    return nullptr;
}

void AVirtualDevice::DrawMesh(ADrawContext&, Vyx::Objects::EPrimitiveType, AVertexBuffer*, AIndexBuffer*,
                              AVertexBuffer*)
{
}

void AVirtualDevice::DrawMeshIndirect(ADrawContext&, Vyx::Objects::EPrimitiveType, AVertexBuffer*,
                                      AIndexBuffer*, AVertexBuffer*, const AMultiDrawIndirectInventory&)
{
}

bool AVirtualDevice::PrepareEffect(ARenderEffect&, std::string&)
{
    return true;
}

bool AVirtualDevice::ReadPixels(ATarget*, int, int, int, int, void*, size_t)
{
    return false;
}

ASamplerState* AVirtualDevice::StockSamplerState()
{
    return mCaches->SamplerStates().Acquire(Vyx::Objects::Intern(u"LinearClamp"));
}

bool AVirtualDevice::CopyTarget(ATarget*, ATarget*)
{
    return false;
}

bool AVirtualDevice::CopyRegion(ATarget*, const int*, const int*, ATarget*, const int*)
{
    return false;
}

bool AVirtualDevice::CopyBuffer(AVertexBuffer* source, int sourceStream, int sourceOffset, int amount,
                                AVertexBuffer* destination, int destinationStream, int destinationOffset)
{
    if (!source || !destination || amount < 0 || sourceOffset < 0 || destinationOffset < 0)
        return false;
    if (sourceStream < 0 || sourceStream >= source->StreamCount() || destinationStream < 0 ||
        destinationStream >= destination->StreamCount())
        return false;
    // Amounts and offsets count 32-bit words: amount 10 at sourceOffset 4 means 40 bytes starting
    // at byte 16. Widening to size_t before multiplying keeps large counts from overflowing int.
    const size_t bytes = static_cast<size_t>(amount) * sizeof(float);
    const size_t from = static_cast<size_t>(sourceOffset) * sizeof(float);
    const size_t to = static_cast<size_t>(destinationOffset) * sizeof(float);
    if (from + bytes > source->StreamSize(sourceStream) ||
        to + bytes > destination->StreamSize(destinationStream))
        return false;
    // An empty copy succeeds without mapping the destination, though its offsets must still lie
    // within the streams.
    if (bytes == 0)
        return true;
    const uint8_t* src = source->StreamData(sourceStream);
    auto* dst = static_cast<uint8_t*>(destination->Map(destinationStream, 2));
    if (!src || !dst)
    {
        // A successful Map has to be paired with UnMap on the failure path too.
        if (dst)
            destination->UnMap(destinationStream);
        return false;
    }
    // memmove, because source and destination may be the same stream with overlapping ranges.
    std::memmove(dst + to, src + from, bytes);
    destination->UnMap(destinationStream);
    return true;
}

bool AVirtualDevice::CopyBuffer(AIndexBuffer* source, int sourceOffset, int count, AIndexBuffer* destination,
                                int destinationOffset)
{
    if (!source || !destination || count < 0 || sourceOffset < 0 || destinationOffset < 0)
        return false;
    // Offsets and counts are in indices here, not bytes, so the test holds for either index size.
    if (sourceOffset + count > source->ElementCount() ||
        destinationOffset + count > destination->ElementCount())
        return false;
    if (count == 0)
        return true;
    auto* dst = static_cast<uint8_t*>(destination->Map(2));
    if (!dst || !source->Data())
    {
        if (dst)
            destination->UnMap();
        return false;
    }
    // Equal index sizes allow a raw byte copy, and memmove covers overlap within one buffer.
    // Different sizes imply two different buffers, whose indices are converted one at a time.
    if (source->ElementSize() == destination->ElementSize())
        std::memmove(dst + static_cast<size_t>(destinationOffset) * destination->ElementSize(),
                     source->Data() + static_cast<size_t>(sourceOffset) * source->ElementSize(),
                     static_cast<size_t>(count) * source->ElementSize());
    else
        for (int i = 0; i < count; ++i)
        {
            const uint32_t v = source->Index(sourceOffset + i);
            // Narrowing keeps the low 16 bits, so 70000 would become 4464. The caller has to know
            // that the copied indices fit in 16 bits.
            if (destination->ElementSize() == 2)
                reinterpret_cast<uint16_t*>(dst)[destinationOffset + i] = static_cast<uint16_t>(v);
            else
                reinterpret_cast<uint32_t*>(dst)[destinationOffset + i] = v;
        }
    destination->UnMap();
    return true;
}

bool AVirtualDevice::BeginBundle(Vyx::Objects::IDelete**, int, int)
{
    return false;
}

void AVirtualDevice::EndBundle(Vyx::Objects::IDelete**) {}

bool AVirtualDevice::BeginQuery(ADeviceQuery&)
{
    return false;
}

void AVirtualDevice::EndQuery(ADeviceQuery&) {}

bool AVirtualDevice::QueryResult(ADeviceQuery&, uint64_t&, bool)
{
    return false;
}

void AVirtualDevice::RunCallbacks(_DelegateSet<DeviceCallback>& set)
{
    // Entries added by a callback wait for the next walk.
    const int n = set.Count();
    // Both limits matter. With 3 entries at the start, one added by a callback is not reached
    // because n stays 3; if one is removed, the second test stops the walk at the new count.
    for (int i = 0; i < n && i < set.Count(); ++i)
    {
        // Copied, since the callback may change the set while it runs.
        const _Delegate<DeviceCallback> d = set[i];
        if (d.mFunction)
            d.mFunction(d.mContext, this);
    }
}

bool AVirtualDevice::ReadTexture(ASimpleTexture*, int)
{
    return false;
}

bool AVirtualDevice::WritePixels(ATarget*, const void*, size_t)
{
    return false;
}

bool AVirtualDevice::Reset()
{
    // Runs before FreeUnused so that targets released by these callbacks can be dropped in the
    // same reset. The restored callbacks come last and may make new ones.
    RunCallbacks(mLost);
    mCaches->Targets().FreeUnused();
    RunCallbacks(mRestored);
    return true;
}

} // namespace Vyx::Devices
