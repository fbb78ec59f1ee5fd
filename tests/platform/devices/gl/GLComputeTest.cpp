/*
 * Tests compute passes at three levels: parsing the effect text, the calls logged by a recording
 * device, and results computed by a GL device. The dispatching tests share one effect with two
 * passes, of which pass 0 turns each word w it reaches into 2w + offset and pass 1 writes an
 * image. They follow the order BeginEffect, BeginPass, Dispatch, EndEffect, PostDispatchReset, and
 * a dispatch outside a begun pass is expected to fail. The last test only prepares effects by name
 * and wants no report from them.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectFile.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{
using Vyx::Objects::AutoPtr;
using Vyx::Objects::Intern;

namespace
{
// Doubles every word of "data" and adds the group's x; the second pass
// writes the pixel's coordinates into "image".
const char kComputeEffect[] = R"(@effect ComputeTest
@parameter buffer data
@parameter int offset 0
@parameter texture image
@common
layout(std430) buffer data { uint words[]; };
uniform int offset;
@technique Main
@pass Double
@compute
layout(local_size_x = 4) in;
void main()
{
    uint i = gl_GlobalInvocationID.x;
    if (i < uint(words.length()))
        words[i] = words[i] * 2u + uint(offset);
}
@pass Image
@compute
layout(local_size_x = 1, local_size_y = 1) in;
layout(rgba8) uniform writeonly image2D image;
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    imageStore(image, p, vec4(float(p.x) / 255.0, float(p.y) / 255.0, 1.0, 1.0));
}
)";

// Makes a buffer of 32-bit words filled from values. The size is given in bytes, four for each
// word, so nine words make 36; it has to change together with the element type.
AStructuredBuffer* Words(const std::vector<uint32_t>& values)
{
    return static_cast<AStructuredBuffer*>(Sys::Caches()->Buffers().Acquire(
        nullptr, int(values.size()), values.size() * 4, values.data(), 0x110, 0, 4, true));
}

// Copies the words out of the buffer's own Data, not from the device. An expected result here
// therefore shows both that the shader wrote it and that it came back to the processor's side. The
// copy takes four bytes for each counted element.
std::vector<uint32_t> Read(const AStructuredBuffer& b)
{
    std::vector<uint32_t> out(size_t(b.Count()));
    std::memcpy(out.data(), b.Data(), out.size() * 4);
    return out;
}
} // namespace

// Needs no device: the text is only parsed. The two bad texts show that a compute stage cannot
// share a pass with a vertex stage and cannot appear twice in one pass.
TEST(EffectFileComputeTest, AComputePassHasItsStageAlone)
{
    EffectFile file;
    std::string error;
    ASSERT_TRUE(file.Parse(kComputeEffect, error)) << error;
    ASSERT_EQ(file.techniques[0].passes.size(), 2u);
    EXPECT_TRUE(file.techniques[0].passes[0].IsCompute());
    EXPECT_EQ(file.parameters[0].type, "buffer");
    EXPECT_FALSE(file.Parse("@technique T\n@pass P\n@compute\nvoid main(){}\n@vertex\nvoid main(){}\n", error));
    EXPECT_NE(error.find("compute stage beside other stages"), std::string::npos) << error;
    EXPECT_FALSE(file.Parse("@technique T\n@pass P\n@compute\n@compute\n", error));
}

TEST(RecordingComputeTest, DispatchesAreLoggedAndNeedAnEffect)
{
    AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    ARenderEffect* effect = device->Caches().Effects().Acquire(kComputeEffect, sizeof(kComputeEffect) - 1,
                                                               Intern(u"ComputeTest"), nullptr, 0);
    ASSERT_NE(effect, nullptr);
    // Tried before BeginEffect on purpose; the same device accepts a dispatch once a pass is
    // begun.
    EXPECT_FALSE(device->Dispatch(1, 1, 1)) << "no effect begun";
    AutoPtr<EffectInstance> instance = effect->NewInstance();
    ADrawContext dc(device.Get());
    // The result is the number of passes in the technique, here Double and Image.
    ASSERT_EQ(device->BeginEffect(dc, *instance), 2);
    ASSERT_TRUE(device->BeginPass(dc, *instance, 0));
    // Three different counts, so that a swapped order would show in the log line looked for below.
    EXPECT_TRUE(device->Dispatch(2, 17, 65));
    // A group count of zero is refused even inside a begun pass.
    EXPECT_FALSE(device->Dispatch(0, 1, 1));
    device->EndEffect();
    device->PostDispatchReset(0);
    const std::vector<std::string> log = device->Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Dispatch 2 17 65"), log.end());
    // The reset is logged as the last entry, after whatever ending the effect has logged.
    EXPECT_EQ(log.back(), "PostDispatchReset 0");
}

TEST_F(GLDeviceTest, ADispatchWritesItsStorageBufferAndTheBytesFollow)
{
    ARenderEffect* effect = Device().Caches().Effects().Acquire(kComputeEffect, sizeof(kComputeEffect) - 1,
                                                                Intern(u"ComputeTest"), nullptr, 0);
    ASSERT_NE(effect, nullptr);
    // Nine words, one more than two groups of four reach, so the last one shows where a dispatch
    // stops.
    AutoPtr<AStructuredBuffer> buffer = Words({1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_TRUE(buffer);
    AutoPtr<EffectInstance> instance = effect->NewInstance();
    ASSERT_TRUE(instance->Parameter(Intern(u"data")));
    instance->Parameter(Intern(u"data"))->AsCountedObject(buffer.Get());
    instance->SetInt(Intern(u"offset"), 1);
    ADrawContext dc(&Device());
    ASSERT_EQ(Device().BeginEffect(dc, *instance), 2);
    ASSERT_TRUE(Device().BeginPass(dc, *instance, 0));
    // Two groups of four: the ninth word is left as it was.
    ASSERT_TRUE(Device().Dispatch(2, 1, 1));
    // Eight invocations each make 2w + 1: 1 becomes 3 and 8 becomes 17, while the ninth word stays
    // 9.
    EXPECT_EQ(Read(*buffer), (std::vector<uint32_t>{3, 5, 7, 9, 11, 13, 15, 17, 9}));
    // A second dispatch starts from what the first wrote.
    ASSERT_TRUE(Device().Dispatch(3, 1, 1));
    // Three groups make twelve invocations for nine words; the shader's test against
    // words.length() keeps the last three from writing. The values build on the first result: 3
    // becomes 7, 17 becomes 35, and the ninth word, reached for the first time, goes from 9 to 19.
    EXPECT_EQ(Read(*buffer), (std::vector<uint32_t>{7, 11, 15, 19, 23, 27, 31, 35, 19}));
    Device().EndEffect();
    Device().PostDispatchReset(0);
    // Ending the effect also ends its pass, so a dispatch needs BeginEffect and BeginPass again.
    EXPECT_FALSE(Device().Dispatch(1, 1, 1)) << "no compute pass begun";
    // A change made on the processor goes up again at the next use.
    buffer->Data()[0] = 0;
    // Touch follows the write through Data, to mark the contents as changed before the next use.
    buffer->Touch();
    ASSERT_EQ(Device().BeginEffect(dc, *instance), 2);
    ASSERT_TRUE(Device().BeginPass(dc, *instance, 0));
    ASSERT_TRUE(Device().Dispatch(1, 1, 1));
    Device().EndEffect();
    Device().PostDispatchReset(0);
    // 2 x 0 + 1 = 1 shows that the new word was used; the device's former 7 would have given 15.
    EXPECT_EQ(Read(*buffer)[0], 1u);
}

TEST_F(GLDeviceTest, AComputePassWritesATargetThroughAnImage)
{
    ARenderEffect* effect = Device().Caches().Effects().Acquire(kComputeEffect, sizeof(kComputeEffect) - 1,
                                                                Intern(u"ComputeTest"), nullptr, 0);
    ASSERT_NE(effect, nullptr);
    ATarget* target = Device().Caches().Targets().AcquireTarget(8, 4, Vyx::Objects::EFORMAT_R8G8B8A8_UNORM);
    ASSERT_NE(target, nullptr);
    AutoPtr<EffectInstance> instance = effect->NewInstance();
    // The pass that writes the image does not touch these words, but the buffer is declared in the
    // common part that belongs to both passes, so one is bound all the same.
    AutoPtr<AStructuredBuffer> buffer = Words({0});
    instance->Parameter(Intern(u"data"))->AsCountedObject(buffer.Get());
    AutoPtr<TextureInstance> image = Vyx::Objects::MakeShared<TextureInstance>(target);
    instance->Parameter(Intern(u"image"))->AsTexture(image.Get());
    ADrawContext dc(&Device());
    ASSERT_EQ(Device().BeginEffect(dc, *instance), 2);
    // Index 1 selects the Image pass; Double is index 0.
    ASSERT_TRUE(Device().BeginPass(dc, *instance, 1));
    // The groups are 1 x 1 here, so 8 x 4 groups give one invocation for each texel of the 8 x 4
    // target.
    ASSERT_TRUE(Device().Dispatch(8, 4, 1));
    Device().EndEffect();
    Device().PostDispatchReset(0);
    // Image texel (x, y) is read back at row y (the device's rows and the image's agree).
    for (int y : {0, 3})
        for (int x : {0, 5})
        {
            uint8_t px[4] = {};
            ASSERT_TRUE(Device().ReadPixels(target, x, y, 1, 1, px, 4));
            // The shader stores p.x / 255 in an eight-bit channel, which reads back as the
            // coordinate itself: column 5 gives 5. Blue is stored as 1.0 and gives 255.
            EXPECT_EQ(px[0], x);
            EXPECT_EQ(px[2], 255);
        }
    // The target came from the cache as a plain pointer, so it is handed back by hand.
    Device().Caches().Targets().Release(target);
}

TEST_F(GLDeviceTest, TheVoxelAndBackgroundEffectsCompile)
{
    // Set up before the first effect is acquired, so that messages from loading are caught too and
    // can be added to a failure.
    ReportCapture reports;
    for (const char16_t* name : {u"VoxelClearEffect", u"VoxelDownSampleEffect", u"VoxelBufferToTextureEffect",
                                 u"FineCoarseDiffuseConeTracingEffect"})
    {
        ARenderEffect* effect = Device().Caches().Effects().Acquire(Intern(name));
        ASSERT_NE(effect, nullptr) << Vyx::OS::Utf16ToUtf8(name) << ": " << reports.Joined();
        std::string error;
        // Finding an effect is not enough: preparing it on the device is a step of its own, with
        // its own error text.
        EXPECT_TRUE(Device().PrepareEffect(*effect, error)) << Vyx::OS::Utf16ToUtf8(name) << ": " << error;
    }
    // These are techniques of one effect, so each is acquired by the effect's name together with
    // its own.
    for (const char* technique : {"Textured", "RenderSkySphere", "RenderSkyLatLong", "RenderSkyCube"})
    {
        ARenderEffect* effect = Device().Caches().Effects().Acquire(u"Backgrounds", technique, nullptr, 0);
        ASSERT_NE(effect, nullptr) << technique << ": " << reports.Joined();
        std::string error;
        EXPECT_TRUE(Device().PrepareEffect(*effect, error)) << technique << ": " << error;
    }
    // Stricter than the checks above: a message from an effect that did prepare fails the test as
    // well.
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace DeviceTests
