#pragma once

#include <atomic>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{

// The lighting of a scene or of a node (attached to nodes under its interface id).
class VYX_DEVICES_API GraphicScheme : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    bool ReceiveShadow() const { return mReceiveShadow; }
    void ReceiveShadow(bool receive) { mReceiveShadow = receive; }
    // Order-independent transparency mode (0 none; 4 and 5 depth peeling).
    int OITMode() const { return mOITMode; }
    void OITMode(int mode) { mOITMode = mode; }
    // Whether the device that draws the scheme traverses on several threads,
    // so that the scheme is read by them at once; a pipeline tells it before
    // a multi-threaded pass. Answers the previous setting.
    bool MultiThreadedTraversal(bool on) { return mMultiThreadedTraversal.exchange(on); }
    bool MultiThreadedTraversal() const { return mMultiThreadedTraversal.load(); }

private:
    bool mReceiveShadow = false;
    int mOITMode = 0;
    std::atomic<bool> mMultiThreadedTraversal{false};
};

} // namespace Vyx::Devices
