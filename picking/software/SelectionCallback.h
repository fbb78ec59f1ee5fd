#pragma once

#include "platform/devices/selection/SelectionContext.h"

namespace Vyx
{
namespace Graphics
{
// Asks the selection context's callback, when it has one, with no record and
// the context's user data; true when the callback asks to abort the query.
inline bool SelectionCallbackAborts(const Devices::SelectionContext* context)
{
    if (!context || !context->callback)
        return false;
    Devices::SelectionCBData data(nullptr, context->userData);
    return context->callback(data);
}
} // namespace Graphics
} // namespace Vyx
