/*
 * Checks that a script fragment written as XML reads back with the same content, and that texts
 * which cannot be used are refused with a message. Helpers turn a fragment into text and back,
 * fill it with a wide range of commands and render its command list as comparable lines. The round
 * trip runs from fragment to text, to a second fragment and to text again. Refused documents go
 * through one parameterised test, which also runs the fragment afterwards. The last test reads
 * deeply nested text on a thread with a small stack.
 */
#include "platform/devices/fragments/AliasParameter.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/strings/StringBuilder.h"
#include "tests/script/ScriptTestSupport.h"

#include <pthread.h>

#include <string>

namespace ScriptTests
{
namespace
{
std::string Xml(const ScriptFragment& f)
{
    // The builder is local, and its text is copied into the returned string before it is
    // destroyed.
    Objects::StringBuilderA out;
    f.ToXML(out);
    return out.Text();
}

bool Read(ScriptFragment& f, const std::string& text)
{
    Objects::StringBuilderA in;
    // The length is passed in bytes, so text with multi-byte characters, or one that ends inside
    // such a character, goes to the reader as it is.
    in.Append(text.c_str(), int(text.size()));
    return f.FromXML(in);
}

// Every command with every argument its writer writes, in the command order.
void AddEveryCommand(ScriptFragment& f)
{
    f.AddCommand(u"BeginFrame");
    // "NULL" is an ordinary text here, while nullptr stands for an absent argument. The writer
    // gives the absent one as value="", so it reads back as an empty text and not as null.
    f.AddCommand(u"AcquireBuffer", u"buf", u"NULL", u"4", nullptr, u"ReadWrite");
    f.AddCommand(u"AcquireTarget", u"half", u"@final", nullptr, u"0.5,0.5", u"false", u"true");
    f.AddCommand(u"AssignTarget", u"copy", u"@final", u"R8G8B8A8_UNORM");
    f.AddCommand(u"ReleaseGlobalTargets", u"::t*");
    f.AddCommand(u"ReleaseLocalTarget", u"half");
    // The list is written and read but not run, so the conditions need not nest sensibly and the
    // names need not exist.
    f.AddCommand(u"If", u"flag");
    f.AddCommand(u"IfNot", u"flag");
    f.AddCommand(u"Else");
    f.AddCommand(u"EndIf");
    f.AddCommand(u"SetState", u"s", u"BlendOver");
    f.AddCommand(u"SetStateCommand", u"SetStateParameter", u"states", u"SourceBlend", u"One", u"1");
    f.AddCommand(u"Declare", u"x", u"float", u"1.5");
    f.AddCommand(u"SetTarget", u"0", u"half", u"EStereoLeftEye");
    // The eye is empty here and not absent, so the command has three arguments before writing and
    // two after reading. The round trip evens this out by hand.
    f.AddCommand(u"SetTarget", u"1", u"half", u"");
    f.AddCommand(u"SetDepthStencil", u"ds", u"false");
    f.AddCommand(u"SetUnorderedAccessView", u"2", u"buf");
    f.AddCommand(u"SetCamera", u"@camera", u"1");
    f.AddCommand(u"SetViewport", u"0,0,0.5,0.5");
    f.AddCommand(u"SetScissorRect", u"0,0,1,1", u"1");
    f.AddCommand(u"SetEffect", u"fx", u"Blur", u"BlurHoriz", u"A=1,B");
    f.AddCommand(u"SetFragmentEffect", u"ffx", u"SomeGraph");
    f.AddCommand(u"SetEffectParameter", u"fx", u"gColor", u"1,0,0,1", u"VirtualDeviceGLCore");
    f.AddCommand(u"SetParameter", u"x", u"2");
    f.AddCommand(u"SetTexture", u"fx", u"gTex", u"LinearClamp", u"half");
    f.AddCommand(u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents");
    f.AddCommand(u"SetRenderParameter", u"ScriptPipeRenderer", u"MultiThreaded", u"false");
    f.AddCommand(u"GetRenderParameter", u"ScriptPipeRenderer", u"MultiThreaded", u"mt");
    f.AddCommand(u"Call", u"SomeCallback", u"a", nullptr, u"c");
    f.AddCommand(u"EvaluateParameter", u"input", u"true");
    f.AddCommand(u"AddClippingPlane", u"plane");
    f.AddCommand(u"RestoreClippingPlane");
    f.AddCommand(u"EnableSRGBWrite", u"true");
    f.AddCommand(u"Clear", u"0,0,0,1", u"1", nullptr, u"3");
    f.AddCommand(u"ClearRegion", u"1,1,1,1", nullptr, nullptr, u"0.25,0.25,0.75,0.75");
    // The destination comes first in the arguments, while the writer puts srcName before destName.
    // A mix-up of the two would show in the layout check.
    f.AddCommand(u"CopyDepthStencil", u"dest", u"src");
    f.AddCommand(u"CopyTarget", u"a", u"b", u"0,0", u"1,1", u"4,4");
    f.AddCommand(u"Render", u"quad", u"false");
    f.AddCommand(u"GetCapability", u"TargetsDifferentFormat", u"can");
    f.AddCommand(u"ClearUnorderedAccessView", u"buf", u"1,2,3,4");
    f.AddCommand(u"EndFrame");
}

// Gives one line per command with its name, argument count and arguments, such as
// "SetTarget|2|1|half". The count makes a dropped last argument visible, and "<null>" keeps an
// absent text apart from an empty one.
std::vector<std::string> Texts(const ScriptFragment& f)
{
    std::vector<std::string> all;
    SScriptCommandIterator it = f.GetScriptCommandIterator();
    // Next returns null after the last command, which ends the loop.
    while (SScriptCommand* c = it.Next())
    {
        std::string line = Utf8(c->Name()) + "|" + std::to_string(c->ArgCount());
        for (int i = 0; i < c->ArgCount(); ++i)
            line += "|" + (c->Arg(i).Text ? Utf8(c->Arg(i).Text) : std::string("<null>"));
        all.push_back(line);
    }
    return all;
}
} // namespace

using ScriptFragmentXMLTest = ScriptTest;

TEST_F(ScriptFragmentXMLTest, WritesTheLayoutAndReadsEveryCommandBack)
{
    ScriptFragment* f = Script(u"Post");
    f->InternalName(U(u"PostInternal"));
    f->Description(U(u"Blurs the frame"));
    f->AddKeyword(U(u"post"));
    f->AddStdTargetParameters();
    // The value is set so that the round trip has something to lose: z is 1 here and is checked
    // again on the fragment read back.
    f->Input(U(u"viewport"))->AsFloat4(0, 0, 1, 1);
    f->AddEffectInstanceParameter(u"strength", u"gStrength", u"fx");
    // With a null parameter name the input's own name is used, so the text below has
    // parameter="threads".
    f->AddRenderParameter(u"threads", nullptr, u"ScriptPipeRenderer");
    AddEveryCommand(*f);
    const std::string xml = Xml(*f);

    // Spaces, attribute order and the CR LF line ends are part of what is compared. Searching for
    // a piece leaves the text before it open.
    EXPECT_NE(
        xml.find(
            "    <parametershare>\r\n"
            "        <parameter name=\"strength\" effect=\"fx\" parameter=\"gStrength\" />\r\n"
            "        <parameter name=\"threads\" renderer=\"ScriptPipeRenderer\" parameter=\"threads\" />\r\n"
            "    </parametershare>\r\n"
            "    <implementation render=\"Vyx\" language=\"ScriptInterpreter\" version=\"0.1\" >\r\n"
            "        <scriptCommands>\r\n"
            "            <BeginFrame />\r\n"),
        std::string::npos)
        << xml;
    EXPECT_NE(xml.find("            <CopyDepthStencil srcName=\"src\" destName=\"dest\" />\r\n"),
              std::string::npos);
    EXPECT_NE(xml.find("            <AcquireBuffer name=\"buf\" relSize=\"NULL\" size=\"4\" value=\"\" "
                       "accessFlag=\"ReadWrite\" />"),
              std::string::npos)
        << "an absent argument that is always written is written empty";
    EXPECT_NE(xml.find("<SetTarget index=\"1\" value=\"half\" />"), std::string::npos)
        << "an empty eye is left out";
    // EndFrame is the last command added, so the text has to end with it, the closing tags and one
    // blank line.
    const std::string end = "            <EndFrame />\r\n        </scriptCommands>\r\n    "
                            "</implementation>\r\n</fragment>\r\n\r\n";
    EXPECT_EQ(xml.substr(xml.size() - end.size()), end);

    ScriptFragment* back = Script(u"Back");
    // Emptied so that the count of inputs below is that of the inputs read from the text.
    back->Inputs().Clear();
    Reports reports;
    ASSERT_TRUE(Read(*back, xml)) << reports.Joined();
    EXPECT_EQ(Utf8(back->Name()), "Post");
    EXPECT_EQ(Utf8(back->InternalName()), "PostInternal");
    EXPECT_EQ(back->FragmentType(), ScriptFragment::kScriptFragmentType);
    EXPECT_EQ(Utf8(back->Description()), "Blurs the frame");
    EXPECT_TRUE(back->ContainsKeyword(U(u"post")));
    ASSERT_EQ(back->InputCount(), 3);
    EXPECT_EQ(back->Input(2)->Type(), AParameter::eFloat4);
    EXPECT_FLOAT_EQ(back->Input(2)->AsFloat4().z, 1.0f);
    ASSERT_EQ(back->OutputCount(), 1);
    EXPECT_EQ(back->Output(0)->Type(), AParameter::eTarget);
    ASSERT_EQ(back->EffectInstanceParameterConnections()->Count(), 1);
    EXPECT_EQ((*back->EffectInstanceParameterConnections())[0].parameter, U(u"gStrength"));
    EXPECT_EQ((*back->RendererParameterConnections())[0].target, U(u"ScriptPipeRenderer"));

    std::vector<std::string> written = Texts(*f), read = Texts(*back);
    // Absent arguments the writer always writes come back as empty texts.
    for (std::string& line : written)
        for (size_t at; (at = line.find("<null>")) != std::string::npos;)
            line.replace(at, 6, "");
    // The read side is treated alike, since an attribute missing before a later one leaves a null
    // argument there too.
    for (std::string& line : read)
        for (size_t at; (at = line.find("<null>")) != std::string::npos;)
            line.replace(at, 6, "");
    // An empty eye is not written, so that argument does not come back.
    for (std::string& line : written)
        if (line == "SetTarget|3|1|half|")
            line = "SetTarget|2|1|half";
    EXPECT_EQ(read, written);
    EXPECT_TRUE(reports.messages.empty()) << reports.Joined();
    EXPECT_EQ(Xml(*back).substr(Xml(*back).find("<parametershare>")),
              xml.substr(xml.find("<parametershare>")))
        << "a read fragment writes the same text again";
}

TEST_F(ScriptFragmentXMLTest, ValuesAreEscapedAndNamesKeepTheirCharacters)
{
    // The name mixes a letter outside ASCII with quotes, angle brackets and an ampersand, which
    // have a meaning in XML.
    ScriptFragment* f = Script(u"Qu\u00e9 \"<&>\"");
    f->AddCommand(u"Declare", u"s", u"string", u"a<b & \"c\"");
    f->AddCommand(u"Declare", u"\u00fcber", u"float", u"1");
    const std::string xml = Xml(*f);
    // Unescaped, the quote would end the attribute and the "<" would not be allowed inside it, so
    // the value has to stand in the text in this form.
    EXPECT_NE(xml.find("value=\"a&lt;b &amp; &quot;c&quot;\""), std::string::npos) << xml;
    ScriptFragment* back = Script(u"Back");
    ASSERT_TRUE(Read(*back, xml));
    EXPECT_EQ(back->Name(), U(u"Qu\u00e9 \"<&>\""));
    // Declare takes name, type and value in this order, so the value is Arg2 and the name Arg0.
    EXPECT_EQ(back->Command(0).Arg2().Text, U(u"a<b & \"c\""));
    EXPECT_EQ(back->Command(1).Arg0().Text, U(u"\u00fcber")) << "UTF-8 is decoded whatever the locale";
}

// An empty description or keyword (an empty CDATA section) is written as
// none, so what is written for it reads back and writes the same text.
TEST_F(ScriptFragmentXMLTest, EmptyDescriptionsAndKeywordsReadBackAsWritten)
{
    // Holds an empty description, an empty keyword and the keyword k. Of these k alone may show up
    // in the written text.
    const std::string text =
        "<fragment uiName=\"n\" name=\"Empty\" type=\"ScriptFragment\" feature_level=\"3\">"
        "<description><![CDATA[]]></description><keyword><![CDATA[]]></keyword><keyword>k</keyword></fragment>";
    ScriptFragment* read = Script(u"Read");
    ASSERT_TRUE(Read(*read, text));
    const std::string written = Xml(*read);
    EXPECT_EQ(written.find("<description>"), std::string::npos) << written;
    EXPECT_NE(written.find("<keyword>k</keyword>"), std::string::npos) << written;
    ScriptFragment* back = Script(u"Back");
    ASSERT_TRUE(Read(*back, written));
    // The first reading may drop the empty parts, but from then on writing and reading have to
    // leave the text unchanged.
    EXPECT_EQ(Xml(*back), written);
}

// `levels` elements nested inside one another in a fragment's command list.
std::string DeepNops(int levels)
{
    // The elements fragment, implementation and scriptCommands add three levels of their own, so
    // DeepNops(2) nests five deep.
    std::string xml = "<fragment uiName=\"n\" name=\"n\" type=\"ScriptFragment\"><implementation><scriptCommands>";
    for (int i = 0; i < levels; ++i)
        xml += "<Nop>";
    for (int i = 0; i < levels; ++i)
        xml += "</Nop>";
    return xml + "</scriptCommands></implementation></fragment>";
}

const char* DeepDocument()
{
    // The string is static because the test parameters keep just the pointer, which has to stay
    // valid while the tests run. It is built once, on the first call: 40000 pairs of tags with 11
    // characters each make about 440 kB.
    static const std::string xml = DeepNops(40000);
    return xml.c_str();
}

// One text to be refused and the message expected for it. The struct holds pointers and no copies,
// so the texts have to be literals or static strings.
struct BadDocument
{
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* label;
    const char* xml;
    const char* warning;
};

// Joins the shared fixture, which supplies the interpreter, with a document as the parameter of
// the test.
class ScriptFragmentXMLBadTest : public ScriptTest, public ::testing::WithParamInterface<BadDocument>
{
};

// The reason is reported, and the refusal is an error.
TEST_P(ScriptFragmentXMLBadTest, RefusesWithAnErrorAndStaysUsable)
{
    const BadDocument& k = GetParam();
    ScriptFragment* f = Script(u"Kept");
    // A command that is known to run, so that rendering after the refusal says something about the
    // fragment and not about the command.
    f->AddCommand(u"Declare", u"x", u"float", u"1");
    Reports reports;
    EXPECT_FALSE(Read(*f, k.xml));
    EXPECT_TRUE(reports.Has(k.warning)) << reports.Joined();
    EXPECT_EQ(reports.errors, 1) << reports.Joined();
    // Asks just that the command list was not emptied by the refused text.
    EXPECT_GE(f->CommandCount(), 1);
    EXPECT_TRUE(interpreter->RenderFragment(f)) << "the fragment still runs";
}

// Byte positions count from 0: 52 bytes stand before 0xF2, which opens a four-byte sequence that
// never ends, and 18 before 0xC0, which does not occur in valid UTF-8. The size 40000000 is beyond
// the limit of 65536, and the feature level 4000000000 is beyond 2147483647, the largest 32-bit
// int. The function at the end names each test by its label, so a failure shows which document it
// was.
INSTANTIATE_TEST_SUITE_P(
    Documents, ScriptFragmentXMLBadTest,
    ::testing::Values(
        BadDocument{"NoName", "<fragment name=\"n\" type=\"ScriptFragment\"/>",
                    "The script fragment's name is not set in the XML file."},
        BadDocument{"NoInternalName", "<fragment uiName=\"n\" type=\"ScriptFragment\"/>",
                    "The script fragment's internal name is not set in the XML file."},
        BadDocument{"NoType", "<fragment uiName=\"n\" name=\"n\"/>",
                    "The script fragment type is not set in the XML file."},
        BadDocument{"Empty", "", "cannot be read"},
        BadDocument{"Malformed", "<fragment uiName=\"n\" name=\"n\" type=\"ScriptFragment\"><properties>",
                    "cannot be read"},
        BadDocument{
            "PropertyWithoutName",
            "<fragment uiName=\"n\" name=\"n\" type=\"ScriptFragment\"><properties><float size=\"1\"/>"
            "</properties></fragment>",
            "The name of the input parameter int the script fragment is not set in the XML file."},
        BadDocument{"OutputWithoutName",
                    "<fragment uiName=\"n\" name=\"n\" "
                    "type=\"ScriptFragment\"><outputs><target/></outputs></fragment>",
                    "The name of the input parameter in the script fragment is not set in the XML file."},
        BadDocument{"DeeplyNested", DeepDocument(), "nests elements deeper than 256 levels"},
        // TinyXML would read on past the terminating zero of a text ending inside a
        // multi-byte sequence.
        BadDocument{"EndsInsideAMultiByteSequence", "<fragment uiName=\"n\" name=\"n\" type=\"ScriptFragment\">\xF2",
                    "not UTF-8 at byte 52"},
        BadDocument{"InvalidUtf8InAName",
                    "<fragment uiName=\"\xC0\xAF\" name=\"n\" type=\"ScriptFragment\"></fragment>",
                    "not UTF-8 at byte 18"},
        BadDocument{"ArraySizeBeyondTheLimit",
                    "<fragment uiName=\"n\" name=\"n\" type=\"ScriptFragment\"><properties>"
                    "<matrix name=\"m\" size=\"40000000\"/></properties></fragment>",
                    "The size of input m of the script fragment n is not a number up to 65536."},
        BadDocument{"NegativeArraySize",
                    "<fragment uiName=\"n\" name=\"n\" type=\"ScriptFragment\"><properties>"
                    "<float name=\"m\" size=\"-3\"/></properties></fragment>",
                    "The size of input m of the script fragment n is not a number"},
        BadDocument{"InputOfAnUnknownType",
                    "<fragment uiName=\"n\" name=\"n\" type=\"ScriptFragment\"><properties>"
                    "<quaternion name=\"q\"/></properties></fragment>",
                    "The input q of the script fragment n has an unknown type: quaternion"},
        BadDocument{"OutputOfAnUnknownType",
                    "<fragment uiName=\"n\" name=\"n\" type=\"ScriptFragment\"><outputs>"
                    "<quaternion name=\"q\"/></outputs></fragment>",
                    "The output q of the script fragment n has an unknown type: quaternion"},
        BadDocument{"TwoInputsOfOneName",
                    "<fragment uiName=\"n\" name=\"n\" type=\"ScriptFragment\"><properties>"
                    "<float name=\"a\"/><int name=\"a\"/></properties></fragment>",
                    "Two inputs of the script fragment n are named a."},
        BadDocument{"FeatureLevelBeyondAnInt",
                    "<fragment uiName=\"n\" name=\"n\" type=\"ScriptFragment\" feature_level=\"4000000000\"/>",
                    "The feature level of the script fragment n is not a number a level can hold."}),
    [](const ::testing::TestParamInfo<BadDocument>& info) { return std::string(info.param.label); });

TEST_F(ScriptFragmentXMLTest, ReadsOnPastWhatItDoesNotKnow)
{
    // The order of the blocks matters. The first values block sets "later" before the properties
    // declare it, so the name is still unknown there. For "f" two values follow: the int does not
    // match the declared float and is reported, and the float gives 2.5.
    const char* xml =
        "<fragment uiName=\"n\" name=\"n\" type=\"ScriptFragment\" feature_level=\"40\">"
        "<values><float name=\"later\" value=\"1\"/></values>"
        "<properties><float name=\"later\" bogus=\"1\"/><float name=\"f\"/></properties>"
        "<values><int name=\"f\" value=\"2\"/><float name=\"f\" size=\"1\" value=\"2.5\"/></values>"
        "<outputs><alias name=\"nothing\"/><alias name=\"f\"/></outputs>"
        "<parametershare><parameter name=\"a\" other=\"x\" parameter=\"p\"/></parametershare>"
        "<surprise/>"
        "<implementation><scriptCommands><Clear value=\"1\" depth=\"1\"/><SetDrawMethod name=\"m\"/>"
        "<NotACommand/></scriptCommands></implementation>"
        "<implementation><scriptCommands><EndFrame/></scriptCommands></implementation>"
        "</fragment>";
    ScriptFragment* f = Script(u"Read");
    Reports reports;
    ASSERT_TRUE(Read(*f, xml));
    EXPECT_EQ(f->FeatureLevel(), 40);
    EXPECT_TRUE(reports.Has(
        "Unknown parameter named later found while loading values from the script fragment named n"));
    EXPECT_TRUE(reports.Has("Unknown property type bogus found in script fragment n"));
    EXPECT_TRUE(reports.Has(
        "The type for parameter named f does not match the parameter type in the fragment named n"));
    EXPECT_TRUE(reports.Has("Unknown value surprise found in script fragment n"));
    EXPECT_FLOAT_EQ(f->Input(U(u"f"))->AsFloat(), 2.5f);
    ASSERT_EQ(f->OutputCount(), 1) << "an alias of no input adds nothing";
    // An alias output leads to the input of the same name, so both calls have to give the same
    // object.
    EXPECT_EQ(f->EffectiveOutput(0), f->Input(U(u"f")));
    // The connection names neither an effect nor a renderer, so it ends up in neither list.
    EXPECT_EQ(f->EffectInstanceParameterConnections()->Count() + f->RendererParameterConnections()->Count(),
              0);
    // Clear, SetDrawMethod and, from the second implementation, EndFrame are left.
    ASSERT_EQ(f->CommandCount(), 3) << "the unknown tag is dropped; both implementations are read";
    // The depth is the second argument of Clear. It is set, so the count is 2, and the first
    // argument stays null.
    EXPECT_EQ(f->Command(0).ArgCount(), 2) << "Clear has no value attribute";
    EXPECT_EQ(f->Command(0).Arg0().Text, nullptr);
    // SetDrawMethod is kept as a command, but its name attribute does not become an argument.
    EXPECT_EQ(f->Command(1).ArgCount(), 0);
    EXPECT_EQ(f->Command(2).Name(), U(u"EndFrame"));
}
TEST_F(ScriptFragmentXMLTest, DeepNestingIsRefusedOnAThreadWithASmallStack)
{
    // TinyXML recurses once per level: the text is refused before it parses,
    // so even a 128 kB stack is enough.
    ScriptFragment* f = Script(u"Deep");
    Reports reports;
    // Starts as true, so the false expected after the join can only have been written by the
    // thread.
    bool answer = true;
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 128 * 1024), 0);
    // A thread function gets a single pointer, so the fragment and the place for the answer travel
    // together. Both belong to this test's stack frame, so the thread has to be joined before the
    // test returns.
    struct Work
    {
        ScriptFragment* fragment;
        bool* answer;
    } work{f, &answer};
    pthread_t thread;
    // The lambda captures nothing, which lets it convert to the plain function pointer that
    // pthread_create takes. What it needs comes in through p.
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* p) -> void*
                  {
                      auto* w = static_cast<Work*>(p);
                      *w->answer = Read(*w->fragment, DeepDocument());
                      return nullptr;
                  },
                  &work),
              0);
    // The join waits for the thread to finish, and from then on its answer and reports can be read
    // here without a race.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(reports.Has("nests elements deeper than 256 levels")) << reports.Joined();

    // The deepest text the check lets through reads on the same small stack.
    ScriptFragment* g = Script(u"Deepest");
    // The answer is false from the first run, so true at the end has to come from this one.
    work = {g, &answer};
    // Static, because a lambda without captures can use a static local but not an ordinary one.
    static std::string deepest;
    // 253 nested Nops and the three elements around them make exactly 256 levels.
    deepest = DeepNops(256 - 3);
    // The attributes were destroyed after the first thread, so they are set up anew with the same
    // stack size.
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 128 * 1024), 0);
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* p) -> void*
                  {
                      auto* w = static_cast<Work*>(p);
                      *w->answer = Read(*w->fragment, deepest);
                      return nullptr;
                  },
                  &work),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(answer) << reports.Joined();
    EXPECT_EQ(g->CommandCount(), 1) << "the outer Nop is the command; what it holds is not read";
}
} // namespace ScriptTests
