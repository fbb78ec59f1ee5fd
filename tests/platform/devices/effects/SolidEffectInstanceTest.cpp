/*
 * Checks that a solid effect instance works out its transparency and required vertex format from
 * its current values, and that a clone can change without touching its source. A recording device
 * stands behind the instance, so no pixels are read. The instance and the device are released by
 * hand before Sys::Shutdown, as their AutoPtrs would otherwise outlive the services.
 */
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/Vector.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(SolidEffectInstanceTest, TransparencyAndRequiredFormatFollowTheValues)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<SolidEffectInstance> s = Solid(*device, 1, 0, 0);
    ASSERT_NE(s, nullptr);
    ADrawContext dc(device);
    EXPECT_FALSE(s->IsTransparent(dc));
    const Vyx::vec4<float> halfAlpha{1, 1, 1, 0.5f};
    // The colour passed in has alpha 0.5, which is enough to make the result transparent although
    // the instance itself is still opaque.
    EXPECT_TRUE(s->IsTransparent(dc, &halfAlpha));
    s->Opacity(0.5f);
    EXPECT_TRUE(s->IsTransparent(dc));
    EXPECT_EQ(s->RequiredVertexFormat(), FormatCache::Acquire(eVFPosition));
    s->ColorSource(eColorSourceVertices);
    EXPECT_EQ(s->RequiredVertexFormat(), FormatCache::Acquire(eVFPosition | eVFColor));
    auto* clone = static_cast<SolidEffectInstance*>(
        static_cast<EffectInstance*>(dynamic_cast<EffectInstance*>(s->Clone())));
    clone->AddRef();
    clone->Opacity(1.0f);
    EXPECT_FLOAT_EQ(s->Opacity(), 0.5f);
    EXPECT_TRUE(clone->ValueEquals(*clone));
    EXPECT_FALSE(clone->ValueEquals(*s));
    clone->ReleaseRef();
    s = nullptr;
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
