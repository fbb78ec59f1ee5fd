/*
 * Supplies the two steps that the concrete instance-buffer builders share: getting an item's world
 * matrix and appending one finished record. A derived ComputeInstanceData calls ItemMatrix, fills
 * a float array from it and hands the array to AppendRecord, which pads it to the buffer's stride.
 * Neither function keeps any state.
 */
#include "consolidation/instancing/builders/AInstanceBufferBuilder.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "core/states/TraversalState.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
Objects::ADevMatrix AInstanceBufferBuilder::ItemMatrix(Devices::IRenderItem& item, TraversalState* state)
{
    Objects::SharedMatrix* matrix = state ? state->GetItemMatrix(item) : item.WorldMatrix();
    return matrix ? matrix->Matrix() : Objects::ADevMatrix();
}

bool AInstanceBufferBuilder::AppendRecord(Devices::VertexBufferBuilder& vertices, const float* values,
                                          int count)
{
    if (!vertices.VertexFormat())
        return false;
    const int stride = vertices.Stride(0);
    // The stride counts floats. A count of 19 with a stride of 20 sends the last float out as
    // zero; a stride of 16 is refused before anything is added.
    if (stride < count || count < 0)
        return false;
    // Records of the usual layouts fit on the stack.
    std::array<float, 64> small{};
    std::unique_ptr<float[]> large;
    float* record = small.data();
    if (stride > static_cast<int>(small.size()))
    {
        // The trailing () zeroes the array, so the floats past `count` are zero here as well.
        large.reset(new (std::nothrow) float[static_cast<size_t>(stride)]());
        if (!large)
            return false;
        record = large.get();
    }
    std::copy(values, values + count, record);
    return vertices.AddVertices(1, record) >= 0;
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
