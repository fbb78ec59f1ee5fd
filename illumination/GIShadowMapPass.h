#pragma once

#include "foundation/Export.h"
#include "platform/devices/cameras/CameraList.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/spatial/IWorld.h"

namespace Vyx
{
namespace Graphics
{
// One shadow map of the global-illumination renderer: fits a camera of the
// sun light to the world (soft maps to a focus window around the viewer,
// cascaded maps to four slices of the view volume), decides whether the map
// must be drawn again and binds the shadow inputs of its fragment and
// shadower. Its cameras persist between frames: an unchanged soft map is not
// redrawn, and unforced frames refresh one cascade each on a ten-frame
// schedule (cascade 0 four times, 1 three, 2 twice, 3 once).
class VYX_GRAPHICS_API GIShadowMapPass
{
public:
    enum EKind : int
    {
        eSoft = 0,
        eCascaded = 2,
    };
    static constexpr int kCascades = 4;

    explicit GIShadowMapPass(float focusHalfSize = 1e7f, float focusThreshold = 5e6f)
        : mFocusHalfSize(focusHalfSize), mFocusThreshold(focusThreshold)
    {
    }
    GIShadowMapPass(const GIShadowMapPass&) = delete;
    GIShadowMapPass& operator=(const GIShadowMapPass&) = delete;

    // Valid when every object is given, the light is a sun light whose
    // shadower is a shadow-map shadower drawing into a target.
    void Setup(Devices::AFragment* fragment, Objects::IWorld* world, Devices::LightInstance* light,
               Devices::ARenderCamera* viewCamera, int frameStamp, int kind, float density);
    // Fits and binds; false (nothing bound) when not valid.
    bool Prepare(bool force);

    bool IsValid() const { return mValid; }
    bool Redraw() const { return mRedraw; }
    int Kind() const { return mKind; }
    float Density() const { return mDensity; }
    // -1: all four cascades were refreshed.
    int RefreshedCascade() const { return mRefreshed; }
    // Near plane, three splits and far plane of the last cascade build.
    const float* Splits() const { return mSplits; }
    Devices::ARenderCamera* LightCamera() const { return mLightCamera.Get(); }
    Devices::ARenderCamera* CascadeCamera(int i) const;
    const Objects::SBox3& FocusBox() const { return mFocusBox; }
    void Focus(float halfSize, float threshold)
    {
        mFocusHalfSize = halfSize;
        mFocusThreshold = threshold;
    }
    float FocusHalfSize() const { return mFocusHalfSize; }
    float FocusThreshold() const { return mFocusThreshold; }

    // The focus window of a point in a box (kind 0), remembered between
    // calls while the point moves less than the threshold.
    Objects::SBox3 FocusOf(const vec3<float>& p, const Objects::SBox3& box, bool force);

private:
    Objects::AutoPtr<Devices::ARenderCamera> BuildLightCamera();
    void FitLightCamera(Devices::ARenderCamera& camera, bool force);
    void UpdateLightCamera(Devices::ARenderCamera* camera, bool force);
    void BuildCascades(Devices::ARenderCamera& lightCamera, Devices::CameraList& cascades);
    void UpdateCascades(Devices::CameraList& cascades, bool force);
    void BindCascadeParameters();
    void BindShadowParameters();

    bool mValid = true;
    Devices::AFragment* mFragment = nullptr;
    Objects::IWorld* mWorld = nullptr;
    Objects::SBox3 mWorldBox;
    Devices::LightInstance* mLight = nullptr;
    Devices::ARenderCamera* mViewCamera = nullptr;
    int mFrameStamp = -1;
    int mKind = eCascaded;
    float mDensity = 1.0f;
    float mSplits[5] = {0, 0, 0, 0, 0};
    bool mRedraw = true;
    int mRefreshed = -1;
    int mCounter = 0;
    Objects::AutoPtr<Devices::ARenderCamera> mLightCamera;
    Devices::CameraList mCascades{5};
    vec3<float> mLastFocusPoint{3.402823466e38f, 3.402823466e38f, 3.402823466e38f};
    Objects::SBox3 mFocusBox;
    float mFocusHalfSize;
    float mFocusThreshold;
};
} // namespace Graphics
} // namespace Vyx
