/*
 * Draws image effects through PostStage and MultiPostStage on an OpenGL device and checks the
 * result by reading pixels back. The fixture owns four targets that serve as inputs and outputs:
 * Fill paints them, and Effect labels an effect's texture parameters with semantics such as
 * "InputTexture" and makes an instance. A run binds the stage's input targets to the parameters
 * with matching semantics and draws into the target argument. The tests also look at the instance
 * afterwards, since a stage has to take its inputs off an effect when it changes effects or is
 * destroyed.
 */
#include <cstring>

#include "pipeline/stages/image/MultiPostStage.h"
#include "pipeline/stages/image/PostStage.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "tests/pipeline/stages/StageTestSupport.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace StageTests
{
using DeviceTests::IsColour;

// Post stages on the OpenGL-core device: targets of 64 x 64 pixels, filled
// with rectangles of colour, drawn through image effects.
class PostStageGLTest : public DeviceTests::GLDeviceTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, because acquiring targets needs its device.
        DeviceTests::GLDeviceTest::SetUp();
        for (Devices::ATarget*& t : targets)
        {
            t = Device().Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
            ASSERT_NE(t, nullptr);
        }
    }
    void TearDown() override
    {
        // Unbinding first keeps the device from still having a target bound while it is being
        // released.
        Device().BindTargets(0, nullptr, nullptr);
        for (Devices::ATarget* t : targets)
            if (t)
                t->Release();
    }
    // Fills the rectangle [x0, x1) x [y0, y1) of a target with a colour.
    void Fill(Devices::ATarget* target, int x0, int y0, int x1, int y1, float r, float g, float b)
    {
        // ClearRegion works on the bound target. Nothing stays bound afterwards, so the target can
        // be read as an input texture next.
        Device().BindTargets(1, &target, nullptr);
        const float rgba[4] = {r, g, b, 1.0f};
        Device().ClearRegion(x0, y0, x1, y1, Devices::eClearColor, rgba, 1.0f, 0);
        Device().BindTargets(0, nullptr, nullptr);
    }
    // An instance of an effect whose texture parameters get the semantics
    // given (null: none).
    Objects::AutoPtr<Devices::EffectInstance>
    Effect(Devices::ARenderEffect* effect, std::vector<std::pair<const wchar*, const wchar*>> semantics)
    {
        // A fatal assertion needs a function returning void, so this one records the failure and
        // returns null; callers that depend on the instance assert on it.
        EXPECT_NE(effect, nullptr);
        if (!effect)
            return nullptr;
        for (const auto& [parameter, semantic] : semantics)
        {
            const int index = effect->Parameters().IndexOfName(N(parameter));
            EXPECT_GE(index, 0) << Narrow(parameter);
            // The semantic is written to the effect, not to the instance, so it holds for other
            // instances of that effect too. Parameters that are not listed keep what they had.
            if (index >= 0)
                effect->Parameters()[index]->Semantic(semantic ? N(semantic) : nullptr);
        }
        Objects::AutoPtr<Devices::EffectInstance> instance;
        instance = effect->NewInstance();
        return instance;
    }
    Devices::ARenderEffect* CopyEffect() { return Device().Caches().Effects().Acquire(N(u"copy")); }

    Devices::ATarget* targets[4] = {};
};

TEST_F(PostStageGLTest, ACopyEffectReproducesTheInputInTheTargetEvenWithRunFalse)
{
    DeviceTests::ReportCapture reports;
    Devices::ATarget* input = targets[0];
    Devices::ATarget* output = targets[1];
    // Later fills paint over earlier ones: red everywhere, then the two corners. The corners
    // differ in size and colour, so a flipped or shifted copy cannot match the probes.
    Fill(input, 0, 0, 64, 64, 1, 0, 0);
    Fill(input, 0, 0, 32, 16, 0, 1, 0);   // top left
    Fill(input, 40, 48, 64, 64, 0, 0, 1); // bottom right
    // White occurs nowhere in the input, so a pixel the stage missed would stand out.
    Fill(output, 0, 0, 64, 64, 1, 1, 1);
    Objects::AutoPtr<Devices::EffectInstance> copy = Effect(CopyEffect(), {{u"gTex", u"InputTexture"}});
    ASSERT_TRUE(copy);

    Objects::AutoPtr<PostStage> stage(new PostStage(&Device()));
    ASSERT_TRUE(stage->Initialize(true));
    stage->Arguments()[N(u"Texture")]->AsTarget(input);
    stage->Arguments()[StageNames::Target()]->AsTarget(output);
    stage->Arguments()[N(u"Image Effect Instance")]->AsEffectInstance(copy.Get());
    EXPECT_TRUE(stage->RunInternal(0.0, nullptr, false)) << "a post stage draws whatever run says";

    struct Probe
    {
        int x, y, r, g, b;
    };
    // The probes sit on both sides of the edges. The green area ends before x = 32, so (31, 15) is
    // green and (32, 15) red; the blue one starts at x = 40, so (40, 48) is blue and (39, 62) red.
    for (const Probe& p : {Probe{2, 2, 0, 255, 0}, Probe{31, 15, 0, 255, 0}, Probe{32, 15, 255, 0, 0},
                           Probe{62, 62, 0, 0, 255}, Probe{40, 48, 0, 0, 255}, Probe{39, 62, 255, 0, 0},
                           Probe{20, 40, 255, 0, 0}})
        EXPECT_TRUE(IsColour(At(p.x, p.y, output), p.r, p.g, p.b)) << "at " << p.x << ", " << p.y;
    EXPECT_EQ(stage->Properties()[StageNames::Target()]->AsTarget(), output);
    EXPECT_EQ(copy->Values().AsTexture(copy->Effect()->Parameters().IndexOfName(N(u"gTex")))->Target(),
              input);
    // The test holds its own reference to the instance, so its values can still be read once the
    // stage is gone.
    stage = nullptr;
    EXPECT_EQ(copy->Values().AsTexture(copy->Effect()->Parameters().IndexOfName(N(u"gTex"))), nullptr)
        << "a stage that goes takes its input off the effect";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}

