/*
 * Compiles graphs of shader fragments into effects, draws them on a GL device and compares the
 * pictures byte for byte with effects given as shader text. A test makes its fragments by name
 * with Copy, puts them into an effect's roles with EffectOf or EffectOfRoles, sets equal
 * parameters on an instance of each effect and draws each with Drawn. The tests of refused input
 * look at the compile error, the messages caught by Reports, the effect cache and a picture that
 * must stay unchanged. Pixel checks with At concern the picture drawn last, so they have to follow
 * the draw they are about.
 */
#include <cmath>
#include <string>
#include <utility>

#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/effects/FragmentEffect.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/fragments/compiler/BaseShaderFragments.h"
#include "platform/devices/fragments/compiler/FragmentCompiler.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{
using Vyx::Objects::AutoPtr;
using Vyx::Objects::Intern;

namespace
{
// The Sys reports while it lives.
class Reports
{
public:
    // The sink keeps the address of this object, so a Reports has to stay where it was built until
    // its destructor puts the previous sink back.
    Reports() { mPrevious = Sys::SetReportSink(&Collect, this); }
    ~Reports() { Sys::SetReportSink(mPrevious, nullptr); }
    // Searches the joined text, so a test can look for an excerpt without knowing which message
    // holds it or how many came.
    bool Has(const std::string& text) const { return Joined().find(text) != std::string::npos; }
    std::string Joined() const
    {
        std::string all;
        for (const std::string& m : mMessages)
            all += m + "\n";
        return all;
    }

private:
    // Static because the sink is a plain function with a user pointer; self is the this given to
    // SetReportSink. The UTF-16 message becomes UTF-8 here so that tests can compare it with
    // narrow literals.
    static void Collect(const Vyx::Objects::ErrorReport& r, void* self)
    {
        static_cast<Reports*>(self)->mMessages.push_back(Vyx::OS::Utf16ToUtf8(r.message));
    }
    std::vector<std::string> mMessages;
    Sys::ReportSink mPrevious;
};

// A hemisphere bulging towards the viewer, as a grid with analytic normals:
// every pixel it covers is shaded at another angle.
IRenderGeom* Dome()
{
    // Cells per side: 25 x 25 = 625 vertices and 24 x 24 x 2 = 1152 triangles.
    constexpr int n = 24;
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFNormal));
    // Both loops include n, which gives n + 1 vertices a row, stored row by row; the index
    // arithmetic below depends on this layout.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
        {
            // The float factor comes first, so no integer division takes place: i = 0 gives -0.9,
            // i = 12 gives 0 and i = 24 gives 0.9.
            const float x = -0.9f + 1.8f * i / n, y = -0.9f + 1.8f * j / n;
            // The grid is square, so its corners lie outside the unit circle: 0.81 + 0.81 = 1.62.
            // Clamping to 1 keeps the square root below from taking a negative number; such a
            // normal gets z = 0 and is longer than 1, which the hand-written shaders even out by
            // normalizing.
            const float r2 = std::fmin(x * x + y * y, 1.0f);
            // Every vertex has the depth 0.5. The bulge is in the normals alone, so the mesh
            // itself is a flat square.
            const int v = vb.AddPosition(x, y, 0.5f);
            // The normals point to negative z, against a light shining along positive z: at the
            // centre the normal (0, 0, -1) meets the light direction (0, 0, 1) with a full diffuse
            // term of 1.
            vb.SetNormal(v, x, y, -std::sqrt(1.0f - r2));
        }
    IndexBufferBuilder ib;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            // The corners of one cell, with c and d one row of n + 1 vertices further on. For j =
            // 1, i = 2 they are a = 27, b = 28, c = 52, d = 53.
            const uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            // Two triangles that share the edge b-c and wind the same way, so the whole grid has
            // one facing.
            const uint32_t quad[6] = {a, c, b, b, c, d};
            ib.AddIndices(6, quad, 0);
        }
    return new SimpleMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), ib.ToIndexBuffer());
}

// Makes a fragment through the object factory. The result is empty when the factory gives nothing
// for the name or gives an object that is no fragment, so callers check it or go on to a check
// that depends on it.
AutoPtr<AFragment> Copy(const char16_t* name)
{
    Vyx::Objects::IClone* made = Vyx::Objects::ObjModel::Factory()->Create(Intern(name));
    auto* f = dynamic_cast<AFragment*>(made);
    // An object of another type would have no owner once the cast has failed, so it is deleted
    // here.
    if (made && !f)
        delete made;
    return AutoPtr<AFragment>(f);
}

