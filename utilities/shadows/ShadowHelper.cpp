#include "utilities/shadows/ShadowHelper.h"

#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"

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
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