TEST_F(PostStageGLTest, RunsWithoutAnEffectOrAbortedDrawNothingAndReturnFalse)
{
    Devices::ATarget* output = targets[1];
    Objects::AutoPtr<Devices::EffectInstance> copy = Effect(CopyEffect(), {{u"gTex", u"InputTexture"}});
    struct Case
    {
        const char* what;
        bool effect, aborted;
        int warnings;
    };
    // A missing effect is reported with one warning, while an aborted run has all it needs and
    // stays silent.
    for (const Case& c : {Case{"no image effect", false, false, 1}, Case{"aborted", true, true, 0}})
    {
        Fill(output, 0, 0, 64, 64, 1, 1, 1);
        Fill(targets[0], 0, 0, 64, 64, 1, 0, 0);
        for (bool multi : {false, true})
        {
            // A new capture for each stage, so the count below covers a single run.
            DeviceTests::ReportCapture reports;
            Objects::AutoPtr<IStage> stage;
            stage = multi ? static_cast<IStage*>(new MultiPostStage(&Device()))
                          : static_cast<IStage*>(new PostStage(&Device()));
            ASSERT_TRUE(stage->Initialize(true));
            // The two stages name their first input differently: "Texture" for the single one,
            // "Texture0" for the multiple one.
            stage->Arguments()[N(multi ? u"Texture0" : u"Texture")]->AsTarget(targets[0]);
            stage->Arguments()[StageNames::Target()]->AsTarget(output);
            if (c.effect)
                stage->Arguments()[N(u"Image Effect Instance")]->AsEffectInstance(copy.Get());
            stage->IsAborted(c.aborted);
            EXPECT_FALSE(stage->Run(0.0, nullptr)) << c.what << (multi ? ", multi" : "");
            // The target is published even when the run draws nothing and returns false, so
            // success has to be read from the return value.
            EXPECT_EQ(stage->Properties()[StageNames::Target()]->AsTarget(), output) << c.what;
            EXPECT_TRUE(IsColour(At(20, 20, output), 255, 255, 255)) << c.what << ": nothing drawn";
            EXPECT_EQ(int(reports.reports.size()), c.warnings) << c.what << "\n" << reports.Joined();
            // A run does not reset the flag; the caller has to clear it.
            EXPECT_EQ(stage->IsAborted(), c.aborted);
        }
    }
}

TEST_F(PostStageGLTest, MarginSizeIsTheImageEffectsAndAChangedEffectLetsGoOfTheInput)
{
    Objects::AutoPtr<PostStage> stage(new PostStage(&Device()));
    ASSERT_TRUE(stage->Initialize(true));
    auto text = [](const vec2<int>& v) { return std::to_string(v.x) + ", " + std::to_string(v.y); };
    // Without an image effect there is no margin to report, and the call is valid before the first
    // run.
    EXPECT_EQ(text(stage->MarginSize(vec2<int>{64, 64})), "0, 0");
    Objects::AutoPtr<Devices::EffectInstance> first = Effect(CopyEffect(), {{u"gTex", u"InputTexture"}});
    Objects::AutoPtr<Devices::EffectInstance> second = Effect(CopyEffect(), {});
    first->SetMarginSize(vec2<int>{3, 5});
    stage->Arguments()[N(u"Texture")]->AsTarget(targets[0]);
    stage->Arguments()[StageNames::Target()]->AsTarget(targets[1]);
    stage->Arguments()[N(u"Image Effect Instance")]->AsEffectInstance(first.Get());
    EXPECT_TRUE(stage->Run(0.0, nullptr));
    // The margin is that of the instance, 3 by 5, and not derived from the 64 by 64 passed in.
    EXPECT_EQ(text(stage->MarginSize(vec2<int>{64, 64})), "3, 5");
    const int index = first->Effect()->Parameters().IndexOfName(N(u"gTex"));
    EXPECT_NE(first->Values().AsTexture(index), nullptr);
    // Just the argument changes here, with the same stage and input. The following run has to
    // notice the new instance and clear the texture it had bound on the old one.
    stage->Arguments()[N(u"Image Effect Instance")]->AsEffectInstance(second.Get());
    EXPECT_TRUE(stage->Run(0.0, nullptr));
    EXPECT_EQ(first->Values().AsTexture(index), nullptr) << "the effect given up keeps no input";
}

