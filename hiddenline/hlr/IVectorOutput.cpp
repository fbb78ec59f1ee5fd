/*
 * Gives a host's output object its interface identity and passes items on under a per-object
 * mutex, so that concurrent callers take turns.
 */
#include "hiddenline/hlr/IVectorOutput.h"

#include <mutex>

#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
Objects::UString* IVectorOutput::InterfaceID()
{
    // Interned once, so GetInterface can compare ids by address.
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.IVectorOutput");
    return id;
}

void* IVectorOutput::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

bool IVectorOutput::OutputRenderItem(const Devices::RenderItem& item)
{
    std::lock_guard<Objects::Threads::Mutex> hold(mMutex);
    return ReceiveRenderItem(item);
}
} // namespace Graphics
} // namespace Vyx
