/*
 * Reads back, pass by pass, which pieces of each line segment are visible, and turns them into
 * line vertices for each node. A pass runs as SetBuffers or SetTexels, BeginPass, Visit for each
 * node, then EndPass. Segments are numbered consecutively over all visited meshes through
 * mSegmentBase, so the visiting order must match the order in which the texels were written.
 * Collect gathers the pieces in the caller's part list, which lives on between passes, and Emit
 * empties a mesh's share of it into the node's builder once that mesh is finished.
 */
#include "stylization/itembuffer/ItemBufferAgent.h"

#include <cmath>
#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/textures/MappableRaster.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "stylization/itembuffer/ItemBufferAgentContainer.h"
#include "stylization/itembuffer/ItemBufferSegments.h"
#include "stylization/lines/LineConnectivity.h"

namespace Vyx::Graphics
{

namespace
{
// The last pass index from which parts are emitted even when unfinished.
constexpr int kLastPass = 9;

// The flag word a pass wrote as a float; out-of-range values carry none.
uint32_t FlagsOf(float value)
{
    // The negated comparison also catches NaN. The upper limit is 2^32, since converting a float
    // outside the target range is undefined in C++. A value of 18.0 becomes 0x12, that is
    // kPartFound and kPartAtStart.
    if (!(value >= 0.0f) || value >= 4294967296.0f)
        return 0;
    return uint32_t(value);
}
} // namespace

Objects::UString* ItemBufferAgent::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ItemBufferAgent");
    return id;
}

Objects::IClone* ItemBufferAgent::Clone()
{
    // The clone carries over no views, texels or part list; they have to be set before it is used.
    return new (std::nothrow) ItemBufferAgent();
}

// Stores the views without mapping them. The data pointers are cleared here and filled in by
// BeginPass.
void ItemBufferAgent::SetBuffers(Devices::IMappableRaster* startView, Devices::IMappableRaster* endView,
                                 int textureWidth, float aspect, int pass, VisiblePartList* parts)
{
    mStartView = startView;
    mEndView = endView;
    mTextureWidth = textureWidth;
    mAspect = aspect;
    mPass = pass;
    mParts = parts;
    mStartData = mEndData = nullptr;
}

// Takes texels that are already in memory; with the views null, BeginPass skips mapping. `pitch`
// and `texels` count texels, not bytes. The arrays are not copied, so they must stay valid while
// nodes are visited.
void ItemBufferAgent::SetTexels(const vec4<float>* start, const vec4<float>* end, int pitch, int texels,
                                int textureWidth, int pass, VisiblePartList* parts)
{
    mStartView = mEndView = nullptr;
    mStartData = start;
    mEndData = end;
    mPitch = pitch;
    mTexels = texels;
    mTextureWidth = textureWidth;
    mPass = pass;
    mParts = parts;
}

bool ItemBufferAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    // Numbering restarts at each pass, so that a segment finds the same texel and the same part
    // chain again. mDone starts true and Visit lowers it.
    mSegmentBase = 0;
    mDone = true;
    mOverflowed = false;
    if (mStartView && mEndView)
    {
        void* start = nullptr;
        void* end = nullptr;
        int startPitch = 0, endPitch = 0;
        mMapped = mStartView->Map(1, &start, &startPitch);
        // Either both views are mapped or neither: if the second fails, the first is released
        // again.
        if (mMapped && !mEndView->Map(1, &end, &endPitch))
        {
            mStartView->UnMap();
            mMapped = false;
        }
        if (mMapped)
        {
            mStartData = static_cast<const vec4<float>*>(start);
            // A texel is four floats, 16 bytes, so a row pitch of 1024 bytes is 64 texels.
            mEndData = static_cast<const vec4<float>*>(end);
            // Both targets have one size and format; rows are pitch texels apart.
            mPitch = startPitch / 16;
            mTexels = mStartView->Height() * mPitch;
        }
        else
        {
            // With no data, Texel returns null for each segment, and ProcessLineSegments records
            // that as an overflow.
            mStartData = mEndData = nullptr;
            mTexels = 0;
        }
    }
    return false;
}

// The mapped pointers end with the mapping and are cleared with it. Texels given through SetTexels
// are left alone.
void ItemBufferAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
    if (mMapped)
    {
        mStartView->UnMap();
        mEndView->UnMap();
        mMapped = false;
        mStartData = mEndData = nullptr;
    }
}

// Segments fill the texture row by row. With a width of 64 and a pitch of 80, segment 130 is in
// row 2, column 2, at index 2 * 80 + 2 = 162.
const vec4<float>* ItemBufferAgent::Texel(const vec4<float>* data, int segment) const
{
    if (!data || mTextureWidth <= 0 || segment < 0)
        return nullptr;
    const int at = (segment / mTextureWidth) * mPitch + segment % mTextureWidth;
    return at < mTexels ? data + at : nullptr;
}

