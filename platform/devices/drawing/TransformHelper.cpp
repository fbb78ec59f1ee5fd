/*
 * Converts points between pixels and world space, reads depth ranges out of projections, and
 * carries planes and vertex positions through matrices. Points are row vectors multiplied from the
 * left, so translation sits in row 3 and w comes from column 3. Where a result is divided by w, a
 * zero w is replaced by 1.
 */
#include "platform/devices/drawing/TransformHelper.h"

#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/math/ADevMatrix.h"

namespace Vyx::Utilities
{

vec3<float> TransformHelper::TargetToWorld(Vyx::Devices::ADrawContext& context, const vec3<float>& target)
{
    const vec2<int> size = context.ViewportSize();
    // An empty viewport counts as one pixel, which avoids a division by zero.
    const float w = size.x > 0 ? static_cast<float>(size.x) : 1.0f;
    const float h = size.y > 0 ? static_cast<float>(size.y) : 1.0f;
    // Pixels become clip coordinates from -1 to 1, with y turned over. In a 200 by 100 viewport,
    // (50, 25) gives x = -0.5 and y = 0.5.
    const float x = 2.0f * target.x / w - 1.0f;
    const float y = 1.0f - 2.0f * target.y / h;
    const Vyx::Objects::ADevMatrix& inv = context.ViewProjInverse();
    float out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = ((x * inv(0, c) + y * inv(1, c)) + target.z * inv(2, c)) + inv(3, c);
    const float d = out[3] != 0.0f ? out[3] : 1.0f;
    return {out[0] / d, out[1] / d, out[2] / d};
}

vec2<float> TransformHelper::WorldToTarget(Vyx::Devices::ADrawContext& context, const vec3<float>& world)
{
    const vec2<int> size = context.ViewportSize();
    const Vyx::Objects::ADevMatrix& m = context.ViewProjMatrix();
    float clip[4];
    for (int c = 0; c < 4; ++c)
        clip[c] = ((world.x * m(0, c) + world.y * m(1, c)) + world.z * m(2, c)) + m(3, c);
    const float d = clip[3] != 0.0f ? clip[3] : 1.0f;
    const float x = clip[0] / d, y = clip[1] / d;
    // Reverses the mapping in TargetToWorld: (-0.5, 0.5) gives (50, 25) at 200 by 100. Nothing is
    // clipped, so the result can lie outside the viewport.
    return {(x + 1.0f) * 0.5f * static_cast<float>(size.x), (1.0f - y) * 0.5f * static_cast<float>(size.y)};
}

vec2<float> TransformHelper::GetNearFarFromProjection(const Vyx::Objects::ADevMatrix& p)
{
    const float a = p(2, 2), b = p(3, 2);
    const bool perspective = p(0, 3) != 0.0f || p(1, 3) != 0.0f || p(2, 3) != 0.0f;
    // Near is where a·z + b = 0. For far, the perspective case solves a·z + b = z, taking w as z,
    // and the other case a·z + b = 1. With a = 1.25 and b = -1.25 in perspective, near is 1 and
    // far 5. Where far's divisor would be zero, near is returned for both.
    const float n = a != 0.0f ? -b / a : 0.0f;
    float f;
    if (perspective)
        f = a != 1.0f ? b / (1.0f - a) : n;
    else
        f = a != 0.0f ? (1.0f - b) / a : n;
    return {n, f};
}

bool TransformHelper::TransformPlane(Vyx::Objects::XPlane<float>& plane, const Vyx::Objects::ADevMatrix& matrix)
{
    // With p' = p·M a plane P (as a column) becomes M⁻¹·P: p'·M⁻¹·P = p·P.
    Vyx::Objects::ADevMatrix inverse(matrix);
    if (!inverse.Invert())
        return false;
    const vec4<float>& c = plane.Coefficients();
    const double in[4] = {c.x, c.y, c.z, c.w};
    double out[4];
    for (int r = 0; r < 4; ++r)
    {
        // Moving points by 3 along x puts -3 in inverse(3, 0), so the plane (1, 0, 0, -2) becomes
        // (1, 0, 0, -5): x = 2 moves to x = 5.
        out[r] = 0.0;
        for (int k = 0; k < 4; ++k)
            out[r] += double(inverse(r, k)) * in[k];
    }
    plane.Set(vec4<float>{float(out[0]), float(out[1]), float(out[2]), float(out[3])});
    return true;
}

void TransformHelper::TransformBuffer(float* data, const Vyx::Devices::AVertexFormat& descriptor, int first,
                                      int count, const Vyx::Objects::ADevMatrix& matrix)
{
    const int stride = descriptor.Stride(0);
    if (!data || stride <= 0 || first < 0 || count <= 0)
        return;
    for (int v = first; v < first + count; ++v)
        for (const Vyx::Devices::VertexField& f : descriptor.Fields())
        {
            // A field must fit inside the stride: with 8 floats, offset 5 passes and offset 6 is
            // skipped.
            if (f.stream != 0 || f.type != Vyx::Devices::eFieldFloat3 || f.usage != Vyx::Devices::eUsagePosition ||
                f.offset < 0 || f.offset + 3 > stride)
                continue;
            float* p = data + static_cast<size_t>(v) * static_cast<size_t>(stride) + f.offset;
            // w needs the original coordinates, so it is computed before p is overwritten.
            const float w = ((p[0] * matrix(0, 3) + p[1] * matrix(1, 3)) + p[2] * matrix(2, 3)) + matrix(3, 3);
            const vec3<float> t = matrix.TransformPoint(vec3<float>{p[0], p[1], p[2]});
            const float d = w != 0.0f ? w : 1.0f;
            p[0] = t.x / d;
            p[1] = t.y / d;
            p[2] = t.z / d;
        }
}

} // namespace Vyx::Utilities
