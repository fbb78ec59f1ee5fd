#include "core/style/StyleGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "stylization/fragments/ModelToScreenLineFragment.h"
#include "stylization/fragments/ToStylizationDataTypeFragment.h"
#include "tests/serialization/LooksTestSupport.h"

namespace SerializationTests
{
using Vyx::Graphics::ModelToScreenLineFragment;
using Vyx::Graphics::StyleFragment;
using Vyx::Graphics::StyleGraph;
using Vyx::Graphics::ToStylizationDataTypeFragment;

class StyleGraphPackages : public PackageFixture
{
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        // The style fragments are known by name, as start-up registers them.
        Objects::ObjModel::Factory()->AddObject(new ToStylizationDataTypeFragment());
        Objects::ObjModel::Factory()->AddObject(new ModelToScreenLineFragment());
    }
    void TearDown() override
    {
        Objects::ObjModel::Factory()->RemoveObject(ToStylizationDataTypeFragment::InterfaceID());
        Objects::ObjModel::Factory()->RemoveObject(ModelToScreenLineFragment::InterfaceID());
        PackageFixture::TearDown();
    }
};

TEST_F(StyleGraphPackages, AStyleGraphComesBackPreparedAsAStyleGraph)
{
    AutoPtr<StyleGraph> graph(new StyleGraph());
    graph->Name(Objects::Intern(u"LooksStyleGraph"));
    auto* to = new ToStylizationDataTypeFragment();
    auto* m2s = new ModelToScreenLineFragment();
    auto out = [](StyleFragment* f)
    {
        return static_cast<Devices::OutParameter*>(
            f->Output(StyleFragment::OutputCacheID())->GetInterface(Devices::OutParameter::InterfaceID()));
    };
    Devices::FragmentGraph::Connect(
        out(to), static_cast<Devices::InParameter*>(
                     m2s->Input(StyleFragment::InputCacheID())->GetInterface(Devices::InParameter::InterfaceID())));
    graph->AddGraph(out(m2s), false);
    ASSERT_TRUE(Save({graph.Get()}));

    auto* loaded = As<StyleGraph>(Load(StyleGraph::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, graph.Get());
    ASSERT_EQ(loaded->FragmentCount(), 2);
    EXPECT_EQ(loaded->Fragment(1)->InternalName(), ModelToScreenLineFragment::InterfaceID());
    EXPECT_EQ(loaded->Fragment(1)->Output(StyleFragment::OutputCacheID())->AsUStringArray()[0],
              Objects::Intern(u"ModelToScreenLineFragment.ModelToScreenLineFragment"));
    EXPECT_TRUE(loaded->IsViewDependent());
    EXPECT_EQ(loaded->ResultSpace(), StyleGraph::eResultNotSet);
    EXPECT_EQ(loaded->ResultFragment(), loaded->Fragment(1));
}
} // namespace SerializationTests
