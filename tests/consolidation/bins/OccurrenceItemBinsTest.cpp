/*
 * Checks how OccurrenceItemBins splits bins into a bundle list and an unbundle list, and how it
 * finds, orders, updates, merges and flushes them, along with the two iterators that walk them.
 * The bins are FixtureBin objects whose public fields set their answers and whose counters show
 * which calls arrived. BundleDevice grants or refuses bundles and counts the live ones, while
 * CountedItem shows whether a flush really drew an item or left it to a recorded bundle. The test
 * class keeps references to bins and effects, so the raw pointers used in the tests stay valid
 * after a collection drops them.
 */
#include "tests/consolidation/ConsolidationTestSupport.h"

#include "consolidation/bins/OccurrenceItemBinIterator.h"
#include "consolidation/bins/OccurrenceItemBins.h"
#include "consolidation/bins/UnbundleItemIterator.h"
#include "consolidation/members/ConsolidatedNode.h"
#include "core/style/StyleGraph.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Effect.h"

#include <algorithm>
#include <memory>

namespace ConsolidationTests
{
namespace
{
// Walks a fixture bin: its unconsolidated items, then its merged nodes.
class ListIterator : public Objects::IWorldIterator
{
public:
    // The lists are held by reference, so the iterator sees later changes to them and must not
    // outlive the bin that made it.
    ListIterator(UnorderedListOfNodes& first, UnorderedListOfNodes& second) : mFirst(first), mSecond(second)
    {
    }
    // The position is ignored, as the order is that of the lists.
    void MoveFirst(vec3<float>) override { mIndex = 0; }
    Objects::ISpatialNode* MoveNext() override
    {
        // One index runs over both lists. With two items in the first and one in the second, index
        // 2 gives the second list's item 0 and index 3 gives null. Further calls keep giving null
        // until MoveFirst resets the index.
        const int i = mIndex++;
        if (i < mFirst.Count())
            return mFirst[i];
        if (i - mFirst.Count() < mSecond.Count())
            return mSecond[i - mFirst.Count()];
        return nullptr;
    }
    // The iterator is created with new in GetIterator, and whoever receives it ends its life
    // through this call.
    void Delete() override { delete this; }

private:
    UnorderedListOfNodes& mFirst;
    UnorderedListOfNodes& mSecond;
    int mIndex = 0;
};

// A bin of fixed content that records what it is asked.
class FixtureBin : public AOccurrenceItemBin
{
public:
    // Takes ownership of the key, which may be null; one of the ordering tests relies on a bin
    // without a key.
    explicit FixtureBin(BaseBucketKey* key) : mKey(key) {}
    void AddUnconsolidatedItem(ARenderNode* node) override
    {
        // Adding an item clears the sorted flag, which gives the next sort something to do.
        mItems.Add(node);
        mSorted = false;
    }
    void RemoveUnconsolidatedItem(ARenderNode* node) override { mItems.Remove(node); }
    UnorderedListOfNodes& UnconsolidatedItems() override { return mItems; }
    Objects::IWorldIterator* GetIterator(const Devices::ADrawContext&, bool) override
    {
        // The caller owns the new iterator. The context and the flag have no influence on what it
        // yields.
        return new ListIterator(mItems, mMerged);
    }
    void Remove(ARenderNode* node) override { mItems.Remove(node); }
    bool Consolidate(Devices::ADrawContext&, Devices::VertexBufferBuilder&,
                     Devices::IndexBufferBuilder&) override
    {
        // No merging takes place; the call is just counted and the preset answer returned.
        ++consolidated;
        return consolidateAnswer;
    }
    // The bin owns the new key, and the key it held before is deleted.
    void Key(BaseBucketKey* key) override { mKey.reset(key); }
    BaseBucketKey* Key() override { return mKey.get(); }
    const UnorderedListOfNodes* Consolidations() override { return &mMerged; }
    bool UpdateConsolidation() override
    {
        ++updated;
        return updateAnswer;
    }
    // Answers the preset field and does not look at the lists, so a test can have a bin dropped
    // whatever it holds. MakeEmpty leaves this field alone.
    bool IsEmpty() override { return empty; }
    void MakeEmpty() override
    {
        ++madeEmpty;
        mItems.Clear();
        mMerged.Clear();
    }
    uint64_t SizeofConsolidatedItems(Devices::EMemoryScope) override { return size; }
    void IsSorted(bool on) override { mSorted = on; }
    bool IsSorted() override { return mSorted; }
    bool GetConsolidationUpdationFlag() override { return updationFlag; }
    void ResetConsolidationUpdationFlag() override { updationFlag = false; }

