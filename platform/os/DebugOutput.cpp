#include "platform/os/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

namespace Vyx::OS
{
namespace
{
std::recursive_mutex& SinkMutex()
{
    // Recursive: a sink may report or write debug output itself. Made in
    // static storage and never destroyed, so that reports during exit still
    // find it and its first use allocates nothing.
    alignas(std::recursive_mutex) static unsigned char storage[sizeof(std::recursive_mutex)];
    static std::recursive_mutex* const m = new (storage) std::recursive_mutex;
    return *m;
}
DebugSink gSink = nullptr;
void* gContext = nullptr;

// VYX_DEBUG_OUTPUT: unset, set, or "0".
enum class Switch
{
    eUnset,
    eOn,
    eOff
};

Switch DebugOutputSwitch()
{
    const char* value = std::getenv("VYX_DEBUG_OUTPUT");
    return !value ? Switch::eUnset : std::string(value) == "0" ? Switch::eOff : Switch::eOn;
}

void WriteToStderr(const wchar* text)
{
    std::string narrow = Utf16ToUtf8(text);
    std::fwrite(narrow.data(), 1, narrow.size(), stderr);
    std::fflush(stderr);
}

void DefaultSink(const wchar* text)
{
    static const bool enabled = DebugOutputSwitch() == Switch::eOn;
    if (enabled)
        WriteToStderr(text);
}
} // namespace

void WriteReportLine(const wchar* line)
{
    if (!line)
        return;
    std::lock_guard<std::recursive_mutex> lock(SinkMutex());
    try
    {
        if (gSink)
            gSink(line, gContext);
        else if (DebugOutputSwitch() != Switch::eOff)
            WriteToStderr(line);
    }
    catch (...)
    {
        // Out of memory in the sink or the conversion: the line is dropped;
        // reporting never fails its caller.
    }
}

DebugSink SetDebugSink(DebugSink sink, void* context)
{
    std::lock_guard<std::recursive_mutex> lock(SinkMutex());
    DebugSink previous = gSink;
    gSink = sink;
    gContext = context;
    return previous;
}
} // namespace Vyx::OS

void OutputDebugStringW(const Vyx::wchar* text)
{
    using namespace Vyx::OS;
    if (!text)
        return;
    // One line at a time, so that lines from several threads do not mix.
    std::lock_guard<std::recursive_mutex> lock(SinkMutex());
    try
    {
        if (gSink)
            gSink(text, gContext);
        else
            DefaultSink(text);
    }
    catch (...)
    {
        // Out of memory in the sink or the conversion: this line of
        // diagnostics is dropped. Debug output never fails its caller and
        // holds nothing of the caller's, so nothing else is lost.
    }
}

void OutputDebugStringA(const char* text)
{
    if (!text)
        return;
    std::u16string wide = Vyx::OS::Utf8ToUtf16(text);
    OutputDebugStringW(wide.c_str());
}
