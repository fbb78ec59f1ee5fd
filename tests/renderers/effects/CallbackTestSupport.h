/*
 * Gives tests of script callbacks a live interpreter to run against. SetUp builds a device, a draw
 * context with a graphic scheme, and an interpreter with one fragment pushed as current. A test
 * declares the variables its callback will look up through Local and Input, then passes their
 * names to Run. These helpers use the members that SetUp fills, so they work only between SetUp
 * and TearDown. A separate helper gathers the messages reported while it lives.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/GFXToolkit.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/plugins/AScriptCallback.h"

namespace RendererTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Devices::AParameter;

inline Objects::UString* U(const char16_t* text)
{
    return Objects::Intern(text);
}

// The warnings and errors of Sys while it lives.
class SysReports
{
public:
    SysReports() { mOld = Devices::Sys::SetReportSink(&Collect, this); }
    ~SysReports() { Devices::Sys::SetReportSink(mOld, nullptr); }
    std::vector<std::string> messages;
    // Compares whole messages, so a text that is only part of a report does not match.
    bool Has(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m == text)
                return true;
        return false;
    }

private:
    static void Collect(const Objects::ErrorReport& r, void* self)
    {
        // The sink is a static function, so the object comes back through the pointer registered
        // with it.
        static_cast<SysReports*>(self)->messages.push_back(OS::Utf16ToUtf8(r.message));
    }
    Devices::Sys::ReportSink mOld;
};

// A running script fragment on a recording device, with a graphic scheme:
// callbacks run against its locals and its "@" inputs.
class CallbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GFXToolkit::Initialize());
        if (useGL)
        {
            gl = Devices::VirtualDeviceGLCore::Create(64, 64);
            ASSERT_NE(gl, nullptr) << "no headless OpenGL 4.5 core context";
            device = gl;
        }
        else
            device = recording = new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64);
        device->AddRef();
        context = new Devices::ADrawContext(device);
        context->AddRef();
        scheme = Objects::MakeShared<Devices::GraphicScheme>();
        context->GlobalGraphicScheme(scheme.Get());
        interpreter = new ScriptInterpreter(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
        script = new ScriptFragment();
        script->Name(U(u"CallbackScript"));
        script->FragmentType(ScriptFragment::kScriptFragmentType);
        interpreter->PushCurrentFragment(script.Get());
    }
    void TearDown() override
    {
        // A fatal assertion in SetUp returns before the interpreter is made, so a null interpreter
        // means there is no fragment to pop and no context to release.
        if (!interpreter)
        {
            GFXToolkit::Shutdown();
            return;
        }
        // Taken down in reverse order of SetUp, the context before the device it was made on. The
        // smart pointers are cleared by hand because the members' own destructors would run only
        // after Shutdown.
        interpreter->PopCurrentFragment();
        delete interpreter;
        script = nullptr;
        scheme = nullptr;
        context->ReleaseRef();
        device->ReleaseRef();
        GFXToolkit::Shutdown();
    }

    // A local variable of the running fragment.
    AParameter* Local(const char16_t* name, int type)
    {
        AParameter* p = interpreter->AddNewParam(U(name), AParameter::EType(type), true);
        EXPECT_NE(p, nullptr) << OS::Utf16ToUtf8(name);
        return p;
    }
    // An input of the running fragment, found as "@name".
    AParameter* Input(const char16_t* name, int type, int arraySize = 0)
    {
        Objects::AutoPtr<Devices::InParameter> in =
            new Devices::InParameter(script.Get(), U(name), type, arraySize);
        script->Inputs().Add(in.Get());
        // Looking the input up again by its "@" name gives the test the parameter that a callback
        // finds under that name.
        std::u16string at = u"@";
        at += name;
        AParameter* found = interpreter->FindParam(U(at.c_str()));
        EXPECT_NE(found, nullptr) << OS::Utf16ToUtf8(name);
        return found;
    }
    bool Run(AScriptCallback& callback, const char16_t* a0, const char16_t* a1 = nullptr,
             const char16_t* a2 = nullptr)
    {
        // A null pointer stays null while u"" goes through U, so a callback can tell an operand
        // left out from an empty one.
        return callback.Execute(interpreter, a0 ? U(a0) : nullptr, a1 ? U(a1) : nullptr, a2 ? U(a2) : nullptr);
    }

    // Set by a test class's constructor: the OpenGL-core device instead of the recording one.
    bool useGL = false;
    Devices::AVirtualDevice* device = nullptr;
    Devices::RecordingDevice* recording = nullptr;
    Devices::VirtualDeviceGLCore* gl = nullptr;
    Devices::ADrawContext* context = nullptr;
    Objects::AutoPtr<Devices::GraphicScheme> scheme;
    ScriptInterpreter* interpreter = nullptr;
    Objects::AutoPtr<ScriptFragment> script;
};
} // namespace RendererTests