    UnorderedListOfNodes& Merged() { return mMerged; }

    int consolidated = 0, updated = 0, madeEmpty = 0;
    bool consolidateAnswer = false, updateAnswer = false, empty = false, updationFlag = false;
    uint64_t size = 0;

private:
    std::unique_ptr<BaseBucketKey> mKey;
    UnorderedListOfNodes mItems;
    UnorderedListOfNodes mMerged;
    // A new bin has no items and so counts as sorted until the first one is added.
    bool mSorted = true;
};

// A render item that counts its draws.
class CountedItem : public Devices::RenderItem
{
public:
    CountedItem(Devices::EffectInstance* e, Devices::IRenderGeom* g) : RenderItem(e, g) {}
    // Does not call the base class, so the draw goes no further than the counter.
    void Draw(Devices::ADrawContext&, bool) override { ++draws; }
    int draws = 0;
};

// A device that counts the bundles it is asked for and may agree.
class BundleDevice : public Devices::RecordingDevice
{
public:
    // The request is counted before the answer is chosen, so refused requests show up in asked
    // too. A bundle is created just when the slot is empty; on a later flush the one already there
    // is kept, and bundlesAlive does not grow.
    bool BeginBundle(Objects::IDelete** slot, int, int) override
    {
        ++asked;
        if (!agree)
            return false;
        if (!*slot)
            *slot = new Bundle(bundlesAlive);
        return true;
    }
    void EndBundle(Objects::IDelete**) override { ++closed; }
    // Tracks its own lifetime in the device's bundlesAlive counter, which lets a test see when a
    // recorded bundle is discarded. It keeps a reference to that counter, so the device has to
    // outlive its bundles.
    struct Bundle : Objects::IDelete
    {
        explicit Bundle(int& alive) : mAlive(alive) { ++mAlive; }
        ~Bundle() override { --mAlive; }
        void Delete() override { delete this; }
        int& mAlive;
    };
    bool agree = false;
    int asked = 0, closed = 0, bundlesAlive = 0;
};

// An effect instance that answers a class id of the effect kinds that keep a
// bin out of bundles, or that draws its items as instances.
class KindInstance : public Devices::EffectInstance
{
public:
    // The kind is interned so that GetInterface can compare ids by pointer. A null kind leaves the
    // instance without a special class id, and instanced then decides whether it offers itself for
    // instancing.
    KindInstance(Devices::ARenderEffect* effect, const char16_t* kind, bool instanced = false)
        : EffectInstance(effect), mKind(kind ? Objects::Intern(kind) : nullptr), mInstanced(instanced)
    {
    }
    void* GetInterface(Objects::UString* id) override
    {
        return id == mKind ? this : EffectInstance::GetInterface(id);
    }
    EffectInstance* InstancedEffectInst() const override
    {
        // The method is const but returns a mutable pointer, hence the cast. A non-null answer is
        // what marks the effect as drawn with instancing.
        return mInstanced ? const_cast<KindInstance*>(this) : nullptr;
    }

private:
    Objects::UString* mKind;
    bool mInstanced;
};

} // namespace

class OccurrenceItemBinsTest : public ConsolidationTest
{
public:
    void TearDown() override
    {
        // Gives back the references taken by Held, before the base class tears down.
        for (Devices::EffectInstance* e : effects)
            e->ReleaseRef();
        effects.clear();
        ConsolidationTest::TearDown();
    }
    // A key of an item drawn with the effect (none for null).
    BaseBucketKey* KeyOf(Devices::EffectInstance* effect, ARenderNode* node = nullptr,
                         Objects::EPrimitiveType type = Objects::EPRIMITIVE_TRIANGLELIST)
    {
        return KeyOf(effect, Mesh(type, 1), node);
    }
    BaseBucketKey* KeyOf(Devices::EffectInstance* effect, Devices::IRenderGeom* geometry, ARenderNode* node)
    {
        // The item exists just to generate the key and is released on return. The new key belongs
        // to the caller, which here hands it to a FixtureBin.
        AutoPtr<Devices::IRenderItem> item = new Devices::RenderItem(effect, geometry);
        BaseBucketKey prototype;
        return prototype.GenerateKey(node, item.Get());
    }
    // One triangle of vertices of the format.
    static Devices::SimpleMesh* FormatMesh(int formatFlags)
    {
        // The tests use this mesh for its vertex format, not its shape: the three points (0,0,0),
        // (1,0,0) and (2,0,0) lie on one line. There is no index buffer.
        Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(formatFlags));
        for (int v = 0; v < 3; ++v)
            vb.AddPosition(static_cast<float>(v), 0.0f, 0.0f);
        return new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), nullptr);
    }
    FixtureBin* BinOf(Devices::EffectInstance* effect)
    {
        auto* bin = new FixtureBin(KeyOf(effect));
        // The reference kept here holds the bin alive until the test object is destroyed, and
        // accounts for one of the counts that the reference count checks expect.
        held.push_back(bin);
        return bin;
    }
    // Takes a reference that TearDown releases, so an effect made inside a case table lives
    // through the whole test.
    Devices::EffectInstance* Held(Devices::EffectInstance* e)
    {
        e->AddRef();
        effects.push_back(e);
        return e;
    }
    std::vector<AutoPtr<FixtureBin>> held;
    std::vector<Devices::EffectInstance*> effects;
};