// Makes an effect with a pixel fragment alone; the fourteen other roles are null. A failed compile
// is not asserted here but left in the effect, since some tests expect it.
AutoPtr<AFragmentEffect> EffectOf(AVirtualDevice& device, const char16_t* name, AFragment* pixel)
{
    AutoPtr<AFragmentEffect> effect = new AFragmentEffect(Intern(name), &device);
    effect->Initialize(pixel, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr);
    return effect;
}

// An effect of fragments in the roles given, the others empty.
AutoPtr<AFragmentEffect>
EffectOfRoles(AVirtualDevice& device, const char16_t* name,
              std::initializer_list<std::pair<AFragmentEffect::EShader, AFragment*>> roles)
{
    // Zeroed first, so a role the list does not name is passed on as null. A role named twice
    // keeps its last fragment.
    AFragment* f[AFragmentEffect::kShaderCount] = {};
    for (const auto& [role, fragment] : roles)
        f[role] = fragment;
    AutoPtr<AFragmentEffect> effect = new AFragmentEffect(Intern(name), &device);
    // Slot numbers are used as argument positions, so the order of EShader has to match the order
    // of Initialize's parameters. Were one of them rearranged alone, fragments would land in the
    // wrong roles without a compile error.
    effect->Initialize(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13],
                       f[14]);
    return effect;
}

// Sets a colour or vector parameter that has to exist. A fatal assertion leaves only the function
// it stands in, so a missing parameter ends this helper before the null pointer is used, is
// recorded as a failure, and the calling test goes on.
void Set3(EffectInstance& instance, const char16_t* name, float x, float y, float z)
{
    ASSERT_NE(instance.Parameter(Intern(name)), nullptr) << Vyx::OS::Utf16ToUtf8(name);
    instance.Parameter(Intern(name))->AsFloat3(x, y, z);
}

// Blinn-Phong written by hand over the material parameters of the stock
// material, with the half vector.
const char kHandWrittenBlinn[] =
    "@parameter float3 AmbientColor 0.2 0.2 0.2\n"
    "@parameter float3 DiffuseColor 0.8 0.8 0.8\n"
    "@parameter float3 SpecularColor 0 0 0\n"
    "@parameter float Shininess 32\n"
    "@parameter float Opacity 1\n"
    "@parameter float3 LightDirection 0 0 1\n"
    "@parameter float3 LightColor 1 1 1\n"
    "@common\n"
    "uniform mat4 WorldViewProjection;\nuniform mat4 World;\n"
    "uniform vec3 ViewPosition;\nuniform vec3 AmbientColor;\n"
    "uniform vec3 DiffuseColor;\nuniform vec3 SpecularColor;\n"
    "uniform float Shininess;\nuniform float Opacity;\n"
    "uniform vec3 LightDirection;\nuniform vec3 LightColor;\n"
    "@technique Main\n@pass P0\n@vertex\n"
    "layout(location = 0) in vec3 POSITION;\n"
    "layout(location = 1) in vec3 NORMAL;\n"
    "out vec3 vN;\nout vec3 vW;\n"
    "void main()\n{\n"
    "    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);\n"
    "    vW = (World * vec4(POSITION, 1.0)).xyz;\n"
    "    vN = mat3(World) * NORMAL;\n}\n"
    "@fragment\n"
    "in vec3 vN;\nin vec3 vW;\nlayout(location = 0) out vec4 c;\n"
    "void main()\n{\n"
    "    vec3 n = normalize(vN);\n"
    "    vec3 l = -normalize(LightDirection);\n"
    "    float d = max(dot(n, l), 0.0);\n"
    "    vec3 h = normalize(l + normalize(ViewPosition - vW));\n"
    "    float s = d > 0.0 ? pow(max(dot(n, h), 0.0), Shininess) : 0.0;\n"
    "    vec3 rgb = AmbientColor + LightColor * (DiffuseColor * d + SpecularColor * s);\n"
    "    c = vec4(min(rgb, vec3(1.0)), Opacity);\n}\n";

