/*
 * Works through one pass in three steps: BeginPass reads the stage's pointers from the inputs,
 * Visit either draws a node's plain lines in a solid colour or adds its box to a running box, and
 * EndPass writes the projected box to the stage. The stage's objects are held as plain pointers
 * and must outlive the pass. Visit has to see a node before the pick agent appends that node's
 * records, because the colour comes from the last record's end id.
 */
#include "picking/hardware/HWLineStyleAgent.h"

#include <algorithm>
#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/AttributeLODList.h"
#include "core/states/TraversalState.h"
#include "picking/hardware/HWPickBuffer.h"
#include "picking/hardware/HWSelectionRecordGrid.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"

namespace Vyx
{
namespace Graphics
{
using namespace Devices;

namespace
{
// The names stand in the order of EInput, whose values index this array; a new input needs an
// entry in both and a larger loop in the constructor.
Objects::UString* InputName(int i)
{
    static Objects::UString* const names[4] = {
        Objects::Intern(u"Selection Context"), Objects::Intern(u"LineStyle Nodes 2D BBox"),
        Objects::Intern(u"RenderRecords List"), Objects::Intern(u"Has Line Style Nodes")};
    return names[i];
}
enum EInput
{
    eContextInput,
    eWindowBoxInput,
    eRecordsInput,
    eFlagInput
};

void* PointerOf(AParameterSet& set, EInput input)
{
    AParameter* p = set[InputName(input)];
    return p ? p->AsPointer() : nullptr;
}
} // namespace

HWLineStyleAgent::HWLineStyleAgent()
{
    for (int i = 0; i < 4; ++i)
        if (auto* p = new (std::nothrow) AParameter(InputName(i), AParameter::ePointer, 0, 0))
            if (!Inputs().Add(p))
                p->Delete();
}

HWLineStyleAgent::~HWLineStyleAgent() = default;

bool HWLineStyleAgent::BeginPass(ADrawContext& dc, Objects::IWorld*, bool)
{
    AParameterSet& in = Inputs();
    mGrid = static_cast<HWSelectionRecordGrid*>(PointerOf(in, eRecordsInput));
    mContext = static_cast<SelectionContext*>(PointerOf(in, eContextInput));
    mWindowBox = static_cast<vec4<float>*>(PointerOf(in, eWindowBoxInput));
    mLineStyle = static_cast<bool*>(PointerOf(in, eFlagInput));
    // The box gathers over one pass, so what the last pass left must go first.
    mBox.Clear();
    mSolid = nullptr;
    if (AVirtualDevice* device = dc.VirtualDevice())
        if (ARenderEffect* solid =
                device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"), device))
            mSolid = Objects::AutoPtr<EffectInstance>(solid->NewInstance());
    return false;
}

EAgentControl HWLineStyleAgent::Visit(ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    ARenderNode* node = state ? state->RenderNode() : nullptr;
    if (!node || node->SpatialCell())
        return eContinue;
    const int lod = node->HasLODs() ? state->GeomLOD() : 15;
    NodeState* record = state->SelectionState();
    if (!record || !(record->Flags() & NodeState::kLineIndices) || !mContext || mContext->mode != Devices::eSelectWindow)
        return eContinue;
    // Raised before the level is looked at, so the stage learns of such nodes whether they are
    // drawn or only boxed.
    if (mLineStyle)
        *mLineStyle = true;
    if (record->SelectionLevel() != eLevelObject)
    {
        mBox.IncludeBox(state->CurrentBox());
        return eContinue;
    }
    // The id the pick agent gives the node's first item.
    const int next = mGrid && mGrid->Count() > 0 ? mGrid->Record(mGrid->Count() - 1).endId : 0;
    if (!mSolid.Get())
        return eContinue;
    const vec3<float> colour = HWPickBuffer::Color(next);
    mSolid->SetFloat4(Objects::Intern(u"Color"), colour.x, colour.y, colour.z, 1.0f);
    AttributeLODList* list = node->Attributes();
    CacheContainer container;
    if (!list || !list->GetClosestCacheContainer(container, state->InputType(),
                                                 AttributeLODList::UnstylizedID(), lod, 0))
        return eContinue;
    Objects::AutoPtr<ADrawContext> copy(static_cast<ADrawContext*>(dc.Clone()));
    if (!copy.Get())
        return eContinue;
    // The override goes to the cloned context, so the pick agent's context keeps its own effect.
    copy->OverrideEffectInstance(mSolid.Get());
    ListOfRenderables& items = state->RenderItems();
    for (int i = 0; i < container.Count(); ++i)
    {
        Objects::ARefCounted* entry = container[i];
        auto* item =
            entry ? static_cast<IRenderItem*>(entry->GetInterface(IRenderItem::InterfaceID())) : nullptr;
        if (!item)
            continue;
        // Held by reference, because the item's matrix is overwritten for the draw and put back
        // afterwards.
        Objects::AutoPtr<Objects::SharedMatrix> saved(item->WorldMatrix());
        // The item is appended to the state's list, so its index is the count before the call:
        // with 3 items there it is 3. ExtractItem takes it out again, so that the pick agent does
        // not meet it as one more item.
        const int index = items.Count();
        state->AddItem(item);
        state->Activate(*copy);
        state->ActivateItem(*copy, index);
        item->WorldMatrix(copy->WorldMatrix());
        item->Draw(*copy, true);
        if (TraversalState* extracted = state->ExtractItem(index))
            extracted->Delete();
        item->WorldMatrix(saved.Get());
    }
    return eContinue;
}

bool HWLineStyleAgent::ProjectBox(ADrawContext& dc, const Objects::SBox3& box, vec4<float>& out)
{
    ISelectionRegion* region = dc.SelectionRegion();
    auto* region2D =
        region ? static_cast<ISelectionRegion2D*>(region->GetInterface(ISelectionRegion2D::InterfaceID()))
               : nullptr;
    if (!region2D || box.IsEmpty())
        return false;
    const Objects::ADevMatrix& p = dc.Projection();
    // Under a parallel projection w does not depend on x, y or z, so these three entries are zero.
    // The eye test matters for perspective alone, where a box around the eye has no bounded
    // outline.
    const bool parallel = p(0, 3) == 0.0f && p(1, 3) == 0.0f && p(2, 3) == 0.0f;
    if (!parallel)
    {
        const vec3<float> eye = dc.ViewPosition();
        if (eye.x >= box.mMin.x && eye.x <= box.mMax.x && eye.y >= box.mMin.y && eye.y <= box.mMax.y &&
            eye.z >= box.mMin.z && eye.z <= box.mMax.z)
            return false;
    }
    // The outline of a box seen from outside spans the same window extent as
    // its eight corners.
    const Objects::ADevMatrix& m = region2D->ViewProjMatrix();
    const vec2<float> size = region2D->WindowSize();
    float x0 = 2e30f, y0 = 2e30f, x1 = -2e30f, y1 = -2e30f;
    // The bits of `c` choose a side per axis: c = 5 is binary 101 and takes max x, min y, max z.
    for (int c = 0; c < 8; ++c)
    {
        const float x = static_cast<float>(c & 1 ? box.mMax.x : box.mMin.x);
        const float y = static_cast<float>(c & 2 ? box.mMax.y : box.mMin.y);
        const float z = static_cast<float>(c & 4 ? box.mMax.z : box.mMin.z);
        float q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = x * m(0, k) + y * m(1, k) + z * m(2, k) + m(3, k);
        if (q[3] != 0.0f)
            for (int k = 0; k < 3; ++k)
                q[k] /= q[3];
        // Maps -1..1 to pixels: at width 800, x = 0.5 gives 600. The y axis is turned over, so at
        // height 600, y = 0.5 gives 150, nearer the top.
        const float wx = size.x < 1e-6f ? 0.0f : (q[0] + 1.0f) * 0.5f * size.x;
        const float wy = size.y < 1e-6f ? 0.0f : (1.0f - q[1]) * 0.5f * size.y;
        x0 = std::min(x0, wx);
        y0 = std::min(y0, wy);
        x1 = std::max(x1, wx);
        y1 = std::max(y1, wy);
    }
    out = {x0, y0, x1, y1};
    return true;
}

void HWLineStyleAgent::EndPass(ADrawContext& dc, Objects::IWorld*)
{
    vec4<float> window;
    // When no box was gathered or it cannot be projected, the stage's window box keeps the value
    // it had.
    if (mWindowBox && !mBox.IsEmpty() && ProjectBox(dc, mBox, window))
        *mWindowBox = window;
    mSolid = nullptr;
    AParameterSet& in = Inputs();
    // Cleared so that a later pass does not pick up pointers the stage set for this one.
    for (EInput input : {eRecordsInput, eWindowBoxInput, eFlagInput})
        if (AParameter* p = in[InputName(input)])
            p->AsPointer(nullptr);
    mGrid = nullptr;
    mWindowBox = nullptr;
    mLineStyle = nullptr;
}
} // namespace Graphics
} // namespace Vyx
