/*
 * Checks how two reporting services, Sys and ObjModel, deliver errors and warnings: as a record to
 * an installed sink, or else as lines of text for a debug sink or stderr. Sinks and environment
 * variables belong to the whole process, so the tests put them back, the sinks from the function
 * the setter returned and the variables through a scoped object. The last two tests point the data
 * folder variable at an empty or absent folder and count the reports this causes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/DebugOutput.h"

namespace
{
using Vyx::Devices::Sys;
using Vyx::Objects::ErrorReport;
using Vyx::Objects::ObjModel;

// The second argument is the pointer that was given to SetReportSink with this function. The
// record is copied, so it can be read after the reporting call has returned.
void Collect(const ErrorReport& r, void* log)
{
    static_cast<std::vector<ErrorReport>*>(log)->push_back(r);
}

// Adds no separator of its own: the line ends must come from the sender, and it makes no
// difference whether a line arrives whole or in pieces.
void CollectLine(const Vyx::wchar* text, void* lines)
{
    static_cast<std::u16string*>(lines)->append(text);
}

// Sets (null: unsets) an environment variable while it lives and restores
// what was there.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : mName(name)
    {
        // The old text is copied before the change, since the pointer from getenv may not survive
        // a call to setenv.
        if (const char* v = std::getenv(name))
            mOld = v, mHad = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Objects for the same variable must end in the reverse order of their making, as locals do,
    // or an older value would be put back last.
    ~ScopedEnvironment()
    {
        if (mHad)
            setenv(mName.c_str(), mOld.c_str(), 1);
        else
            unsetenv(mName.c_str());
    }

private:
    std::string mName, mOld;
    // Tells a variable that was set to an empty text from one that was not set at all: the first
    // is set to empty again, the second is unset.
    bool mHad = false;
};

struct DebugOutputSwitch : ScopedEnvironment
{
    explicit DebugOutputSwitch(const char* value) : ScopedEnvironment("VYX_DEBUG_OUTPUT", value) {}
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
    // The message was given as narrow text and arrives as UTF-16, the form in which the record
    // holds its texts.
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
    // A null text keeps its place as an empty string, so "third" stays at index 2 and does not
    // move up.
    EXPECT_EQ(objects[0].texts[1], u"");
    EXPECT_EQ(objects[0].texts[2], u"third");
    EXPECT_EQ(objects[0].number, 5);
}

// With no sink, each service writes one line per report to stderr unless
// VYX_DEBUG_OUTPUT is "0"; a sink takes the report in place of the line, and
// an installed debug sink takes the lines in place of stderr.
TEST(ErrorReports, WithoutASinkEachReportIsOneLineOnStderr)
{
    // Makes two reports through each service, in a fixed order and with both narrow and wide
    // texts, so the expected lines below serve each route.
    auto reportBoth = [] {
        Sys::Warning("Could not find specified image file.", "a.png");
        Sys::Error(u"Invalid Alignment Type");
        ObjModel::Error("bad scene fragment", "ctx", nullptr, "more", 7);
        ObjModel::Warning(u"Invalid scope for statistics.");
    };
    // Sys sets its context off with a bar. ObjModel joins its texts with spaces, leaves the null
    // one out and puts the number in parentheses; the last report gives no number and its line
    // shows none.
    const std::string lines = "Warning: Could not find specified image file. | a.png\n"
                              "Error: Invalid Alignment Type\n"
                              "Error: bad scene fragment ctx more (7)\n"
                              "Warning: Invalid scope for statistics.\n";
    struct Case
    {
        const char* value; // VYX_DEBUG_OUTPUT, null for unset
        bool written;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"1", true}, Case{"0", false}})
    {
        SCOPED_TRACE(c.value ? c.value : "unset");
        // Made inside the loop so that each value is undone before the next row. The null row
        // removes the variable even if the caller's environment sets it.
        DebugOutputSwitch env(c.value);
        testing::internal::CaptureStderr();
        reportBoth();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written ? lines : "");
    }

    // With the variable unset, lines were written to stderr above, so the silence checked from
    // here on is due to the sinks.
    DebugOutputSwitch env(nullptr);
    std::vector<ErrorReport> sys, objects;
    Sys::ReportSink oldSys = Sys::SetReportSink(&Collect, &sys);
    ObjModel::ReportSink oldObjects = ObjModel::SetReportSink(&Collect, &objects);
    testing::internal::CaptureStderr();
    reportBoth();
    const std::string written = testing::internal::GetCapturedStderr();
    Sys::SetReportSink(oldSys, nullptr);
    ObjModel::SetReportSink(oldObjects, nullptr);
    EXPECT_EQ(written, "") << "the sinks take the reports instead";
    EXPECT_EQ(sys.size(), 2u);
    EXPECT_EQ(objects.size(), 2u);

    std::u16string debugLines;
    Vyx::OS::DebugSink oldDebug = Vyx::OS::SetDebugSink(&CollectLine, &debugLines);
    testing::internal::CaptureStderr();
    // The report sinks have been put back by now, so the reports become lines again and reach the
    // debug sink.
    reportBoth();
    const std::string none = testing::internal::GetCapturedStderr();
    Vyx::OS::SetDebugSink(oldDebug, nullptr);
    EXPECT_EQ(none, "");
    EXPECT_EQ(Vyx::OS::Utf16ToUtf8(debugLines), lines);
}

// The system caches and a device's read the same effect files: a missing
// "Stock_Solid" fails for both, and is reported once.
TEST(ErrorReports, AMissingStockEffectIsReportedOnce)
{
    const std::filesystem::path empty = std::filesystem::path(VYX_TEST_OUTPUT_DIR) / "no-effects";
    std::filesystem::create_directories(empty);
    // Must be set before Sys::Initialize, because start-up already looks for the stock effect in
    // this folder.
    ScopedEnvironment data("VYX_DATA_DIR", empty.string().c_str());
    std::vector<ErrorReport> reports;
    Sys::ReportSink old = Sys::SetReportSink(&Collect, &reports);
    ASSERT_TRUE(Sys::Initialize());
    auto* device = new Vyx::Devices::RecordingDevice();
    device->AddRef();
    // The system caches have failed to find the effect at start-up, and the device's own cache now
    // fails twice more. The three failures must leave a single report.
    EXPECT_EQ(device->Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_Solid")), nullptr);
    EXPECT_EQ(device->Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_Solid")), nullptr);
    // Gives up the reference taken above while Sys is still running.
    device->ReleaseRef();
    Sys::Shutdown();
    Sys::SetReportSink(old, nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].isWarning);
    EXPECT_NE(reports[0].message.find(u"Stock_Solid"), std::u16string::npos);
}

// A data folder that does not exist is said at start-up, with the folder.
TEST(ErrorReports, AMissingDataFolderIsReportedAtStartUp)
{
    // This folder is not created here. It is kept as text because the report must name it in
    // exactly this spelling.
    const std::string missing = std::string(VYX_TEST_OUTPUT_DIR) + "/no-such-folder";
    ScopedEnvironment data("VYX_DATA_DIR", missing.c_str());
    std::vector<ErrorReport> reports;
    Sys::ReportSink old = Sys::SetReportSink(&Collect, &reports);
    ASSERT_TRUE(Sys::Initialize());
    Sys::Shutdown();
    Sys::SetReportSink(old, nullptr);
    // The order counts as well: the warning about the folder comes first, and the checks below
    // read it at index 0.
    ASSERT_EQ(reports.size(), 2u) << "the folder, then the stock effect it lacks";
    EXPECT_TRUE(reports[0].isWarning);
    EXPECT_EQ(reports[0].message, u"The data folder does not exist.");
    EXPECT_EQ(Vyx::OS::Utf16ToUtf8(reports[0].texts[0]), missing);
}
