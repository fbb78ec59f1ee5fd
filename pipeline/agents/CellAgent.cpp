/*
 * Draws boxes for visited spatial nodes and can hide non-cell nodes from later agents. BeginPass
 * copies the inputs into members, which Visit then reads for each node. Visit counts as it draws,
 * and EndPass keeps that count as the scale for the next pass's colours, so the passes must run in
 * sequence for the shading to mean anything.
 */
#include "pipeline/agents/CellAgent.h"

#include <algorithm>
#include <cstdint>

#include "core/states/TraversalState.h"
#include "pipeline/agents/CellAccess.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/devices/system/Sys.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Indexes the names in InputName, so both must keep the same order; eInputCount sizes the table
// and ends the constructor's loop.
enum EInput
{
    eLeafCells,
    eInteriorCells,
    eObjectBoxes,
    eOriginalBoxes,
    eSkipGeometry,
    eConsistentColor,
    eInputCount
};

Objects::UString* InputName(int which)
{
    static Objects::UString* names[eInputCount] = {
        Objects::Intern(u"Draw Leaf Cells"),   Objects::Intern(u"Draw Interior Cells"),
        Objects::Intern(u"Draw Object Boxes"), Objects::Intern(u"Draw Original Boxes"),
        Objects::Intern(u"Skip Geometry"),     Objects::Intern(u"Consistent Box Color")};
    return names[which];
}

bool ReadFlag(Devices::AParameterSet& inputs, int which, bool fallback)
{
    Devices::AParameter* p = inputs[InputName(which)];
    // A missing parameter or one without a value gives the fallback. BeginPass passes the member's
    // current value, so such a setting stays as it was in the pass before.
    if (!p || !p->Value())
        return fallback;
    return *static_cast<const uint8_t*>(p->Value()) != 0;
}

Objects::Box3 ToFloatBox(const Objects::SBox3& box)
{
    // The bounds of an empty box are not converted; a default box stands in for them.
    if (box.IsEmpty())
        return Objects::Box3();
    return Objects::Box3(vec3<float>{float(box.mMin.x), float(box.mMin.y), float(box.mMin.z)},
                         vec3<float>{float(box.mMax.x), float(box.mMax.y), float(box.mMax.z)});
}
} // namespace

CellAgent::CellAgent()
{
    for (int i = 0; i < eInputCount; ++i)
    {
        auto* p = new Devices::AParameter(InputName(i), Devices::AParameter::eBool, 0, 0);
        p->AsBool(false);
        p->Flags(p->Flags() | Devices::AParameter::kFlagSetAndChanged);
        Inputs().Add(p);
    }
}

bool CellAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    mDrawnCount = 0.0f;
    Devices::AParameterSet& in = Inputs();
    mDrawLeafCells = ReadFlag(in, eLeafCells, mDrawLeafCells);
    mDrawInteriorCells = ReadFlag(in, eInteriorCells, mDrawInteriorCells);
    mDrawObjectBoxes = ReadFlag(in, eObjectBoxes, mDrawObjectBoxes);
    mDrawOriginalBoxes = ReadFlag(in, eOriginalBoxes, mDrawOriginalBoxes);
    mSkipGeometry = ReadFlag(in, eSkipGeometry, mSkipGeometry);
    mConsistentBoxColor = ReadFlag(in, eConsistentColor, mConsistentBoxColor);
    // Skip Geometry does not count here: with that input alone the agent reports itself inactive.
    mActive = mDrawLeafCells || mDrawInteriorCells || mDrawObjectBoxes || mDrawOriginalBoxes;
    return mActive;
}

EAgentControl CellAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    Objects::ISpatialNode* node = state->SpatialNode();
    const bool isCell = node && node->IsCell();
    if (mActive && node)
    {
        bool draw;
        if (isCell)
        {
            ISpatialCell* cell = node->SpatialCell();
            // A cell node that yields no cell object follows the interior setting.
            draw = (cell && IsLeafCell(cell)) ? mDrawLeafCells : mDrawInteriorCells;
        }
        else if (mDrawOriginalBoxes)
            draw = node->IsOriginal();
        else
            draw = mDrawObjectBoxes;

        if (draw)
        {
            float rgba[4];
            {
                // Visits may run on several threads, so reading the count and advancing it must
                // happen under one lock. The lock is released before the box is drawn.
                Objects::Threads::SpinLock lock(mCountLock);
                float t = 0.0f;
                // A previous pass that drew nothing leaves a total of 0; t then stays 0, which
                // avoids the division and gives full red.
                if (mPreviousTotal != 0.0f)
                {
                    t = mDrawnCount / mPreviousTotal;
                    mDrawnCount += 1.0f;
                }
                mDrawnCount += 1.0f;
                if (mConsistentBoxColor)
                {
                    // The colour comes from the low three bytes of the node's address, so a node
                    // keeps it for as long as it stays at that address. An address ending in
                    // 804020 hex gives 0.125, 0.25 and 0.5.
                    const uintptr_t a = reinterpret_cast<uintptr_t>(node);
                    rgba[0] = float(a & 0xFF) / 256.0f;
                    rgba[1] = float((a >> 8) & 0xFF) / 256.0f;
                    rgba[2] = float((a >> 16) & 0xFF) / 256.0f;
                }
                else
                {
                    // Red fades to black in drawing order: a count of 50 against a previous total
                    // of 200 gives 0.75. The clamp keeps red at 0 once this pass exceeds the last
                    // one.
                    rgba[0] = 1.0f - std::min(1.0f, t);
                    rgba[1] = 0.0f;
                    rgba[2] = 0.0f;
                }
                rgba[3] = 1.0f;
            }
            if (Devices::Sys::mDrawManager)
                Devices::Sys::mDrawManager->DrawBox(dc, ToFloatBox(state->CurrentBox()), false, false, rgba);
        }
    }
    if (mSkipGeometry)
        return isCell ? eContinue : eSkipAgents;
    return eContinue;
}

void CellAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
    mPreviousTotal = mDrawnCount;
}
} // namespace Graphics
} // namespace Vyx