// The same Blinn-Phong shading with the effect's other roles written by
// hand: each vertex moved along its normal by Inflate, the facet's normal
// (turned to face the way of the surface normal) shaded, the highlight's
// exponent from how squarely the facet faces the viewer and the highlight
// colour one grey.
const char kHandWrittenRoles[] =
    "@parameter float3 AmbientColor 0.2 0.2 0.2\n"
    "@parameter float3 DiffuseColor 0.8 0.8 0.8\n"
    "@parameter float Opacity 1\n"
    "@parameter float3 LightDirection 0 0 1\n"
    "@parameter float3 LightColor 1 1 1\n"
    "@parameter float Inflate 0\n"
    "@parameter float FacingLow 0\n"
    "@parameter float FacingHigh 1\n"
    "@parameter float3 Color 1 1 1\n"
    "@common\n"
    "uniform mat4 WorldViewProjection;\nuniform mat4 World;\n"
    "uniform vec3 ViewPosition;\nuniform vec3 AmbientColor;\n"
    "uniform vec3 DiffuseColor;\nuniform float Opacity;\n"
    "uniform vec3 LightDirection;\nuniform vec3 LightColor;\n"
    "uniform float Inflate;\nuniform float FacingLow;\nuniform float FacingHigh;\n"
    "uniform vec3 Color;\n"
    "@technique Main\n@pass P0\n@vertex\n"
    "layout(location = 0) in vec3 POSITION;\n"
    "layout(location = 1) in vec3 NORMAL;\n"
    "out vec3 vN;\nout vec3 vW;\n"
    "void main()\n{\n"
    "    vec4 p = vec4(POSITION + NORMAL * Inflate, 1.0);\n"
    "    gl_Position = WorldViewProjection * p;\n"
    "    vW = (World * p).xyz;\n"
    "    vN = mat3(World) * NORMAL;\n}\n"
    "@fragment\n"
    "in vec3 vN;\nin vec3 vW;\nlayout(location = 0) out vec4 c;\n"
    "void main()\n{\n"
    "    vec3 surface = normalize(vN);\n"
    "    vec3 facet = normalize(cross(dFdx(vW), dFdy(vW)));\n"
    "    vec3 n = normalize(dot(facet, surface) < 0.0 ? -facet : facet);\n"
    "    vec3 v = normalize(ViewPosition - vW);\n"
    "    float shininess = mix(FacingLow, FacingHigh, max(dot(n, v), 0.0));\n"
    "    vec3 l = -normalize(LightDirection);\n"
    "    float d = max(dot(n, l), 0.0);\n"
    "    vec3 h = normalize(l + normalize(ViewPosition - vW));\n"
    "    float s = d > 0.0 ? pow(max(dot(n, h), 0.0), shininess) : 0.0;\n"
    "    vec3 rgb = AmbientColor + LightColor * (DiffuseColor * d + Color * s);\n"
    "    c = vec4(min(rgb, vec3(1.0)), Opacity);\n}\n";

// Gives the tests a GL device, the stock fragments and one mesh, so that two pictures differ only
// through the effects that drew them.
class FragmentCompilerTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        // Has to come before the test's body, where Copy asks the factory for fragments by name.
        CreateBaseShaderFragments();
        dome = Dome();
    }
    void TearDown() override
    {
        // Let go before the base class tears down, the reverse of the order in SetUp.
        dome = nullptr;
        GLDeviceTest::TearDown();
    }

    // Draws the dome over a fresh background and returns the picture as a copy, so an earlier
    // result can still be compared after the next draw. Clearing first makes the picture
    // independent of what was drawn before.
    std::vector<uint8_t> Drawn(EffectInstance* instance)
    {
        // Opaque blue marks what the dome leaves uncovered: the checks for (0, 0, 255) and the
        // count of pixels with green in them rely on it. A new clear colour means changing those
        // checks too.
        const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        Device().Clear(eClearAll, clear, 1.0f, 0);
        Draw(dome.Get(), instance);
        return Image();
    }

    AutoPtr<IRenderGeom> dome;
};
} // namespace

