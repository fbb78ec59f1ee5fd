/*
 * Works out the cameras from which a sun light's shadow map is drawn and binds them, with the
 * lookup parameters, to the map fragment, the shadower and the light. Setup takes the frame's
 * inputs and checks them, Prepare does the work, and only then does Redraw tell whether the map
 * must be drawn. The focus box, light camera and cascade cameras survive between frames, which
 * lets an unforced frame skip a soft map or refresh a single cascade. The cascaded kind uses one
 * camera per depth slice of the view, the other a single camera.
 */
#include "illumination/GIShadowMapPass.h"

#include <algorithm>
#include <cmath>

#include "illumination/FragmentInputs.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "platform/objects/math/SharedMatrix.h"
#include "utilities/ViewHelper.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
using Objects::ADevMatrix;
using Objects::AutoPtr;
using Objects::SBox3;
using Objects::SharedMatrix;

// Which cascade an unforced frame refreshes, by frame modulo 10: near
// cascades change most as the viewer moves, so they come round most often.
constexpr int kCascadeSchedule[10] = {0, 1, 0, 2, 1, 0, 3, 0, 1, 2};

// Gives null for a missing light, a light without a shadower, or a shadower that does not offer
// the shadow-map interface.
Devices::ShadowMapShadower* MapShadowerOf(Devices::LightInstance* light)
{
    Devices::AShadower* shadower = light ? light->Shadower() : nullptr;
    return shadower ? static_cast<Devices::ShadowMapShadower*>(
                          shadower->GetInterface(Devices::ShadowMapShadower::InterfaceID()))
                    : nullptr;
}

// The comparison is exact, so the smallest change in a camera leads to a redraw; a NaN never
// equals itself and therefore counts as a change too.
bool SameMatrix(const ADevMatrix& a, const ADevMatrix& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.Data()[i] != b.Data()[i])
            return false;
    return true;
}

// Makes new matrix objects, so fitting the copy to one cascade leaves the light camera and the
// other cascades untouched.
AutoPtr<Devices::ARenderCamera> CopyCamera(const Devices::ARenderCamera& source)
{
    AutoPtr<Devices::ARenderCamera> copy = new Devices::ARenderCamera(
        new SharedMatrix(source.ViewMatrix() ? source.ViewMatrix()->Matrix() : ADevMatrix()),
        new SharedMatrix(source.ProjectionMatrix() ? source.ProjectionMatrix()->Matrix() : ADevMatrix()));
    copy->TargetDistance(source.TargetDistance());
    return copy;
}

// Returns a reference into the camera, valid only while the camera keeps that matrix. The fallback
// is static so that a reference to it outlives the call.
const ADevMatrix& ViewOf(const Devices::ARenderCamera& camera)
{
    static const ADevMatrix identity;
    return camera.ViewMatrix() ? camera.ViewMatrix()->Matrix() : identity;
}

const ADevMatrix& ProjectionOf(const Devices::ARenderCamera& camera)
{
    static const ADevMatrix identity;
    return camera.ProjectionMatrix() ? camera.ProjectionMatrix()->Matrix() : identity;
}

// The result is the axis-aligned box around the transformed one, so a rotation can enlarge it. An
// empty box is passed through because its corners do not describe a real volume.
SBox3 Transformed(SBox3 box, const ADevMatrix& m)
{
    if (!box.IsEmpty())
        box.TransformAndRebox(m);
    return box;
}
} // namespace

// The cast relies on the list holding nothing but the render cameras that BuildCascades adds.
Devices::ARenderCamera* GIShadowMapPass::CascadeCamera(int i) const
{
    if (i < 0 || i >= mCascades.Count())
        return nullptr;
    return static_cast<Devices::ARenderCamera*>(mCascades[i]);
}

