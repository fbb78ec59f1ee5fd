/*
 * Checks the state an effect instance carries beside its colour: a nested instance, a margin, the
 * voxel flag and marker, and translucency. Clone has to keep each of these, and the flags also
 * have to show in ValueEquals and HashValue, by which items are grouped. The tests use a
 * RecordingDevice instead of the GL fixture, so each one calls Sys::Initialize itself and clears
 * its smart pointers, the device last, before Sys::Shutdown. Clones come back as plain pointers
 * and are held by an AddRef and ReleaseRef pair.
 */
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/SwapChain.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/Formats.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(EffectInstanceTest, NestedLocalInstancesAndStockSamplers)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<SolidEffectInstance> outer = Solid(*device, 1, 1, 1);
    // Without nested data the answer is null, so callers have to check it.
    EXPECT_EQ(NestedEffectData::LocalInstance(outer), nullptr);
    SolidEffectInstance* inner = Solid(*device, 0, 0, 0);
    // The test takes no reference of its own on the inner instance, so it may be used only while
    // an instance that nests it is alive.
    outer->InitNestedEffectData(inner);
    EXPECT_EQ(NestedEffectData::LocalInstance(outer), inner);
    auto* clone = dynamic_cast<EffectInstance*>(outer->Clone());
    clone->AddRef();
    // Both sides give the same pointer: a clone shares the nested instance and does not copy it.
    EXPECT_EQ(NestedEffectData::LocalInstance(clone), inner);
    clone->ReleaseRef();
    outer = nullptr;

    ASamplerState* stock = device->StockSamplerState();
    ASSERT_NE(stock, nullptr);
    // A second request must return the same sampler, not a new one with equal settings.
    EXPECT_EQ(stock, device->StockSamplerState());
    EXPECT_EQ(stock->Filter(), eFilterLinear);
    EXPECT_EQ(stock->AddressU(), eAddressClamp);

    Vyx::Objects::AutoPtr<ASwapChain> chain =
        Vyx::Objects::MakeShared<ASwapChain>(device, 8, 8, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    // This chain is made with no stereo setting, so it accepts the mono buffer and refuses the one
    // for the left eye.
    EXPECT_TRUE(chain->StereoActiveBuffer(eStereoMono));
    EXPECT_FALSE(chain->StereoActiveBuffer(eStereoLeft));
    EXPECT_NE(chain->GetInterface(ATarget::InterfaceID()), nullptr);
    chain = nullptr;
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests

namespace DeviceTests
{
using Vyx::vec2;

TEST(EffectInstanceTest, MarginSizeIsTheOwnersMarginWithinTheImageAndCopiesKeepIt)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<SolidEffectInstance> effect = Solid(*device, 1, 1, 1);
    // As text, one comparison covers both parts of the pair and a failure prints their values.
    auto text = [](const vec2<int>& v) { return std::to_string(v.x) + ", " + std::to_string(v.y); };
    EXPECT_EQ(text(effect->MarginSize(vec2<int>{64, 64})), "0, 0") << "an effect reads its own pixel";
    effect->SetMarginSize(vec2<int>{4, -2});
    struct Case
    {
        vec2<int> size, margin;
    };
    // Each axis is held between 0 and the image's size on its own. The margin of 4 stays 4 in a
    // width of 64 but becomes 3 in a width of 3, and -2 becomes 0. A size of 0 or -1 gives 0,
    // never a negative margin.
    for (const Case& c : {Case{{64, 64}, {4, 0}}, Case{{3, 64}, {3, 0}}, Case{{0, -1}, {0, 0}}})
        EXPECT_EQ(text(effect->MarginSize(c.size)), text(c.margin)) << "image " << text(c.size);
    auto* copy = dynamic_cast<EffectInstance*>(effect->Clone());
    ASSERT_NE(copy, nullptr);
    copy->AddRef();
    EXPECT_EQ(text(copy->MarginSize(vec2<int>{64, 64})), "4, 0");
    copy->ReleaseRef();
    effect = nullptr;
    device = nullptr;
    Sys::Shutdown();
}
} // namespace DeviceTests