TEST_F(OccurrenceItemBinsTest, OnlyPlainEffectsWithoutStyleOrInstancingMakeBundleBins)
{
    Devices::SolidEffectInstance* solid = Solid(1, 0, 0);
    Devices::ARenderEffect* effect = solid->Effect();
    GeometryNode* styled = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), solid);
    styled->Style(Objects::MakeShared<StyleGraph>().Get());
    GeometryNode* shared = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), solid);
    // The flag goes together with an effect that offers an instanced version; the last case uses
    // both to get a key for instancing.
    shared->SetFlags(ItemFlag::SharedVertexBuffers, true);

    struct Case
    {
        const char* name;
        BaseBucketKey* key;
        bool bundle;
    };
    // The layered and LOD cases wrap the same effect as the plain case and differ from it in the
    // class id they answer to, so that id alone must keep them out of the bundle list.
    const Case cases[] = {
        {"plain effect", KeyOf(solid), true},
        {"no effect", KeyOf(nullptr), false},
        {"layered effect", KeyOf(Held(new KindInstance(effect, u"LayeredEffectInstance"))), false},
        {"LOD effect", KeyOf(Held(new KindInstance(effect, u"LODEffectInstance"))), false},
        {"style graph", KeyOf(solid, styled), false},
        {"instancing key", KeyOf(Held(new KindInstance(effect, nullptr, true)), shared), false},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.key, nullptr) << c.name;
        EXPECT_EQ(OccurrenceItemBins::IsBundleBin(*c.key), c.bundle) << c.name;
        OccurrenceItemBins bins;
        // The bin takes over the case's key. The key can still be read below because the bin lives
        // until the end of this pass.
        AutoPtr<FixtureBin> bin = new FixtureBin(c.key);
        bins.Add(bin.Get());
        EXPECT_EQ(bins.BundleBinCount(), c.bundle ? 1 : 0) << c.name;
        EXPECT_EQ(bins.UnbundleBinCount(), c.bundle ? 0 : 1) << c.name;
        // The probe is a separate object with equal content, so Find has to match keys by value
        // and not by address.
        std::unique_ptr<BaseBucketKey> probe(c.key->NewKey());
        *probe = *c.key;
        EXPECT_EQ(bins.Find(*probe), bin.Get()) << c.name << ": found in the list of its kind";
    }
}