// Only the inputs are replaced; the focus box, cameras and cascade counter stay, as later frames
// are compared with them.
void GIShadowMapPass::Setup(Devices::AFragment* fragment, Objects::IWorld* world, Devices::LightInstance* light,
                            Devices::ARenderCamera* viewCamera, int frameStamp, int kind, float density)
{
    mFragment = fragment;
    mWorld = world;
    mLight = light;
    mViewCamera = viewCamera;
    mFrameStamp = frameStamp;
    mKind = kind;
    mDensity = density;
    Devices::ShadowMapShadower* shadower = MapShadowerOf(light);
    // Only sun lights qualify, and the light must already carry a shadower whose map has a target.
    // The methods behind Prepare use these pointers unchecked and depend on this test.
    mValid = fragment && world && light && viewCamera &&
             light->LightProperties().Type() == Devices::BasicLightProperties::kSunLight && shadower &&
             shadower->ShadowMap() && shadower->ShadowMap()->Target();
    mWorldBox = world ? world->WorldBox(0.0, 0) : SBox3();
}

// Returns false, with nothing changed, when Setup found the inputs unusable. The order of steps
// matters: the cascades are copied from the light camera before it is fitted, UpdateCascades looks
// at mLightCamera to see whether an earlier frame exists and so must run before UpdateLightCamera
// sets it, and BindShadowParameters reads the camera stored there.
bool GIShadowMapPass::Prepare(bool force)
{
    if (!mValid)
        return false;
    AutoPtr<Devices::ARenderCamera> camera = BuildLightCamera();
    if (mKind == eCascaded)
    {
        Devices::CameraList cascades(5);
        BuildCascades(*camera, cascades);
        UpdateCascades(cascades, force);
        BindCascadeParameters();
    }
    FitLightCamera(*camera, force);
    UpdateLightCamera(camera.Get(), force);
    BindShadowParameters();
    return true;
}

AutoPtr<Devices::ARenderCamera> GIShadowMapPass::BuildLightCamera()
{
    SBox3 box = mWorldBox;
    const vec3<float> d = mLight->LightProperties().Direction();
    const vec3<double> c = box.Center();
    const float r = static_cast<float>(box.Radius());
    // Steps back from the box centre against the light by one radius: with centre (0, 0, 0),
    // radius 10 and direction (0, -1, 0) the eye is at (0, 10, 0). The projection is left at its
    // default until the camera is fitted.
    const vec3<float> eye{float(c.x) - d.x * r, float(c.y) - d.y * r, float(c.z) - d.z * r};
    // Outside the cascaded kind, up can never be parallel to the light: Z is used only when the
    // direction has a Y part, and Y only when it has none. Cascades take the viewer's up vector
    // instead.
    vec3<float> up{0.0f, 0.0f, 1.0f};
    if (mKind == eCascaded)
        up = mViewCamera->Up();
    else if (d.y == 0.0f)
        up = {0.0f, 1.0f, 0.0f};
    AutoPtr<Devices::ARenderCamera> camera = new Devices::ARenderCamera(
        new SharedMatrix(ADevMatrix::ComputeViewMatrix(eye, d, up)), new SharedMatrix(ADevMatrix()));
    camera->TargetDistance(1.0f);
    return camera;
}

