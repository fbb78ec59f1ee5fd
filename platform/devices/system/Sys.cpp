/*
 * Keeps the device layer's process-wide state behind static calls and supplies the default file
 * handler, which looks files up on disk. The first Initialize builds the caches and the draw
 * manager; the Shutdown that brings the use count back to zero runs the callbacks, then clears the
 * style engine, then frees both. Much of the state sits in one object behind a recursive mutex, so
 * that a method holding the lock can still report an error. Shutdown, Reset and ClearStyleEngine
 * copy what they need under that lock and call foreign code after letting it go. The file handler
 * guards its own folders with a separate, plain mutex.
 */
#include "platform/devices/system/Sys.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <sched.h>
#include <thread>
#include <unistd.h>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/ImmediateDrawHandler.h"
#include "platform/devices/system/MemoryQueryHandler.h"
#include "platform/devices/system/Statistics.h"
#include "platform/devices/system/SystemMemoryQueryHandler.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/IBaseInterface.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/DebugOutput.h"

// The data folder of a build-tree copy.
#ifndef VYX_DATA_DIR
#define VYX_DATA_DIR "data"
#endif
// The data folder of an installed copy, relative to the folder of this library.
#ifndef VYX_INSTALLED_DATA_DIR
#define VYX_INSTALLED_DATA_DIR "../share/VyxGraphics"
#endif
// What the build makes from the data folder (the packed fragment library).
#ifndef VYX_BUILD_DATA_DIR
#define VYX_BUILD_DATA_DIR "data"
#endif

