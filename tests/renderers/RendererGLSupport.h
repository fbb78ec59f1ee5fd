/*
 * Gives renderer tests a real OpenGL device and the means to look at what was drawn. The fixture
 * creates one 64 x 64 device for the suite and puts its targets and states back to defaults before
 * each test. Colours go in through Fill, come back through Texels, are picked out by At and
 * compared by Near. The target helpers use the static device, so they work only between suite
 * set-up and tear-down.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "library/GFXToolkit.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/model/AutoPtr.h"

namespace RendererGLTests
{
using namespace Vyx;

// One OpenGL-core device for the tests of a suite, made headless on the main
// thread with the library started.
class RendererGLTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Graphics::GFXToolkit::Initialize();
        sDevice = Devices::VirtualDeviceGLCore::Create(64, 64);
        if (sDevice)
            sDevice->AddRef();
    }
    static void TearDownTestSuite()
    {
        // The reference is dropped while the library is still running, and no released address
        // stays in the static pointer.
        if (sDevice)
            sDevice->ReleaseRef();
        sDevice = nullptr;
        Graphics::GFXToolkit::Shutdown();
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so bodies can use the
        // device without checking it.
        ASSERT_NE(sDevice, nullptr) << "no headless OpenGL 4.5 core context";
        sDevice->BindTargets(0, nullptr, nullptr);
        sDevice->SetBlendState(Devices::ABlendState());
        sDevice->SetDepthStencilState(Devices::ADepthStencilState());
        sDevice->SetRasterizerState(Devices::ARasterizerState());
    }

    // A target of four floats per texel filled with one colour.
    static Objects::AutoPtr<Devices::ATarget> FloatTarget(int width, int height, const float rgba[4])
    {
        Objects::AutoPtr<Devices::ATarget> t =
            new Devices::ATarget(sDevice, width, height, Objects::EFORMAT_R32G32B32A32_FLOAT);
        Fill(t.Get(), rgba);
        return t;
    }
    static void Fill(Devices::ATarget* target, const float rgba[4])
    {
        // Clearing needs the target bound, so slot 0 and the depth-stencil target are saved here
        // and bound again afterwards.
        Devices::ATarget* saved = sDevice->BoundTarget(0);
        Devices::ATarget* depth = sDevice->BoundDepthStencil();
        Devices::ATarget* only[1] = {target};
        sDevice->BindTargets(1, only, nullptr);
        sDevice->Clear(Devices::eClearColor, rgba, 1.0f, 0);
        Devices::ATarget* back[1] = {saved};
        sDevice->BindTargets(1, back, depth);
    }
    // Every texel of a float target, four floats each, rows top first.
    static std::vector<float> Texels(Devices::ATarget* target)
    {
        std::vector<float> out(static_cast<size_t>(target->Width()) * target->Height() * 4);
        EXPECT_TRUE(sDevice->ReadPixels(target, 0, 0, target->Width(), target->Height(), out.data(),
                                        static_cast<size_t>(target->Width()) * 16));
        return out;
    }
    static const float* At(const std::vector<float>& texels, const Devices::ATarget* target, int x, int y)
    {
        // Rows are packed: in a 16-wide target (3, 2) is texel 35, float 140. The pointer is valid
        // only as long as the vector lives.
        return &texels[(static_cast<size_t>(y) * target->Width() + x) * 4];
    }

    static Devices::VirtualDeviceGLCore* sDevice;
};

inline Devices::VirtualDeviceGLCore* RendererGLTest::sDevice = nullptr;

inline ::testing::AssertionResult Near(const float* got, const float* want, float tolerance)
{
    // The negated comparison makes a NaN channel fail as well. The bound is inclusive, so a
    // tolerance of 0 still accepts equal values.
    for (int i = 0; i < 4; ++i)
        if (!(std::abs(got[i] - want[i]) <= tolerance))
            return ::testing::AssertionFailure() << "texel (" << got[0] << ", " << got[1] << ", " << got[2] << ", "
                                                 << got[3] << ") expected (" << want[0] << ", " << want[1] << ", "
                                                 << want[2] << ", " << want[3] << ")";
    return ::testing::AssertionSuccess();
}
} // namespace RendererGLTests
