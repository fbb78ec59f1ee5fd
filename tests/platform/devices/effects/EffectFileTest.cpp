#include <filesystem>
#include <fstream>
#include <string>

#include "platform/devices/effects/EffectFile.h"

#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

namespace
{
const char kUtf8Mark[] = "\xEF\xBB\xBF";

// Directives on the first line and a parameter with defaults: a byte-order
// mark in front must change none of what is read.
const char kMarkedEffect[] = "@effect Marked\n"
                             "@parameter float4 Tint 0 1 0 1\n"
                             "@common\nuniform mat4 WorldViewProjection;\nuniform vec4 Tint;\n"
                             "@technique Main\n@pass P0\n@vertex\n"
                             "layout(location = 0) in vec3 POSITION;\n"
                             "void main() { gl_Position = WorldViewProjection * vec4(POSITION, 1.0); }\n"
                             "@fragment\nout vec4 c;\nvoid main() { c = Tint; }\n";

struct MarkCase
{
    const char* name;
    const char* text; // follows the mark
    bool parses;
    const char* errorPart; // for texts that do not parse
};

class EffectFileMarkTest : public ::testing::TestWithParam<MarkCase>
{
};
} // namespace

// A text with a UTF-8 byte-order mark reads exactly as the same text without
// it: the same effect, or the same error on the same line.
TEST_P(EffectFileMarkTest, AByteOrderMarkIsSkipped)
{
    const MarkCase& c = GetParam();
    EffectFile plain, marked;
    std::string plainError, markedError;
    EXPECT_EQ(plain.Parse(c.text, plainError), c.parses) << plainError;
    EXPECT_EQ(marked.Parse(std::string(kUtf8Mark) + c.text, markedError), c.parses) << markedError;
    EXPECT_EQ(markedError, plainError);
    if (!c.parses)
    {
        EXPECT_NE(markedError.find(c.errorPart), std::string::npos) << markedError;
        return;
    }
    EXPECT_EQ(marked.name, plain.name);
    ASSERT_EQ(marked.parameters.size(), plain.parameters.size());
    for (size_t i = 0; i < plain.parameters.size(); ++i)
    {
        EXPECT_EQ(marked.parameters[i].name, plain.parameters[i].name);
        EXPECT_EQ(marked.parameters[i].defaults, plain.parameters[i].defaults);
    }
    EXPECT_EQ(marked.common.text, plain.common.text);
    ASSERT_EQ(marked.techniques.size(), plain.techniques.size());
    const EffectFilePass& p = plain.techniques[0].passes.at(0);
    const EffectFilePass& m = marked.techniques[0].passes.at(0);
    EXPECT_EQ(m.vertex.text, p.vertex.text);
    EXPECT_EQ(m.vertex.line, p.vertex.line);
    EXPECT_EQ(m.fragment.text, p.fragment.text);
}

INSTANTIATE_TEST_SUITE_P(
    Effects, EffectFileMarkTest,
    ::testing::Values(MarkCase{"DirectiveFirst", kMarkedEffect, true, nullptr},
                      MarkCase{"CommentFirst",
                               "// a comment line\n@technique Main\n@pass P0\n@vertex\nvoid main() {}\n"
                               "@fragment\nvoid main() {}\n",
                               true, nullptr},
                      MarkCase{"ErrorKeepsItsLine", "@technique Main\n@bogus\n", false, "line 2"},
                      MarkCase{"TextOutsideABlock", "stray\n", false,
                               "line 1: text outside any block: 'stray'"}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

// An effect file written with a byte-order mark is found, compiled and drawn.
TEST_F(GLDeviceTest, EffectFileWithAByteOrderMarkDraws)
{
    const std::string folder = std::string(VYX_TEST_OUTPUT_DIR) + "/marked";
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder + "/Marked.vyxfx", std::ios::binary);
        out << kUtf8Mark << kMarkedEffect;
    }
    ReportCapture capture;
    ARenderEffect* marked =
        AcquireEffect(&Device(), u"Marked", nullptr, 0, nullptr, Vyx::OS::Utf8ToUtf16(folder).c_str());
    ASSERT_NE(marked, nullptr) << capture.Joined();
    EXPECT_TRUE(capture.reports.empty()) << capture.Joined();
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}),
         marked->NewInstance());
    EXPECT_TRUE(IsColour(At(4, 8), 0, 255, 0));
}

namespace
{
struct BindingCase
{
    const char* line;
    bool parses;
    const char* name;
    const char* uniform;
};
} // namespace

