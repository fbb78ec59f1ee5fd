/*
 * Assembles a scene's parts, moves them between scenes and tears them down. Both constructors end
 * in Create, which allocates with non-throwing new, so a part whose allocation fails stays null
 * and its accessor answers null. The manager, sky and ground are raw pointers owned by the scene;
 * Destroy frees them for the destructor and for move assignment alike.
 */
#include "renderers/scene/VyxScene.h"

#include "consolidation/world/ConsolidatedWorld.h"
#include "core/changes/StandardObjectManager.h"
#include "platform/objects/math/SharedMatrix.h"

#include <new>
#include <utility>

namespace Vyx
{
namespace Graphics
{
VyxScene::VyxScene(Devices::AVirtualDevice* device)
{
    Objects::AutoPtr<ConsolidatedWorld> world = new (std::nothrow) ConsolidatedWorld(device);
    // Without a world no manager is made either, and World() then answers null.
    if (world.Get())
        mObjectManager = new (std::nothrow) StandardObjectManager(world.Get());
    Create();
}

VyxScene::VyxScene(IObjectManager* manager) : mObjectManager(manager)
{
    Create();
}

void VyxScene::Create()
{
    mSunSky = new (std::nothrow) SunSkyObject();
    mGround = new (std::nothrow) GroundObject();
    mCamera = new (std::nothrow) Devices::ARenderCamera();
    InitPerspectiveCamera();
}

// The source's raw pointers become null, so its own Destroy deletes nothing that now belongs here.
VyxScene::VyxScene(VyxScene&& other) noexcept
    : mObjectManager(std::exchange(other.mObjectManager, nullptr)),
      mSunSky(std::exchange(other.mSunSky, nullptr)), mGround(std::exchange(other.mGround, nullptr)),
      mLights(other.mLights), mCamera(std::move(other.mCamera))
{
    other.mLights.Clear();
}

VyxScene& VyxScene::operator=(VyxScene&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old parts go before their pointers are overwritten; the self test above keeps a scene
    // from destroying what it is about to take.
    Destroy();
    mObjectManager = std::exchange(other.mObjectManager, nullptr);
    mSunSky = std::exchange(other.mSunSky, nullptr);
    mGround = std::exchange(other.mGround, nullptr);
    mLights = other.mLights;
    other.mLights.Clear();
    mCamera = std::move(other.mCamera);
    return *this;
}

VyxScene::~VyxScene()
{
    Destroy();
}

void VyxScene::Destroy()
{
    mCamera = nullptr;
    mLights.Clear();
    delete mGround;
    mGround = nullptr;
    delete mSunSky;
    mSunSky = nullptr;
    delete mObjectManager;
    mObjectManager = nullptr;
}

void VyxScene::InitPerspectiveCamera()
{
    if (Devices::ARenderCamera* camera = mCamera.Get())
        camera->ProjectionMatrix(new (std::nothrow) Objects::SharedMatrix(
            Objects::ADevMatrix::ComputeFOVProjection(1.0471976f, 0.75f, 1.0f, 1000.0f, false)));
}

// The local pointer lets go of the new light on return, so when Add fails nothing in the scene
// keeps it.
bool VyxScene::AddLight(Devices::AFragmentInstance* light)
{
    Objects::AutoPtr<LightObject> object = new (std::nothrow) LightObject(light);
    if (!object.Get())
        return false;
    object->On(true);
    return mLights.Add(object.Get());
}

LightObject* VyxScene::Light(int index) const
{
    return index >= 0 && index < mLights.Count() ? mLights.Data()[index] : nullptr;
}

void VyxScene::ClearAll()
{
    if (Objects::IWorld* world = World())
        world->Clear();
    ClearLight();
}
} // namespace Graphics
} // namespace Vyx
