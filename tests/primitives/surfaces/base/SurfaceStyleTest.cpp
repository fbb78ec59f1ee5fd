/*
 * Checks a surface style's defaults, the reference it keeps on its effect, and its view bits.
 * Effect ownership is read from one shared counter, so the expectations are offsets from `held`
 * and depend on the statements running in the order written.
 */
#include <gtest/gtest.h>

#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/model/AutoPtr.h"
#include "primitives/surfaces/base/SurfaceStyle.h"

using namespace Vyx;
using Graphics::SurfaceStyle;

TEST(SurfaceStyle, DefaultsCopiesAndViewBits)
{
    // Read before this test makes a style, so styles alive elsewhere in the process do not upset
    // the later count of three.
    const int live = SurfaceStyle::NetObjectCount();
    Objects::AutoPtr<SurfaceStyle> plain(new SurfaceStyle());
    EXPECT_EQ(plain->ViewType(), 0u);
    EXPECT_EQ(plain->EffectInst(), nullptr);
    EXPECT_EQ(plain->GetIsoLineCount(), 4);
    EXPECT_EQ(plain->GetInterface(SurfaceStyle::InterfaceID()), plain.Get());
    EXPECT_EQ(plain->ClassName(), Objects::Intern(u"Vyx.Graphics.SurfaceStyle"));

    Objects::AutoPtr<Devices::EffectInstance> effect(new Devices::EffectInstance(nullptr));
    const int held = effect->RefCount();
    Objects::AutoPtr<SurfaceStyle> styled(new SurfaceStyle(effect.Get()));
    EXPECT_EQ(styled->ViewType(), 2u);
    EXPECT_EQ(styled->EffectInst(), effect.Get());
    EXPECT_EQ(effect->RefCount(), held + 1) << "the style holds its effect";
    styled->SetIsoLineCount(9);
    {
        Objects::AutoPtr<SurfaceStyle> copy(new SurfaceStyle(*styled));
        EXPECT_EQ(copy->EffectInst(), effect.Get()) << "copies share the effect";
        EXPECT_EQ(copy->GetIsoLineCount(), 9);
        EXPECT_EQ(effect->RefCount(), held + 2);
        *plain = *copy;
        EXPECT_EQ(plain->ViewType(), 2u);
        EXPECT_EQ(effect->RefCount(), held + 3);
        EXPECT_EQ(SurfaceStyle::NetObjectCount(), live + 3);
    }
    EXPECT_EQ(effect->RefCount(), held + 2) << "a destroyed copy lets its reference go";
    plain->EffectInst(nullptr);
    EXPECT_EQ(effect->RefCount(), held + 1);

    // Setting adds bits and clearing removes them: 2 with 4 set gives 6, and 6 with 2 cleared
    // gives 4.
    styled->ViewType(4, true);
    EXPECT_EQ(styled->ViewType(), 6u);
    styled->ViewType(2, false);
    EXPECT_EQ(styled->ViewType(), 4u);
}