// Shader graphs drawn as one program give the pixels of the effects written
// by hand that they mirror: the Blinn graph those of a hand-written Blinn
// effect (and, with no highlight, those of the stock material), the
// simplest graph those of the solid effect in its ambient colour.
TEST_F(FragmentCompilerTest, ShaderGraphsDrawThePixelsOfTheEffectsTheyMirror)
{
    AutoPtr<AFragment> blinn = Copy(u"blinnDistantLight");
    ASSERT_NE(blinn.Get(), nullptr);
    AutoPtr<AFragmentEffect> effect = EffectOf(Device(), u"FragmentCompilerTest.blinn", blinn.Get());
    ASSERT_TRUE(effect->IsCompiled()) << effect->CompileError();
    // The size leaves out the literal's terminating zero.
    ARenderEffect* hand = Device().Caches().Effects().Acquire(
        kHandWrittenBlinn, sizeof(kHandWrittenBlinn) - 1, Intern(u"FragmentCompilerTest.hand"), nullptr, 0);
    ASSERT_NE(hand, nullptr);
    ARenderEffect* stock = Device().Caches().Effects().Acquire(Intern(u"Stock_BasicMaterial"));
    ASSERT_NE(stock, nullptr);

    struct Case
    {
        ARenderEffect* mirrored;
        // One grey level for all three channels of SpecularColor. At 0 the highlight term
        // vanishes, which leaves ambient and diffuse light to compare with the stock material.
        float specular;
    };
    for (const Case& c : {Case{hand, 0.6f}, Case{stock, 0.0f}})
    {
        AutoPtr<EffectInstance> compiled = effect->NewInstance();
        AutoPtr<EffectInstance> written = c.mirrored->NewInstance();
        // Both instances get the same values. LightColor and Opacity are not set, so the
        // comparison also needs the defaults to agree.
        for (EffectInstance* i : {compiled.Get(), written.Get()})
        {
            Set3(*i, u"AmbientColor", 0.1f, 0.05f, 0.0f);
            Set3(*i, u"DiffuseColor", 0.7f, 0.3f, 0.2f);
            Set3(*i, u"SpecularColor", c.specular, c.specular, c.specular);
            // Not of unit length (about 1.118), so normalizing is part of what is compared. Its
            // tilt differs in x and y, so a swapped or flipped axis would change the picture.
            Set3(*i, u"LightDirection", 0.4f, -0.3f, 1.0f);
            i->Parameter(Intern(u"Shininess"))->AsFloat(12.0f);
        }
        // Kept before the second draw replaces the picture; the comparison is exact, with no
        // tolerance for rounding.
        const std::vector<uint8_t> mine = Drawn(compiled.Get());
        EXPECT_EQ(mine, Drawn(written.Get()))
            << "mirrors " << Vyx::OS::Utf16ToUtf8(c.mirrored->Name()->Text());
        // Two pictures of nothing but background would be equal as well, so the centre of the 64 x
        // 64 picture must not be blue, and the next check wants a second pixel to differ from it.
        EXPECT_FALSE(IsColour(At(32, 32), 0, 0, 255)) << "the dome is drawn";
        EXPECT_FALSE(IsColour(At(20, 44), At(32, 32).r, At(32, 32).g, At(32, 32).b)) << "and shaded";
    }

    // irradiance into shaderGeom: the ambient colour, as the solid effect
    // draws a colour.
    AutoPtr<AFragment> irradiance = Copy(u"irradiance");
    AutoPtr<AFragment> geometry = Copy(u"shaderGeom");
    // The effect is made from shaderGeom, the end of the graph; irradiance is reached only through
    // this connection.
    ASSERT_TRUE(FragmentGraph::Connect(static_cast<OutParameter*>(irradiance->Output(0)),
                                       static_cast<InParameter*>(geometry->Input(Intern(u"Lw")))));
    AutoPtr<AFragmentEffect> simplest = EffectOf(Device(), u"FragmentCompilerTest.simplest", geometry.Get());
    ASSERT_TRUE(simplest->IsCompiled()) << simplest->CompileError();
    AutoPtr<EffectInstance> ambient = simplest->NewInstance();
    // Three different channel values, so channels in the wrong order would show.
    Set3(*ambient, u"AmbientColor", 0.25f, 0.5f, 0.75f);
    AutoPtr<SolidEffectInstance> solid = Solid(Device(), 0.25f, 0.5f, 0.75f);
    // The two arguments may be evaluated in either order. This does no harm, as Drawn clears
    // before it draws.
    EXPECT_EQ(Drawn(ambient.Get()), Drawn(solid.Get()));
}

