/*
 * Tests the key that decides which nodes may be drawn together as instances, from its creation to
 * its copies. A prototype generates a key from a node and its render item, and the key takes up
 * the mesh's buffers and the effect; MatchKey compares two such keys. RealizeInstancedEffectInst
 * later clones the effect for instanced drawing and finds the builder and record format, and its
 * outcome, good or bad, is kept for later calls. Generated keys are raw pointers that the tests
 * free with Delete.
 */
#include <vector>

#include "../../ConsolidationTestSupport.h"
#include "consolidation/instancing/builders/InstanceBufferBuilderCache.h"
#include "consolidation/instancing/builders/SolidInstanceBufferBuilder.h"
#include "consolidation/instancing/keys/InstancingBinKey.h"
#include "platform/objects/geometry/XPlaneSet.h"

namespace ConsolidationTests
{
namespace
{
using Instancing::InstanceBufferBuilderCache;
using Instancing::InstancingBinKey;

// An effect instance of the test's own class: it counts its clones and
// accepts instanced drawing only when told to.
class TestEffect : public Devices::EffectInstance
{
public:
    // The counter belongs to the caller and must outlive the effect and its clones.
    TestEffect(bool acceptsInstancing, int* clones)
        : EffectInstance(nullptr), mAccepts(acceptsInstancing), mClones(clones)
    {
    }
    // Copies the counter's address too, so a clone of a clone would still count into the same
    // integer.
    TestEffect(const TestEffect& other) = default;
    // The id is interned once and kept, so ids can be compared as pointers.
    static Objects::UString* InterfaceID()
    {
        static Objects::UString* const id = Objects::Intern(u"Tests.TestEffect");
        return id;
    }
    // This class name has no instance buffer builder, which the failure test below relies on.
    Objects::UString* ClassName() override { return InterfaceID(); }
    Objects::IClone* Clone() override
    {
        ++*mClones;
        return new TestEffect(*this);
    }
    bool InstancedFlag() const override { return mInstanced; }
    // Refusal is reported by the return value and leaves the flag as it was, even when the request
    // is to turn it off.
    bool InstancedFlag(bool on) override
    {
        if (!mAccepts)
            return false;
        mInstanced = on;
        return true;
    }

private:
    bool mAccepts;
    int* mClones;
    bool mInstanced = false;
};

// Holds the prototype that the tests generate their keys from.
class InstancingBinKeyTest : public ConsolidationTest
{
public:
    // A key of a node drawing the geometry with the effect; the caller
    // deletes it.
    InstancingBinKey* KeyOf(Devices::IRenderGeom* geometry, Devices::EffectInstance* effect)
    {
        GeometryNode* node = Node(geometry, effect);
        return prototype.GenerateKey(node, node->RenderItem());
    }
    // A null buffer yields an empty list, so comparing with an empty list accepts both a missing
    // buffer and one without elements.
    static std::vector<uint32_t> Indices(Devices::AIndexBuffer* buffer)
    {
        std::vector<uint32_t> out;
        for (int i = 0; buffer && i < buffer->ElementCount(); ++i)
            out.push_back(buffer->Index(i));
        return out;
    }

