/*
 * Replaces a stylized line item by a clone whose line buffer repeats the source vertices several
 * times with small shifts in x and y. ProcessAttribute finds the item behind an entry, reads the
 * three inputs and calls Jitter, and passes the original entry on when no jittered item results.
 * Jitter builds the new buffer channel by channel, then repeats the polylines with shifted vertex
 * ranges, and attaches the buffer to the clone last.
 */
#include "stylization/sketch/JitterFragment.h"

#include <cstring>

#include "core/nodes/AttributeLODList.h"
#include "core/states/TraversalState.h"
#include "platform/devices/DeviceTypes.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/ChannelDesc.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "stylization/sketch/JitterTable.h"
#include "stylization/sketch/SketchParameters.h"

namespace Vyx::Graphics
{
// The inputs are added in the order of EParameter, because Parameter uses the enum value as an
// index; a new input needs its place in both.
JitterFragment::JitterFragment()
{
    NameAs(u"JitterFragment");
    FirstInputCacheID(StylizedLineItem<float>::InterfaceID());
    FirstOutputCacheID(InterfaceID());
    OutputPersistent(true);
    Sketch::AddInput(*this, u"count", Devices::AParameter::eInt, 3, true);
    Sketch::AddInput(*this, u"delta", Devices::AParameter::eFloat, 8.0f, true);
    Sketch::AddInput(*this, u"seed", Devices::AParameter::eInt, 0, false);
}

Devices::AParameter* JitterFragment::Parameter(EParameter p) const
{
    return Sketch::InputAt(*this, int(p));
}

void JitterFragment::LineProcessed(StyleGraphContext& context)
{
    // Marks that the node's lines were stylized, for hardware line picking.
    MarkLineIndices(context);
}

StylizedLineItem<float>* JitterFragment::Jitter(StylizedLineItem<float>& item, int count, float delta, unsigned seed)
{
    if (count < 1)
        return nullptr;
    const EditableLineBuffer& source = item.GetEditableLineBuffer();
    Objects::AutoPtr<EditableLineBuffer> lines(new (std::nothrow) EditableLineBuffer());
    if (!lines)
        return nullptr;
    unsigned k = seed;
    for (int c = 0; c < source.ChannelCount(); ++c)
    {
        const ChannelDesc& from = source.VertexChannel(c);
        // The product is formed in 64 bits so that a size beyond the int range is caught before it
        // is narrowed.
        const int64_t bytes = int64_t(count) * from.Length();
        if (bytes > INT32_MAX)
            return nullptr;
        auto* copy = new (std::nothrow) ChannelDesc(from.Field(), int(bytes));
        // A channel that got less room than asked for counts as a failed allocation. It does not
        // belong to the buffer yet, so it is deleted by hand.
        if (!copy || (bytes > 0 && copy->Capacity() < int(bytes)))
        {
            if (copy)
                copy->Delete();
            return nullptr;
        }
        for (int r = 0; r < count; ++r)
            copy->AddVertices(from.Stream(), from.ElementCount());
        // Other channels are plain repeats. Each vertex uses two table entries and k runs on from
        // copy to copy, so the copies get different stretches of the table. With delta 8, an entry
        // of 0.75 moves a coordinate by 2.
        if (from.Field().usage == Devices::eUsagePosition && from.Field().type == Devices::eFieldFloat3)
            for (int b = 0; b + 12 <= copy->Length(); b += 12, k += 2)
            {
                float* p = reinterpret_cast<float*>(copy->Stream() + b);
                p[0] = p[0] + (JitterEntry(k) - 0.5f) * delta;
                p[1] = p[1] + (JitterEntry(k + 1) - 0.5f) * delta;
            }
        if (!lines->AddVertexChannel(copy))
            copy->Delete();
    }
    const int polylines = int(source.Polylines().size()), vertices = source.VertexCount();
    try
    {
        lines->Polylines().reserve(size_t(count) * size_t(polylines));
        for (int c = 0; c < count; ++c)
            for (const PolylineDesc& p : source.Polylines())
            {
                PolylineDesc copy;
                // Copy c starts c x vertices further on: with 10 vertices, the range 3 to 6
                // becomes 23 to 26 in copy 2.
                copy.start = p.start + c * vertices;
                copy.end = p.end + c * vertices;
                copy.closed = p.closed;
                // The segment indices are copied without a shift, so every copy still refers to
                // the segments of the original polyline.
                for (int s = 0; s < p.segmentIndices.Count(); ++s)
                    copy.segmentIndices.Add(p.segmentIndices[s]);
                lines->Polylines().push_back(copy);
            }
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    auto* result = static_cast<StylizedLineItem<float>*>(item.Clone());
    if (!result)
        return nullptr;
    result->SetLines(lines.Get());
    return result;
}

// An entry that is null, of another kind or without positions goes through untouched and counts as
// success. A missing input also forwards the entry, but returns false.
bool JitterFragment::ProcessAttribute(StyleGraphContext&, Objects::ARefCounted* entry, CacheContainer& output)
{
    auto* item = entry ? static_cast<StylizedLineItem<float>*>(entry->GetInterface(StylizedLineItem<float>::InterfaceID()))
                       : nullptr;
    if (!item || !item->GetEditableLineBuffer().GetVertexFormat().Contains(Devices::eUsagePosition))
    {
        output.AddAttribute(entry);
        return true;
    }
    Devices::AParameter* count = Parameter(eCount);
    Devices::AParameter* delta = Parameter(eDelta);
    Devices::AParameter* seed = Parameter(eSeed);
    if (!count || !delta || !seed)
    {
        output.AddAttribute(entry);
        return false;
    }
    // A negative seed wraps to a large unsigned value, which the table's index mask brings back
    // into range; -1 starts at entry 1023.
    Objects::AutoPtr<StylizedLineItem<float>> jittered(
        Jitter(*item, count->AsInt(), delta->AsFloat(), unsigned(seed->AsInt())));
    output.AddAttribute(jittered ? static_cast<Objects::ARefCounted*>(jittered.Get()) : entry);
    return true;
}
} // namespace Vyx::Graphics
