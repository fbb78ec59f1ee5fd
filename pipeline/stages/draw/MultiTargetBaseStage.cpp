/*
 * Lets a stage draw into up to four colour targets at once. The extra target slots and a count are
 * declared as arguments, and the extra slots again as properties, before the base class adds its
 * own parameters. When targets are set, the arguments are read, the chosen number is bound
 * together with the depth-stencil target, and the whole set is then copied to the properties.
 */
#include "pipeline/stages/draw/MultiTargetBaseStage.h"

#include "pipeline/stages/base/StageNames.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

namespace
{
Objects::UString* TargetName(int i)
{
    static Objects::UString* const names[MultiTargetBaseStage::kMaxTargets] = {
        StageNames::Target(), Objects::Intern(u"Target1"), Objects::Intern(u"Target2"),
        Objects::Intern(u"Target3")};
    return names[i];
}

Objects::UString* NumTargetsName()
{
    static Objects::UString* const name = Objects::Intern(u"NumTargets");
    return name;
}
} // namespace

MultiTargetBaseStage::MultiTargetBaseStage(Devices::AVirtualDevice* device) : BaseStage(device) {}

MultiTargetBaseStage::~MultiTargetBaseStage() = default;

void MultiTargetBaseStage::InitializeParameterSets()
{
    // Slot 0, the plain "Target", is skipped here, so these loops add just the three extra slots.
    for (int i = 1; i < kMaxTargets; ++i)
        Declare(Arguments(), TargetName(i), AParameter::eTarget);
    Declare(Arguments(), NumTargetsName(), AParameter::eInt);
    for (int i = 1; i < kMaxTargets; ++i)
        Declare(Properties(), TargetName(i), AParameter::eTarget);
    BaseStage::InitializeParameterSets();
}

void MultiTargetBaseStage::SetTargets()
{
    Devices::AParameterSet& args = Arguments();
    AParameter* count = args[NumTargetsName()];
    // A missing or zero count falls outside 1 to 4 and turns into 4; a count of 2 stays 2, and 7
    // becomes 4.
    int n = count ? count->AsInt() : 0;
    if (n < 1 || n > kMaxTargets)
        n = kMaxTargets;
    Devices::ATarget* targets[kMaxTargets] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < n; ++i)
        if (AParameter* p = args[TargetName(i)])
            targets[i] = p->AsTarget();
    AParameter* depth = args[StageNames::DepthStencil()];
    Devices::ATarget* depthStencil = depth ? depth->AsTarget() : nullptr;
    Devices::ADrawContext* context = Context();
    if (context && context->VirtualDevice())
        context->VirtualDevice()->BindTargets(n, targets, depthStencil, false, true);
    Devices::AParameterSet& props = Properties();
    // Runs over all four slots, not just the n bound ones: with a count of 2, "Target3" is still
    // published. A missing argument publishes null.
    for (int i = 0; i < kMaxTargets; ++i)
    {
        AParameter* arg = args[TargetName(i)];
        if (AParameter* p = props[TargetName(i)])
            p->AsTarget(arg ? arg->AsTarget() : nullptr);
    }
    if (AParameter* p = props[StageNames::DepthStencil()])
        p->AsTarget(depthStencil);
}
} // namespace Graphics
} // namespace Vyx