namespace Vyx::Devices
{

DrawManager* Sys::mDrawManager = nullptr;
IImmediateDrawHandler* Sys::mImmediateDrawHandler = nullptr;
// Exists from static initialization on, but its Query answers 0 until Prepare has been called on
// it.
IMemoryQueryHandler* Sys::mMemoryQueryHandler = new SystemMemoryQueryHandler();
bool Sys::mEnableStateSorting = false;

namespace
{
struct SysState
{
    // Recursive because methods report while they hold it: Initialize calls Warning, which ends in
    // Deliver, which locks again. A plain mutex would deadlock there.
    std::recursive_mutex lock;
    // Initialize calls not yet matched by a Shutdown; the layer is up while this is above 0.
    int useCount = 0;
    std::vector<std::pair<Sys::ShutdownCallback, void*>> callbacks;
    std::vector<AVirtualDevice*> devices;
    Sys::ReportSink sink = nullptr;
    void* sinkContext = nullptr;
    Vyx::Objects::IBaseInterface* styleEngine = nullptr;
    Vyx::Objects::IBaseInterface* fragmentManager = nullptr;
    Statistics stats;
    // Goes with styleEngine; when null, ClearStyleEngine only empties the slot and destroys
    // nothing.
    void (*destroyStyleEngine)(Vyx::Objects::IBaseInterface*) = nullptr;
    // Made on first need by Initialize or FileHandler and kept through Shutdown, so added search
    // paths are still there after a restart of the layer.
    IFileHandler* files = nullptr;
    Vyx::Objects::AutoPtr<DevCacheManager> caches;
    // 0 means no override: the count is then worked out from the processors.
    int maxThreads = 0;
};

SysState& State()
{
    // Never destroyed: devices may outlive static destruction order.
    static SysState* state = new SysState();
    return *state;
}

// Starts at 1, so the first NextFrameStamp answers 2.
std::atomic<int> gFrameStamp{1};

// The installed data folder beside this shared library (<prefix>/lib/../share/VyxGraphics),
// or empty when there is none (a build-tree copy).
std::string InstalledDataFolder()
{
    namespace fs = std::filesystem;
    // Only its address matters: it lies inside this library, so dladdr answers with the file the
    // library was loaded from.
    static const char marker = 0;
    Dl_info info{};
    if (!dladdr(&marker, &info) || !info.dli_fname)
        return {};
    std::error_code ec;
    // Through symbolic links to the library's real place.
    const fs::path library = fs::canonical(info.dli_fname, ec);
    if (ec)
        return {};
    const fs::path folder = (library.parent_path() / VYX_INSTALLED_DATA_DIR).lexically_normal();
    // A folder without "effects" does not count as installed data, and the caller falls back to
    // the build's own folder.
    if (!fs::is_directory(folder / "effects", ec))
        return {};
    return folder.string();
}

bool Climbs(const std::filesystem::path& path)
{
    // Any ".." step counts, even one that stays below the start: "a/../b" is true here but false
    // in AboveStart.
    for (const std::filesystem::path& part : path)
        if (part == "..")
            return true;
    return false;
}

// The path with its "." and ".." steps taken, none of them above its start.
std::filesystem::path WithinFolder(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> parts;
    for (const std::filesystem::path& part : path)
    {
        if (part == "..")
        {
            // A ".." with nothing left to take back is dropped, which pins the path to its start:
            // "../../shaders/x.fx" becomes "shaders/x.fx", and "a/../b" becomes "b".
            if (!parts.empty())
                parts.pop_back();
        }
        else if (part != "." && !part.empty())
            parts.push_back(part);
    }
    std::filesystem::path out;
    for (const std::filesystem::path& part : parts)
        out /= part;
    return out;
}

// An absolute path or one that starts with a drive letter ("C:").
bool LeavesFolder(const std::string& path)
{
    if (path.empty())
        return false;
    if (path.front() == '/' || std::filesystem::path(path).is_absolute())
        return true;
    // Tested by hand because a POSIX path such as "C:/x.fx" counts as relative.
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// A relative path one of whose ".." steps leads above its start.
bool AboveStart(const std::filesystem::path& path)
{
    // Steps below the start so far. "a/../../b" goes 1, 0, -1 and is true; "a/../b" goes 1, 0, 1
    // and is false.
    int depth = 0;
    for (const std::filesystem::path& part : path)
    {
        if (part == "..")
        {
            if (--depth < 0)
                return true;
        }
        else if (part != "." && !part.empty())
            ++depth;
    }
    return false;
}

// Finds files as given, then under the data folder and the added search paths; for
// effects (flag bit 4) also under "effects/VirtualDeviceGL4/" of each folder. Effects
// looked up inside the effect folders only are not tried as given.
class DefaultFileHandler : public IFileHandler
{
public:
    // Builds a list of candidate paths in order of preference and returns the first that is a
    // regular file, as a new string with the absolute path. Null means an empty path, a refused
    // one or no match.
    Vyx::Objects::KString* Find(const Vyx::Objects::KString& path, unsigned flags) override
    {
        namespace fs = std::filesystem;
        const std::string p = Vyx::OS::Utf16ToUtf8(path.TextData());
        if (p.empty())
            return nullptr;
        std::string unixPath = p;
        // Scripts may carry Windows separators, and POSIX would take a backslash for part of a
        // file name.
        std::replace(unixPath.begin(), unixPath.end(), '\\', '/');
        const fs::path given(unixPath);
        // A relative effect path that climbs ("..\..\shaders\x.fx", as scripts
        // written for another layout carry) is looked up inside the effect folders
        // only, climbing no higher than the folder itself.
        const bool effect = (flags & kFindEffect) != 0;
        const bool inside = effect && (flags & kFindInsideEffectFolders) != 0;
        // With the inside flag a path that would leave the effect folders is refused outright.
        // Without it, a climbing relative effect path is clipped to the folder instead.
        if (inside && (LeavesFolder(unixPath) || AboveStart(given)))
            return nullptr;
        // A contained path is tried neither as given nor directly under a folder, only below each
        // effect folder. The inside flag has no effect unless the effect flag is set too.
        const bool contained = effect && (inside || (given.is_relative() && Climbs(given)));
        std::vector<fs::path> candidates;
        if (!contained)
            candidates.push_back(given);
        std::vector<std::string> folders;
        {
            // The list is copied so that the disk checks below run without the lock.
            std::lock_guard<std::mutex> guard(mLock);
            folders = mFolders;
        }
        // Goes first, so a file in the data folder wins over one of the same name in an added
        // search path.
        folders.insert(folders.begin(), Sys::DataFolder());
        for (const std::string& f : folders)
        {
            // For the effect "x.fx" and the folder "data" the order is "x.fx",
            // "data/effects/VirtualDeviceGL4/x.fx", then "data/x.fx". An absolute path replaces
            // the folder it is joined to, so it yields only itself.
            if (effect)
                candidates.push_back(fs::path(f) / "effects" / "VirtualDeviceGL4" /
                                     (contained ? WithinFolder(given) : given));
            if (!contained)
                candidates.push_back(fs::path(f) / given);
        }
        for (const fs::path& c : candidates)
        {
            // With an error code, a candidate that cannot be examined counts as a miss instead of
            // throwing.
            std::error_code ec;
            if (fs::is_regular_file(c, ec))
            {
                const std::u16string found =
                    Vyx::OS::Utf8ToUtf16(fs::absolute(c, ec).lexically_normal().string());
                return new Vyx::Objects::KString(found.c_str());
            }
        }
        return nullptr;
    }

    bool ContainsSearchPath(const wchar* folder) override
    {
        const std::string f = Vyx::OS::Utf16ToUtf8(folder);
        std::lock_guard<std::mutex> guard(mLock);
        // Compares the text exactly, so "a" and "a/" are two different folders.
        return std::find(mFolders.begin(), mFolders.end(), f) != mFolders.end();
    }

    void AddSearchPath(const wchar* folder) override
    {
        // Must come before the guard: ContainsSearchPath takes mLock itself, and the mutex is not
        // recursive.
        if (!folder || ContainsSearchPath(folder))
            return;
        std::lock_guard<std::mutex> guard(mLock);
        try
        {
            mFolders.push_back(Vyx::OS::Utf16ToUtf8(folder));
        }
        catch (...)
        {
            Sys::Error("Out of memory: the search folder is not added.", "IFileHandler");
        }
    }

    // Without a folder set, gives one under the temporary directory named after the process id,
    // such as "/tmp/VyxGraphics-1234/", so running processes do not share it. The folder is only
    // named here; PrepareFolder creates it.
    Vyx::Objects::KString* ExtractionFolder() override
    {
        std::lock_guard<std::mutex> guard(mLock);
        std::string folder = mExtraction;
        if (folder.empty())
        {
            std::error_code ec;
            const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
            folder =
                ((ec ? std::filesystem::path("/tmp") : temp) / ("VyxGraphics-" + std::to_string(getpid())))
                    .string();
        }
        // Callers append file names straight to the result, so it has to end in a slash.
        if (folder.back() != '/')
            folder.push_back('/');
        return new (std::nothrow) Vyx::Objects::KString(Vyx::OS::Utf8ToUtf16(folder).c_str());
    }

    void ExtractionFolder(const wchar* folder) override
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Null and an empty string both bring the default folder back.
        mExtraction = folder ? Vyx::OS::Utf16ToUtf8(folder) : std::string();
    }

    Vyx::Objects::KString* FreshFileName() override
    {
        // The string returned by ExtractionFolder belongs to its caller, hence the owning pointer.
        std::unique_ptr<Vyx::Objects::KString> folder(ExtractionFolder());
        if (!folder || !PrepareFolder(folder->TextData()))
            return nullptr;
        // mkstemp makes the file, so that no other caller is handed the name.
        std::string path = Vyx::OS::Utf16ToUtf8(folder->TextData()) + "vyx_XXXXXX";
        // Replaces the six X characters in place, so path holds the real name afterwards.
        const int fd = mkstemp(path.data());
        if (fd < 0)
            return nullptr;
        // Only the name is wanted; the empty file stays behind to keep it reserved.
        close(fd);
        return new (std::nothrow) Vyx::Objects::KString(Vyx::OS::Utf8ToUtf16(path).c_str());
    }

    bool PrepareFolder(const wchar* folder) override
    {
        if (!folder || !*folder)
            return false;
        std::error_code ec;
        const std::filesystem::path path(Vyx::OS::Utf16ToUtf8(folder));
        std::filesystem::create_directories(path, ec);
        // The folder itself is checked, because create_directories also answers false when the
        // folder was there already.
        return std::filesystem::is_directory(path, ec);
    }

    // A path that was set is returned as it is, whether or not the file exists; the search runs
    // only when none is set. It runs again on each call, so a library that appears later is found.
    Vyx::Objects::KString* DefaultFragmentLibraryPath() override
    {
        std::string path;
        {
            std::lock_guard<std::mutex> guard(mLock);
            path = mLibrary;
        }
        if (path.empty())
        {
            // The first folder that holds the library: the data folder, the
            // search paths, then the build tree's data folder, where the build
            // packs it (a build-tree copy of the library has no installed
            // data). None holds it: the data folder's path.
            namespace fs = std::filesystem;
            const std::string data = Sys::DataFolder();
            std::vector<std::string> folders;
            {
                std::lock_guard<std::mutex> guard(mLock);
                folders = mFolders;
            }
            if (!data.empty())
                folders.insert(folders.begin(), data);
            // Settled once per process, since it depends only on where this library was loaded
            // from.
            static const bool buildTree = InstalledDataFolder().empty();
            // Goes last, so the data folder and the search paths take precedence over the build's
            // output.
            if (buildTree)
                folders.push_back(VYX_BUILD_DATA_DIR);
            for (const std::string& folder : folders)
            {
                std::error_code ec;
                const fs::path candidate = fs::path(folder) / kLibraryName;
                if (fs::is_regular_file(candidate, ec))
                {
                    path = candidate.string();
                    break;
                }
            }
            if (path.empty())
            {
                if (data.empty())
                    return nullptr;
                path = (fs::path(data) / kLibraryName).string();
            }
        }
        return new (std::nothrow) Vyx::Objects::KString(Vyx::OS::Utf8ToUtf16(path).c_str());
    }

    void DefaultFragmentLibraryPath(const wchar* path) override
    {
        std::lock_guard<std::mutex> guard(mLock);
        mLibrary = path ? Vyx::OS::Utf16ToUtf8(path) : std::string();
    }

    Vyx::Objects::KString* EffectBlobFolder() override
    {
        std::string folder;
        {
            // The copy is made in its own scope because ExtractionFolder below takes mLock again.
            std::lock_guard<std::mutex> guard(mLock);
            folder = mBlobs;
        }
        if (folder.empty())
        {
            std::unique_ptr<Vyx::Objects::KString> base(ExtractionFolder());
            if (!base)
                return nullptr;
            // Follows the extraction folder, so changing that one moves the default blob folder as
            // well.
            folder = Vyx::OS::Utf16ToUtf8(base->TextData()) + "EffectBlobCache/";
        }
        if (folder.back() != '/')
            folder.push_back('/');
        return new (std::nothrow) Vyx::Objects::KString(Vyx::OS::Utf8ToUtf16(folder).c_str());
    }

    void EffectBlobFolder(const wchar* folder) override
    {
        std::lock_guard<std::mutex> guard(mLock);
        mBlobs = folder ? Vyx::OS::Utf16ToUtf8(folder) : std::string();
    }

    bool CheckEffectBlobFolder(const wchar* folder) override
    {
        if (!PrepareFolder(folder))
            return false;
        const std::string path = Vyx::OS::Utf16ToUtf8(folder);
        // Creating files in a folder takes both write and search permission on it.
        return access(path.c_str(), W_OK | X_OK) == 0;
    }

    // Moves a file, replacing an existing target. True means the target is in place; false means
    // the source was unusable or the move failed.
    bool PlaceFile(const wchar* from, const wchar* to) override
    {
        namespace fs = std::filesystem;
        if (!from || !*from || !to || !*to)
            return false;
        const fs::path source(Vyx::OS::Utf16ToUtf8(from));
        const fs::path target(Vyx::OS::Utf16ToUtf8(to));
        std::error_code ec;
        if (!fs::is_regular_file(source, ec))
            return false;
        // Two names for one file leave nothing to move. Going on to the copy and remove steps
        // could delete the only file.
        if (fs::equivalent(source, target, ec))
            return true;
        // Within one file system this replaces the target in a single step.
        fs::rename(source, target, ec);
        if (!ec)
            return true;
        // Another file system: copied aside, moved into place, then the
        // source removed, so that the target is never left half written.
        fs::path aside = target;
        // Set beside the target so that both are on the same file system and the last rename is a
        // single step.
        aside += ".placing";
        ec.clear();
        fs::copy_file(source, aside, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::rename(aside, target, ec);
        if (ec)
        {
            std::error_code ignored;
            fs::remove(aside, ignored);
            return false;
        }
        // A source that cannot be removed does not make the call fail, since the target is already
        // complete.
        fs::remove(source, ec);
        return true;
    }

private:
    static constexpr const char* kLibraryName = "VyxFragmentsLibrary.vyxf";

    std::mutex mLock;
    std::vector<std::string> mFolders;
    std::string mExtraction;
    std::string mLibrary;
    std::string mBlobs;
};

void Deliver(bool warning, const std::u16string& message, const std::u16string& context)
{
    SysState& s = State();
    Sys::ReportSink sink;
    void* sinkContext;
    {
        // The sink and its context are read together so they match. This guard ends before the
        // sink runs, so a slow sink does not hold the lock on Deliver's account.
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        sink = s.sink;
        sinkContext = s.sinkContext;
    }
    if (sink)
    {
        Vyx::Objects::ErrorReport r;
        r.isWarning = warning;
        r.message = message;
        r.texts[0] = context;
        sink(r, sinkContext);
        return;
    }
    // Without a sink the report becomes one line, such as "Error: message | context"; the bar is
    // left out when the context is empty.
    std::u16string line = warning ? u"Warning: " : u"Error: ";
    line += message;
    if (!context.empty())
        line += u" | " + context;
    line += u"\n";
    Vyx::OS::WriteReportLine(line.c_str());
}

std::u16string Text(const wchar* s)
{
    return s ? std::u16string(s) : std::u16string();
}

std::u16string Text(const char* s)
{
    return Vyx::OS::Utf8ToUtf16(s ? s : "");
}

template <class C> void Report(bool warning, const C* message, const C* context)
{
    try
    {
        // The conversions stay inside the try because they allocate and may throw as well.
        Deliver(warning, Text(message), Text(context));
    }
    catch (...)
    {
        // Out of memory while building the report (or in the sink): the report
        // is dropped, since reporting that would need memory too. Reporting
        // never fails its caller, which is often handling a failure itself,
        // and holds nothing of the caller's.
    }
}
} // namespace

bool Sys::Initialize()
{
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Later calls only raise the count; each needs its own Shutdown.
    if (s.useCount++ > 0)
        return true;
    // Each part is made only when missing, since the file handler outlives a Shutdown.
    if (!s.files)
        s.files = new DefaultFileHandler();
    if (!s.caches)
        s.caches = new DevCacheManager(nullptr);
    if (!mDrawManager)
        mDrawManager = new DrawManager();
    if (!s.files || !s.caches || !mDrawManager)
    {
        // Back to 0, so that the next Initialize tries again instead of taking the layer for
        // started.
        s.useCount = 0;
        return false;
    }
    // A data folder that is not there (VYX_DATA_DIR mistyped, say) is said
    // once, before the effects it should hold are missed.
    std::error_code ec;
    if (const std::string data = DataFolder(); !std::filesystem::is_directory(data, ec))
        Warning("The data folder does not exist.", data.c_str());
    // "Stock_Solid" exists in the system caches as in every device's.
    s.caches->Effects().Acquire(Vyx::Objects::Intern(u"Stock_Solid"));
    return true;
}

void Sys::Shutdown()
{
    SysState& s = State();
    std::vector<std::pair<ShutdownCallback, void*>> callbacks;
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        // A Shutdown without a matching Initialize does nothing and cannot drive the count below
        // 0.
        if (s.useCount <= 0)
            return;
        if (--s.useCount > 0)
            return;
        // Leaves the stored list empty, so these callbacks run once and the next start begins
        // without them. They run outside the lock.
        callbacks.swap(s.callbacks);
    }
    // The caches and the draw manager still exist here, so callbacks and the style engine's
    // destroy function can use them.
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it)
        it->first(it->second);
    ClearStyleEngine();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.caches = nullptr;
    delete mDrawManager;
    mDrawManager = nullptr;
}

