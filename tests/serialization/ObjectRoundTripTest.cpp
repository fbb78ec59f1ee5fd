/*
 * Checks object serializers one object at a time, without going through a whole saved world. A
 * fixture method serializes an object into a fresh package, commits, opens a second driver on that
 * package and deserializes the first record found there. The camera, parameter and depth-map tests
 * set distinctive values, pass the object through that method and compare what comes back. The
 * atlas test repeats the same steps inline, because it has to alter the loaded record between
 * opening the load driver and deserializing.
 */
#include <functional>

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/effects/DepthMapEffectInstance.h"
#include "platform/devices/textures/UniformAtlas.h"
#include "serialization/drivers/DataDriver.h"
#include "tests/serialization/SerializationTestSupport.h"

namespace SerializationTests
{
using namespace Vyx::Serialization;

// Saves one object through a package driver and loads it back through a
// new driver over the same package.
class ObjectRoundTrip : public PersistenceFixture
{
protected:
    // The serializer is looked up by the object's ClassName in both directions, so the class under
    // test needs one registered under that name. Returns null when no serializer is found, no
    // record was stored or the read fails.
    Objects::IBaseInterface* RoundTrip(Objects::IBaseInterface* object)
    {
        AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
        PersistentObjectManager manager(device.Get());
        {
            // The save driver lives in its own block, so it is released after Commit and before
            // the load driver opens the same package.
            AutoPtr<DataDriver> save(new DataDriver(eSerializerSave, package.Get(), &manager,
                                                    manager.DrawContext(), nullptr, u"DefaultScene"));
            Serializer* s = save->GetSerializerCache()->GetSerializer(object->ClassName());
            // EXPECT with an explicit return is used here because the fatal ASSERT macros only
            // compile in functions returning void.
            EXPECT_NE(s, nullptr);
            if (!s)
                return nullptr;
            EXPECT_EQ(s->Serialize(object, save->GetSerializationContext()), eSerializerSuccess);
            EXPECT_TRUE(save->Commit());
        }
        load = new DataDriver(eSerializerLoad, package.Get(), &manager, manager.DrawContext(), nullptr,
                              u"DefaultScene");
        Serializer* s = load->GetSerializerCache()->GetSerializer(object->ClassName());
        SerializationContext& ctx = load->GetSerializationContext();
        // Only one object was serialized, so its record is taken as the first child of the top
        // container. A context without a top container yields null and a failed expectation
        // instead of a crash.
        SharedPtr<IContainer> first = ctx.mTopContainer ? ctx.mTopContainer->child(0) : nullptr;
        EXPECT_TRUE(first);
        if (!first || s->DeSerialize(first, ctx) != eSerializerSuccess)
            return nullptr;
        // DeSerialize leaves its result in the context, not in its return value, which is only a
        // status.
        return ctx.mObject;
    }
    // A member, not a local, so the driver and the context the result was read from outlive the
    // call. The next call replaces it.
    AutoPtr<DataDriver> load;
};

TEST_F(PersistenceFixture, AtlasRecordsThatDoNotHoldTheirChartsAreRefused)
{
    // Each case spoils the stored record of an atlas of two charts of 8 x 8
    // cells before it is read.
    struct Case
    {
        const char* what;
        // Runs on the record the load driver already holds, after the save has been committed, so
        // the serializer's writing side sees only a valid atlas.
        std::function<void(IContainer& atlas)> spoil;
        // Text the reported error must contain, which ties the refusal to the spoiled value and
        // not to some unrelated failure.
        const char16_t* mentioned;
    };
    // The cases capture this lambda by reference, so it must stay in scope for as long as they are
    // run.
    auto charts = [](IContainer& atlas) { return atlas.find(u"Charts"); };
    const Case cases[] = {
        {"more charts counted than stored",
         [&](IContainer& a)
         {
             // Nine is counted while two charts are stored, so a reader trusting the count would
             // look for charts 2 to 8 in vain.
             const int nine = 9;
             charts(a)->property(u"ChartCount")->set(&nine, 1);
         },
         u"ChartCount"},
        {"a chart larger than a cell",
         [&](IContainer& a)
         {
             // 9 exceeds the cell width of 8 by one while the height of 8 still fits, so a single
             // oversized dimension must be enough to refuse.
             const int big[2] = {9, 8};
             charts(a)->find(u"1")->property(u"size")->set(big, 2);
         },
         u"Charts"},
        {"a chart size of one value",
         [&](IContainer& a)
         {
             // The property keeps its name but holds one int where a size takes two, width and
             // height.
             const int one = 1;
             charts(a)->find(u"0")->property(u"size")->set(&one, 1);
         },
         u"size"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Atlas, package and manager are built anew for each case, so one spoiled record cannot
        // affect the next.
        AutoPtr<Devices::UniformAtlas> atlas(new Devices::UniformAtlas({8, 8}, 0));
        atlas->Add(Objects::Intern(u"a"), nullptr, 1);
        atlas->Add(nullptr, nullptr, 2);
        AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
        PersistentObjectManager manager(device.Get());
        {
            AutoPtr<DataDriver> save(new DataDriver(eSerializerSave, package.Get(), &manager,
                                                    manager.DrawContext(), nullptr, u"DefaultScene"));
            Serializer* s = save->GetSerializerCache()->GetSerializer(atlas->ClassName());
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->Serialize(atlas.Get(), save->GetSerializationContext()), eSerializerSuccess);
            ASSERT_TRUE(save->Commit());
        }
        AutoPtr<DataDriver> load(new DataDriver(eSerializerLoad, package.Get(), &manager,
                                                manager.DrawContext(), nullptr, u"DefaultScene"));
        Serializer* s = load->GetSerializerCache()->GetSerializer(atlas->ClassName());
        SerializationContext& ctx = load->GetSerializationContext();
        SharedPtr<IContainer> record = ctx.mTopContainer ? ctx.mTopContainer->child(0) : nullptr;
        ASSERT_TRUE(record);
        c.spoil(*record);
        ErrorCapture errors;
        EXPECT_EQ(s->DeSerialize(record, ctx), eSerializerFailure);
        EXPECT_TRUE(errors.Mentions(c.mentioned)) << errors.Text();
    }
}

TEST_F(ObjectRoundTrip, CamerasKeepTheirMatricesAndDistance)
{
    // The view is a translation and the projection a scaling, so a serializer that swapped the two
    // would fail the comparisons.
    AutoPtr<Devices::ARenderCamera> camera(new Devices::ARenderCamera(
        AutoPtr<Objects::SharedMatrix>(Moved(1, 2, 3)),
        AutoPtr<Objects::SharedMatrix>(new Objects::SharedMatrix(Objects::ADevMatrix::Scaling(2, 3, 4)))));
    camera->TargetDistance(42.5f);
    auto* loaded = static_cast<Devices::ARenderCamera*>(
        RoundTrip(camera.Get())->GetInterface(Devices::ARenderCamera::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    // Compares the matrix values, since the loaded camera has matrix objects of its own.
    EXPECT_TRUE(loaded->ViewMatrix()->Matrix() == camera->ViewMatrix()->Matrix());
    EXPECT_TRUE(loaded->ProjectionMatrix()->Matrix() == camera->ProjectionMatrix()->Matrix());
    EXPECT_EQ(loaded->TargetDistance(), 42.5f);
}

TEST_F(ObjectRoundTrip, ParametersKeepTypeSizeFlagsAndValue)
{
    struct Case
    {
        int type;
        int arraySize;
    };
    // Mixes array size 0 with arrays of 2, 3 and 4 elements, over types of different widths.
    for (const Case& c : {Case{Devices::AParameter::eInt64, 0}, Case{Devices::AParameter::eDouble4, 0},
                          Case{Devices::AParameter::eFloat3, 4}, Case{Devices::AParameter::eMatrix, 2},
                          Case{Devices::AParameter::eBool, 0}, Case{Devices::AParameter::eUint, 3}})
    {
        SCOPED_TRACE(c.type);
        AutoPtr<Devices::AParameter> p(new Devices::AParameter(Objects::Intern(u"P"), c.type, c.arraySize));
        auto* bytes = static_cast<uint8_t*>(p->Value());
        // Gives bytes 1, 8, 15 and so on, wrapping past 255: index 36 gives 253 and index 37 gives
        // 260, stored as 4. Neighbours differ, so shifted or reordered bytes show up. A bool gets
        // 1 throughout, as other bytes are not valid bool values.
        for (size_t i = 0; i < p->ValueSize(); ++i)
            bytes[i] = static_cast<uint8_t>(c.type == Devices::AParameter::eBool ? 1 : 7 * i + 1);
        // The bytes were written through the raw pointer, so the parameter has to be marked as set
        // separately.
        p->MarkSet();
        // Adds one bit to the flags already there; the check below masks that bit and ignores the
        // others.
        p->Flags(p->Flags() | 0x100);
        auto* loaded = static_cast<Devices::AParameter*>(
            RoundTrip(p.Get())->GetInterface(Devices::AParameter::InterfaceID()));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->Type(), c.type);
        EXPECT_EQ(loaded->ArraySize(), c.arraySize);
        EXPECT_EQ(loaded->Flags() & 0x100u, 0x100u);
        // Fatal on a mismatch, so the byte comparison below only runs on buffers of equal length.
        ASSERT_EQ(loaded->ValueSize(), p->ValueSize());
        EXPECT_EQ(Hex(loaded->Value(), loaded->ValueSize()), Hex(p->Value(), p->ValueSize()));
    }
}

// A depth-map instance is saved as an effect instance and comes back as a
// depth-map instance answering the values it was given.
TEST_F(ObjectRoundTrip, DepthMapInstancesKeepTheirTypeBiasAndCascades)
{
    Devices::ARenderEffect* depth = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_DepthMap"));
    ASSERT_NE(depth, nullptr);
    // Owns the instance; fx below is a plain pointer to it and is valid only while this is held.
    AutoPtr<Devices::EffectInstance> made(depth->NewInstance());
    auto* fx = static_cast<Devices::DepthMapEffectInstance*>(
        made->GetInterface(Devices::DepthMapEffectInstance::InterfaceID()));
    ASSERT_NE(fx, nullptr);
    fx->Type(1);
    fx->SlopeBiasFlag(true);
    fx->ConstantBias(0.125f);
    fx->Range({2.0f, 9.0f});
    fx->EnableCSM4MV(true);
    Objects::ADevMatrix views[4], viewProjs[4];
    vec2<float> ranges[4];
    for (int i = 0; i < 4; ++i)
    {
        // Each index gets its own values, so swapped or repeated cascades are caught. For i = 2
        // the view has M11 = 3, the view-projection has M22 = 4 and the range is (2, 30).
        views[i] = Objects::ADevMatrix::Scaling(float(i + 1), 1, 1);
        viewProjs[i] = Objects::ADevMatrix::Scaling(1, float(i + 2), 1);
        ranges[i] = {float(i), float(10 * (i + 1))};
    }
    fx->CSM4MVViewMatrices(views);
    fx->CSM4MVViewProjMatrices(viewProjs);
    fx->Ranges(ranges);

    Objects::IBaseInterface* object = RoundTrip(fx);
    ASSERT_NE(object, nullptr);
    auto* loaded = static_cast<Devices::DepthMapEffectInstance*>(
        object->GetInterface(Devices::DepthMapEffectInstance::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    // Proves the values are read from a newly made object, not from the one that was saved.
    EXPECT_NE(loaded, fx);
    EXPECT_EQ(loaded->Type(), 1);
    EXPECT_TRUE(loaded->SlopeBiasFlag());
    // 0.125 is exact in binary floating point, so plain equality is enough.
    EXPECT_EQ(loaded->ConstantBias(), 0.125f);
    EXPECT_EQ(loaded->Range().y, 9.0f);
    EXPECT_TRUE(loaded->IsCSM4MVEnabled());
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded->CSM4MVViewMatrix(i).M11(), float(i + 1));
        EXPECT_EQ(loaded->CSM4MVViewProjMatrix(i).M22(), float(i + 2));
        EXPECT_EQ(loaded->Range(i).x, float(i));
        EXPECT_EQ(loaded->Range(i).y, float(10 * (i + 1)));
    }
}

} // namespace SerializationTests