// Picks the part of the world box that the soft map covers, a window around the viewer at p. A
// viewer outside the world gets the whole box, and the remembered window is left as it is.
SBox3 GIShadowMapPass::FocusOf(const vec3<float>& p, const SBox3& box, bool force)
{
    const vec3<double> pd{p.x, p.y, p.z};
    if (!box.Contains(pd))
        return box;
    const float dx = p.x - mLastFocusPoint.x, dy = p.y - mLastFocusPoint.y, dz = p.z - mLastFocusPoint.z;
    const double moved = std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz);
    // Small moves return the very same box, so the fitted light camera can come out identical and
    // UpdateLightCamera can skip the redraw. Without this, each step of the viewer would redraw
    // the map.
    if (!force && !mFocusBox.IsEmpty() && moved < mFocusThreshold)
        return mFocusBox;
    const double s = mFocusHalfSize;
    vec3<double> lo = box.mMin, hi = box.mMax;
    const double pv[3] = {pd.x, pd.y, pd.z};
    double mins[3] = {lo.x, lo.y, lo.z}, maxs[3] = {hi.x, hi.y, hi.z};
    // Each axis is handled alone, and the window is shifted, not cut, at the world's border. With
    // a half size of 200 and a world from 0 to 1000, a viewer at 500 gets 300 to 700, one at 50
    // gets 0 to 400, and one at 900 gets 600 to 1000. An axis shorter than 400 is kept whole.
    for (int a = 0; a < 3; ++a)
    {
        if (2.0 * s > maxs[a] - mins[a])
            continue;
        if (mins[a] > pv[a] - s)
            maxs[a] = mins[a] + 2.0 * s;
        else if (pv[a] + s > maxs[a])
            mins[a] = maxs[a] - 2.0 * s;
        else
        {
            mins[a] = pv[a] - s;
            maxs[a] = pv[a] + s;
        }
    }
    SBox3 focus({mins[0], mins[1], mins[2]}, {maxs[0], maxs[1], maxs[2]});
    // The focus point moves only together with the box, so the distance above is measured from the
    // position that last changed the window, and slow movement still adds up to the threshold.
    if (focus != mFocusBox)
    {
        mLastFocusPoint = p;
        mFocusBox = focus;
    }
    return focus;
}

// Sets the projection in the light's own space. The soft kind fits the focus window, while the
// cascaded kind fits the part of the world the viewer can see.
void GIShadowMapPass::FitLightCamera(Devices::ARenderCamera& camera, bool force)
{
    const ADevMatrix& lightView = ViewOf(camera);
    if (mKind != eCascaded)
    {
        SBox3 focus = Transformed(FocusOf(mViewCamera->Position(), mWorldBox, force), lightView);
        Utilities::ViewHelper::FitToBox(camera, focus, false);
        return;
    }
    // The inverse of view times projection takes the clip-space box, with depth from 0 to 1, back
    // to the world as a box around the view frustum. If it cannot be inverted, the box is cleared
    // and the whole world is fitted instead.
    ADevMatrix inverse = ADevMatrix::Multiply(ViewOf(*mViewCamera), ProjectionOf(*mViewCamera));
    SBox3 a({-1.0, -1.0, 0.0}, {1.0, 1.0, 1.0});
    if (inverse.Invert())
        a = Transformed(Transformed(a, inverse), lightView);
    else
        a.Clear();
    const SBox3 b = Transformed(mWorldBox, lightView);
    SBox3 fitted = b;
    if (!a.IsEmpty() && !b.IsEmpty())
    {
        // Across the light only the overlap is kept: a view from -50 to 50 in a world from 0 to
        // 200 leaves 0 to 50, which spends the map's texels on what is visible.
        const vec3<double> amin = a.mMin, amax = a.mMax, bmin = b.mMin, bmax = b.mMax;
        fitted = SBox3({std::max(amin.x, bmin.x), std::max(amin.y, bmin.y), bmin.z},
                       {std::min(amax.x, bmax.x), std::min(amax.y, bmax.y), std::min(amax.z, bmax.z)});
    }
    // Widen across the light (not along it) so that casters at the slice's
    // border stay in the map.
    if (!fitted.IsEmpty())
        fitted.Scale({1.2, 1.2, 1.0});
    Utilities::ViewHelper::FitToBox(camera, fitted, false);
    // The depth range comes from the whole world box, so casters between the light and the visible
    // part still reach the map.
    Utilities::ViewHelper::FitNearFarToBox(camera, b, false);
}

