/*
 * Gives the style tests a fragment whose answers are set from outside, plus two fixtures that fill
 * an attribute cache with known entries. StyleRun stands for one node visit and supplies the
 * context that a fragment's Run needs; StyledNodeData puts base and stylized entries on an
 * existing node. Lookups have to repeat the LOD and style LOD used when storing, so the fixtures
 * keep those numbers together.
 */
#pragma once

#include <new>

#include "platform/objects/model/ClassIdentity.h"

#include "core/nodes/ARenderNode.h"
#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleFragment.h"
#include "core/style/StyleGraph.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics::Testing
{
// A style fragment that passes items through and counts what it is asked.
class CountingFragment : public StyleFragment
{
public:
    // The name serves as fragment name and as first output ID, so a test can look up results by
    // the name it passed. The default of 0 bits leaves the style LOD as it is.
    explicit CountingFragment(const char16_t* name, bool persistent = true, int bits = 0, unsigned value = 0,
                              bool viewDependent = false)
        : mBits(bits), mValue(value), mViewDependent(viewDependent)
    {
        NameAs(name);
        FirstOutputCacheID(Objects::Intern(name));
        OutputPersistent(persistent);
    }
    // The default copy takes the counter and the switches along with the settings, so a copy of a
    // fragment that has run does not start at 0 processed items.
    CountingFragment(const CountingFragment& other) = default;
    VYX_CLONE_COPY(CountingFragment)

    bool IsViewDependent() override { return mViewDependent; }
    bool ForceRegenerate() override { return mForce; }
    int GetStyleLODbitCount() override { return mBits; }
    unsigned GetStyleLOD(StyleGraphContext&) override { return mValue; }
    // The counter goes up before the check, so refused items count as well. With failAt = n the
    // first n items are added and the next one ends the run with false; a negative value turns
    // refusal off.
    bool ProcessAttribute(StyleGraphContext&, Objects::ARefCounted* item, CacheContainer& out) override
    {
        ++processed;
        if (failAt >= 0 && processed > failAt)
            return false;
        return out.AddAttribute(item);
    }
    // Call it on the downstream fragment: b.Connect(a) feeds a's output cache into b. Each cast
    // has to name the type whose InterfaceID was asked for.
    void Connect(CountingFragment& upstream)
    {
        Devices::FragmentGraph::Connect(
            static_cast<Devices::OutParameter*>(upstream.Output(OutputCacheID())->GetInterface(
                Devices::OutParameter::InterfaceID())),
            static_cast<Devices::InParameter*>(Input(InputCacheID())->GetInterface(Devices::InParameter::InterfaceID())));
    }
    Devices::OutParameter* CacheOut() const { return CacheOutput(); }

    int processed = 0;
    int failAt = -1;
    bool mForce = false;

private:
    int mBits;
    unsigned mValue;
    bool mViewDependent;
};

// A plain counted item to cache.
class Item : public Objects::ARefCounted
{
};

// One node visit: a cache list, a state and the context over them.
struct StyleRun
{
    // List and state are owned by the run, and context only points at them, so a copy of the
    // context must not be used after the run is gone.
    AttributeCache* list = AttributeCache::New();
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    StyleGraphContext context;

    StyleRun()
    {
        context.traversalState = state;
        context.attributeLODList = list;
        // Matches the LOD of 0 used by AddUnstylized and CountOf; with another value a fragment
        // would not find the items.
        context.lod = 0;
    }
    ~StyleRun()
    {
        state->Delete();
        AttributeCache::Destroy(list);
    }
    // Caches an item as the node's unstylized data.
    void AddUnstylized(Objects::ARefCounted* item, bool temporary = false)
    {
        // The item lies under style LOD 1, so a test sets the state to 1 before it runs a
        // fragment.
        list->AddCache(state->InputType(), AttributeLODList::UnstylizedID(), item, 0, temporary, 1);
    }
    int CountOf(Objects::UString* id, unsigned styleLOD)
    {
        CacheContainer c;
        // -1 means that there is no entry, which tests must be able to tell from an entry holding
        // 0 items.
        return list->GetCacheContainer(c, state->InputType(), id, 0, styleLOD) ? c.Count() : -1;
    }
};
// A node's cache with base data (style LOD 1) and the stylized data of one
// fragment of a style graph (style LOD 2), the graph set on the node when
// `styled`.
struct StyledNodeData
{
    // Only a reference, so the node has to outlive this fixture.
    ARenderNode& node;
    Objects::AutoPtr<StyleGraph> graph{new StyleGraph()};
    Objects::AutoPtr<CountingFragment> fragment{new CountingFragment(u"Styled")};

    StyledNodeData(ARenderNode& n, bool styled) : node(n)
    {
        graph->AddGraph(fragment->CacheOut(), false);
        if (styled)
            node.Style(graph.Get());
        // A list the node already has is kept, and its entries with it.
        if (!node.Attributes())
            node.Attributes(AttributeCache::New());
        Objects::AutoPtr<Item> base(new Item()), stylized(new Item());
        node.Attributes()->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(), base.Get(), 15,
                                    false, 1);
        // Stored whether or not the graph is set on the node, so tests can also start from
        // stylized data on a node without a style.
        node.Attributes()->AddCache(AttributeLODList::BaseDataID(), fragment->Name(), stylized.Get(), 15, false, 2);
    }
    // Entries of the base data and of the stylized data (-1: none).
    int Count(Objects::UString* styleID, unsigned styleLOD) const
    {
        CacheContainer c;
        // The list is fetched anew on each call, since the node may have lost it in the meantime;
        // that counts as no entry.
        AttributeCache* list = node.Attributes();
        return list && list->GetCacheContainer(c, AttributeLODList::BaseDataID(), styleID, 15, styleLOD) ? c.Count()
                                                                                                        : -1;
    }
    int Base() const { return Count(AttributeLODList::UnstylizedID(), 1); }
    int Stylized() const { return Count(fragment->Name(), 2); }
};

} // namespace Vyx::Graphics::Testing
