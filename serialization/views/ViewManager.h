#pragma once

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/objects/model/AutoPtr.h"
#include "serialization/core/SerializerTypes.h"

namespace Vyx
{
namespace Serialization
{
class IDataDriver;
class DataPackage;
class SerializationContext;
} // namespace Serialization
namespace Graphics
{

// A view: the camera, the lighting and the rendering fragment with which a
// scene is shown, saved and loaded as one record. Each is held by one
// reference (null allowed); copies share them, the device and the draw
// context.
class VYX_GRAPHICS_API ViewManager : public Objects::IBaseInterface
{
public:
    explicit ViewManager(Devices::AVirtualDevice* device);
    ViewManager(const ViewManager& other) = default;
    ViewManager& operator=(const ViewManager& other) = default;
    ~ViewManager() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }

    Devices::ARenderCamera* Camera() const { return mCamera.Get(); }
    void Camera(Devices::ARenderCamera* camera) { mCamera = camera; }
    Devices::GraphicScheme* Lighting() const { return mLighting.Get(); }
    void Lighting(Devices::GraphicScheme* lighting) { mLighting = lighting; }
    Devices::AFragment* Fragment() const { return mFragment.Get(); }
    void Fragment(Devices::AFragment* fragment) { mFragment = fragment; }
    Devices::AVirtualDevice* Device() const { return mDevice.Get(); }
    Devices::ADrawContext* DrawContext() const { return mDrawContext.Get(); }

    // Each answers whether the view was written or read; a driver or
    // package that is null, a missing view serializer, a component that
    // cannot be written and a stored record that cannot be read give false.
    bool SaveView(Serialization::IDataDriver* driver);
    bool SaveView(Serialization::DataPackage* package, const wchar* name);
    bool SaveView(Serialization::SerializationContext& ctx);
    bool LoadView(Serialization::IDataDriver* driver);
    bool LoadView(Serialization::DataPackage* package, const wchar* name);
    bool LoadView(Serialization::SerializationContext& ctx);

private:
    Objects::AutoPtr<Devices::ARenderCamera> mCamera;
    Objects::AutoPtr<Devices::GraphicScheme> mLighting;
    Objects::AutoPtr<Devices::AFragment> mFragment;
    Objects::AutoPtr<Devices::AVirtualDevice> mDevice;
    Objects::AutoPtr<Devices::ADrawContext> mDrawContext;
};

} // namespace Graphics
} // namespace Vyx