// Stores the new camera in every case; what varies is mRedraw. A forced or first call always
// draws, and so does the cascaded kind, since each of its frames refreshes at least one cascade.
void GIShadowMapPass::UpdateLightCamera(Devices::ARenderCamera* camera, bool force)
{
    if (force || !mLightCamera)
    {
        mLightCamera = camera;
        mRedraw = true;
        return;
    }
    if (mKind != eCascaded)
    {
        // Must be compared before the assignment below replaces the held camera, which is the one
        // the current map was drawn with.
        const Devices::ARenderCamera& held = *mLightCamera;
        mRedraw = !(held.NearClip() == camera->NearClip() && held.FarClip() == camera->FarClip() &&
                    SameMatrix(ViewOf(held), ViewOf(*camera)) &&
                    SameMatrix(ProjectionOf(held), ProjectionOf(*camera)));
    }
    else
        mRedraw = true;
    mLightCamera = camera;
}

void GIShadowMapPass::BuildCascades(Devices::ARenderCamera& lightCamera, Devices::CameraList& cascades)
{
    // The splits guard the logarithmic term against a near plane at 0 (and
    // orthographic views), which would otherwise give NaN.
    float splits[kCascades + 1];
    // On failure the list stays empty, and UpdateCascades then takes its full-refresh path because
    // the count does not match.
    if (!mViewCamera->ComputeSplitLocations(kCascades + 1, splits))
        return;
    std::copy(splits, splits + kCascades + 1, mSplits);
    ADevMatrix viewToWorld = ViewOf(*mViewCamera);
    if (!viewToWorld.Invert())
        viewToWorld.Identity();
    for (int i = 0; i < kCascades; ++i)
    {
        AutoPtr<Devices::ARenderCamera> cascade = CopyCamera(lightCamera);
        // The slice between two neighbouring splits is boxed in view space, then carried through
        // the world into the light's space, where the copied camera is fitted to it.
        SBox3 slice = mViewCamera->ComputeBoundingBox(nullptr, splits[i], splits[i + 1]);
        slice = Transformed(Transformed(slice, viewToWorld), ViewOf(*cascade));
        Utilities::ViewHelper::FitToBox(*cascade, slice, false);
        // As with the light camera, near and far span the whole world, so casters outside the
        // slice still throw shadows into it.
        Utilities::ViewHelper::FitNearFarToBox(*cascade, Transformed(mWorldBox, ViewOf(*cascade)), false);
        cascades.Add(cascade.Get());
    }
}

void GIShadowMapPass::UpdateCascades(Devices::CameraList& cascades, bool force)
{
    mRedraw = true;
    // A partial refresh needs a full set of earlier cascades and a full new one; a first, forced
    // or failed frame replaces the whole list and does not advance the schedule.
    if (!force && mLightCamera && mCascades.Count() == kCascades && cascades.Count() == kCascades)
    {
        // Over ten partial frames cascade 0 comes up four times, cascade 1 three times, cascade 2
        // twice and cascade 3 once.
        mRefreshed = kCascadeSchedule[mCounter % 10];
        ++mCounter;
        Devices::CameraList merged(5);
        // The cascades not drawn this frame must keep their old cameras, because their part of the
        // map was drawn with them and lookups through a newer matrix would miss.
        for (int i = 0; i < kCascades; ++i)
            merged.Add(i == mRefreshed ? cascades[i] : mCascades[i]);
        mCascades = merged;
        return;
    }
    mCascades = cascades;
    // The value -1 marks a full refresh, which BindCascadeParameters turns into a mask with all
    // cascades set.
    mRefreshed = -1;
}

