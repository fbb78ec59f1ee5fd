#include "tests/serialization/SerializationTestSupport.h"

#include "pipeline/agents/SwapAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "platform/devices/effects/SymbolSetEffectInstance.h"
#include "platform/devices/meshes/SymbolSet.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/factory/ClassFactory.h"

namespace SerializationTests
{
using Devices::ASymbol;
using Devices::ASymbolSet;
using Devices::SymbolSetEffectInstance;

class SymbolSetWorldFixture : public PersistenceFixture
{
protected:
    // A package save runs the realize-box and swap agents, as the library
    // registers them at start-up. Those registered here are taken back, so
    // that other tests find the factory as they left it.
    void SetUp() override
    {
        PersistenceFixture::SetUp();
        Objects::ClassFactory* factory = Objects::ObjModel::Factory();
        auto add = [&](const char16_t* text, Objects::IClone* (*make)())
        {
            Objects::UString* name = Objects::Intern(text);
            if (!factory->Contains(name) && factory->AddObject(name, make()))
                added.push_back(name);
        };
        add(u"RealizeBoxAgent", [] { return static_cast<Objects::IClone*>(new RealizeBoxAgent()); });
        add(u"SwapAgent", [] { return static_cast<Objects::IClone*>(new SwapAgent()); });
    }
    void TearDown() override
    {
        for (Objects::UString* name : added)
            Objects::ObjModel::Factory()->RemoveObject(name);
        PersistenceFixture::TearDown();
    }

    // A world of a box node and a node drawing `count` symbols from a
    // one-channel catalog, through the symbol set's own effect when asked.
    // A set whose points are not made yet has no box.
    void BuildWorld(Objects::IWorld* world, int count, bool update, bool withEffect)
    {
        AutoPtr<Devices::SimpleMesh> box(BoxMesh(1.0f, true));
        world->Add(Geometry(box, AutoPtr<Devices::EffectInstance>(NewMaterial(0.5f, 3)), 0.0f));

        AutoPtr<ASymbolSet> symbols(new ASymbolSet(device.Get()));
        for (int i = 0; i < count; ++i)
            symbols->Add(ASymbol(10 + i, {float(i), 2.0f * i, -1.0f}, {0.25f * i, 0.5f, 1.0f, 0.75f}));
        const uint8_t texels[4] = {1, 2, 3, 4};
        AutoPtr<Devices::ASimpleTexture> catalog(
            new Devices::ASimpleTexture(2, 2, Objects::EFORMAT_R8_UNORM, texels));
        symbols->Catalog(catalog);
        if (update)
        {
            ASSERT_TRUE(symbols->Update());
        }

        if (!withEffect)
        {
            world->Add(Geometry(symbols, nullptr, 5.0f));
            return;
        }
        AutoPtr<SymbolSetEffectInstance> fx(SymbolSetEffectInstance::Acquire(*device));
        ASSERT_NE(fx, nullptr);
        fx->SymbolSize(24.0f);
        fx->SingleChannel(true);
        fx->Texture(AutoPtr<Devices::TextureInstance>(new Devices::TextureInstance(catalog)));
        world->Add(Geometry(symbols, fx, 5.0f));
    }

    static GeometryNode* SymbolNode(Objects::IWorld* world)
    {
        for (ARenderNode* n : NodesOf(world))
            if (auto* g = static_cast<GeometryNode*>(n->GetInterface(GeometryNode::InterfaceID())))
                if (g->RenderGeometry() && g->RenderGeometry()->GetInterface(ASymbolSet::InterfaceID()))
                    return g;
        return nullptr;
    }