// An effect that adds the colours of three textures: gA, gB and gC.
constexpr const char* kSumEffect = R"(@effect sum3
@parameter texture gA
@parameter texture gB
@parameter texture gC

@common
uniform mat4 WorldViewProjection;
uniform sampler2D gA;
uniform sampler2D gB;
uniform sampler2D gC;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 6) in vec2 TEXCOORD0;
out vec2 vTexCoord;
void main()
{
    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
    vTexCoord = TEXCOORD0;
}
@fragment
in vec2 vTexCoord;
layout(location = 0) out vec4 FragColor;
void main()
{
    FragColor = vec4((texture(gA, vTexCoord) + texture(gB, vTexCoord) + texture(gC, vTexCoord)).rgb, 1.0);
}
)";

TEST_F(PostStageGLTest, MultiPostBindsOnlyTheInputsItsEffectDeclares)
{
    DeviceTests::ReportCapture reports;
    Devices::ARenderEffect* sum = Device().Caches().Effects().Acquire(kSumEffect, std::strlen(kSumEffect),
                                                                      N(u"sum3"), nullptr, 0, &Device());
    // "InputTexture0" and "InputTexture2" only; gC samples no input.
    Objects::AutoPtr<Devices::EffectInstance> effect =
        Effect(sum, {{u"gA", u"InputTexture0"}, {u"gB", u"InputTexture2"}, {u"gC", nullptr}});
    ASSERT_TRUE(effect);
    Fill(targets[0], 0, 0, 64, 64, 1, 0, 0);
    Fill(targets[1], 0, 0, 64, 64, 0, 1, 0);
    Fill(targets[2], 0, 0, 64, 64, 0, 0, 1);
    Fill(targets[3], 0, 0, 64, 64, 0.5f, 0.5f, 0.5f);

    Objects::AutoPtr<MultiPostStage> stage(new MultiPostStage(&Device()));
    ASSERT_TRUE(stage->Initialize(true));
    Devices::AParameterSet& args = stage->Arguments();
    args[N(u"Texture0")]->AsTarget(targets[0]);
    // The targets are crossed on purpose: blue goes to Texture1 and green to Texture2. If Texture1
    // leaked into gC, the sum would be white instead of yellow.
    args[N(u"Texture1")]->AsTarget(targets[2]); // no parameter of "InputTexture1"
    args[N(u"Texture2")]->AsTarget(targets[1]);
    args[StageNames::Target()]->AsTarget(targets[3]);
    args[N(u"Image Effect Instance")]->AsEffectInstance(effect.Get());
    EXPECT_TRUE(stage->Run(0.0, nullptr));
    EXPECT_TRUE(IsColour(At(10, 50, targets[3]), 255, 255, 0)) << "red from Texture0 and green from Texture2";
    // Taken once but used to the end: it reflects later changes to the instance, as the checks
    // after SetTexture and after the stage's release rely on.
    Devices::ParameterValues values = effect->Values();
    Devices::AParameterSet& declared = sum->Parameters();
    ASSERT_NE(values.AsTexture(declared.IndexOfName(N(u"gA"))), nullptr);
    EXPECT_EQ(values.AsTexture(declared.IndexOfName(N(u"gA")))->Target(), targets[0]);
    EXPECT_EQ(values.AsTexture(declared.IndexOfName(N(u"gB")))->Target(), targets[1]);
    EXPECT_EQ(values.AsTexture(declared.IndexOfName(N(u"gC"))), nullptr);

    // Inputs outside 0 to 5, and one the effect does not declare, change nothing.
    for (int input : {-1, 1, 6, 1000})
        stage->SetTexture(input, targets[2]);
    // SetTexture binds at once, without another run: gB moves from targets[1] to targets[2] while
    // gA keeps its input.
    stage->SetTexture(2, targets[2]);
    EXPECT_EQ(values.AsTexture(declared.IndexOfName(N(u"gB")))->Target(), targets[2]);
    EXPECT_EQ(values.AsTexture(declared.IndexOfName(N(u"gA")))->Target(), targets[0]);
    EXPECT_EQ(values.AsTexture(declared.IndexOfName(N(u"gC"))), nullptr);
    stage = nullptr;
    EXPECT_EQ(values.AsTexture(declared.IndexOfName(N(u"gA"))), nullptr)
        << "a stage that goes unbinds its inputs";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace StageTests
