/*
 * Exercises the keys that sort render items into bins, by building nodes and items and comparing
 * the keys made from them. The Key helper asks a default prototype to generate a key for a node
 * and an item, and gives that key back when it goes out of scope. The tests then check when two
 * keys match, when their hashes agree, when they may share a multi-draw batch and when an
 * instancing key is attached. The last test compares complete keys with the fields read straight
 * from a node and item, so that both ways of deciding sameness stay in step.
 */
#include "tests/consolidation/ConsolidationTestSupport.h"

#include "consolidation/keys/InstancingBucketKey.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"

namespace ConsolidationTests
{
namespace
{
// An effect instance with an instanced counterpart.
class InstancedSolid : public Devices::EffectInstance
{
public:
    // A null instanced argument is allowed and gives an instance of the same class without a
    // counterpart, which the instancing test uses as its negative case.
    InstancedSolid(Devices::ARenderEffect* effect, Devices::EffectInstance* instanced)
        : EffectInstance(effect), mInstanced(instanced)
    {
    }
    Devices::EffectInstance* InstancedEffectInst() const override { return mInstanced.Get(); }

private:
    // Holds a reference, so a counterpart passed in as a temporary lives as long as this instance.
    AutoPtr<Devices::EffectInstance> mInstanced;
};

// A key made by the prototype of the worlds.
struct Key
{
    // Owned by this struct and given back through Delete(), so a Key should stay a local that is
    // not copied: a copy would delete the same key again.
    BaseBucketKey* key;
    explicit Key(ARenderNode* node, Devices::IRenderItem* item)
    {
        // The prototype ends with this constructor while the generated key lives on, so a key must
        // not depend on the prototype that made it.
        BaseBucketKey prototype;
        key = prototype.GenerateKey(node, item);
    }
    ~Key() { key->Delete(); }
    BaseBucketKey* operator->() const { return key; }
};
} // namespace

using KeyTest = ConsolidationTest;

TEST_F(KeyTest, PrimitiveTypesMatchByClassAndHashByValue)
{
    struct Case
    {
        unsigned a, b;
        bool match;
    };
    // The pairs 4 and 5, and 2 and 3, fall into common classes, while 6 matches neither 4 nor 0.
    // In the last case the extra bit 0x1000 does not stop the match with 4.
    const Case cases[] = {{4, 5, true},  {2, 3, true}, {1, 2, false}, {1, 1, true},  {6, 6, true},
                          {6, 4, false}, {7, 7, true}, {0, 0, true},  {0, 6, false}, {4 | 0x1000, 4, true}};
    for (const Case& c : cases)
        EXPECT_EQ(BaseBucketKey::Compare(Objects::EPrimitiveType(c.a), Objects::EPrimitiveType(c.b)), c.match)
            << c.a << " " << c.b;
    // The hash classifies the whole value.
    EXPECT_EQ(BaseBucketKey::ComputeHashCode(Objects::EPrimitiveType(4)), 2u);
    // The same bit that Compare disregards does change the hash: 4 gives 2, but 4 | 0x1000 gives
    // 5. A match by Compare therefore does not imply equal hash codes for such values.
    EXPECT_EQ(BaseBucketKey::ComputeHashCode(Objects::EPrimitiveType(4 | 0x1000)), 5u);
    EXPECT_EQ(BaseBucketKey::ComputeHashCode(Objects::EPrimitiveType(14)), 4u);
    // The first argument is the one multiplied: 23 * 37 + 5 = 856, whereas swapped arguments would
    // give 5 * 37 + 23 = 208. The order in which parts are combined thus affects the result.
    EXPECT_EQ(BaseBucketKey::CombineHashCode(23, 5), 23u * 37u + 5u);
}

TEST_F(KeyTest, KeysOfTheSameNodeMatchAsTheirItemsDo)
{
    // One node serves the first group of keys, so differences between them can come only from the
    // items' effect instances and meshes.
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    GeometryNode* node = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), red);
    AutoPtr<Devices::RenderItem> list =
        new Devices::RenderItem(red, Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2));
    AutoPtr<Devices::RenderItem> strip =
        new Devices::RenderItem(red, Mesh(Objects::EPRIMITIVE_TRIANGLESTRIP, 2));
    AutoPtr<Devices::RenderItem> points =
        new Devices::RenderItem(red, Mesh(Objects::EPRIMITIVE_POINTLIST, 2));
    AutoPtr<Devices::RenderItem> bare =
        new Devices::RenderItem(nullptr, Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2));
    AutoPtr<Devices::RenderItem> bare2 =
        new Devices::RenderItem(nullptr, Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 3));
    Key kList(node, list.Get()), kStrip(node, strip.Get()), kPoints(node, points.Get()),
        kBare(node, bare.Get()), kBare2(node, bare2.Get());
    EXPECT_TRUE(kList->MatchKey(kStrip.key));
    EXPECT_EQ(kList->HashCode(), kStrip->HashCode()) << "4 and 5 share a hash class";
    EXPECT_FALSE(kList->MatchKey(kPoints.key));
    EXPECT_FALSE(kList->MatchKey(kBare.key)) << "an effect instance against none";
    // Asked in both directions because MatchKey is not symmetric in general, as the instancing
    // test shows.
    EXPECT_FALSE(kBare->MatchKey(kList.key));
    EXPECT_TRUE(kBare->MatchKey(kBare2.key)) << "two keys without effect instances";

    // Equal effect instances match and hash alike; another colour does not match.
    Devices::SolidEffectInstance* red2 = Solid(1, 0, 0);
    Devices::SolidEffectInstance* blue = Solid(0, 0, 1);
    AutoPtr<Devices::RenderItem> withRed2 =
        new Devices::RenderItem(red2, Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1));
    AutoPtr<Devices::RenderItem> withBlue =
        new Devices::RenderItem(blue, Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1));
    Key kRed2(node, withRed2.Get()), kBlue(node, withBlue.Get());
    EXPECT_TRUE(kList->MatchKey(kRed2.key));
    EXPECT_EQ(kList->HashCode(), kRed2->HashCode());
    EXPECT_FALSE(kList->MatchKey(kBlue.key));

    // Node flags: a node that casts no shadow gets another key.
    GeometryNode* dark = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), red);
    dark->SetFlags(ItemFlag::NoCastShadow, true);
    // Uses the same item as kList, which leaves the node's shadow flag as the difference under
    // test.
    Key kDark(dark, list.Get());
    EXPECT_FALSE(kDark->CastShadow());
    EXPECT_TRUE(kList->CastShadow() && kList->ReceiveShadow() && kList->RasterOcclusion());
    EXPECT_FALSE(kList->MatchKey(kDark.key));

    // The empty key and a new key of the prototype match each other.
    BaseBucketKey empty;
    // A key from NewKey() belongs to the caller and goes back through Delete(), unlike the empty
    // key on the stack.
    BaseBucketKey* fresh = empty.NewKey();
    EXPECT_TRUE(empty.MatchKey(fresh));
    fresh->Delete();
}