TEST_F(OccurrenceItemBinsTest, IndexingRunsThroughBundleBinsIntoUnbundleBins)
{
    OccurrenceItemBins bins;
    FixtureBin* b0 = BinOf(Solid(1, 0, 0));
    FixtureBin* b1 = BinOf(Solid(0, 1, 0));
    FixtureBin* u0 = BinOf(nullptr);
    // The unbundle bin is added between the two bundle bins, which makes the order of adding (b0,
    // u0, b1) differ from the order of indexing (b0, b1, u0).
    bins.Add(b0);
    bins.Add(u0);
    bins.Add(b1);
    ASSERT_EQ(bins.Count(), 3);
    EXPECT_EQ(bins[0], b0);
    EXPECT_EQ(bins[1], b1);
    EXPECT_EQ(bins[2], u0) << "the index equal to the bundle count is the first unbundle bin";
    // One reference comes from the test's held list and one from the collection. Clearing the
    // collection gives back the second, leaving 1.
    EXPECT_EQ(b0->RefCount(), 2) << "the bins hold a reference";
    bins.Clear();
    EXPECT_EQ(bins.Count(), 0);
    EXPECT_EQ(b0->RefCount(), 1);
}

TEST_F(OccurrenceItemBinsTest, BinOrderIsAStrictWeakOrder)
{
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    Devices::SolidEffectInstance* blue = Solid(0, 0, 1);
    // The set mixes bins with and without an effect, two different effects, three primitive types,
    // several vertex formats and a bin with no key at all, so that the comparison has to decide on
    // different parts of the key.
    std::vector<AOccurrenceItemBin*> bins = {
        BinOf(nullptr),
        BinOf(red),
        BinOf(blue),
        new FixtureBin(KeyOf(red, nullptr, Objects::EPRIMITIVE_LINELIST)),
        new FixtureBin(KeyOf(nullptr, nullptr, Objects::EPRIMITIVE_POINTLIST)),
        new FixtureBin(nullptr),
        new FixtureBin(KeyOf(red, FormatMesh(Devices::eVFPosition | Devices::eVFNormal), nullptr)),
        new FixtureBin(KeyOf(red, FormatMesh(Devices::eVFPosition | Devices::eVFColor), nullptr)),
        new FixtureBin(KeyOf(nullptr, FormatMesh(Devices::eVFPosition | Devices::eVFColor), nullptr)),
    };
    // The first three bins came from BinOf and are already held. Those from index 3 on were made
    // with new and still need an owner.
    for (size_t i = 3; i < bins.size(); ++i)
        held.push_back(static_cast<FixtureBin*>(bins[i]));
    for (AOccurrenceItemBin* a : bins)
    {
        EXPECT_EQ(OccurrenceItemBins::CompareBins(a, a), 0);
        for (AOccurrenceItemBin* b : bins)
        {
            const int ab = OccurrenceItemBins::CompareBins(a, b);
            const int ba = OccurrenceItemBins::CompareBins(b, a);
            // Just the signs are compared, so results such as -1 one way and 3 the other are fine.
            EXPECT_EQ(ab<0, ba> 0) << "antisymmetric";
            EXPECT_EQ(ab == 0, ba == 0);
            for (AOccurrenceItemBin* c : bins)
            {
                // All 729 triples of the nine bins are tried. Where a comes before b and b before
                // c, a must come before c; other triples pass without a demand.
                const bool chain = ab < 0 && OccurrenceItemBins::CompareBins(b, c) < 0;
                EXPECT_TRUE(!chain || OccurrenceItemBins::CompareBins(a, c) < 0) << "transitive";
            }
        }
    }
    EXPECT_LT(OccurrenceItemBins::CompareBins(bins[0], bins[1]), 0) << "a bin without effect orders first";
    EXPECT_GT(OccurrenceItemBins::CompareBins(bins[1], bins[0]), 0);
}

