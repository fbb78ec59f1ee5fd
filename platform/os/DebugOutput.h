#pragma once

#include "platform/os/OS.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::OS
{
// The debug output. By default a line goes to stderr (as UTF-8) when the
// environment variable VYX_DEBUG_OUTPUT is set (and not "0"), else nowhere.
// Tests and hosts may install a sink of their own.
using DebugSink = void (*)(const wchar* text, void* context);
// Returns the previous sink; null restores the default.
VYX_OBJECTS_API DebugSink SetDebugSink(DebugSink sink, void* context);
// One line of an error or warning report (with its newline), for the report
// services that have no report sink: to the debug sink when one is installed,
// else to stderr unless VYX_DEBUG_OUTPUT is "0" at the time of the report.
VYX_OBJECTS_API void WriteReportLine(const wchar* line);
} // namespace Vyx::OS

// The Windows name, kept because the library's dumps call it by that name.
VYX_OBJECTS_API void OutputDebugStringW(const Vyx::wchar* text);
VYX_OBJECTS_API void OutputDebugStringA(const char* text);
