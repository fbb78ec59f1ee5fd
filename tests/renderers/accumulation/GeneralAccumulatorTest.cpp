/*
 * Tests the blending of source targets into an accumulation buffer, by pixels on an OpenGL device
 * and by recorded states on a recording device. Each accumulation weights the source by a factor
 * and the buffer by one minus it. The pixel tests check the resulting mean, the read-back area,
 * the life of the buffer across size changes, and that host bindings survive. The recording tests
 * check the exact blend state set and how copies and assignments treat the buffer, which comes
 * from the device's target cache.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "renderers/accumulation/GeneralAccumulator.h"
#include "tests/renderers/RendererGLSupport.h"

namespace AccumulatorTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;
using RendererGLTests::Near;

class AccumulatorGLTest : public RendererGLTests::RendererGLTest
{
protected:
    // Sets slot 0 and blends one source: buffer = source * factor + buffer * (1 - factor). The
    // operation and factor are set again on each call, so calls do not depend on earlier settings.
    bool Accumulate(GeneralAccumulator& accumulator, Devices::ATarget* source, float factor)
    {
        accumulator.AccumOperation(0, Devices::eBlendOpAdd);
        accumulator.AccumFactor(0, factor);
        Devices::ATarget* sources[1] = {source};
        return accumulator.AccumulateTargets(sources, 1);
    }
};

// Factors 1, 1/2, 1/3 and 1/4 weight all four passes equally. In the red channel the buffer goes
// 0.1, then 0.3, 0.5 and 0.45, which is the mean of 0.1, 0.5, 0.9 and 0.3.
TEST_F(AccumulatorGLTest, FactorsOneOverNKeepTheMeanAndTheDeviceAsItWas)
{
    const float colours[4][4] = {
        {0.1f, 0.9f, 0.2f, 1.0f}, {0.5f, 0.3f, 0.7f, 0.5f}, {0.9f, 0.1f, 0.4f, 0.25f}, {0.3f, 0.7f, 1.0f, 0.0f}};
    float mean[4] = {0, 0, 0, 0};
    for (const auto& c : colours)
        for (int i = 0; i < 4; ++i)
            mean[i] += c[i] / 4.0f;

    // A bound target, depth-stencil target and states the accumulator must leave alone.
    const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    AutoPtr<Devices::ATarget> bound = FloatTarget(64, 64, grey);
    AutoPtr<Devices::ATarget> depth = new Devices::ATarget(sDevice, 64, 64, Objects::EFORMAT_D24_UNORM_S8_UINT);
    Devices::ATarget* binding[1] = {bound.Get()};
    sDevice->BindTargets(1, binding, depth.Get());
    // Blend and rasterizer states differ from the defaults on purpose: an accumulator that merely
    // reset them would fail the checks at the end.
    Devices::ABlendState blend;
    blend.targets[0].enable = true;
    blend.targets[0].destination = Devices::eBlendInvSrcAlpha;
    sDevice->SetBlendState(blend);
    Devices::ARasterizerState raster;
    raster.cullMode = Devices::eCullBack;
    sDevice->SetRasterizerState(raster);
    // Counts are taken after binding, so a reference kept or dropped by saving and restoring the
    // targets shows up as a difference.
    const int boundRefs = bound->RefCount(), depthRefs = depth->RefCount();

    AutoPtr<GeneralAccumulator> accumulator =
        new GeneralAccumulator(sDevice, {16, 8}, Objects::EFORMAT_R32G32B32A32_FLOAT);
    accumulator->ResetAccumBuffer();
    for (int pass = 0; pass < 4; ++pass)
    {
        // FloatTarget binds the new source to clear it and then binds the host's targets again, so
        // each pass starts from the bindings under test.
        AutoPtr<Devices::ATarget> source = FloatTarget(16, 8, colours[pass]);
        ASSERT_TRUE(Accumulate(*accumulator, source.Get(), 1.0f / static_cast<float>(pass + 1)));
    }
    Devices::ATarget* buffer = accumulator->AccumBuffer();
    ASSERT_NE(buffer, nullptr);
    const std::vector<float> texels = Texels(buffer);
    // Samples the first and last rows and columns 0, 5, 10 and 15, so both ends of the buffer are
    // covered.
    for (int y = 0; y < 8; y += 7)
        for (int x = 0; x < 16; x += 5)
            EXPECT_TRUE(Near(At(texels, buffer, x, y), mean, 1e-3f)) << x << ", " << y;

    EXPECT_EQ(sDevice->BoundTargetCount(), 1);
    EXPECT_EQ(sDevice->BoundTarget(0), bound.Get());
    EXPECT_EQ(sDevice->BoundDepthStencil(), depth.Get());
    EXPECT_TRUE(sDevice->BlendState() == blend);
    EXPECT_TRUE(sDevice->RasterizerState() == raster);
    EXPECT_TRUE(sDevice->DepthStencilState() == Devices::ADepthStencilState());
    EXPECT_EQ(bound->RefCount(), boundRefs);
    EXPECT_EQ(depth->RefCount(), depthRefs);
    // The target bound before was not drawn into.
    const std::vector<float> untouched = Texels(bound.Get());
    // Tolerance 0 is possible because 0.25 and 1 are exact in binary floating point.
    EXPECT_TRUE(Near(At(untouched, bound.Get(), 3, 3), grey, 0.0f));
}

TEST_F(AccumulatorGLTest, ReadingBackCoversTheAreaOnlyFromTheSameAreaOfTheBuffer)
{
    const float left[4] = {1.0f, 0.0f, 0.0f, 1.0f}, right[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float marker[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    AutoPtr<Devices::ATarget> source = FloatTarget(16, 8, left);
    Devices::ATarget* only[1] = {source.Get()};
    sDevice->BindTargets(1, only, nullptr);
    // Repaints the right half: columns 0 to 7 stay red and columns 8 to 15 turn green, which makes
    // a shifted or stretched copy visible.
    sDevice->ClearRegion(8, 0, 16, 8, Devices::eClearColor, right, 1.0f, 0);
    sDevice->BindTargets(0, nullptr, nullptr);

    // A smaller depth-stencil target bound by the host must not clip the copies.
    AutoPtr<Devices::ATarget> smallDepth = new Devices::ATarget(sDevice, 4, 4, Objects::EFORMAT_D24_UNORM_S8_UINT);
    sDevice->BindTargets(1, nullptr, smallDepth.Get());

    AutoPtr<GeneralAccumulator> accumulator = new GeneralAccumulator(sDevice);
    // Setting a size does not create a buffer, so the read that follows must fail.
    accumulator->TargetSize({16, 8});
    EXPECT_FALSE(accumulator->ReadAccumBuffer(source.Get())) << "no buffer before a reset or accumulation";
    // Factor 1 gives the old buffer content no weight, so the buffer becomes a plain copy of the
    // source.
    ASSERT_TRUE(Accumulate(*accumulator, source.Get(), 1.0f));

    // Only the left half differs between the cases. The full area brings back the source's red
    // there, while an area starting at 0.5 leaves the destination's blue marker in columns 0 to 7.
    struct Case
    {
        Objects::_Box2 area;
        const float* leftHalf;
    };
    for (const Case& c : {Case{Objects::_Box2(0, 0, 1, 1), left}, Case{Objects::_Box2(0.5f, 0, 1, 1), marker}})
    {
        AutoPtr<Devices::ATarget> destination = FloatTarget(16, 8, marker);
        // The area is set after accumulating, so it limits the read-back and not what went into
        // the buffer.
        accumulator->TargetArea(c.area);
        ASSERT_TRUE(accumulator->ReadAccumBuffer(destination.Get()));
        const std::vector<float> texels = Texels(destination.Get());
        for (int y = 0; y < 8; ++y)
        {
            EXPECT_TRUE(Near(At(texels, destination.Get(), 2, y), c.leftHalf, 1e-6f));
            // Columns 7 and 8 lie on either side of the area's edge at 0.5 * 16 = 8, so an error
            // of one column is caught.
            EXPECT_TRUE(Near(At(texels, destination.Get(), 7, y), c.leftHalf, 1e-6f));
            EXPECT_TRUE(Near(At(texels, destination.Get(), 8, y), right, 1e-6f));
            EXPECT_TRUE(Near(At(texels, destination.Get(), 15, y), right, 1e-6f));
        }
    }
}

TEST_F(AccumulatorGLTest, ANewDescriptionGetsAFreshClearedBufferAndTheSameKeepsItsContent)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    AutoPtr<GeneralAccumulator> accumulator =
        new GeneralAccumulator(sDevice, {8, 8}, Objects::EFORMAT_R32G32B32A32_FLOAT);
    AutoPtr<Devices::ATarget> small = FloatTarget(8, 8, white);
    ASSERT_TRUE(Accumulate(*accumulator, small.Get(), 1.0f));
    Devices::ATarget* first = accumulator->AccumBuffer();
    // With an unchanged description the old white must still be there: a buffer cleared in between
    // would give 0.5 instead of 1.
    ASSERT_TRUE(Accumulate(*accumulator, small.Get(), 0.5f));
    EXPECT_EQ(accumulator->AccumBuffer(), first);
    const float one[4] = {1, 1, 1, 1};
    EXPECT_TRUE(Near(At(Texels(first), first, 4, 4), one, 1e-6f)) << "kept: 0.5 white + 0.5 white";

    // The new width no longer matches the buffer, which is replaced at the next accumulation and
    // not carried over.
    accumulator->TargetSize({12, 8});
    AutoPtr<Devices::ATarget> wide = FloatTarget(12, 8, white);
    ASSERT_TRUE(Accumulate(*accumulator, wide.Get(), 0.5f));
    Devices::ATarget* second = accumulator->AccumBuffer();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->Width(), 12);
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_TRUE(Near(At(Texels(second), second, 6, 4), half, 1e-6f)) << "fresh: 0.5 white + 0.5 cleared";

    // A reset with the same description clears the buffer in place: the pointer stays the same and
    // the texels become exactly zero.
    accumulator->ResetAccumBuffer();
    const float zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(accumulator->AccumBuffer(), second);
    EXPECT_TRUE(Near(At(Texels(second), second, 6, 4), zero, 0.0f));
}

// Records the blend states the accumulator sets.
class BlendRecorder : public Devices::RecordingDevice
{
public:
    // The name is passed on because the test below varies it to get the blend factor of a
    // different kind of device.
    explicit BlendRecorder(const wchar* name) : RecordingDevice(name) {}
    void SetBlendState(const Devices::ABlendState& state) override
    {
        // The base class still receives the state, so BlendState() stays right while the list
        // keeps the ones that were later replaced.
        RecordingDevice::SetBlendState(state);
        states.push_back(state);
    }
    std::vector<Devices::ABlendState> states;
};

// For the Direct3D 9 name, 1/3 is 85 steps of 1/255 and half a step is added, giving 85.5 / 255. A
// factor of 1 becomes 255.5 / 255, slightly above one. The Direct3D 11 name keeps 1/3 unchanged.
TEST(AccumulatorTest, Direct3D9SnapsTheFactorToTheCentreOfItsEightBitStep)
{
    Graphics::GFXToolkit::Initialize();
    struct Case
    {
        const wchar* device;
        float factor;
        float used;
    };
    for (const Case& c : {Case{u"VirtualDeviceDx9", 1.0f / 3.0f, 85.5f / 255.0f},
                          Case{u"VirtualDeviceDx9", 1.0f, 255.5f / 255.0f},
                          Case{u"VirtualDeviceDx11", 1.0f / 3.0f, 1.0f / 3.0f}})
    {
        AutoPtr<BlendRecorder> device = new BlendRecorder(c.device);
        AutoPtr<GeneralAccumulator> accumulator =
            new GeneralAccumulator(device.Get(), {4, 4}, Objects::EFORMAT_R32G32B32A32_FLOAT);
        AutoPtr<Devices::ATarget> source =
            new Devices::ATarget(device.Get(), 4, 4, Objects::EFORMAT_R32G32B32A32_FLOAT);
        // Subtract is used so that the check on the operation cannot pass by finding the usual
        // add.
        accumulator->AccumOperation(0, Devices::eBlendOpSubtract);
        accumulator->AccumFactor(0, c.factor);
        Devices::ATarget* sources[1] = {source.Get()};
        ASSERT_TRUE(accumulator->AccumulateTargets(sources, 1));
        // Picks the last recorded state that blends by the constant factor, since other states may
        // be recorded too. The pointer goes into the device's list, so no state may be set while
        // it is in use.
        const Devices::ABlendState* used = nullptr;
        for (const Devices::ABlendState& s : device->states)
            if (s.targets[0].source == Devices::eBlendFactor)
                used = &s;
        ASSERT_NE(used, nullptr);
        // All components of the constant must carry the factor, as the alpha channel is blended
        // with it too.
        for (float f : used->factor)
            EXPECT_FLOAT_EQ(f, c.used);
        EXPECT_TRUE(used->targets[0].enable);
        EXPECT_EQ(used->targets[0].destination, Devices::eBlendInvFactor);
        EXPECT_EQ(used->targets[0].alphaSource, Devices::eBlendFactor);
        EXPECT_EQ(used->targets[0].alphaDestination, Devices::eBlendInvFactor);
        EXPECT_EQ(used->targets[0].operation, Devices::eBlendOpSubtract);
        // The state the copy pushed is back.
        EXPECT_TRUE(device->BlendState() == Devices::ABlendState());
    }
    Graphics::GFXToolkit::Shutdown();
}

TEST(AccumulatorTest, CopiesKeepTheSlotsAndTheSharedBufferGoesBackWithItsLastHolder)
{
    Graphics::GFXToolkit::Initialize();
    AutoPtr<Devices::RecordingDevice> device = new Devices::RecordingDevice();
    AutoPtr<GeneralAccumulator> first =
        new GeneralAccumulator(device.Get(), {4, 4}, Objects::EFORMAT_R32G32B32A32_FLOAT);
    first->AccumOperation(0, Devices::eBlendOpMax);
    first->AccumFactor(0, 0.25f);
    first->ResetAccumBuffer();
    Devices::ATarget* buffer = first->AccumBuffer();
    ASSERT_NE(buffer, nullptr);

    // A clone takes over operation and factor but starts without a buffer, whereas the assignment
    // below shares the buffer itself.
    AutoPtr<GeneralAccumulator> copy = static_cast<GeneralAccumulator*>(first->Clone());
    EXPECT_EQ(copy->AccumOperation(0), Devices::eBlendOpMax);
    EXPECT_FLOAT_EQ(copy->AccumFactor(0), 0.25f);
    EXPECT_EQ(copy->AccumBuffer(), nullptr);

    AutoPtr<GeneralAccumulator> sharer = new GeneralAccumulator(device.Get());
    *sharer = *first;
    EXPECT_EQ(sharer->AccumBuffer(), buffer);
    Devices::TargetCache& cache = device->Caches().Targets();
    // Drops the first holder while the sharer still has the buffer, so a request of the same size
    // and format must get a different target.
    first = nullptr;
    Devices::ATarget* other = cache.AcquireTarget(4, 4, Objects::EFORMAT_R32G32B32A32_FLOAT);
    EXPECT_NE(other, buffer) << "the buffer went back while another accumulator still held it";
    cache.Release(other);
    sharer = nullptr;
    // With the last holder gone the buffer can be handed out again. The other target was released
    // before it, so the check also depends on which match the cache picks.
    EXPECT_EQ(cache.AcquireTarget(4, 4, Objects::EFORMAT_R32G32B32A32_FLOAT), buffer);
    // Dropped by hand so that no accumulator is left when the toolkit shuts down.
    copy = nullptr;
    Graphics::GFXToolkit::Shutdown();
}
} // namespace AccumulatorTests
