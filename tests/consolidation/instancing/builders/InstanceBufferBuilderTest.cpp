/*
 * Checks the builders that write one instance record per render item: the vertex layout each asks
 * for, the floats it stores and the items it refuses. A test asks a builder for its layout, opens
 * a vertex buffer builder on that format, lets ComputeInstanceData append a record and compares
 * the floats. The cache that finds a builder by the class name of an effect is tested first,
 * including its rebuilding after a shut-down. The fragment builder also keeps the layouts it hands
 * out in a table, so it is asked from several threads at once.
 */
#include <atomic>
#include <cmath>
#include <thread>
#include <tuple>
#include <vector>

#include "../../ConsolidationTestSupport.h"
#include "consolidation/draworder/DrawOrderInstanceBufferBuilder.h"
#include "consolidation/instancing/builders/BasicMaterialInstanceBufferBuilder.h"
#include "consolidation/instancing/builders/FragmentEffectInstanceBufferBuilder.h"
#include "consolidation/instancing/builders/InstanceBufferBuilderCache.h"
#include "consolidation/instancing/builders/SolidInstanceBufferBuilder.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/effects/FragmentEffectInstance.h"
#include "platform/devices/effects/UberAdvancedMaterialEffectInstance.h"
#include "platform/objects/math/SharedMatrix.h"

namespace ConsolidationTests
{
namespace
{
using Devices::AVertexFormat;
using Devices::VertexBufferBuilder;
using Devices::VertexField;
using Instancing::AInstanceBufferBuilder;
using Instancing::BasicMaterialInstanceBufferBuilder;
using Instancing::FragmentEffectInstanceBufferBuilder;
using Instancing::InstanceBufferBuilderCache;
using Instancing::SolidInstanceBufferBuilder;

// (type, usage, offset, usage index) of every field.
std::vector<std::tuple<int, int, int, int>> Layout(const AVertexFormat* format)
{
    // A null format gives an empty list, so a missing layout fails the comparison instead of
    // crashing the test.
    std::vector<std::tuple<int, int, int, int>> out;
    if (format)
        for (const VertexField& f : format->Fields())
            out.emplace_back(f.type, f.usage, f.offset, f.usageIndex);
    return out;
}

std::vector<float> Record(const VertexBufferBuilder& vb, int vertex)
{
    const int stride = vb.Stride(0);
    // Stream and stride both count floats, so record n begins n strides into the stream.
    const float* data = vb.Stream(0) + vertex * stride;
    return std::vector<float>(data, data + stride);
}

// An effect instance that draws from a vertex format of the test's choice.
class FormatEffect : public Devices::EffectInstance
{
public:
    explicit FormatEffect(AVertexFormat* format) : EffectInstance(nullptr), mFormat(format) {}
    // The argument is ignored: whoever asks gets the format chosen by the test.
    AVertexFormat* RequiredVertexFormat(const void*) const override { return mFormat; }

private:
    // Holds a reference, so the effect can outlive the local pointer its format was made with, as
    // it does in the thread test.
    AutoPtr<AVertexFormat> mFormat;
};

class InstanceBufferBuilderTest : public ConsolidationTest
{
public:
    // Makes a new instance on each call; the tests take the result into an AutoPtr.
    Devices::BasicMaterialEffectInstance* Basic()
    {
        Devices::ARenderEffect* effect =
            device->Caches().Effects().Acquire(Objects::Intern(u"Stock_BasicMaterial"));
        return static_cast<Devices::BasicMaterialEffectInstance*>(
            effect->NewInstance()->GetInterface(Devices::BasicMaterialEffectInstance::InterfaceID()));
    }

    // A render item of a small mesh drawn with the effect, placed by the matrix.
    AutoPtr<Devices::RenderItem> Item(Devices::EffectInstance* effect, const Objects::ADevMatrix& m)
    {
        // The mesh just completes the item. The expected records depend on the effect and the
        // matrix, not on the geometry.
        AutoPtr<Devices::IRenderGeom> mesh(Mesh(Objects::EPrimitiveType(4), 1));
        AutoPtr<Devices::RenderItem> item(new Devices::RenderItem(effect, mesh));
        item->WorldMatrix(new Objects::SharedMatrix(m));
        return item;
    }