// A fragment the compiler has no translation of is named, and the effect
// holds no program: drawing with it draws nothing. A compile that fails
// leaves the cache as it was: the shader compiled before keeps its place.
TEST_F(FragmentCompilerTest, AnUntranslatableFragmentIsNamedAndLeavesNoEffectBehind)
{
    FragmentCompiler compiler(&Device());
    AutoPtr<AFragment> good = Copy(u"blinnDistantLight");
    // A good shader is put into the cache first; the failing compile further down uses the same
    // name and must not displace it.
    ASSERT_TRUE(compiler.CompileShader(FragmentCompiler::ePixelShader, true,
                                       Vyx::Objects::InternA("testShader"), good->Output(0)));
    ARenderEffect* compiled = Device().Caches().Effects().Find(Intern(u"testShader"));
    ASSERT_NE(compiled, nullptr);

    // A spot light the compiler does not know, feeding the Blinn shading.
    AutoPtr<ShadeFragment> spot = new ShadeFragment();
    // The error text is expected to quote this name.
    spot->Name(Intern(u"spotLight"));
    // The output is of the lighting type, so that it can be connected to light0. The graph is thus
    // well formed, and the refusal has to come from the compiler.
    spot->Outputs().Add(
        AutoPtr<OutParameter>(new OutParameter(spot.Get(), Intern(u"light"), AParameter::eLighting)).Get());
    AutoPtr<AFragment> shading = Copy(u"blinn");
    ASSERT_TRUE(FragmentGraph::Connect(static_cast<OutParameter*>(spot->Output(0)),
                                       static_cast<InParameter*>(shading->Input(Intern(u"light0")))));
    AutoPtr<FragmentGraph> bad = new FragmentGraph();
    ASSERT_TRUE(bad->AddGraph(static_cast<OutParameter*>(shading->Output(0)), false));
    // The graph needs a name of its own because it is registered in the factory under it below.
    bad->Name(Intern(u"spotBlinn"));

    AutoPtr<AFragmentEffect> refused = EffectOf(Device(), u"FragmentCompilerTest.refused", bad.Get());
    EXPECT_FALSE(refused->IsCompiled());
    EXPECT_NE(refused->CompileError().find("\"spotLight\""), std::string::npos) << refused->CompileError();
    AutoPtr<EffectInstance> instance = refused->NewInstance();
    // Draw is called directly here, as Drawn would clear the picture first. Whatever the refused
    // effect changed would show against this copy.
    const std::vector<uint8_t> before = Image();
    Draw(dome.Get(), instance.Get());
    EXPECT_EQ(Image(), before) << "nothing drawn half";

    {
        // The block limits the sink to the one compile that is meant to fail; messages after it go
        // to the previous sink again.
        Reports reports;
        EXPECT_FALSE(compiler.CompileShader(FragmentCompiler::ePixelShader, true,
                                            Vyx::Objects::InternA("testShader"), bad->Output(0)));
        EXPECT_TRUE(reports.Has("\"spotLight\"")) << reports.Joined();
    }
    // The pointer itself is compared, so an entry that had been removed and compiled anew would
    // not pass for the old one.
    EXPECT_EQ(Device().Caches().Effects().Find(Intern(u"testShader")), compiled);

    // Registered under a name, it is not compiled into the cache either.
    ASSERT_TRUE(Vyx::Objects::ObjModel::Factory()->AddObject(bad->Name(), bad.Get()));
    EXPECT_EQ(FragmentCompiler::AcquireFragmentEffect(&Device(), bad->Name()), nullptr);
    EXPECT_EQ(Device().Caches().Effects().Find(bad->Name()), nullptr);
    // The registration is undone so that the bad graph does not stay in the factory under this
    // name after the test.
    Vyx::Objects::ObjModel::Factory()->RemoveObject(bad->Name());
    // A registered shader graph is compiled once and then found in the cache.
    ARenderEffect* cook = FragmentCompiler::AcquireFragmentEffect(&Device(), Intern(u"cook2LightTest"));
    ASSERT_NE(cook, nullptr);
    // The same pointer shows that the second call found the cached effect and did not build
    // another.
    EXPECT_EQ(FragmentCompiler::AcquireFragmentEffect(&Device(), Intern(u"cook2LightTest")), cook);
    // Takes out both names this test put into the cache. The pointers compiled and cook are not
    // used after this.
    Device().Caches().Effects().Remove(Intern(u"testShader"));
    Device().Caches().Effects().Remove(Intern(u"cook2LightTest"));
}

