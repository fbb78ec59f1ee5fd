#include "tests/core/nodes/GeometryTestSupport.h"

#include "core/nodes/GeometryNodeDouble.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Fixtures;

TEST(GeometryNodeDouble, DoublePrecisionPlacementFoldsTheOriginIntoTheMatrix)
{
    Ref<GeometryNodeDouble> node;
    // Geometry 1e7 units away, stored around its own origin.
    Objects::AutoPtr<BoxMesh> mesh(new BoxMesh(Objects::Box3({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})));
    node->RenderGeometry(mesh.Get(), vec3<double>{1.0e7 + 0.25, 0.0, 0.0});
    mat4<double> placement = {};
    for (int i = 0; i < 4; ++i)
        placement.at(i, i) = 1.0;
    node->WorldMatrix(placement, nullptr);
    // The origin is folded into the float matrix's translation.
    ASSERT_NE(node->WorldMatrix(), nullptr);
    EXPECT_EQ(node->WorldMatrix()->M41(), static_cast<float>(1.0e7 + 0.25));
    EXPECT_EQ(node->Locale(), nullptr);
    Objects::ADevMatrix withoutOrigin = node->WorldMatrixWithoutOrigin();
    // Taking the origin out again is done in double: the float matrix lost the quarter.
    EXPECT_EQ(withoutOrigin.M41(), -0.25f);

    // An offset inside the valid box changes nothing.
    node->WorldBox();
    Objects::SharedMatrix* before = node->WorldMatrix();
    float beforeX = before->M41();
    node->GeometryOffset(vec3<double>{1.0e7 + 0.25, 0.0, 0.0});
    EXPECT_EQ(node->WorldMatrix(), before);
    // An offset outside re-bases the matrix by the difference.
    node->GeometryOffset(vec3<double>{1.0e7 + 10.25, 0.0, 0.0});
    EXPECT_EQ(node->GeometryOrigin().x, 1.0e7 + 10.25);
    EXPECT_EQ(node->WorldMatrix()->M41(), static_cast<float>(static_cast<double>(beforeX) + 10.0));
    // With the box invalid only the offset is stored.
    node->SetFlags(ItemFlag::WorldBoxValid, false);
    Objects::SharedMatrix* kept = node->WorldMatrix();
    node->GeometryOffset(vec3<double>{5.0, 0.0, 0.0});
    EXPECT_EQ(node->WorldMatrix(), kept);
    EXPECT_EQ(node->GeometryOrigin().x, 5.0);
}

TEST(GeometryNodeDouble, ALocaleStrategyKeepsFarBoxesExactInDouble)
{
    Objects::ALocaleStrategy strategy;
    Ref<GeometryNodeDouble> node;
    Objects::AutoPtr<BoxMesh> mesh(new BoxMesh(Objects::Box3({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})));
    const double far = 1.0e9 + 0.25;
    node->RenderGeometry(mesh.Get(), vec3<double>{far, 0.0, 0.0});
    mat4<double> placement = {};
    for (int i = 0; i < 4; ++i)
        placement.at(i, i) = 1.0;
    node->WorldMatrix(placement, &strategy);
    ASSERT_NE(node->Locale(), nullptr);
    // The float matrix only holds the short way from the locale's origin.
    EXPECT_LT(std::fabs(node->WorldMatrix()->M41()), 65536.0f);
    // The box in world space is exact, although no float could hold it.
    EXPECT_EQ(node->WorldBox(), Box(far - 0.5, -0.5, -0.5, far + 0.5, 0.5, 0.5));

    Traversal t;
    EXPECT_EQ(node->RealizeWorldBox(t.dc, *t.state), 0);
    EXPECT_EQ(t.state->CurrentBox(), Box(far - 0.5, -0.5, -0.5, far + 0.5, 0.5, 0.5));
    EXPECT_EQ(t.state->WorldLocale(), node->Locale());
    EXPECT_EQ(t.state->WorldMatrix(), node->WorldMatrix());
}