namespace DeviceTests
{
TEST(EffectInstanceTest, TheVoxelFlagSetsInstancesApartAndCopiesKeepItAndTheMarker)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<SolidEffectInstance> plain = Solid(*device, 1, 0, 0);
    Vyx::Objects::AutoPtr<SolidEffectInstance> voxelized = Solid(*device, 1, 0, 0);
    EXPECT_FALSE(plain->VoxelFlag());
    EXPECT_EQ(plain->VoxelMarker(), 0);
    // The two must be equal at the start, or the difference found below could not be laid to the
    // flag.
    ASSERT_TRUE(plain->ValueEquals(*voxelized));
    // Kept from before the change, so that it can be compared with the hashes of both instances
    // afterwards.
    const uint64_t plainHash = plain->HashValue();
    voxelized->VoxelFlag(true);
    EXPECT_FALSE(plain->ValueEquals(*voxelized)) << "items that are voxelized group apart";
    EXPECT_NE(voxelized->HashValue(), plainHash);
    EXPECT_EQ(plain->HashValue(), plainHash) << "an instance without the flag hashes as before";
    // Set only after the comparisons above, so those depend on the flag alone; the copy made next
    // has to carry both.
    voxelized->VoxelMarker(1);
    auto* copy = dynamic_cast<EffectInstance*>(voxelized->Clone());
    ASSERT_NE(copy, nullptr);
    copy->AddRef();
    EXPECT_TRUE(copy->VoxelFlag());
    EXPECT_EQ(copy->VoxelMarker(), 1);
    EXPECT_TRUE(copy->ValueEquals(*voxelized));
    copy->ReleaseRef();
    plain = nullptr;
    voxelized = nullptr;
    device = nullptr;
    Sys::Shutdown();
}
} // namespace DeviceTests

namespace DeviceTests
{
TEST(EffectInstanceTest, TranslucencyIsItsOwnFlagApartFromTransparency)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    ADrawContext dc(device.Get());
    Vyx::Objects::AutoPtr<SolidEffectInstance> plain = Solid(*device, 1, 0, 0);
    Vyx::Objects::AutoPtr<SolidEffectInstance> translucent = Solid(*device, 1, 0, 0);
    EXPECT_FALSE(plain->IsTranslucent(dc));
    const uint64_t plainHash = plain->HashValue();
    // The same name sets the flag when given a bool and reads it when given a draw context.
    translucent->IsTranslucent(true);
    EXPECT_TRUE(translucent->IsTranslucent(dc));
    EXPECT_FALSE(translucent->IsTransparent(dc)) << "translucent is not blended by itself";
    EXPECT_FALSE(plain->ValueEquals(*translucent)) << "translucent items group apart";
    EXPECT_NE(translucent->HashValue(), plainHash);
    EXPECT_EQ(plain->HashValue(), plainHash);
    Vyx::Objects::AutoPtr<SolidEffectInstance> glass = Solid(*device, 1, 0, 0);
    // The opposite case: setting transparency, here through the base class, must leave
    // translucency off.
    static_cast<EffectInstance*>(glass.Get())->IsTransparent(true);
    EXPECT_FALSE(glass->IsTranslucent(dc)) << "transparent is not translucent";
    auto* copy = dynamic_cast<EffectInstance*>(translucent->Clone());
    ASSERT_NE(copy, nullptr);
    copy->AddRef();
    EXPECT_TRUE(copy->IsTranslucent(dc));
    EXPECT_TRUE(copy->ValueEquals(*translucent));
    copy->ReleaseRef();
    // The assignments run from right to left and leave all three null before the device is let go.
    plain = translucent = glass = nullptr;
    device = nullptr;
    Sys::Shutdown();
}
} // namespace DeviceTests
