#pragma once

#include "hiddenline/hlr/HLRControlParameter.h"
#include "hiddenline/hlr/IVectorOutput.h"
#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class RenderItem;
}

namespace Graphics
{

// Hands the render items of every visited node to the host's vector output
// ("VectorOutput"), as they are or, when the settings' ("HLRParameters")
// OptimizeType has bit 0 set, with each line list joined into line strips.
class VYX_GRAPHICS_API VectorSerializationAgent : public AAgent
{
public:
    VectorSerializationAgent();

    VYX_CLASS_IDENTITY(VectorSerializationAgent, u"VectorSerializationAgent", AAgent)
    VYX_CLONE_NEW(VectorSerializationAgent)
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    using AAgent::EndPass;

protected:
    ~VectorSerializationAgent() override;

private:
    void OutputJoined(Devices::ADrawContext& dc, const Devices::RenderItem& item);

    Objects::AutoPtr<IVectorOutput> mOutput;
    Objects::AutoPtr<HLRControlParameter> mSettings;
};
} // namespace Graphics
} // namespace Vyx