// An effect whose vertex, normal, gloss and reflectance roles are shader
// fragments draws as one program the pixels of the effect written by hand
// that it mirrors; without those roles the picture differs.
TEST_F(FragmentCompilerTest, AnEffectOfManyRolesDrawsThePixelsOfTheEffectItMirrors)
{
    AutoPtr<AFragment> blinn = Copy(u"blinnDistantLight");
    AutoPtr<AFragment> inflate = Copy(u"inflate");
    AutoPtr<AFragment> facet = Copy(u"flatNormal");
    AutoPtr<AFragment> gloss = Copy(u"facingRatio");
    AutoPtr<AFragment> grey = Copy(u"constantColor");
    ASSERT_TRUE(blinn && inflate && facet && gloss && grey);
    using S = AFragmentEffect;
    // Each role stands for one part of kHandWrittenRoles: inflate moves the vertices, flatNormal
    // gives the facet's normal, facingRatio the exponent and constantColor the highlight's colour.
    // A change to one of these fragments needs the same change in that text.
    AutoPtr<AFragmentEffect> effect = EffectOfRoles(Device(), u"FragmentCompilerTest.roles",
                                                    {{S::ePixel, blinn.Get()},
                                                     {S::eVertex, inflate.Get()},
                                                     {S::eNormal, facet.Get()},
                                                     {S::eGloss, gloss.Get()},
                                                     {S::eReflectance, grey.Get()}});
    ASSERT_TRUE(effect->IsCompiled()) << effect->CompileError();
    // The same blinn fragment without the other roles, as the picture that has to differ.
    AutoPtr<AFragmentEffect> pixelOnly = EffectOf(Device(), u"FragmentCompilerTest.pixelOnly", blinn.Get());
    ARenderEffect* hand =
        Device().Caches().Effects().Acquire(kHandWrittenRoles, sizeof(kHandWrittenRoles) - 1,
                                            Intern(u"FragmentCompilerTest.handRoles"), nullptr, 0);
    ASSERT_NE(hand, nullptr);

    AutoPtr<EffectInstance> compiled = effect->NewInstance();
    AutoPtr<EffectInstance> written = hand->NewInstance();
    AutoPtr<EffectInstance> plain = pixelOnly->NewInstance();
    for (EffectInstance* i : {compiled.Get(), written.Get(), plain.Get()})
    {
        Set3(*i, u"AmbientColor", 0.1f, 0.05f, 0.0f);
        Set3(*i, u"DiffuseColor", 0.5f, 0.3f, 0.2f);
        Set3(*i, u"LightDirection", 0.4f, -0.3f, 1.0f);
    }
    // The values the extra roles read are set only on the two effects that have those roles.
    for (EffectInstance* i : {compiled.Get(), written.Get()})
    {
        // Inflating also gives the facets different angles, since the dome's vertices all lie at
        // one depth: the centre moves from 0.5 to 0.42, while the middle of an edge, whose normal
        // has z of about -0.436, moves only to about 0.465.
        i->Parameter(Intern(u"Inflate"))->AsFloat(0.08f);
        i->Parameter(Intern(u"FacingLow"))->AsFloat(2.0f);
        // With FacingLow 2 and FacingHigh 30 the exponent runs from 2 at a grazing view to 30 head
        // on; a facing of 0.5 gives 16.
        i->Parameter(Intern(u"FacingHigh"))->AsFloat(30.0f);
        Set3(*i, u"Color", 0.5f, 0.5f, 0.5f);
    }
    const std::vector<uint8_t> mine = Drawn(compiled.Get());
    EXPECT_EQ(mine, Drawn(written.Get()));
    // Guards against roles that are accepted but have no effect, which the comparison above would
    // miss if both effects ignored them.
    EXPECT_NE(mine, Drawn(plain.Get())) << "the roles change what is drawn";
    // The inflated dome reaches pixels the dome itself leaves clear.
    Drawn(compiled.Get());
    // Pixel 1 has its centre at 3 / 64 - 1 = -0.953 across the clip square. The dome's edge at
    // -0.9 does not reach it; moved by 0.08 x 0.9 = 0.072 to -0.972, it does.
    EXPECT_FALSE(IsColour(At(1, 32), 0, 0, 255)) << "inflated over the dome's edge";
    Drawn(plain.Get());
    // The counterpart on the dome without roles, drawn again just before because At looks at the
    // last picture.
    EXPECT_TRUE(IsColour(At(1, 32), 0, 0, 255));
}

