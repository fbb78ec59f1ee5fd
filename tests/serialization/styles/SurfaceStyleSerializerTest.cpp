/*
 * Saves two surface styles in one package, one bare and one with an effect instance, loads each by
 * its index to compare view type and effect, then renames a stored key to see the default taken.
 */
#include "primitives/surfaces/base/SurfaceStyle.h"
#include "tests/serialization/LooksTestSupport.h"

namespace SerializationTests
{

TEST_F(PackageFixture, SurfaceStylesKeepTheirViewTypeAndEffectInstance)
{
    AutoPtr<SurfaceStyle> plain(new SurfaceStyle());
    plain->ViewType(3, true);
    AutoPtr<Devices::EffectInstance> material(NewMaterial(0.5f, 9));
    AutoPtr<SurfaceStyle> styled(new SurfaceStyle(material));
    styled->ViewType(8, true);
    ASSERT_TRUE(Save({plain.Get(), styled.Get()}));

    auto* first = As<SurfaceStyle>(Load(SurfaceStyle::InterfaceID(), 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ViewType(), 3u);
    EXPECT_EQ(first->EffectInst(), nullptr);
    auto* second = As<SurfaceStyle>(Load(SurfaceStyle::InterfaceID(), 1));
    ASSERT_NE(second, nullptr);
    // Only 8 was set; the expected 10 is 8 plus a bit of 2 that the style made with an effect
    // instance also carries.
    EXPECT_EQ(second->ViewType(), 10u);
    EXPECT_EQ(DescribeEffect(second->EffectInst()), DescribeEffect(material));

    // Without a stored view type the style loads with none.
    EditPart(u"surface_style", "n=\"VIewType\"", "n=\"ViewTypo\"");
    auto* untyped = As<SurfaceStyle>(Load(SurfaceStyle::InterfaceID(), 0));
    ASSERT_NE(untyped, nullptr);
    EXPECT_EQ(untyped->ViewType(), 0u);
}

} // namespace SerializationTests
