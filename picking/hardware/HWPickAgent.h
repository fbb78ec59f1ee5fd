#pragma once

#include "foundation/Export.h"
#include "picking/hardware/HWSelectionState.h"
#include "pipeline/agents/AAgent.h"
#include "platform/devices/states/RenderStates.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class ASymbolSet;
class EffectInstance;
class IRenderItem;
class IRenderGeom;
class SelectionContext;
class SimpleMesh;
} // namespace Devices

namespace Objects
{
class ADevMatrix;
class SharedMatrix;
} // namespace Objects
namespace Graphics
{
class HWSelectionEffectInstance;
class HWSelectionRecordGrid;

// The last agent of the hardware pick pipeline: draws every selectable render
// item of each node in id colours through the hardware selection effect and
// records the ids each item took in the stage's record grid. Ids are handed out
// in visiting order (the pipeline runs serially): one per item at object level
// (one per instance of an instanced item), one per primitive otherwise. An item
// whose ids would reach the id limit starts the numbering again from 0 and
// raises the stage's overflow flag; the stage then runs a second pass in which
// every record's item is drawn in the colour of its record index.
class VYX_GRAPHICS_API HWPickAgent : public AAgent
{
public:
    HWPickAgent();
    VYX_CLASS_IDENTITY(HWPickAgent, u"HWPickAgent", AAgent)
    VYX_CLONE_NEW(HWPickAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    using AAgent::EndPass;

    // The input names.
    static Objects::UString* SelectionContextName();
    static Objects::UString* RecordsName();
    static Objects::UString* OverflowFlagName();
    static Objects::UString* SecondPassName();
    static Objects::UString* PrimitiveLevelName();
    static Objects::UString* BackgroundColorName();

    // The first id that cannot be drawn: 0xFFFFFF, the background. Tests lower
    // it to reach the second pass with small scenes.
    static int IdLimit();
    static void IdLimit(int limit);

protected:
    ~HWPickAgent() override;

private:
    // `box`, when given, draws the item as the agent's unit quad placed by
    // that matrix (a text box: its extent in the node's world).
    void DrawItem(Devices::ADrawContext& dc, TraversalState& state, int index, Devices::IRenderItem& item,
                  Devices::EffectInstance& selection, const HWSelectionState& s, bool primitiveLevel,
                  const Objects::ADevMatrix* box);
    // A symbol set whose item draws with the symbol effect: its symbols take
    // their id colours (one each below object level, the item's otherwise)
    // and are drawn by their own effect switched to id colours; the colours
    // and the switch are put back after the draw. False, drawing nothing,
    // when the item's effect is not one that can draw id colours.
    bool DrawSymbolSet(Devices::ADrawContext& dc, Devices::IRenderItem& item, Devices::ASymbolSet& set,
                       const HWSelectionState& s);
    bool DrawDx9Primitives(Devices::ADrawContext& dc, TraversalState& state, int index,
                           Devices::IRenderItem& item, Devices::EffectInstance& selection, HWSelectionState s,
                           const Objects::ADevMatrix* box);
    // Puts the quad in the item's place and the box in the context's world
    // matrix; RestoreTextBox undoes both.
    void ApplyTextBox(Devices::ADrawContext& dc, Devices::IRenderItem& item, const Objects::ADevMatrix& box,
                      Objects::AutoPtr<Devices::IRenderGeom>& savedGeometry,
                      Objects::AutoPtr<Objects::SharedMatrix>& savedWorld);
    static void RestoreTextBox(Devices::ADrawContext& dc, Devices::IRenderItem& item,
                               Objects::AutoPtr<Devices::IRenderGeom>& savedGeometry,
                               Objects::AutoPtr<Objects::SharedMatrix>& savedWorld);

    HWSelectionRecordGrid* mGrid = nullptr;
    bool* mOverflow = nullptr;
    bool* mSecondPass = nullptr;
    Objects::AutoPtr<Devices::EffectInstance> mInstance;
    // The unit square (0, 0)-(1, 1) drawn in place of the items of text
    // set in a shape font, whose thin strokes would be hard to hit.
    Objects::AutoPtr<Devices::SimpleMesh> mQuad;
    Devices::SelectionContext* mContext = nullptr;
    vec4<float> mBackground{1.0f, 1.0f, 1.0f, 1.0f};
    // The record index of the next item drawn in the second pass.
    int mCounter = 0;
    bool mPrimitiveLevel = false;
    bool mRasterSaved = false;
    Devices::ARasterizerState mSavedRaster;
};
} // namespace Graphics
} // namespace Vyx
