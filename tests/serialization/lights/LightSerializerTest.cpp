/*
 * Saves graphic schemes holding lights, an environment instance and a shadower into a package,
 * loads them back and compares the result with the objects still held by the fixture. BuildScheme
 * supplies the full scheme for three of the tests; the others build a small one of their own. The
 * failure tests save a good scheme first and then edit the stored lighting text or register a
 * clashing object, so that the fault is met on loading. They then check which instances are left
 * out and, in most cases, which error was reported.
 */
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "script/fragments/ScriptFragment.h"
#include "tests/serialization/LooksTestSupport.h"

namespace SerializationTests
{
using Devices::EnvironmentInstance;
using Devices::GraphicScheme;
using Devices::LightInstance;
using Devices::ShadowMapShadower;

namespace
{
// Each char16_t is two bytes, so "LightColor" with its ten characters passes 20 bytes to Hex. The
// result can be searched for in the lighting part, where text is stored as hex.
std::string TextHex(const std::u16string& text)
{
    return Hex(text.data(), text.size() * 2);
}

// The search moves on by one character after a hit, so overlapping hits count: "aa" occurs twice
// in "aaa". An empty search text would count the length plus one.
size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The comparison is exact, without a tolerance, because a stored float has to come back unchanged,
// even one like 0.1f that has no exact binary form.
bool Same(const vec3<float>& a, const vec3<float>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

// Adds an extraction folder and a shader name of its own to the package fixture. The members keep
// the saved objects alive, so a test can compare them with the loaded ones.
class LightSerializers : public PackageFixture
{
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        Devices::Sys::FileHandler()->ExtractionFolder(Wide(OutputPath("extract/")).c_str());
        // Loading registers the shadow shader in the factory, which the tests share, so the name
        // contains the name of the running test.
        shaderName = Objects::Intern(Wide(std::string("LooksShadowShader_") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override
    {
        // Removes what a load, or the clashing script fragment of one test, left under the name,
        // before the base fixture is torn down.
        Objects::ObjModel::Factory()->RemoveObject(shaderName);
        Devices::Sys::FileHandler()->ExtractionFolder(nullptr);
        PackageFixture::TearDown();
    }

    // A spot light with every property set, its colour bound to a parameter
    // of its own, a point light, and an environment instance; both lights
    // share one shadow-map shadower, whose shadow shader has an input, a
    // value and an output.
    void BuildScheme()
    {
        shader = new Devices::ShadeFragment();
        shader->Name(shaderName);
        shader->AddKeyword(Objects::Intern(u"shadow"));
        // The input carries a value and the output does not, so the round trip covers both a port
        // with a value and a port with just its name and type.
        AutoPtr<Devices::InParameter> bias(
            new Devices::InParameter(shader.Get(), Objects::Intern(u"bias"), Devices::AParameter::eFloat));
        bias->AsFloat(0.125f);
        shader->Inputs().Add(bias.Get());
        AutoPtr<Devices::OutParameter> lit(
            new Devices::OutParameter(shader.Get(), Objects::Intern(u"lit"), Devices::AParameter::eFloat));
        shader->Outputs().Add(lit.Get());
        shadower = new ShadowMapShadower();
        shadower->CreateShadowShader(shader.Get());
        shadower->ShadowMapTransform() = Objects::ADevMatrix::Translation({1, 2, 3});
        shadower->TargetParamName(Objects::Intern(u"ShadowTarget"));
        // Four values fill the 2 by 2 texture, with one float per texel.
        const float depth[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        AutoPtr<Devices::ASimpleTexture> map(
            new Devices::ASimpleTexture(2, 2, Objects::EFORMAT_R32_FLOAT, depth));
        shadower->ShadowMap(AutoPtr<Devices::TextureInstance>(new Devices::TextureInstance(map)));

        spot = new LightInstance(Devices::BasicLightProperties::kSpotLight);
        Devices::BasicLightProperties& p = spot->LightProperties();
        // The three colours differ from each other, so values exchanged between them would show
        // after loading.
        p.Color({0.5f, 0.25f, 1.0f});
        p.AmbientColor({0.1f, 0.2f, 0.3f});
        p.SpecularColor({0.7f, 0.6f, 0.5f});
        p.Position({1, 2, 3});
        p.Direction({0, -1, 0});
        p.SpotlightCone({0.25f, 0.75f});
        p.Attenuation({1.0f, 0.5f, 0.125f});
        p.Range(12.5f);
        // The parameter goes into the light's own list as well as into the binding. Only its name
        // is expected in the stored light.
        AutoPtr<Devices::AParameter> color(new Devices::AParameter(Objects::Intern(u"LightColor"), 8));
        spot->Parameters().Add(color);
        p.Binding(Devices::eLightBindColor, color);
        spot->Shadower(shadower);
        spot->TargetParamName(Objects::Intern(u"Light0"));
        // The environment instance stays enabled, so the round trip sees both states of the flag.
        spot->Enabled(false);
        spot->IsPhysicalLight(true);
        spot->LightWorld(Objects::ADevMatrix::Translation({4, 5, 6}));

        point = new LightInstance(Devices::BasicLightProperties::kPointLight);
        // Apart from its position and the shared shadower, the point light keeps the values it was
        // constructed with.
        point->LightProperties().Position({-1, -2, -3});
        point->Shadower(shadower);

        environment = new EnvironmentInstance();
        environment->LightWorld(Objects::ADevMatrix::Scaling(2, 3, 4));

        scheme = new GraphicScheme();
        // The order of these calls sets the indices the tests rely on: spot light 0, environment
        // 1, point light 2. All three count as instances, and two of them as lights.
        scheme->AddInstance(spot);
        scheme->AddInstance(environment);
        scheme->AddLight(point);
    }

    // Reads from the fixture's package, so a Save has to come first. A package without a lighting
    // part gives an empty string.
    std::string LightingPart()
    {
        auto scene = package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene");
        auto p = scene->findPart(u"lighting");
        return p ? std::string(p->bytes()->begin(), p->bytes()->end()) : std::string();
    }

    Objects::UString* shaderName = nullptr;
    AutoPtr<Devices::ShadeFragment> shader;
    AutoPtr<ShadowMapShadower> shadower;
    AutoPtr<LightInstance> spot, point;
    AutoPtr<EnvironmentInstance> environment;
    AutoPtr<GraphicScheme> scheme;
};

TEST_F(LightSerializers, ASchemeWithLightsAnEnvironmentAndAShadowerRoundTrips)
{
    BuildScheme();
    ASSERT_TRUE(Save({scheme.Get()}));
    // The shared shadower is written once (links name its class too).
    EXPECT_EQ(Occurrences(LightingPart(), "n=\"ShadowMapTransform\""), 1u);

    auto* loaded = As<GraphicScheme>(Load(GraphicScheme::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->InstanceCount(), 3);
    EXPECT_EQ(loaded->LightCount(), 2);
    auto* s = As<LightInstance>(loaded->Instance(0));
    auto* e = As<EnvironmentInstance>(loaded->Instance(1));
    auto* pt = As<LightInstance>(loaded->Instance(2));
    ASSERT_TRUE(s && e && pt);
    // The environment instance must not pass for a light, or the casts above would prove little
    // about the kinds.
    EXPECT_EQ(As<LightInstance>(e), nullptr);

    // Here p is the loaded light and q the one that was saved.
    const Devices::BasicLightProperties& p = s->LightProperties();
    const Devices::BasicLightProperties& q = spot->LightProperties();
    EXPECT_EQ(p.Type(), Devices::BasicLightProperties::kSpotLight);
    EXPECT_TRUE(Same(p.Color(), q.Color()));
    EXPECT_TRUE(Same(p.AmbientColor(), q.AmbientColor()));
    EXPECT_TRUE(Same(p.SpecularColor(), q.SpecularColor()));
    EXPECT_TRUE(Same(p.Position(), q.Position()));
    EXPECT_TRUE(Same(p.Direction(), q.Direction()));
    EXPECT_EQ(p.SpotlightCone().x, 0.25f);
    EXPECT_EQ(p.SpotlightCone().y, 0.75f);
    EXPECT_TRUE(Same(p.Attenuation(), q.Attenuation()));
    EXPECT_EQ(p.Range(), 12.5f);
    EXPECT_FALSE(s->Enabled());
    EXPECT_TRUE(s->IsPhysicalLight());
    EXPECT_TRUE(s->LightWorld() == spot->LightWorld());
    // Interned names are shared, so equal names can be compared as pointers.
    EXPECT_EQ(s->TargetParamName(), Objects::Intern(u"Light0"));
    // The bound parameter's name is stored; the new light has no parameter
    // of that name, so the binding loads empty while the value loads.
    EXPECT_NE(LightingPart().find(TextHex(u"LightColor")), std::string::npos);
    EXPECT_EQ(p.Binding(Devices::eLightBindColor), nullptr);

    EXPECT_EQ(pt->LightProperties().Type(), Devices::BasicLightProperties::kPointLight);
    EXPECT_TRUE(Same(pt->LightProperties().Position(), point->LightProperties().Position()));
    EXPECT_TRUE(e->Enabled());
    EXPECT_TRUE(e->LightWorld() == environment->LightWorld());

    // Both lights get the one loaded shadower back, with its transform.
    ASSERT_NE(s->Shadower(), nullptr);
    // Comparing the pointers shows that both lights share one object; two equal copies would fail
    // here.
    EXPECT_EQ(s->Shadower(), pt->Shadower());
    auto* shadow = As<ShadowMapShadower>(s->Shadower());
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->ShadowMapTransform() == shadower->ShadowMapTransform());
    ASSERT_NE(shadow->ShadowMap(), nullptr);
    auto* map = As<Devices::ASimpleTexture>(shadow->ShadowMap()->TheTexture());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Width(), 2);
    EXPECT_EQ(map->Format(), Objects::EFORMAT_R32_FLOAT);
    EXPECT_EQ(shadow->TargetParamName(), Objects::Intern(u"ShadowTarget"));
    // The shadow shader comes back as a shade fragment of its own, with its
    // ports and value, registered under its name.
    Devices::ShadeFragment* back = shadow->CreateShadowShader();
    ASSERT_NE(back, nullptr);
    // The saved shader was not registered, so the load has to create another object from the
    // stored data.
    EXPECT_NE(back, shader.Get());
    EXPECT_EQ(back->InternalName(), shaderName);
    EXPECT_TRUE(back->ContainsKeyword(Objects::Intern(u"shadow")));
    ASSERT_EQ(back->InputCount(), 1);
    EXPECT_EQ(back->Input(0)->AsFloat(), 0.125f);
    ASSERT_EQ(back->OutputCount(), 1);
    EXPECT_EQ(back->Output(0)->Name(), Objects::Intern(u"lit"));
    // This registration is the reason TearDown removes the name.
    EXPECT_TRUE(Objects::ObjModel::Factory()->Contains(shaderName));
}

TEST_F(LightSerializers, AShadowShaderOfAnotherKindIsRefused)
{
    // The scheme is saved before the clash is set up, so the package holds a valid shader and only
    // the load meets the wrong kind.
    BuildScheme();
    ASSERT_TRUE(Save({scheme.Get()}));
    // The process holds a script fragment of the shader's name, which wins
    // over the stored shader and is no shade fragment.
    AutoPtr<ScriptFragment> other(new ScriptFragment());
    other->Name(shaderName);
    ASSERT_TRUE(Objects::ObjModel::Factory()->AddObject(shaderName, other.Get()));
    // The capture has to exist before Load, since the error is reported while loading.
    ErrorCapture errors;
    auto* loaded = As<GraphicScheme>(Load(GraphicScheme::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    // The shadower fails, so every light linking it is left out (none takes
    // the half-loaded shadower); nothing that loads takes the script
    // fragment as its shadow shader.
    EXPECT_TRUE(errors.Mentions(u"not a shade fragment")) << errors.Text();
    // With the spot light left out, the environment instance moves from index 1 to index 0.
    ASSERT_GE(loaded->InstanceCount(), 1);
    EXPECT_NE(As<EnvironmentInstance>(loaded->Instance(0)), nullptr);
    // Whatever light may still have loaded must carry no shadower, so the loop checks each one
    // instead of expecting a fixed count.
    for (int i = 0; i < loaded->InstanceCount(); ++i)
        if (auto* light = As<LightInstance>(loaded->Instance(i)))
        {
            EXPECT_EQ(light->Shadower(), nullptr);
        }
}

TEST_F(LightSerializers, ALightMissingAValueIsLeftOutAndTheOthersLoad)
{
    BuildScheme();
    ASSERT_TRUE(Save({scheme.Get()}));
    // With the key renamed, the loader no longer finds the value under the name it expects, while
    // the rest of the record stays as it was. The spot light was added first, and its record is
    // the one that fails.
    EditPart(u"lighting", "n=\"AttenuationValue\"", "n=\"AttenuationVolume\"");
    auto* loaded = As<GraphicScheme>(Load(GraphicScheme::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    // The spot light's record lacks a value: it is skipped; the environment
    // instance and the point light load.
    ASSERT_EQ(loaded->InstanceCount(), 2);
    // The remaining instances close up in their old order: the environment goes from 1 to 0 and
    // the point light from 2 to 1.
    EXPECT_NE(As<EnvironmentInstance>(loaded->Instance(0)), nullptr);
    EXPECT_EQ(As<LightInstance>(loaded->Instance(0)), nullptr);
    auto* pt = As<LightInstance>(loaded->Instance(1));
    ASSERT_NE(pt, nullptr);
    EXPECT_TRUE(Same(pt->LightProperties().Position(), point->LightProperties().Position()));
}

TEST_F(LightSerializers, AnEmptySchemeLoadsEmpty)
{
    AutoPtr<GraphicScheme> empty(new GraphicScheme());
    ASSERT_TRUE(Save({empty.Get()}));
    auto* loaded = As<GraphicScheme>(Load(GraphicScheme::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    // A scheme without instances is a valid result, so the load has to report success, not just
    // return an object.
    EXPECT_EQ(result, eSerializerSuccess);
    EXPECT_EQ(loaded->InstanceCount(), 0);
    EXPECT_EQ(loaded->LightCount(), 0);
}

TEST_F(LightSerializers, ABoundParameterNameLongerThanAnyIsRefused)
{
    AutoPtr<LightInstance> light(new LightInstance());
    // A name of 1100 characters is still accepted when saving; the refusal comes on loading.
    const std::u16string name(1100, u'n');
    AutoPtr<Devices::AParameter> p(new Devices::AParameter(Objects::Intern(name), 8));
    light->LightProperties().Binding(Devices::eLightBindRange, p);
    light->LightProperties().Range(3.0f);
    AutoPtr<GraphicScheme> one(new GraphicScheme());
    one->AddLight(light);
    ASSERT_TRUE(Save({one.Get()}));
    ErrorCapture errors;
    auto* loaded = As<GraphicScheme>(Load(GraphicScheme::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    // The scheme itself loads, but its only light is dropped, which leaves no instances.
    EXPECT_EQ(loaded->InstanceCount(), 0);
    // The error names the entry at fault, which shows that the light was dropped for its parameter
    // name and not for the range value.
    EXPECT_TRUE(errors.Mentions(u"RangeParam")) << errors.Text();
}

} // namespace SerializationTests

namespace SerializationTests
{
TEST_F(LightSerializers, AStoredLightTypeOutsideItsEightBitsIsRefused)
{
    AutoPtr<LightInstance> light(new LightInstance(Devices::BasicLightProperties::kSpotLight));
    AutoPtr<GraphicScheme> one(new GraphicScheme());
    one->AddLight(light);
    ASSERT_TRUE(Save({one.Get()}));
    const std::string part = LightingPart();
    // The search starts at the key because the same digits could occur elsewhere in the part. The
    // first "02000000" after it is the spot light's type 2, stored as four bytes with the lowest
    // first.
    const size_t key = part.find("n=\"Type\"");
    ASSERT_NE(key, std::string::npos) << part;
    const size_t value = part.find("02000000", key);
    ASSERT_NE(value, std::string::npos) << part.substr(key, 200);
    // The replaced piece runs from the key to the end of the eight digits, so the edit is tied to
    // this entry. The new bytes 2c 01 00 00 read as 0x012c, which is 300. Cut to eight bits that
    // would be 44, so a loader that just narrowed the number would miss the fault.
    EditPart(u"lighting", part.substr(key, value + 8 - key), part.substr(key, value - key) + "2c010000");
    ErrorCapture errors;
    auto* loaded = As<GraphicScheme>(Load(GraphicScheme::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->InstanceCount(), 0) << "a light of type 300 does not load";
    EXPECT_TRUE(errors.Mentions(u"Type")) << errors.Text();
}
} // namespace SerializationTests
