/*
 * Checks that a FragmentGraph written as XML reads back with the same wiring, values and exposed
 * ports, and that broken text is refused whole. The fixture registers a Scale prototype with the
 * object factory, because the XML refers to fragments by registered name and reading makes its
 * nodes from there. Running the loaded chain shows that wires and values both survived, and
 * writing it again must give the same text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"

namespace DeviceTests
{
using namespace Vyx::Devices;
using Vyx::Objects::AutoPtr;
using Vyx::Objects::Intern;

namespace
{
// Writes its input "in" times its input "factor" into its output "out".
class Scale : public AProcFragment
{
public:
    // The order of adding matters: Run and the tests reach the ports by position, with "in" at 0
    // and "factor" at 1.
    Scale()
    {
        Name(Intern(u"GraphXMLScale"));
        AutoPtr<InParameter> in = new InParameter(this, Intern(u"in"), AParameter::eFloat);
        Inputs().Add(in.Get());
        AutoPtr<InParameter> factor = new InParameter(this, Intern(u"factor"), AParameter::eFloat);
        factor->AsFloat(2.0f);
        Inputs().Add(factor.Get());
        AutoPtr<OutParameter> out = new OutParameter(this, Intern(u"out"), AParameter::eFloat);
        Outputs().Add(out.Get());
    }
    Vyx::Objects::IClone* Clone() override { return new Scale(*this); }
    bool Run(void*) override
    {
        // EffectiveInput yields the upstream output when the input is connected and the input's
        // own value otherwise, so the same Run serves the head of a chain and its later links.
        Output(0)->AsFloat(EffectiveInput(0)->AsFloat() * EffectiveInput(1)->AsFloat());
        return true;
    }
};

// The name must be one the fragment has, since the parameter found is used at once.
InParameter* In(AFragment* f, const char16_t* name)
{
    return static_cast<InParameter*>(f->Input(Intern(name))->GetInterface(InParameter::InterfaceID()));
}

OutParameter* Out(AFragment* f)
{
    return static_cast<OutParameter*>(f->Output(0)->GetInterface(OutParameter::InterfaceID()));
}

std::string XmlOf(const AFragment& f)
{
    Vyx::Objects::StringBuilderA xml;
    f.ToXML(xml);
    return std::string(xml.Text(), static_cast<size_t>(xml.Length()));
}

// `levels` elements of one tag inside one another.
std::string Nested(const std::string& tag, int levels)
{
    // Nested("node", 2) gives <node><node></node></node>.
    std::string xml;
    for (int i = 0; i < levels; ++i)
        xml += "<" + tag + ">";
    for (int i = 0; i < levels; ++i)
        xml += "</" + tag + ">";
    return xml;
}

bool Read(FragmentGraph& graph, const std::string& text)
{
    Vyx::Objects::StringBuilderA xml;
    xml.Append(text.c_str());
    return graph.FromXML(xml);
}
} // namespace

class FragmentGraphXMLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory is shared between tests, so the entry made here is taken out again in
        // TearDown; otherwise the next SetUp would add a second object under the same name.
        prototype = new Scale();
        ASSERT_TRUE(Vyx::Objects::ObjModel::Factory()->AddObject(prototype->InternalName(), prototype.Get()));
        // first (in 1.5, factor 3) -> second (factor 2 as made) -> third (factor 0.5 as set in the graph)
        graph = new FragmentGraph();
        graph->Name(Intern(u"GraphXMLChain"));
        // The ampersand and angle brackets have to be escaped on writing and restored on reading
        // for the later comparison to hold.
        graph->Description(Intern(u"three scales & a <chain>"));
        graph->AddKeyword(Intern(u"post"));
        // These pointers end with SetUp; afterwards the graph keeps the three fragments alive.
        AutoPtr<AFragment> first(new Scale()), second(new Scale()), third(new Scale());
        first->Input(0)->AsFloat(1.5f);
        first->Input(1)->AsFloat(3.0f);
        third->Input(1)->AsFloat(0.5f);
        FragmentGraph::Connect(Out(first.Get()), In(second.Get(), u"in"));
        FragmentGraph::Connect(Out(second.Get()), In(third.Get(), u"in"));
        // Only the last output is named. AddGraph follows the connections back and takes in second
        // and first as well, so the wires must exist before this call. The fragments end up in
        // running order, third at index 2.
        ASSERT_TRUE(graph->AddGraph(Out(third.Get()), false));
    }
    void TearDown() override { Vyx::Objects::ObjModel::Factory()->RemoveObject(prototype->InternalName()); }

    // Held by the fixture so that TearDown can ask it for the name it was registered under.
    AutoPtr<AFragment> prototype;
    AutoPtr<FragmentGraph> graph;
};

TEST_F(FragmentGraphXMLTest, AGraphIsMadeAgainFromItsTextWithItsWiringAndValues)
{
    ASSERT_EQ(graph->FragmentCount(), 3);
    ASSERT_TRUE(graph->Interpret(nullptr));
    // 1.5 * 3 is 4.5, times 2 is 9, times 0.5 is 4.5. Were third's factor lost and left at its
    // default of 2, the result would be 18.
    ASSERT_FLOAT_EQ(graph->Output(0)->AsFloat(), 4.5f);
    const std::string text = XmlOf(*graph);

    AutoPtr<FragmentGraph> loaded = new FragmentGraph();
    ASSERT_TRUE(Read(*loaded, text)) << text;
    EXPECT_EQ(loaded->InternalName(), Intern(u"GraphXMLChain"));
    EXPECT_EQ(loaded->Description(), Intern(u"three scales & a <chain>"));
    EXPECT_TRUE(loaded->ContainsKeyword(Intern(u"post")));
    EXPECT_EQ(loaded->FragmentType(), 6);
    ASSERT_EQ(loaded->FragmentCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // Each node must be a new object, neither shared with the graph that was written nor the
        // registered prototype itself.
        EXPECT_NE(loaded->Fragment(i), graph->Fragment(i));
        EXPECT_NE(loaded->Fragment(i), prototype.Get());
        EXPECT_EQ(loaded->Fragment(i)->Parent(), loaded.Get());
    }
    // The same exposed ports, now the loaded fragments' own.
    EXPECT_EQ(loaded->InputCount(), graph->InputCount());
    // The outputs of first and second are wired onwards, so only third's is exposed.
    ASSERT_EQ(loaded->OutputCount(), 1);
    // The exposed port is the fragment's own object, not a copy, so running the fragment fills it
    // directly.
    EXPECT_EQ(loaded->Output(0), loaded->Fragment(2)->Output(0));
    ASSERT_TRUE(loaded->Interpret(nullptr));
    EXPECT_FLOAT_EQ(loaded->Output(0)->AsFloat(), 4.5f);
    EXPECT_EQ(XmlOf(*loaded), text);
}

TEST_F(FragmentGraphXMLTest, TextThatNamesWhatIsNotThereAddsNothing)
{
    const std::string text = XmlOf(*graph);
    // Spoils a copy of the good text at the first place where from occurs. The expectation reports
    // a pattern that is no longer there, as after a change in how graphs are written.
    auto replaced = [&](const std::string& from, const std::string& to)
    {
        std::string s = text;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    struct Case
    {
        const char* what;
        std::string text;
    };
    // Each text goes wrong in one way. Node 7 is out of range because the chain has nodes 0 to 2.
    // The byte 0xF2 opens a four-byte UTF-8 sequence that the text then cuts off. The last case
    // puts a row of nines before the digits already there, far beyond the 2147483647 a 32-bit int
    // can hold.
    const Case cases[] = {
        {"unregistered fragment", replaced("fragment=\"GraphXMLScale\"", "fragment=\"GraphXMLNone\"")},
        {"input the fragment lacks", replaced("input=\"in\"", "input=\"gain\"")},
        {"output the fragment lacks", replaced("output=\"out\"", "output=\"result\"")},
        {"node out of range", replaced("from=\"0\"", "from=\"7\"")},
        {"node not a number", replaced("from=\"0\"", "from=\"-1\"")},
        {"value that does not read", replaced("name=\"factor\" value=\"0.5\" />\r\n        <input",
                                              "name=\"factor\" value=\"half\" />\r\n        <input")},
        {"second graph section", replaced("</fragment>", "<graph /></fragment>")},
        {"unknown entry", replaced("<graph>", "<graph><edge />")},
        {"not a fragment", "<graph />"},
        {"not XML", "<fragment name="},
        {"nested too deep", replaced("<graph>", "<graph>" + Nested("node", 40000))},
        {"ends inside a multi-byte sequence", text.substr(0, text.size() - 3) + "\xF2"},
        {"feature level beyond an int", replaced("feature_level=\"", "feature_level=\"9999999999")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh graph for each case, so the zero counts below show that nothing read ahead of
        // the error stays behind.
        AutoPtr<FragmentGraph> loaded = new FragmentGraph();
        EXPECT_FALSE(Read(*loaded, c.text));
        EXPECT_EQ(loaded->FragmentCount(), 0);
        EXPECT_EQ(loaded->InputCount(), 0);
        EXPECT_EQ(loaded->OutputCount(), 0);
    }
}

TEST_F(FragmentGraphXMLTest, APortANestedGraphExportsIsWrittenAndReadBack)
{
    // The chain, registered by name, is one node of an outer graph that
    // exports the chain's own output.
    AutoPtr<FragmentGraph> chain = new FragmentGraph();
    // This is the name the factory files the chain under, and it has to be set before AddObject.
    chain->InternalName(Intern(u"GraphXMLChainNode"));
    AutoPtr<AFragment> scale(new Scale());
    ASSERT_TRUE(chain->AddGraph(Out(scale.Get()), false));
    ASSERT_TRUE(Vyx::Objects::ObjModel::Factory()->AddObject(chain->InternalName(), chain.Get()));
    AutoPtr<FragmentGraph> outer = new FragmentGraph();
    outer->InternalName(Intern(u"GraphXMLOuter"));
    // The node is a clone, which leaves the registered chain without a place in outer and free to
    // serve as the pattern when the text is read.
    AutoPtr<FragmentGraph> node = static_cast<FragmentGraph*>(chain->Clone());
    ASSERT_TRUE(outer->AddFragment(node.Get()));
    // Exports the nested graph's own output object. The text then records it by the position of
    // its fragment, node 0, and by its name.
    ASSERT_TRUE(outer->Outputs().Add(node->Output(0)));
    const std::string text = XmlOf(*outer);
    EXPECT_NE(text.find("<output node=\"0\" name=\"out\" />"), std::string::npos) << text;

    AutoPtr<FragmentGraph> loaded = new FragmentGraph();
    EXPECT_TRUE(Read(*loaded, text)) << text;
    ASSERT_EQ(loaded->FragmentCount(), 1);
    ASSERT_EQ(loaded->OutputCount(), 1);
    EXPECT_EQ(loaded->Output(0), loaded->Fragment(0)->Output(0));
    EXPECT_EQ(XmlOf(*loaded), text);
    // TearDown removes only the Scale prototype, so this test takes out its own entry.
    Vyx::Objects::ObjModel::Factory()->RemoveObject(chain->InternalName());
}

} // namespace DeviceTests
