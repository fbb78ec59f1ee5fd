#pragma once

#include "pipeline/stages/draw/BaseStage.h"

namespace Vyx
{
namespace Graphics
{
// A base stage that draws into up to four colour targets at once: "Target",
// "Target1", "Target2" and "Target3", with "NumTargets" saying how many are
// bound.
class VYX_GRAPHICS_API MultiTargetBaseStage : public BaseStage
{
public:
    explicit MultiTargetBaseStage(Devices::AVirtualDevice* device = nullptr);
    ~MultiTargetBaseStage() override;

    VYX_CLASS_IDENTITY(MultiTargetBaseStage, u"Vyx.Gfx.MultiTargetBaseStage", BaseStage)

    static constexpr int kMaxTargets = 4;

protected:
    void InitializeParameterSets() override;
    // Binds the first "NumTargets" colour targets (all four for a count outside
    // 1 to 4, so that no more are bound than the stage holds) and publishes
    // every target argument.
    void SetTargets() override;
};
} // namespace Graphics
} // namespace Vyx
