#include "platform/devices/RenderCamera.h"

#include <cmath>

#include "platform/devices/DrawContext.h"
#include "platform/objects/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* IRenderCamera::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.IRenderCamera");
    return id;
}

void* IRenderCamera::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* ARenderCamera::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ARenderCamera");
    return id;
}

void* ARenderCamera::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return IRenderCamera::GetInterface(id);
}

Vyx::Objects::UString* ARenderCamera::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* ARenderCamera::Clone()
{
    return new ARenderCamera(mView, mProj);
}

void ARenderCamera::Activate(ADrawContext& context) const
{
    context.ViewMatrix(mView);
    context.ProjMatrix(mProj);
}

vec3<float> ARenderCamera::Position() const
{
    DevMatrix4 inv;
    mView.Inverse(inv);
    return {inv(3, 0), inv(3, 1), inv(3, 2)};
}

vec3<float> ARenderCamera::Direction() const
{
    DevMatrix4 inv;
    mView.Inverse(inv);
    return {inv(2, 0), inv(2, 1), inv(2, 2)};
}

float ARenderCamera::NearClip() const
{
    // Perspective: z' = z A + B with A = f / (f - n), B = -n A; orthographic: z' = z A + B, A = 1 / (f - n).
    const float a = mProj(2, 2), b = mProj(3, 2);
    return a != 0.0f ? -b / a : 0.0f;
}

float ARenderCamera::FarClip() const
{
    const float a = mProj(2, 2), b = mProj(3, 2);
    if (IsPerspective())
        return a != 1.0f ? b / (1.0f - a) : 0.0f;
    return a != 0.0f ? (1.0f - b) / a : 0.0f;
}

DevMatrix4 ARenderCamera::LookAt(const vec3<float>& eye, const vec3<float>& target, const vec3<float>& up)
{
    auto normalize = [](vec3<float> v)
    {
        const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return l > 0.0f ? vec3<float>{v.x / l, v.y / l, v.z / l} : v;
    };
    auto cross = [](const vec3<float>& a, const vec3<float>& b) {
        return vec3<float>{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto dotp = [](const vec3<float>& a, const vec3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    const vec3<float> z = normalize(vec3<float>{target.x - eye.x, target.y - eye.y, target.z - eye.z});
    const vec3<float> x = normalize(cross(up, z));
    const vec3<float> y = cross(z, x);
    DevMatrix4 m;
    m(0, 0) = x.x, m(1, 0) = x.y, m(2, 0) = x.z, m(3, 0) = -dotp(x, eye);
    m(0, 1) = y.x, m(1, 1) = y.y, m(2, 1) = y.z, m(3, 1) = -dotp(y, eye);
    m(0, 2) = z.x, m(1, 2) = z.y, m(2, 2) = z.z, m(3, 2) = -dotp(z, eye);
    m(0, 3) = 0.0f, m(1, 3) = 0.0f, m(2, 3) = 0.0f, m(3, 3) = 1.0f;
    return m;
}

DevMatrix4 ARenderCamera::Perspective(float fovY, float aspect, float n, float f)
{
    const float h = 1.0f / std::tan(fovY * 0.5f);
    const float w = h / aspect;
    DevMatrix4 m;
    m(0, 0) = w;
    m(1, 1) = h;
    m(2, 2) = f / (f - n);
    m(2, 3) = 1.0f;
    m(3, 2) = -n * f / (f - n);
    m(3, 3) = 0.0f;
    return m;
}

DevMatrix4 ARenderCamera::Orthographic(float width, float height, float n, float f)
{
    DevMatrix4 m;
    m(0, 0) = 2.0f / width;
    m(1, 1) = 2.0f / height;
    m(2, 2) = 1.0f / (f - n);
    m(3, 2) = -n / (f - n);
    return m;
}

} // namespace Vyx::Devices
