/*
 * Builds instance records of 28 floats: a world matrix followed by the normal matrix derived from
 * it. The constructor makes the one layout, which RequiredInstanceVertexFormat then answers for
 * every effect instance without reading its argument. ComputeInstanceData takes the matrix from
 * ItemMatrix, lets NormalRows compute the second part and passes the whole to AppendRecord. Layout
 * and record must stay in step, as both fix the same float positions.
 */
#include "consolidation/instancing/builders/BasicMaterialInstanceBufferBuilder.h"

#include <algorithm>
#include <new>

#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/math/ADevMatrix.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
namespace
{
constexpr int kFieldCount = 7;

vec3<float> Cross(const vec3<float>& u, const vec3<float>& v)
{
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
} // namespace

BasicMaterialInstanceBufferBuilder::BasicMaterialInstanceBufferBuilder()
    : mFormat(new (std::nothrow) Devices::AVertexFormat())
{
    // When memory is short the builder still exists, but its layout request answers null.
    if (!mFormat)
        return;
    // Texture-coordinate sets 1 to 7: four matrix rows, three normal rows.
    for (int f = 0; f < kFieldCount; ++f)
    {
        // Each field starts four floats after the one before: f = 6 gives offset 24 in set 7 and
        // ends at float 28, which is kRecordFloats.
        Devices::VertexField field(Devices::eFieldFloat4, Devices::eUsageTexCoord, f * 4, f + 1);
        field.reserved = f + 1;
        mFormat->AddField(field);
    }
}

Devices::AVertexFormat*
BasicMaterialInstanceBufferBuilder::RequiredInstanceVertexFormat(Devices::EffectInstance*)
{
    return mFormat.Get();
}

void BasicMaterialInstanceBufferBuilder::NormalRows(const float* m, float* rows)
{
    const vec3<float> a{m[0], m[1], m[2]};
    const vec3<float> b{m[4], m[5], m[6]};
    const vec3<float> c{m[8], m[9], m[10]};
    const vec3<float> bc = Cross(b, c);
    const vec3<float> ca = Cross(c, a);
    const vec3<float> ab = Cross(a, b);
    // The determinant of the 3x3 block. For rows (2,0,0), (0,1,0), (0,0,1) it is 2; b x c is
    // (1,0,0), so the first normal row becomes (0.5,0,0), while the second, (0,2,0) / 2, stays
    // (0,1,0).
    const float d = a.x * bc.x + a.y * bc.y + a.z * bc.z;
    std::fill(rows, rows + 12, 0.0f);
    if (d == 0.0f)
        return;
    const float r = 1.0f / d;
    const vec3<float> out[3] = {bc, ca, ab};
    for (int i = 0; i < 3; ++i)
    {
        rows[i * 4 + 0] = out[i].x * r;
        rows[i * 4 + 1] = out[i].y * r;
        rows[i * 4 + 2] = out[i].z * r;
    }
}

bool BasicMaterialInstanceBufferBuilder::ComputeInstanceData(Devices::IRenderItem* item,
                                                             Devices::VertexBufferBuilder& vertices,
                                                             int index, Devices::EffectInstance*,
                                                             TraversalState* state)
{
    if (!item)
        return false;
    if (index != kAppend)
        return true;
    float record[kRecordFloats];
    const Objects::ADevMatrix matrix = ItemMatrix(*item, state);
    std::copy(matrix.Data(), matrix.Data() + 16, record);
    // Reads floats 0-10 and writes 16-27 of the same array, so input and output do not overlap.
    NormalRows(record, record + 16);
    return AppendRecord(vertices, record, kRecordFloats);
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
