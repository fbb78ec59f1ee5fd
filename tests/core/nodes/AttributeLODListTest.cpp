/*
 * Checks a cache of counted items sorted by level of detail, which changes its storage form as
 * items arrive: many items of one LOD, one item per LOD, a list per LOD, or style lists once a
 * styled entry comes in. The tests fill it directly or through a container, read it back through
 * containers or an iterator, and look at the form flags to see which form is in use. Reference
 * counts show that items are neither lost nor held twice when the form changes.
 */
#include "core/nodes/AttributeLODList.h"
#include "core/nodes/AttributeStyleList.h"

#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

#include <gtest/gtest.h>

using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::ARefCounted;
using Objects::UString;

namespace
{
// A counted entry that tells whether the cache still holds it.
class Item : public ARefCounted
{
};

// The holder keeps one reference itself, so a count of 1 means that the cache has let go of the
// item and 2 that it holds it once.
struct Held
{
    Objects::AutoPtr<Item> item = Objects::MakeShared<Item>();
    int Refs() const { return item->RefCount(); }
};

UString* BaseData()
{
    return AttributeLODList::BaseDataID();
}
UString* Unstylized()
{
    return AttributeLODList::UnstylizedID();
}

// The items a base-data container of one LOD sees.
std::vector<ARefCounted*> ItemsAt(AttributeLODList& list, int lod)
{
    // The returned pointers are borrowed and carry no reference. A failed lookup and an empty
    // container both give an empty vector.
    CacheContainer c;
    std::vector<ARefCounted*> out;
    if (!list.GetCacheContainer(c, BaseData(), Unstylized(), lod, 1))
        return out;
    for (int i = 0; i < c.Count(); ++i)
        out.push_back(c[i]);
    return out;
}
} // namespace

TEST(AttributeLODList, ItemsOfOneLODBecomeAListPerLODWhenASecondLODArrives)
{
    Held a, b, c;
    AttributeLODList list;
    ASSERT_TRUE(list.Add(a.item, 2));
    ASSERT_TRUE(list.Add(b.item, 2));
    // The mask 0x6 picks the two bits that tell the unstyled forms apart: 0x2 for items of one
    // LOD, 0x4 for one item per LOD, and both for a list per LOD.
    EXPECT_EQ(list.FormFlags() & 0x6, 0x2);
    EXPECT_EQ(ItemsAt(list, 2), (std::vector<ARefCounted*>{a.item, b.item}));

    // The second LOD forces a split: a and b move into a list for LOD 2, and c starts one for LOD
    // 5. From here Count gives the two lists and not the three items.
    ASSERT_TRUE(list.Add(c.item, 5));
    EXPECT_EQ(list.FormFlags() & 0x6, 0x6);
    EXPECT_EQ(list.LODOrMask(), (1 << 2) | (1 << 5));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(ItemsAt(list, 2), (std::vector<ARefCounted*>{a.item, b.item}));
    EXPECT_EQ(ItemsAt(list, 5), (std::vector<ARefCounted*>{c.item}));
    // Each item is held exactly once by the cache, whatever moves it went through.
    EXPECT_EQ(a.Refs(), 2);
    EXPECT_EQ(c.Refs(), 2);
    list.ClearAll();
    EXPECT_EQ(a.Refs(), 1);
    EXPECT_EQ(b.Refs(), 1);
    EXPECT_EQ(c.Refs(), 1);
}

TEST(AttributeLODList, OneItemPerLODBecomesListsWhenALODRepeats)
{
    Held a, b, d;
    AttributeLODList list;
    list.Add(a.item, 1);
    list.Add(b.item, 3);
    EXPECT_EQ(list.FormFlags() & 0x6, 0x4);
    // One bit per LOD: 1 << 1 plus 1 << 3 is 2 + 8 = 0x000A.
    EXPECT_EQ(list.LODOrMask(), 0x000A);
    EXPECT_EQ(ItemsAt(list, 1), (std::vector<ARefCounted*>{a.item}));
    EXPECT_EQ(ItemsAt(list, 3), (std::vector<ARefCounted*>{b.item}));

    // The form with one item per LOD has no room for a second item at LOD 1, so LOD 3 gets a list
    // too, although it still holds a single item.
    list.Add(d.item, 1);
    EXPECT_EQ(list.FormFlags() & 0x6, 0x6);
    EXPECT_EQ(ItemsAt(list, 1), (std::vector<ARefCounted*>{a.item, d.item}));
    EXPECT_EQ(ItemsAt(list, 3), (std::vector<ARefCounted*>{b.item}));
    EXPECT_EQ(a.Refs(), 2);
    EXPECT_EQ(b.Refs(), 2);
}