TEST_F(OccurrenceItemBinsTest, SortingGroupsBinsOfOneEffectAndKeepsSortedListsAlone)
{
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    // Unbundle bins (no key effect) of items sorted by effect.
    OccurrenceItemBins bins;
    FixtureBin* u0 = BinOf(nullptr);
    FixtureBin* u1 = BinOf(nullptr);
    // This bin has no key at all, while u0 and u1 have keys without an effect. It is added last
    // and must end up first.
    FixtureBin* u2 = new FixtureBin(nullptr);
    held.push_back(u2);
    for (FixtureBin* b : {u0, u1, u2})
        bins.Add(b);
    // An unbundle bin's items: two drawn with red's effect and one without.
    GeometryNode* a = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), nullptr);
    GeometryNode* b = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), red);
    GeometryNode* c = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), Solid(0, 1, 0));
    // The item without an effect goes in first, so sorting has to move it from index 0 to index 2
    // for the check to pass.
    u0->AddUnconsolidatedItem(a);
    u0->AddUnconsolidatedItem(b);
    u0->AddUnconsolidatedItem(c);
    ASSERT_FALSE(u0->IsSorted());
    bins.Sort(false);
    EXPECT_TRUE(u0->IsSorted());
    EXPECT_EQ(u0->UnconsolidatedItems()[2], a) << "an item without effect sorts last";
    // Every bin has an equal place: the null-key bin first of all.
    EXPECT_EQ(bins.UnbundleBins()[0], u2);

    // Bundle bins: two of them are left alone unless forced.
    OccurrenceItemBins bundles;
    FixtureBin* r = BinOf(red);
    FixtureBin* n = new FixtureBin(KeyOf(red, nullptr, Objects::EPRIMITIVE_POINTLIST));
    held.push_back(n);
    bundles.Add(r);
    bundles.Add(n);
    ASSERT_EQ(bundles.BundleBinCount(), 2);
    // Both bins use the same effect, so the rest of their keys decides. The test does not assume
    // which primitive type comes first but asks CompareBins and expects the forced sort to agree.
    const bool pointsFirst = OccurrenceItemBins::CompareBins(n, r) < 0;
    bundles.Sort(false);
    EXPECT_EQ(bundles.BundleBins()[0], r) << "two bundle bins are not sorted unless forced";
    bundles.Sort(true);
    EXPECT_EQ(bundles.BundleBins()[0], pointsFirst ? n : r);
}

TEST_F(OccurrenceItemBinsTest, AnItemBinWithItsOwnEffectKeepsItsItemOrder)
{
    // The bin's key has an effect, so Sort must leave both the item order and the sorted flag
    // alone. The same three items in a bin without a key effect are sorted, and a, which has no
    // effect, moves from first to last.
    FixtureBin* bin = BinOf(Solid(1, 0, 0));
    GeometryNode* a = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), nullptr);
    GeometryNode* b = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), Solid(0, 1, 0));
    GeometryNode* c = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), Solid(0, 0, 1));
    for (GeometryNode* n : {a, b, c})
        bin->AddUnconsolidatedItem(n);
    bin->Sort();
    EXPECT_EQ(bin->UnconsolidatedItems()[0], a);
    EXPECT_FALSE(bin->IsSorted()) << "a bin whose key has an effect is not sorted";

    FixtureBin* plain = BinOf(nullptr);
    for (GeometryNode* n : {a, b, c})
        plain->AddUnconsolidatedItem(n);
    plain->Sort();
    EXPECT_TRUE(plain->IsSorted());
    EXPECT_EQ(plain->UnconsolidatedItems()[2], a);
}

