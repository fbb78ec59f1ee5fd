/*
 * Shifts and reads the per-vertex float of the draw-order channel, and stores a depth on a node.
 * The vertex functions find the float through the format's stream and offset, and give up without
 * touching data when the format lacks the channel. The node functions share one interned key and
 * carry the depth inside the attachment pointer itself.
 */
#include "core/drawOrder/DrawOrderDepthChannel.h"

#include <cstring>
#include <mutex>

#include "core/nodes/ARenderNode.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"

namespace Vyx
{
namespace Graphics
{
namespace DrawOrderDepthChannel
{
bool AddDepthOffset(Devices::VertexBufferBuilder& vb, int first, int count, float depth)
{
    const Devices::AVertexFormat* format = vb.VertexFormat();
    if (!format || !format->HasSemantic(Devices::eUsageDrawOrder))
        return false;
    // Subtracting count keeps first + count from overflowing: with 100 vertices, first 90 and
    // count 10 pass (90 > 90 is false), count 11 fails (90 > 89). It runs before the early return,
    // so a bad range fails even for depth 1.
    if (first < 0 || count < 0 || first > vb.VertexCount() - count)
        return false;
    const float offset = depth - 1.0f;
    if (offset == 0.0f || count == 0)
        return true;
    const int stream = format->StreamOfSemantic(Devices::eUsageDrawOrder);
    const int at = format->OffsetOfSemantic(Devices::eUsageDrawOrder);
    const int stride = vb.Stride(stream);
    float* data = vb.Stream(stream);
    if (!data || stride <= 0 || at < 0)
        return false;
    // Stride and offset count floats, not bytes: vertex 3 with stride 8 and offset 6 is element
    // 30. The offset is added to what is there, so a second call accumulates.
    for (int k = 0; k < count; ++k)
        data[static_cast<size_t>(first + k) * static_cast<size_t>(stride) + static_cast<size_t>(at)] +=
            offset;
    return true;
}

float SourceDepth(const Devices::AVertexBuffer* vb, int firstVertex, int vertexCount)
{
    if (!vb || vertexCount < 1 || firstVertex < 0)
        return 1.0f;
    const Devices::AVertexFormat* format = vb->VertexFormat();
    if (!format || !format->HasSemantic(Devices::eUsageDrawOrder))
        return 1.0f;
    const int stream = format->StreamOfSemantic(Devices::eUsageDrawOrder);
    const int at = format->OffsetOfSemantic(Devices::eUsageDrawOrder);
    const int stride = vb->Stride(stream);
    std::lock_guard lock(vb->Lock());
    const size_t index =
        static_cast<size_t>(firstVertex) * static_cast<size_t>(stride) + static_cast<size_t>(at);
    // The lock is held from here through the copy, so pointer, vertex count and size belong
    // together. Index counts floats but the size is compared in bytes: index 30 needs 124. A
    // negative offset or stride makes index meaningless, so both are refused before it is used.
    const uint8_t* data = vb->StreamData(stream);
    if (!data || at < 0 || stride <= 0 || firstVertex >= vb->VertexCount() ||
        (index + 1) * sizeof(float) > vb->StreamSize(stream))
        return 1.0f;
    float d;
    std::memcpy(&d, data + index * sizeof(float), sizeof(float));
    return 1.0f - d;
}
namespace
{
Objects::UString* AttachedDZKey()
{
    static Objects::UString* const key = Objects::Intern(u"Vyx::Graphics::DrawOrderConsolidation.AttachedDZ");
    return key;
}
} // namespace

void AttachDepth(ARenderNode& node, float depth)
{
    // The float's bits become the pointer value, so there is no memory to own or free. Depth 0
    // packs to a null pointer.
    uint32_t bits;
    std::memcpy(&bits, &depth, sizeof bits);
    void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(bits));
    if (!node.SetAttachment(AttachedDZKey(), data))
        node.AddAttachment(AttachedDZKey(), data);
}

bool AttachedDepth(const ARenderNode& node, float& depth)
{
    // Presence is judged by the attachment's kind, since a null pointer is a valid stored depth of
    // 0. On false, depth is left untouched.
    if (node.AttachmentKind(AttachedDZKey()) != Objects::AAttachable::ePlain)
        return false;
    const auto bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node.GetAttachment(AttachedDZKey())));
    std::memcpy(&depth, &bits, sizeof depth);
    return true;
}
} // namespace DrawOrderDepthChannel
} // namespace Graphics
} // namespace Vyx
