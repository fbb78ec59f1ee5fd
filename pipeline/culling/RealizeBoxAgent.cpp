/*
 * Routes a visited node down one of three paths. Render nodes realize their own world box, and the
 * returned status picks the agent's answer. Cells wanted by the installed test get one size from
 * LargestProjectedSize and no box. Other cells have their box transformed, offered to
 * ProgressiveVoxelCull and, if kept, stored with its radius in the traversal state. The installed
 * test is one process-wide pointer shared by all agents, hence the atomic.
 */
#include "pipeline/culling/RealizeBoxAgent.h"

#include <atomic>

#include <cmath>
#include <new>

#include "core/bsp/ISpatialCell.h"
#include "core/ExactClass.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "pipeline/culling/LODAgent.h"
#include "platform/devices/drawing/TransformHelper.h"
#include "platform/devices/schemes/GraphicScheme.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
bool IsPerspective(const Objects::ADevMatrix& p)
{
    // An orthographic projection has zeros in the first three entries of its fourth column, so w
    // is the same for every point. One non-zero entry makes w vary, and sizes must then be divided
    // by distance.
    return !(p(0, 3) == 0.0f && p(1, 3) == 0.0f && p(2, 3) == 0.0f);
}

// Depth-plane distance of a double point: each product in double, rounded to
// float, summed in float in the order x, y, z, constant.
float PlaneDistance(const vec4<float>& p, const vec3<double>& c)
{
    const float x = static_cast<float>(static_cast<double>(p.x) * c.x);
    const float y = static_cast<float>(static_cast<double>(p.y) * c.y);
    const float z = static_cast<float>(static_cast<double>(p.z) * c.z);
    return ((x + y) + z) + p.w;
}
} // namespace

namespace
{
std::atomic<RealizeBoxAgent::LargestPixelSizeTest> gLargestPixelSizeTest{nullptr};
} // namespace

void RealizeBoxAgent::LargestPixelSizeCells(LargestPixelSizeTest test)
{
    gLargestPixelSizeTest.store(test);
}

bool RealizeBoxAgent::WantsLargestPixelSize(Objects::ISpatialNode* cell)
{
    // Loaded once into a local, so that a null stored by another thread between the check and the
    // call cannot be called.
    const LargestPixelSizeTest test = gLargestPixelSizeTest.load();
    return cell && test && test(cell);
}

[[gnu::always_inline]] inline EAgentControl
RealizeBoxAgent::VisitState(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    // The state keeps the node's render-node interface, looked up once; a
    // node that has one is never a spatial cell.
    ARenderNode* render = state->RenderNode();
    // The usual node of a big scene is realized in line (it is no cell).
    Devices::EWorldBoxStatus plain{};
    // The exact-class test comes before the cast, which holds only for a GeometryNode. If the
    // in-line attempt returns false, plain is ignored and the node goes through RealizeWorldBox
    // below.
    const bool inLine = render && IsExactly<GeometryNode>(*render) &&
                        static_cast<GeometryNode*>(render)->RealizePlainWorldBox(*state, plain);
    if (inLine || (render && !render->IsCell()))
    {
        const int status = inLine ? plain : render->RealizeWorldBox(dc, *state);
        if (status == 0 || status == 2)
            return eContinue;
        if (status == 1)
            return mContinueUnbounded ? eContinue : eSkipAgents;
        Devices::Sys::Error(u"Error world box status.", nullptr);
        return ePrune;
    }
    Objects::ISpatialNode* node = state->SpatialNode();
    if (!node || !node->IsCell())
        return eContinue;

    ISpatialCell* cell = node->SpatialCell();
    // Such a cell leaves here before any box or radius is set; it carries only the projected
    // sizes. A cell without members has nothing to measure and takes the box path.
    if (cell && WantsLargestPixelSize(node) && cell->MemberCount() >= 1)
    {
        LargestProjectedSize(dc, state, cell);
        return eContinue;
    }
    Objects::SBox3 box = node->WorldBox();
    // An inverted box, its minimum at mInfinity and its maximum at the negative, encloses nothing.
    // It is caught before the transform and before the state's box and radius are touched.
    if (box.mMin.x == Objects::SBox3::mInfinity.x && box.mMax.x == -Objects::SBox3::mInfinity.x)
        return eSkipAgents;
    if (Objects::SharedMatrix* m = state->WorldMatrix())
    {
        box.TransformAndRebox(m);
        if (state->WorldLocale())
            Objects::ALocaleStrategy::TransformBox(box, state->WorldLocale(), nullptr);
    }
    // Runs on the transformed box, as the cull measures it against the view planes; a dropped box
    // never reaches the state.
    if (ProgressiveVoxelCull(dc, box))
        return ePrune;
    state->CurrentLODRadius(static_cast<float>(box.Radius()));
    state->CurrentBox(box);
    return eContinue;
}