bool Sys::Reset()
{
    SysState& s = State();
    std::vector<AVirtualDevice*> devices;
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        if (s.useCount <= 0)
            return false;
        // A copy, because the devices are reset without the lock and the list may change
        // meanwhile.
        devices = s.devices;
    }
    bool ok = true;
    // Reset stands before "&& ok" so that the remaining devices are still reset after one has
    // failed. With no devices the result is true.
    for (AVirtualDevice* d : devices)
        ok = d->Reset() && ok;
    return ok;
}

bool Sys::IsInitialized()
{
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.useCount > 0;
}

void Sys::AddShutdownCallback(ShutdownCallback callback, void* context)
{
    if (!callback)
        return;
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    try
    {
        s.callbacks.emplace_back(callback, context);
    }
    catch (...)
    {
        Error("Out of memory: the shut-down callback is not added.", "Sys");
    }
}

bool Sys::RemoveShutdownCallback(ShutdownCallback callback, void* context)
{
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Removes the first matching pair only; a callback added twice has to be removed twice.
    for (size_t i = 0; i < s.callbacks.size(); ++i)
        if (s.callbacks[i].first == callback && s.callbacks[i].second == context)
        {
            s.callbacks.erase(s.callbacks.begin() + static_cast<long>(i));
            return true;
        }
    return false;
}

