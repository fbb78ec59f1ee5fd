#include <gtest/gtest.h>

#include <string>

#include "platform/devices/fragments/AliasParameter.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ShadeFragment.h"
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
    shader->Description(Intern(u"depth \"compare\""));
    shader->FeatureLevel(41);
    AutoPtr<InParameter> bias = new InParameter(shader.Get(), Intern(u"bias"), AParameter::eFloat4);
    bias->AsFloat4(0.5f, 0.25f, 0.125f, 1.0f);
    bias->Semantic(Intern(u"BIAS"));
    shader->Inputs().Add(bias.Get());
    AutoPtr<InParameter> name = new InParameter(shader.Get(), Intern(u"map"), AParameter::eString);
    shader->Inputs().Add(name.Get());
    AutoPtr<OutParameter> lit = new OutParameter(shader.Get(), Intern(u"lit"), AParameter::eFloat);
    shader->Outputs().Add(lit.Get());
    AutoPtr<AliasParameter> same = new AliasParameter(shader.Get(), Intern(u"bias"), bias.Get());
    shader->Outputs().Add(same.Get());
    const std::string text = XmlOf(*shader);

    AutoPtr<ShadeFragment> loaded = new ShadeFragment(AProcFragment::eLoaded);
    ASSERT_TRUE(Read(*loaded, text)) << text;
    EXPECT_EQ(loaded->Creation(), AProcFragment::eLoaded);
    EXPECT_EQ(XmlOf(*loaded), text);
    ASSERT_EQ(loaded->InputCount(), 2);
    EXPECT_EQ(loaded->Input(0)->AsFloat4().z, 0.125f);
    EXPECT_FALSE(loaded->Input(1)->IsSet());
    ASSERT_EQ(loaded->OutputCount(), 2);
    EXPECT_EQ(loaded->EffectiveOutput(1), loaded->Input(0));

    auto broken = [&](const std::string& from, const std::string& to)
    {
        std::string s = text;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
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

} // namespace DeviceTests
