/*
 * Makes the node's position-only vertex builder on first demand and returns that same one
 * afterwards; after a failed allocation the next call tries again.
 */
#include "stylization/itembuffer/ItemBufferAgentContainer.h"

#include <new>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"

namespace Vyx::Graphics
{

Devices::VertexBufferBuilder* ItemBufferAgentContainer::Builder()
{
    if (!mBuilder)
        mBuilder.reset(new (std::nothrow) Devices::VertexBufferBuilder(Devices::FormatCache::Acquire(Devices::eVFPosition)));
    return mBuilder.get();
}

} // namespace Vyx::Graphics