int Sys::MaxPipelineThreads()
{
    SysState& s = State();
    // An override wins over the processor count, even when it is larger.
    if (s.maxThreads > 0)
        return s.maxThreads;
    // The processors this process may run on, which a container or an
    // affinity mask may hold below the machine's count.
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails when the kernel's mask does not fit the set; the standard library's count is used
    // then. On a 16-processor machine with a mask of 4, the answer is 4.
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int allowed = CPU_COUNT(&set);
        if (allowed > 0)
            return allowed;
    }
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may answer 0 when the count is unknown, and callers need at least one
    // thread.
    return n > 0 ? static_cast<int>(n) : 1;
}

void Sys::MaxPipelineThreads(int count)
{
    // Negative counts are stored as 0 and so restore the processor count too.
    State().maxThreads = count > 0 ? count : 0;
}

void Sys::Error(const wchar* message, const wchar* context)
{
    Report(false, message, context);
}

void Sys::Warning(const wchar* message, const wchar* context)
{
    Report(true, message, context);
}

void Sys::Error(const char* message, const char* context)
{
    Report(false, message, context);
}

void Sys::Warning(const char* message, const char* context)
{
    Report(true, message, context);
}

Sys::ReportSink Sys::SetReportSink(ReportSink sink, void* context)
{
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Only the old sink is returned, not its context; a caller that means to put it back has to
    // know the context itself.
    ReportSink old = s.sink;
    s.sink = sink;
    s.sinkContext = context;
    return old;
}

