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
// are kept too (messages are ASCII, cut at 159 characters, at most 64; of
// the further texts the first, cut likewise, and the number).
class ReportCapture
{
public:
    ReportCapture() : mPrevious(Vyx::Objects::ObjModel::SetReportSink(&Sink, this)) {}
    ~ReportCapture() { Vyx::Objects::ObjModel::SetReportSink(mPrevious, nullptr); }

    int Count() const { return mCount; }
    std::string Message(int i) const { return std::string(mMessages[size_t(i)].data()); }
    std::string FirstText(int i) const { return std::string(mTexts[size_t(i)].data()); }
    int Number(int i) const { return mNumbers[size_t(i)]; }
    // The index of the first report with the message, or -1.
    int Find(const std::string& message) const
    {
        for (int i = 0; i < mCount; ++i)
            if (message == mMessages[size_t(i)].data())
                return i;
        return -1;
    }
    bool Has(const std::string& message) const { return Find(message) >= 0; }
    void Clear() { mCount = 0; }

private:
    static void Sink(const Vyx::Objects::ErrorReport& report, void* context)
    {
        auto* self = static_cast<ReportCapture*>(context);
        if (self->mCount >= int(self->mMessages.size()))
            return;
        const size_t at = size_t(self->mCount++);
        Copy(report.message, self->mMessages[at]);
        Copy(report.texts[0], self->mTexts[at]);
        self->mNumbers[at] = report.number;
    }
    static void Copy(const std::u16string& from, std::array<char, 160>& line)
    {
        size_t n = 0;
        for (; n < from.size() && n + 1 < line.size(); ++n)
            line[n] = char(from[n]);
        line[n] = 0;
    }
    Vyx::Objects::ObjModel::ReportSink mPrevious;
    std::array<std::array<char, 160>, 64> mMessages{};
    std::array<std::array<char, 160>, 64> mTexts{};
    std::array<int, 64> mNumbers{};
    int mCount = 0;
};

} // namespace VyxTextTest