// The vertex role moves what is drawn: a dome shaded in one colour and
// moved by a quarter of the clip square (8 of 64 pixels) to the right is the
// unmoved dome's picture shifted by 8 pixels. A single value fills a colour
// input: a facing ratio gives the Blinn highlight its colour.
TEST_F(FragmentCompilerTest, TheVertexRoleMovesWhatIsDrawn)
{
    using S = AFragmentEffect;
    AutoPtr<AFragment> irradiance = Copy(u"irradiance");
    AutoPtr<AFragment> geometry = Copy(u"shaderGeom");
    // The ambient colour alone is drawn, with no dependence on normal or view, so moving the dome
    // cannot change its colour.
    ASSERT_TRUE(FragmentGraph::Connect(static_cast<OutParameter*>(irradiance->Output(0)),
                                       static_cast<InParameter*>(geometry->Input(Intern(u"Lw")))));
    AutoPtr<AFragment> offset = Copy(u"offsetPosition");
    AutoPtr<AFragmentEffect> plain =
        EffectOfRoles(Device(), u"FragmentCompilerTest.plain", {{S::ePixel, geometry.Get()}});
    AutoPtr<AFragmentEffect> moved = EffectOfRoles(Device(), u"FragmentCompilerTest.moved",
                                                   {{S::ePixel, geometry.Get()}, {S::eVertex, offset.Get()}});
    ASSERT_TRUE(plain->IsCompiled() && moved->IsCompiled()) << moved->CompileError();
    AutoPtr<EffectInstance> a = plain->NewInstance();
    AutoPtr<EffectInstance> b = moved->NewInstance();
    Set3(*a, u"AmbientColor", 0.9f, 0.6f, 0.3f);
    Set3(*b, u"AmbientColor", 0.9f, 0.6f, 0.3f);
    // The clip square is 2 wide over 64 pixels, so 0.25 moves the dome by 0.25 / 2 x 64 = 8 whole
    // pixels and its edges fall on pixel centres as before.
    Set3(*b, u"PositionOffset", 0.25f, 0.0f, 0.0f);
    const std::vector<uint8_t> before = Drawn(a.Get());
    const std::vector<uint8_t> after = Drawn(b.Get());
    int covered = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 4; ++c)
            {
                // Pixel x of the moved picture is pixel x - 8 of the unmoved one: 20 comes from
                // 12. The first eight columns have no source and take column 0 of their row, which
                // the dome leaves clear. Four bytes a pixel, 64 pixels a row.
                const uint8_t want = x >= 8 ? before[(size_t(y) * 64 + x - 8) * 4 + c]
                                            : before[(size_t(y) * 64) * 4 + c]; // the clear colour
                // Fatal, so the first mismatch ends the test instead of reporting up to 16384
                // bytes one by one.
                ASSERT_EQ(after[(size_t(y) * 64 + x) * 4 + c], want) << x << "," << y;
                // Counts a pixel once, at its first channel, and tells dome from background by
                // green: the clear colour has none, the ambient colour has 0.6.
                covered += c == 0 && before[(size_t(y) * 64 + x) * 4 + 1] != 0;
            }
    // Keeps two empty pictures from passing as shifted copies. The dome spans about 58 x 58 = 3364
    // pixels, so the limit leaves wide room.
    EXPECT_GT(covered, 1000) << "the dome covers most of the picture";

    AutoPtr<AFragment> blinn = Copy(u"blinnDistantLight");
    AutoPtr<AFragment> facing = Copy(u"facingRatio");
    AutoPtr<AFragmentEffect> tinted =
        EffectOfRoles(Device(), u"FragmentCompilerTest.tinted",
                      {{S::ePixel, blinn.Get()}, {S::eReflectance, facing.Get()}});
    // Only the compile is checked here; nothing is drawn with this effect.
    EXPECT_TRUE(tinted->IsCompiled()) << tinted->CompileError();
}

