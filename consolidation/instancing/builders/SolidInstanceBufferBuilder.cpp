/*
 * Writes the instance records of solid-coloured items, a matrix, a colour and a draw-order value,
 * and supplies their layout. Layouts are kept as attachments on the instanced effect instances,
 * not in the builder, which therefore has no state of its own. RequiredInstanceVertexFormat looks
 * for the attachment and creates it if absent. ComputeInstanceData checks both effect instances,
 * fills the record and sizes it to the buffer it is given before calling AppendRecord.
 */
#include "consolidation/instancing/builders/SolidInstanceBufferBuilder.h"

#include <algorithm>
#include <new>

#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
namespace
{
// Asks the object for the interface by class id, so a null or an effect of another class gives
// null instead of a wrong cast.
Devices::SolidEffectInstance* AsSolid(Devices::EffectInstance* effect)
{
    return effect ? static_cast<Devices::SolidEffectInstance*>(
                        effect->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                  : nullptr;
}

// Matrix rows in texture-coordinate sets 1 to 4, the colour in set 5, the
// draw-order channel last.
Devices::AVertexFormat* NewSolidFormat()
{
    auto* format = new (std::nothrow) Devices::AVertexFormat();
    if (!format)
        return nullptr;
    for (int row = 0; row < 4; ++row)
    {
        Devices::VertexField field(Devices::eFieldFloat4, Devices::eUsageTexCoord, row * 4, row + 1);
        field.reserved = row + 1;
        format->AddField(field);
    }
    // The four rows fill floats 0-15, so the colour takes 16-18 and the draw-order value 19. The
    // total of 20 matches kRecordFloats, and ComputeInstanceData writes to these same positions.
    Devices::VertexField color(Devices::eFieldFloat3, Devices::eUsageTexCoord, 16, 5);
    color.reserved = 5;
    format->AddField(color);
    format->AddField(Devices::VertexField(Devices::eFieldFloat1, Devices::eUsageDrawOrder, 19, 0));
    return format;
}
} // namespace

Objects::UString* SolidInstanceBufferBuilder::FormatAttachmentName()
{
    static Objects::UString* const name = Objects::Intern(u"InstancingStreamVF");
    return name;
}

Devices::AVertexFormat*
SolidInstanceBufferBuilder::RequiredInstanceVertexFormat(Devices::EffectInstance* instancedEffect)
{
    if (!instancedEffect)
        return nullptr;
    auto held = [&]()
    {
        Objects::ARefCounted* data = instancedEffect->GetAttachmentRefCountedData(FormatAttachmentName());
        return data ? static_cast<Devices::AVertexFormat*>(
                          data->GetInterface(Devices::AVertexFormat::InterfaceID()))
                    : nullptr;
    };
    // The attachment owns the layout; callers get a plain pointer.
    if (Devices::AVertexFormat* format = held())
        return format;
    Objects::AutoPtr<Devices::AVertexFormat> fresh(NewSolidFormat());
    if (!fresh)
        return nullptr;
    // Another thread may attach one at the same time: the first one stays.
    (void)instancedEffect->AddRefCountedAttachment(FormatAttachmentName(), fresh.Get());
    // Reading the attachment back, rather than answering `fresh`, gives all callers the same
    // layout. If another thread's attachment won, `fresh` is released on return.
    return held();
}

bool SolidInstanceBufferBuilder::ComputeInstanceData(Devices::IRenderItem* item,
                                                     Devices::VertexBufferBuilder& vertices, int index,
                                                     Devices::EffectInstance* instancedEffect,
                                                     TraversalState* state)
{
    // These refusals come before the index test, so a call with an index other than kAppend can
    // ask whether an item would be accepted without writing anything.
    if (!item || !AsSolid(instancedEffect))
        return false;
    Devices::SolidEffectInstance* own = AsSolid(item->EffectInst());
    if (!own)
        return false;
    if (index != kAppend)
        return true;
    float record[kRecordFloats] = {};
    const Objects::ADevMatrix matrix = ItemMatrix(*item, state);
    std::copy(matrix.Data(), matrix.Data() + 16, record);
    // The colour comes from the item's own effect instance, not from the instanced one, so items
    // of different colours can be drawn by the same instanced effect.
    const vec3<float> color = own->Color();
    record[16] = color.x;
    record[17] = color.y;
    record[18] = color.z;
    record[19] = kNeutralDrawOrder;
    // A layout without the draw-order channel keeps its records to the colour.
    const int count = vertices.Stride(0) >= kRecordFloats ? kRecordFloats : kColorEnd;
    // A stride of 20 takes the full record and a stride of 19 ends at the colour. A stride of 24
    // gets 20 values and four zeros; at 18 the count of 19 no longer fits and AppendRecord
    // refuses.
    return AppendRecord(vertices, record, count);
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
