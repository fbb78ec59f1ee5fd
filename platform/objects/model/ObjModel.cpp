#include "platform/objects/model/ObjModel.h"

#include <atomic>
#include <mutex>

#include "platform/os/DebugOutput.h"

namespace Vyx::Objects
{
bool ObjModel::mAggressivelyFreeTargets = false;
bool ObjModel::mDumpFragmentTargets = false;
bool ObjModel::mDumpFTrescale = false;
bool ObjModel::mFrontIsCCW = true;

namespace
{
std::atomic<bool> gWarningLog{true};
std::atomic<bool> gWarningDialog{true};
std::atomic<unsigned int> gNextUID{0};

std::recursive_mutex& SinkMutex()
{
    // Recursive: a sink may report or write debug output itself.
    static std::recursive_mutex* const m = new std::recursive_mutex; // never destroyed
    return *m;
}
ObjModel::ReportSink gSink = nullptr;
void* gSinkContext = nullptr;

std::u16string Text(const wchar* s)
{
    return s ? std::u16string(s) : std::u16string();
}
std::u16string Text(const char* s)
{
    return s ? OS::Utf8ToUtf16(s) : std::u16string();
}

void Deliver(ErrorReport& report)
{
    // One line per report, for the report output when no sink is set.
    std::u16string line = report.isWarning ? u"Warning: " : u"Error: ";
    line += report.message;
    for (const std::u16string& t : report.texts)
        if (!t.empty())
        {
            line += u" ";
            line += t;
        }
    if (report.number != 0)
        line += OS::FormatW(u" (%d)", report.number);
    line += u"\n";

    // The sink, when set, takes the report in place of the report line.
    {
        std::lock_guard<std::recursive_mutex> lock(SinkMutex());
        if (gSink)
        {
            gSink(report, gSinkContext);
            return;
        }
    }
    OS::WriteReportLine(line.c_str());
}

template <class C>
void Report(bool warning, const C* message, const C* text2, const C* text3, const C* text4, int number)
{
    if (warning && !gWarningLog.load())
        return;
    try
    {
        ErrorReport report;
        report.isWarning = warning;
        report.message = Text(message);
        report.texts = {Text(text2), Text(text3), Text(text4)};
        report.number = number;
        Deliver(report);
    }
    catch (...)
    {
        // Out of memory while building the report: the report is dropped,
        // since reporting that would need memory too. Reporting never fails
        // its caller and holds nothing of the caller's.
    }
}
} // namespace

void ObjModel::Error(const wchar* message, const wchar* text2, const wchar* text3, const wchar* text4,
                     int number)
{
    Report(false, message, text2, text3, text4, number);
}

void ObjModel::Error(const char* message, const char* text2, const char* text3, const char* text4, int number)
{
    Report(false, message, text2, text3, text4, number);
}

void ObjModel::Warning(const wchar* message, const wchar* text2, const wchar* text3, const wchar* text4,
                       int number)
{
    Report(true, message, text2, text3, text4, number);
}

void ObjModel::Warning(const char* message, const char* text2, const char* text3, const char* text4,
                       int number)
{
    Report(true, message, text2, text3, text4, number);
}

bool ObjModel::WarningLogEnabled(bool enabled)
{
    return gWarningLog.exchange(enabled);
}

bool ObjModel::WarningDialogEnabled(bool enabled)
{
    return gWarningDialog.exchange(enabled);
}

bool ObjModel::WarningLogEnabled()
{
    return gWarningLog.load();
}

bool ObjModel::WarningDialogEnabled()
{
    return gWarningDialog.load();
}

unsigned int ObjModel::NextUID()
{
    unsigned int id = gNextUID.fetch_add(1) + 1;
    if (id == 0) // after wrapping around, skip 0
        id = gNextUID.fetch_add(1) + 1;
    return id;
}

ObjModel::ReportSink ObjModel::SetReportSink(ReportSink sink, void* context)
{
    std::lock_guard<std::recursive_mutex> lock(SinkMutex());
    ReportSink previous = gSink;
    gSink = sink;
    gSinkContext = context;
    return previous;
}
} // namespace Vyx::Objects
