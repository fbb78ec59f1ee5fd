#pragma once

#include "pipeline/stages/draw/BaseStage.h"
#include "platform/devices/states/StateSetter.h"

namespace Vyx
{
namespace Graphics
{
// A base stage for flat, layered drawings: depth tests that always pass and no
// face culling. Its agent list orders items by draw order ("DrawOrderZAgent")
// where the class factory knows that agent; without it the items are drawn in
// traversal order.
class VYX_GRAPHICS_API Draw2dStage : public BaseStage
{
public:
    explicit Draw2dStage(Devices::AVirtualDevice* device = nullptr);
    ~Draw2dStage() override;

    VYX_CLASS_IDENTITY(Draw2dStage, u"Vyx.Gfx.Draw2dStage", BaseStage)

    bool RunInternal(double time, void* data, bool run) override;

protected:
    void InitializeParameterSets() override;
    void InitializePipeline() override;

private:
    Devices::StateSetter mStates;
};
} // namespace Graphics
} // namespace Vyx
