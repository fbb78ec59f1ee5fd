/*
 * Checks the weights of the separable filters, first by calling Weights directly and then through
 * a script's Call command. The array holds half of a symmetric kernel, centre first, so every sum
 * or expected value here must count the weights past the centre twice. The script test creates the
 * standard fragments, runs a script of its own and looks up the resulting matrices while that
 * script is the current fragment.
 */
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/objects/factory/ClassFactory.h"
#include "script/standard/ComputeFilterCoeffs.h"
#include "script/standard/StdScriptFragments.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
namespace
{
// All the taps: weight 0 once, every other weight on both sides.
double TapSum(const float (&w)[ComputeFilterCoeffs::kWeightCount])
{
    // For a box of width 6 this is 1/7 for the centre plus 2 * 3/7 for the sides, which makes 1.
    double sum = w[0];
    for (int k = 1; k < ComputeFilterCoeffs::kWeightCount; ++k)
        sum += 2.0 * w[k];
    return sum;
}
} // namespace

TEST(ComputeFilterCoeffsTest, WeightsCoverTheWidthAndAddUpToOne)
{
    struct Case
    {
        const wchar* filter;
        float width;
        int radius; // the last tap of non-zero weight
    };
    // The radius is half the width rounded down: 25 gives 12, and both 1 and 0.5 give 0, leaving
    // only the centre tap. Width 100 would give 50 but is held to 15.
    const Case cases[] = {
        {u"gaussianFilter", 8.0f, 4}, {u"gaussianFilter", 25.0f, 12}, {u"boxFilter", 6.0f, 3},
        {u"boxFilter", 1.0f, 0},      {u"boxFilter", 100.0f, 15},     {u"gaussianFilter", 0.5f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf8(c.filter) + " " + std::to_string(c.width));
        float w[ComputeFilterCoeffs::kWeightCount];
        ASSERT_TRUE(ComputeFilterCoeffs::Weights(c.filter, c.width, w));
        EXPECT_NEAR(TapSum(w), 1.0, 1e-6);
        for (int k = 0; k < ComputeFilterCoeffs::kWeightCount; ++k)
        {
            if (k > c.radius)
            {
                EXPECT_EQ(w[k], 0.0f) << k;
            }
            else
            {
                // Together with the zero check above, this pins the radius exactly: a kernel one
                // tap too short fails here, one tap too long fails there.
                EXPECT_GT(w[k], 0.0f) << k;
            }
            if (k > 0 && k <= c.radius && std::u16string(c.filter) == u"boxFilter")
            {
                EXPECT_FLOAT_EQ(w[k], w[0]) << "box weights are even";
            }
        }
    }
    // A Gaussian of standard deviation width / 6.
    float g[ComputeFilterCoeffs::kWeightCount];
    ASSERT_TRUE(ComputeFilterCoeffs::Weights(u"gaussianFilter", 12.0f, g));
    // Width 12 means a deviation of 2 and a variance of 4, so two texels out the ratio is
    // exp(-0.5), about 0.607.
    EXPECT_NEAR(g[2] / g[0], std::exp(-0.5 * 4.0 / 4.0), 1e-5);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    float unused[ComputeFilterCoeffs::kWeightCount];
    EXPECT_FALSE(ComputeFilterCoeffs::Weights(u"gaussianFilter", 0.0f, unused));
    EXPECT_FALSE(ComputeFilterCoeffs::Weights(u"gaussianFilter", -3.0f, unused));
    // NaN compares false with everything, so a plain test for width <= 0 would let it through.
    EXPECT_FALSE(ComputeFilterCoeffs::Weights(u"gaussianFilter", nan, unused));
    EXPECT_FALSE(ComputeFilterCoeffs::Weights(u"sincFilter", 8.0f, unused));
    EXPECT_FALSE(ComputeFilterCoeffs::Weights(nullptr, 8.0f, unused));
}

// Called from a script, the callback reads its filter and width from
// variables or literals and leaves the weights in the named matrix variable.
TEST_F(ScriptTest, ComputeFilterCoeffsWritesItsWeightsIntoTheNamedVariable)
{
    CreateStdScriptFragments();
    ASSERT_TRUE(Objects::ObjModel::Factory()->Contains(U(u"ComputeFilterCoeffs")));
    Reports reports;
    ScriptFragment* f = Script(u"Coefficients");
    f->AddCommand(u"Declare", u"kind", u"string", u"boxFilter");
    f->AddCommand(u"Declare", u"wide", u"float", u"6");
    f->AddCommand(u"Call", u"ComputeFilterCoeffs", u"kind", u"wide", u"fromVariables");
    f->AddCommand(u"Call", u"ComputeFilterCoeffs", u"boxFilter", u"2", u"fromLiterals");
    // This call and the next must each fail with a report, one for its filter and one for the
    // missing variable name, without making the whole script fail.
    f->AddCommand(u"Call", u"ComputeFilterCoeffs", u"sincFilter", u"2", u"unknown");
    f->AddCommand(u"Call", u"ComputeFilterCoeffs", u"boxFilter", u"wide");
    ASSERT_TRUE(interpreter->RenderFragment(f)) << Utf8(interpreter->LastError().Message());
    interpreter->PushCurrentFragment(f);
    struct Expected
    {
        const wchar* variable;
        int taps;
    };
    // Here taps counts the stored weights, centre included. Width 6 stores 4, standing for 2 * 4 -
    // 1 = 7 taps of 1/7; width 2 stores 2, standing for 3 taps of 1/3.
    for (const Expected& e : {Expected{u"fromVariables", 4}, Expected{u"fromLiterals", 2}})
    {
        Devices::AParameter* p = interpreter->FindParam(U(e.variable));
        ASSERT_NE(p, nullptr) << Utf8(e.variable);
        ASSERT_EQ(p->Type(), Devices::AParameter::eMatrix);
        const float* m = p->AsMatrix();
        for (int k = 0; k < ComputeFilterCoeffs::kWeightCount; ++k)
            EXPECT_FLOAT_EQ(m[k], k < e.taps ? 1.0f / float(2 * e.taps - 1) : 0.0f)
                << Utf8(e.variable) << " " << k;
    }
    // A failed call must not leave a variable behind under the name it was given.
    EXPECT_EQ(interpreter->FindParam(U(u"unknown")), nullptr);
    EXPECT_TRUE(reports.Has("unknown filter")) << reports.Joined();
    EXPECT_TRUE(reports.Has("needs the name of the variable")) << reports.Joined();
    interpreter->PopCurrentFragment();
}
} // namespace ScriptTests
