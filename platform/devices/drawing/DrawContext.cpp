/*
 * Carries the state of a drawing pass and keeps the values derived from view and projection in
 * step with them. Each matrix is held twice: as a counted shared pointer and as a copy of its
 * values, which the calculations read. Setting the view or the projection rebuilds the products,
 * inverses and clip planes at once. Held objects are changed through setters that manage their
 * references, while active items and the device are plain pointers that the context does not keep
 * alive.
 */
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/devices/selection/SelectionRegion.h"

#include <cmath>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/ShaderStageSet.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/geometry/APlaneSetBase.h"
#include "platform/objects/math/ALocale.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

ADrawContext::ADrawContext(AVirtualDevice* device) : mDevice(device)
{
    // Gives the planes and inverses defined values before the first matrix is set.
    UpdateDerived();
}

// Members start from their null defaults, which the assignment needs: its setters release whatever
// a slot held before.
ADrawContext::ADrawContext(const ADrawContext& other)
    : Vyx::Objects::ARefCounted(), Vyx::Objects::IClone(), mDevice(nullptr)
{
    *this = other;
}

ADrawContext& ADrawContext::operator=(const ADrawContext& o)
{
    if (&o == this)
        return *this;
    mDevice = o.mDevice;
    // Counted objects go through their setters so that this context gets references of its own.
    // Copying the bare pointers would make the two destructors release the same reference twice.
    WorldMatrix(o.mWorldShared);
    ViewMatrix(o.mViewShared);
    ProjMatrix(o.mProjShared);
    // Copied raw rather than through ViewportSize(), so a negative width stays negative and the
    // copy goes on asking its device.
    mViewportW = o.mViewportW;
    mViewportH = o.mViewportH;
    OverrideEffectInstance(o.mOverride);
    mOverrideBits = o.mOverrideBits;
    mNestedEffect = o.mNestedEffect;
    DepthTexture(o.mDepthTexture);
    ThicknessMap(o.mThicknessMap);
    // Copied without a reference: whoever made the item active has to keep it alive while either
    // context uses it.
    mActiveItem = o.mActiveItem;
    mLineWeight = o.mLineWeight;
    mDepthPriority = o.mDepthPriority;
    mDrawOrderZ = o.mDrawOrderZ;
    mExtraColor = o.mExtraColor;
    mFrameTime = o.mFrameTime;
    mDeferred = o.mDeferred;
    mParallelPass = o.mParallelPass;
    mMultiThreaded = o.mMultiThreaded;
    mDrawing = o.mDrawing;
    mAborted = o.mAborted;
    mTransparentPass = o.mTransparentPass;
    mActiveGeometry = o.mActiveGeometry;
    mActiveInstance = o.mActiveInstance;
    mDrawMethod = o.mDrawMethod;
    mChainedDrawMethod = o.mChainedDrawMethod;
    mLODScale = o.mLODScale;
    mViewportExtent = o.mViewportExtent;
    mGeometryLOD = o.mGeometryLOD;
    mTextureLOD = o.mTextureLOD;
    mShaderLOD = o.mShaderLOD;
    mTessellation = o.mTessellation;
    mSceneFilter = o.mSceneFilter;
    GlobalGraphicScheme(o.mGlobalScheme);
    LocalGraphicScheme(o.mLocalScheme);
    LocalShaderStageSet(o.mStageSet);
    ClippingPlanes(o.mClipPlanes, o.mClipMask);
    ViewLocale(o.mViewLocale);
    SelectionRegion(o.mRegion);
    mTileScale = o.mTileScale;
    mTileOffset = o.mTileOffset;
    mClaimExemption = o.mClaimExemption;
    mValidForPass = o.mValidForPass;
    UpdateDerived();
    return *this;
}