// Makes sure the node has a container for its results, resets that container on pass 0, and feeds
// the node's line meshes to ProcessLineSegments.
EAgentControl ItemBufferAgent::Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    ARenderNode* node = ItemBufferSegments::VisitedNode(state);
    if (!node)
        return eContinue;
    auto* container = static_cast<ItemBufferAgentContainer*>(
        node->GetAttachmentRefCountedData(ItemBufferAgentContainer::AttachmentName()));
    if (!container)
    {
        Objects::AutoPtr<ItemBufferAgentContainer> made = new (std::nothrow) ItemBufferAgentContainer();
        if (!made || !node->AddRefCountedAttachment(ItemBufferAgentContainer::AttachmentName(), made.Get()))
            return eContinue;
        // The pointer outlives `made`, which ends with this block; the node's attachment keeps the
        // container alive.
        container = made.Get();
    }
    Devices::VertexBufferBuilder* builder = container->Builder();
    if (!builder)
        return eContinue;
    container->VertexBuffer(nullptr);
    auto* connectivities = static_cast<LineConnectivityContainer*>(
        node->GetAttachmentRefCountedData(LineConnectivityContainer::LineConnectivityContainerID()));
    if (mPass == 0)
    {
        // A new run: what an earlier run emitted goes, whether or not the
        // output traversal took it.
        builder->Clear();
        if (connectivities)
            container->OutputConnectivity(
                Objects::AutoPtr<LineConnectivity>(new (std::nothrow) LineConnectivity(nullptr, eItemBufferConnectivity))
                    .Get());
    }
    bool finished = true;
    Devices::ListOfRenderables& items = state->RenderItems();
    for (int i = 0; i < items.Count(); ++i)
    {
        Devices::IRenderItem* item = items[i];
        Devices::SimpleMesh* mesh = ItemBufferSegments::LineMeshOf(item, *state);
        // An item without a line mesh takes up no segment numbers.
        if (!mesh)
            continue;
        // The loop goes on after an unfinished mesh, because mSegmentBase must still move past the
        // meshes that follow.
        if (!ProcessLineSegments(*mesh, *builder, ItemBufferSegments::InputConnectivity(*node, item),
                                 container->OutputConnectivity()))
            finished = false;
    }
    if (!finished)
        mDone = false;
    return eContinue;
}

// Adds the piece that one pass found on a segment to that segment's chain. The two texels hold its
// start and end in x and y, and z of the end texel holds the flags.
void ItemBufferAgent::Collect(int segment, const vec4<float>& s, const vec4<float>& e)
{
    uint32_t flags = FlagsOf(e.z);
    if (!(flags & kPartFound))
        return;
    vec3<float> d{e.x - s.x, e.y - s.y, 0.0f};
    const float length2 = d.x * d.x + d.y * d.y;
    // For a piece of zero length the direction stays zero, which avoids a division by zero and
    // makes the step back below do nothing.
    if (length2 != 0.0f)
    {
        const float length = std::sqrt(length2);
        d = {d.x / length, d.y / length, 0.0f};
    }
    vec3<float> end{e.x, e.y, kPartPointMark};
    if (flags & kPartUnfinished)
    {
        // The march stopped here: the next pass starts a step back.
        end.x -= mStep * d.x;
        end.y -= mStep * d.y;
    }
    else
        flags |= kPartAtEnd;
    const vec3<float> start{s.x, s.y, kPartPointMark};
    // A reference into the list, so that assigning to it stores the new head.
    IBVisiblePart*& head = (*mParts)[segment];
    if (!head)
    {
        head = IBVisiblePart::New(flags, start, end);
        return;
    }
    // New pieces go to the tail, which keeps the chain in pass order for Emit.
    IBVisiblePart* last = head;
    while (last->next)
        last = last->next;
    // A visible stretch cut by the end of a pass is joined again: a part from 0.1 to 0.4 with an
    // open end, continued from 0.4 to 0.7, becomes one part from 0.1 to 0.7. Its start and start
    // flag stay those of the first piece.
    if ((last->flags & kPartOpenEnd) && (flags & kPartContinues))
    {
        last->end = end;
        if (flags & kPartAtEnd)
            last->flags |= kPartAtEnd;
        if (!(flags & kPartOpenEnd))
            last->flags &= ~uint32_t(kPartOpenEnd);
        return;
    }
    last->next = IBVisiblePart::New(flags, start, end);
}

