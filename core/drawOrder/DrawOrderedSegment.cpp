#include "core/drawOrder/DrawOrderedSegment.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/drawOrder/DrawOrderWorld.h"
#include "core/drawOrder/NodeAttachment.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Lists above this capacity are cut back to kKeptCapacity once emptied.
constexpr int kLargeCapacity = 10000;
constexpr int kKeptCapacity = 32;
// The room the taken room requests leave for the next traversal's requests.
constexpr size_t kRoomRequestReserve = 1000;

void Empty(Objects::_ArrayList<DrawOrderNodeAttachment*>& list)
{
    list.Clear();
    if (list.Capacity() > kLargeCapacity)
        list.SetCapacity(kKeptCapacity);
}

int Steps(float gap, float q)
{
    return static_cast<int>(std::floor(gap / q));
}
} // namespace

DrawOrderedSegment::DrawOrderedSegment(DrawOrderWorld* world) : DrawZDepthSegment(world), mOrderedWorld(world)
{
}

DrawOrderedSegment::~DrawOrderedSegment()
{
    Detach();
}

void DrawOrderedSegment::Mark(DrawOrderNodeAttachment* r)
{
    mMovedList.Add(r); // a list that cannot grow leaves the record as it is
    mDirty = true;
    mSettling.Changed();
}

void DrawOrderedSegment::Link(DrawOrderNodeAttachment* r, DrawOrderNodeAttachment* after,
                              DrawOrderNodeAttachment* before)
{
    r->Prev(after);
    r->Next(before);
    if (after)
        after->Next(r);
    else
        mHead = r;
    if (before)
        before->Prev(r);
    else
        mTail = r;
    // Records placed together carry their predecessor's depth, so that they
    // form a run of equal depths for the layout.
    r->Z(after ? after->Z() : 0.0f);
}

void DrawOrderedSegment::Unlink(DrawOrderNodeAttachment* r)
{
    if (r->Prev())
        r->Prev()->Next(r->Next());
    else if (mHead == r)
        mHead = r->Next();
    if (r->Next())
        r->Next()->Prev(r->Prev());
    else if (mTail == r)
        mTail = r->Prev();
    r->Next(nullptr);
    r->Prev(nullptr);
}

bool DrawOrderedSegment::InsertAhead(DrawOrderNodeAttachment* r, DrawOrderNodeAttachment* ref)
{
    if (!r || r->Segment() || !r->Node() || (ref && ref->Segment() != this))
        return false;
    Link(r, ref, ref ? ref->Next() : mHead);
    r->Segment(this);
    CountAttachment(1);
    r->Node()->AddRef(); // held until the update after its removal
    Mark(r);
    return true;
}

bool DrawOrderedSegment::InsertBehind(DrawOrderNodeAttachment* r, DrawOrderNodeAttachment* ref)
{
    if (!r || r->Segment() || !r->Node() || (ref && ref->Segment() != this))
        return false;
    Link(r, ref ? ref->Prev() : mTail, ref);
    r->Segment(this);
    CountAttachment(1);
    r->Node()->AddRef();
    Mark(r);
    return true;
}

bool DrawOrderedSegment::Insert(NodeAttachment* record)
{
    return record && InsertBehind(record->Ordered(), nullptr);
}

bool DrawOrderedSegment::MoveAhead(DrawOrderNodeAttachment* r, DrawOrderNodeAttachment* ref)
{
    if (!r || r->Segment() != this || (ref && ref->Segment() != this))
        return false;
    if (r != ref)
    {
        Unlink(r);
        Link(r, ref, ref ? ref->Next() : mHead);
    }
    Mark(r);
    return true;
}

bool DrawOrderedSegment::MoveBehind(DrawOrderNodeAttachment* r, DrawOrderNodeAttachment* ref)
{
    if (!r || r->Segment() != this || (ref && ref->Segment() != this))
        return false;
    if (r != ref)
    {
        Unlink(r);
        Link(r, ref ? ref->Prev() : mTail, ref);
    }
    Mark(r);
    return true;
}