TEST(AttributeLODList, RefusesBadLODsNullItemsAndStylizedLists)
{
    Held a;
    AttributeLODList list;
    // LODs run from 0 to 15, so 16 is the first one refused at the top. A refused add must not
    // take a reference, which the count of 1 below confirms.
    EXPECT_FALSE(list.Add(a.item, 16));
    EXPECT_FALSE(list.Add(a.item, -1));
    EXPECT_FALSE(list.Add(nullptr, 0));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(a.Refs(), 1);

    UString* sym = Objects::Intern(u"Sym");
    UString* frag = Objects::Intern(u"Frag");
    // The last three arguments are the LOD, whether the entry is temporary, and the style LOD.
    // After this call the cache is stylized and plain Add refuses even a valid LOD.
    list.AddCache(sym, frag, a.item, 0, false, 2);
    ASSERT_TRUE(list.IsStylized());
    EXPECT_FALSE(list.Add(a.item, 0));
}

TEST(AttributeLODList, CapacityDoublesAsItemsArrive)
{
    Held a, b, c;
    AttributeLODList list;
    list.Add(a.item, 4);
    list.Add(b.item, 4);
    EXPECT_EQ(list.Capacity(), 2);
    list.Add(c.item, 4);
    EXPECT_EQ(list.Capacity(), 4);
}

TEST(AttributeLODList, ClosestLODPrefersTheHigherAtEqualDistance)
{
    struct Case
    {
        std::vector<int> lods;
        int asked;
        int expected;
    };
    // For 5 among 3 and 7 both are 2 away and the higher wins; among 4 and 7 the distances are 1
    // and 2, so 4 wins. The request for -1 is not a search by distance, which would give 3: it
    // yields the highest LOD, 7.
    const Case cases[] = {{{3, 7}, 5, 7}, {{4, 7}, 5, 4}, {{2}, 9, 2}, {{3, 7}, -1, 7}, {{0, 15}, 15, 15}};
    for (const Case& c : cases)
    {
        std::vector<Held> held(c.lods.size());
        AttributeLODList list;
        for (size_t i = 0; i < c.lods.size(); ++i)
            list.Add(held[i].item, c.lods[i]);
        CacheContainer container;
        ASSERT_TRUE(list.GetClosestCacheContainer(container, BaseData(), Unstylized(), c.asked, 0));
        EXPECT_EQ(container.LOD(), c.expected) << "asked " << c.asked;
        EXPECT_EQ(container.Count(), 1);
    }
}

TEST(AttributeLODList, NullStyleIdMeansUnstylizedExceptForClosestLookup)
{
    Held a;
    AttributeLODList list;
    list.Add(a.item, 0);
    CacheContainer container;
    EXPECT_TRUE(list.GetCacheContainer(container, BaseData(), nullptr, 0, 0));
    EXPECT_EQ(container.Count(), 1);
    // The same null id that the exact lookup just took as unstylized is refused here, so callers
    // of the closest lookup have to pass the id itself.
    EXPECT_FALSE(list.GetClosestCacheContainer(container, BaseData(), nullptr, 0, 0));
    EXPECT_TRUE(list.IsValid(BaseData(), nullptr, 0, 0));
    // LOD 1 is not valid although LOD 0 is filled: exact queries do not fall back to a neighbour.
    EXPECT_FALSE(list.IsValid(BaseData(), nullptr, 1, 0));
    EXPECT_FALSE(list.GetCacheContainer(container, Objects::Intern(u"Other"), nullptr, 0, 0));
}

TEST(AttributeLODList, AStyledEntryMovesBaseDataToAStyleListOfStyleLODOne)
{
    Held base, styled;
    UString* sym = Objects::Intern(u"Sym");
    UString* frag = Objects::Intern(u"Frag");
    AttributeLODList list;
    list.Add(base.item, 0);
    // The first styled entry converts the whole cache: the base item is wrapped in a style list at
    // index 0 and the new entry follows at index 1, so Count now gives style lists.
    ASSERT_TRUE(list.AddCache(sym, frag, styled.item, 0, false, 2));
    ASSERT_TRUE(list.IsStylized());
    EXPECT_EQ(list.FormFlags(), 0x0010);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.StyleList(0)->DataType(), BaseData());
    EXPECT_EQ(list.StyleList(0)->StyleID(), Unstylized());
    EXPECT_EQ(list.StyleList(0)->StyleLOD(), 1u);
    EXPECT_EQ(list.StyleList(1)->StyleID(), frag);

    CacheContainer container;
    // Style LOD 0 would have found the base item before the conversion. Now the item sits in a
    // list of style LOD 1, and the exact lookup has to name that.
    EXPECT_FALSE(list.GetCacheContainer(container, BaseData(), Unstylized(), 0, 0));
    ASSERT_TRUE(list.GetCacheContainer(container, BaseData(), Unstylized(), 0, 1));
    EXPECT_EQ(container[0], base.item);
    // The entry is stored at LOD 0 with style LOD 2, yet a request for LOD 3 with style LOD 0
    // reaches it through the closest lookup.
    ASSERT_TRUE(list.GetClosestCacheContainer(container, sym, frag, 3, 0));
    EXPECT_EQ(container[0], styled.item);
}

