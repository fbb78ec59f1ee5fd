/*
 * Gives tests a headless OpenGL device and the helpers to build geometry, draw it and check the
 * pixels that result. A typical test passes a mesh from MakeMesh or BoxMesh and an effect instance
 * from Solid to Draw, then reads back with At or Image and compares with IsColour. The device is a
 * static pointer shared by the tests of a suite, so SetUp resets targets and states and clears
 * before each test body runs.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <memory>
#include <string>
#include <vector>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DeviceQuery.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/states/StateSetter.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace DeviceTests
{
using namespace Vyx::Devices;

// Collects the reports of Sys::Error and Sys::Warning while it lives.
class ReportCapture
{
public:
    // The sink receives this object's address as its context, so the capture must stay at one
    // address while it is installed.
    ReportCapture() { mOld = Sys::SetReportSink(&Collect, this); }
    ~ReportCapture() { Sys::SetReportSink(mOld, nullptr); }
    std::vector<Vyx::Objects::ErrorReport> reports;
    std::string Joined() const
    {
        // Each message ends with a newline, so an empty result means that nothing was reported.
        std::string all;
        for (const Vyx::Objects::ErrorReport& r : reports)
            all += Vyx::OS::Utf16ToUtf8(r.message) + "\n";
        return all;
    }

private:
    static void Collect(const Vyx::Objects::ErrorReport& r, void* self)
    {
        static_cast<ReportCapture*>(self)->reports.push_back(r);
    }
    Sys::ReportSink mOld;
};

// Channels are ints from 0 to 255, not bytes, so tolerance arithmetic cannot wrap around.
struct Pixel
{
    int r, g, b, a;
};

// A solid-coloured mesh of positions in normalized device coordinates (the test
// draws with identity matrices unless it sets others).
inline IRenderGeom* MakeMesh(Vyx::Objects::EPrimitiveType type, const std::vector<float>& xyz,
                             const std::vector<uint32_t>& indices = {}, uint32_t formatBits = eVFPosition)
{
    // Three floats make one vertex and the division drops a remainder: 10 floats give 3 vertices.
    VertexBufferBuilder vb(FormatCache::Acquire(formatBits));
    vb.AddPositions(static_cast<int>(xyz.size() / 3), xyz.data());
    // Stays null when no indices are given, and the mesh is then built from the vertex buffer
    // alone.
    AIndexBuffer* ib = nullptr;
    if (!indices.empty())
    {
        IndexBufferBuilder ibb;
        ibb.AddIndices(static_cast<int>(indices.size()), indices.data(), 0);
        ib = ibb.ToIndexBuffer();
    }
    return new SimpleMesh(type, vb.ToVertexBuffer(), ib);
}

// A box of 12 triangles with corners lo and hi, in its own buffers.
inline IRenderGeom* BoxMesh(const Vyx::vec3<float>& lo, const Vyx::vec3<float>& hi)
{
    std::vector<float> xyz;
    // Bits 0, 1 and 2 of i choose hi or lo for x, y and z: corner 5 (binary 101) is hi.x, lo.y,
    // hi.z.
    for (int i = 0; i < 8; ++i)
    {
        xyz.push_back((i & 1) ? hi.x : lo.x);
        xyz.push_back((i & 2) ? hi.y : lo.y);
        xyz.push_back((i & 4) ? hi.z : lo.z);
    }
    // Two triangles per face, wound so that their right-hand normals point outward when lo is
    // below hi on each axis. The first six indices use corners 0 to 3, the face at lo.z.
    const std::vector<uint32_t> indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                           2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, xyz, indices);
}

inline SolidEffectInstance* Solid(AVirtualDevice& device, float r, float g, float b, float a = 1.0f)
{
    ARenderEffect* effect = device.Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_Solid"));
    if (!effect)
        return nullptr;
    auto* s = static_cast<SolidEffectInstance*>(
        effect->NewInstance()->GetInterface(SolidEffectInstance::InterfaceID()));
    s->Color({r, g, b});
    s->Opacity(a);
    return s;
}

// One OpenGL-core device per test process, made headless on the main thread.
class GLDeviceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Sys::Initialize();
        sDevice = VirtualDeviceGLCore::Create(64, 64);
        if (sDevice)
            sDevice->AddRef();
    }
    // The device goes before Sys shuts down, and its release balances the AddRef made in
    // SetUpTestSuite.
    static void TearDownTestSuite()
    {
        if (sDevice)
            sDevice->ReleaseRef();
        sDevice = nullptr;
        Sys::Shutdown();
    }
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so tests may use Device() without
        // a null check.
        ASSERT_NE(sDevice, nullptr) << "no headless OpenGL 4.5 core context";
        sDevice->BindTargets(0, nullptr, nullptr);
        sDevice->SetBlendState(ABlendState());
        sDevice->SetDepthStencilState(ADepthStencilState());
        sDevice->SetRasterizerState(ARasterizerState());
        // Opaque blue, so a pixel that no draw touched reads back as 0, 0, 255.
        const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        sDevice->Clear(eClearAll, clear, 1.0f, 0);
    }

    VirtualDeviceGLCore& Device() { return *sDevice; }

    // Pass a context to keep its settings, such as matrices, over several draws; otherwise each
    // call starts with a new one.
    void Draw(IRenderGeom* geometry, EffectInstance* instance, ADrawContext* context = nullptr)
    {
        ADrawContext local(sDevice);
        ADrawContext& dc = context ? *context : local;
        Vyx::Objects::AutoPtr<RenderItem> item = Vyx::Objects::MakeShared<RenderItem>(instance, geometry);
        item->Draw(dc);
        item = nullptr;
    }

    // Every byte of render target 0, row by row.
    std::vector<uint8_t> Image()
    {
        ATarget* target = sDevice->RenderTarget(0);
        // Four bytes per pixel without row padding, in the target's own channel order. In a target
        // 64 wide, pixel (3, 2) starts at byte (2 * 64 + 3) * 4 = 524.
        std::vector<uint8_t> pixels(static_cast<size_t>(target->Width()) * target->Height() * 4);
        EXPECT_TRUE(sDevice->ReadPixels(target, 0, 0, target->Width(), target->Height(), pixels.data(),
                                        static_cast<size_t>(target->Width()) * 4));
        return pixels;
    }

    Pixel At(int x, int y, ATarget* target = nullptr)
    {
        ATarget* t = target ? target : sDevice->RenderTarget(0);
        uint8_t bytes[4] = {0, 0, 0, 0};
        // A failed read marks the test as failed but does not stop it.
        EXPECT_TRUE(sDevice->ReadPixels(t, x, y, 1, 1, bytes, 4));
        // Format 52 holds B, G, R, A bytes; format 46 R, G, B, A.
        if (t->Format() == Vyx::Objects::EFORMAT_R8G8B8A8_UNORM)
            return {bytes[0], bytes[1], bytes[2], bytes[3]};
        // Every other format is taken as B, G, R, A, so the target must have one of these two
        // layouts.
        return {bytes[2], bytes[1], bytes[0], bytes[3]};
    }

    static VirtualDeviceGLCore* sDevice;
};

inline VirtualDeviceGLCore* GLDeviceTest::sDevice = nullptr;

// Alpha is not compared. With the default tolerance an expected 128 accepts 127 to 129, which
// absorbs rounding of values such as 0.5 * 255.
inline ::testing::AssertionResult IsColour(const Pixel& p, int r, int g, int b, int tolerance = 1)
{
    auto near = [&](int a, int e) { return a >= e - tolerance && a <= e + tolerance; };
    if (near(p.r, r) && near(p.g, g) && near(p.b, b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") expected ("
                                         << r << ", " << g << ", " << b << ")";
}

// The samples an occlusion query counted, once its result has arrived.
inline uint64_t Samples(ADeviceQuery& query)
{
    // Starts at all ones because 0 is a valid count. The loop gives up after 5000 tries with a
    // sleep of at least 1 ms after each, so about five seconds or more, and then returns n without
    // reporting a failure.
    uint64_t n = ~0ull;
    // Results arrive when the rasterizer has done the work; reading does not wait.
    for (int tries = 0; tries < 5000 && !query.GetData(&n, 8, true); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return n;
}

} // namespace DeviceTests
