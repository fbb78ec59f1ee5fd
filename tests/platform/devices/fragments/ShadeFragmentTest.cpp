/*
 * Checks that a ShadeFragment written as XML reads back with its ports, values, feature level,
 * description and keywords, and that broken or excessive text is refused. XmlOf and Read are the
 * two directions. One test spoils single spots in good text, another feeds in hand-made texts and
 * also matches the warning each one causes, which a report sink gathers into gWarnings for the
 * length of that test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devices/fragments/AliasParameter.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"

namespace DeviceTests
{
using namespace Vyx::Devices;
using Vyx::Objects::AutoPtr;
using Vyx::Objects::Intern;

namespace
{
std::string XmlOf(const AFragment& f)
{
    Vyx::Objects::StringBuilderA xml;
    f.ToXML(xml);
    return std::string(xml.Text(), static_cast<size_t>(xml.Length()));
}

bool Read(AFragment& f, const std::string& text)
{
    Vyx::Objects::StringBuilderA xml;
    xml.Append(text.c_str());
    return f.FromXML(xml);
}
} // namespace

TEST(ShadeFragmentTest, ItsTextGivesBackItsPortsAndValues)
{
    AutoPtr<ShadeFragment> shader = new ShadeFragment();
    shader->Name(Intern(u"ShadeTestShader"));
    // The quotation marks have to be escaped on writing for the description to survive.
    shader->Description(Intern(u"depth \"compare\""));
    shader->FeatureLevel(41);
    AutoPtr<InParameter> bias = new InParameter(shader.Get(), Intern(u"bias"), AParameter::eFloat4);
    bias->AsFloat4(0.5f, 0.25f, 0.125f, 1.0f);
    bias->Semantic(Intern(u"BIAS"));
    shader->Inputs().Add(bias.Get());
    // Left without a value on purpose of the IsSet check below: an input never set must read back
    // as unset, not as an empty string.
    AutoPtr<InParameter> name = new InParameter(shader.Get(), Intern(u"map"), AParameter::eString);
    shader->Inputs().Add(name.Get());
    AutoPtr<OutParameter> lit = new OutParameter(shader.Get(), Intern(u"lit"), AParameter::eFloat);
    shader->Outputs().Add(lit.Get());
    // Shares the name "bias" with the input it stands for; inputs and outputs are separate lists,
    // so the names do not clash.
    AutoPtr<AliasParameter> same = new AliasParameter(shader.Get(), Intern(u"bias"), bias.Get());
    shader->Outputs().Add(same.Get());
    const std::string text = XmlOf(*shader);

    AutoPtr<ShadeFragment> loaded = new ShadeFragment(AProcFragment::eLoaded);
    ASSERT_TRUE(Read(*loaded, text)) << text;
    // Reading the text must not change how the fragment was marked at construction.
    EXPECT_EQ(loaded->Creation(), AProcFragment::eLoaded);
    EXPECT_EQ(XmlOf(*loaded), text);
    ASSERT_EQ(loaded->InputCount(), 2);
    // 0.125 is exact in binary, so plain equality holds after the trip through text.
    EXPECT_EQ(loaded->Input(0)->AsFloat4().z, 0.125f);
    EXPECT_FALSE(loaded->Input(1)->IsSet());
    ASSERT_EQ(loaded->OutputCount(), 2);
    EXPECT_EQ(loaded->EffectiveOutput(1), loaded->Input(0));

    // Replaces the first match only, and reports a pattern that the written text does not contain.
    auto broken = [&](const std::string& from, const std::string& to)
    {
        std::string s = text;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    // The text has two float4 elements named bias, one declaring the input with its semantic and
    // one carrying its value. The attribute that follows the name in each pattern picks the one to
    // spoil.
    const std::pair<const char*, std::string> cases[] = {
        {"unknown input type", broken("<float4 name=\"bias\" semantic", "<float5 name=\"bias\" semantic")},
        {"value of no input", broken("<float4 name=\"bias\" value", "<float4 name=\"gain\" value")},
        {"value of another type", broken("<float4 name=\"bias\" value", "<float name=\"bias\" value")},
        {"value that does not read", broken("value=\"0.5,", "value=\"half,")},
        {"alias of no input", broken("<alias name=\"bias\"", "<alias name=\"gain\"")},
        {"feature level not a number", broken("feature_level=\"41\"", "feature_level=\"high\"")},
        {"no type", broken(" type=\"", " kind=\"")},
    };
    for (const auto& [what, bad] : cases)
    {
        SCOPED_TRACE(what);
        AutoPtr<ShadeFragment> f = new ShadeFragment(AProcFragment::eLoaded);
        EXPECT_FALSE(Read(*f, bad));
    }
}

TEST(ShadeFragmentTest, DescriptionsAndKeywordsKeepTheirWhiteSpace)
{
    // TinyXML condenses the white space of element texts; what is written
    // must still read back as it was.
    const char16_t* texts[] = {u"  two  leading, two  inner and a trailing ", u"lines\r\nand\ttabs", u" ", u"\x7f"};
    // The texts cover leading, doubled and trailing spaces, line ends and tabs, a lone space that
    // condensing would remove altogether, and the control character 0x7F.
    for (const char16_t* text : texts)
    {
        SCOPED_TRACE(Vyx::OS::Utf16ToUtf8(text));
        AutoPtr<ShadeFragment> shader = new ShadeFragment();
        shader->InternalName(Intern(u"Spaces"));
        shader->Description(Intern(text));
        // The same text goes in as a keyword too, since description and keywords are read from
        // different elements.
        shader->AddKeyword(Intern(text));
        AutoPtr<ShadeFragment> loaded = new ShadeFragment();
        ASSERT_TRUE(Read(*loaded, XmlOf(*shader)));
        EXPECT_EQ(loaded->Description(), Intern(text));
        EXPECT_TRUE(loaded->ContainsKeyword(Intern(text)));
    }
}

// Global because the sink is a plain function given no user data here. It is cleared before each
// read, so its size is the number of warnings from that read.
std::vector<std::string> gWarnings;
void CollectWarning(const Vyx::Objects::ErrorReport& report, void*)
{
    gWarnings.push_back(Vyx::OS::Utf16ToUtf8(report.message));
}

TEST(ShadeFragmentTest, TextsItCannotHoldOrWriteBackAreRefused)
{
    // Left without its closing bracket so that a case can add further attributes.
    const std::string head = "<fragment uiName=\"s\" name=\"s\" type=\"ProcFragment\"";
    std::string deep = head + ">";
    // The elements are never closed; the refusal has to come from the depth limit of 256, long
    // before the end of the text.
    for (int i = 0; i < 40000; ++i)
        deep += "<properties>";
    struct Case
    {
        std::string text;
        int inputs; // read before the refused entry
        const char* warning;
    };
    // Byte 63 counts from zero: head is 49 bytes and "><description>" another 14, so the first bad
    // byte is number 63. 0xF2 begins a four-byte sequence that never continues, and 0xC0 0xBC is
    // an overlong form of the less-than sign, which UTF-8 forbids. The level 4294967297 is 2^32 +
    // 1, more than 32 bits can hold.
    const Case cases[] = {
        // 2.5 GB of matrices asked for by 100 bytes
        {head + "><properties><matrix name=\"m\" size=\"40000000\" /></properties></fragment>", 0,
         "The size of input m of shade fragment s is not a number up to 65536."},
        {head + "><properties><float name=\"m\" size=\"99999999999\" /></properties></fragment>", 0,
         "The size of input m of shade fragment s is not a number up to 65536."},
        // a value written for the second would read back into the first
        {head + "><properties><float name=\"a\" /><int name=\"a\" /></properties></fragment>", 1,
         "Two inputs of shade fragment s are named a."},
        // written back as a negative level, which reads no more
        {head + " feature_level=\"4294967297\"></fragment>", 0,
         "The feature level of shade fragment s is not a number a level can hold."},
        {head + "><description>\xF2", 0, "is not UTF-8 at byte 63"},
        {head + "><description>\xC0\xBC</description></fragment>", 0, "is not UTF-8 at byte 63"},
        {deep, 0, "nests elements deeper than 256 levels"},
    };
    auto* previous = Sys::SetReportSink(&CollectWarning, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        gWarnings.clear();
        AutoPtr<ShadeFragment> shader = new ShadeFragment();
        EXPECT_FALSE(Read(*shader, c.text));
        // A refusal does not undo what was read before it: in the case of two inputs named a, the
        // first one stays.
        EXPECT_EQ(shader->InputCount(), c.inputs);
        // Each refusal is reported exactly once.
        ASSERT_EQ(gWarnings.size(), 1u);
        EXPECT_NE(gWarnings[0].find(c.warning), std::string::npos) << gWarnings[0];
    }
    // Puts the earlier sink back so that reports from later tests do not land in gWarnings.
    Sys::SetReportSink(previous, nullptr);
}

} // namespace DeviceTests