TEST(AttributeLODList, ClearIDsKeepsSurvivorsInOrder)
{
    Held a, b, c;
    UString* sym = Objects::Intern(u"Sym");
    UString* frag = Objects::Intern(u"Frag");
    UString* other = Objects::Intern(u"OtherFrag");

    // All lists destroyed: back to the empty single form.
    {
        AttributeLODList list;
        list.AddCache(sym, frag, a.item, 0, false, 2);
        list.AddCache(sym, other, b.item, 0, false, 2);
        // Null ids, LOD -1 and style LOD 0 match everything here, so both lists go.
        list.ClearIDs(nullptr, nullptr, -1, 0);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.FormFlags(), 0);
        EXPECT_EQ(list.Capacity(), 0);
    }
    // The first match loses its only LOD, the second only one of two.
    {
        AttributeLODList list;
        list.AddCache(sym, frag, a.item, 3, false, 1);
        list.AddCache(sym, frag, b.item, 3, false, 2);
        list.AddCache(sym, frag, c.item, 4, false, 2);
        // Style LOD 0 matches both lists. The one of style LOD 1 held LOD 3 alone and is
        // destroyed; the one of style LOD 2 keeps LOD 4 and moves down to index 0.
        list.ClearIDs(sym, frag, 3, 0);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.StyleList(0)->StyleLOD(), 2u);
        CacheContainer container;
        EXPECT_FALSE(list.GetCacheContainer(container, sym, frag, 3, 2));
        ASSERT_TRUE(list.GetCacheContainer(container, sym, frag, 4, 2));
        EXPECT_EQ(container[0], c.item);
    }
    // The caches above are out of scope by now, so these counts also cover what their destructors
    // release.
    EXPECT_EQ(a.Refs(), 1);
    EXPECT_EQ(b.Refs(), 1);
    EXPECT_EQ(c.Refs(), 1);
}

TEST(AttributeLODList, ClearTemporaryRemovesOnlyTemporaryStyleLists)
{
    Held a, b, c;
    UString* attached = AttributeLODList::AttachedDataID();
    UString* frag = Objects::Intern(u"Frag");
    AttributeLODList list;
    list.Add(a.item, 0);
    // The plain item becomes style list 0, this temporary entry list 1 and the next one list 2.
    // Clearing the middle one moves the last down to index 1.
    list.AddCache(BaseData(), attached, b.item, 0, true, 1);
    list.AddCache(BaseData(), frag, c.item, 0, false, 1);
    list.ClearTemporary();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.StyleList(0)->StyleID(), Unstylized());
    EXPECT_EQ(list.StyleList(1)->StyleID(), frag);
    EXPECT_EQ(b.Refs(), 1);

    AttributeLODList plain;
    // The unstylized id gives no protection: an entry added as temporary is dropped under it too.
    plain.AddCache(BaseData(), Unstylized(), a.item, 0, true, 1);
    plain.ClearTemporary();
    EXPECT_EQ(plain.Count(), 0);
}

TEST(CacheContainer, AddAttributeReportsWhetherTheItemWasStored)
{
    Held a, b;
    AttributeLODList list;
    CacheContainer empty;
    // This container was not bound to a cache, so there is nowhere to store the item.
    EXPECT_FALSE(empty.AddAttribute(a.item));
    EXPECT_EQ(empty.Count(), 0);

    CacheContainer container;
    // Binds the container to the list, so that AddAttribute and ClearAll on the container act on
    // the list itself, as the final count of 0 shows.
    list.AddCacheContainer(container, BaseData(), Unstylized(), 6, 1);
    EXPECT_TRUE(container.AddAttribute(a.item));
    EXPECT_FALSE(container.AddAttribute(nullptr));
    EXPECT_TRUE(container.AddAttribute(b.item));
    EXPECT_EQ(container.Count(), 2);
    EXPECT_EQ(container[1], b.item);
    container.ClearAll();
    EXPECT_EQ(list.Count(), 0);
}

TEST(CachedItemIterator, YieldsRenderItemsInStorageOrderAcrossStyleLists)
{
    Objects::AutoPtr<Devices::RenderItem> r1(new Devices::RenderItem());
    Objects::AutoPtr<Devices::RenderItem> r2(new Devices::RenderItem());
    Objects::AutoPtr<Devices::RenderItem> r3(new Devices::RenderItem());
    Held notAnItem;
    AttributeLODList list;
    list.Add(r1.Get(), 2);
    // A counted object that is no render item. The iterator has to step over it, because returning
    // null here would end the loop below after r1.
    list.Add(notAnItem.item, 2);
    list.Add(r2.Get(), 5);
    list.AddCache(BaseData(), Objects::Intern(u"Frag"), r3.Get(), 0, false, 1);

    CachedItemIterator it(&list, 0, 0, -1);
    std::vector<Devices::IRenderItem*> seen;
    while (Devices::IRenderItem* item = it.MoveNext())
        seen.push_back(item);
    // The LODs come out as 2, 5, 0: the order is that of storage, not of LOD numbers.
    EXPECT_EQ(seen, (std::vector<Devices::IRenderItem*>{r1.Get(), r2.Get(), r3.Get()}));
}
