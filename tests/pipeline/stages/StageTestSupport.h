/*
 * Gives the stage tests a leaf stage and a parent stage whose parameter names each test chooses,
 * and a capture of the debug output. Initialize declares the names and has to run before
 * parameters are looked up or shared; with attach set on the outermost stage it also joins the
 * tree below it. The chosen names are all declared as ints, and the stage name as a string.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/stages/base/AParentStage.h"
#include "pipeline/stages/base/IStage.h"
#include "pipeline/stages/base/StageNames.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/os/DebugOutput.h"

namespace StageTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Devices::AParameter;
using Devices::AParameterSet;

// Interning gives the same pointer for the same text, so the result can serve as a key for
// parameters and agents.
inline Objects::UString* N(const wchar* text)
{
    return Objects::Intern(text);
}

// A leaf stage that declares the arguments and properties it is given, counts
// its runs and answers with a chosen result.
class LeafStage : public IStage
{
public:
    LeafStage(std::vector<const wchar*> arguments, std::vector<const wchar*> properties = {},
              const wchar* name = u"LeafStage")
        : mArgumentNames(std::move(arguments)), mPropertyNames(std::move(properties)), mName(name)
    {
    }
    int CurObjectCount() override { return 1; }
    bool RunInternal(double, void*, bool run) override
    {
        ++runs;
        lastRun = run;
        // Looks at the first argument only, and answers false when there is none. It has to be
        // read here, because Run clears the flags once this method returns.
        dirtyDuringRun = !Arguments().Count() ? false : Arguments()[0]->IsDirty();
        return result;
    }
    bool Initialize(bool attach) override
    {
        for (const wchar* a : mArgumentNames)
            Declare(Arguments(), N(a), AParameter::eInt);
        for (const wchar* p : mPropertyNames)
            Declare(Properties(), N(p), AParameter::eInt);
        // A null name leaves the property out altogether, which makes an unnamed stage.
        if (mName)
            Declare(Properties(), StageNames::StageName(), AParameter::eString)->AsString(mName);
        if (attach)
            Attach(nullptr, nullptr, nullptr, nullptr);
        return true;
    }
    bool result = true;
    int runs = 0;
    bool lastRun = false;
    bool dirtyDuringRun = false;

private:
    std::vector<const wchar*> mArgumentNames, mPropertyNames;
    const wchar* mName;
};

// A parent over given children, which can keep chosen argument names for one
// child.
class TestParent : public AParentStage
{
public:
    explicit TestParent(std::vector<IStage*> children, std::vector<const wchar*> own = {})
        : mChildrenToAdd(std::move(children)), mOwn(std::move(own))
    {
    }
    bool RunInternal(double time, void* data, bool run) override
    {
        // Runs the children in order and succeeds whatever they answer.
        for (int i = 0; i < Children()->Count(); ++i)
            RunChildStage(Children()->GetAt(i), time, data, run);
        return true;
    }
    // Does not initialize the children, so a test that wants their names shared has to initialize
    // them first.
    bool Initialize(bool attach) override
    {
        InitializeParameterSets();
        for (IStage* c : mChildrenToAdd)
            Children()->Add(c);
        for (const wchar* a : mOwn)
            Declare(Arguments(), N(a), AParameter::eInt);
        Declare(Properties(), StageNames::StageName(), AParameter::eString)->AsString(u"TestParent");
        // Attaching comes last, because sharing works on the children and names present at that
        // moment.
        if (attach)
            Attach(nullptr, nullptr, nullptr, nullptr);
        return true;
    }
    IStage* keepFor = nullptr;
    std::vector<const wchar*> kept;

protected:
    // Holds back the kept names for one child and for arguments only, so that child keeps its own
    // objects for them.
    void ExcludeFromChild(bool arguments, IStage* child, Objects::ListOfPUStrings& names) override
    {
        if (arguments && child == keepFor)
            for (const wchar* k : kept)
                names.Add(N(k));
    }

private:
    std::vector<IStage*> mChildrenToAdd;
    std::vector<const wchar*> mOwn;
};

// Collects what reaches the debug output while it lives.
struct DebugCapture
{
    std::vector<std::u16string> lines;
    OS::DebugSink previous;
    DebugCapture() { previous = OS::SetDebugSink(&Sink, this); }
    ~DebugCapture() { OS::SetDebugSink(nullptr, nullptr); }
    // Each text that arrives becomes one entry, so the number of entries is the number of writes.
    static void Sink(const wchar* text, void* context)
    {
        static_cast<DebugCapture*>(context)->lines.push_back(text);
    }
    std::u16string Joined() const
    {
        std::u16string all;
        for (const auto& l : lines)
            all += l;
        return all;
    }
};

inline std::string Narrow(const std::u16string& text)
{
    return OS::Utf16ToUtf8(text);
}
} // namespace StageTests
