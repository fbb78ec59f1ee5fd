#include "utilities/shadows/ShadowHelper.h"

#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/CameraList.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "utilities/ViewHelper.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace
{
constexpr unsigned kSmallestMap = 16;

struct Face
{
    vec3<float> direction, up;
};
const Face kFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
    {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
};

Objects::EFormat FormatOf(int type)
{
    switch (type)
    {
    case ShadowHelper::eDepth:
        return Objects::EFORMAT_R32_FLOAT;
    case ShadowHelper::eVariance:
        return Objects::EFORMAT_R32G32_FLOAT;
    case ShadowHelper::eExponentialVariance:
        return Objects::EFORMAT_R32G32B32A32_FLOAT;
    case ShadowHelper::eByte:
        return Objects::EFORMAT_R8_UNORM;
    default:
        return Objects::EFORMAT_UNKNOWN;
    }
}
} // namespace

int ShadowHelper::MapKind(int lightType, int lightingMode)
{
    if (lightType <= 3)
        return lightType >= 1 ? lightType : 0;
    switch (lightingMode)
    {
    case 0:
    case 1:
    case 3:
        return 1;
    case 2:
        return 2;
    default:
        return 0;
    }
}

Objects::ReturnPtr<Objects::ARefCounted> ShadowHelper::CreateShadowMap(Devices::AVirtualDevice& device,
                                                                       int type, int lightType, unsigned size,
                                                                       int lightingMode)
{
    const Objects::EFormat wanted = FormatOf(type);
    if (size < kSmallestMap || size > static_cast<unsigned>(device.Caps().maxTextureSize) ||
        wanted == Objects::EFORMAT_UNKNOWN)
        return Objects::ReturnPtr<Objects::ARefCounted>();
    const Objects::EFormat format = device.Caps().GetCompatibleFormat(wanted, 1, 1, 0);
    const int kind = MapKind(lightType, lightingMode);
    if (kind < 1 || kind > 3)
        return Objects::ReturnPtr<Objects::ARefCounted>();
    Devices::ATarget* map = nullptr;
    if (kind != 1)
        map = Devices::AcquireTarget(&device, static_cast<int>(size), static_cast<int>(size), format, 1, 0, 1,
                                     false, 0, false, false, false);
    if (!map)
    {
        Devices::Sys::Warning(u"CreateShadowMap(): Unable to create shadow map.");
        return Objects::ReturnPtr<Objects::ARefCounted>();
    }
    return Objects::ReturnPtr<Objects::ARefCounted>(map);
}

float ShadowHelper::ComputeCubeFaceRange(const Devices::LightInstance& light, const Objects::SBox3& box,
                                         bool faces[6])
{
    const vec3<float>& p = light.LightProperties().Position();
    const float r = light.LightProperties().Range();
    const float plus[3] = {static_cast<float>(box.mMax.x) - p.x, static_cast<float>(box.mMax.y) - p.y,
                           static_cast<float>(box.mMax.z) - p.z};
    const float minus[3] = {p.x - static_cast<float>(box.mMin.x), p.y - static_cast<float>(box.mMin.y),
                            p.z - static_cast<float>(box.mMin.z)};
    float reach = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        faces[2 * axis] = plus[axis] > 0.0f && r > -minus[axis];
        faces[2 * axis + 1] = minus[axis] > 0.0f && r > -plus[axis];
        reach = plus[axis] > reach ? plus[axis] : reach;
        reach = minus[axis] > reach ? minus[axis] : reach;
    }
    return (reach < r ? reach : r) * 1.0001f;
}