ADrawContext::~ADrawContext()
{
    if (mOverride)
        mOverride->ReleaseRef();
    for (Vyx::Objects::SharedMatrix* m : {mWorldShared, mViewShared, mProjShared})
        if (m)
            m->ReleaseRef();
    // Passing null releases what the slot holds.
    GlobalGraphicScheme(nullptr);
    LocalGraphicScheme(nullptr);
    LocalShaderStageSet(nullptr);
    ClippingPlanes(nullptr, 0);
    ViewLocale(nullptr);
    SelectionRegion(nullptr);
    DepthTexture(nullptr);
    ThicknessMap(nullptr);
}

void ADrawContext::DepthTexture(TextureInstance* texture)
{
    Vyx::Objects::HoldIn(mDepthTexture, texture);
}

void ADrawContext::ThicknessMap(TextureInstance* texture)
{
    Vyx::Objects::HoldIn(mThicknessMap, texture);
}

void ADrawContext::SelectionRegion(ISelectionRegion* region)
{
    Vyx::Objects::HoldIn(mRegion, region);
}

// Builds a new set from the current planes on each call; a set obtained earlier does not follow
// later matrix changes.
Vyx::Objects::XPlaneSet<float> ADrawContext::ViewPlaneSet() const
{
    Vyx::Objects::XPlane<float> planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] = Vyx::Objects::XPlane<float>(mPlanes[i]);
    return Vyx::Objects::XPlaneSet<float>(6, planes);
}

void ADrawContext::GlobalGraphicScheme(GraphicScheme* scheme)
{
    Objects::HoldIn(mGlobalScheme, scheme);
}

void ADrawContext::LocalGraphicScheme(GraphicScheme* scheme)
{
    Objects::HoldIn(mLocalScheme, scheme);
}

void ADrawContext::LocalShaderStageSet(ShaderStageSet* stages)
{
    Objects::HoldIn(mStageSet, stages);
}

void ADrawContext::ViewLocale(Vyx::Objects::ALocale* locale)
{
    Objects::HoldIn(mViewLocale, locale);
}

void ADrawContext::ClippingPlanes(Vyx::Objects::APlaneSetBase* planes, unsigned enabledMask)
{
    Objects::HoldIn(mClipPlanes, planes);
    // Without planes the mask is 0 whatever was passed, so the default of all bits set never
    // announces planes that are not there.
    mClipMask = planes ? enabledMask : 0;
}

namespace
{
// Takes a reference on the new matrix, then lets go of the old one.
void Exchange(Vyx::Objects::SharedMatrix*& slot, Vyx::Objects::SharedMatrix* value,
              Vyx::Objects::ADevMatrix& copy)
{
    if (value)
        value->AddRef();
    Vyx::Objects::SharedMatrix* old = slot;
    slot = value;
    // The values are copied here, so changing the shared matrix in place later does not reach the
    // context. A null value stores a default matrix.
    copy = value ? value->Matrix() : Vyx::Objects::ADevMatrix();
    if (old)
        old->ReleaseRef();
}
} // namespace

void ADrawContext::ExchangeWorldMatrix(Vyx::Objects::SharedMatrix* world)
{
    // No derived value depends on the world matrix, so UpdateDerived is not needed and changing it
    // per node stays cheap.
    Exchange(mWorldShared, world, mWorld);
}

Vyx::Objects::UString* ADrawContext::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ADrawContext");
    return id;
}

void* ADrawContext::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* ADrawContext::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* ADrawContext::Clone()
{
    return new ADrawContext(*this);
}

void ADrawContext::VirtualDevice(AVirtualDevice* device)
{
    mDevice = device;
}

void ADrawContext::ViewMatrix(Vyx::Objects::SharedMatrix* view, const void*)
{
    // The second argument is ignored. Setting view and then projection rebuilds the derived values
    // twice, and between the two calls they combine the new view with the old projection.
    Exchange(mViewShared, view, mView);
    UpdateDerived();
}

void ADrawContext::ProjMatrix(Vyx::Objects::SharedMatrix* projection, const void*)
{
    Exchange(mProjShared, projection, mProj);
    UpdateDerived();
}

