/*
 * Manages the accumulation buffer and draws one target into another as a textured screen quad. The
 * public constructors run Initialize to make the drawing helpers, and ResetAccumBuffer then finds
 * or acquires a buffer and clears it. CopyTarget is the shared drawing step: ReadAccumBuffer uses
 * it without blending, and derived classes can pass it a blend state. The setters change only the
 * description, so a buffer that no longer fits is noticed at the next CheckAccumBufferAvailable. A
 * scope object puts the device's targets back after a clear or a copy.
 */
#include "renderers/accumulation/AFrameAccumulator.h"

#include <cassert>
#include <cmath>
#include <new>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/textures/TextureInstance.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The device's bound colour targets (at most eight, each held) and its
// depth-stencil target while it lives; binds them again when it goes (one
// null target when none was bound).
class SavedTargets
{
public:
    explicit SavedTargets(Devices::AVirtualDevice& device) : mDevice(device)
    {
        const int count = device.BoundTargetCount();
        // Keeps the count within the array: -1 becomes 0 and 10 becomes 8.
        mCount = count < 0 ? 0 : (count > kMax ? kMax : count);
        for (int i = 0; i < mCount; ++i)
            mTargets[i] = device.BoundTarget(i);
        mDepthStencil = device.BoundDepthStencil();
    }
    ~SavedTargets()
    {
        // Zero-filled, so with nothing saved the bind below passes one null target, which takes
        // the place of whatever was bound in between.
        Devices::ATarget* raw[kMax] = {};
        for (int i = 0; i < mCount; ++i)
            raw[i] = mTargets[i].Get();
        mDevice.BindTargets(mCount == 0 ? 1 : mCount, raw, mDepthStencil.Get(), false, true);
    }
    // A copy would bind the saved targets a second time when it was destroyed, perhaps over
    // targets bound since.
    SavedTargets(const SavedTargets&) = delete;
    SavedTargets& operator=(const SavedTargets&) = delete;
    Devices::ATarget* DepthStencil() const { return mDepthStencil.Get(); }

private:
    static constexpr int kMax = 8;
    Devices::AVirtualDevice& mDevice;
    int mCount = 0;
    // Holding references keeps the targets alive while the device has others bound in their place.
    Objects::AutoPtr<Devices::ATarget> mTargets[kMax];
    Objects::AutoPtr<Devices::ATarget> mDepthStencil;
};

void Activate(Devices::AVirtualDevice& device, const wchar* name)
{
    // When no state of this name can be acquired, the device keeps the state it had.
    if (Devices::ABaseRenderState* state = Devices::AcquireRenderState(&device, Objects::Intern(name)))
        state->Activate(device);
}
} // namespace

// Skips Initialize, so the drawing helpers stay null and CopyTarget returns false until an
// assignment supplies them.
AFrameAccumulator::AFrameAccumulator() = default;

AFrameAccumulator::AFrameAccumulator(Devices::AVirtualDevice* device)
    : mDevice(device), mTargetArea(0.0f, 0.0f, 1.0f, 1.0f)
{
    Initialize();
}

// Unlike the one-argument form, this leaves mTargetArea to its default constructor, and that area
// is what ReadAccumBuffer covers until TargetArea sets another.
AFrameAccumulator::AFrameAccumulator(Devices::AVirtualDevice* device, const vec2<int>& size,
                                     Objects::EFormat format)
    : mDevice(device), mTargetSize(size), mFormat(format)
{
    Initialize();
}

AFrameAccumulator::AFrameAccumulator(const AFrameAccumulator& other)
    : Objects::IClone(), Objects::ARefCounted(other), NetObjectCountImpl<AFrameAccumulator>(other),
      mDevice(other.mDevice), mTargetSize(other.mTargetSize), mFormat(other.mFormat),
      mMultiSampleType(other.mMultiSampleType), mTargetArea(other.mTargetArea)
{
    Initialize();
}

AFrameAccumulator& AFrameAccumulator::operator=(const AFrameAccumulator& other)
{
    if (&other == this)
        return *this;
    Objects::ARefCounted::operator=(other);
    mDevice = other.mDevice;
    mTargetSize = other.mTargetSize;
    mFormat = other.mFormat;
    mMultiSampleType = other.mMultiSampleType;
    mTargetArea = other.mTargetArea;
    mOperations = other.mOperations;
    mFactors = other.mFactors;
    // The buffer is shared: it goes back to the cache with its last holder.
    mBuffer = other.mBuffer;
    // From here both objects draw through the same context, effect instance and texture instance.
    // That works because CopyTarget sets them up afresh on each call, but it also means that
    // copies of the two must not overlap in time.
    mDrawContext = other.mDrawContext;
    mEffect = other.mEffect;
    mEffectInstance = other.mEffectInstance;
    mTextureInstance = other.mTextureInstance;
    // The draw manager has a single owner and cannot be shared, so one is made only if this object
    // has none yet.
    if (!mDrawManager)
        mDrawManager.reset(new (std::nothrow) Devices::DrawManager());
    return *this;
}