    InstancingBinKey prototype;
};

TEST_F(InstancingBinKeyTest, PrototypeMakesInstancingKeysAndNewKeyAPlainOne)
{
    AutoPtr<Devices::SimpleMesh> mesh(Mesh(Objects::EPrimitiveType(4), 1));
    AutoPtr<Devices::SolidEffectInstance> solid(Solid(1, 0, 0));
    InstancingBinKey* key = KeyOf(mesh, solid);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetInterface(InstancingBinKey::InterfaceID()), key);
    EXPECT_EQ(key->Mesh(), mesh.Get());
    EXPECT_EQ(key->VertexBuffer(), mesh->VertexBuffer());
    EXPECT_EQ(key->IndexBuffer(), mesh->IndexBuffer());
    EXPECT_EQ(key->EffectInst(), solid.Get());
    // Generating a key clones nothing yet; that waits until RealizeInstancedEffectInst is called.
    EXPECT_FALSE(key->IsRealized());
    BaseBucketKey* plain = prototype.NewKey();
    ASSERT_NE(plain, nullptr);
    // NewKey gives a key that does not answer the instancing interface, so its result must not be
    // cast to InstancingBinKey.
    EXPECT_EQ(plain->GetInterface(InstancingBinKey::InterfaceID()), nullptr);
    plain->Delete();
    key->Delete();
    // Without an item: no mesh, no buffers.
    InstancingBinKey* empty = prototype.GenerateKey(nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Mesh(), nullptr);
    EXPECT_EQ(empty->IndexBuffer(), nullptr);
    // A key without a mesh does not match even itself, so items that lack geometry are not grouped
    // through it.
    EXPECT_FALSE(empty->MatchKey(empty));
    empty->Delete();
}

TEST_F(InstancingBinKeyTest, MeshesWithoutIndicesGetTheirVerticesInOrder)
{
    // The last argument asks for a mesh without an index buffer. The key then supplies the indices
    // itself, here 0 to 4 for five vertices.
    AutoPtr<Devices::SimpleMesh> five(Mesh(Objects::EPrimitiveType(1), 5, 0.0f, false));
    AutoPtr<Devices::SolidEffectInstance> solid(Solid(1, 0, 0));
    InstancingBinKey* key = KeyOf(five, solid);
    EXPECT_EQ(Indices(key->IndexBuffer()), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    key->Delete();
    // No vertices: nothing to index.
    AutoPtr<Devices::SimpleMesh> none(Mesh(Objects::EPrimitiveType(1), 0, 0.0f, false));
    key = KeyOf(none, solid);
    EXPECT_EQ(Indices(key->IndexBuffer()), std::vector<uint32_t>{});
    key->Delete();
}

TEST_F(InstancingBinKeyTest, KeysMatchOnSharedBuffersEffectStyleAndClippingPlanes)
{
    AutoPtr<Devices::SimpleMesh> mesh(Mesh(Objects::EPrimitiveType(4), 1));
    AutoPtr<Devices::SimpleMesh> other(Mesh(Objects::EPrimitiveType(4), 1));
    // A different mesh object over the same two buffers, to show that matching goes by the buffers
    // and not by the mesh pointer.
    AutoPtr<Devices::SimpleMesh> sameBuffers(
        new Devices::SimpleMesh(mesh->PrimitiveType(), mesh->VertexBuffer(), mesh->IndexBuffer()));
    AutoPtr<Devices::SolidEffectInstance> solid(Solid(1, 0, 0));
    // Equal to solid in value but a separate object, so a match with it cannot come from comparing
    // pointers.
    AutoPtr<Devices::SolidEffectInstance> red(Solid(1, 0, 0));
    AutoPtr<Devices::SolidEffectInstance> blue(Solid(0, 0, 1));
    InstancingBinKey* a = KeyOf(mesh, solid);
    struct Case
    {
        const char* what;
        Devices::IRenderGeom* geometry;
        Devices::EffectInstance* effect;
        bool matches;
    };
    const Case cases[] = {
        {"same mesh, same effect", mesh.Get(), solid.Get(), true},
        {"another mesh over the same buffers", sameBuffers.Get(), solid.Get(), true},
        {"another vertex buffer", other.Get(), solid.Get(), false},
        {"an effect instance of equal values", mesh.Get(), red.Get(), true},
        {"another colour", mesh.Get(), blue.Get(), false},
    };
    for (const Case& c : cases)
    {
        InstancingBinKey* b = KeyOf(c.geometry, c.effect);
        // MatchKey is overloaded for the derived and the base key. The casts select one each, and
        // both must give the same answer.
        EXPECT_EQ(a->MatchKey(static_cast<const InstancingBinKey*>(b)), c.matches) << c.what;
        EXPECT_EQ(a->MatchKey(static_cast<const BaseBucketKey*>(b)), c.matches) << c.what;
        b->Delete();
    }
    // Instances named by their owner stand for one material.
    red->Name(Objects::Intern(u"Tests.Red"));
    AutoPtr<Devices::SolidEffectInstance> alsoRed(Solid(1, 0, 0));
    alsoRed->Name(Objects::Intern(u"Tests.Red"));
    InstancingBinKey* named = KeyOf(mesh, red);
    InstancingBinKey* alsoNamed = KeyOf(mesh, alsoRed);
    EXPECT_TRUE(named->MatchKey(static_cast<const InstancingBinKey*>(alsoNamed)));
    // A node of its own style graph or clipping planes draws apart.
    GeometryNode* clipped = Node(mesh, solid);
    AutoPtr<Objects::APlaneSetBase> planes(new Objects::XPlaneSet<float>());
    clipped->RenderItem()->ClippingPlanes(planes);
    InstancingBinKey* c = prototype.GenerateKey(clipped, clipped->RenderItem());
    EXPECT_FALSE(a->MatchKey(static_cast<const InstancingBinKey*>(c)));
    for (InstancingBinKey* k : {a, named, alsoNamed, c})
        k->Delete();
}

TEST_F(InstancingBinKeyTest, RealizingASolidItemClonesItsEffectForInstancedDrawingOnce)
{
    AutoPtr<Devices::SimpleMesh> mesh(Mesh(Objects::EPrimitiveType(4), 1));
    AutoPtr<Devices::SolidEffectInstance> solid(Solid(0, 1, 0));
    InstancingBinKey* key = KeyOf(mesh, solid);
    // The checks below read the clone, the builder and the format, which are null after a failure,
    // so the test stops here if realizing fails.
    ASSERT_TRUE(key->RealizeInstancedEffectInst());
    Devices::EffectInstance* instanced = key->InstancedEffectInst();
    ASSERT_NE(instanced, nullptr);
    // The instanced flag is set on a clone because the node's own effect must stay usable for
    // ordinary drawing; solid keeps its flag off.
    EXPECT_NE(instanced, solid.Get());
    EXPECT_TRUE(instanced->InstancedFlag());
    EXPECT_FALSE(solid->InstancedFlag());
    EXPECT_EQ(key->InstanceBufferBuilder(),
              InstanceBufferBuilderCache::Instance()->Builder(Devices::SolidEffectInstance::InterfaceID()));
    ASSERT_NE(key->InstancedVertexFormat(), nullptr);
    // The key's format is the cache's object for the layout the builder requires, so the pointers
    // can be compared.
    EXPECT_EQ(key->InstancedVertexFormat(),
              Devices::FormatCache::Acquire(
                  *key->InstanceBufferBuilder()->RequiredInstanceVertexFormat(instanced)));
    EXPECT_EQ(key->InstancedVertexFormat()->Stride(0), Instancing::SolidInstanceBufferBuilder::kRecordFloats);
    // A second call reports success again and keeps the same clone, so pointers taken earlier stay
    // good.
    EXPECT_TRUE(key->RealizeInstancedEffectInst());
    EXPECT_EQ(key->InstancedEffectInst(), instanced);
    key->Delete();
}

TEST_F(InstancingBinKeyTest, AFailedRealizationIsKeptAndNotTriedAgain)
{
    AutoPtr<Devices::SimpleMesh> mesh(Mesh(Objects::EPrimitiveType(4), 1));
    struct Case
    {
        const char* what;
        bool accepts;
    };
    // Refusing instanced drawing, or accepting it without a builder for the
    // class: either way no instance record can be written.
    const Case cases[] = {{"effect refuses instancing", false}, {"no builder for the class", true}};
    for (const Case& c : cases)
    {
        // Declared before the effect so that it outlives it, and fresh for each case.
        int clones = 0;
        AutoPtr<TestEffect> effect(new TestEffect(c.accepts, &clones));
        InstancingBinKey* key = KeyOf(mesh, effect);
        EXPECT_FALSE(key->RealizeInstancedEffectInst()) << c.what;
        // The clone is made before it is known whether instancing will work, so both cases count
        // one. The failed attempt must then leave effect, builder and format null together.
        EXPECT_EQ(clones, 1) << c.what;
        EXPECT_EQ(key->InstancedEffectInst(), nullptr) << c.what;
        EXPECT_EQ(key->InstanceBufferBuilder(), nullptr) << c.what;
        EXPECT_EQ(key->InstancedVertexFormat(), nullptr) << c.what;
        // The stored failure is returned without a new clone: the count is still 1.
        EXPECT_FALSE(key->RealizeInstancedEffectInst()) << c.what;
        EXPECT_EQ(clones, 1) << c.what;
        // IsRealized means that the attempt was made, not that it succeeded. A caller has to look
        // at the returned value or at InstancedEffectInst.
        EXPECT_TRUE(key->IsRealized()) << c.what;
        key->Delete();
    }
}

TEST_F(InstancingBinKeyTest, CopiesShareTheRealizationAndMovesEmptyTheSource)
{
    AutoPtr<Devices::SimpleMesh> mesh(Mesh(Objects::EPrimitiveType(4), 1));
    AutoPtr<Devices::SolidEffectInstance> solid(Solid(0, 1, 0));
    InstancingBinKey* key = KeyOf(mesh, solid);
    ASSERT_TRUE(key->RealizeInstancedEffectInst());
    InstancingBinKey copy(*key);
    // The copy points to the same clone and builder instead of realizing again.
    EXPECT_EQ(copy.InstancedEffectInst(), key->InstancedEffectInst());
    EXPECT_EQ(copy.InstanceBufferBuilder(), key->InstanceBufferBuilder());
    EXPECT_TRUE(copy.MatchKey(static_cast<const InstancingBinKey*>(key)));
    InstancingBinKey moved(std::move(copy));
    // The source is read after the move on purpose: a moved-from key must be empty, with neither
    // mesh nor effect, while the moved key still shares the clone with the first one.
    EXPECT_EQ(copy.Mesh(), nullptr);
    EXPECT_EQ(copy.InstancedEffectInst(), nullptr);
    EXPECT_EQ(moved.InstancedEffectInst(), key->InstancedEffectInst());
    // Only the generated key needs Delete; copy and moved are local objects that end with the
    // scope.
    key->Delete();
}
} // namespace
} // namespace ConsolidationTests
