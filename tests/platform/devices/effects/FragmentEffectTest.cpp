/*
 * Checks that an effect built from fragments gathers their inputs into parameters of its own and
 * hands those on to its instances. Shader makes fragments with named float inputs; the test then
 * initializes an effect from two of them, changes a parameter, and creates and clones an instance.
 * The pixel fragment's reference count, read after initialization and again at the end, shows who
 * still holds it.
 */
#include "platform/devices/effects/FragmentEffect.h"
#include "platform/devices/effects/FragmentEffectInstance.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{
using Vyx::Objects::AutoPtr;
using Vyx::Objects::Intern;

namespace
{
class ShaderPart : public AProcFragment
{
public:
    Vyx::Objects::IClone* Clone() override { return new ShaderPart(*this); }
};

AutoPtr<AProcFragment> Shader(std::initializer_list<std::pair<const char16_t*, float>> inputs)
{
    AutoPtr<AProcFragment> f = new ShaderPart();
    for (const auto& [name, value] : inputs)
    {
        // The AutoPtr drops its reference at the end of each pass, so from then on the fragment's
        // input list keeps the input alive.
        AutoPtr<InParameter> in = new InParameter(f.Get(), Intern(name), AParameter::eFloat);
        in->AsFloat(value);
        f->Inputs().Add(in.Get());
    }
    return f;
}
} // namespace

TEST(FragmentEffectTest, AnEffectOfFragmentsCarriesTheirInputsIntoItsInstances)
{
    AutoPtr<AProcFragment> pixel = Shader({{u"gloss", 0.5f}, {u"tint", 0.25f}});
    AutoPtr<AProcFragment> normal = Shader({{u"tint", 0.75f}, {u"bump", 2.0f}});
    AutoPtr<AFragmentEffect> effect = new AFragmentEffect(Intern(u"FragmentEffectTest"), nullptr);
    ASSERT_TRUE(effect->Initialize(pixel.Get(), normal.Get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(effect->PixelShader(), pixel.Get());
    EXPECT_EQ(effect->NormalShader(), normal.Get());
    EXPECT_EQ(effect->VertexShader(), nullptr);
    EXPECT_EQ(effect->AnisotropyShader2(), nullptr);
    // One reference is the test's, the other the effect's. The inputs were built with a pointer to
    // the fragment but add nothing to the count.
    EXPECT_EQ(pixel->RefCount(), 2);
    // One parameter per input name; the first role's value wins.
    ASSERT_EQ(effect->Parameters().Count(), 3);
    // Four inputs share three names. Both fragments have a tint, and the pixel fragment's 0.25
    // beats the normal fragment's 0.75.
    EXPECT_FLOAT_EQ(effect->Parameters()[Intern(u"tint")]->AsFloat(), 0.25f);
    EXPECT_FLOAT_EQ(effect->Parameters()[Intern(u"bump")]->AsFloat(), 2.0f);
    // The effect's parameters are its own: the fragments' inputs stay as they were.
    effect->Parameters()[Intern(u"gloss")]->AsFloat(9.0f);
    EXPECT_FLOAT_EQ(pixel->Input(0)->AsFloat(), 0.5f);
    // Initializing with no fragment at all fails and leaves the earlier fragments in place.
    EXPECT_FALSE(effect->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(effect->PixelShader(), pixel.Get());

    AutoPtr<EffectInstance> instance = effect->NewInstance();
    auto* fragments =
        static_cast<AFragmentEffectInstance*>(instance->GetInterface(AFragmentEffectInstance::InterfaceID()));
    ASSERT_NE(fragments, nullptr);
    EXPECT_EQ(instance->ClassName(), Intern(u"AFragmentEffectInstance"));
    EXPECT_EQ(fragments->FragmentEffect(), effect.Get());
    // The instance starts from the effect's current value, 9, not from the fragment's 0.5.
    EXPECT_FLOAT_EQ(instance->Parameter(Intern(u"gloss"))->AsFloat(), 9.0f);
    AutoPtr<EffectInstance> copy(dynamic_cast<EffectInstance*>(instance->Clone()));
    ASSERT_NE(copy->GetInterface(AFragmentEffectInstance::InterfaceID()), nullptr);
    // With both instances and the effect gone, only the test's own reference may remain; a higher
    // count would mean one of them still held the fragment.
    instance = nullptr;
    copy = nullptr;
    effect = nullptr;
    EXPECT_EQ(pixel->RefCount(), 1);
}

} // namespace DeviceTests
