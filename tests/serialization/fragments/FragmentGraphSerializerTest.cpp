/*
 * Saves graphs of script fragments and checks that loading brings back the graph, the values set
 * inside it and the prototypes it was made from. SetUp registers two fragments as prototypes and
 * builds a graph from clones of them. A typical test saves, calls Forget to empty the factory of
 * these names and loads, so that what is registered afterwards came from the stored data. Equality
 * is judged by the XML text of the fragments. Other tests damage the stored bytes or build a graph
 * that cannot be saved, and expect an error and no registered graph.
 */
#include <filesystem>
#include <string>

#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/StringBuilder.h"
#include "script/fragments/ScriptFragment.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "tests/serialization/LooksTestSupport.h"

namespace SerializationTests
{
namespace fs = std::filesystem;
using Devices::FragmentGraph;

namespace
{
std::string XmlOf(const Devices::AFragment& f)
{
    Objects::StringBuilderA xml;
    f.ToXML(xml);
    return std::string(xml.Text(), static_cast<size_t>(xml.Length()));
}

// Gives a text in the form the stored parts hold it, the hex of its UTF-16 bytes, so that tests
// can search for it and replace it there.
std::string TextHex(const std::u16string& text)
{
    return Hex(text.data(), text.size() * 2);
}

// The resource id of a fragment's record.
std::u16string RecordOf(Objects::UString* name)
{
    return u"content." + GeneralSerializer::UniqueName(name->Text());
}
} // namespace

// A graph of two script fragments, registered as prototypes, one of them
// valued differently inside the graph.
class FragmentGraphPackages : public PackageFixture
{
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        extract = fs::path(OutputPath("fragment-graphs")) / "extract";
        fs::remove_all(extract);
        Devices::Sys::FileHandler()->ExtractionFolder(Wide((extract / "").string()).c_str());
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (const char* part : {"Blur", "Tone", "Chain"})
            names.push_back(Objects::Intern(Wide(std::string("LooksGraph") + part + "_" + test)));
        blur = Script(names[0], 1.0f);
        tone = Script(names[1], 2.0f);
        // The two fragments go into the factory under their own names, while the graph made below
        // stays unregistered until a load or a test adds it.
        for (ScriptFragment* f : {blur.Get(), tone.Get()})
            ASSERT_TRUE(Objects::ObjModel::Factory()->AddObject(f->InternalName(), f));
        graph = new FragmentGraph();
        graph->Name(names[2]);
        // The graph gets clones, so setting 0.25 on the first one leaves the blur prototype at
        // 1.0. A loaded graph can then show whether its own value or the prototype's was used.
        AutoPtr<Devices::AFragment> first(dynamic_cast<Devices::AFragment*>(blur->Clone()));
        AutoPtr<Devices::AFragment> second(dynamic_cast<Devices::AFragment*>(tone->Clone()));
        first->Input(0)->AsFloat(0.25f);
        graph->AddFragment(first.Get());
        graph->AddFragment(second.Get());
        // The first fragment's input is also listed as an input of the graph itself; it is the
        // same parameter object, not a copy.
        graph->Inputs().Add(first->Input(0));
    }
    void TearDown() override
    {
        // Covers names that a test added to the list, such as the outer graph's.
        for (Objects::UString* n : names)
            Objects::ObjModel::Factory()->RemoveObject(n);
        Devices::Sys::FileHandler()->ExtractionFolder(nullptr);
        graph = nullptr;
        blur = tone = nullptr;
        PackageFixture::TearDown();
    }

    // Makes a fragment with one float input, "strength", and one command. The command gives the
    // XML comparison something beyond the input's value to check.
    static AutoPtr<ScriptFragment> Script(Objects::UString* name, float strength)
    {
        AutoPtr<ScriptFragment> f(new ScriptFragment());
        f->Name(name);
        AutoPtr<Devices::InParameter> in(
            new Devices::InParameter(f.Get(), Objects::Intern(u"strength"), Devices::AParameter::eFloat));
        in->AsFloat(strength);
        f->Inputs().Add(in.Get());
        f->AddCommand(u"SetParameter", u"strength", u"0.5");
        return f;
    }

    // Removes the prototypes, as a new process that has not loaded them.
    void Forget()
    {
        // Also runs for names that are not registered, such as the graph's right after SetUp, so
        // removing an absent name has to be harmless.
        for (Objects::UString* n : names)
            Objects::ObjModel::Factory()->RemoveObject(n);
    }

    fs::path extract;
    std::vector<Objects::UString*> names;
    AutoPtr<ScriptFragment> blur, tone;
    AutoPtr<FragmentGraph> graph;
};

