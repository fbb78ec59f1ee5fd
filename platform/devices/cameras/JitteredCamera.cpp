#include "platform/devices/cameras/JitteredCamera.h"

#include <cmath>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/TransformHelper.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

JitteredCamera::JitteredCamera() = default;

JitteredCamera::JitteredCamera(const JitteredCamera& other)
    : ARenderCamera(other), mMode(other.mMode), mOffsets(other.mOffsets), mSample(other.mSample)
{
}

Vyx::Objects::UString* JitteredCamera::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.JitteredCamera");
    return id;
}

void* JitteredCamera::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderCamera::GetInterface(id);
}

Vyx::Objects::UString* JitteredCamera::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* JitteredCamera::Clone()
{
    try
    {
        return new JitteredCamera(*this);
    }
    catch (...)
    {
        // Out of memory while copying the jitter pattern: the half-made copy
        // is given back by the new-expression and the caller gets null.
        return nullptr;
    }
}

bool JitteredCamera::SetJitterMode(EJitterMode mode, int count, const vec2<float>* offsets)
{
    std::vector<vec2<float>> pattern;
    try
    {
        switch (mode)
        {
        case eJitterNone:
            pattern = {{0.0f, 0.0f}};
            break;
        case eJitterGrid2x2:
            pattern = {{-0.25f, -0.25f}, {0.25f, -0.25f}, {-0.25f, 0.25f}, {0.25f, 0.25f}};
            break;
        case eJitterRotated4:
            pattern = {{-0.125f, -0.375f}, {0.375f, -0.125f}, {0.125f, 0.375f}, {-0.375f, 0.125f}};
            break;
        case eJitterCustom:
            if (count <= 0 || !offsets)
                return false;
            pattern.assign(offsets, offsets + count);
            break;
        default:
            return false;
        }
    }
    catch (...)
    {
        // Out of memory: the jitter mode and pattern stay as they were and the caller hears false.
        return false;
    }
    mMode = mode;
    mOffsets.swap(pattern);
    mSample = 0;
    return true;
}

vec2<float> JitteredCamera::Offset(int index) const
{
    return index >= 0 && index < SampleCount() ? mOffsets[static_cast<size_t>(index)]
                                               : vec2<float>{0.0f, 0.0f};
}

void JitteredCamera::Activate(ADrawContext& context) const
{
    ARenderCamera::Activate(context);
    const vec2<float> o = Offset(mSample);
    const vec2<int> size = context.ViewportSize();
    if ((o.x == 0.0f && o.y == 0.0f) || size.x <= 0 || size.y <= 0)
        return;
    // Pixels to clip space with the w of each point: x' = x + 2 dx / W w, y' = y - 2 dy / H w
    // (pixel y grows downward).
    Vyx::Objects::ADevMatrix shift;
    shift(3, 0) = 2.0f * o.x / static_cast<float>(size.x);
    shift(3, 1) = -2.0f * o.y / static_cast<float>(size.y);
    const Vyx::Objects::ADevMatrix& p =
        ProjectionMatrix() ? ProjectionMatrix()->Matrix() : Vyx::Objects::ADevMatrix();
    auto* jittered = new Vyx::Objects::SharedMatrix(Vyx::Objects::ADevMatrix::Multiply(p, shift));
    if (jittered)
        context.ProjMatrix(jittered);
}

} // namespace Vyx::Devices
