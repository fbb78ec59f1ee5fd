#include "foundation/DevMatrixTransform.h"

#include <gtest/gtest.h>

using namespace Vyx;

TEST(DevMatrix, RowVectorTransformAndHomogeneousDivide)
{
    Vyx::Objects::ADevMatrix m; // identity
    m.M41(10.0f);               // translation in row 4
    m.M14(0.5f);                // w picks up half of x
    const vec4<double> p = transform(vec4<double>{2, 3, 4, 1}, m);
    EXPECT_EQ(p.x, 12.0);
    EXPECT_EQ(p.y, 3.0);
    EXPECT_EQ(p.w, 2.0);
    const vec4<double> d = transformDivide(vec4<double>{2, 3, 4, 1}, m);
    EXPECT_EQ(d.x, 6.0);
    EXPECT_EQ(d.z, 2.0);
    EXPECT_EQ(d.w, 2.0);
    // A resulting w of 0 leaves x, y and z as they are.
    m.M44(0.0f);
    m.M14(0.0f);
    const vec4<double> z = transformDivide(vec4<double>{2, 3, 4, 1}, m);
    EXPECT_EQ(z.x, 12.0);
    EXPECT_EQ(z.y, 3.0);
    EXPECT_EQ(z.w, 0.0);
}
