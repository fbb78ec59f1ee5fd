#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/threads/Mutex.h"

namespace Vyx
{
namespace Devices
{
class RenderItem;
}

namespace Graphics
{
// What a host implements to receive a hidden-line drawing: one render item
// per call, holding line-list or line-strip geometry in normalized device
// coordinates, a "Stock_Solid" colour and a world matrix back to view-locale
// space. The item is lent for the call only.
class VYX_GRAPHICS_API IVectorOutput : public Objects::ARefCounted
{
public:
    IVectorOutput() = default;
    IVectorOutput(const IVectorOutput& other) : ARefCounted(), mMutex(other.mMutex) {}
    IVectorOutput& operator=(const IVectorOutput& other)
    {
        mMutex = other.mMutex;
        return *this;
    }

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;

    // Runs under the object's mutex; must not call OutputRenderItem.
    virtual bool ReceiveRenderItem(const Devices::RenderItem& item) = 0;
    // Hands the item to ReceiveRenderItem under the mutex, so that stages on
    // several threads may share one output; returns the host's answer.
    virtual bool OutputRenderItem(const Devices::RenderItem& item);

protected:
    ~IVectorOutput() override = default;
    virtual int CurObjectCount() { return -1; }

private:
    Objects::Threads::Mutex mMutex;
};
} // namespace Graphics
} // namespace Vyx
