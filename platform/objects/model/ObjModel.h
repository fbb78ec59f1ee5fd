#pragma once

#include <atomic>

#include "platform/objects/model/ErrorReport.h"
#include "platform/os/OS.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class IMemoryAllocator;
class IFixedBlockAllocatorCreator;
class ClassFactory;
class AMemoryScheduler;
class AMemoryMonitor;

// Process-wide state of the foundation: allocators, the class factory, error
// reporting and switches.
class VYX_OBJECTS_API ObjModel
{
public:
    // The default allocator. Its blocks come from the process's global
    // operator new, so they may be given back with the global operator delete
    // and blocks of the global operator new may be given to it; code of other
    // libraries frees through those operators. An allocator put in its place
    // must keep that: serve and free through the allocator it replaces.
    static IMemoryAllocator* mDefaultAllocator;
    // Makes the thread-safe fixed-block pools.
    static IFixedBlockAllocatorCreator* mConcurrentFixedBlockAllocatorCreator;
    // Changes only while no pooled block is alive; pools made under an older
    // value are made again by their users.
    static std::atomic<int> mReleaseCount;

    // The memory scheduler: owners of memory register with it to be asked
    // to trim (AMemoryScheduler.h). Never null.
    static AMemoryScheduler* mMemoryScheduler;
    // What the process uses of device and system memory (AMemoryMonitor.h).
    // Never null.
    static AMemoryMonitor* mMemoryMonitor;

    // Debug switches of the library.
    static bool mAggressivelyFreeTargets;
    static bool mDumpFragmentTargets;
    static bool mDumpFTrescale;
    // Front-face winding.
    static bool mFrontIsCCW;

    // The process's one prototype registry.
    static ClassFactory* Factory();

    // Reports and returns; never throws. Reports go to the report sink, or when
    // none is set as one line to the report output (OS::WriteReportLine).
    static void Error(const wchar* message, const wchar* text2 = nullptr, const wchar* text3 = nullptr,
                      const wchar* text4 = nullptr, int number = 0);
    static void Error(const char* message, const char* text2 = nullptr, const char* text3 = nullptr,
                      const char* text4 = nullptr, int number = 0);
    static void Warning(const wchar* message, const wchar* text2 = nullptr, const wchar* text3 = nullptr,
                        const wchar* text4 = nullptr, int number = 0);
    static void Warning(const char* message, const char* text2 = nullptr, const char* text3 = nullptr,
                        const char* text4 = nullptr, int number = 0);
    // Each returns the previous value. With the log off, warnings are dropped.
    static bool WarningLogEnabled(bool enabled);
    static bool WarningDialogEnabled(bool enabled);
    static bool WarningLogEnabled();
    static bool WarningDialogEnabled();

    // A fresh id, unique in the process (never 0).
    static unsigned int NextUID();

    // Where reports go, each as one record: the message, the three further
    // texts in order and the number. Null restores the default (the report
    // line). Returns the previous sink. Not meant to be switched while other
    // threads report.
    using ReportSink = ErrorReportSink;
    static ReportSink SetReportSink(ReportSink sink, void* context);
};
} // namespace Vyx::Objects
