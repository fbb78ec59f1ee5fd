#pragma once

#include "core/nodes/GeometryNode.h"
#include "foundation/Export.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"
#include "platform/objects/strings/KString.h"

namespace Vyx
{
namespace Devices
{
class AVirtualDevice;
}

namespace Graphics
{
// "VE_SkyBackground": an environment map drawn around the viewer. Each run
// derives a sky camera from the scene camera ("camera"), loads the map of
// the kind "skyBackgroundType" selects (1 sphere map, 3 latitude-longitude
// map, 4 to 6 cube map) when its path changed, hangs the kind's mesh (a unit
// sphere, or an eight-corner cube) on a node of a render-list world and
// publishes the world, the three maps, the kind's technique
// ("RenderSkySphere", "RenderSkyLatLong", "RenderSkyCube"), the sky camera
// and its world matrix.
//
// Each map slot remembers the path it was loaded from, so switching kinds
// never shows a map of another path; a map that cannot be loaded is
// published as null; a run without a camera keeps the last sky camera's view.
class VYX_GRAPHICS_API SkyBackground : public Devices::AProcFragment
{
public:
    enum EKind
    {
        eSphere = 0,
        eLatLong = 1,
        eCube = 2,
        eKindCount = 3,
    };

    SkyBackground();
    SkyBackground(const SkyBackground& other);
    SkyBackground& operator=(const SkyBackground& other) = default;
    ~SkyBackground() override;

    VYX_CLASS_IDENTITY(SkyBackground, u"SkyBackground", AProcFragment)
    VYX_CLONE_COPY(SkyBackground)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // The argument is the running script interpreter; always true.
    bool Run(void* interpreter) override;

    Devices::ARenderCamera* SkyCamera() const { return mSkyCamera.Get(); }
    GeometryNode* SkyNode() const { return mSkyNode.Get(); }
    Devices::RenderItem* Item(EKind kind) const { return kind == eCube ? mCubeItem.Get() : mSphereItem.Get(); }

private:
    void PrepareCamera(Devices::IRenderCamera* camera);
    void PrepareResource(Devices::AVirtualDevice& device, int type, const Objects::KString& path);
    void UpdateItem(Devices::RenderItem& item) const;

    Objects::AutoPtr<Devices::RenderItem> mCubeItem;
    Objects::AutoPtr<Devices::RenderItem> mSphereItem;
    Objects::AutoPtr<GeometryNode> mSkyNode;
    Objects::AutoPtr<Devices::TextureInstance> mMaps[eKindCount];
    Objects::KString mMapPaths[eKindCount];
    Objects::KString mTechnique;
    Objects::AutoPtr<Devices::ARenderCamera> mSkyCamera;
    bool mSkyCameraChanges = true;
    bool mLeftHandedSkyCamera = true;
    Objects::ADevMatrix mRotationMatrix;
    float mScale = 1.0f;
    bool mCameraCentered = true;
    bool mCustomizedCamera = false;
};
} // namespace Graphics
} // namespace Vyx
