#pragma once

#include "core/changes/IObjectManager.h"
#include "core/nodes/LightObject.h"
#include "foundation/Export.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/objects/containers/ListBase.h"
#include "renderers/scene/GroundObject.h"
#include "renderers/scene/SunSkyObject.h"

namespace Vyx
{
namespace Devices
{
class AFragmentInstance;
class AVirtualDevice;
} // namespace Devices

namespace Graphics
{
// The ready-made scene a simple host starts from: an object manager with its
// world (a consolidated world made for the device), the physical sun and
// sky, ground settings, a list of lights and a perspective camera. The scene
// creates and owns them. A scene moves but is not copied: a copy would leave
// one of the two without the parts its accessors use.
class VYX_GRAPHICS_API VyxScene
{
public:
    // Creates a consolidated world for the device and a standard object
    // manager on it (the manager holds the world's only reference).
    explicit VyxScene(Devices::AVirtualDevice* device);
    // Takes the manager over (no world is created).
    explicit VyxScene(IObjectManager* manager);
    VyxScene(const VyxScene&) = delete;
    VyxScene& operator=(const VyxScene&) = delete;
    VyxScene(VyxScene&& other) noexcept;
    VyxScene& operator=(VyxScene&& other) noexcept;
    ~VyxScene();

    IObjectManager* ObjectManager() const { return mObjectManager; }
    // The manager's world; null for a scene moved from.
    Objects::IWorld* World() const { return mObjectManager ? mObjectManager->World() : nullptr; }
    SunSkyObject* SunSky() const { return mSunSky; }
    GroundObject* Ground() const { return mGround; }
    Devices::ARenderCamera* Camera() const { return mCamera.Get(); }

    // Appends a light (on) for the fragment instance; false when the list
    // cannot grow.
    bool AddLight(Devices::AFragmentInstance* light);
    // The light at the index; null outside 0 to LightCount() - 1.
    LightObject* Light(int index) const;
    int LightCount() const { return mLights.Count(); }
    void ClearLight() { mLights.Clear(); }
    // Clears the world (when there is one) and the lights.
    void ClearAll();

private:
    void Create();
    void InitPerspectiveCamera();
    void Destroy();

    IObjectManager* mObjectManager = nullptr;
    SunSkyObject* mSunSky = nullptr;
    GroundObject* mGround = nullptr;
    Objects::_ArrayList<LightObject*, Objects::RefCountedLifetime<LightObject*>> mLights;
    Objects::AutoPtr<Devices::ARenderCamera> mCamera;
};
} // namespace Graphics
} // namespace Vyx
