#pragma once

#include "foundation/Export.h"
#include "pipeline/agents/AAgent.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class EffectInstance;
class SelectionContext;
} // namespace Devices

namespace Graphics
{
class HWSelectionRecordGrid;

// Stands before the hardware pick agent and acts in window mode on nodes whose
// lines are drawn with a line style (their selection record marks line
// indices). At object level it draws the node's plain, unstylized lines in the
// id the pick agent is about to give the node's first item, so that the
// window test sees the plain lines' whole extent, gaps of the pattern
// included. At other levels it gathers the world boxes of such nodes and, at
// the end of the pass, hands their window box to the stage, which copies that
// much more back for the window test.
class VYX_GRAPHICS_API HWLineStyleAgent : public AAgent
{
public:
    HWLineStyleAgent();
    VYX_CLASS_IDENTITY(HWLineStyleAgent, u"HWLineStyleAgent", AAgent)
    VYX_CLONE_NEW(HWLineStyleAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    using AAgent::EndPass;

    // The window box (min x, min y, max x, max y; pixels, y downward) of a
    // world box seen through the context's selection region; false, leaving
    // `out` alone, when the eye lies inside the box or there is no region.
    static bool ProjectBox(Devices::ADrawContext& dc, const Objects::SBox3& box, vec4<float>& out);

protected:
    ~HWLineStyleAgent() override;

private:
    HWSelectionRecordGrid* mGrid = nullptr;
    Objects::AutoPtr<Devices::EffectInstance> mSolid;
    Devices::SelectionContext* mContext = nullptr;
    Objects::SBox3 mBox;
    vec4<float>* mWindowBox = nullptr;
    bool* mLineStyle = nullptr;
};
} // namespace Graphics
} // namespace Vyx
