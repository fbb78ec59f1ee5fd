#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "illumination/FragmentInputs.h"
#include "library/GFXToolkit.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/strings/StringBuilder.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/script/ScriptTestSupport.h"

namespace GIPostTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;
namespace In = FragmentInputs;

struct Rgba
{
    float r = 0, g = 0, b = 0, a = 0;
};

inline float Luma(const Rgba& c)
{
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// The OpenGL device with the library started; fragments of the fragment
// library read from their XML files through the script fragment reader and
// run by an interpreter, on images of known texels.
class GIPostFragmentsTest : public DeviceTests::GLDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        DeviceTests::GLDeviceTest::SetUpTestSuite();
        GFXToolkit::Initialize();
    }
    static void TearDownTestSuite()
    {
        GFXToolkit::Shutdown();
        DeviceTests::GLDeviceTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        DeviceTests::GLDeviceTest::SetUp();
        mContext = new Devices::ADrawContext(&Device());
        mInterpreter = std::make_unique<ScriptInterpreter>(mContext.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    }
    void TearDown() override
    {
        if (mInterpreter)
        {
            mInterpreter->ReleaseAll();
            mInterpreter.reset();
        }
        mFragments.clear();
        mContext = nullptr;
        for (Devices::ATarget* t : mTargets)
            t->Release();
        mTargets.clear();
        DeviceTests::GLDeviceTest::TearDown();
    }

    // The fragment `name` of the library's sources, read through the script
    // fragment reader; kept until the test ends.
    ScriptFragment* Load(const char* name)
    {
        const std::string path = std::string(VYX_DATA_DIR) + "/fragments/VyxFragmentsLibrary/" + name + ".xml";
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in.good()) << path;
        std::stringstream text;
        text << in.rdbuf();
        const std::string xml = text.str();
        AutoPtr<ScriptFragment> f = new ScriptFragment();
        Objects::StringBuilderA builder;
        builder.Append(xml.c_str(), int(xml.size()));
        EXPECT_TRUE(f->FromXML(builder)) << name << "\n" << mReports.Joined();
        EXPECT_EQ(f->Name(), Objects::Intern(OS::Utf8ToUtf16(name).c_str()));
        mFragments.push_back(f);
        return f.Get();
    }

    // A target from the device's cache, kept until the test ends.
    Devices::ATarget* Target(int w, int h, Objects::EFormat format)
    {
        Devices::ATarget* t = Device().Caches().Targets().AcquireTarget(w, h, format);
        EXPECT_NE(t, nullptr);
        if (t)
            mTargets.push_back(t);
        return t;
    }
    // A w x h image of four 32-bit floats per texel, texel (x, y) = colour(x, y).
    Devices::ATarget* FloatImage(int w, int h, const std::function<Rgba(int, int)>& colour)
    {
        Devices::ATarget* t = Target(w, h, Objects::EFORMAT_R32G32B32A32_FLOAT);
        if (!t)
            return nullptr;
        std::vector<float> texels(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const Rgba c = colour(x, y);
                float* p = &texels[(size_t(y) * size_t(w) + size_t(x)) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        EXPECT_TRUE(Device().WritePixels(t, texels.data(), size_t(w) * 16));
        return t;
    }
    Rgba Read(Devices::ATarget* t, int x, int y)
    {
        Rgba c;
        if (t->Format() == Objects::EFORMAT_R32G32B32A32_FLOAT)
        {
            float v[4] = {};
            EXPECT_TRUE(Device().ReadPixels(t, x, y, 1, 1, v, sizeof(v)));
            c = {v[0], v[1], v[2], v[3]};
        }
        else
        {
            const DeviceTests::Pixel p = At(x, y, t);
            c = {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f};
        }
        return c;
    }

    // A 4-sample copy of `image` (same size and format), drawn by the tone
    // mapping fragment set inactive.
    Devices::ATarget* Multisampled(Devices::ATarget* image)
    {
        Devices::ATarget* t = Device().Caches().Targets().AcquireTarget(image->Width(), image->Height(),
                                                                          image->Format(), 4);
        EXPECT_NE(t, nullptr);
        if (!t)
            return nullptr;
        mTargets.push_back(t);
        EXPECT_GT(t->SampleCount(), 1);
        ScriptFragment* copy = Load("VE_PhotographicToneMapping");
        In::Bool(copy, u"active", false);
        In::Target(copy, u"input", image);
        In::Target(copy, u"final", t);
        Render(copy);
        return t;
    }

    // Runs the fragment in a frame of its own; true when it succeeded.
    bool Render(ScriptFragment* f)
    {
        mInterpreter->BeginFrame();
        const bool ok = mInterpreter->RenderFragment(f);
        EXPECT_TRUE(ok) << ScriptTests::Utf8(mInterpreter->LastError().Message()) << " at "
                        << ScriptTests::Utf8(mInterpreter->LastError().Location()) << "\n"
                        << mReports.Joined();
        mInterpreter->EndFrame();
        return ok;
    }

    ScriptTests::Reports mReports;
    AutoPtr<Devices::ADrawContext> mContext;
    std::unique_ptr<ScriptInterpreter> mInterpreter;
    std::vector<AutoPtr<ScriptFragment>> mFragments;
    std::vector<Devices::ATarget*> mTargets;
};
} // namespace GIPostTests
