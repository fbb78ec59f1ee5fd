/*
 * Checks that a scheme hands out ambient shaders with independent fragments and that its composite
 * key follows what the scheme holds, not which objects hold it. The key test rebuilds the scheme
 * again and again through one lambda and passes a new stamp to each key update. Comparing key and
 * stamp afterwards tells a real change of composition from a mere refill.
 */
#include "platform/devices/schemes/GraphicScheme.h"

#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{
using Vyx::Objects::AutoPtr;
using Vyx::Objects::Intern;

TEST(GraphicSchemeTest, EachAmbientShaderHasAFragmentOfItsOwnWithTheColourInput)
{
    GraphicScheme scheme;
    AutoPtr<AFragmentInstance> first = scheme.CreateAmbientShader();
    AutoPtr<AFragmentInstance> second = scheme.CreateAmbientShader();
    ASSERT_NE(first.Get(), nullptr);
    ASSERT_NE(second.Get(), nullptr);
    AFragment* shader = first->ShaderFragment();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->Name(), GraphicScheme::AmbientShaderName());
    EXPECT_NE(second->ShaderFragment(), shader) << "setting one colour leaves the other";
    AParameter* in = shader->Input(Intern(u"ambientIn"));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->Type(), AParameter::eFloat3);
    EXPECT_EQ(in->AsFloat3().x, 0.0f);
    in->AsFloat3(0.5f, 0.25f, 0.125f);
    // The first shader's y was just set to 0.25, so a zero here proves that the two fragments
    // share no parameter storage.
    EXPECT_EQ(second->ShaderFragment()->Input(Intern(u"ambientIn"))->AsFloat3().y, 0.0f);
    ASSERT_EQ(shader->OutputCount(), 1);
    EXPECT_EQ(shader->Output(0)->Name(), Intern(u"ambientOut"));
    ASSERT_TRUE(scheme.AddInstance(first.Get()));
    EXPECT_EQ(scheme.InstanceCount(), 1);
    EXPECT_EQ(scheme.LightCount(), 0) << "an ambient shader is no light";
}

TEST(GraphicSchemeTest, TheCompositeKeyChangesWithTheCompositionNotWithARefillAlike)
{
    GraphicScheme scheme;
    // Emptying first leaves exactly one light and one ambient shader after each call. The local
    // pointers end with the lambda, so the later key update relies on the scheme keeping its own
    // hold on both. The OIT mode is not set here, so callers must set it themselves.
    auto fill = [&](bool shadows, bool on)
    {
        scheme.RemoveAllInstances();
        AutoPtr<LightInstance> sun = new LightInstance(BasicLightProperties::kSunLight);
        sun->Enabled(on);
        if (shadows)
            sun->Shadower(new ShadowMapShadower());
        scheme.AddLight(sun.Get());
        AutoPtr<AFragmentInstance> ambient = scheme.CreateAmbientShader();
        scheme.AddInstance(ambient.Get());
    };
    // A stamp of -1 means that no key has been computed yet.
    EXPECT_EQ(scheme.CompositeKeyStamp(), -1);
    fill(false, true);
    scheme.UpdateCompositeKey(1);
    const uint64_t key = scheme.CompositeKey();
    EXPECT_EQ(scheme.CompositeKeyStamp(), 1);
    fill(false, true);
    scheme.UpdateCompositeKey(2);
    EXPECT_EQ(scheme.CompositeKey(), key) << "new objects of the same kinds";
    // Stamp 2 was passed in, but the key came out equal, so the stamp of the last real change
    // stays.
    EXPECT_EQ(scheme.CompositeKeyStamp(), 1);

    const struct
    {
        const char* what;
        bool shadows, on;
        int oit;
    } changes[] = {{"a shadower", true, true, 0},
                   {"the light off", false, false, 0},
                   {"another OIT mode", false, true, 6}};
    // Stamps 1 and 2 are spent above. Each round takes two, 3 and 4, then 5 and 6, then 7 and 8,
    // which leaves 9 for the empty scheme.
    int stamp = 3;
    for (const auto& c : changes)
    {
        fill(c.shadows, c.on);
        scheme.OITMode(c.oit);
        scheme.UpdateCompositeKey(stamp);
        EXPECT_NE(scheme.CompositeKey(), key) << c.what;
        EXPECT_EQ(scheme.CompositeKeyStamp(), stamp) << c.what;
        // Going back to the first composition must give the first key again, so the key may not
        // depend on the states passed through in between. The stamp still moves, because the key
        // differs from the one just before.
        fill(false, true);
        scheme.OITMode(0);
        scheme.UpdateCompositeKey(stamp + 1);
        EXPECT_EQ(scheme.CompositeKey(), key) << c.what << " taken back";
        EXPECT_EQ(scheme.CompositeKeyStamp(), stamp + 1) << c.what;
        stamp += 2;
    }
    scheme.RemoveAllInstances();
    scheme.UpdateCompositeKey(stamp);
    EXPECT_NE(scheme.CompositeKey(), key) << "an empty scheme";
}
} // namespace DeviceTests