bool DrawOrderedSegment::Remove(NodeAttachment* record)
{
    DrawOrderNodeAttachment* r = record ? record->Ordered() : nullptr;
    if (!r || r->Segment() != this)
        return false;
    Unlink(r);
    if (!r->IsPlaced() || !DrawZDepthSegment::Remove(r))
    {
        // Not in the own world yet (or no longer): detached all the same.
        r->SetPlaced(false);
        r->Segment(nullptr);
        CountAttachment(-1);
    }
    mRemovedList.Add(r);
    mDirty = true;
    mSettling.Changed();
    return true;
}

void DrawOrderedSegment::DropRemoved(bool destroyRecords)
{
    // A record removed, inserted and removed again stands twice in the list:
    // its node loses one reference per entry, but the record is read once
    // and destroyed once, before the node can go.
    std::vector<std::pair<DrawOrderNodeAttachment*, int>> unique;
    {
        std::unordered_map<DrawOrderNodeAttachment*, size_t> at;
        for (int i = mRemovedList.Count() - 1; i >= 0; --i)
        {
            DrawOrderNodeAttachment* r = mRemovedList[i];
            auto [it, fresh] = at.try_emplace(r, unique.size());
            if (fresh)
                unique.emplace_back(r, 1);
            else
                ++unique[it->second].second;
        }
    }
    Objects::UString* key = mOrderedWorld ? mOrderedWorld->AttachName() : nullptr;
    for (auto& [r, references] : unique)
    {
        ARenderNode* node = r->Node();
        if (destroyRecords && key && !r->Segment())
            node->RemoveAttachment(key); // destroys the record
        for (int k = 0; k < references; ++k)
            node->ReleaseRef();
    }
    Empty(mRemovedList);
}

int DrawOrderedSegment::ListCount() const
{
    int n = 0;
    for (DrawOrderNodeAttachment* r = mHead; r; r = r->Next())
        ++n;
    return n;
}

float DrawOrderedSegment::WholeStep(int n) const
{
    const float q = mOrderedWorld->NodeMinDelta();
    const float m = mOrderedWorld->MaxDelta();
    // The records take 1, 1 - s, ..., 1 - (n - 1) s: all above 0 while n s <= 1.
    if (static_cast<double>(n) * m < 1.0)
        return m;
    const float step = std::floor(1.0f / (static_cast<float>(n) + 1.0f) / q) * q;
    return std::max(step, q);
}

void DrawOrderedSegment::Relay(DrawOrderNodeAttachment* r, DrawOrderNodeAttachment* stop, float d, float s)
{
    for (; r && r != stop; r = r->Next())
    {
        if (r->Z() != d)
        {
            r->Z(d);
            if (r->IsPlaced())
                DepthChanged(r);
        }
        d = (r->Z() - r->Room()) - s;
        if (!r->IsPlaced())
            PlaceInOwnWorld(r); // a refused node stays unplaced
    }
}