    static Objects::ADevMatrix Moved(float x, float y, float z)
    {
        return Objects::ADevMatrix::Translation(vec3<float>{x, y, z});
    }
};

TEST_F(InstanceBufferBuilderTest, StartUpRegistersTheStockBuildersAndTheFragmentClassesShareOne)
{
    InstanceBufferBuilderCache* cache = InstanceBufferBuilderCache::Instance();
    ASSERT_NE(cache, nullptr);
    // Five names but fewer builders: solid and basic have one each, and three fragment class names
    // lead to the same third one.
    EXPECT_EQ(cache->Count(), 5);
    EXPECT_EQ(cache->Capacity(), 41);
    AInstanceBufferBuilder* solid = cache->Builder(Devices::SolidEffectInstance::InterfaceID());
    AInstanceBufferBuilder* basic = cache->Builder(Devices::BasicMaterialEffectInstance::InterfaceID());
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(basic, nullptr);
    // Start-up wraps the solid builder for the draw-order worlds.
    auto* wrapper = dynamic_cast<DrawOrderInstanceBufferBuilder*>(solid);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(dynamic_cast<SolidInstanceBufferBuilder*>(wrapper->Inner()), nullptr);
    EXPECT_NE(dynamic_cast<BasicMaterialInstanceBufferBuilder*>(basic), nullptr);
    AInstanceBufferBuilder* fragment = cache->Builder(Devices::AFragmentEffectInstance::InterfaceID());
    EXPECT_NE(dynamic_cast<FragmentEffectInstanceBufferBuilder*>(fragment), nullptr);
    EXPECT_EQ(cache->Builder(Objects::Intern(u"AdvancedMaterialEffectInstance")), fragment);
    EXPECT_EQ(cache->Builder(Devices::UberAdvancedMaterialEffectInstance::InterfaceID()), fragment);
    // A class name that was not registered gives null; there is no default builder to fall back
    // on.
    EXPECT_EQ(cache->Builder(Objects::Intern(u"TextEffectInstance")), nullptr);
    EXPECT_EQ(solid->GetInterface(AInstanceBufferBuilder::InterfaceID()), solid);
    EXPECT_EQ(fragment->ClassName(), AInstanceBufferBuilder::InterfaceID());
}

TEST_F(InstanceBufferBuilderTest, ShutDownDestroysTheCacheAndStartUpMakesItAgain)
{
    const int before = AInstanceBufferBuilder::NetObjectCount();
    // The suite's start-up is the only one: this shut-down is the last.
    ASSERT_EQ(GFXToolkit::UseCount(), 1);
    GFXToolkit::Shutdown();
    // The three stock builders and the draw-order wrapper of the solid one.
    EXPECT_EQ(AInstanceBufferBuilder::NetObjectCount(), before - 4);
    // The cache pointer is fetched again afterwards, since one taken before the shut-down would
    // point to a destroyed object. Starting up here also leaves the toolkit running for the tests
    // that follow.
    GFXToolkit::Initialize();
    EXPECT_EQ(AInstanceBufferBuilder::NetObjectCount(), before);
    EXPECT_EQ(InstanceBufferBuilderCache::Instance()->Count(), 5);
}

TEST_F(InstanceBufferBuilderTest, SolidLayoutIsMadeOncePerEffectInstance)
{
    AutoPtr<SolidInstanceBufferBuilder> builder(new SolidInstanceBufferBuilder());
    // Both effects have the same colour, so getting two different formats shows that the layout is
    // stored for the instance and not for equal values.
    AutoPtr<Devices::SolidEffectInstance> a(Solid(1, 0, 0));
    AutoPtr<Devices::SolidEffectInstance> b(Solid(1, 0, 0));
    AVertexFormat* format = builder->RequiredInstanceVertexFormat(a);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(builder->RequiredInstanceVertexFormat(a), format);
    EXPECT_NE(builder->RequiredInstanceVertexFormat(b), format);
    EXPECT_EQ(builder->RequiredInstanceVertexFormat(nullptr), nullptr);
    using Devices::eFieldFloat1, Devices::eFieldFloat3, Devices::eFieldFloat4, Devices::eUsageTexCoord,
        Devices::eUsageDrawOrder;
    // Offsets count floats: four matrix rows at 0, 4, 8 and 12, three floats of colour at 16 and
    // the draw order at 19, which makes the stride 20.
    const std::vector<std::tuple<int, int, int, int>> expected = {
        {eFieldFloat4, eUsageTexCoord, 0, 1},  {eFieldFloat4, eUsageTexCoord, 4, 2},
        {eFieldFloat4, eUsageTexCoord, 8, 3},  {eFieldFloat4, eUsageTexCoord, 12, 4},
        {eFieldFloat3, eUsageTexCoord, 16, 5}, {eFieldFloat1, eUsageDrawOrder, 19, 0}};
    EXPECT_EQ(Layout(format), expected);
    EXPECT_EQ(format->StreamCount(), 1);
    EXPECT_EQ(format->Stride(0), 20);
}

TEST_F(InstanceBufferBuilderTest, SolidRecordHoldsMatrixRowsColourAndNeutralDrawOrder)
{
    AutoPtr<SolidInstanceBufferBuilder> builder(new SolidInstanceBufferBuilder());
    // The shared instanced effect is white and the item's own is not, so the record shows which of
    // the two the colour is read from.
    AutoPtr<Devices::SolidEffectInstance> instanced(Solid(1, 1, 1));
    AutoPtr<Devices::SolidEffectInstance> own(Solid(0.25f, 0.5f, 0.75f));
    VertexBufferBuilder vb(Devices::FormatCache::Acquire(*builder->RequiredInstanceVertexFormat(instanced)));
    AutoPtr<Devices::RenderItem> item = Item(own, Moved(3, 4, 5));
    // Index -1 asks for a record to be appended.
    ASSERT_TRUE(builder->ComputeInstanceData(item, vb, -1, instanced, nullptr));
    ASSERT_EQ(vb.VertexCount(), 1);
    // The translation 3, 4, 5 is in floats 12 to 14, the item's own colour in 16 to 18, and the
    // closing 1 is the draw order value that has no effect.
    const std::vector<float> expected = {1, 0, 0, 0, 0, 1, 0,     0,    0,     0,
                                         1, 0, 3, 4, 5, 1, 0.25f, 0.5f, 0.75f, 1};
    EXPECT_EQ(Record(vb, 0), expected);
    // Any other index accepts the item and writes nothing.
    EXPECT_TRUE(builder->ComputeInstanceData(item, vb, 0, instanced, nullptr));
    EXPECT_EQ(vb.VertexCount(), 1);
}

TEST_F(InstanceBufferBuilderTest, RefusedItemsLeaveTheVertexBuilderUnchanged)
{
    AutoPtr<SolidInstanceBufferBuilder> solid(new SolidInstanceBufferBuilder());
    AutoPtr<BasicMaterialInstanceBufferBuilder> basic(new BasicMaterialInstanceBufferBuilder());
    AutoPtr<FragmentEffectInstanceBufferBuilder> fragment(new FragmentEffectInstanceBufferBuilder());
    AutoPtr<Devices::SolidEffectInstance> solidEffect(Solid(1, 0, 0));
    AutoPtr<Devices::BasicMaterialEffectInstance> basicEffect(Basic());
    AutoPtr<Devices::RenderItem> solidItem = Item(solidEffect, Moved(1, 0, 0));
    AutoPtr<Devices::RenderItem> basicItem = Item(basicEffect, Moved(1, 0, 0));
    // All the cases share this vertex builder, so a refused item that left even one record would
    // also show in the cases after it.
    VertexBufferBuilder vb(Devices::FormatCache::Acquire(*solid->RequiredInstanceVertexFormat(solidEffect)));
    struct Case
    {
        const char* what;
        AInstanceBufferBuilder* builder;
        Devices::IRenderItem* item;
        Devices::EffectInstance* instanced;
    };
    // The solid builder needs both effects to be solid: the instanced one it is given, and the
    // item's own, which supplies the colour.
    const Case cases[] = {
        {"solid, no item", solid.Get(), nullptr, solidEffect.Get()},
        {"solid, no instanced effect", solid.Get(), solidItem.Get(), nullptr},
        {"solid, instanced effect not solid", solid.Get(), solidItem.Get(), basicEffect.Get()},
        {"solid, item's own effect not solid", solid.Get(), basicItem.Get(), solidEffect.Get()},
        {"basic, no item", basic.Get(), nullptr, basicEffect.Get()},
        {"fragment, no item", fragment.Get(), nullptr, basicEffect.Get()},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(c.builder->ComputeInstanceData(c.item, vb, -1, c.instanced, nullptr)) << c.what;
        EXPECT_EQ(vb.VertexCount(), 0) << c.what;
    }
    // A builder whose records are too short for the layout refuses too.
    VertexBufferBuilder narrow(Devices::FormatCache::Acquire(Devices::eVFPosition));
    // A basic record takes 28 floats, seven fields of four. The builder has to see that a format
    // with just a position is too short before it writes anything.
    EXPECT_FALSE(basic->ComputeInstanceData(basicItem, narrow, -1, basicEffect, nullptr));
    EXPECT_EQ(narrow.VertexCount(), 0);
}

TEST_F(InstanceBufferBuilderTest, BasicRecordCarriesTheNormalMatrixOfTheWorldMatrix)
{
    AutoPtr<BasicMaterialInstanceBufferBuilder> builder(new BasicMaterialInstanceBufferBuilder());
    AutoPtr<Devices::BasicMaterialEffectInstance> effect(Basic());
    // No effect is needed here: the basic builder has a single layout for all its effects, where
    // the solid one keeps a layout for each.
    AVertexFormat* format = builder->RequiredInstanceVertexFormat(nullptr);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(builder->RequiredInstanceVertexFormat(effect), format);
    ASSERT_EQ(format->FieldCount(), 7);
    // Fields 0 to 3 are the rows of the world matrix and 4 to 6 the normal rows. Their usage
    // indices run from 1 to 7.
    for (int f = 0; f < 7; ++f)
        EXPECT_EQ(format->Field(f),
                  VertexField(Devices::eFieldFloat4, Devices::eUsageTexCoord, f * 4, f + 1));

    // A rotation by 90 degrees about z, scaled by 2 and moved: the normal
    // rows are the rotation rows divided by 2.
    Objects::ADevMatrix m = Moved(7, 8, 9);
    const float rows[3][3] = {{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}};
    // Replaces the upper 3x3 block and leaves the translation in floats 12 to 14 as Moved set it.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Data()[r * 4 + c] = rows[r][c];
    VertexBufferBuilder vb(Devices::FormatCache::Acquire(*format));
    AutoPtr<Devices::RenderItem> item = Item(effect, m);
    ASSERT_TRUE(builder->ComputeInstanceData(item, vb, -1, nullptr, nullptr));
    ASSERT_EQ(vb.VertexCount(), 1);
    // The last twelve floats are the inverse transpose of the 3x3 block, each row padded with a
    // zero. Row (0, 2, 0) becomes (0, 0.5, 0), and the translation 7, 8, 9 plays no part.
    const std::vector<float> expected = {0, 2, 0, 0,    -2, 0, 0,     0, 0, 0, 2, 0, 7,    8,
                                         9, 1, 0, 0.5f, 0,  0, -0.5f, 0, 0, 0, 0, 0, 0.5f, 0};
    EXPECT_EQ(Record(vb, 0), expected);
}

TEST_F(InstanceBufferBuilderTest, NormalRowsOfASingularBlockAreZero)
{
    struct Case
    {
        const char* what;
        float m[16];
        float rows[12];
    };
    // A scale turns into its reciprocal: 2, 4 and 0.5 give 0.5, 0.25 and 2. The last two blocks
    // have determinant 0 and so no inverse; they must give zeros, where dividing by the
    // determinant would give infinities or NaN.
    const Case cases[] = {
        {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"scaled 2, 4, 0.5",
         {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1},
         {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0}},
        {"flattened in z",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"two equal rows",
         {1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        float rows[12];
        BasicMaterialInstanceBufferBuilder::NormalRows(c.m, rows);
        for (int i = 0; i < 12; ++i)
        {
            // Checked on its own so that a NaN is reported as such and not just as an unequal
            // number.
            EXPECT_FALSE(std::isnan(rows[i])) << c.what;
            EXPECT_EQ(rows[i], c.rows[i]) << c.what << " float " << i;
        }
    }
}

TEST_F(InstanceBufferBuilderTest, FragmentLayoutOnDirectXDependsOnTheTextureCoordinateSets)
{
    AutoPtr<FragmentEffectInstanceBufferBuilder> builder(new FragmentEffectInstanceBufferBuilder());
    // The device name is passed in, so this branch can be tested whatever device the suite runs
    // on.
    Objects::UString* directX = Objects::Intern(u"DirectX");
    struct Case
    {
        int sets;
        int firstIndex; // -1: no layout
    };
    // The matrix goes into the last four of the sets: 8 sets give 4 to 7, and 16 give 12 to 15. 20
    // sets give 12 as well, so the count is capped at 16. Counts in between, such as 9 and 15, get
    // no layout and are not rounded down.
    const Case cases[] = {{8, 4}, {16, 12}, {20, 12}, {0, -1}, {7, -1}, {9, -1}, {15, -1}};
    for (const Case& c : cases)
    {
        AVertexFormat* format = builder->RequiredInstanceVertexFormat(nullptr, directX, c.sets);
        if (c.firstIndex < 0)
        {
            EXPECT_EQ(format, nullptr) << c.sets << " sets";
            continue;
        }
        ASSERT_NE(format, nullptr) << c.sets << " sets";
        std::vector<std::tuple<int, int, int, int>> expected;
        for (int f = 0; f < 4; ++f)
            expected.emplace_back(Devices::eFieldFloat4, Devices::eUsageTexCoord, f * 4, c.firstIndex + f);
        EXPECT_EQ(Layout(format), expected) << c.sets << " sets";
    }
}

TEST_F(InstanceBufferBuilderTest, FragmentLayoutElsewhereCopiesTheEffectsLastFourTextureFields)
{
    AutoPtr<FragmentEffectInstanceBufferBuilder> builder(new FragmentEffectInstanceBufferBuilder());
    // Position, texture sets 3 to 6 (of mixed sizes), then a normal.
    AutoPtr<AVertexFormat> wide(new AVertexFormat());
    wide->AddField(VertexField(Devices::eFieldFloat3, Devices::eUsagePosition));
    // Odd sets have two floats and even ones four, while the expected layout has four throughout.
    // What is taken from the effect is therefore the usage index, not the type.
    for (int set = 3; set <= 6; ++set)
        wide->AddField(VertexField(set % 2 ? Devices::eFieldFloat2 : Devices::eFieldFloat4,
                                   Devices::eUsageTexCoord, -1, set));
    // A field behind the texture sets shows that the last four are counted back from the last
    // texture field, not from the end of the format.
    wide->AddField(VertexField(Devices::eFieldFloat3, Devices::eUsageNormal));
    AutoPtr<FormatEffect> effect(new FormatEffect(wide));
    AVertexFormat* format = builder->RequiredInstanceVertexFormat(effect);
    ASSERT_NE(format, nullptr);
    std::vector<std::tuple<int, int, int, int>> expected;
    for (int f = 0; f < 4; ++f)
        expected.emplace_back(Devices::eFieldFloat4, Devices::eUsageTexCoord, f * 4, 3 + f);
    EXPECT_EQ(Layout(format), expected);
    // The layout is kept in the builder's table under the key for other devices, and it is the
    // same object that was returned.
    EXPECT_EQ(builder->StoredFormat(FragmentEffectInstanceBufferBuilder::kOtherDeviceKey), format);

    // Fewer than four fields up to the last texture field, or none: no layout,
    // and the stored one stays.
    AutoPtr<AVertexFormat> narrow(new AVertexFormat());
    narrow->AddField(VertexField(Devices::eFieldFloat3, Devices::eUsagePosition));
    // Position and one texture set make two fields up to the last texture field, two short of the
    // four that are needed.
    narrow->AddField(VertexField(Devices::eFieldFloat2, Devices::eUsageTexCoord, -1, 0));
    AutoPtr<FormatEffect> narrowEffect(new FormatEffect(narrow));
    EXPECT_EQ(builder->RequiredInstanceVertexFormat(narrowEffect), nullptr);
    AutoPtr<FormatEffect> positionsOnly(
        new FormatEffect(Devices::FormatCache::Acquire(Devices::eVFPosition)));
    EXPECT_EQ(builder->RequiredInstanceVertexFormat(positionsOnly), nullptr);
    // Without the name of a device, the layout comes from the effect, so a null effect has nothing
    // to copy from.
    EXPECT_EQ(builder->RequiredInstanceVertexFormat(nullptr), nullptr);
    EXPECT_EQ(builder->StoredFormat(FragmentEffectInstanceBufferBuilder::kOtherDeviceKey), format);

    // The record is the world matrix.
    VertexBufferBuilder vb(format);
    AutoPtr<Devices::RenderItem> item = Item(effect, Moved(1, 2, 3));
    ASSERT_TRUE(builder->ComputeInstanceData(item, vb, -1, effect, nullptr));
    const std::vector<float> matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    EXPECT_EQ(Record(vb, 0), matrix);
}
TEST_F(InstanceBufferBuilderTest, FragmentLayoutsAskedFromSeveralThreadsStayValid)
{
    AutoPtr<FragmentEffectInstanceBufferBuilder> builder(new FragmentEffectInstanceBufferBuilder());
    // Two effects whose layouts replace each other in the table.
    std::vector<AutoPtr<FormatEffect>> effects;
    // The sets run from 1 to 4 for one effect and from 5 to 8 for the other, so the usage index of
    // the first field tells whose layout came back.
    for (int first : {1, 5})
    {
        AutoPtr<AVertexFormat> format(new AVertexFormat());
        for (int set = first; set < first + 4; ++set)
            format->AddField(VertexField(Devices::eFieldFloat2, Devices::eUsageTexCoord, -1, set));
        effects.emplace_back(new FormatEffect(format));
    }
    // The threads count their failures here, and the test checks the sum once they are done.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // The thread number is captured by value, because the loop changes t while earlier threads are
    // already running.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 500; ++i)
                {
                    // Each thread alternates between the effects, odd threads starting with the
                    // other one, so the stored layout keeps being replaced while others are
                    // asking.
                    const int which = (t + i) % 2;
                    // The format comes back as a raw pointer and is read after another thread may
                    // have replaced it in the table, so a replaced layout has to stay alive.
                    AVertexFormat* format = builder->RequiredInstanceVertexFormat(effects[which]);
                    if (!format || format->FieldCount() != 4 ||
                        format->Field(0).usageIndex != (which ? 5 : 1))
                        ++wrong;
                }
            });
    // The joins come before the total is read, and before the builder and effects that the threads
    // use go out of scope.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
} // namespace
} // namespace ConsolidationTests