void GIShadowMapPass::BindCascadeParameters()
{
    namespace In = FragmentInputs;
    Devices::ShadowMapShadower* shadower = MapShadowerOf(mLight);
    Devices::AParameterSet& set = shadower->Parameters();
    // Passes the far end of each of the four cascades; the start of the first, mSplits[0], is left
    // out.
    In::Float4(set, u"splits", mSplits[1], mSplits[2], mSplits[3], mSplits[4]);
    if (Devices::AParameter* p = In::Find(set, u"lightViewProj"))
    {
        // Packs the matrices one after another, 16 floats each, so cascade 2 starts at element 32.
        // Entries without a camera stay zero.
        float matrices[16 * kCascades] = {};
        for (int i = 0; i < kCascades && i < mCascades.Count(); ++i)
            if (Devices::ARenderCamera* c = CascadeCamera(i))
            {
                const ADevMatrix vp = ADevMatrix::Multiply(ViewOf(*c), ProjectionOf(*c));
                std::copy(vp.Data(), vp.Data() + 16, matrices + 16 * i);
            }
        p->AsFloatArray(matrices, 16 * kCascades);
    }
    In::Bool(mFragment, u"optimizeCascades", false);
    if (Devices::AParameter* p = In::Find(mFragment, u"cascadeMask"))
    {
        int mask[kCascades];
        // Limits drawing to the refreshed cascade: mRefreshed = 2 gives 0, 0, 1, 0, and -1 gives
        // four ones.
        for (int i = 0; i < kCascades; ++i)
            mask[i] = (mRefreshed < 0 || mRefreshed == i) ? 1 : 0;
        p->AsInt4(mask[0], mask[1], mask[2], mask[3]);
    }
    if (Devices::AParameter* p = In::Find(mFragment, u"lightCameras"))
        for (int i = 0; i < mCascades.Count(); ++i)
            p->AsCameraArray(i, mCascades[i]);
}

// Writes the same map and camera to the three places that need them: the shadower's parameters,
// the light's properties and the fragment that draws the map. It runs even when no redraw follows,
// so the light always gets the transform that fits the map.
void GIShadowMapPass::BindShadowParameters()
{
    namespace In = FragmentInputs;
    Devices::ShadowMapShadower* shadower = MapShadowerOf(mLight);
    Devices::AParameterSet& set = shadower->Parameters();
    In::Float2(set, u"expFactor", 20.0f, 20.0f);
    In::Float(set, u"threshold", 0.3f);
    In::Float(set, u"power", 2.0f);
    In::Float(set, u"shadowDensity", mDensity);
    Devices::BasicLightProperties& light = mLight->LightProperties();
    light.ShadowMap(shadower->ShadowMap());
    In::World(mFragment, u"world", mWorld);
    In::Target(mFragment, u"shadowMapTarget", shadower->ShadowMap()->Target());
    In::Bool(mFragment, u"multiThreaded", true);
    if (mKind == eCascaded)
    {
        if (Devices::AParameter* p = In::Find(mFragment, u"lightCameras"))
            for (int i = 0; i < mCascades.Count(); ++i)
                p->AsCameraArray(i, mCascades[i]);
    }
    else
    {
        // A fragment may declare a single camera or only the array used for cascades; in the
        // latter case the light camera goes into element 0.
        if (Devices::AParameter* p = In::Find(mFragment, u"lightCamera"))
            p->AsCamera(mLightCamera.Get());
        else if (Devices::AParameter* p = In::Find(mFragment, u"lightCameras"))
            p->AsCameraArray(0, mLightCamera.Get());
        const ADevMatrix& view = ViewOf(*mLightCamera);
        // View times projection must come from the camera the map is drawn with, as lookups use
        // this transform to find their texel.
        shadower->ShadowMapTransform() = ADevMatrix::Multiply(view, ProjectionOf(*mLightCamera));
        light.ShadowMapTransform(shadower->ShadowMapTransform());
        light.ShadowMapViewTransform(view);
        light.ShadowMapRange({mLightCamera->NearClip(), mLightCamera->FarClip()});
    }
    In::Bool(mFragment, u"useCascades", mKind == eCascaded);
    In::Bool(mFragment, u"Exponential", true);
    In::Float(mFragment, u"Border", 0.05f);
    In::Bool(mFragment, u"SoftenFlag", true);
    In::Int(mFragment, u"Softness", 3);
    In::Float2(mFragment, u"ExpFactor", 20.0f, 20.0f);
    In::Float(mFragment, u"constantBias", 1e-6f);
    In::Bool(mFragment, u"useSlopeBias", true);
    shadower->StampModified(mFrameStamp);
}
} // namespace Graphics
} // namespace Vyx
