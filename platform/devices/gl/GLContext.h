#pragma once

#include <string>
#include <thread>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{

// A headless OpenGL 4.5 core context on EGL (Mesa's surfaceless platform first, then
// an EGL device, then the default display with a small pbuffer). The thread that
// creates it owns it: GL calls are made only there.
class VYX_DEVICES_INTERNAL GLContext
{
public:
    GLContext() = default;
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Creates the context and makes it current; false with a message on failure.
    bool Create(std::string& error);
    void Destroy();

    // Makes the context current on the calling thread when it is not already.
    bool MakeCurrent();
    bool IsOwningThread() const { return std::this_thread::get_id() == mOwner; }
    bool IsValid() const { return mContext != nullptr; }
    const std::string& Renderer() const { return mRenderer; }

private:
    void* mDisplay = nullptr;
    void* mContext = nullptr;
    void* mSurface = nullptr;
    std::thread::id mOwner;
    std::string mRenderer;
};

} // namespace Vyx::Devices