void RealizeBoxAgent::LargestProjectedSize(Devices::ADrawContext& dc, TraversalState* state,
                                           ISpatialCell* cell)
{
    const Objects::ADevMatrix m =
        state->WorldMatrix() ? state->WorldMatrix()->Matrix() : Objects::ADevMatrix();
    const vec4<float>& plane = dc.ViewPlanes()[LODAgent::kNearPlane];
    const Objects::ADevMatrix& p = dc.Projection();
    // For a row-vector, left-handed projection with depth 0 to 1 this is the near distance: p(2,2)
    // = 1.01 and p(3,2) = -1.01 give 1. Added to the near-plane distance, it makes d count from
    // the eye.
    const float k = -p(3, 2) / p(2, 2);
    const bool perspective = IsPerspective(p);
    float best = 0.0f, bestD = 0.0f, bestR = 0.0f;
    const int count = cell->MemberCount();
    for (int i = 0; i < count; ++i)
    {
        ARenderNode* member = cell->Member(i);
        if (!member)
            continue;
        Objects::SBox3 b = member->WorldBox();
        b.TransformAndRebox(m);
        vec3<double> c = b.Center();
        if (Objects::ALocale* viewLocale = dc.ViewLocale())
            c = Objects::ALocaleStrategy::TransformPoint(c, nullptr, viewLocale);
        const float d = PlaneDistance(plane, c) + k;
        const float r = static_cast<float>(b.Radius());
        float value;
        if (perspective)
        {
            // A member at or behind the eye has no finite projected size, so 32768 marks the whole
            // cell as largest and the search ends. The negated test catches a NaN distance too.
            if (!(d > 0.0f))
            {
                best = 32768.0f;
                bestD = d;
                bestR = r;
                break;
            }
            value = r / d;
        }
        else
            value = r;
        if (value > best)
        {
            best = value;
            bestD = d;
            bestR = r;
        }
    }
    // Distance to the near side of the winning member's bounding sphere, not to its centre.
    state->ScreenDistance(bestD - bestR);
    if (best == 32768.0f)
    {
        state->ScreenSize(1.0f);
        state->ScreenArea(0.7853982f);
        state->PixelSize(32768.0f);
    }
    else
    {
        const float P = dc.LODProjectionScale();
        const float V = dc.ViewportExtent();
        // Turns radius over distance into a diameter. With radius 2, distance 10, P = 1.5 and V =
        // 1000, best is 0.2, size 0.6, the area of that circle about 0.283 and the pixel size 600.
        const float size = best * (P + P);
        state->ScreenSize(size);
        state->ScreenArea(size * 0.7853982f * size);
        state->PixelSize(size * V);
    }
    state->LargestPixelSizeReady(true);
}

bool RealizeBoxAgent::ProgressiveVoxelCull(Devices::ADrawContext& dc, const Objects::SBox3& box)
{
    // While voxel cone tracing updates its voxels progressively, cells that
    // project smaller than the setting's threshold are left for later frames.
    // Mode 1 exempts the scene from the cull.
    const Devices::GraphicScheme* scheme = dc.ActiveGraphicScheme();
    const Devices::VoxelConeTracingSetting* vct = scheme ? scheme->VoxelConeTracing() : nullptr;
    // The negated comparison turns the cull off for a NaN threshold as well as a negative one. A
    // threshold of 0.25 gives a limit of 0.75, so raising the threshold drops fewer boxes.
    if (!vct || vct->mode == 1 || !vct->progressiveEnabled || !(vct->progressiveThreshold >= 0.0f))
        return false;
    return IsBoxTooSmall(dc, 1.0f - vct->progressiveThreshold, box);
}

bool RealizeBoxAgent::IsBoxTooSmall(Devices::ADrawContext& dc, float limit, const Objects::SBox3& box)
{
    const Objects::ADevMatrix& p = dc.Projection();
    const vec2<int> size = dc.ViewportSize();
    // Takes the scale of the longer viewport side, the horizontal one when both are equal. With
    // p(0,0) = 1 and a limit of 0.1, radius 2 at distance 40 gives 0.05 and is too small; at
    // distance 10 it gives 0.2 and stays. Without perspective the radius is compared directly.
    const float a = std::fabs(1.0f / (size.x < size.y ? p(1, 1) : p(0, 0)));
    const float radius = static_cast<float>(box.Radius());
    if (!IsPerspective(p))
        return a * limit > radius;
    vec3<double> cd = box.Center();
    if (Objects::ALocale* viewLocale = dc.ViewLocale())
        cd = Objects::ALocaleStrategy::TransformPoint(cd, nullptr, viewLocale);
    const vec3<float> c{static_cast<float>(cd.x), static_cast<float>(cd.y), static_cast<float>(cd.z)};
    const vec4<float>& plane = dc.ViewPlanes()[LODAgent::kNearPlane];
    const float nearDistance = Utilities::TransformHelper::GetNearFarFromProjection(p).x;
    const float d = ((c.y * plane.y + c.x * plane.x) + c.z * plane.z) + plane.w + nearDistance;
    // A centre at or behind the eye has no meaningful projected size: such a
    // box surrounds the eye or lies behind it and is never dropped here.
    if (!(d > 0.0f))
        return false;
    return a * limit > radius / d;
}

VYX_AGENT_RUN_VISITS(RealizeBoxAgent)
} // namespace Graphics
} // namespace Vyx