    std::vector<Objects::UString*> added;
};

class SymbolSetWorld : public SymbolSetWorldFixture, public ::testing::WithParamInterface<bool>
{
};

// Saved to a package and to a host archive, the node drawing a symbol set
// comes back with its symbols, its catalog and its effect's values.
TEST_P(SymbolSetWorld, ANodeDrawingASymbolSetIsSavedAndLoadsWithItsEffect)
{
    const bool archive = GetParam();
    const std::u16string path = Wide(OutputPath(archive ? "symbols.zip" : "symbols.vyx"));
    {
        PersistentObjectManager manager(device.Get());
        // The points are made, as a host makes them before drawing.
        BuildWorld(manager.World(), 3, true, true);
        ErrorCapture errors;
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), archive, u"DefaultScene")) << errors.Text();
        EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    }
    PersistentObjectManager loaded(device.Get());
    ErrorCapture errors;
    ASSERT_TRUE(loaded.LoadWorld(path.c_str(), archive, u"DefaultScene")) << errors.Text();
    EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    EXPECT_EQ(NodesOf(loaded.World()).size(), 2u);

    GeometryNode* node = SymbolNode(loaded.World());
    ASSERT_NE(node, nullptr) << Describe(loaded.World());
    auto* set = static_cast<ASymbolSet*>(node->RenderGeometry()->GetInterface(ASymbolSet::InterfaceID()));
    ASSERT_EQ(set->Count(), 3);
    EXPECT_EQ((*set)[2].ID(), 12);
    EXPECT_EQ((*set)[2].Position().y, 4.0f);
    EXPECT_EQ((*set)[1].Color().x, 0.25f);
    EXPECT_EQ(set->VertexCount(), 3);
    ASSERT_NE(set->Catalog(), nullptr);
    EXPECT_EQ(set->Catalog()->SurfaceWidth(), 2);

    Devices::EffectInstance* e = node->EffectInst();
    ASSERT_NE(e, nullptr);
    auto* fx = static_cast<SymbolSetEffectInstance*>(e->GetInterface(SymbolSetEffectInstance::InterfaceID()));
    ASSERT_NE(fx, nullptr) << DescribeEffect(e);
    EXPECT_EQ(fx->SymbolSize(), 24.0f);
    EXPECT_TRUE(fx->SingleChannel());
    EXPECT_FALSE(fx->IdColors());
    ASSERT_NE(fx->Texture(), nullptr);
    ASSERT_NE(fx->Texture()->TheTexture(), nullptr);
    EXPECT_EQ(fx->Texture()->TheTexture()->SurfaceWidth(), 2);
}

// A node whose symbol set has no box (no symbols, or points not made yet) is
// held by the world like any other: a package keeps it as a host stream does.
TEST_F(SymbolSetWorldFixture, ANodeWithoutABoxOfItsOwnIsSavedInBothForms)
{
    struct Case
    {
        const char* name;
        int count;
        bool update;
    };
    for (const bool archive : {false, true})
        for (const Case& c : {Case{"points not made", 3, false}, Case{"no symbols", 0, true}})
        {
            SCOPED_TRACE(std::string(c.name) + (archive ? ", host stream" : ", package"));
            const std::u16string path =
                Wide(OutputPath(std::string(c.update ? "empty" : "unmade") + (archive ? ".zip" : ".vyx")));
            {
                PersistentObjectManager manager(device.Get());
                BuildWorld(manager.World(), c.count, c.update, false);
                ErrorCapture errors;
                ASSERT_TRUE(manager.SaveWorld(path.c_str(), archive, u"DefaultScene")) << errors.Text();
            }
            PersistentObjectManager loaded(device.Get());
            ErrorCapture errors;
            ASSERT_TRUE(loaded.LoadWorld(path.c_str(), archive, u"DefaultScene")) << errors.Text();
            EXPECT_EQ(NodesOf(loaded.World()).size(), 2u);
            GeometryNode* node = SymbolNode(loaded.World());
            ASSERT_NE(node, nullptr) << Describe(loaded.World());
            auto* set =
                static_cast<ASymbolSet*>(node->RenderGeometry()->GetInterface(ASymbolSet::InterfaceID()));
            EXPECT_EQ(set->Count(), c.count);
            // Loading makes the points of the symbols it read.
            EXPECT_EQ(set->VertexCount(), c.count);
            EXPECT_NE(set->Catalog(), nullptr);
        }
}

INSTANTIATE_TEST_SUITE_P(PackageAndArchive, SymbolSetWorld, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? std::string("HostStream") : std::string("Package"); });
} // namespace SerializationTests
