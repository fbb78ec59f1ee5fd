/*
 * Gives the script tests their common ground: text conversion, a collector for reports, an
 * interpreter with its protected readers opened, and a fixture that runs on a recording device.
 * The fixture starts the library once for the suite and builds device, context and interpreter
 * anew for each test. Tests create fragments through it, run them on the interpreter and look at
 * the device's log. Its members are raw pointers, so references are taken and released by hand,
 * and the order of release matters.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/GFXToolkit.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace ScriptTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Vyx::Devices::AParameter;

// A null text gives an empty string here and in the UString overload, so a missing error message
// can be streamed without a check.
inline std::string Utf8(const wchar* text)
{
    return text ? OS::Utf16ToUtf8(text) : std::string();
}
inline std::string Utf8(const Objects::UString* text)
{
    return text ? OS::Utf16ToUtf8(text->Text()) : std::string();
}
inline std::string Utf8(const Objects::KString& text)
{
    return OS::Utf16ToUtf8(text.TextData());
}
// Interning gives equal texts the same UString, which is why tests can compare names by pointer.
inline Objects::UString* U(const wchar* text)
{
    return Objects::Intern(text);
}

// The reports of Sys and ObjModel while it lives.
class Reports
{
public:
    // Both sinks receive the address of this object, so it has to stay in place while it is
    // registered. SetReportSink returns the sink that was set before, which is kept for the
    // destructor.
    Reports()
    {
        mSys = Devices::Sys::SetReportSink(&Collect, this);
        mObj = Objects::ObjModel::SetReportSink(&Collect, this);
    }
    ~Reports()
    {
        // Putting the earlier sinks back keeps later reports from being written into a destroyed
        // object.
        Devices::Sys::SetReportSink(mSys, nullptr);
        Objects::ObjModel::SetReportSink(mObj, nullptr);
    }
    std::vector<std::string> messages;
    int errors = 0; // the reports that are errors, not warnings
    // Finds the text anywhere within a single message, not across two of them.
    bool Has(const std::string& text) const
    {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }
    std::string Joined() const
    {
        std::string all;
        for (const std::string& m : messages)
            all += m + "\n";
        return all;
    }

private:
    // It is static because the sink is a plain function with a data pointer; self carries the
    // object back in.
    static void Collect(const Objects::ErrorReport& r, void* self)
    {
        std::string text = OS::Utf16ToUtf8(r.message);
        // The report's texts follow the message, each after a space, and empty ones are left out
        // so that no double spaces appear.
        for (const std::u16string& t : r.texts)
            if (!t.empty())
                text += " " + OS::Utf16ToUtf8(t);
        static_cast<Reports*>(self)->messages.push_back(text);
        static_cast<Reports*>(self)->errors += r.isWarning ? 0 : 1;
    }
    Devices::Sys::ReportSink mSys;
    Objects::ObjModel::ReportSink mObj;
};

// An interpreter that lets tests reach its protected readers.
class TestInterpreter : public ScriptInterpreter
{
public:
    using ScriptInterpreter::ActivateTargets;
    using ScriptInterpreter::GetBoolFromParameter;
    using ScriptInterpreter::GetFloat3FromParameter;
    using ScriptInterpreter::GetFloat4FromParameter;
    using ScriptInterpreter::GetInt3FromParameter;
    using ScriptInterpreter::GetIntFromParameter;
    using ScriptInterpreter::GetStringFromParameter;
    using ScriptInterpreter::GetUCharFromParameter;
    using ScriptInterpreter::GetUIntFromParameter;
    using ScriptInterpreter::Locals;
    using ScriptInterpreter::ScriptInterpreter;
};

// The library started, a recording device of 1024 x 768 with a draw context,
// and an interpreter on it.
class ScriptTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Graphics::GFXToolkit::Initialize(); }
    static void TearDownTestSuite() { Graphics::GFXToolkit::Shutdown(); }

    void SetUp() override
    {
        device = new Devices::RecordingDevice(u"RecordingDevice", false, 1024, 768);
        // The members are raw pointers, so the fixture takes a reference of its own on the device
        // and the context, matched by ReleaseRef in TearDown.
        device->AddRef();
        context = new Devices::ADrawContext(device);
        context->AddRef();
        interpreter = new TestInterpreter(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
    }
    void TearDown() override
    {
        // Release runs against the order of creation: the interpreter uses the context and the
        // context the device, so the users go first. The interpreter is deleted directly, as it
        // was made without a reference.
        delete interpreter;
        for (ScriptFragment* f : fragments)
            f->ReleaseRef();
        context->ReleaseRef();
        device->ReleaseRef();
    }

    // A script fragment of type 16 named `name`, kept until the test ends.
    ScriptFragment* Script(const wchar* name = u"TestScript")
    {
        auto* f = new ScriptFragment();
        // This reference belongs to the fixture and is released in TearDown, so a test must not
        // release the returned fragment.
        f->AddRef();
        f->Name(U(name));
        f->FragmentType(ScriptFragment::kScriptFragmentType);
        fragments.push_back(f);
        return f;
    }

    // Lines of the device's log that begin with `prefix`.
    std::vector<std::string> Logged(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        for (const std::string& l : device->Log())
            if (l.rfind(prefix, 0) == 0)
                lines.push_back(l);
        return lines;
    }

    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* context = nullptr;
    TestInterpreter* interpreter = nullptr;
    std::vector<ScriptFragment*> fragments;
};
} // namespace ScriptTests