bool ADrawContext::IsOrthographic() const
{
    // The last column gives the projected w. When its first three elements are zero, w is the same
    // for every point and nothing shrinks with distance.
    return mProj(0, 3) == 0.0f && mProj(1, 3) == 0.0f && mProj(2, 3) == 0.0f;
}

void ADrawContext::UpdateDerived()
{
    mViewProj = Vyx::Objects::ADevMatrix::Multiply(mView, mProj);
    // Derived from the product just computed, so the multiplication has to come first.
    mViewProjInverse = Vyx::Objects::ADevMatrix::Invert(mViewProj);
    mViewInverse = Vyx::Objects::ADevMatrix::Invert(mView);
    // Planes from the columns of the view-projection (clip volume -w <= x, y <= w,
    // 0 <= z <= w): with row vectors, clip = p M, so each bound is a column sum.
    const Vyx::Objects::ADevMatrix& m = mViewProj;
    auto column = [&](int c) { return vec4<float>{m(0, c), m(1, c), m(2, c), m(3, c)}; };
    const vec4<float> cx = column(0), cy = column(1), cz = column(2), cw = column(3);
    // The bound -w <= x becomes x + w >= 0, which is the point times the sum of columns 3 and 0.
    // The other planes follow the same way, with the inside on the positive side.
    mPlanes[0] = cw + cx;
    mPlanes[1] = cw - cx;
    mPlanes[2] = cw + cy;
    mPlanes[3] = cw - cy;
    // Depth starts at 0 rather than -w, so the near plane is the z column alone.
    mPlanes[4] = cz;
    mPlanes[5] = cw - cz;
    for (vec4<float>& p : mPlanes)
    {
        // Dividing by the length of the normal makes a x + b y + c z + d a true distance: (0, 0,
        // 2, -4) becomes (0, 0, 1, -2). A plane whose normal is zero, as the far plane of an
        // infinite projection can be, is left unscaled.
        const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (len > 0.0f)
            p = p * (1.0f / len);
    }
}

vec3<float> ADrawContext::ViewPosition() const
{
    // The last row of the inverse view is the image of the view-space origin.
    return {mViewInverse(3, 0), mViewInverse(3, 1), mViewInverse(3, 2)};
}

vec3<float> ADrawContext::ViewDirection() const
{
    // The view looks down +z of view space (left-handed, as the projection expects).
    return {mViewInverse(2, 0), mViewInverse(2, 1), mViewInverse(2, 2)};
}

vec3<float> ADrawContext::ViewUp() const
{
    return {mViewInverse(1, 0), mViewInverse(1, 1), mViewInverse(1, 2)};
}

vec3<float> ADrawContext::ViewRight() const
{
    return {mViewInverse(0, 0), mViewInverse(0, 1), mViewInverse(0, 2)};
}

vec2<int> ADrawContext::ViewportSize() const
{
    // The width alone decides: 0 counts as set, and a negative width returns to the device's
    // viewport.
    if (mViewportW >= 0)
        return {mViewportW, mViewportH};
    if (mDevice)
    {
        float r[4];
        mDevice->GetViewport(r);
        // The device gives edges, not a size: 100, 50, 900, 650 yields 800 by 600. The casts drop
        // any fraction.
        return {static_cast<int>(r[2] - r[0]), static_cast<int>(r[3] - r[1])};
    }
    return {0, 0};
}

void ADrawContext::ViewportSize(int width, int height)
{
    mViewportW = width;
    mViewportH = height;
}

void ADrawContext::OverrideEffectInstance(EffectInstance* instance)
{
    // Referenced before the old instance is released, so passing the current one again cannot
    // destroy it.
    if (instance)
        instance->AddRef();
    EffectInstance* old = mOverride;
    mOverride = instance;
    if (old)
        old->ReleaseRef();
}

} // namespace Vyx::Devices
