#pragma once

#include "foundation/Export.h"
#include "picking/software/SelectionFilterAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class SelectionContext;
}

namespace Graphics
{
// First in the hardware pick pipeline: prunes nodes excluded from selection
// and nodes that cannot be selected, except that, when the selection context
// asks for it, unselectable nodes pass to be drawn in the background id, so
// that they hide what lies behind them.
class VYX_GRAPHICS_API HWSelectionFilterAgent : public SelectionFilterAgent
{
public:
    HWSelectionFilterAgent();
    VYX_CLONE_NEW(HWSelectionFilterAgent)
    static Objects::UString* InterfaceID();
    static Objects::UString* BaseInterfaceID();
    Objects::UString* ClassName() override { return InterfaceID(); }
    void* GetInterface(Objects::UString* id) override;

    // Takes the selection context (and leaves the scene filter as it is);
    // visited on spatial cells too.
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

protected:
    ~HWSelectionFilterAgent() override = default;

private:
    Devices::SelectionContext* mContext = nullptr;
};
} // namespace Graphics
} // namespace Vyx