void DrawOrderedSegment::Layout()
{
    if (!mOrderedWorld)
        return;
    std::vector<DrawOrderNodeAttachment*> noted;
    noted.reserve(size_t(mMovedList.Count()));
    for (int i = 0; i < mMovedList.Count(); ++i)
        if (DrawOrderNodeAttachment* r = mMovedList[i]; r && r->Segment() == this)
            noted.push_back(r);
    std::sort(noted.begin(), noted.end(),
              [](DrawOrderNodeAttachment* a, DrawOrderNodeAttachment* b)
              { return a->Z() != b->Z() ? a->Z() > b->Z() : a < b; });
    noted.erase(std::unique(noted.begin(), noted.end()), noted.end());
    if (noted.empty())
        return;

    // Positions in list order, to find the back-most and front-most record
    // of each run.
    std::unordered_map<DrawOrderNodeAttachment*, int> position;
    int n = 0;
    for (DrawOrderNodeAttachment* r = mHead; r; r = r->Next())
        position[r] = n++;

    const float q = mOrderedWorld->NodeMinDelta();
    const float maxStep = mOrderedWorld->MaxDelta();
    std::unordered_set<DrawOrderNodeAttachment*> laid;
    size_t i = 0;
    while (i < noted.size())
    {
        // The next run: the noted records of one depth not laid yet.
        const float z0 = noted[i]->Z();
        DrawOrderNodeAttachment* start = nullptr;
        DrawOrderNodeAttachment* end = nullptr;
        for (; i < noted.size() && noted[i]->Z() == z0; ++i)
        {
            DrawOrderNodeAttachment* v = noted[i];
            if (laid.count(v))
                continue;
            if (!start || position[v] < position[start])
                start = v;
            if (!end || position[v] > position[end])
                end = v;
        }
        if (!start)
            continue;
        int count = 0;
        float room = 0.0f;
        for (DrawOrderNodeAttachment* r = start;; r = r->Next())
        {
            ++count;
            room += r->Room();
            if (r == end)
                break;
        }
        const DrawOrderNodeAttachment* previous = start->Prev();
        const float top = previous ? previous->Z() - previous->Room() : 1.0f;
        DrawOrderNodeAttachment* after = end->Next();
        int k = 0;
        while (after)
        {
            k = Steps(top - after->Z() - room, q);
            if (k > 2 * count)
                break;
            ++count;
            room += after->Room();
            after = after->Next();
        }
        if (!after)
            k = Steps(top - room, q);
        if (k > 2 * count)
        {
            const float step = std::min(maxStep, static_cast<float>((k - count) / (count + 1)) * q);
            for (DrawOrderNodeAttachment* r = start; r != after; r = r->Next())
                laid.insert(r);
            Relay(start, after, top - step, step);
            continue;
        }
        // Not enough room below the run: the whole segment is laid out again.
        Relay(mHead, nullptr, 1.0f, WholeStep(n));
        return;
    }
}

void DrawOrderedSegment::Update()
{
    // The first pass to ask after edits lays the depths out, once, while
    // passes asking with it wait; later ones only read.
    mSettling.Settle(
        [this]
        {
            if (!mDirty)
                return;
            tbb::concurrent_vector<NodeAttachment*> requests;
            requests.reserve(kRoomRequestReserve);
            requests.swap(RoomRequests());
            for (NodeAttachment* r : requests)
                if (DrawOrderNodeAttachment* ordered = r ? r->Ordered() : nullptr)
                    mMovedList.Add(ordered);
            Layout();
            Empty(mMovedList);
            DropRemoved(true);
            mDirty = false;
        });
}

Objects::IWorldIterator* DrawOrderedSegment::GetIterator(Objects::ESceneFilter filter)
{
    Update();
    return DrawZDepthSegment::GetIterator(filter);
}

Objects::SBox3 DrawOrderedSegment::WorldBox()
{
    Update();
    return DrawZDepthSegment::WorldBox();
}

Objects::SBox3 DrawOrderedSegment::WorldBox(Devices::ADrawContext& dc, TraversalState& state)
{
    Update();
    return DrawZDepthSegment::WorldBox(dc, state);
}

void DrawOrderedSegment::Reset()
{
    // The records stay on their nodes without a segment: a later add reuses
    // them.
    while (mHead)
        Remove(mHead);
    DropRemoved(false);
    Empty(mMovedList);
    DrawZDepthSegment::Reset();
    mDirty = false;
}

void DrawOrderedSegment::Detach()
{
    while (mHead)
        Remove(mHead);
    DropRemoved(false);
    Empty(mMovedList);
    mDirty = false;
    DrawZDepthSegment::Detach();
    mOrderedWorld = nullptr;
}
} // namespace Graphics
} // namespace Vyx
