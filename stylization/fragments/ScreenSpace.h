#pragma once

#include "core/style/StyleGraphContext.h"
#include "foundation/Export.h"
#include "platform/objects/math/ADevMatrix.h"

namespace Vyx::Devices
{
class ADrawContext;
class IRenderItem;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
// The pixel size of the target that lines are mapped to: render target 0 of
// the context's device, else its viewport; false when neither is known.
VYX_GRAPHICS_API bool ScreenSizeOf(Devices::ADrawContext& context, float& width, float& height);
// The matrix that takes an item's model points to clip space.
VYX_GRAPHICS_API Objects::ADevMatrix ModelToClipMatrix(StyleGraphContext& context, Devices::IRenderItem& item);
} // namespace Vyx::Graphics
