/*
 * Lengthens the free ends of open polylines in screen space and outputs an edited clone of the
 * line item; entries that are no line item, or whose lines have no positions, pass through
 * unchanged. When positions arrive in normalized device coordinates, ProcessAttribute first
 * converts the clone's to pixels and gives the item the matrix that undoes this. Overshoot then
 * moves the end vertices in place, and has to run after the conversion because its lengths are in
 * pixels. Inputs are read by position, so the constructor has to add them in the order of
 * EParameter.
 */
#include "stylization/sketch/OvershootFragment.h"

#include <cmath>

#include "core/nodes/AttributeLODList.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/math/SharedMatrix.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/ChannelDesc.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "stylization/sketch/SketchParameters.h"

namespace Vyx::Graphics
{
OvershootFragment::OvershootFragment()
{
    NameAs(u"OvershootFragment");
    FirstInputCacheID(StylizedLineItem<float>::InterfaceID());
    FirstOutputCacheID(InterfaceID());
    using P = Devices::AParameter;
    Sketch::AddInput(*this, u"isScreenPoint", P::eBool, 0, false);
    // Only "isScreenPoint" is marked not sharable.
    Sketch::AddInput(*this, u"minVisibleLength", P::eFloat, 0, false);
    Sketch::AddInput(*this, u"fullVisibleLength", P::eFloat, 0, false);
    Sketch::AddInput(*this, u"extLength", P::eFloat, 0, false);
    // AddInput marks each input as not sharable, so the three float inputs are changed back here.
    // Parameter gives null for an input that could not be allocated, hence the check.
    for (int i = eMinVisibleLength; i <= eExtLength; ++i)
        if (Devices::AParameter* p = Parameter(EParameter(i)))
            p->IsNotSharableParam(false);
}

Devices::AParameter* OvershootFragment::Parameter(EParameter p) const
{
    return Sketch::InputAt(*this, int(p));
}

void OvershootFragment::Overshoot(EditableLineBuffer& lines, float minVisible, float fullVisible, float extLength)
{
    // The code below reads three floats per vertex, x and y to move and depth to test, so any
    // other field type leaves the lines untouched.
    ChannelDesc* position = lines.VertexChannelOfUsage(Devices::eUsagePosition);
    if (!position || position->Field().type != Devices::eFieldFloat3)
        return;
    const int stride = position->Stride();
    auto at = [&](int v) { return reinterpret_cast<float*>(position->Stream() + size_t(v) * size_t(stride)); };
    // Moves `end` away from its neighbour by e; an end on its neighbour has no
    // direction and stays.
    auto push = [&](int end, int neighbour, float e)
    {
        float* p = at(end);
        // Written as a negated comparison so that an end whose depth is not a number stays put
        // too.
        if (!(p[2] > 0.5f))
            return;
        const float* q = at(neighbour);
        const float ux = p[0] - q[0], uy = p[1] - q[1], length = std::hypot(ux, uy);
        if (length > 0)
        {
            p[0] += ux * e / length;
            p[1] += uy * e / length;
        }
    };
    for (const PolylineDesc& p : lines.Polylines())
    {
        // The end index names the last vertex, not one past it, so a polyline with equal start and
        // end has no segment and no neighbour to move away from.
        if (p.closed || p.end <= p.start)
            continue;
        float length = 0;
        for (int i = p.start; i < p.end; ++i)
            length += std::hypot(at(i + 1)[0] - at(i)[0], at(i + 1)[1] - at(i)[1]);
        if (length < minVisible)
            continue;
        float e = extLength;
        // Length is at least minVisible and below fullVisible here, so the divisor is above zero.
        // With minVisible 10, fullVisible 30 and extLength 8, a length of 20 gives (20 - 10) * 8 /
        // 20 = 4 pixels.
        if (length < fullVisible)
            e = (length - minVisible) * extLength / (fullVisible - minVisible);
        push(p.start, p.start + 1, e);
        // In a polyline of two vertices the neighbour has already been moved by the first call,
        // but along the same line, so the direction is still right.
        push(p.end, p.end - 1, e);
    }
}

bool OvershootFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                         CacheContainer& output)
{
    auto* item = entry ? static_cast<StylizedLineItem<float>*>(entry->GetInterface(StylizedLineItem<float>::InterfaceID()))
                       : nullptr;
    if (!item || !item->GetEditableLineBuffer().GetVertexFormat().Contains(Devices::eUsagePosition))
    {
        output.AddAttribute(entry);
        return true;
    }
    auto value = [&](EParameter p) { Devices::AParameter* q = Parameter(p); return q ? q->AsFloat() : 0.0f; };
    Devices::AParameter* screen = Parameter(eIsScreenPoint);
    const bool isScreenPoint = screen && screen->AsBool();
    Objects::AutoPtr<StylizedLineItem<float>> result(static_cast<StylizedLineItem<float>*>(item->Clone()));
    if (!result)
    {
        output.AddAttribute(entry);
        return true;
    }
    result->EditableLineBufferChanged();
    EditableLineBuffer& lines = result->GetEditableLineBuffer();
    if (!isScreenPoint && context.drawContext)
    {
        const vec2<int> size = context.drawContext->ViewportSize();
        const float w = float(size.x), h = float(size.y);
        if (ChannelDesc* position = lines.VertexChannelOfUsage(Devices::eUsagePosition))
            if (position->Field().type == Devices::eFieldFloat3 && w > 0 && h > 0)
            {
                // Pixel y grows downwards, so y is flipped: on an 800 x 600 viewport (0.5, 0.5)
                // becomes (600, 150). Depth is left as it is, which the depth test in Overshoot
                // relies on.
                for (int v = 0; v < lines.VertexCount(); ++v)
                {
                    float* p = reinterpret_cast<float*>(position->Stream() + size_t(v) * size_t(position->Stride()));
                    p[0] = (p[0] + 1) * w / 2;
                    p[1] = (1 - p[1]) * h / 2;
                }
                // Undoes the conversion above, 600 * 2 / 800 - 1 = 0.5, before the context's
                // inverse transform is applied.
                Objects::ADevMatrix back;
                back.M11(2 / w);
                back.M41(-1);
                back.M22(-2 / h);
                back.M42(1);
                Objects::AutoPtr<Objects::SharedMatrix> matrix(new (std::nothrow) Objects::SharedMatrix(
                    Objects::ADevMatrix::Multiply(back, context.drawContext->ViewLocaleProjInverse())));
                if (matrix)
                    result->WorldMatrix(matrix.Get());
            }
    }
    result->IgnoreParentTransform(true);
    const float ext = value(eExtLength);
    // A missing input reads as 0, so it ends up here as no extension; the item is still output,
    // converted if need be.
    if (ext > 0.1f && !lines.Polylines().empty())
        Overshoot(lines, value(eMinVisibleLength), value(eFullVisibleLength), ext);
    output.AddAttribute(result.Get());
    return true;
}
} // namespace Vyx::Graphics
