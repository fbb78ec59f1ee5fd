/*
 * Runs an image-based lighting generator on environments given as plain functions of direction and
 * compares its maps with values known in advance. Helpers turn such a function into a
 * latitude-longitude or cube texture, the fixture wraps it in a generator with chosen settings,
 * and the finished maps are read back as floats. The tests share one GL device per suite, while
 * the draw context and script interpreter are new for each test. Early tests cover the exponent
 * lists and half-float conversion, later ones the processor and device paths, refusals and tone
 * mapping. The last two feed maps into an IBLInstance and check the installed fragments, one of
 * them by drawing a lit sphere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "library/GFXToolkit.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/MappableRaster.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureFunction.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "renderers/ibl/IBLImageGeneratorFragment.h"
#include "renderers/ibl/RadianceFilter.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace RendererTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;
using Objects::MakeShared;

namespace
{
// Decodes a 16-bit half by hand, so the expected values don't depend on the converter under test.
// For 0x7BFF the exponent field is 30 and the mantissa 1023, which gives (1 + 1023/1024) * 2^15 =
// 65504, the largest finite half. 0x3C00 has exponent 15 and mantissa 0, which gives 1.
float HalfToFloat(uint16_t h)
{
    const int e = (h >> 10) & 31, m = h & 1023;
    const float s = (h & 0x8000) ? -1.0f : 1.0f;
    // Exponent field 0 means zero or a subnormal: there is no implied leading one, and the
    // mantissa counts steps of 2^-24.
    if (e == 0)
        return s * std::ldexp(float(m), -24);
    // Field 31 holds the specials: a zero mantissa is a signed infinity, anything else a NaN.
    if (e == 31)
        return m ? NAN : s * INFINITY;
    return s * std::ldexp(1.0f + float(m) / 1024.0f, e - 15);
}

// An environment as a function of the direction.
using Environment = std::function<vec3<float>(const vec3<float>&)>;

// Adapts an Environment to the texture-function interface that FillTexture takes. Alpha is fixed
// at 1, as in LatLong, so both kinds of source carry the same fourth channel.
class EnvironmentFunction : public Devices::ATextureFunction
{
public:
    explicit EnvironmentFunction(Environment f) : mF(std::move(f)) {}
    vec4<float> Evaluate(const vec3<float>& d) const override
    {
        const vec3<float> c = mF(d);
        return {c.x, c.y, c.z, 1.0f};
    }

private:
    Environment mF;
};

// A latitude-longitude image of an environment: row 0 at the +y pole,
// longitude phi from +z towards -x, as the maps are laid out.
Devices::ASimpleTexture* LatLong(int width, int height, const Environment& f)
{
    // Four floats per texel. The cast comes first so that the product is formed in size_t and not
    // in int.
    std::vector<float> texels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Angles are taken at texel centres, so no row falls exactly on a pole: with 128 rows,
            // row 0 has theta = 0.5 * pi / 128, about 0.012.
            const float theta = (float(y) + 0.5f) * 3.1415927f / float(height);
            const float phi = (float(x) + 0.5f) * 2 * 3.1415927f / float(width);
            // On the equator, phi = 0 gives +z and phi = pi/2 gives -x. A sign changed here would
            // mirror the source against the maps, and the comparisons with direction-dependent
            // environments would no longer mean anything.
            const vec3<float> d{-std::sin(phi) * std::sin(theta), std::cos(theta), std::cos(phi) * std::sin(theta)};
            const vec3<float> c = f(d);
            float* t = texels.data() + (size_t(y) * width + x) * 4;
            t[0] = c.x, t[1] = c.y, t[2] = c.z, t[3] = 1;
        }
    return new Devices::ASimpleTexture(Devices::eRasterKind2D, width, height, 1,
                                       Objects::EFORMAT_R32G32B32A32_FLOAT, texels.data());
}

// The cube counterpart of LatLong: the texture is made without texels and then filled by
// evaluating the function per direction. As with LatLong, the callers put the raw pointer into an
// AutoPtr.
Devices::ASimpleTexture* Cube(int side, const Environment& f)
{
    auto* cube = new Devices::ASimpleTexture(Devices::eRasterKindCube, side, side, 1,
                                             Objects::EFORMAT_R32G32B32A32_FLOAT);
    AutoPtr<EnvironmentFunction> function = new EnvironmentFunction(f);
    Devices::FillTexture(*cube, *function);
    return cube;
}

// The texels of a map (every slice) as floats.
std::vector<float> Texels(Devices::AVirtualDevice& device, Devices::TextureInstance* instance)
{
    // The result stays empty when there is no instance, the texture isn't an ASimpleTexture, or
    // the view can't be made or mapped. Callers therefore check the size before they index into
    // it.
    std::vector<float> out;
    auto* texture = instance ? static_cast<Devices::ASimpleTexture*>(
                                   instance->TheTexture()->GetInterface(Devices::ASimpleTexture::InterfaceID()))
                             : nullptr;
    if (!texture)
        return out;
    AutoPtr<Devices::IMappableRaster> view = Devices::IMappableRaster::Create(&device, texture, 0);
    void* data = nullptr;
    int pitch = 0;
    if (!view || !view->Map(1, &data, &pitch))
        return out;
    // Counts channels, not texels: bytes / bytes per pixel * 4. Two 128 x 64 slices of four halves
    // take 131072 bytes, and 131072 / 8 * 4 = 65536 floats.
    const size_t n = view->Size() / size_t(texture->BytesPerPixel()) * 4;
    out.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Two layouts are understood: four halves, and four 8-bit normalised channels for any
        // other format. A 32-bit float texture, such as the sources made above, must not be passed
        // in.
        if (texture->Format() == Objects::EFORMAT_R16G16B16A16_FLOAT)
            out[i] = HalfToFloat(static_cast<const uint16_t*>(data)[i]);
        else
            out[i] = float(static_cast<const uint8_t*>(data)[i]) / 255.0f;
    }
    view->UnMap();
    return out;
}
} // namespace

// Keeps the costly device for a whole suite and rebuilds the context and interpreter around each
// test, so that settings made on a context don't reach the next test.
class IBLGeneratorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(GFXToolkit::Initialize());
        sDevice = Devices::VirtualDeviceGLCore::Create(64, 64);
        // The fixture takes a reference of its own, because the pointer is a plain static;
        // TearDownTestSuite gives it back.
        if (sDevice)
            sDevice->AddRef();
    }
    static void TearDownTestSuite()
    {
        // The device goes before the toolkit shuts down. Clearing the pointer matters because a
        // derived fixture's suite runs these same static hooks again and must not see the old
        // device.
        if (sDevice)
            sDevice->ReleaseRef();
        sDevice = nullptr;
        GFXToolkit::Shutdown();
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so the bodies can use the
        // device without a null check. TearDown still runs, and both of its steps accept members
        // that were never set.
        ASSERT_NE(sDevice, nullptr) << "no headless OpenGL 4.5 core context";
        context = new Devices::ADrawContext(sDevice);
        interpreter = std::make_unique<ScriptInterpreter>(context.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    }
    void TearDown() override
    {
        // The interpreter was built on the raw context pointer, so it is destroyed before the
        // context is let go.
        interpreter.reset();
        context = nullptr;
    }

    // A generator with its source and settings; Run's answer.
    AutoPtr<IBLImageGeneratorFragment> Generator(Devices::ARenderTexture* source, int dimension, int count,
                                                 float min, float max, bool cpu, bool mrt = true,
                                                 bool toneMapping = false)
    {
        // A null source leaves the SourceMap input unset, which is how the "no source" refusal is
        // produced. The count and the two shininess limits define the exponent list, one slice of
        // the glossy volume per exponent.
        AutoPtr<IBLImageGeneratorFragment> g = new IBLImageGeneratorFragment();
        if (source)
            g->Input(Objects::Intern(u"SourceMap"))
                ->AsTexture(AutoPtr<Devices::TextureInstance>(new Devices::TextureInstance(source)));
        g->Input(Objects::Intern(u"Dimension"))->AsInt(dimension);
        g->Input(Objects::Intern(u"ShininessCount"))->AsInt(count);
        g->Input(Objects::Intern(u"MinShininess"))->AsFloat(min);
        g->Input(Objects::Intern(u"MaxShininess"))->AsFloat(max);
        g->Input(Objects::Intern(u"UseCPU"))->AsBool(cpu);
        g->Input(Objects::Intern(u"UseMRT"))->AsBool(mrt);
        g->Input(Objects::Intern(u"UseToneMapping"))->AsBool(toneMapping);
        return g;
    }
    // Gives null for an output that hasn't been published; several tests rely on this to show that
    // a run left nothing behind.
    Devices::TextureInstance* Out(IBLImageGeneratorFragment& g, const char16_t* name)
    {
        return g.Output(Objects::Intern(name))->AsTexture();
    }

    static Devices::VirtualDeviceGLCore* sDevice;
    AutoPtr<Devices::ADrawContext> context;
    std::unique_ptr<ScriptInterpreter> interpreter;
};

Devices::VirtualDeviceGLCore* IBLGeneratorTest::sDevice = nullptr;

TEST(IBLShininess, ListsAreSpacedAndBadRangesGiveNone)
{
    Objects::_ArrayList<float> out;
    // Eight values from 1 to 128 have the ratio 128^(1/7) = 2, so entry i is 2^i. The tolerance
    // scales with the value, as 128 carries a larger rounding error than 1.
    ASSERT_TRUE(IBLImageGeneratorFragment::CalcLogarithmicShininessValues(1, 128, 8, out));
    ASSERT_EQ(out.Count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(out[i], std::ldexp(1.0f, i), 1e-4f * std::ldexp(1.0f, i)) << i;
    // Five values from 2 to 10 are (10 - 2) / 4 = 2 apart: 2, 4, 6, 8, 10. The list still holds
    // eight entries from the call before, so this also reuses a filled list.
    ASSERT_TRUE(IBLImageGeneratorFragment::CalcLinearShininessValues(2, 10, 5, out));
    EXPECT_FLOAT_EQ(out[1], 4.0f);
    EXPECT_FLOAT_EQ(out[4], 10.0f);

    struct Case
    {
        float min, max;
        int count;
        // True when the linear list must refuse the case as well as the logarithmic one.
        bool linearToo;
    };
    // A minimum of 0 fails the logarithmic list (no logarithm), not the linear one.
    const Case cases[] = {{0, 128, 8, false}, {-1, 128, 8, true}, {4, 4, 8, true}, {8, 4, 8, true},
                          {1, 128, 1, true},  {1, -2, 8, true}};
    for (const Case& c : cases)
    {
        // A leftover entry goes in before each call, so a count of 0 afterwards proves that a
        // refusal empties the list and doesn't merely add nothing.
        out.Add(3.0f);
        EXPECT_FALSE(IBLImageGeneratorFragment::CalcLogarithmicShininessValues(c.min, c.max, c.count, out));
        EXPECT_EQ(out.Count(), 0);
        out.Add(3.0f);
        EXPECT_EQ(IBLImageGeneratorFragment::CalcLinearShininessValues(c.min, c.max, c.count, out), !c.linearToo);
    }
}

TEST(IBLHalfFloats, TablesTruncateBitsAndClampAtTheLargestHalf)
{
    // The conversion needs no inputs, device or run, so a bare fragment is enough and this test
    // stays outside the fixture.
    IBLImageGeneratorFragment g;
    // The bit-level truncation of a float into a half.
    auto truncated = [](float f) -> uint16_t
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        const uint32_t sign = (v >> 16) & 0x8000;
        // Removes the float's exponent bias of 127; the branches below work on the true power of
        // two.
        const int e = int((v >> 23) & 255) - 127;
        const uint32_t m = v & 0x7FFFFF;
        if (e > 15)
            return uint16_t(sign | 0x7C00);
        // The normal range of a half: the exponent gets the bias 15, and the low 13 of the 23
        // mantissa bits are dropped without rounding.
        if (e >= -14)
            return uint16_t(sign | uint32_t(e + 15) << 10 | m >> 13);
        // Subnormal halves: the implied one is made explicit and the whole mantissa is shifted
        // into steps of 2^-24. For 2^-20 this is 0x800000 >> 19 = 16, and 16 * 2^-24 = 2^-20
        // again.
        if (e >= -24)
            return uint16_t(sign | ((m | 0x800000) >> (-e - 1)));
        // Below 2^-24 nothing but the sign survives.
        return uint16_t(sign);
    };
    // The values sit at the borders of the branches: 65504 is the largest half, 6.1e-5 lies just
    // under the smallest normal one (2^-14), 2^-24 is the smallest subnormal and 2^-25 falls to
    // zero.
    const float values[] = {1.0f, -2.5f, 1.0f + std::ldexp(1.0f, -11), 3.14159f, 65504.0f, 6.1e-5f,
                            std::ldexp(1.0f, -20), std::ldexp(1.0f, -24), std::ldexp(1.0f, -25), -std::ldexp(3.0f, -22),
                            1e-30f, 0.0f};
    for (float v : values)
        EXPECT_EQ(g.HalfFloatFromFloat(v), truncated(v)) << v;
    // Values beyond the range are compared with constants, because the lambda would turn 70000
    // into infinity (0x7C00) while the table clamps on the positive side.
    EXPECT_EQ(g.HalfFloatFromFloat(70000.0f), 0x7BFF) << "clamped to 65504";
    EXPECT_EQ(g.HalfFloatFromFloat(INFINITY), 0x7BFF);
    EXPECT_EQ(g.HalfFloatFromFloat(-INFINITY), 0xFC00);
    EXPECT_EQ(g.HalfFloatFromFloat(-70000.0f), 0xFC00) << "not clamped below";
    EXPECT_EQ(g.HalfFloatFromFloat(1.0f + std::ldexp(1.0f, -11)), 0x3C00) << "cut, not rounded";
}

TEST_F(IBLGeneratorTest, ProcessorPathGivesConstantMapsOfAConstantEnvironment)
{
    // With the same colour in every direction, a normalised filter must return that colour for any
    // exponent. The blue of 1e6 exceeds what a half can hold and so exercises the clamp.
    AutoPtr<Devices::ASimpleTexture> source =
        LatLong(256, 128, [](const vec3<float>&) { return vec3<float>{0.5f, 0.25f, 1e6f}; });
    AutoPtr<IBLImageGeneratorFragment> g = Generator(source, 0, 8, 1, 128, true);
    ASSERT_TRUE(g->Run(interpreter.get()));
    EXPECT_EQ(g->Exponents().Count(), 8);
    EXPECT_EQ(Out(*g, u"RadianceMap"), nullptr) << "no radiance map without tone mapping";
    Devices::TextureInstance* glossy = Out(*g, u"GlossyVolumeMap");
    Devices::TextureInstance* diffuse = Out(*g, u"DiffuseMap");
    ASSERT_NE(glossy, nullptr);
    ASSERT_NE(diffuse, nullptr);
    auto* volume = static_cast<Devices::ASimpleTexture*>(glossy->TheTexture());
    EXPECT_EQ(volume->RasterKind(), Devices::eRasterKindVolume);
    EXPECT_EQ(volume->Width(), 128);
    EXPECT_EQ(volume->Height(), 64);
    EXPECT_EQ(volume->Depth(), 8);
    EXPECT_EQ(volume->Format(), Objects::EFORMAT_R16G16B16A16_FLOAT);
    const auto* halves = reinterpret_cast<const uint16_t*>(volume->LevelTexels(0));
    // The stride of 97 shares no factor with the width of 128, so the samples drift across the
    // columns while keeping the loop to 676 of the 65536 texels.
    for (size_t t = 0; t < size_t(128 * 64 * 8); t += 97)
    {
        EXPECT_NEAR(HalfToFloat(halves[t * 4 + 0]), 0.5f, 1e-3f) << t;
        EXPECT_NEAR(HalfToFloat(halves[t * 4 + 1]), 0.25f, 1e-3f) << t;
        // Clamped to 65504 before filtering: the average of 65504s, never above it.
        EXPECT_GE(halves[t * 4 + 2], 0x7BFE) << t;
        // 0x7BFE is 65472, one step below 65504. That step is allowed for rounding in the average,
        // while 0x7C00, infinity, would fail.
        EXPECT_LE(halves[t * 4 + 2], 0x7BFF) << t;
        EXPECT_EQ(halves[t * 4 + 3], 0x3C00);
    }
    auto* flat = static_cast<Devices::ASimpleTexture*>(diffuse->TheTexture());
    EXPECT_EQ(flat->RasterKind(), Devices::eRasterKind2D);
    // The 8 here is the size of a texel, four halves of two bytes, and not the slice count; the
    // comparison covers exactly one slice.
    EXPECT_EQ(std::memcmp(flat->LevelTexels(0), volume->LevelTexels(0), 128 * 64 * 8), 0)
        << "the diffuse map is slice 0";
}

TEST_F(IBLGeneratorTest, ProcessorPathReadsASourceThatIsNotTwoToOneAtItsOwnSize)
{
    // As wide as the maps and of format 66, so it is not resampled; square,
    // so that taking its width as twice its height would read past its rows.
    AutoPtr<Devices::ASimpleTexture> source =
        LatLong(128, 128, [](const vec3<float>&) { return vec3<float>{0.5f, 1.0f, 2.0f}; });
    AutoPtr<IBLImageGeneratorFragment> g = Generator(source, 0, 2, 1, 8, true);
    ASSERT_TRUE(g->Run(interpreter.get()));
    const std::vector<float> maps = Texels(*sDevice, Out(*g, u"GlossyVolumeMap"));
    ASSERT_EQ(maps.size(), size_t(128 * 64 * 2 * 4));
    // A step of a multiple of 4 keeps t on a red channel, so t + 2 is blue. Blue gets twice the
    // tolerance because halves from 2 upwards are 2^-9, about 0.00195, apart.
    for (size_t t = 0; t < maps.size(); t += 4 * 61)
    {
        EXPECT_NEAR(maps[t + 0], 0.5f, 1e-3f) << t;
        EXPECT_NEAR(maps[t + 2], 2.0f, 2e-3f) << t;
    }
}

TEST_F(IBLGeneratorTest, RefusedSettingsLeaveTheOutputsAsTheyWere)
{
    AutoPtr<Devices::ASimpleTexture> source =
        LatLong(256, 128, [](const vec3<float>&) { return vec3<float>{1, 1, 1}; });
    struct Case
    {
        const char* what;
        int dimension, count;
        float min, max;
        bool cpu, toneMapping, source;
    };
    // The rows start from a setup that works (dimension 0, eight exponents from 1 to 128,
    // processor path, no tone mapping, a source) and spoil one aspect each, so a refusal can be
    // put down to the label.
    const Case cases[] = {
        {"dimension 4", 4, 8, 1, 128, true, false, true},
        {"dimension -1", -1, 8, 1, 128, true, false, true},
        {"minimum 0.5", 0, 8, 0.5f, 128, true, false, true},
        {"maximum equal to the minimum", 0, 8, 4, 4, true, false, true},
        {"one exponent", 0, 1, 1, 128, true, false, true},
        {"no source", 0, 8, 1, 128, true, false, false},
        {"processor path with tone mapping", 0, 8, 1, 128, true, true, true},
    };
    for (const Case& c : cases)
    {
        // Each row gets a new generator; with a reused one, null outputs could not be told from
        // outputs kept from an earlier run.
        AutoPtr<IBLImageGeneratorFragment> g =
            Generator(c.source ? source.Get() : nullptr, c.dimension, c.count, c.min, c.max, c.cpu, true,
                      c.toneMapping);
        EXPECT_FALSE(g->Run(interpreter.get())) << c.what;
        for (const char16_t* name : {u"RadianceMap", u"DiffuseMap", u"GlossyVolumeMap"})
            EXPECT_EQ(Out(*g, name), nullptr) << c.what;
    }
    // A good run, then a refused one: the first run's maps stay.
    AutoPtr<IBLImageGeneratorFragment> g = Generator(source, 0, 2, 1, 4, true);
    ASSERT_TRUE(g->Run(interpreter.get()));
    Devices::TextureInstance* kept = Out(*g, u"DiffuseMap");
    g->Input(Objects::Intern(u"Dimension"))->AsInt(9);
    EXPECT_FALSE(g->Run(interpreter.get()));
    // Compares the instance pointer itself, so a refused run may not even replace the output with
    // an equal map.
    EXPECT_EQ(Out(*g, u"DiffuseMap"), kept);
}

TEST_F(IBLGeneratorTest, GeneratorsOfOneSizeShareTheDirectionTexture)
{
    AutoPtr<Devices::ASimpleTexture> source =
        LatLong(256, 128, [](const vec3<float>&) { return vec3<float>{1, 1, 1}; });
    AutoPtr<IBLImageGeneratorFragment> a = Generator(source, 0, 2, 1, 4, true);
    AutoPtr<IBLImageGeneratorFragment> b = Generator(source, 0, 2, 1, 4, true);
    ASSERT_TRUE(a->Run(interpreter.get()));
    ASSERT_TRUE(b->Run(interpreter.get()));
    ASSERT_NE(a->DirectionLookupTexture(), nullptr);
    // The textures are compared, not the instances, since sharing concerns the texture behind
    // them. The key below contains nothing but the map's size, which is why two separate
    // generators can meet on one entry.
    EXPECT_EQ(a->DirectionLookupTexture()->TheTexture(), b->DirectionLookupTexture()->TheTexture());
    EXPECT_EQ(OS::Utf16ToUtf8(a->ComputeKey(IBLImageGeneratorFragment::eKeyDirectionLookup).TextData()),
              "IBLGeneration_UVtoDirLookup_128_64");
    // A copy builds its own processor tables and still answers the same.
    AutoPtr<IBLImageGeneratorFragment> copy = static_cast<IBLImageGeneratorFragment*>(b->Clone());
    ASSERT_TRUE(copy->Run(interpreter.get()));
    EXPECT_EQ(copy->DirectionLookupTexture()->TheTexture(), a->DirectionLookupTexture()->TheTexture());
}

namespace
{
// A smooth environment, bright towards +y and -x.
vec3<float> Smooth(const vec3<float>& d)
{
    // The channels stay well above zero for unit directions: red in 0.5 to 2.5, green in 0.5 to
    // 1.5, blue in 0.5 to 1. That keeps the relative error of the path comparison meaningful.
    return {1.5f + d.y, 1.0f - 0.5f * d.x, 0.75f + 0.5f * d.z * d.y};
}
} // namespace

// One row of the path comparison: the kind of source, whether several targets are written at once,
// and the size step, where the maps are 128 << dimension wide.
struct PathCase
{
    const char* name;
    bool cube;
    bool mrt;
    int dimension;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PathCase; without it a failing case would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds a parameter to the fixture. The suite hooks are inherited, so this suite creates and
// releases a device of its own.
class IBLPathTest : public IBLGeneratorTest, public ::testing::WithParamInterface<PathCase>
{
};

TEST_P(IBLPathTest, DeviceAndProcessorPathsAgree)
{
    const PathCase& c = GetParam();
    // The latitude-longitude source is twice as wide and high as the maps, so it scales with the
    // dimension; the cube keeps a side of 64 at both sizes.
    AutoPtr<Devices::ASimpleTexture> source = c.cube ? Cube(64, Smooth) : LatLong(256 << c.dimension, 128 << c.dimension, Smooth);
    // Three exponents (a batch of three, or three of one); two at the larger size.
    const int count = c.dimension == 0 ? 3 : 2;
    AutoPtr<IBLImageGeneratorFragment> cpu = Generator(source, c.dimension, count, 2, 32, true, c.mrt);
    AutoPtr<IBLImageGeneratorFragment> gpu = Generator(source, c.dimension, count, 2, 32, false, c.mrt);
    ASSERT_TRUE(cpu->Run(interpreter.get()));
    ASSERT_TRUE(gpu->Run(interpreter.get()));
    // Cube sources are the ones for which the generator reports flipped rows; the checks at the
    // end make sure that the finished maps don't show it.
    EXPECT_EQ(cpu->FlipRows(), c.cube);
    const std::vector<float> a = Texels(*sDevice, Out(*cpu, u"GlossyVolumeMap"));
    const std::vector<float> b = Texels(*sDevice, Out(*gpu, u"GlossyVolumeMap"));
    ASSERT_EQ(a.size(), b.size());
    // Two failed readbacks would both be empty and compare equal, so the size check alone is not
    // enough.
    ASSERT_FALSE(a.empty());
    double worst = 0;
    // The error is relative to the processor result. The floor of 1e-3 in the divisor keeps a
    // value near zero from turning a tiny difference into a huge ratio.
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])) / std::max(1e-3, std::fabs(double(a[i]))));
    EXPECT_LT(worst, 0.02) << c.name;
    // Rows top first on both paths: the top row is lit from +y.
    const int w = 128 << c.dimension;
    // Agreement alone would also hold if both paths were upside down. Red is 1.5 + d.y, so the
    // first texel must be brighter than the first of the last row, at index 128 * 63 * 4 = 32256
    // for the small maps.
    EXPECT_GT(a[0], a[size_t(w) * (size_t(64 << c.dimension) - 1) * 4]) << c.name;
    EXPECT_GT(b[0], b[size_t(w) * (size_t(64 << c.dimension) - 1) * 4]) << c.name;
}

// The tests are named by index because googletest accepts just letters, digits and underscores in
// a name, which the readable labels break; those appear through PrintTo and the failure messages.
INSTANTIATE_TEST_SUITE_P(Paths, IBLPathTest,
                         ::testing::Values(PathCase{"lat-long, MRT", false, true, 0},
                                           PathCase{"lat-long, one target", false, false, 0},
                                           PathCase{"cube, MRT", true, true, 0},
                                           PathCase{"cube, one target", true, false, 0},
                                           PathCase{"cube, MRT, 256 x 128", true, true, 1}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::to_string(info.index); });

TEST_F(IBLGeneratorTest, ToneMappingPublishesTheRadianceMapAndUsesEachSlicesExposure)
{
    const float v = 0.5f;
    AutoPtr<Devices::ASimpleTexture> source = Cube(32, [v](const vec3<float>&) { return vec3<float>{v, v, v}; });
    // Runs on the device path, since the processor path refuses tone mapping.
    AutoPtr<IBLImageGeneratorFragment> g = Generator(source, 0, 3, 1, 8, false, true, true);
    g->Input(Objects::Intern(u"RadianceExposure"))->AsFloat(1.0f);
    g->Input(Objects::Intern(u"IrradianceExposure"))->AsFloat(-1.0f);
    g->Input(Objects::Intern(u"GlossyExposure"))->AsFloat(2.0f);
    ASSERT_TRUE(g->Run(interpreter.get()));
    // The expected exposure curve, 1 - exp(-v * 2^e). For v = 0.5 it gives about 0.632 at exposure
    // 1, 0.221 at -1 and 0.865 at 2, far enough apart that a mixed-up exposure can't pass.
    auto curve = [v](float e) { return 1.0f - std::exp(-v * std::exp2(e)); };
    Devices::TextureInstance* radiance = Out(*g, u"RadianceMap");
    ASSERT_NE(radiance, nullptr);
    auto* r = static_cast<Devices::ASimpleTexture*>(radiance->TheTexture());
    EXPECT_EQ(r->Width(), 64);
    EXPECT_EQ(r->Height(), 32);
    EXPECT_EQ(r->Format(), Objects::EFORMAT_R8G8B8A8_UNORM);
    // Index 4 * 100 is the red of texel 100, which lies in the second row of this 64-wide map. The
    // tolerance is two steps of an 8-bit channel.
    EXPECT_NEAR(Texels(*sDevice, radiance)[4 * 100], curve(1.0f), 2.0f / 255);
    const std::vector<float> glossy = Texels(*sDevice, Out(*g, u"GlossyVolumeMap"));
    ASSERT_EQ(glossy.size(), size_t(128 * 64 * 3 * 4));
    // Floats per slice, so adding it moves to the same texel one exponent further.
    const size_t slice = 128 * 64 * 4;
    EXPECT_NEAR(glossy[40 * 4], curve(-1.0f), 2.0f / 255) << "slice 0: the irradiance exposure";
    EXPECT_NEAR(glossy[slice + 40 * 4], curve(2.0f), 2.0f / 255) << "slice 1: the glossy exposure";
    EXPECT_NEAR(glossy[2 * slice + 40 * 4], curve(2.0f), 2.0f / 255);
    EXPECT_NEAR(Texels(*sDevice, Out(*g, u"DiffuseMap"))[40 * 4], curve(-1.0f), 2.0f / 255);
}

} // namespace RendererTests

#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/IBLInstance.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/math/SharedMatrix.h"
#include "renderers/ibl/IBLUtilities.h"

namespace RendererTests
{
namespace
{
// Blue above the horizon, brown below.
vec3<float> SkyAndEarth(const vec3<float>& d)
{
    return d.y > 0 ? vec3<float>{0.1f, 0.2f, 0.9f} : vec3<float>{0.5f, 0.3f, 0.1f};
}

// Builds a unit sphere with normals, which the irradiance lookup needs to tell up from down.
// Returns null when the sampling fails; the caller asserts on that before drawing.
Devices::SimpleMesh* SphereMesh()
{
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal));
    Devices::IndexBufferBuilder ib(64);
    Objects::Sphere<float> sphere(vec3<float>{0, 0, 0}, 1.0f);
    if (!sphere.GetSamplePoints(&vb, &ib, 48, 48, vec3<double>{0, 0, 0}, true))
        return nullptr;
    return new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), ib.ToIndexBuffer());
}
} // namespace

TEST_F(IBLGeneratorTest, GeneratedMapsBecomeTheInstancesLightingTerms)
{
    using Utilities::GenerateIBLMapsFromShininess;
    AutoPtr<Devices::ASimpleTexture> source = LatLong(256, 128, SkyAndEarth);
    AutoPtr<Devices::TextureInstance> sourceInstance = new Devices::TextureInstance(source.Get());
    AutoPtr<Devices::IBLInstance> ibl = new Devices::IBLInstance();
    const auto d0 = IBLImageGeneratorFragment::eDimension128x64;

    // Refusals before any work leave the instance as it was.
    AutoPtr<Devices::ASimpleTexture> volume =
        new Devices::ASimpleTexture(Devices::eRasterKindVolume, 4, 4, 2, Objects::EFORMAT_R32G32B32A32_FLOAT);
    // A volume can't serve as the environment, so this instance stands for a source of the wrong
    // kind.
    AutoPtr<Devices::TextureInstance> volumeInstance = new Devices::TextureInstance(volume.Get());
    EXPECT_FALSE(GenerateIBLMapsFromShininess(*context, *ibl, *volumeInstance, 1, 8, 3, d0, true, false, false, 0, 0, 0));
    EXPECT_FALSE(GenerateIBLMapsFromShininess(*context, *ibl, *sourceInstance, 1, 8, 1, d0, true, false, false, 0, 0, 0));
    EXPECT_FALSE(GenerateIBLMapsFromShininess(*context, *ibl, *sourceInstance, 0.5f, 8, 3, d0, true, false, false, 0, 0, 0));
    // The generator refuses a dimension of 9, so here it is the run that fails and not a check on
    // the arguments; the instance must be untouched all the same.
    const auto d9 = static_cast<IBLImageGeneratorFragment::EDimensions>(9);
    EXPECT_FALSE(GenerateIBLMapsFromShininess(*context, *ibl, *sourceInstance, 1, 8, 3, d9, true, false, false, 0, 0, 0))
        << "a failed run";
    EXPECT_EQ(ibl->SpecularFragment(), nullptr);
    EXPECT_EQ(ibl->IrradianceFragment(), nullptr);

    // The fractional limits show that the exponents are cut to whole numbers: 1.9 becomes 1 and
    // 64.7 becomes 64, where rounding would give 2 and 65.
    ASSERT_TRUE(
        GenerateIBLMapsFromShininess(*context, *ibl, *sourceInstance, 1.9f, 64.7f, 3, d0, true, false, false, 0, 0, 0));
    ASSERT_NE(ibl->SpecularFragment(), nullptr);
    EXPECT_EQ(ibl->SpecularFragment()->Name(), Objects::Intern(u"environmentSpecularLatLong"));
    EXPECT_EQ(ibl->IrradianceFragment()->Name(), Objects::Intern(u"environmentIrradianceLatLong"));
    EXPECT_EQ(ibl->TransIrradianceFragment()->Name(), Objects::Intern(u"environmentTransIrradianceLatLong"));
    EXPECT_EQ(ibl->ImportanceSamplingFragment(), nullptr);
    float lo = 0, hi = 0;
    int n = 0;
    ASSERT_TRUE(ibl->ExponentRange(lo, hi, n));
    EXPECT_EQ(lo, 1.0f) << "truncated";
    EXPECT_EQ(hi, 64.0f);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ibl->RadianceMap()->TheTexture(), source.Get()) << "without tone mapping the source is the radiance";

    // A sphere of the stock material lit by nothing but the instance.
    AutoPtr<Devices::GraphicScheme> scheme = new Devices::GraphicScheme();
    scheme->AddInstance(ibl.Get());
    context->GlobalGraphicScheme(scheme.Get());
    Devices::ARenderEffect* effect = sDevice->Caches().Effects().Acquire(Objects::Intern(u"Stock_BasicMaterial"));
    ASSERT_NE(effect, nullptr);
    AutoPtr<Devices::EffectInstance> material = effect->NewInstance();
    auto* basic = static_cast<Devices::BasicMaterialEffectInstance*>(
        material->GetInterface(Devices::BasicMaterialEffectInstance::InterfaceID()));
    ASSERT_NE(basic, nullptr);
    // Ambient, specular and the light colour are black and the diffuse colour is white, so what
    // reaches the pixels is the irradiance term of the instance.
    basic->AmbientColor({0, 0, 0});
    basic->DiffuseColor({1, 1, 1});
    basic->SpecularColor({0, 0, 0});
    material->Parameter(Objects::Intern(u"LightColor"))->AsFloat3(0, 0, 0);
    // Scales the unit sphere to 0.8 in x and y and 0.4 in z, then moves it by 0.5 in z, so its
    // depth runs from 0.1 to 0.9.
    AutoPtr<Objects::SharedMatrix> world = new Objects::SharedMatrix();
    world->Matrix().M11(0.8f);
    world->Matrix().M22(0.8f);
    world->Matrix().M33(0.4f);
    world->Matrix().M43(0.5f);
    sDevice->BindTargets(0, nullptr, nullptr);
    const float black[4] = {0, 0, 0, 1};
    sDevice->Clear(Devices::eClearAll, black, 1.0f, 0);
    AutoPtr<Devices::SimpleMesh> sphere = SphereMesh();
    ASSERT_NE(sphere, nullptr);
    AutoPtr<Devices::RenderItem> item = new Devices::RenderItem(material.Get(), sphere.Get());
    item->WorldMatrix(world.Get());
    item->Draw(*context);
    auto at = [&](int x, int y)
    {
        // The bytes arrive as blue, green, red, alpha and are reordered to red, green, blue on
        // return, so x is red and z is blue below.
        uint8_t bgra[4] = {};
        EXPECT_TRUE(sDevice->ReadPixels(sDevice->RenderTarget(0), x, y, 1, 1, bgra, 4));
        return vec3<int>{bgra[2], bgra[1], bgra[0]};
    };
    // A radius of 0.8 covers 0.8 * 32 = 25.6 pixels of the 64 x 64 target. Rows 12 and 52 are 20
    // pixels above and below the centre and hit the sphere, while (2, 2) stays on the cleared
    // background.
    const vec3<int> top = at(32, 12), bottom = at(32, 52), outside = at(2, 2);
    // The sky has nine times as much blue as red and the ground five times as much red as blue. A
    // factor of 2 leaves room for the other half of the environment, which mixes in away from the
    // poles.
    EXPECT_GT(top.z, 2 * top.x) << "blue on top: " << top.x << " " << top.y << " " << top.z;
    EXPECT_GT(bottom.x, 2 * bottom.z) << "brown below: " << bottom.x << " " << bottom.y << " " << bottom.z;
    EXPECT_GT(bottom.x, bottom.y);
    EXPECT_EQ(outside.x + outside.y + outside.z, 0);
    // Takes the scheme off the context before the local references to it and to the instance end.
    context->GlobalGraphicScheme(nullptr);
}

TEST_F(IBLGeneratorTest, InstalledFragmentsFollowTheRadianceMapsKind)
{
    // The textures carry no texels, because just their kind and size decide what gets installed.
    AutoPtr<Devices::ASimpleTexture> cube =
        new Devices::ASimpleTexture(Devices::eRasterKindCube, 8, 8, 1, Objects::EFORMAT_R16G16B16A16_FLOAT);
    AutoPtr<Devices::ASimpleTexture> latLong =
        new Devices::ASimpleTexture(Devices::eRasterKind2D, 1024, 512, 1, Objects::EFORMAT_R8G8B8A8_UNORM);
    AutoPtr<Devices::ASimpleTexture> volume =
        new Devices::ASimpleTexture(Devices::eRasterKindVolume, 8, 4, 2, Objects::EFORMAT_R16G16B16A16_FLOAT);
    AutoPtr<Devices::ASimpleTexture> diffuse =
        new Devices::ASimpleTexture(Devices::eRasterKind2D, 8, 4, 1, Objects::EFORMAT_R16G16B16A16_FLOAT);
    AutoPtr<Devices::IBLInstance> ibl = new Devices::IBLInstance();
    Utilities::InitIBLInstanceFromTextures(*context, *ibl, *volume, *volume, *diffuse, 1, 8, 2);
    EXPECT_EQ(ibl->SpecularFragment(), nullptr) << "a volume is no radiance map";
    // The same instance is set up again, now with a cube as radiance map, so the names come
    // without the LatLong suffix. The maximum of 512.7 is cut to 512.
    Utilities::InitIBLInstanceFromTextures(*context, *ibl, *cube, *volume, *diffuse, 1.9f, 512.7f, 2);
    ASSERT_NE(ibl->SpecularFragment(), nullptr);
    EXPECT_EQ(ibl->SpecularFragment()->Name(), Objects::Intern(u"environmentSpecular"));
    EXPECT_EQ(ibl->SpecularFragment()->Input(Objects::Intern(u"maxExponent"))->AsInt(), 512);
    EXPECT_EQ(ibl->GlossyMap()->TheTexture(), volume.Get());
    EXPECT_EQ(ibl->DiffuseMap()->TheTexture(), diffuse.Get());

    // The flag has to be set before the next setup, as that call is what installs the sampling
    // fragment.
    ibl->UsesImportanceSampling(true);
    Utilities::InitIBLInstanceFromTextures(*context, *ibl, *latLong, *volume, *diffuse, 1, 8, 2);
    EXPECT_EQ(ibl->SpecularFragment()->Name(), Objects::Intern(u"environmentSpecularLatLong"));
    ASSERT_NE(ibl->ImportanceSamplingFragment(), nullptr);
    const vec2<float> inverse =
        ibl->ImportanceSamplingFragment()->Input(Objects::Intern(u"importanceSamplingTexInvTextureSize"))->AsFloat2();
    // The inverse size is that of the radiance map, 1/1024 by 1/512, and not that of the 8 x 4
    // glossy or diffuse map.
    EXPECT_FLOAT_EQ(inverse.x, 0.0009765625f);
    EXPECT_FLOAT_EQ(inverse.y, 0.001953125f);
}
} // namespace RendererTests