TEST_F(OccurrenceItemBinsTest, UpdatingDropsEmptyBinsAndAChangeDiscardsTheBundle)
{
    BundleDevice bundleDevice;
    // The device is a local object with a reference count. The test holds a reference of its own
    // while the context uses the device, and sets the count back to 0 by hand at the end.
    bundleDevice.AddRef();
    bundleDevice.agree = true;
    AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&bundleDevice);
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    OccurrenceItemBins bins;
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    FixtureBin* full = BinOf(red);
    FixtureBin* gone = BinOf(Solid(0, 1, 0));
    FixtureBin* unbundled = BinOf(nullptr);
    // Twenty merged nodes are enough for the flush to ask the device for a bundle; with 19 it
    // would draw them directly.
    for (int i = 0; i < 20; ++i)
    {
        AutoPtr<ConsolidatedNode> merged = new ConsolidatedNode(nullptr);
        merged->RenderItem(new CountedItem(red, Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1)));
        full->Merged().Add(merged.Get());
    }
    bins.Add(full);
    bins.Add(gone);
    bins.Add(unbundled);

    // Receives an iterator over what the flush did not draw. The caller owns it and ends it with
    // Delete.
    Objects::IWorldIterator* rest = nullptr;
    EXPECT_TRUE(bins.FlushBundleItems(*dc, *state, &rest));
    EXPECT_EQ(bundleDevice.bundlesAlive, 1);
    ASSERT_NE(rest, nullptr) << "an unbundle bin is left to draw";
    rest->Delete();

    // One bin of each list reports itself empty, so the update takes the bundle bins from 2 to 1
    // and the unbundle bins from 1 to 0.
    gone->empty = true;
    unbundled->empty = true;
    bins.UpdateConsolidation();
    EXPECT_EQ(bins.BundleBinCount(), 1);
    EXPECT_EQ(bins.UnbundleBinCount(), 0);
    EXPECT_EQ(bundleDevice.bundlesAlive, 0) << "dropping a bundle bin discards the recorded bundle";

    EXPECT_TRUE(bins.FlushBundleItems(*dc, *state, &rest));
    EXPECT_EQ(bundleDevice.bundlesAlive, 1);
    // The bin stays in the list this time; its answer that it changed is enough to discard the
    // bundle recorded by the flush just before.
    full->updateAnswer = true;
    bins.UpdateConsolidation();
    EXPECT_EQ(bundleDevice.bundlesAlive, 0) << "a bundle bin that changed discards the bundle";
    full->updateAnswer = false;

    EXPECT_TRUE(bins.FlushBundleItems(*dc, *state, &rest));
    // The copy refers to the same remaining bin but starts without a bundle, and would have to
    // record its own.
    OccurrenceItemBins copy(bins);
    EXPECT_FALSE(copy.HasBundle()) << "a copy does not share the recorded bundle";
    EXPECT_EQ(copy.Count(), 1);
    // Reaches into the bins as well as dropping them: full is told to empty itself once, the list
    // ends up empty and the bundle is discarded.
    bins.MakeEmpty();
    EXPECT_EQ(full->madeEmpty, 1);
    EXPECT_EQ(bins.Count(), 0);
    EXPECT_EQ(bundleDevice.bundlesAlive, 0);
    state->Delete();
    // The context was built on the device, so it is let go before the device's count is reset.
    dc = nullptr;
    bundleDevice.RefCount(0);
}