// A parameter may bind a uniform of another name; one without a binding binds
// the uniform of its own name; a binding that is no GLSL name is refused.
TEST(EffectFileBindingTest, ParametersBindTheirUniforms)
{
    const BindingCase cases[] = {
        {"@parameter texture input=gInput", true, "input", "gInput"},
        {"@parameter float4 Tint 1 0 0 1", true, "Tint", "Tint"},
        {"@parameter float2 passScale=uPass_2 1 0", true, "passScale", "uPass_2"},
        {"@parameter texture input=", false, nullptr, nullptr},
        {"@parameter texture =gInput", false, nullptr, nullptr},
        {"@parameter texture input=2nd", false, nullptr, nullptr},
        {"@parameter texture input=g.x", false, nullptr, nullptr},
    };
    for (const BindingCase& c : cases)
    {
        const std::string text =
            std::string(c.line) +
            "\n@technique Main\n@pass P0\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";
        EffectFile file;
        std::string error;
        ASSERT_EQ(file.Parse(text, error), c.parses) << c.line << ": " << error;
        if (!c.parses)
        {
            EXPECT_NE(error.find("line 1: bad uniform binding"), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(file.parameters.size(), 1u);
        EXPECT_EQ(file.parameters[0].name, c.name);
        EXPECT_EQ(file.parameters[0].UniformName(), c.uniform);
    }
}

// A parameter named after a word GLSL reserves ("input") draws through the
// uniform it is bound to, and a file named with an effect extension (".fx")
// is found by that name as it is.
TEST_F(GLDeviceTest, ARenamedParameterDrawsThroughItsUniform)
{
    const std::string folder = std::string(VYX_TEST_OUTPUT_DIR) + "/bound";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Bound.fx")
        << "@parameter float4 input=gColour 0 0 1 1\n"
           "@parameter float Gain 1\n"
           "@common\nuniform mat4 WorldViewProjection;\n"
           "uniform vec4 gColour;\nuniform float Gain;\n"
           "@technique Main\n@pass P0\n@vertex\n"
           "layout(location = 0) in vec3 POSITION;\n"
           "void main() { gl_Position = WorldViewProjection * vec4(POSITION, 1.0); }\n"
           "@fragment\nout vec4 c;\nvoid main() { c = gColour * Gain; }\n";
    ReportCapture capture;
    ARenderEffect* bound =
        AcquireEffect(&Device(), u"Bound.fx", nullptr, 0, nullptr, Vyx::OS::Utf8ToUtf16(folder).c_str());
    ASSERT_NE(bound, nullptr) << capture.Joined();
    EXPECT_EQ(bound->UniformOf(Vyx::Objects::Intern(u"input")), Vyx::Objects::Intern(u"gColour"));
    EXPECT_EQ(bound->UniformOf(Vyx::Objects::Intern(u"Gain")), Vyx::Objects::Intern(u"Gain"));
    EffectInstance* instance = bound->NewInstance();
    instance->Parameters()[Vyx::Objects::Intern(u"input")]->AsFloat4(1.0f, 0.0f, 0.0f, 1.0f);
    instance->Parameters()[Vyx::Objects::Intern(u"Gain")]->AsFloat(0.5f);
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}), instance);
    EXPECT_TRUE(IsColour(At(4, 8), 128, 0, 0)) << "the value of \"input\" reaches gColour";
    EXPECT_TRUE(capture.reports.empty()) << capture.Joined();
}

} // namespace DeviceTests

namespace DeviceTests
{
// An int or uint default is stored as one: a number its type cannot hold is
// refused with the line, never cast from a float.
TEST(EffectFileDefaultsTest, WholeNumberDefaultsMustFitTheirType)
{
    struct Case
    {
        const char* parameter;
        bool parses;
    };
    const Case cases[] = {
        {"int Mode -2147483648", true}, {"int Mode 2147483520", true}, {"uint Layers 4294967040", true},
        {"int Mode 1e30", false},       {"int Mode inf", false},       {"int Mode nan", false},
        {"int Mode 2.5", false},        {"uint Layers -1", false},     {"uint Layers 4294967296", false},
        {"float Gloss 1e30", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parameter);
        const std::string text = std::string("@effect Defaults\n@parameter ") + c.parameter +
                                 "\n@technique Main\n@pass P0\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";
        Vyx::Devices::EffectFile file;
        std::string error;
        EXPECT_EQ(file.Parse(text, error), c.parses) << error;
        if (!c.parses)
        {
            EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        }
    }
}
// The vertex inputs a stage declares by location; outputs, other layouts and
// words that only contain "layout" or "in" do not count.
TEST(EffectFileInputsTest, DeclaredInputLocations)
{
    struct Case
    {
        const char* text;
        uint32_t bits;
    } cases[] = {
        {"layout(location = 0) in vec3 POSITION;\nlayout(location = 1) in vec3 NORMAL;", 0x3},
        {"layout (location=1)in vec3 NORMAL;", 0x2},
        {"layout(location = 6) in vec2 TEXCOORD0; layout(location = 0) out vec4 c;", 0x40},
        {"layout(std140) uniform B { vec4 x; }; layout(location = 2) inout_thing;", 0},
        {"mylayout(location = 1) in vec3 n;", 0},
        {"layout(location = 40) in vec3 far;", 0},
        {"layout(location = 1", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vyx::Devices::DeclaredInputLocations(c.text), c.bits) << c.text;
}
} // namespace DeviceTests