Vyx::Objects::IBaseInterface* Sys::StyleEngine()
{
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.styleEngine;
}

void Sys::StyleEngine(Vyx::Objects::IBaseInterface* engine, void (*destroy)(Vyx::Objects::IBaseInterface*))
{
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Overwrites the slot without destroying the engine in it; call ClearStyleEngine first when
    // that engine should go.
    s.styleEngine = engine;
    s.destroyStyleEngine = destroy;
}

void Sys::ClearStyleEngine()
{
    SysState& s = State();
    Vyx::Objects::IBaseInterface* engine;
    void (*destroy)(Vyx::Objects::IBaseInterface*);
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        engine = s.styleEngine;
        destroy = s.destroyStyleEngine;
        // Emptied before destroy runs, so a second or nested call finds nothing and the engine is
        // not destroyed twice.
        s.styleEngine = nullptr;
        s.destroyStyleEngine = nullptr;
    }
    if (engine && destroy)
        destroy(engine);
}

int Sys::FrameStamp()
{
    return gFrameStamp.load();
}

int Sys::NextFrameStamp()
{
    // fetch_add answers the value before the addition, so 1 is added to give the new stamp.
    // Concurrent callers each get a different one.
    return gFrameStamp.fetch_add(1) + 1;
}

IFileHandler* Sys::FileHandler()
{
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Lets files be looked up before Initialize has run.
    if (!s.files)
        s.files = new DefaultFileHandler();
    return s.files;
}