// Each role takes the fragments of its own stage and kind of result; a
// fragment a role cannot use is named (and reported), and the effect keeps
// no effect text and makes no program: nothing is drawn.
TEST_F(FragmentCompilerTest, AFragmentNoRoleCanUseRefusesTheWholeEffect)
{
    using S = AFragmentEffect;
    struct Case
    {
        S::EShader role;
        const char16_t* fragment;
        // Null only where the refused fragment takes the pixel role itself.
        const char16_t* pixel;
        // An excerpt that both the effect's compile error and the reported messages must contain.
        const char* message;
    };
    // The rows cover a fragment of the wrong stage, a colour where a single value is needed, roles
    // the pixel fragment does not read, and the geometry role. What a role accepts can depend on
    // the pixel fragment: facingRatio as gloss is refused with cook2LightTest, yet works with
    // blinnDistantLight in the test of many roles.
    const Case cases[] = {
        {S::eVertex, u"blinn", u"blinnDistantLight", "\"blinn\" runs in the fragment stage"},
        {S::eNormal, u"inflate", u"blinnDistantLight", "\"inflate\" runs in the vertex stage"},
        {S::eRoughness, u"constantColor", u"cook2LightTest", "gives no value for the roughness role"},
        {S::eGloss, u"facingRatio", u"cook2LightTest", "\"facingRatio\" is given the gloss role, which no"},
        {S::eAnisotropy, u"facingRatio", u"blinnDistantLight", "anisotropy role, which no fragment"},
        {S::eGloss2, u"facingRatio", u"blinnDistantLight", "second gloss role, which no fragment"},
        {S::eGeom, u"inflate", u"blinnDistantLight", "no geometry stage: \"inflate\""},
        {S::ePixel, u"inflate", nullptr, "\"inflate\" runs in the vertex stage"},
    };
    for (const Case& c : cases)
    {
        // Adds the row's message to each failure, as the checks below are the same for all rows.
        SCOPED_TRACE(c.message);
        AutoPtr<AFragment> fragment = Copy(c.fragment);
        AutoPtr<AFragment> pixel = c.pixel ? Copy(c.pixel) : AutoPtr<AFragment>();
        // In place before the effect is made, to catch what is reported meanwhile. A new one for
        // each row keeps one row's message from satisfying the next.
        Reports reports;
        AutoPtr<AFragmentEffect> effect =
            c.role == S::ePixel
                ? EffectOfRoles(Device(), u"FragmentCompilerTest.refusedRole", {{S::ePixel, fragment.Get()}})
                : EffectOfRoles(Device(), u"FragmentCompilerTest.refusedRole",
                                {{S::ePixel, pixel.Get()}, {c.role, fragment.Get()}});
        EXPECT_FALSE(effect->IsCompiled());
        EXPECT_NE(effect->CompileError().find(c.message), std::string::npos) << effect->CompileError();
        EXPECT_TRUE(reports.Has(c.message)) << "reported: " << reports.Joined();
        EXPECT_TRUE(effect->Source().techniques.empty()) << "no half of the effect text is kept";
        AutoPtr<EffectInstance> instance = effect->NewInstance();
        // Taken without clearing, so a partial draw by the refused effect would show as a
        // difference.
        const std::vector<uint8_t> before = Image();
        Draw(dome.Get(), instance.Get());
        EXPECT_EQ(Image(), before) << "nothing drawn half";
        // Asked after the draw, so it also shows that drawing did not make a program.
        EXPECT_TRUE(effect->ProgramsFor(Device().DeviceID()).programs.empty());
    }
}

// Only pixel shaders compile; a shader of another type is refused.
TEST_F(FragmentCompilerTest, OnlyPixelShadersCompile)
{
    FragmentCompiler compiler(&Device());
    // The same fragment compiles as a pixel shader in an earlier test, so the refusal here comes
    // from the shader type alone.
    AutoPtr<AFragment> good = Copy(u"blinnDistantLight");
    Reports reports;
    EXPECT_FALSE(compiler.CompileShader(FragmentCompiler::eVertexShader, true,
                                        Vyx::Objects::InternA("vertexOnly"), good->Output(0)));
    EXPECT_TRUE(reports.Has("pixel shaders only")) << reports.Joined();
    EXPECT_EQ(Device().Caches().Effects().Find(Intern(u"vertexOnly")), nullptr);
}

} // namespace DeviceTests
