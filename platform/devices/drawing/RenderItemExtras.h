#pragma once

#include <cstdint>

#include "platform/devices/drawing/RenderItem.h"

namespace Vyx::Devices
{
// What a render item holds beside its geometry, effect, matrix and flags,
// made the first time one of them is given a value other than its default:
// most items never have any of it, and are then eight words.
struct RenderItemExtras
{
    Vyx::Objects::APlaneSetBase* planes = nullptr; // one reference
    uint64_t sortKey = 0;
    IRenderItem::DrawPassCallback drawPass = nullptr;
    IRenderItem::DrawMethodCallback drawMethod = nullptr;
    IRenderItem* consolidated = nullptr; // not held
    uint16_t subMaterial = 0;
    int16_t subRender = 0;
};

} // namespace Vyx::Devices