// The device is let go of last, so this object's hold on it outlasts the buffer and the drawing
// helpers that were made from it.
AFrameAccumulator::~AFrameAccumulator()
{
    mBuffer = nullptr;
    mDrawManager.reset();
    mTextureInstance = nullptr;
    mEffectInstance = nullptr;
    mEffect = nullptr;
    mDrawContext = nullptr;
    mDevice = nullptr;
}

Objects::UString* AFrameAccumulator::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"AFrameAccumulator");
    return id;
}

void* AFrameAccumulator::GetInterface(Objects::UString* id)
{
    // Comparing pointers is enough because the ids are interned. The result is an untyped
    // AFrameAccumulator pointer, so the caller must cast it back to exactly that type.
    return id == InterfaceID() ? this : Objects::ARefCounted::GetInterface(id);
}

Objects::UString* AFrameAccumulator::ClassName()
{
    return InterfaceID();
}

Devices::EBlendOperation AFrameAccumulator::AccumOperation(int index) const
{
    // This class adds no slots itself, so a derived class must fill both lists before an index is
    // valid. The assert checks the range only in builds without NDEBUG.
    assert(index >= 0 && index < mOperations.Count());
    return mOperations[index];
}

void AFrameAccumulator::AccumOperation(int index, Devices::EBlendOperation operation)
{
    assert(index >= 0 && index < mOperations.Count());
    mOperations.SetAt(index, operation);
}

float AFrameAccumulator::AccumFactor(int index) const
{
    assert(index >= 0 && index < mFactors.Count());
    return mFactors[index];
}

void AFrameAccumulator::AccumFactor(int index, float factor)
{
    assert(index >= 0 && index < mFactors.Count());
    mFactors.SetAt(index, factor);
}

void AFrameAccumulator::Initialize()
{
    Devices::AVirtualDevice* device = mDevice.Get();
    mDrawManager.reset(new (std::nothrow) Devices::DrawManager());
    mDrawContext = new (std::nothrow) Devices::ADrawContext(device);
    // Without a device there is no effect and hence no effect instance, and CopyTarget then
    // refuses to draw.
    mEffect = device ? device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid")) : nullptr;
    mEffectInstance = nullptr;
    if (mEffect)
        if (Devices::EffectInstance* made = mEffect->NewInstance())
        {
            // Keeps the new instance alive while its interface is queried. If it is not a solid
            // effect instance, mEffectInstance stays null and the object is released at the end of
            // this scope.
            Objects::AutoPtr<Devices::EffectInstance> hold = made;
            mEffectInstance = static_cast<Devices::SolidEffectInstance*>(
                made->GetInterface(Devices::SolidEffectInstance::InterfaceID()));
        }
    if (mEffectInstance)
    {
        // The source's texels as they are: white, opaque, the texture replacing the colour.
        mEffectInstance->Color({1.0f, 1.0f, 1.0f});
        mEffectInstance->Opacity(1.0f);
        mEffectInstance->ColorSource(Devices::eColorSourceInstance);
        mEffectInstance->TextureBlendMode(Devices::eTextureBlendReplace);
    }
    mTextureInstance = new (std::nothrow) Devices::TextureInstance();
}

bool AFrameAccumulator::CheckAccumBufferAvailable()
{
    if (!mBuffer)
        return false;
    if (mBuffer->Matches(mTargetSize.x, mTargetSize.y, mFormat, mMultiSampleType))
        return true;
    // For example, after TargetSize changes from 800 by 600 to 1024 by 768 the old buffer no
    // longer matches. It is dropped here, and the caller sees the same false as when there never
    // was one.
    mBuffer = nullptr;
    return false;
}

bool AFrameAccumulator::AcquireAccumBuffer()
{
    // The old buffer is released before the new one is requested, so this object does not hold two
    // at once.
    mBuffer = nullptr;
    if (!mDevice)
        return false;
    mBuffer = CachedTarget::Acquire(*mDevice, mTargetSize.x, mTargetSize.y, mFormat, mMultiSampleType);
    return mBuffer != nullptr;
}

