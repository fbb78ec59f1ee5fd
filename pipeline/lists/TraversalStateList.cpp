/*
 * Collects owned state pointers, orders them and draws them. The pointers live in a heap-allocated
 * concurrent vector, so several threads can fill it and two lists can trade contents by exchanging
 * one pointer. Sorting computes a key per state, sorts pairs of key and pointer, then writes the
 * pointers back. Serial and parallel drawing both end in DrawStateItems. Filling must be finished
 * before sorting, clearing, swapping or drawing begins.
 */
#include "pipeline/lists/TraversalStateList.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include "core/states/TraversalState.h"
#include "pipeline/agents/MaterialKeys.h"
#include "pipeline/traversal/DrawContextPool.h"

namespace Vyx
{
namespace Graphics
{
TraversalStateList::TraversalStateList() : mStates(new States()) {}

// Null entries and failed clones are left out, so the copy can be shorter than its source: three
// entries with one null give two. The reference count starts afresh.
TraversalStateList::TraversalStateList(const TraversalStateList& other)
    : ARefCounted(), IClone(), NetObjectCountImpl<TraversalStateList>(other), mFlags(other.mFlags),
      mStates(new States()), mSortVector(other.mSortVector)
{
    for (TraversalState* state : *other.mStates)
        if (state)
            if (Objects::IClone* copy = state->Clone())
                mStates->push_back(static_cast<TraversalState*>(copy));
}

TraversalStateList& TraversalStateList::operator=(const TraversalStateList& other)
{
    // Without this test, Clear would destroy the very states about to be cloned.
    if (&other == this)
        return *this;
    Clear();
    mFlags = other.mFlags;
    mSortVector = other.mSortVector;
    for (TraversalState* state : *other.mStates)
        if (state)
            if (Objects::IClone* copy = state->Clone())
                mStates->push_back(static_cast<TraversalState*>(copy));
    return *this;
}

TraversalStateList::~TraversalStateList()
{
    // The vector holds raw pointers, so deleting it alone would not give the states back.
    Clear();
    delete mStates;
}

int TraversalStateList::CurObjectCount()
{
    return NetObjectCount();
}

void TraversalStateList::Add(TraversalState* state)
{
    mStates->push_back(state);
}

void TraversalStateList::Clear()
{
    for (TraversalState* state : *mStates)
        if (state)
            state->Delete();
    mStates->clear();
}

void TraversalStateList::SwapStates(TraversalStateList& other)
{
    if (other.mStates == mStates)
        return;
    // Flags and sort vector stay with their list; the states and their ownership move.
    std::swap(mStates, other.mStates);
}

Objects::SBox3 TraversalStateList::WorldBox() const
{
    Objects::SBox3 box;
    for (TraversalState* state : *mStates)
        if (state)
            box.IncludeBox(state->CurrentBox());
    return box;
}

namespace
{
// The material key of a state, compared lexicographically so that the order
// is a strict weak ordering. States without items, or whose first item has
// no instance, come first.
struct MaterialKey
{
    int items;
    uint64_t effect;
    uint32_t sortValue;
    int textureLOD;

