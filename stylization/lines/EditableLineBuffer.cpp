/*
 * Stores polylines as one run of vertices split into a channel per vertex field, and offers
 * building, reading and refining on top. Building calls end in AppendVertex, which reserves room
 * everywhere before it writes anything, so the channels, the W values and the vertex count grow
 * together. The format object describes the channels in the same order, and reading relies on that
 * to place each field in a packed vertex. A segment iterator walks the polylines by vertex index
 * and reads the vertices back through the buffer.
 */
#include "stylization/lines/EditableLineBuffer.h"

#include <cstring>
#include <new>

#include "platform/devices/buffers/VertexFormat.h"

namespace Vyx::Graphics
{
namespace
{
// Starting size in bytes, not vertices: a channel of 12-byte elements holds ten before it has to
// grow.
constexpr int kChannelCapacity = 128;
}

// Takes only the field layout from `format`, no vertices. The buffer keeps a format object of its
// own because offsets are reassigned as channels are added or removed. A field that repeats a
// usage is refused and its channel freed here, since a refused channel stays with the caller.
EditableLineBuffer::EditableLineBuffer(Devices::AVertexFormat* format)
{
    mFormat = new Devices::AVertexFormat();
    mFormat->AddRef();
    if (!format)
        return;
    for (const Devices::VertexField& field : format->Fields())
    {
        auto* channel = new ChannelDesc(field, kChannelCapacity);
        if (!AddVertexChannel(channel))
            channel->Delete();
    }
}

// The W values are copied in the initializer list, before the channels are added, so
// AddVertexChannel finds them present and does not fill in ones.
EditableLineBuffer::EditableLineBuffer(const EditableLineBuffer& other)
    : ARefCounted(), IClone(), mW(other.mW), mPolylines(other.mPolylines), mScreenSpace(other.mScreenSpace)
{
    mFormat = new Devices::AVertexFormat();
    mFormat->AddRef();
    for (const ChannelDesc* c : other.mChannels)
    {
        auto* channel = new ChannelDesc(*c);
        if (!AddVertexChannel(channel))
            channel->Delete();
    }
    mVertexCount = other.mVertexCount;
}

EditableLineBuffer::~EditableLineBuffer()
{
    for (ChannelDesc* c : mChannels)
        c->Delete();
    mFormat->ReleaseRef();
}

int EditableLineBuffer::VertexBytes() const
{
    int bytes = 0;
    for (const ChannelDesc* c : mChannels)
        bytes += c->Stride();
    return bytes;
}

// Works because field k of the format always describes channel k; code that reorders one must
// reorder the other.
ChannelDesc* EditableLineBuffer::VertexChannelOfUsage(int usage)
{
    const int index = mFormat->IndexOf(usage);
    return index >= 0 ? mChannels[static_cast<size_t>(index)] : nullptr;
}

bool EditableLineBuffer::AddVertexChannel(ChannelDesc* channel)
{
    if (!channel)
        return false;
    const int n = channel->ElementCount();
    if (!mChannels.empty() && n != mVertexCount)
        return false;
    if (mFormat->Contains(channel->Field().usage))
        return false;
    // The first channel fixes the vertex count that later channels must match. W values already
    // present are kept.
    if (mChannels.empty())
    {
        mVertexCount = n;
        if (mW.Count() == 0)
            for (int i = 0; i < n; ++i)
                mW.Add(1.0f);
    }
    // Fields are packed in the order of arrival in stream 0, with offsets in 4-byte words: after a
    // three-word position the next field gets offset 3, which is byte 12.
    Devices::VertexField field = channel->Field();
    field.offset = mFormat->FieldCount() ? mFormat->Stride(0) : 0;
    field.stream = 0;
    mFormat->AddField(field);
    mChannels.push_back(channel);
    return true;
}

void EditableLineBuffer::RebuildFormat()
{
    mFormat->ClearFields();
    int offset = 0;
    for (ChannelDesc* c : mChannels)
    {
        Devices::VertexField field = c->Field();
        field.offset = offset;
        field.stream = 0;
        mFormat->AddField(field);
        offset += field.SizeInWords();
    }
}

// The later fields move down when one goes, so the offsets are rebuilt. Removing the last channel
// also drops the polylines and W values, as no vertices remain for them to refer to.
bool EditableLineBuffer::RemoveVertexChannel(int usage)
{
    const int index = mFormat->IndexOf(usage);
    if (index < 0)
        return false;
    mChannels[static_cast<size_t>(index)]->Delete();
    mChannels.erase(mChannels.begin() + index);
    if (mChannels.empty())
        Reset();
    else
        RebuildFormat();
    return true;
}

// Changes capacities only, so a failure part way leaves counts and contents as they were. W grows
// by half its count beyond the need: 100 values and one new vertex ask for 151.
bool EditableLineBuffer::Reserve(int vertices)
{
    for (ChannelDesc* c : mChannels)
        if (!c->Reserve((mVertexCount + vertices) * c->Stride()))
            return false;
    return mW.Capacity() >= mW.Count() + vertices || mW.SetCapacity(mW.Count() + vertices + mW.Count() / 2);
}

// Room is made for all channels and W first, which keeps a memory failure from leaving the
// channels with different lengths.
bool EditableLineBuffer::AppendVertex(const char* vertex, float w)
{
    if (!Reserve(1))
        return false;
    for (int k = 0; k < ChannelCount(); ++k)
        mChannels[size_t(k)]->AddVertices(vertex + mFormat->Field(k).offset * 4, 1);
    mW.Add(w);
    ++mVertexCount;
    return true;
}

void EditableLineBuffer::MoveTo(const void* vertex, int vertexBytes, const float* w)
{
    if (!vertex || vertexBytes < VertexBytes())
        return;
    if (!AppendVertex(static_cast<const char*>(vertex), w ? *w : 1.0f))
        return;
    PolylineDesc p;
    p.start = p.end = mVertexCount - 1;
    mPolylines.push_back(std::move(p));
}

// Without a polyline to extend, the first point starts one.
void EditableLineBuffer::LineTo(const void* vertex, int vertexBytes, const float* w)
{
    if (mPolylines.empty())
    {
        MoveTo(vertex, vertexBytes, w);
        return;
    }
    if (!vertex || vertexBytes < VertexBytes())
        return;
    if (AppendVertex(static_cast<const char*>(vertex), w ? *w : 1.0f))
        ++mPolylines.back().end;
}

void EditableLineBuffer::LineTo(const void* vertex, int vertexBytes, const float* w, unsigned first,
                                unsigned second, unsigned segment)
{
    if (mPolylines.empty() || !vertex || vertexBytes < VertexBytes())
        return;
    // The count tells whether the vertex was really appended; a descriptor without its segment
    // would shift the pairing of all later ones.
    const int before = mVertexCount;
    LineTo(vertex, vertexBytes, w);
    if (mVertexCount != before)
        mPolylines.back().segmentIndices.Add({first, second, segment});
}

void EditableLineBuffer::Close()
{
    if (!mPolylines.empty())
        mPolylines.back().closed = true;
}

// The closing segment comes last in segment order, so its descriptor must be added after those of
// the other segments.
void EditableLineBuffer::Close(unsigned first, unsigned second, unsigned segment)
{
    if (mPolylines.empty())
        return;
    mPolylines.back().segmentIndices.Add({first, second, segment});
    mPolylines.back().closed = true;
}

void EditableLineBuffer::AddPolyline(const void* vertices, int count, bool closed)
{
    AddPolyline(vertices, count, closed, Objects::SegmentIndexDescList());
}

// `vertices` must hold `count` vertices in the buffer's packed layout; there is no size argument
// to check against. Reserving for the whole run first lets the appends below find their room. Four
// vertices added to a buffer of ten give start 10 and end 13.
void EditableLineBuffer::AddPolyline(const void* vertices, int count, bool closed,
                                     const Objects::SegmentIndexDescList& indices)
{
    if (!vertices || count < 2 || !Reserve(count))
        return;
    PolylineDesc p;
    p.start = mVertexCount;
    p.end = mVertexCount + count - 1;
    p.closed = closed;
    for (int i = 0; i < indices.Count(); ++i)
        p.segmentIndices.Add(indices[i]);
    const int stride = mFormat->FieldCount() ? mFormat->Stride(0) * 4 : 0;
    const char* v = static_cast<const char*>(vertices);
    for (int i = 0; i < count; ++i)
        AppendVertex(v + int64_t(i) * stride, 1.0f);
    mPolylines.push_back(std::move(p));
}

void EditableLineBuffer::AddLineSegment(const void* vertices)
{
    AddPolyline(vertices, 2, false);
}

void EditableLineBuffer::AddLineSegment(const void* vertices, const Objects::SegmentIndexDesc& index)
{
    Objects::SegmentIndexDescList list;
    list.Add(index);
    AddPolyline(vertices, 2, false, list);
}

void EditableLineBuffer::Reset()
{
    for (ChannelDesc* c : mChannels)
        c->Delete();
    mChannels.clear();
    mFormat->ClearFields();
    mPolylines.clear();
    mVertexCount = 0;
    mW.Clear();
}

int EditableLineBuffer::GetLineSegmentCount() const
{
    int n = 0;
    for (const PolylineDesc& p : mPolylines)
        n += p.SegmentCount();
    return n;
}

// Gathers one vertex from the channels into packed form. On a bad index or a size that is too
// small, `out` and `w` are left untouched.
void EditableLineBuffer::GetVertex(int index, void* out, unsigned outBytes, int vertexBytes, float* w) const
{
    if (!out || vertexBytes < VertexBytes() || outBytes < unsigned(VertexBytes()) || index < 0 ||
        index >= mVertexCount)
        return;
    char* o = static_cast<char*>(out);
    for (int k = 0; k < ChannelCount(); ++k)
    {
        const ChannelDesc& c = *mChannels[size_t(k)];
        std::memcpy(o + mFormat->Field(k).offset * 4, c.Stream() + int64_t(index) * c.Stride(),
                    size_t(c.Stride()));
    }
    if (w)
        *w = mW[index];
}

// Writes the fields one after the other, which matches the format's packed offsets. Both indices
// must be valid, as W is read with them directly: values 1 and 3 at t = 0.25 give 1.5.
void EditableLineBuffer::Interpolate(int i0, int i1, float t, void* out, int outBytes, float* w) const
{
    if (!out || outBytes < VertexBytes())
        return;
    char* cursor = static_cast<char*>(out);
    for (const ChannelDesc* c : mChannels)
    {
        c->Interpolate(i0, i1, t, cursor, c->Stride());
        cursor += c->Stride();
    }
    if (w)
        *w = mW[i0] + (mW[i1] - mW[i0]) * t;
}

LineSegmentIterator EditableLineBuffer::GetLineSegmentIterator() const
{
    return LineSegmentIterator(this);
}

bool EditableLineBuffer::RefineAllSegmentsUniformly(const std::vector<int>& counts)
{
    if (counts.empty())
        return true;
    if (static_cast<int>(counts.size()) != GetLineSegmentCount())
        return false;
    // Summed in 64 bits so that large counts cannot wrap before the limit below is tested.
    int64_t sum = 0;
    for (int c : counts)
    {
        if (c < 0)
            return false;
        sum += c;
    }
    if (sum + mVertexCount > INT32_MAX / 64)
        return false;
    const int total = static_cast<int>(sum);
    if (!mW.SetCapacity(mW.Count() + total))
        return false;
    // Each channel rebuilds its array against the polylines as they are now.
    std::vector<ChannelDesc*> refined;
    // Refinement works on copies, and the live channels are replaced only once all copies have
    // succeeded. A copy whose length differs from its source counts as failed.
    for (ChannelDesc* c : mChannels)
    {
        auto* copy = new (std::nothrow) ChannelDesc(*c);
        if (!copy || copy->Length() != c->Length() || !copy->RefineAllSegmentsUniformly(*this, counts, total))
        {
            if (copy)
                copy->Delete();
            for (ChannelDesc* r : refined)
                r->Delete();
            return false;
        }
        refined.push_back(copy);
    }
    for (size_t k = 0; k < mChannels.size(); ++k)
    {
        mChannels[k]->Delete();
        mChannels[k] = refined[k];
    }
    // Must follow the channel work, which reads the old ranges. Each polyline moves by what was
    // inserted before it and grows by its own insertions: open ranges 0..2 and 3..4 with counts
    // {1, 0, 2} become 0..3 and 4..7.
    int shift = 0;
    size_t s = 0;
    for (PolylineDesc& p : mPolylines)
    {
        const int segments = p.SegmentCount();
        int added = 0;
        Objects::SegmentIndexDescList descriptors;
        const bool described = p.segmentIndices.Count() > 0;
        for (int k = 0; k < segments; ++k, ++s)
        {
            added += counts[s];
            // A segment with two inserted vertices becomes three segments, so its descriptor is
            // repeated three times to keep one per segment.
            if (described && k < p.segmentIndices.Count())
                for (int r = 0; r <= counts[s]; ++r)
                    descriptors.Add(p.segmentIndices[k]);
        }
        p.start += shift;
        p.end += shift + added;
        shift += added;
        if (described)
            p.segmentIndices = descriptors;
    }
    for (int i = 0; i < total; ++i)
        mW.Add(1.0f);
    mVertexCount += total;
    return true;
}

bool LineSegmentIterator::MoveNext()
{
    if (!mBuffer)
        return false;
    const auto& polylines = mBuffer->Polylines();
    // Before the first segment the cursor stands one vertex ahead of the start, so that the
    // increment below lands on it.
    if (mPolyline == -1)
    {
        if (polylines.empty())
            return false;
        mPolyline = 0;
        mVertex = polylines[0].start - 1;
    }
    const PolylineDesc& p = Current();
    // Start vertex of the polyline's last segment: for vertices 0..2 it is 1 when open and 2 when
    // closed, the latter being the segment (2, 0).
    const int last = p.closed ? p.end : p.end - 1;
    if (mVertex < last)
    {
        ++mVertex;
        return true;
    }
    if (mPolyline + 1 >= static_cast<int>(polylines.size()))
        return false;
    ++mPolyline;
    mVertex = Current().start;
    return true;
}

bool LineSegmentIterator::AtPolylineEnd() const
{
    const PolylineDesc& p = Current();
    return mVertex == (p.closed ? p.end : p.end - 1);
}

void LineSegmentIterator::GetLineSegment(int& i0, int& i1) const
{
    const PolylineDesc& p = Current();
    i0 = mVertex;
    // Only the closing segment steps past the end, and it wraps to the polyline's first vertex.
    i1 = i0 + 1 > p.end ? p.start : i0 + 1;
}

void LineSegmentIterator::GetLineSegment(void* outA, unsigned bytesA, void* outB, unsigned bytesB,
                                         int vertexBytes, float* wA, float* wB) const
{
    int i0, i1;
    GetLineSegment(i0, i1);
    mBuffer->GetVertex(i0, outA, bytesA, vertexBytes, wA);
    mBuffer->GetVertex(i1, outB, bytesB, vertexBytes, wB);
}

// Call it only when HasSegmentMappingInfo() is true and the polyline has a descriptor for the
// current segment; the position is not checked here.
const Objects::SegmentIndexDesc& LineSegmentIterator::GetSegmentIndexDesc() const
{
    const PolylineDesc& p = Current();
    return p.segmentIndices.Data()[mVertex - p.start];
}
} // namespace Vyx::Graphics