TEST_F(FragmentGraphPackages, AGraphLoadsItsFragmentsBeforeItself)
{
    // Both texts are taken before the save, as the reference for what the load brings back.
    const std::string text = XmlOf(*graph);
    const std::string blurText = XmlOf(*blur);
    ASSERT_TRUE(Save({graph.Get()}));
    Forget();
    auto* loaded = As<FragmentGraph>(Load(FragmentGraph::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(result, eSerializerSuccess);
    // The save was given only the graph, yet the names of both its fragments must be registered
    // again as well.
    for (Objects::UString* n : names)
        EXPECT_TRUE(Objects::ObjModel::Factory()->Contains(n)) << OS::Utf16ToUtf8(n->Text());
    ASSERT_EQ(loaded->FragmentCount(), 2);
    EXPECT_EQ(loaded->Fragment(0)->InternalName(), names[0]);
    EXPECT_EQ(loaded->Fragment(1)->InternalName(), names[1]);
    // The graph's own value of the first fragment, the prototype's of the second.
    EXPECT_FLOAT_EQ(loaded->Fragment(0)->Input(0)->AsFloat(), 0.25f);
    EXPECT_FLOAT_EQ(loaded->Fragment(1)->Input(0)->AsFloat(), 2.0f);
    EXPECT_EQ(XmlOf(*loaded), text);
    // The registered fragment is the stored prototype, commands and all.
    std::unique_ptr<Objects::IClone> made(Objects::ObjModel::Factory()->Create(names[0]));
    auto* registered = dynamic_cast<Devices::AFragment*>(made.get());
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(XmlOf(*registered), blurText);
    // Ownership moves from the unique_ptr to the AutoPtr on the next line, so the object is not
    // freed by both. Until here the unique_ptr would have freed it had the cast failed.
    made.release();
    AutoPtr<Devices::AFragment> hold(registered);
}

// On a host stream the graph's fragments travel inside the graph's record;
// a stream cut anywhere in it is refused with an error and registers nothing.
TEST_F(FragmentGraphPackages, OnAHostStreamTheGraphCarriesItsFragments)
{
    const std::string text = XmlOf(*graph);
    const std::string blurText = XmlOf(*blur);
    ASSERT_TRUE(SaveToStream({graph.Get()}));
    Forget();
    auto* loaded = As<FragmentGraph>(LoadFromStream());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(result, eSerializerSuccess);
    for (Objects::UString* n : names)
        EXPECT_TRUE(Objects::ObjModel::Factory()->Contains(n)) << OS::Utf16ToUtf8(n->Text());
    ASSERT_EQ(loaded->FragmentCount(), 2);
    EXPECT_FLOAT_EQ(loaded->Fragment(0)->Input(0)->AsFloat(), 0.25f);
    EXPECT_FLOAT_EQ(loaded->Fragment(1)->Input(0)->AsFloat(), 2.0f);
    EXPECT_EQ(XmlOf(*loaded), text);
    std::unique_ptr<Objects::IClone> made(Objects::ObjModel::Factory()->Create(names[0]));
    AutoPtr<Devices::AFragment> registered(dynamic_cast<Devices::AFragment*>(made.release()));
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(XmlOf(*registered), blurText);

    std::vector<uint8_t>* bytes = StreamBytes();
    ASSERT_NE(bytes, nullptr);
    // A full copy is needed because the loop below shortens the stream's own buffer in place.
    const std::vector<uint8_t> whole = *bytes;
    // The step spreads at most 61 cuts over the stream, whatever its size. With 6100 bytes it is
    // 101, giving lengths 0, 101 and so on up to 6060. The empty stream is the first cut, and the
    // full length is not reached.
    for (size_t length = 0; length < whole.size(); length += 1 + whole.size() / 61)
    {
        SCOPED_TRACE(length);
        // The full load above registered these names, and they would make the check for the
        // graph's name fail.
        Forget();
        bytes->assign(whole.begin(), whole.begin() + long(length));
        ErrorCapture errors;
        EXPECT_EQ(LoadFromStream(), nullptr);
        EXPECT_FALSE(errors.messages.empty());
        EXPECT_FALSE(Objects::ObjModel::Factory()->Contains(names[2]));
    }
}

TEST_F(FragmentGraphPackages, AGraphInsideAGraphLoadsBeforeTheOuterOne)
{
    // The chain graph is registered and used, copied, as the first fragment
    // of an outer graph beside another copy of the tone fragment.
    ASSERT_TRUE(Objects::ObjModel::Factory()->AddObject(names[2], graph.Get()));
    Objects::UString* outerName = Objects::Intern(std::u16string(names[2]->Text()) + u"_outer");
    // Added to the list so that Forget and TearDown remove the outer graph as well.
    names.push_back(outerName);
    AutoPtr<FragmentGraph> outer = new FragmentGraph();
    outer->Name(outerName);
    AutoPtr<Devices::AFragment> inner(dynamic_cast<Devices::AFragment*>(graph->Clone()));
    AutoPtr<Devices::AFragment> last(dynamic_cast<Devices::AFragment*>(tone->Clone()));
    outer->AddFragment(inner.Get());
    outer->AddFragment(last.Get());
    ASSERT_TRUE(Save({outer.Get()}));
    // Drops all four names, the inner graph's included, so the nested graph has to come from the
    // package.
    Forget();
    auto* loaded = As<FragmentGraph>(Load(FragmentGraph::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(result, eSerializerSuccess);
    for (Objects::UString* n : names)
        EXPECT_TRUE(Objects::ObjModel::Factory()->Contains(n)) << OS::Utf16ToUtf8(n->Text());
    ASSERT_EQ(loaded->FragmentCount(), 2);
    auto* nested = As<FragmentGraph>(loaded->Fragment(0));
    ASSERT_NE(nested, nullptr);
    ASSERT_EQ(nested->FragmentCount(), 2);
    // The value set inside the inner graph survives two levels: the clone made for the outer
    // graph, and the save and load.
    EXPECT_FLOAT_EQ(nested->Fragment(0)->Input(0)->AsFloat(), 0.25f);
    EXPECT_EQ(XmlOf(*loaded), XmlOf(*outer));
}

TEST_F(FragmentGraphPackages, AnEmptyGraphIsReadFromItsText)
{
    // With no fragments there are no records to load first, and the graph's name and its count of
    // zero must still come back.
    AutoPtr<FragmentGraph> empty = new FragmentGraph();
    empty->Name(names[2]);
    ASSERT_TRUE(Save({empty.Get()}));
    Forget();
    auto* loaded = As<FragmentGraph>(Load(FragmentGraph::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->FragmentCount(), 0);
    EXPECT_EQ(loaded->InternalName(), names[2]);
}

TEST_F(FragmentGraphPackages, AGraphWhoseFragmentDoesNotLoadIsNotLoaded)
{
    // One kind of damage to the stored part: the first match of from is replaced by to.
    struct Case
    {
        const char* what;
        std::string from, to;
    };
    // The blur fragment's record is stored after the graph's: its name, then
    // its table entry, are damaged.
    const Case cases[] = {
        {"fragment without a name", "n=\"Name\" t=\"3\">" + TextHex(names[0]->Text()),
         "n=\"Nameless\" t=\"3\">" + TextHex(names[0]->Text())},
        {"entry naming no fragment", TextHex(RecordOf(names[0])), TextHex(u"content.nothing")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Saved anew for each case, because the case before it changed the stored bytes.
        ASSERT_TRUE(Save({graph.Get()}));
        Forget();
        std::string stored;
        {
            auto scene = package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene");
            auto part = scene->findPart(u"fragments");
            stored.assign(part->bytes()->begin(), part->bytes()->end());
        }
        // The search for the damage starts at the graph's name, so an earlier occurrence of the
        // same text is passed over. If the name is not found, the second search finds nothing
        // either and the assertion below stops the test.
        const size_t graphAt = stored.find(TextHex(names[2]->Text()));
        const size_t at = stored.find(c.from, graphAt);
        ASSERT_NE(at, std::string::npos) << c.from;
        stored.replace(at, c.from.size(), c.to);
        {
            auto scene = package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene");
            // The part is written back whole, since the replacement may differ in length, as
            // "Nameless" does from "Name".
            scene->findPart(u"fragments")->bytes()->assign(stored.begin(), stored.end());
        }
        ErrorCapture errors;
        EXPECT_EQ(Load(FragmentGraph::InterfaceID()), nullptr);
        EXPECT_EQ(result, eSerializerFailure);
        EXPECT_FALSE(errors.messages.empty());
        EXPECT_FALSE(Objects::ObjModel::Factory()->Contains(names[2]));
        // Clears whatever the refused load had registered, so the next case starts from an empty
        // factory too.
        Forget();
    }
}

TEST_F(FragmentGraphPackages, AGraphHoldingANamelessFragmentIsNotSaved)
{
    // A fragment of a class without a serializer is left to the process to
    // make; without a name the graph's text could not name it.
    struct Nameless : Devices::AProcFragment
    {
        // A clone must be of the same class, so that the copy is also one without a serializer.
        Objects::IClone* Clone() override { return new Nameless(*this); }
    };
    AutoPtr<Nameless> nameless(new Nameless());
    // Becomes the graph's third fragment, beside the two named ones that would save without
    // trouble.
    graph->AddFragment(nameless.Get());
    ErrorCapture errors;
    EXPECT_FALSE(Save({graph.Get()}));
    EXPECT_TRUE(errors.Mentions(u"without a name")) << errors.Text();
}

TEST_F(FragmentGraphPackages, AGraphListingItselfIsRefused)
{
    ASSERT_TRUE(Save({graph.Get()}));
    Forget();
    // The first table entry is pointed back at the graph's own record.
    EditPart(u"fragments", ">" + TextHex(RecordOf(names[0])), ">" + TextHex(RecordOf(names[2])));
    ErrorCapture errors;
    EXPECT_EQ(Load(FragmentGraph::InterfaceID()), nullptr);
    EXPECT_EQ(result, eSerializerFailure);
    EXPECT_TRUE(errors.Mentions(u"lists itself")) << errors.Text();
    EXPECT_FALSE(Objects::ObjModel::Factory()->Contains(names[2]));
}

} // namespace SerializationTests
