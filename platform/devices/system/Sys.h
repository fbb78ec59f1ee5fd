#pragma once

#include <string>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/os/OS.h"

namespace Vyx::Objects
{
class IBaseInterface;
}

namespace Vyx::Devices
{
class AVirtualDevice;
class DrawManager;
class DevCacheManager;
class IImageHandler;
class Statistics;
class IImmediateDrawHandler;
class IMemoryQueryHandler;
class IFileHandler;

// System services of the device layer. All members are static.
class VYX_DEVICES_API Sys
{
public:
    // Starts the layer: the file handler, the system caches and the draw manager.
    // Calls are counted; false when the layer cannot start.
    static bool Initialize();
    // The last matching call runs the shut-down callbacks (last added first),
    // clears the stylization-engine slot and frees the system caches.
    static void Shutdown();
    // Drops what the devices can make again (their free targets); true when the layer is up.
    static bool Reset();
    static bool IsInitialized();

    // Callbacks run by the last Shutdown, each with its context.
    using ShutdownCallback = void (*)(void* context);
    static void AddShutdownCallback(ShutdownCallback callback, void* context);
    static bool RemoveShutdownCallback(ShutdownCallback callback, void* context);

    // The task scheduler's thread count (the hardware's, at least 1).
    static int MaxPipelineThreads();
    // Overrides the count (0 restores the hardware's).
    static void MaxPipelineThreads(int count);

    // Reports and returns, never throws; the context may be null.
    static void Error(const wchar* message, const wchar* context = nullptr);
    static void Warning(const wchar* message, const wchar* context = nullptr);
    // Narrow (UTF-8) forms.
    static void Error(const char* message, const char* context = nullptr);
    static void Warning(const char* message, const char* context = nullptr);
    // Where reports go, each as one record with the context text in texts[0]
    // (empty when none was given); null restores the default (a report line,
    // OS::WriteReportLine: stderr unless VYX_DEBUG_OUTPUT is "0"). Returns the
    // previous sink.
    using ReportSink = Vyx::Objects::ErrorReportSink;
    static ReportSink SetReportSink(ReportSink sink, void* context);

    // The process-wide stylization-engine slot. The destroy function, when given,
    // is called by ClearStyleEngine.
    static Vyx::Objects::IBaseInterface* StyleEngine();
    static void StyleEngine(Vyx::Objects::IBaseInterface* engine,
                            void (*destroy)(Vyx::Objects::IBaseInterface*) = nullptr);
    static void ClearStyleEngine();

    // The frame counter: changes every frame (devices advance it at frame end).
    static int FrameStamp();
    static int NextFrameStamp();

    static IFileHandler* FileHandler();
    static IImageHandler* ImageHandler();
    // The folder that holds the layer's data ("effects/VirtualDeviceGL4/" ...):
    // VYX_DATA_DIR from the environment, else the installed folder beside this
    // library (<prefix>/share/VyxGraphics for <prefix>/lib), else the source
    // tree's data folder the layer was built from.
    static std::string DataFolder();

    // The system caches for objects without a device.
    static DevCacheManager* Caches();

    // The devices made so far, in creation order; a device is listed while it lives.
    static std::vector<AVirtualDevice*> VirtualDevices();
    // The device for a request: the device itself, or the first listed when null.
    static AVirtualDevice* VirtualDevice(AVirtualDevice* device = nullptr);

    // Front faces are counter-clockwise (the foundation's winding setting).
    static bool FrontIsCounterClockwise();

    // Timing of stages.
    static Statistics& Stats();

    // The fragment manager that start-up created (the library's; held, not owned).
    static Vyx::Objects::IBaseInterface* DefaultFragmentManager();
    static void DefaultFragmentManager(Vyx::Objects::IBaseInterface* manager);

    static DrawManager* mDrawManager;
    // Optional; null unless a host installs one.
    static IImmediateDrawHandler* mImmediateDrawHandler;
    static IMemoryQueryHandler* mMemoryQueryHandler;
    static bool mEnableStateSorting;

private:
    friend class AVirtualDevice;
    static void RegisterDevice(AVirtualDevice* device);
    static void UnregisterDevice(AVirtualDevice* device);
};

} // namespace Vyx::Devices