Devices::ARenderCamera* ShadowHelper::CreateCubeFaceCamera(int face, const Devices::LightInstance& light,
                                                           float range, bool topOrigin)
{
    if (face < 0 || face > 5)
        return nullptr;
    const Objects::ADevMatrix view = Objects::ADevMatrix::ComputeViewMatrix(
        light.LightProperties().Position(), kFaces[face].direction, kFaces[face].up);
    Objects::ADevMatrix projection =
        Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, range / 1000.0f, range, true);
    if (!topOrigin)
        projection.M22(-projection.M22());
    Objects::AutoPtr<Objects::SharedMatrix> v = new (std::nothrow) Objects::SharedMatrix(view);
    Objects::AutoPtr<Objects::SharedMatrix> p = new (std::nothrow) Objects::SharedMatrix(projection);
    if (!v || !p)
        return nullptr;
    return new (std::nothrow) Devices::ARenderCamera(v.Get(), p.Get());
}

namespace
{
Devices::ARenderCamera* DeviceCamera(const Devices::IRenderCamera* camera)
{
    // The interface query does not change the camera.
    auto* any = const_cast<Devices::IRenderCamera*>(camera);
    return any ? static_cast<Devices::ARenderCamera*>(
                     any->GetInterface(Devices::ARenderCamera::InterfaceID()))
               : nullptr;
}

// `box` (world space) in the view space of `camera`, re-boxed.
Objects::SBox3 InViewOf(const Devices::ARenderCamera& camera, Objects::SBox3 box)
{
    return box.TransformAndRebox(camera.ViewMatrix());
}
} // namespace

bool ShadowHelper::FitLight(const Devices::IRenderCamera& lightCamera,
                            const Devices::IRenderCamera& viewCamera, const Objects::SBox3& firstBox,
                            const Objects::SBox3& secondBox, Devices::CameraList& cameras, float* splits,
                            vec2<float> range)
{
    Devices::ARenderCamera* light = DeviceCamera(&lightCamera);
    Devices::ARenderCamera* view = DeviceCamera(&viewCamera);
    const int n = cameras.Count();
    if (!light || !view || firstBox.IsEmpty() || secondBox.IsEmpty() || n < 1 || !splits ||
        !(range.x <= range.y))
        return false;
    for (int i = 0; i < n; ++i)
        if (!DeviceCamera(cameras[i]))
            return false;

    // The view volume to split: the view camera's, over the range asked for.
    Objects::AutoPtr<Devices::ARenderCamera> volume = Objects::MakeShared<Devices::ARenderCamera>();
    volume->CopyView(*view);
    const bool ranged =
        range.x == range.y
            ? Vyx::Utilities::ViewHelper::FitNearFarToBox(*volume, InViewOf(*volume, secondBox), false)
            : Vyx::Utilities::ViewHelper::SetRange(*volume, range);
    if (!ranged)
        return false;
    Objects::SBox3 all = firstBox;
    all.IncludeBox(secondBox);
    if (!volume->ComputeSplitLocations(n + 1, splits))
        return false;

    bool framed = true;
    for (int i = 0; i < n; ++i)
    {
        Devices::ARenderCamera& camera = *DeviceCamera(cameras[i]);
        camera.CopyView(*light);
        const Objects::SBox3 slice =
            volume->ComputeBoundingBox(camera.ViewMatrix(), splits[i], splits[i + 1]);
        framed = Vyx::Utilities::ViewHelper::FitToBox(camera, slice, false) &&
                 Vyx::Utilities::ViewHelper::FitNearFarToBox(camera, InViewOf(camera, all), false) && framed;
    }
    return framed;
}

bool ShadowHelper::FitLight(Devices::IRenderCamera& lightCamera, const Devices::IRenderCamera& viewCamera,
                            const Objects::SBox3& firstBox, const Objects::SBox3& secondBox,
                            vec2<float> range)
{
    Devices::ARenderCamera* light = DeviceCamera(&lightCamera);
    if (!light)
        return false;
    Devices::CameraList cameras(1);
    Objects::AutoPtr<Devices::ARenderCamera> fitted = Objects::MakeShared<Devices::ARenderCamera>();
    if (!cameras.Add(fitted.Get()))
        return false;
    float splits[2];
    if (!FitLight(lightCamera, viewCamera, firstBox, secondBox, cameras, splits, range))
        return false;
    light->CopyView(*fitted);
    return true;
}

} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
