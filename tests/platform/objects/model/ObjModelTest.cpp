/*
 * Checks that errors and warnings reach the installed report sink with their texts and number,
 * that warnings can be switched off, and that NextUID gives distinct ids to several threads. The
 * sink is shared state outside the tests, so whoever installs one puts the previous one back
 * afterwards. The fixture does this around each of its tests, and the test without a fixture does
 * it by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/objects/model/ErrorReport.h"
#include "platform/objects/model/ObjModel.h"

using namespace Vyx;
using namespace Vyx::Objects;

namespace
{
struct ReportLog
{
    std::vector<ErrorReport> reports;
    // Static, because the sink is a plain function pointer; the log to write to comes in as self.
    // The report is copied, so it can be examined after the call has ended.
    static void Sink(const ErrorReport& r, void* self)
    {
        static_cast<ReportLog*>(self)->reports.push_back(r);
    }
};

class Reports : public ::testing::Test
{
protected:
    void SetUp() override { mPrevious = ObjModel::SetReportSink(&ReportLog::Sink, &log); }
    void TearDown() override { ObjModel::SetReportSink(mPrevious, nullptr); }
    ReportLog log;

private:
    ObjModel::ReportSink mPrevious = nullptr;
};

} // namespace
TEST_F(Reports, ErrorsAndWarningsReachTheSink)
{
    ObjModel::Error(u"Dll version conflict!");
    // The arguments after the message land in the report: "ctx" becomes texts[0] and 7 becomes
    // number. Narrow text arrives as UTF-16.
    ObjModel::Error("bad scene fragment", "ctx", nullptr, nullptr, 7);
    ASSERT_EQ(log.reports.size(), 2u);
    EXPECT_FALSE(log.reports[0].isWarning);
    EXPECT_EQ(log.reports[0].message, u"Dll version conflict!");
    EXPECT_EQ(log.reports[1].message, u"bad scene fragment");
    EXPECT_EQ(log.reports[1].texts[0], u"ctx");
    EXPECT_EQ(log.reports[1].number, 7);

    ObjModel::Warning(u"Invalid scope for statistics.");
    ASSERT_EQ(log.reports.size(), 3u);
    EXPECT_TRUE(log.reports[2].isWarning);

    // With the log off, warnings are dropped; errors are not.
    bool previous = ObjModel::WarningLogEnabled(false);
    // The switch returns the state it replaces, so this shows that the log was on. Passing that
    // value back below restores it.
    EXPECT_TRUE(previous);
    ObjModel::Warning(u"dropped");
    ObjModel::Error(u"kept");
    EXPECT_FALSE(ObjModel::WarningLogEnabled(previous));
    // Three reports were there before, and only the error was added.
    ASSERT_EQ(log.reports.size(), 4u);
    EXPECT_EQ(log.reports[3].message, u"kept");

    EXPECT_TRUE(ObjModel::WarningDialogEnabled(false));
    EXPECT_FALSE(ObjModel::WarningDialogEnabled(true));

    ObjModel::Error(static_cast<const wchar*>(nullptr)); // a null text is reported as empty
    EXPECT_EQ(log.reports.size(), 5u);
}

namespace
{
// Reports only on its first call, which ends the recursion: the outer error makes the count 1, and
// the nested warning makes it 2.
void ReportingSink(const ErrorReport& r, void* count)
{
    // A sink that reports itself must not lock up the reporting.
    if (++*static_cast<int*>(count) == 1)
        ObjModel::Warning(u"from the sink", r.message.c_str());
}
} // namespace

TEST(ObjModel, ASinkMayReportItself)
{
    int count = 0;
    ObjModel::ReportSink previous = ObjModel::SetReportSink(&ReportingSink, &count);
    ObjModel::Error(u"outer");
    // The sink writes to a local variable, so it has to be taken out before the test returns.
    ObjModel::SetReportSink(previous, nullptr);
    EXPECT_EQ(count, 2);
}

TEST(ObjModel, NextUIDIsFreshAcrossThreads)
{
    std::vector<std::vector<unsigned>> ids(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Each thread appends only to its own vector, and the outer vector is sized
                // beforehand, so no lock is needed.
                for (int i = 0; i < 1000; ++i)
                    ids[t].push_back(ObjModel::NextUID());
            });
    for (auto& th : threads)
        th.join();
    std::vector<unsigned> all;
    for (auto& v : ids)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    // After sorting, equal ids would be neighbours, so this finds any repeat among the 4000.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_NE(all.front(), 0u);
}
