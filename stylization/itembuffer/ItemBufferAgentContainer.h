#pragma once

#include "foundation/Export.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include <memory>

#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"
#include "stylization/lines/LineConnectivity.h"

namespace Vyx::Graphics
{

// What the item-buffer agents keep on a node between their traversals: the
// builder that collects the node's visible parts (positions only), the
// vertex buffer last made from it and the connectivity of the emitted
// vertices. Attached under "ItemBufferAgentContainer".
class VYX_GRAPHICS_API ItemBufferAgentContainer : public Objects::ARefCounted
{
public:
    ItemBufferAgentContainer() = default;
    ItemBufferAgentContainer(const ItemBufferAgentContainer&) = delete;
    ItemBufferAgentContainer& operator=(const ItemBufferAgentContainer&) = delete;
    ~ItemBufferAgentContainer() override = default;

    VYX_CLASS_IDENTITY(ItemBufferAgentContainer, u"ItemBufferAgentContainer", Objects::ARefCounted)
    static Objects::UString* AttachmentName() { return InterfaceID(); }

    // The builder, made with the position-only format on first use (null
    // when it cannot be made).
    Devices::VertexBufferBuilder* Builder();
    Devices::AVertexBuffer* VertexBuffer() const { return mVertexBuffer.Get(); }
    void VertexBuffer(Devices::AVertexBuffer* buffer) { mVertexBuffer = buffer; }
    LineConnectivity* OutputConnectivity() const { return mConnectivity.Get(); }
    void OutputConnectivity(LineConnectivity* connectivity) { mConnectivity = connectivity; }

private:
    std::unique_ptr<Devices::VertexBufferBuilder> mBuilder;
    Objects::AutoPtr<Devices::AVertexBuffer> mVertexBuffer;
    Objects::AutoPtr<LineConnectivity> mConnectivity;
};

} // namespace Vyx::Graphics