TEST_F(KeyTest, FormatsAndTextureMatricesSplitBinsButNotMultiDrawBatches)
{
    Devices::ARenderEffect* effect =
        device->Caches().Effects().Acquire(Objects::Intern(u"Stock_BasicMaterial"));
    ASSERT_NE(effect, nullptr);
    AutoPtr<Devices::EffectInstance> basic = new Devices::BasicMaterialEffectInstance(effect);
    AutoPtr<Devices::EffectInstance> basic2 = new Devices::BasicMaterialEffectInstance(effect);
    GeometryNode* node = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), basic.Get());
    // The single vertex is never drawn; the buffer exists to give item b a vertex format that
    // differs from the one of the helper's mesh.
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal));
    vb.AddPosition(0.0f, 0.0f, 0.0f);
    AutoPtr<Devices::RenderItem> a =
        new Devices::RenderItem(basic.Get(), Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1));
    AutoPtr<Devices::RenderItem> b =
        new Devices::RenderItem(basic2.Get(), new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST,
                                                                      vb.ToVertexBuffer(), nullptr));
    Key ka(node, a.Get()), kb(node, b.Get());
    // The differing formats keep the two keys out of one bin, yet the multi-draw test accepts
    // them, so MultiDrawMatch is the looser of the two checks for this pair.
    EXPECT_FALSE(ka->MatchKey(kb.key));
    EXPECT_TRUE(ka->MultiDrawMatch(kb.key));
    // Solid instances are no basic materials: no multi-draw batch.
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    AutoPtr<Devices::RenderItem> s = new Devices::RenderItem(red, Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1));
    Key ks(node, s.Get());
    EXPECT_FALSE(ka->MultiDrawMatch(ks.key));
    // Even a key compared with itself is refused, so MultiDrawMatch must not be taken as
    // reflexive.
    EXPECT_FALSE(ks->MultiDrawMatch(ks.key));
}