TEST_F(OccurrenceItemBinsTest, FlushingBundlesFromTwentyItemsAndDrawingFewerDirectly)
{
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    // asked is the number of requests expected from one flush; after the second flush the device
    // must have seen twice as many.
    struct Case
    {
        int items;
        bool agree;
        int asked;
        bool bundle;
    };
    // With 20 items and a willing device, the first flush records each item once and the second
    // replays them, so draws stays at 1. If the device refuses, the items are drawn directly and
    // draws goes from 1 to 2, though the device is asked each time. With 19 items it is not asked
    // at all, and with 0 there is nothing to do.
    const Case cases[] = {
        {19, true, 0, false}, {20, true, 1, true}, {20, false, 1, false}, {0, true, 0, false}};
    for (const Case& c : cases)
    {
        BundleDevice bundleDevice;
        bundleDevice.AddRef();
        bundleDevice.agree = c.agree;
        AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&bundleDevice);
        TraversalState* state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        {
            // The inner scope ends the bins before the state, the context and the device are let
            // go, and with them any recorded bundle that still points at the device's counter.
            OccurrenceItemBins bins;
            FixtureBin* bin = BinOf(red);
            std::vector<CountedItem*> items;
            for (int i = 0; i < c.items; ++i)
            {
                AutoPtr<ConsolidatedNode> merged = new ConsolidatedNode(nullptr);
                auto* item = new CountedItem(red, Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1));
                merged->RenderItem(item);
                // A plain pointer is enough here: the merged node keeps the item, the bin keeps
                // the node, and the test's held list keeps the bin.
                items.push_back(item);
                bin->Merged().Add(merged.Get());
            }
            bins.Add(bin);
            Objects::IWorldIterator* rest = nullptr;
            EXPECT_EQ(bins.FlushBundleItems(*dc, *state, &rest), c.bundle) << c.items;
            EXPECT_EQ(bundleDevice.asked, c.asked) << c.items;
            EXPECT_EQ(bundleDevice.closed, c.bundle ? 1 : 0);
            for (CountedItem* item : items)
                EXPECT_EQ(item->draws, 1) << c.items << " items: each is drawn (or recorded) once";
            // The flush gathers items in the state's own list, so it has to leave that list empty
            // for the next user of the state.
            EXPECT_EQ(state->RenderItems().Count(), 0) << "the collected items are handed back";
            EXPECT_EQ(rest, nullptr) << "nothing is left to draw one by one";
            // Unchanged bins flush again: a recorded bundle is replayed by the
            // device, anything else drawn once more.
            EXPECT_EQ(bins.FlushBundleItems(*dc, *state, &rest), c.bundle) << c.items;
            for (CountedItem* item : items)
                EXPECT_EQ(item->draws, c.bundle ? 1 : 2) << c.items << " items on the second flush";
            EXPECT_EQ(bundleDevice.asked, 2 * c.asked);
            bins.Clear();
        }
        state->Delete();
        dc = nullptr;
        bundleDevice.RefCount(0);
    }
}

TEST_F(OccurrenceItemBinsTest, ConsolidatingReachesEveryBinWithOrWithoutMultiDraw)
{
    AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
    Devices::VertexBufferBuilder vb;
    Devices::IndexBufferBuilder ib;
    for (bool multiDraw : {false, true})
    {
        OccurrenceItemBins bins;
        // The setting is made before any bin is added, and the first Consolidate call then does
        // the grouping.
        bins.EnableMultiDraw(multiDraw);
        FixtureBin* b0 = BinOf(Solid(1, 0, 0));
        FixtureBin* b1 = BinOf(Solid(0, 1, 0));
        FixtureBin* u0 = BinOf(nullptr);
        for (FixtureBin* b : {b0, b1, u0})
        {
            bins.Add(b);
            b->size = 5;
        }
        // Three bins of size 5 give 15, so both lists are counted.
        EXPECT_EQ(bins.SizeofConsolidatedItems(Devices::eMemoryScopeSystem), 15u);
        bins.Consolidate(*dc, vb, ib);
        for (FixtureBin* b : {b0, b1, u0})
            EXPECT_EQ(b->consolidated, 1) << "multi-draw " << multiDraw;
        // With multi-draw the two bundle bins change lists, so the counts are 2 here and 0 in the
        // bundle list; without it they are 0 and 2.
        EXPECT_EQ(bins.UnMultiDrawBinCount(), multiDraw ? 2 : 0)
            << "with multi-draw the bundle bins are grouped out of the bundle list";
        EXPECT_EQ(bins.BundleBinCount(), multiDraw ? 0 : 2);
        // By now the bundle bins may sit in the other list, so a second call shows that bins there
        // are still reached.
        bins.Consolidate(*dc, vb, ib);
        EXPECT_EQ(b0->consolidated, 2) << "a grouped bin is still consolidated";
    }
}