Statistics& Sys::Stats()
{
    return State().stats;
}

Vyx::Objects::IBaseInterface* Sys::DefaultFragmentManager()
{
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.fragmentManager;
}

void Sys::DefaultFragmentManager(Vyx::Objects::IBaseInterface* manager)
{
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.fragmentManager = manager;
}

IImageHandler* Sys::ImageHandler()
{
    // Made on the first call and never deleted, so it stays usable during static destruction.
    static Vyx::Devices::ImageHandler* handler = new Vyx::Devices::ImageHandler();
    return handler;
}

std::string Sys::DataFolder()
{
    // Read on each call, so a change to the variable takes effect at once; an empty value counts
    // as unset.
    if (const char* env = std::getenv("VYX_DATA_DIR"); env && *env)
        return env;
    // Looked up once: the library does not move while it is loaded.
    static const std::string installed = InstalledDataFolder();
    if (!installed.empty())
        return installed;
    return VYX_DATA_DIR;
}

DevCacheManager* Sys::Caches()
{
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Null before the first Initialize and after the last Shutdown.
    return s.caches;
}

std::vector<AVirtualDevice*> Sys::VirtualDevices()
{
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // A copy, so the caller can walk it while devices come and go. It does not keep the devices
    // alive.
    return s.devices;
}

AVirtualDevice* Sys::VirtualDevice(AVirtualDevice* device)
{
    if (device)
        return device;
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // The front is the oldest device still listed; null when there is none.
    return s.devices.empty() ? nullptr : s.devices.front();
}

bool Sys::FrontIsCounterClockwise()
{
    return Vyx::Objects::ObjModel::mFrontIsCCW;
}

void Sys::RegisterDevice(AVirtualDevice* device)
{
    // Called by each device for itself.
    assert(device);
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    try
    {
        s.devices.push_back(device);
    }
    catch (...)
    {
        // The device works, but the layer does not list it (nor reset it).
        Error("Out of memory: the device is not listed.", "Sys");
    }
}

void Sys::UnregisterDevice(AVirtualDevice* device)
{
    assert(device);
    SysState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Takes out the device wherever it stands and does nothing when RegisterDevice could not list
    // it.
    s.devices.erase(std::remove(s.devices.begin(), s.devices.end(), device), s.devices.end());
}

} // namespace Vyx::Devices
