/*
 * Lists the line segments met in a traversal as projected end points with an id colour each, in
 * arrays that the caller owns. SetBuffers has to come first; BeginPass then restarts the counters,
 * Visit hands each line mesh with its clip matrix to ProcessMesh, and EndPass blanks the unused
 * tail. A segment's array index is its place in the traversal, so the order of visits and the
 * skipping of items decide the numbering. The id counter runs on across meshes within a pass.
 */
#include "stylization/itembuffer/LineBufferAgent.h"

#include <new>
#include <vector>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "stylization/itembuffer/ItemBufferSegments.h"
#include "stylization/lines/LineConnectivity.h"

namespace Vyx::Graphics
{

Objects::UString* LineBufferAgent::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"LineBufferAgent");
    return id;
}

// The copy takes the array pointers as they are, so it writes into the same caller's arrays as
// this agent.
Objects::IClone* LineBufferAgent::Clone()
{
    return new (std::nothrow) LineBufferAgent(*this);
}

void LineBufferAgent::SetBuffers(int capacity, vec2<float>* startPoints, vec2<float>* endPoints, uint32_t* colours)
{
    // One unusable argument sets the capacity to 0. Every write to the arrays is guarded by the
    // capacity, so a null pointer kept here is not written through.
    const bool usable = capacity > 0 && startPoints && endPoints && colours;
    mCapacity = usable ? capacity : 0;
    mStart = startPoints;
    mEnd = endPoints;
    mColours = colours;
}

bool LineBufferAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    mCount = 0;
    // Ids start at 1 because 0 marks both an unused entry and a segment that belongs to no
    // polyline.
    mNextID = 1;
    mOverflowed = false;
    return false;
}

void LineBufferAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
    for (int i = mCount; i < mCapacity; ++i)
    {
        mColours[i] = 0;
        mStart[i] = {0.0f, 0.0f};
        mEnd[i] = {0.0f, 0.0f};
    }
}

void LineBufferAgent::Register(const vec2<float>& start, const vec2<float>& end, uint32_t colour)
{
    // The count stops at the capacity, so it gives the segments written, not those met; the flag
    // alone tells that some were dropped.
    if (mCount >= mCapacity)
    {
        mOverflowed = true;
        return;
    }
    mStart[mCount] = start;
    mEnd[mCount] = end;
    mColours[mCount] = colour;
    ++mCount;
}

EAgentControl LineBufferAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    ARenderNode* node = ItemBufferSegments::VisitedNode(state);
    if (!node)
        return eContinue;
    Devices::ListOfRenderables& items = state->RenderItems();
    for (int i = 0; i < items.Count(); ++i)
    {
        Devices::IRenderItem* item = items[i];
        Devices::SimpleMesh* mesh = ItemBufferSegments::LineMeshOf(item, *state);
        if (!mesh)
            continue;
        Objects::AutoPtr<Objects::SharedMatrix> matrix = state->GetItemMatrix(*item, dc.ViewLocale());
        Objects::ADevMatrix toClip;
        // The item's matrix stands on the left and the view-projection on the right, to suit
        // ProcessMesh, which multiplies points as row vectors.
        toClip.SetMultiply(matrix ? matrix->Matrix() : Objects::ADevMatrix(), dc.ViewLocaleProjMatrix());
        ProcessMesh(*mesh, toClip, ItemBufferSegments::InputConnectivity(*node, item));
    }
    return eContinue;
}

// Works in two steps: it first registers all segments in drawing order, then goes back over the
// polylines to colour them. Without connectivity the first step already gives each segment its own
// id.
void LineBufferAgent::ProcessMesh(Devices::SimpleMesh& mesh, const Objects::ADevMatrix& m, LineConnectivity* connectivity)
{
    const std::vector<vec3<float>> positions = mesh.Positions();
    const std::vector<uint32_t> order = ItemBufferSegments::DrawOrder(mesh);
    const int segments = ItemBufferSegments::SegmentCount(int(order.size()));
    auto project = [&](int position)
    {
        const uint32_t v = order[size_t(position)];
        const vec3<float> p = v < positions.size() ? positions[v] : vec3<float>{0, 0, 0};
        const float x = p.x * m.M11() + p.y * m.M21() + p.z * m.M31() + m.M41();
        const float y = p.x * m.M12() + p.y * m.M22() + p.z * m.M32() + m.M42();
        const float w = p.x * m.M14() + p.y * m.M24() + p.z * m.M34() + m.M44();
        // A point with w = 0 keeps its undivided x and y, which avoids a division by zero. Depth
        // is not worked out, as only x and y are stored.
        const float f = w == 0.0f ? 1.0f : 1.0f / w;
        return vec2<float>{x * f, y * f};
    };
    // Every segment of the mesh takes its place (index = base + k), as the
    // item-buffer agent counts them; a segment outside every polyline of
    // the item's connectivity keeps colour 0, which no id has.
    const int base = mCount;
    for (int k = 0; k < segments; ++k)
        Register(project(2 * k), project(2 * k + 1), connectivity ? 0u : mNextID++);
    if (!connectivity || connectivity->Pairs().size() < 2)
        return;
    // One id per polyline over drawing positions a .. b (closed when b - a
    // is even: its last segment joins b and b + 1).
    for (int p = 0; p < connectivity->PolylineCount(); ++p)
    {
        const int a = connectivity->GetPolyline(p)[0];
        const int b = connectivity->GetPolyline(p)[1];
        // Steps of two visit the first position of each segment. With a = 4 and b = 8 the
        // difference is even, so e = 9 and v takes 4, 6, 8: segments 2, 3 and 4, stored from base
        // + 2. With b = 9 the same three are reached.
        const int e = (b - a) % 2 == 0 ? b + 1 : b;
        for (int v = a; v < e; v += 2)
        {
            const int index = base + v / 2;
            // Keeps the write inside this mesh's own segments and inside the arrays, since
            // registration may have stopped at the capacity.
            if (v >= 0 && v / 2 < segments && index < mCapacity)
                mColours[index] = mNextID;
        }
        // Moves on even if the polyline coloured nothing, so ids may have gaps.
        ++mNextID;
    }
}

} // namespace Vyx::Graphics