// Returns true when no segment of the mesh needs another pass, which includes a mesh without
// segments.
bool ItemBufferAgent::ProcessLineSegments(Devices::SimpleMesh& mesh, Devices::VertexBufferBuilder& builder,
                                          LineConnectivity* input, LineConnectivity* output)
{
    const int segments = ItemBufferSegments::SegmentCount(int(ItemBufferSegments::DrawOrder(mesh).size()));
    if (segments <= 0)
        return true;
    bool unfinished = false;
    for (int k = 0; k < segments; ++k)
    {
        const int i = mSegmentBase + k;
        const vec4<float>* s = Texel(mStartData, i);
        const vec4<float>* e = Texel(mEndData, i);
        if (!s || !e || !mParts || i >= mParts->Count())
        {
            // Beyond what the stage sized: the run cannot be trusted.
            mOverflowed = true;
            // Continues instead of stopping, so that the base still advances by the full segment
            // count.
            continue;
        }
        if (FlagsOf(e->z) & kPartUnfinished)
            unfinished = true;
        Collect(i, *s, *e);
    }
    // A mesh is emitted as a whole: one unfinished segment holds back the others until a later
    // pass, at the latest pass 9.
    if (unfinished && mPass < kLastPass)
    {
        mSegmentBase += segments;
        return false;
    }
    Emit(mSegmentBase, segments, builder, input, output);
    mSegmentBase += segments;
    // False on the last pass if the march was still unfinished, even though the parts have been
    // emitted.
    return !unfinished;
}

// Writes the collected parts of one mesh as vertex pairs and frees them. With input connectivity
// it also follows the polylines and records each unbroken visible run as an open polyline in
// `output`.
void ItemBufferAgent::Emit(int base, int segments, Devices::VertexBufferBuilder& builder, LineConnectivity* input,
                           LineConnectivity* output)
{
    // The chain slot of a segment; null beyond the list (nothing collected there).
    auto slotOf = [&](int i) { return mParts && i >= 0 && i < mParts->Count() ? &(*mParts)[i] : nullptr; };
    // The slot is nulled along with the chain, so the same parts cannot be emitted or freed twice.
    auto release = [](IBVisiblePart** slot)
    {
        IBVisiblePart::FreeChain(*slot);
        *slot = nullptr;
    };
    auto add = [&](const vec3<float>& p) { builder.AddPosition(p.x, p.y, p.z); };
    // Without connectivity the parts are independent lines, so no runs are tracked and no end
    // marks are set.
    if (!input)
    {
        for (int k = 0; k < segments; ++k)
        {
            IBVisiblePart** slot = slotOf(base + k);
            if (!slot)
                continue;
            for (IBVisiblePart* r = *slot; r; r = r->next)
            {
                add(r->start);
                add(r->end);
            }
            release(slot);
        }
        return;
    }
    // The vertex index at which the current run begins; CurrentVertex() is treated as the index of
    // the last vertex added.
    int runStart = builder.CurrentVertex() + 1;
    bool newRun = true;
    int lastIndex = -1;
    auto closeRun = [&]()
    {
        // True only when the run has at least two vertices, so empty runs are not recorded.
        if (builder.CurrentVertex() > runStart)
        {
            if (output)
                output->AddPolyline(runStart, builder.CurrentVertex(), false);
            runStart = builder.CurrentVertex() + 1;
        }
    };
    for (int p = 0; p < input->PolylineCount(); ++p)
    {
        const int a = input->GetPolyline(p)[0];
        const int b = input->GetPolyline(p)[1];
        // Each segment has two vertices, so halving a vertex index gives its segment. The range 0
        // to 5 covers segments 0 to 2 and has an odd difference, so it is open; 0 to 4 covers the
        // same segments but counts as closed.
        const bool closed = (b - a) % 2 == 0;
        const int first = base + a / 2;
        const int last = base + b / 2;
        // The second limit keeps a polyline range from running into the segments of the next mesh.
        for (int i = first; i <= last && i < base + segments; ++i)
        {
            IBVisiblePart** slot = slotOf(i);
            if (!slot)
                continue;
            for (IBVisiblePart* r = *slot; r; r = r->next)
            {
                // A part that starts at its segment's start right after the
                // previous part's segment continues the run.
                if (newRun || !(r->flags & kPartAtStart) || i != lastIndex + 1)
                    closeRun();
                // Marks go on the true ends of an open polyline, and only where that end is
                // visible; a closed one has no ends. They must be set before the points are added
                // below.
                if (!closed)
                {
                    if (i == first && (r->flags & kPartAtStart))
                        r->start.z = kPolylineEndMark;
                    if (i == last && (r->flags & kPartAtEnd))
                        r->end.z = kPolylineEndMark;
                }
                add(r->start);
                add(r->end);
                lastIndex = i;
                // A part that stops short of its segment's end leaves a gap, so the next part must
                // open a new run.
                newRun = !(r->flags & kPartAtEnd);
            }
            release(slot);
        }
        // Ends the run with its polyline, so that two polylines with adjacent segment numbers are
        // not joined.
        if (builder.CurrentVertex() > runStart)
        {
            closeRun();
            newRun = true;
        }
    }
}

} // namespace Vyx::Graphics
