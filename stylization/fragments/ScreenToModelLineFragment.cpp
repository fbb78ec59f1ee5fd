/*
 * Brings stylized lines from pixels back to their item's model space. ProcessAttribute clones the
 * item and lets ProjectToModel rewrite the clone's positions in place, using the inverse of the
 * same matrix that took the lines to the screen. Entries without usable lines, a screen size or an
 * invertible matrix are passed on unchanged.
 */
#include "stylization/fragments/ScreenToModelLineFragment.h"

#include "core/nodes/AttributeLODList.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/model/AutoPtr.h"
#include "stylization/fragments/ScreenSpace.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/EditableLineBuffer.h"

namespace Vyx::Graphics
{
ScreenToModelLineFragment::ScreenToModelLineFragment()
{
    NameAs(u"ScreenToModelLineFragment");
    FirstInputCacheID(StylizedLineItem<float>::InterfaceID());
    FirstOutputCacheID(InterfaceID());
}

bool ScreenToModelLineFragment::ProjectToModel(const Objects::ADevMatrix& model, float width, float height,
                                               EditableLineBuffer& buffer)
{
    if (buffer.WChannel().Count() != buffer.VertexCount())
        return false;
    Objects::ADevMatrix inverse;
    // Tested before any vertex is written, so on failure the buffer still holds its screen
    // positions.
    if (!inverse.SetInverse(model))
        return false;
    Objects::ADevMatrix screen;
    // Undoes the viewport mapping: in 800 x 600, pixel (600, 150) gives x = 600 * 2 / 800 - 1 =
    // 0.5 and y = 1 - 150 * 2 / 600 = 0.5.
    screen.M11(2.0f / width);
    screen.M41(-1.0f);
    screen.M22(-2.0f / height);
    screen.M42(1.0f);
    // One combined matrix, with the pixel to device step applied first to the row vectors.
    const Objects::ADevMatrix x = Objects::ADevMatrix::Multiply(screen, inverse);
    ChannelDesc* position = buffer.VertexChannelOfUsage(Devices::eUsagePosition);
    if (position && position->Field().type == Devices::eFieldFloat3)
    {
        float* p = reinterpret_cast<float*>(position->Stream());
        for (int i = 0; i < buffer.VertexCount(); ++i, p += 3)
        {
            const float a = p[0], b = p[1], c = p[2], w = buffer.WChannel()[i];
            const float rx = a * x.M11() + b * x.M21() + c * x.M31() + w * x.M41();
            const float ry = a * x.M12() + b * x.M22() + c * x.M32() + w * x.M42();
            const float rz = a * x.M13() + b * x.M23() + c * x.M33() + w * x.M43();
            const float rw = a * x.M14() + b * x.M24() + c * x.M34() + w * x.M44();
            // The inverse of a perspective matrix yields a W other than 1, so the division is
            // needed in this direction too; a zero W leaves the values undivided.
            const float d = rw == 0.0f ? 1.0f : rw;
            p[0] = rx / d;
            p[1] = ry / d;
            p[2] = rz / d;
        }
    }
    buffer.PositionInScreenSpace(false);
    return true;
}

bool ScreenToModelLineFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                                 CacheContainer& output)
{
    auto* item = entry ? static_cast<StylizedLineItem<float>*>(
                             entry->GetInterface(StylizedLineItem<float>::InterfaceID()))
                       : nullptr;
    float width = 0.0f, height = 0.0f;
    if (!item || !context.drawContext || !ScreenSizeOf(*context.drawContext, width, height) ||
        !item->GetEditableLineBuffer().GetVertexFormat().Contains(Devices::eUsagePosition) ||
        item->GetEditableLineBuffer().VertexCount() == 0)
    {
        output.AddAttribute(entry);
        return true;
    }
    EditableLineBuffer& source = item->GetEditableLineBuffer();
    // Checked here as well, so that a false from ProjectToModel below can only mean a matrix
    // without inverse. Unlike that case, nothing is added to the output.
    if (source.WChannel().Count() != source.VertexCount())
        return false;
    // The work is done on a clone, which leaves the input item's positions in pixels.
    Objects::AutoPtr<StylizedLineItem<float>> result(static_cast<StylizedLineItem<float>*>(item->Clone()));
    if (!result)
        return false;
    result->EditableLineBufferChanged();
    if (!ProjectToModel(ModelToClipMatrix(context, *item), width, height, result->GetEditableLineBuffer()))
    {
        // A matrix without inverse cannot bring the lines back: the item goes on as it is.
        output.AddAttribute(entry);
        return true;
    }
    // Reached only after a successful conversion; an entry passed on above leaves the flag as it
    // was.
    context.isScreenSpace = false;
    output.AddAttribute(result.Get());
    return true;
}
} // namespace Vyx::Graphics
