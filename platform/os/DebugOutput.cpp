#include "platform/os/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace Vyx::OS
{
namespace
{
std::recursive_mutex& SinkMutex()
{
    // Recursive: a sink may report or write debug output itself.
    static std::recursive_mutex* const m = new std::recursive_mutex; // never destroyed
    return *m;
}
DebugSink gSink = nullptr;
void* gContext = nullptr;

void DefaultSink(const wchar* text)
{
    static const bool enabled = std::getenv("VYX_DEBUG_OUTPUT") != nullptr;
    if (!enabled)
        return;
    std::string narrow = Utf16ToUtf8(text);
    std::fwrite(narrow.data(), 1, narrow.size(), stderr);
    std::fflush(stderr);
}
} // namespace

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