void AFrameAccumulator::ClearAccumBuffer()
{
    Devices::AVirtualDevice* device = mDevice.Get();
    Devices::ATarget* buffer = AccumBuffer();
    if (!device || !buffer)
        return;
    SavedTargets saved(*device);
    Devices::ATarget* only[1] = {buffer};
    // Binding the buffer alone, without depth, confines the clear to it. The depth and stencil
    // values passed to Clear have no effect, since only the colour flag is given.
    device->BindTargets(1, only, nullptr, false, true);
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device->Clear(Devices::eClearColor, black, 0.0f, 0);
}

void AFrameAccumulator::ResetAccumBuffer()
{
    if (!CheckAccumBufferAvailable())
        AcquireAccumBuffer();
    // If acquiring failed, the buffer is null and the clear returns at once; AccumBuffer() then
    // stays null.
    ClearAccumBuffer();
}

bool AFrameAccumulator::ReadAccumBuffer(Devices::ATarget* destination)
{
    Devices::ATarget* buffer = AccumBuffer();
    if (!buffer || !destination)
        return false;
    // No blend state is passed, so the area of the destination is overwritten rather than mixed.
    return CopyTarget(buffer, destination, nullptr, mTargetArea);
}

bool AFrameAccumulator::CopyTarget(Devices::ATarget* source, Devices::ATarget* destination,
                                   const Devices::ABaseRenderState* blend, const Objects::_Box2& area)
{
    Devices::AVirtualDevice* device = mDevice.Get();
    // Checked before any device state is touched, so a false return leaves the device as it was.
    if (!device || !source || !destination || !mDrawManager || !mDrawContext || !mEffectInstance ||
        !mTextureInstance)
        return false;
    SavedTargets saved(*device);
    Devices::ATarget* only[1] = {destination};
    // The copy neither tests nor writes depth: the host's depth-stencil target
    // stays bound only when it covers the destination, since a smaller one
    // would clip the copy to its own size.
    Devices::ATarget* depth = saved.DepthStencil();
    // With a 1920 by 1080 destination, a 1280 by 720 depth target is unbound, while one of equal
    // or larger size stays.
    if (depth && (depth->Width() < destination->Width() || depth->Height() < destination->Height()))
        depth = nullptr;
    device->BindTargets(1, only, depth, false, true);

    mTextureInstance->TheTexture(nullptr);
    mEffectInstance->Texture(nullptr);
    mEffectInstance->TextureAlphaFlag(true);
    Devices::ADrawContext& context = *mDrawContext;
    context.WorldMatrix(nullptr);
    context.ViewMatrix(nullptr);
    context.ProjMatrix(nullptr);
    mTextureInstance->TheTexture(source);
    mEffectInstance->Texture(mTextureInstance.Get());

    // Each push is matched by a pop after the draw. An early return added in between would leave
    // the host with the copy's states.
    device->PushBlendState();
    device->PushRasterizerState();
    device->PushDepthStencilState();
    Activate(*device, u"FillNoCull");
    Activate(*device, u"ZOff");
    if (blend)
        blend->Activate(*device);
    else
        Activate(*device, u"BlendOff");

    // The same box selects the source texels and the destination pixels.
    const float w = static_cast<float>(destination->Width());
    const float h = static_cast<float>(destination->Height());
    // The corner is truncated and the size is rounded to the nearest pixel. For a destination 101
    // pixels wide and an area from 0.5 to 1, x is 50 (from 50.5) and the width is 51, so the quad
    // ends exactly at 101.
    const int x = static_cast<int>(std::trunc(w * area.mMin.x));
    const int y = static_cast<int>(std::trunc(h * area.mMin.y));
    const int width = static_cast<int>(std::floor(w * (area.mMax.x - area.mMin.x) + 0.5f));
    const int height = static_cast<int>(std::floor(h * (area.mMax.y - area.mMin.y) + 0.5f));
    mDrawManager->DrawScreenQuad(context, true, mEffectInstance.Get(), x, y, width, height, 0.0f, false, area);

    device->PopBlendState();
    device->PopRasterizerState();
    device->PopDepthStencilState();
    // The source is not kept sampled after the copy.
    mEffectInstance->Texture(nullptr);
    mTextureInstance->TheTexture(nullptr);
    // The saved targets are bound again as this scope ends, after the three states have been
    // popped.
    return true;
}
} // namespace Graphics
} // namespace Vyx