TEST_F(KeyTest, InstancingKeysAreOneSided)
{
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    AutoPtr<Devices::EffectInstance> instanced = Solid(1, 0, 0);
    AutoPtr<Devices::EffectInstance> withInstancing = new InstancedSolid(effect, instanced.Get());
    AutoPtr<Devices::EffectInstance> plain = new InstancedSolid(effect, nullptr);
    Devices::SimpleMesh* mesh = Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1);
    GeometryNode* node = Node(mesh, withInstancing.Get());
    // The instancing key depends on this node flag as well as on an effect instance that has a
    // counterpart.
    node->SetFlags(ItemFlag::SharedVertexBuffers, true);
    AutoPtr<Devices::RenderItem> i1 = new Devices::RenderItem(withInstancing.Get(), mesh);
    AutoPtr<Devices::RenderItem> i2 = new Devices::RenderItem(plain.Get(), mesh);
    Key keyed(node, i1.Get()), unkeyed(node, i2.Get());
    ASSERT_NE(keyed->InstancingKey(), nullptr);
    EXPECT_EQ(keyed->InstancingKey()->InstancedEffectInst(), instanced.Get());
    // Compares addresses: the instancing key refers to the mesh's own vertex buffer rather than to
    // a duplicate.
    EXPECT_EQ(keyed->InstancingKey()->InstancedVertexBuffer(), mesh->VertexBuffer());
    EXPECT_EQ(unkeyed->InstancingKey(), nullptr) << "no instanced effect instance, no instancing key";
    // The key on which MatchKey is called sets the demand: without an instancing key it asks for
    // none, with one it rejects a key that lacks it. Swapping caller and argument changes the
    // answer.
    EXPECT_TRUE(unkeyed->MatchKey(keyed.key)) << "a bin key without instancing key accepts one with";
    EXPECT_FALSE(keyed->MatchKey(unkeyed.key)) << "but not the reverse";

    // A copy owns an instancing key of its own.
    BaseBucketKey copy(*keyed.key);
    ASSERT_NE(copy.InstancingKey(), nullptr);
    EXPECT_NE(copy.InstancingKey(), keyed->InstancingKey());
    EXPECT_TRUE(copy.InstancingKey()->MatchKey(keyed->InstancingKey()));

    // The index buffer is made once: 0 to n-1.
    InstancingBucketKey* ik = copy.InstancingKey();
    EXPECT_TRUE(ik->InitializeIndexBuffer());
    ASSERT_NE(ik->InstancedIndexBuffer(), nullptr);
    Devices::AIndexBuffer* made = ik->InstancedIndexBuffer();
    EXPECT_EQ(made->ElementCount(), mesh->VertexCount());
    EXPECT_EQ(made->Index(2), 2u);
    // A repeated call still reports success and leaves the buffer in place, which the pointer
    // comparison below confirms, so callers may ask again without replacing a buffer in use.
    EXPECT_TRUE(ik->InitializeIndexBuffer());
    EXPECT_EQ(ik->InstancedIndexBuffer(), made);
}
TEST_F(KeyTest, FieldsReadFromANodeAndItemSpeakForTheKeyTheyWouldMake)
{
    // One variant per field a key takes from its node or item; the fields
    // of each must have the same fields as the key of each other exactly
    // when the two keys do.
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    Devices::SolidEffectInstance* red2 = Solid(1, 0, 0);
    AutoPtr<Devices::EffectInstance> withInstancing = new InstancedSolid(effect, Solid(0, 1, 0));
    Devices::SimpleMesh* list = Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1);
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal));
    vb.AddPosition(0.0f, 0.0f, 0.0f);
    GeometryNode* plain = Node(list, red);
    GeometryNode* dark = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), red);
    dark->SetFlags(ItemFlag::NoCastShadow, true);
    GeometryNode* unclipped = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), red);
    unclipped->SetFlags(ItemFlag::IgnoreDCClipping, true);
    GeometryNode* urgent = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), red);
    urgent->Priority(3);
    GeometryNode* shared = Node(list, withInstancing.Get());
    shared->SetFlags(ItemFlag::SharedVertexBuffers, true);
    // The variants below pick these items by position, so inserting one in the middle would shift
    // what the later variants test.
    std::vector<AutoPtr<Devices::RenderItem>> items = {
        new Devices::RenderItem(red, list),
        new Devices::RenderItem(red2, list),
        new Devices::RenderItem(red, Mesh(Objects::EPRIMITIVE_POINTLIST, 1)),
        new Devices::RenderItem(
            red, new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), nullptr)),
        new Devices::RenderItem(withInstancing.Get(), list),
    };
    // Holds plain pointers; the nodes and items declared above must outlive the table.
    struct Variant
    {
        const char* what;
        ARenderNode* node;
        Devices::IRenderItem* item;
    };
    const Variant variants[] = {
        {"plain", plain, items[0].Get()},
        {"the same item again", plain, items[0].Get()},
        {"an equal effect instance", plain, items[1].Get()},
        {"points", plain, items[2].Get()},
        {"another vertex format", plain, items[3].Get()},
        {"no shadow cast", dark, items[0].Get()},
        {"no device clipping", unclipped, items[0].Get()},
        {"a priority", urgent, items[0].Get()},
        {"drawn as instances", shared, items[4].Get()},
        {"instancing effect, buffers not shared", plain, items[4].Get()},
        {"no item", plain, nullptr},
    };
    // Counts the ordered pairs, out of 11 * 11 = 121, whose keys have the same fields. Ten
    // variants equal themselves and the first two equal each other both ways, giving 12. The
    // variant drawn as instances does not count even against itself, and the equal but separate
    // effect instance does not count as the same, although MatchKey accepts such a pair. Without
    // this total, the loop would also pass if both sides always answered false.
    int same = 0;
    for (const Variant& a : variants)
    {
        Key key(a.node, a.item);
        for (const Variant& b : variants)
        {
            Key other(b.node, b.item);
            // The answer from two complete keys is the reference; FieldsOf must reach it from the
            // node and item alone, also when the item is null.
            const bool expected = key->SameFields(*other.key);
            EXPECT_EQ(key->SameFields(BaseBucketKey::FieldsOf(b.node, b.item)), expected)
                << a.what << " against " << b.what;
            same += expected;
        }
    }
    // Each plain variant is the same as itself, the first two as each other.
    EXPECT_EQ(same, 10 + 2);
    // Key generates from a default BaseBucketKey like this one, so the answer applies to the keys
    // compared in the loop.
    BaseBucketKey prototype;
    EXPECT_TRUE(prototype.MakesPlainKeys());
}
} // namespace ConsolidationTests
