#pragma once

#include "pipeline/agents/AAgent.h"
#include "serialization/core/SerializationContext.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class PersistentObjectManager;

// The agent through which a world save writes the nodes a pipeline visits:
// each node (flag bit 0) or its render items (bit 1) goes to the serializer
// of its class, under the world's container. It counts the nodes that could
// not be written, so that the save fails when any could not.
class VYX_GRAPHICS_API OrvoDataPublishAgent : public AAgent
{
public:
    OrvoDataPublishAgent(Serialization::SharedPtr<Serialization::IContainer>& parent,
                         Serialization::SerializationContext* context, unsigned flags);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }
    Objects::IClone* Clone() override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** sub) override;

    int Failures() const { return mFailures; }

private:
    void LinkWrittenNode(ARenderNode* node);

    PersistentObjectManager* mManager;
    Serialization::SharedPtr<Serialization::IContainer> mParent;
    Serialization::SerializationContext* mContext;
    unsigned mFlags;
    int mFailures = 0;
};

} // namespace Graphics
} // namespace Vyx