TEST_F(OccurrenceItemBinsTest, UnbundleIteratorSkipsBundleItemsUnlessSomeAreLeft)
{
    AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
    OccurrenceItemBins bins;
    FixtureBin* bundle = BinOf(Solid(1, 0, 0));
    FixtureBin* unbundle = BinOf(nullptr);
    GeometryNode* waiting = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), nullptr);
    GeometryNode* single = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), nullptr);
    AutoPtr<ConsolidatedNode> merged = new ConsolidatedNode(nullptr);
    bundle->AddUnconsolidatedItem(waiting);
    // The same merged node is put in both bins. The length of a walk then tells whether the bundle
    // bin's copy was yielded as well.
    bundle->Merged().Add(merged.Get());
    unbundle->AddUnconsolidatedItem(single);
    unbundle->Merged().Add(merged.Get());
    bins.Add(bundle);
    bins.Add(unbundle);

    auto walk = [&](bool left)
    {
        std::vector<Objects::ISpatialNode*> out;
        UnbundleItemIterator* it = new UnbundleItemIterator(bins, *dc, left);
        // Each walk is made twice with the same iterator and the first result thrown away, so the
        // checks see what MoveFirst yields after a complete pass.
        for (int pass = 0; pass < 2; ++pass)
        {
            out.clear();
            it->MoveFirst({0, 0, 0});
            while (Objects::ISpatialNode* n = it->MoveNext())
                out.push_back(n);
        }
        it->Delete();
        return out;
    };
    // With false the bundle bin is passed over, leaving the unbundle bin's own item and its merged
    // node. With true the waiting item comes first, which makes three; a fourth would mean that
    // the bundle bin's merged node was yielded too.
    const std::vector<Objects::ISpatialNode*> skipped = walk(false);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0], single);
    EXPECT_EQ(skipped[1], merged.Get());
    const std::vector<Objects::ISpatialNode*> all = walk(true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], waiting) << "a bundle bin's unmerged items, but not its merged nodes";
    EXPECT_EQ(all[1], single);
}

TEST_F(OccurrenceItemBinsTest, BinIteratorWalksTheLevelThenTheExtraBinsAfterRepairingThem)
{
    AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
    OccurrenceItemBins level, extra, empty;
    // l0 has no effect and becomes an unbundle bin, while l1 becomes a bundle bin. Although l0 is
    // added first, its item a must come after b.
    FixtureBin* l0 = BinOf(nullptr);
    FixtureBin* l1 = BinOf(Solid(1, 0, 0));
    FixtureBin* e0 = BinOf(nullptr);
    GeometryNode* a = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), nullptr);
    GeometryNode* b = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), nullptr);
    GeometryNode* c = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), nullptr);
    l0->AddUnconsolidatedItem(a);
    l1->AddUnconsolidatedItem(b);
    e0->AddUnconsolidatedItem(c);
    level.Add(l0);
    level.Add(l1);
    extra.Add(e0);

    // Updating and sorting happen in the constructor, for the level and the extra bins alike. The
    // checks that follow run before MoveFirst is called.
    auto* it = new OccurrenceItemBinIterator(level, extra, *dc);
    EXPECT_EQ(l0->updated, 1);
    EXPECT_EQ(e0->updated, 1);
    EXPECT_TRUE(l0->IsSorted()) << "made sorted before anything is yielded";
    it->MoveFirst({0, 0, 0});
    std::vector<Objects::ISpatialNode*> out;
    while (Objects::ISpatialNode* n = it->MoveNext())
        out.push_back(n);
    it->Delete();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], b) << "bundle bin first, as the bins index";
    EXPECT_EQ(out[1], a);
    EXPECT_EQ(out[2], c) << "the extra bins come last";

    // With no bins in either collection, the first MoveNext already answers null. The same empty
    // collection serves as both arguments.
    auto* none = new OccurrenceItemBinIterator(empty, empty, *dc);
    none->MoveFirst({0, 0, 0});
    EXPECT_EQ(none->MoveNext(), nullptr);
    none->Delete();
}
} // namespace ConsolidationTests