    explicit MaterialKey(TraversalState* s)
    {
        Devices::ListOfRenderables& list = s->RenderItems();
        items = list.Count();
        // The first item alone stands for the state's material.
        Devices::EffectInstance* instance = items > 0 ? DrawInstanceOf(list[0]) : nullptr;
        effect = EffectKeyOf(instance);
        sortValue = instance ? InstanceSortValueOf(instance) : 0;
        textureLOD = s->TextureLOD();
    }
    bool operator<(const MaterialKey& o) const
    {
        // The item count decides first: a state with 1 item and effect key 9 precedes one with 2
        // items and effect key 3.
        return std::tie(items, effect, sortValue, textureLOD) <
               std::tie(o.items, o.effect, o.sortValue, o.textureLOD);
    }
};

struct KeyedState
{
    float key;
    TraversalState* state;
};

struct MaterialKeyedState
{
    MaterialKey key;
    TraversalState* state;
};

// Projects the box centre onto v as a dot product. With v (0, 0, 1), centres at z 10 and z 4 give
// keys 10 and 4, and the descending sort puts 10 first. A zero vector gives finite centres equal
// keys.
float DepthKey(const vec3<float>& v, TraversalState* state)
{
    const vec3<double> c = state->CurrentBox().Center();
    const float x = float(double(v.x) * c.x);
    const float y = float(double(v.y) * c.y);
    const float z = float(double(v.z) * c.z);
    return (x + y) + z;
}
} // namespace

bool TraversalStateList::MaterialLess(TraversalState* a, TraversalState* b)
{
    return MaterialKey(a) < MaterialKey(b);
}

void TraversalStateList::Sort()
{
    const size_t n = mStates->size();
    if (n < 2)
        return;
    const unsigned int type = SortType();
    if (type == eSortMaterial)
    {
        // Keys are computed once per state and the compact pairs sorted.
        std::vector<MaterialKeyedState> keyed;
        keyed.reserve(n);
        for (TraversalState* s : *mStates)
            keyed.push_back({MaterialKey(s), s});
        auto less = [](const MaterialKeyedState& a, const MaterialKeyedState& b) { return a.key < b.key; };
        // Neither sort is stable, so states with equal keys may change places.
        if (IsParallelSort())
            tbb::parallel_sort(keyed.begin(), keyed.end(), less);
        else
            std::sort(keyed.begin(), keyed.end(), less);
        for (size_t i = 0; i < n; ++i)
            (*mStates)[i] = keyed[i].state;
    }
    else if (type == eSortDepth)
        SortByKeys(nullptr, this);
}

void TraversalStateList::Sort(KeyFunction key)
{
    if (mStates->size() < 2 || !key)
        return;
    SortByKeys(key, this);
}

void TraversalStateList::SortByKeys(KeyFunction key, TraversalStateList* list)
{
    const size_t n = mStates->size();
    std::vector<KeyedState> keyed;
    keyed.reserve(n);
    for (TraversalState* s : *mStates)
        keyed.push_back({key ? key(*list, s) : DepthKey(mSortVector, s), s});
    // Descending keys; a NaN key counts as the smallest so the order stays
    // strict.
    auto greater = [](const KeyedState& a, const KeyedState& b)
    {
        const bool an = a.key != a.key, bn = b.key != b.key;
        // Keys 3, NaN, 7 come out as 7, 3, NaN, and two NaN keys count as equal. A plain
        // greater-than would make NaN equivalent to both 3 and 7, which breaks the ordering the
        // sorts need.
        if (an || bn)
            return !an && bn;
        return a.key > b.key;
    };
    if (IsParallelSort())
        tbb::parallel_sort(keyed.begin(), keyed.end(), greater);
    else
        std::sort(keyed.begin(), keyed.end(), greater);
    for (size_t i = 0; i < n; ++i)
        (*mStates)[i] = keyed[i].state;
}

void DrawStateItems(Devices::ADrawContext& dc, TraversalState* state)
{
    state->Activate(dc);
    Devices::ListOfRenderables& items = state->RenderItems();
    const int count = items.Count();
    for (int i = 0; i < count; ++i)
    {
        Devices::IRenderItem* item = items[i];
        if (!item)
            continue;
        // The index counts null items too, so it still matches the position in RenderItems.
        state->ActivateItem(dc, i);
        item->Draw(dc, false);
    }
}

void TraversalStateList::Draw(Devices::ADrawContext& dc) const
{
    const size_t n = mStates->size();
    for (size_t i = 0; i < n; ++i)
    {
        // Tested between states, so a state that has begun drawing is completed.
        if (dc.GetIsAborted())
            break;
        if (TraversalState* s = (*mStates)[i])
            DrawStateItems(dc, s);
    }
}

void TraversalStateList::ParallelDraw(DrawContextPool& pool) const
{
    if (!pool.SupportsContexts())
    {
        if (Devices::ADrawContext* dc = pool.Acquire())
            Draw(*dc);
        return;
    }
    const size_t n = mStates->size();
    if (n == 0)
        return;
    States* states = mStates;
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, n, 1),
        [states, &pool](const tbb::blocked_range<size_t>& r)
        {
            // A grain size of 1 allows splitting down to single states, but the auto partitioner
            // may hand over longer ranges. Ranges run in no fixed order, so list order is not kept
            // here.
            for (size_t i = r.begin(); i != r.end(); ++i)
            {
                Devices::ADrawContext* dc = pool.Acquire();
                if (dc && (*states)[i])
                    DrawStateItems(*dc, (*states)[i]);
            }
        },
        tbb::auto_partitioner());
}
} // namespace Graphics
} // namespace Vyx
