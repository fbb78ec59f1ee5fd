/*
 * Supplies the two inputs shared by the fragments that move lines to and from screen space: the
 * pixel size of the target and the matrix from model to clip space. Both directions have to use
 * the same pair, or lines would not return to where they came from.
 */
#include "stylization/fragments/ScreenSpace.h"

#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Graphics
{
bool ScreenSizeOf(Devices::ADrawContext& context, float& width, float& height)
{
    if (Devices::AVirtualDevice* device = context.VirtualDevice())
        if (Devices::ATarget* target = device->RenderTarget(0))
            if (target->Width() > 0 && target->Height() > 0)
            {
                width = float(target->Width());
                height = float(target->Height());
                return true;
            }
    const vec2<int> size = context.ViewportSize();
    // Written even when the result is false, so callers must test the result before dividing by
    // these.
    width = float(size.x);
    height = float(size.y);
    return size.x > 0 && size.y > 0;
}

Objects::ADevMatrix ModelToClipMatrix(StyleGraphContext& context, Devices::IRenderItem& item)
{
    Objects::ADevMatrix model;
    if (context.traversalState)
    {
        // A matrix made for this call (no reference yet) goes with the holder.
        Objects::AutoPtr<Objects::SharedMatrix> matrix =
            context.traversalState->GetItemMatrix(item, context.drawContext->ViewLocale());
        if (matrix)
            model = matrix->Matrix();
    }
    else if (Objects::SharedMatrix* own = item.WorldMatrix())
        model = own->Matrix();
    // Model first, then view-projection, as points are row vectors. The draw context is
    // dereferenced without a test; callers check it beforehand.
    return Objects::ADevMatrix::Multiply(model, context.drawContext->ViewLocaleProjMatrix());
}
} // namespace Vyx::Graphics
