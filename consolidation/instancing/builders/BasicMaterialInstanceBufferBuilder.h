#pragma once

#include "consolidation/instancing/builders/AInstanceBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
// The records of "Stock_BasicMaterial" instances: the item's world matrix
// (floats 0-15, rows in order) and its normal matrix, the inverse transpose
// of the upper-left 3x3 block, as three rows (x, y, z, 0) in floats 16-27.
// One layout serves every effect instance.
class VYX_GRAPHICS_API BasicMaterialInstanceBufferBuilder : public AInstanceBufferBuilder
{
public:
    static constexpr int kRecordFloats = 28;

    BasicMaterialInstanceBufferBuilder();

    Devices::AVertexFormat* RequiredInstanceVertexFormat(Devices::EffectInstance* instancedEffect) override;
    // Refuses only a null item.
    bool ComputeInstanceData(Devices::IRenderItem* item, Devices::VertexBufferBuilder& vertices, int index,
                             Devices::EffectInstance* instancedEffect, TraversalState* state) override;

    // The twelve normal-row floats of a world matrix (16 floats, rows in
    // order): (b x c, c x a, a x b) / d for rows a, b, c of its 3x3 block and
    // d = a . (b x c); zero rows when d is 0 (a singular block has no inverse).
    static void NormalRows(const float* matrix, float* rows);

protected:
    ~BasicMaterialInstanceBufferBuilder() override = default;

private:
    Objects::AutoPtr<Devices::AVertexFormat> mFormat;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
