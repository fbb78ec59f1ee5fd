#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "picking/hardware/HWPickBuffer.h"
#include "picking/hardware/HWPickRegionReader.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/os/OS.h"

namespace HWPickTests
{
using namespace Vyx;
using namespace Vyx::Graphics;

// Collects the foundation's error reports while it lives.
class ErrorCapture
{
public:
    ErrorCapture()
    {
        mOld = Objects::ObjModel::SetReportSink(&Collect, this);
        mOldSys = Devices::Sys::SetReportSink(&Collect, this);
    }
    ~ErrorCapture()
    {
        Objects::ObjModel::SetReportSink(mOld, nullptr);
        Devices::Sys::SetReportSink(mOldSys, nullptr);
    }
    std::vector<std::string> messages;
    int Count(const char* text) const
    {
        int n = 0;
        for (const std::string& m : messages)
            n += m == text ? 1 : 0;
        return n;
    }

private:
    static void Collect(const Objects::ErrorReport& r, void* self)
    {
        static_cast<ErrorCapture*>(self)->messages.push_back(OS::Utf16ToUtf8(r.message));
    }
    Objects::ObjModel::ReportSink mOld = nullptr;
    Devices::Sys::ReportSink mOldSys = nullptr;
};

// A hand-made read-back of the box [x0, x1) x [y0, y1) in format 52 (blue,
// green, red, alpha) with a padded row pitch. Each pixel carries an id of its
// own (PixelID), so the ids a scan collects tell which pixels it visited.
struct PixelBuffer
{
    int x0, y0, x1, y1;
    int pitch;
    std::vector<unsigned char> bytes;

    PixelBuffer(int ax0, int ay0, int ax1, int ay1) : x0(ax0), y0(ay0), x1(ax1), y1(ay1)
    {
        pitch = (x1 - x0) * 4 + 12;
        bytes.assign(static_cast<size_t>(pitch) * static_cast<size_t>(y1 - y0), 0xEE);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, PixelID(x, y));
    }
    int PixelID(int x, int y) const { return (y - y0) * (x1 - x0) + (x - x0); }
    void Set(int x, int y, int id)
    {
        unsigned char* p = &bytes[static_cast<size_t>(y - y0) * pitch + static_cast<size_t>(x - x0) * 4];
        p[0] = static_cast<unsigned char>((id >> 16) & 255);
        p[1] = static_cast<unsigned char>((id >> 8) & 255);
        p[2] = static_cast<unsigned char>(id & 255);
        p[3] = 255;
    }
    HWPickRegionReader::Source Source(int mode = 3) const
    {
        HWPickRegionReader::Source s;
        s.pick = bytes.data();
        s.rowPitch = pitch;
        s.x0 = x0;
        s.y0 = y0;
        s.x1 = x1;
        s.y1 = y1;
        s.selectionMode = mode;
        return s;
    }
    // The window pixels whose ids are in the set.
    std::set<std::pair<int, int>> Pixels(HWColorSet& colours) const
    {
        std::set<std::pair<int, int>> out;
        HWColorSet::Iterator it(&colours);
        while (it.MoveNext())
        {
            const int id = it.Current().mKey;
            out.insert({x0 + id % (x1 - x0), y0 + id / (x1 - x0)});
        }
        return out;
    }
};
} // namespace HWPickTests
