#pragma once

#include <array>
#include <cstring>
#include <string>

#include "platform/objects/model/ObjModel.h"
#include "platform/os/OS.h"
#include "tests/platform/objects/TestSupport.h"

namespace VyxTextTest
{

// Collects the foundation's error reports while it lives. Its sink takes no
// memory, so that reports made while a test allocator refuses every request
// are kept too (messages are ASCII, cut at 159 characters, at most 64).
class ReportCapture
{
public:
    ReportCapture() : mPrevious(Vyx::Objects::ObjModel::SetReportSink(&Sink, this)) {}
    ~ReportCapture() { Vyx::Objects::ObjModel::SetReportSink(mPrevious, nullptr); }

    int Count() const { return mCount; }
    std::string Message(int i) const { return std::string(mMessages[size_t(i)].data()); }
    bool Has(const std::string& message) const
    {
        for (int i = 0; i < mCount; ++i)
            if (message == mMessages[size_t(i)].data())
                return true;
        return false;
    }
    void Clear() { mCount = 0; }

private:
    static void Sink(const Vyx::Objects::ErrorReport& report, void* context)
    {
        auto* self = static_cast<ReportCapture*>(context);
        if (self->mCount >= int(self->mMessages.size()))
            return;
        auto& line = self->mMessages[size_t(self->mCount++)];
        size_t n = 0;
        for (; n < report.message.size() && n + 1 < line.size(); ++n)
            line[n] = char(report.message[n]);
        line[n] = 0;
    }
    Vyx::Objects::ObjModel::ReportSink mPrevious;
    std::array<std::array<char, 160>, 64> mMessages{};
    int mCount = 0;
};

} // namespace VyxTextTest
