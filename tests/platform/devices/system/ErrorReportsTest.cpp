#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/devices/system/Sys.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/os/DebugOutput.h"

namespace
{
using Vyx::Devices::Sys;
using Vyx::Objects::ErrorReport;
using Vyx::Objects::ObjModel;

void Collect(const ErrorReport& r, void* log)
{
    static_cast<std::vector<ErrorReport>*>(log)->push_back(r);
}

void CollectLine(const Vyx::wchar* text, void* lines)
{
    static_cast<std::u16string*>(lines)->append(text);
}

// Sets or clears VYX_DEBUG_OUTPUT while it lives and restores what was there.
class DebugOutputSwitch
{
public:
    explicit DebugOutputSwitch(bool on)
    {
        if (const char* v = std::getenv("VYX_DEBUG_OUTPUT"))
            mOld = v, mHad = true;
        if (on)
            setenv("VYX_DEBUG_OUTPUT", "1", 1);
        else
            unsetenv("VYX_DEBUG_OUTPUT");
    }
    ~DebugOutputSwitch()
    {
        if (mHad)
            setenv("VYX_DEBUG_OUTPUT", mOld.c_str(), 1);
        else
            unsetenv("VYX_DEBUG_OUTPUT");
    }

private:
    std::string mOld;
    bool mHad = false;
};
} // namespace

// Both services hand their sinks the same record: Sys its context text as the
// first further text, ObjModel its three texts and its number.
TEST(ErrorReports, BothServicesHandTheirSinksOneRecord)
{
    std::vector<ErrorReport> sys, objects;
    Sys::ReportSink oldSys = Sys::SetReportSink(&Collect, &sys);
    ObjModel::ReportSink oldObjects = ObjModel::SetReportSink(&Collect, &objects);
    Sys::Error("Invalid Alignment Type");
    Sys::Warning(u"Could not find specified image file.", u"a.png");
    ObjModel::Error("The resource file is not found.", "a.vyxfx", nullptr, "third", 5);
    Sys::SetReportSink(oldSys, nullptr);
    ObjModel::SetReportSink(oldObjects, nullptr);

    ASSERT_EQ(sys.size(), 2u);
    EXPECT_FALSE(sys[0].isWarning);
    EXPECT_EQ(sys[0].message, u"Invalid Alignment Type");
    EXPECT_EQ(sys[0].texts[0], u"");
    EXPECT_TRUE(sys[1].isWarning);
    EXPECT_EQ(sys[1].message, u"Could not find specified image file.");
    EXPECT_EQ(sys[1].texts[0], u"a.png");
    EXPECT_EQ(sys[1].texts[1], u"");
    EXPECT_EQ(sys[1].number, 0);

    ASSERT_EQ(objects.size(), 1u);
    EXPECT_FALSE(objects[0].isWarning);
    EXPECT_EQ(objects[0].message, u"The resource file is not found.");
    EXPECT_EQ(objects[0].texts[0], u"a.vyxfx");
    EXPECT_EQ(objects[0].texts[1], u"");
    EXPECT_EQ(objects[0].texts[2], u"third");
    EXPECT_EQ(objects[0].number, 5);
}

// Each service keeps its own debug output: Sys writes to stderr only when no
// sink is set and VYX_DEBUG_OUTPUT is; ObjModel writes every report to the
// debug output, sink or not.
TEST(ErrorReports, EachServiceKeepsItsDebugOutput)
{
    {
        DebugOutputSwitch on(true);
        testing::internal::CaptureStderr();
        Sys::Warning("Could not find specified image file.", "a.png");
        Sys::Error(u"Invalid Alignment Type");
        std::vector<ErrorReport> sunk;
        Sys::ReportSink old = Sys::SetReportSink(&Collect, &sunk);
        Sys::Error("goes to the sink only");
        Sys::SetReportSink(old, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Warning: Could not find specified image file. | a.png\nError: Invalid Alignment Type\n");
        EXPECT_EQ(sunk.size(), 1u);
    }
    {
        DebugOutputSwitch off(false);
        testing::internal::CaptureStderr();
        Sys::Error("nowhere without VYX_DEBUG_OUTPUT");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    std::u16string lines;
    Vyx::OS::DebugSink oldDebug = Vyx::OS::SetDebugSink(&CollectLine, &lines);
    std::vector<ErrorReport> sunk;
    ObjModel::ReportSink old = ObjModel::SetReportSink(&Collect, &sunk);
    ObjModel::Error("bad scene fragment", "ctx", nullptr, "more", 7);
    ObjModel::Warning(u"Invalid scope for statistics.");
    ObjModel::SetReportSink(old, nullptr);
    Vyx::OS::SetDebugSink(oldDebug, nullptr);
    EXPECT_EQ(lines, u"Error: bad scene fragment ctx more (7)\nWarning: Invalid scope for statistics.\n");
    EXPECT_EQ(sunk.size(), 2u);
}
