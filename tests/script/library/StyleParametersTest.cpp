// The rendering-style parameter table.

#include "tests/script/library/GraphTestSupport.h"

namespace ScriptTests
{
namespace
{
class StyleParametersTest : public GraphTest
{
protected:
    // A fragment with the three posterization inputs (when asked) and the 19 others.
    static Objects::AutoPtr<AFragment> Styled(bool posterization, bool stepsAndOffset = true)
    {
        auto* f = new StandIn(u"Styled",
                              {{u"wcColorDistance", kFloat}, {u"wcSpatialRadius", kInt},
                               {u"wcEdgeRadius", kInt}, {u"wcEdgeIntensity", kFloat},
                               {u"wcNoiseScale", kFloat}, {u"wcFillNoiseAmp", kFloat},
                               {u"wcWashTurbulence", kInt}, {u"wcWashSmoothness", kFloat},
                               {u"wcPigmentScale", kFloat}, {u"wcPigmentContrast", kFloat},
                               {u"paperScale", kFloat}, {u"noiseScale", kFloat},
                               {u"lineNoiseAmp", kFloat}, {u"fillNoiseAmp", kFloat},
                               {u"sceneAdd", kFloat3}, {u"frayStrength", kFloat},
                               {u"blendPaper", kBool}, {u"paperStrength", kFloat},
                               {u"octaveLimit", kInt}},
                              {});
        auto add = [f](const wchar* name, int type)
        {
            Objects::AutoPtr<InParameter> in = new InParameter(f, U(name), type);
            f->Inputs().Add(in.Get());
        };
        // Styled(false) has 19 inputs, Styled(true, false) has 20 and Styled(true) has 22.
        // stepsAndOffset makes no difference while posterization is false.
        if (posterization)
        {
            add(u"useAnalyticPosterization", kBool);
            if (stepsAndOffset)
            {
                add(u"posterizeSteps", kFloat);
                add(u"posterizeOffset", kFloat);
            }
        }
        return Objects::AutoPtr<AFragment>(f);
    }
    // The reports pile up over a whole test, so this is a running total: callers compare it with
    // an earlier reading or know what came before. A message counts once, however often it holds
    // the text.
    int Warnings() const
    {
        int n = 0;
        for (const std::string& m : reports.messages)
            n += m.find("Posterization pass is present but is not needed for this style.") != std::string::npos;
        return n;
    }
};

// Every style sets every input it finds; the posterization inputs follow
// their own rule and warn once for the styles that do not need them.
TEST_F(StyleParametersTest, EachStyleSetsItsValues)
{
    struct Case
    {
        int style;
        float steps, offset;
        float colorDistance;
        int edgeRadius, washTurbulence, octaveLimit;
        float fillNoiseAmp, frayStrength;
    };
    // Styles 0 and 7 need posterization and have steps and offsets of their own. The other rows
    // still expect both inputs to be written, with 256 and 0. The floats are compared exactly, so
    // a changed digit in the style table must be changed here too.
    const Case cases[] = {
        {0, 3.65f, 0.15f, 1.0f, 1, 5, 5, 0.001185f, 0.306f},
        {1, 256.0f, 0.0f, 17.2f, 1, 1, 5, 0.001086f, 1.173937f},
        {3, 256.0f, 0.0f, 39.02463f, 0, 5, 1, 0.000642f, 1.232344f},
        {5, 256.0f, 0.0f, 2.135075f, 3, 0, 1, 0.00069f, 1.317368f},
        {6, 256.0f, 0.0f, 11.37486f, 1, 5, 1, 0.000084f, 0.15689f},
        {7, 7.798337f, 0.124165f, 39.44212f, 1, 5, 1, 0.001717f, 0.833326f},
        {9, 256.0f, 0.0f, 10.84384f, 3, 5, 1, 0.001982f, 0.028498f},
        {10, 256.0f, 0.0f, 13.90362f, 2, 3, 1, 0.001791f, 0.168169f},
    };
    // One fragment goes through all the rows, so a style must overwrite what the one before it
    // left: the steps go from 3.65 to 256 between styles 0 and 1, and from 7.798337 back to 256
    // between 7 and 9.
    Objects::AutoPtr<AFragment> f = Styled(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        const int before = Warnings();
        EXPECT_EQ(Helper::SetStyleParameters(f.Get(), Helper::ERenderingStyle(c.style)), 0);
        EXPECT_EQ(Warnings() - before, c.style == 0 || c.style == 7 ? 0 : 1);
        EXPECT_TRUE(InOf(f.Get(), u"useAnalyticPosterization")->AsBool());
        EXPECT_EQ(InOf(f.Get(), u"posterizeSteps")->AsFloat(), c.steps);
        EXPECT_EQ(InOf(f.Get(), u"posterizeOffset")->AsFloat(), c.offset);
        EXPECT_EQ(InOf(f.Get(), u"wcColorDistance")->AsFloat(), c.colorDistance);
        EXPECT_EQ(InOf(f.Get(), u"wcEdgeRadius")->AsInt(), c.edgeRadius);
        EXPECT_EQ(InOf(f.Get(), u"wcWashTurbulence")->AsInt(), c.washTurbulence);
        EXPECT_EQ(InOf(f.Get(), u"octaveLimit")->AsInt(), c.octaveLimit);
        EXPECT_EQ(InOf(f.Get(), u"fillNoiseAmp")->AsFloat(), c.fillNoiseAmp);
        EXPECT_EQ(InOf(f.Get(), u"frayStrength")->AsFloat(), c.frayStrength);
        const vec3<float> add = InOf(f.Get(), u"sceneAdd")->AsFloat3();
        EXPECT_EQ(add.x, 0.135f);
        EXPECT_EQ(add.z, 0.135f);
        EXPECT_TRUE(InOf(f.Get(), u"blendPaper")->AsBool());
        for (int i = 0; i < f->InputCount(); ++i)
            EXPECT_TRUE(Written(f->Input(i))) << Utf8(f->Input(i)->Name());
    }
}

// Absent inputs are counted, not reported; a style out of range touches
// nothing.
TEST_F(StyleParametersTest, AbsentInputsAreCountedAndBadStylesRefused)
{
    Objects::AutoPtr<AFragment> none = new StandIn(u"Bare", {}, {});
    // With no inputs at all, the result is the full number a style looks for: 19 plain ones, plus
    // the three for posterization with styles 0 and 7, which makes 22.
    for (int style = 0; style <= 10; ++style)
        EXPECT_EQ(Helper::SetStyleParameters(none.Get(), Helper::ERenderingStyle(style)),
                  style == 0 || style == 7 ? 22 : 19)
            << style;
    EXPECT_EQ(Warnings(), 0);

    Objects::AutoPtr<AFragment> f = Styled(false);
    // Only the posterization inputs are absent here. Style 7 needs them and returns 3; style 2
    // does not and returns 0.
    EXPECT_EQ(Helper::SetStyleParameters(f.Get(), Helper::ERenderingStyle(7)), 3);
    EXPECT_EQ(Helper::SetStyleParameters(f.Get(), Helper::ERenderingStyle(2)), 0);
    for (int bad : {11, -1, 1000})
    {
        // A new fragment for each bad style keeps the flags at zero beforehand, so a nonzero flag
        // can only come from the refused call.
        Objects::AutoPtr<AFragment> fresh = Styled(true);
        EXPECT_EQ(Helper::SetStyleParameters(fresh.Get(), Helper::ERenderingStyle(bad)), -1) << bad;
        for (int i = 0; i < fresh->InputCount(); ++i)
            EXPECT_EQ(fresh->Input(i)->Flags(), 0u) << bad << " " << Utf8(fresh->Input(i)->Name());
    }
    // Still none: the first two fragments have no switch to warn about, and a refused style stops
    // before the warning even though its fragment has the switch.
    EXPECT_EQ(Warnings(), 0);

    // With the switch but without steps and offset, a style that needs no
    // posterization sets the switch, skips the two and counts nothing for them.
    Objects::AutoPtr<AFragment> partial = Styled(true, false);
    EXPECT_EQ(Helper::SetStyleParameters(partial.Get(), Helper::ERenderingStyle(4)), 0);
    EXPECT_EQ(Warnings(), 1);
    // Style 0 needs all three, finds the switch and counts the absent steps and offset.
    EXPECT_EQ(Helper::SetStyleParameters(partial.Get(), Helper::ERenderingStyle(0)), 2);
    // A null fragment counts like one without inputs, 19 + 3 = 22, and is not refused with -1.
    EXPECT_EQ(Helper::SetStyleParameters(nullptr, Helper::ERenderingStyle(0)), 22);
}
} // namespace
} // namespace ScriptTests
