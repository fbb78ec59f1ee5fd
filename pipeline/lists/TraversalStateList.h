#pragma once

#include <tbb/concurrent_vector.h>

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class DrawContextPool;
class TraversalState;

// How Sort orders a traversal-state list.
enum ESortType : unsigned int
{
    eSortNone = 0,
    eSortMaterial = 1,
    eSortDepth = 3,
};

// A reference-counted list of traversal states that agents fill during a pass
// (concurrently) and that is sorted and drawn afterwards. It owns its states
// and gives them back with Delete.
class VYX_GRAPHICS_API TraversalStateList : public Objects::ARefCounted,
                                            public Objects::IClone,
                                            public Objects::NetObjectCountImpl<TraversalStateList>
{
public:
    using KeyFunction = float (*)(TraversalStateList& list, TraversalState* state);

    TraversalStateList();
    // A copy holds clones of the source's states, so that each list owns its
    // own states.
    TraversalStateList(const TraversalStateList& other);
    TraversalStateList& operator=(const TraversalStateList& other);

    VYX_CLASS_IDENTITY(TraversalStateList, u"TraversalStateList", Objects::ARefCounted)
    // A new, empty list.
    VYX_CLONE_NEW(TraversalStateList)
    virtual int CurObjectCount();

    // Safe from any number of threads at once (and nothing else meanwhile).
    void Add(TraversalState* state);
    int Count() const { return static_cast<int>(mStates->size()); }
    TraversalState* operator[](int index) const { return (*mStates)[size_t(index)]; }
    // Gives every state back.
    void Clear();
    // Exchanges the states of the two lists in constant time.
    void SwapStates(TraversalStateList& other);
    Objects::SBox3 WorldBox() const;

    unsigned int SortType() const { return mFlags & 0xF; }
    void SortType(unsigned int type) { mFlags = (mFlags & ~0xFu) | (type & 0xF); }
    bool IsParallelSort() const { return (mFlags & 0x10) != 0; }
    void IsParallelSort(bool on) { mFlags = on ? (mFlags | 0x10) : (mFlags & ~0x10u); }
    vec3<float> SortVector() const { return mSortVector; }
    void SortVector(const vec3<float>& v) { mSortVector = v; }

    // Material order (type 1) or far-to-near depth order along the sort vector
    // (type 3); other types leave the list as it is.
    void Sort();
    // Descending order of the key function's value, computed once per state.
    void Sort(KeyFunction key);

    // Activates and draws every state in order, stopping once the context's
    // abort flag is set.
    void Draw(Devices::ADrawContext& dc) const;
    // Draws on the pool's per-thread contexts, one state per task.
    void ParallelDraw(DrawContextPool& pool) const;

    // The material-order comparison: by item count, then effect key, then the
    // instance's sort value, then texture level of detail.
    static bool MaterialLess(TraversalState* a, TraversalState* b);

protected:
    ~TraversalStateList() override;

private:
    using States = tbb::concurrent_vector<TraversalState*>;
    void SortByKeys(KeyFunction key, TraversalStateList* list);

    unsigned int mFlags = 0;
    States* mStates;
    vec3<float> mSortVector{0.0f, 0.0f, 0.0f};

    VYX_NET_OBJECT_COUNT(TraversalStateList);
};

// Draws the items of one state on a context (the state is activated first).
VYX_GRAPHICS_API void DrawStateItems(Devices::ADrawContext& dc, TraversalState* state);
} // namespace Graphics
} // namespace Vyx
