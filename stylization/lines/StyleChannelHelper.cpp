/*
 * Carries per-vertex channels of an editable line buffer over to vertices generated from its
 * lines, by copying or blending the values at the two ends of the source segment. Channels are
 * chosen first; AcquireFormat then freezes the choice, lays out the output fields, pairs them with
 * source channels and prepares the lookup from original vertex numbers to buffer positions. The
 * ProcessChannels overloads turn line mappings into records of one output vertex and two source
 * vertices, work out a parameter t along the segment if some operation needs it, and write the
 * channels. They do nothing unless the output builder uses the very format that AcquireFormat
 * returned.
 */
#include "stylization/lines/StyleChannelHelper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/states/TraversalState.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/selection/LineMappings.h"
#include "platform/objects/math/SharedMatrix.h"
#include "stylization/lines/ChannelDesc.h"
#include "stylization/lines/EditableLineBuffer.h"

namespace Vyx::Graphics
{
namespace
{
// Index tables beyond this many entries per source vertex are refused: the
// descriptors of such a buffer cannot name its vertices sensibly.
constexpr uint64_t kTableEntriesPerVertex = 64;
} // namespace

// Until AcquireFormat builds a lookup, source indices stand for themselves within the vertex
// count. A negative count becomes an empty range.
StyleChannelHelper::StyleChannelHelper(EditableLineBuffer& lines)
    : mLines(lines), mIndexRange(uint32_t(std::max(0, lines.VertexCount())))
{
}

StyleChannelHelper::~StyleChannelHelper() = default;

// Chooses what eDefault means for a field. Types 0 to 4 are blended and other types copy the first
// endpoint, unless the usage decides otherwise.
StyleChannelHelper::EFieldOperation StyleChannelHelper::DefaultOperation(const Devices::VertexField& field)
{
    auto byType = [&] { return field.type >= 0 && field.type <= 4 ? eInterpolate : eFirst; };
    switch (field.usage)
    {
    // The first position is skipped because CalculateInterpolation reads it from the output; it
    // has to be filled in already and must not be overwritten.
    case Devices::eUsagePosition:
        return field.usageIndex == 0 ? eSkip : byType();
    // Only a three-float normal is brought back to unit length after blending.
    case Devices::eUsageNormal:
        return field.type == Devices::eFieldFloat3 ? eInterpolateNormalized : eInterpolate;
    case 5:
    case 6:
        return eFirst;
    default:
        return byType();
    }
}

// Refused once the format exists, since offsets and source pairing are fixed by then. When the
// channel limit stops the loop, the fields handled before it stay included.
bool StyleChannelHelper::IncludeChannels(const Devices::VertexField* fields, int count, EFieldOperation operation)
{
    if (mFormat || (!fields && count > 0))
        return false;
    for (int i = 0; i < count; ++i)
    {
        const Devices::VertexField& f = fields[i];
        // Including a field again updates its entry and operation instead of adding a second one.
        auto same = std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry& e) { return e.field.SameField(f); });
        Entry* entry = nullptr;
        if (same != mEntries.end())
            entry = &*same;
        else
        {
            if (int(mEntries.size()) >= kMaxChannels)
                return false;
            mEntries.push_back(Entry());
            entry = &mEntries.back();
        }
        entry->field = f;
        // The caller's offset is discarded; -1 marks the entry for the layout pass in
        // AcquireFormat.
        entry->field.offset = -1;
        entry->operation = operation == eDefault ? DefaultOperation(f) : operation;
    }
    return true;
}

// Returns -1 when the format is already fixed, which differs from 0 for no match. Each requested
// field removes at most one entry.
int StyleChannelHelper::ExcludeChannels(const Devices::VertexField* fields, int count)
{
    if (mFormat)
        return -1;
    int removed = 0;
    for (int i = 0; i < count && fields; ++i)
        for (int k = int(mEntries.size()) - 1; k >= 0; --k)
            if (mEntries[size_t(k)].field.SameField(fields[i]))
            {
                mEntries.erase(mEntries.begin() + k);
                ++removed;
                break;
            }
    return removed;
}

// The first success is final, and later calls return the same format. Null means no channels, no
// usable source position, or no format from the cache.
Devices::AVertexFormat* StyleChannelHelper::AcquireFormat(Devices::AVirtualDevice* device)
{
    if (mFormat)
        return mFormat.Get();
    if (mEntries.empty())
        return nullptr;
    const Devices::AVertexFormat& source = mLines.GetVertexFormat();
    const int position = source.IndexOf(Devices::eUsagePosition);
    if (position < 0 || position >= mLines.ChannelCount())
        return nullptr;
    // The pointer is taken once and read later as tightly packed xyz triples, so the source
    // position stream must stay in place while channels are processed.
    mSourcePositions = reinterpret_cast<const float*>(mLines.VertexChannel(position).Stream());
    // The first unplaced entry of a stream lays out all entries of that stream in list order, so
    // each stream is done once. Offsets count four-byte units: a 12-byte field followed by two
    // 4-byte fields gets 0, 3 and 4.
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].field.offset == -1)
        {
            int offset = 0;
            for (size_t j = i; j < mEntries.size(); ++j)
                if (mEntries[j].field.stream == mEntries[i].field.stream)
                {
                    mEntries[j].field.offset = offset;
                    offset += mEntries[j].field.SizeInMemory() / 4;
                }
        }
    Devices::AVertexFormat wanted;
    for (const Entry& e : mEntries)
        wanted.AddField(e.field);
    (void)device;
    Devices::AVertexFormat* canonical = Devices::FormatCache::Acquire(wanted);
    if (!canonical)
        return nullptr;
    mFormat = canonical;
    mMapped = 0;
    for (int k = int(mEntries.size()) - 1; k >= 0; --k)
    {
        Entry& e = mEntries[size_t(k)];
        if (e.operation == eSkip)
            continue;
        // Every operation except a plain copy of one endpoint needs t, including eNearest, which
        // compares it with one half.
        if (e.operation != eFirst && e.operation != eSecond)
            mNeedsParameter = true;
        int found = -1;
        // The search runs from the back, so the last matching source field wins.
        for (int s = source.FieldCount() - 1; s >= 0 && found < 0; --s)
            if (source.Field(s).SameField(e.field))
                found = s;
        // A channel the source lacks keeps its place in the format, but its values are not written
        // here.
        if (found < 0 || found >= mLines.ChannelCount())
        {
            e.operation = eSkip;
            continue;
        }
        ++mMapped;
        e.source = int16_t(found);
        // The kind selects the arithmetic in ProcessChannelsInternal: 0 blends floats, 2 bytes, 3
        // 16-bit integers and 5 32-bit integers. Types outside these groups cannot be blended by
        // component and take the nearer endpoint.
        if (e.operation == eInterpolate)
        {
            const int type = source.Field(found).type;
            if (type >= 0 && type <= 3)
                e.kind = 0;
            else if (type == 4 || type == 5)
                e.kind = 2;
            else if (type == 6 || type == 7)
                e.kind = 3;
            else if (type >= 20 && type <= 23)
                e.kind = 5;
            else
                e.operation = eNearest;
        }
    }
    // Without a lookup the mapped count drops to zero, which makes Ready refuse all processing.
    // The format is still returned, so geometry can be built with it.
    if (mMapped > 0 && !InvertOriginalIndices())
        mMapped = 0;
    return mFormat.Get();
}

// Builds the reverse of the segment descriptors: from the vertex numbers they name to positions in
// the line buffer. A polyline at 0 to 2 with descriptors (10, 11) and (11, 12) gives base 10 and
// table 0, 1, 2, so original vertex 11 maps to 1.
bool StyleChannelHelper::InvertOriginalIndices()
{
    const std::vector<PolylineDesc>& polylines = mLines.Polylines();
    if (polylines.empty())
        return false;
    uint32_t lo = UINT32_MAX, hi = 0;
    bool identity = true;
    for (const PolylineDesc& p : polylines)
    {
        // Counts the segments without the closing one, whose end is the start vertex and is
        // already covered by the first descriptor.
        const int n = p.end - p.start;
        // Descriptors are optional in a polyline, but here one polyline without them, or with too
        // few, makes the whole inversion fail.
        if (n < 0 || p.segmentIndices.Count() < n || p.segmentIndices.Count() == 0)
            return false;
        const uint32_t first = p.segmentIndices[0].mFirstVertex;
        lo = std::min(lo, first), hi = std::max(hi, first);
        identity = identity && first == uint32_t(p.start);
        for (int i = 0; i < n; ++i)
        {
            const uint32_t second = p.segmentIndices[i].mSecondVertex;
            lo = std::min(lo, second), hi = std::max(hi, second);
            identity = identity && second == uint32_t(p.start + 1 + i);
        }
    }
    // Formed in 64 bits, because a highest index of UINT32_MAX would wrap the sum to 0.
    const uint64_t range = uint64_t(hi) + 1 - lo;
    const uint64_t vertices = uint64_t(std::max(0, mLines.VertexCount()));
    // When each descriptor names its own position no table is needed; an empty table tells
    // MapIndex to pass indices through.
    if (identity)
    {
        if (range > vertices)
            return false;
        mIndexRange = uint32_t(range);
        mIndexBase = 0;
        mTable.clear();
        return true;
    }
    // Limits memory when descriptors name widely scattered vertices. A buffer of 100 vertices may
    // use up to 7424 entries; the constant part leaves room for small buffers.
    if (range > vertices * kTableEntriesPerVertex + 1024)
        return false;
    // Running out of memory counts as a failed inversion, so the channels are left out instead of
    // an exception reaching the caller.
    try
    {
        mTable.assign(size_t(range), 0);
    }
    catch (const std::bad_alloc&)
    {
        mTable.clear();
        return false;
    }
    mIndexRange = uint32_t(range);
    mIndexBase = lo;
    for (const PolylineDesc& p : polylines)
    {
        // Table entries are later used as source vertex numbers, so a polyline ending past the
        // vertex count cancels the whole table.
        if (uint64_t(p.end) + 1 > vertices)
        {
            mTable.clear();
            return false;
        }
        // The first descriptor supplies the start vertex, and each segment's second vertex
        // supplies the next position. If two polylines name the same original vertex, the later
        // one wins.
        mTable[p.segmentIndices[0].mFirstVertex - lo] = uint32_t(p.start);
        for (int i = 0; i < p.end - p.start; ++i)
            mTable[p.segmentIndices[i].mSecondVertex - lo] = uint32_t(p.start + 1 + i);
    }
    return true;
}

// Translates an original vertex number into a line buffer position. With base 10, index 11 reads
// table entry 1; the test against the base comes first so that the subtraction cannot wrap.
bool StyleChannelHelper::MapIndex(uint32_t index, uint32_t& vertex) const
{
    if (!mTable.empty())
    {
        if (index < mIndexBase || index - mIndexBase >= mIndexRange)
            return false;
        vertex = mTable[index - mIndexBase];
        return true;
    }
    if (index >= mIndexRange)
        return false;
    vertex = index;
    return true;
}

// Used when the mapping ranges count output vertices directly. Both range ends are inclusive, and
// t starts at 0 until CalculateInterpolation sets it.
void StyleChannelHelper::ParseLineMappings(const Devices::LineMappings& mappings, MappedVertices& mapped) const
{
    for (int r = 0; r < mappings.Count(); ++r)
    {
        const Devices::LineMappings::Record& rec = mappings[r];
        uint32_t a, b;
        // An unusable record is passed over alone; the remaining ones are still mapped.
        if (rec.firstOutput < 0 || rec.lastOutput < rec.firstOutput || !MapIndex(uint32_t(rec.sourceVertex0), a) ||
            !MapIndex(uint32_t(rec.sourceVertex1), b))
            continue;
        for (int v = rec.firstOutput; v <= rec.lastOutput; ++v)
            mapped.push_back(MappedVertex{uint32_t(v), a, b, 0});
    }
}

// Used for indexed output, where a mapping range counts index positions and several positions can
// share one vertex. Each vertex is given to the first record that reaches it, so it is emitted
// once, in ascending order.
void StyleChannelHelper::ParseLineMappings(const Devices::LineMappings& mappings, int vertexCount,
                                           const uint32_t* indices, int indexCount, MappedVertices& mapped) const
{
    std::vector<int> owner(size_t(std::max(0, vertexCount)), -1);
    // Tracks the span of claimed vertices so the second loop scans only that part. If nothing is
    // claimed, the span stays empty and the loop does not run.
    int lo = vertexCount, hi = -1;
    for (int r = 0; r < mappings.Count(); ++r)
    {
        const Devices::LineMappings::Record& rec = mappings[r];
        for (int j = std::max(0, rec.firstOutput); j <= rec.lastOutput && j < indexCount; ++j)
        {
            const uint32_t v = indices[j];
            if (v < uint32_t(vertexCount) && owner[v] < 0)
            {
                owner[v] = r;
                lo = std::min(lo, int(v)), hi = std::max(hi, int(v));
            }
        }
    }
    for (int v = lo; v <= hi; ++v)
    {
        if (owner[size_t(v)] < 0)
            continue;
        const Devices::LineMappings::Record& rec = mappings[owner[size_t(v)]];
        uint32_t a, b;
        if (MapIndex(uint32_t(rec.sourceVertex0), a) && MapIndex(uint32_t(rec.sourceVertex1), b))
            mapped.push_back(MappedVertex{uint32_t(v), a, b, 0});
    }
}

// Projects each output position onto its source segment to get t. Output positions must already be
// written; if the format has no position, the t values stay as they were.
void StyleChannelHelper::CalculateInterpolation(Devices::VertexBufferBuilder& output, MappedVertices& mapped) const
{
    const Devices::AVertexFormat* format = output.VertexFormat();
    const int p = format ? format->IndexOf(Devices::eUsagePosition) : -1;
    if (p < 0)
        return;
    const Devices::VertexField& field = format->Field(p);
    const float* stream = output.Stream(field.stream);
    const int stride = output.Stride(field.stream);
    const Objects::ADevMatrix& m = mScreenToModel;
    for (MappedVertex& v : mapped)
    {
        const float* q = stream + size_t(v.output) * size_t(stride) + size_t(field.offset);
        float P[3] = {q[0], q[1], q[2]};
        // Source positions are in model space, so screen positions are brought there first. The
        // point is multiplied as a row vector, with the translation in row 3, and then divided by
        // w.
        if (mUseScreenToModel)
        {
            float h[4];
            for (int c = 0; c < 4; ++c)
                h[c] = P[0] * m(0, c) + P[1] * m(1, c) + P[2] * m(2, c) + m(3, c);
            // A w of zero is replaced by 1 to avoid dividing by zero.
            const float w = h[3] == 0.0f ? 1.0f : h[3];
            P[0] = h[0] / w, P[1] = h[1] / w, P[2] = h[2] / w;
        }
        const float* A = mSourcePositions + size_t(v.first) * 3;
        const float* B = mSourcePositions + size_t(v.second) * 3;
        const float d[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
        const float L = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // A segment of no length has no direction to project on, so the first endpoint is used.
        if (L == 0)
        {
            v.t = 0;
            continue;
        }
        const float dot = (P[0] - A[0]) * d[0] + (P[1] - A[1]) * d[1] + (P[2] - A[2]) * d[2];
        // L is the squared length, so no square root is needed. For A = (0,0,0), B = (4,0,0) and P
        // = (1,2,0), dot is 4 and L is 16, giving t = 0.25; points beyond either end are clamped
        // to that end.
        v.t = dot <= 0 ? 0.0f : dot >= L ? 1.0f : dot / L;
    }
}

void StyleChannelHelper::ProcessChannelsInternal(Devices::VertexBufferBuilder& output,
                                                 const MappedVertices& mapped) const
{
    const int vertices = mLines.VertexCount();
    for (int k = int(mEntries.size()) - 1; k >= 0; --k)
    {
        const Entry& e = mEntries[size_t(k)];
        // Covers channels left out on purpose as well as those with no source counterpart.
        if (e.operation == eSkip || e.source < 0)
            continue;
        const ChannelDesc& channel = mLines.VertexChannel(e.source);
        // Source strides are in bytes, while output strides and offsets count floats.
        const int s = channel.Stride(), words = s / 4;
        float* stream = output.Stream(e.field.stream);
        const int stride = output.Stride(e.field.stream);
        const int outVertices = output.VertexCount();
        for (const MappedVertex& m : mapped)
        {
            // Records that point outside the source or output vertices are ignored, so one bad
            // record does not stop the others.
            if (int(m.first) >= vertices || int(m.second) >= vertices || int(m.output) >= outVertices)
                continue;
            const char* A = channel.Stream() + size_t(m.first) * size_t(s);
            const char* B = channel.Stream() + size_t(m.second) * size_t(s);
            auto* out = reinterpret_cast<char*>(stream + size_t(m.output) * size_t(stride) + size_t(e.field.offset));
            // Plain endpoint copies ignore t. For eNearest, a t of exactly 0.5 still picks the
            // first endpoint.
            const float t = m.t;
            if (e.operation == eInterpolateNormalized && channel.Field().type == Devices::eFieldFloat3)
            {
                float a[3], b[3], r[3];
                // Copying through locals avoids relying on the alignment of the byte streams.
                std::memcpy(a, A, 12), std::memcpy(b, B, 12);
                for (int c = 0; c < 3; ++c)
                    r[c] = b[c] * t + a[c] * (1 - t);
                // Opposite normals can cancel to zero at the midpoint; that vector is written as
                // it is, since it cannot be scaled to unit length.
                const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
                if (length > 0)
                    for (float& x : r)
                        x /= length;
                std::memcpy(out, r, 12);
            }
            else if (e.operation == eInterpolate || e.operation == eInterpolateNormalized)
            {
                switch (e.kind)
                {
                case 2:
                    // Components are blended as unsigned bytes and the fraction is cut off: 10 and
                    // 21 at t = 0.5 give 15.5, stored as 15.
                    for (int c = 0; c < s; ++c)
                        out[c] = char(uint8_t(int(float(uint8_t(B[c])) * t + float(uint8_t(A[c])) * (1 - t))));
                    break;
                case 3:
                    for (int c = 0; c < s / 2; ++c)
                    {
                        int16_t a, b;
                        std::memcpy(&a, A + 2 * c, 2), std::memcpy(&b, B + 2 * c, 2);
                        // Signed values are cut toward zero, so -3 and 0 at t = 0.5 give -1.
                        const int16_t r = int16_t(int(float(b) * t + float(a) * (1 - t)));
                        std::memcpy(out + 2 * c, &r, 2);
                    }
                    break;
                case 5:
                    for (int c = 0; c < words; ++c)
                    {
                        int32_t a, b;
                        std::memcpy(&a, A + 4 * c, 4), std::memcpy(&b, B + 4 * c, 4);
                        const int32_t r = int32_t(float(b) * t + float(a) * (1 - t));
                        std::memcpy(out + 4 * c, &r, 4);
                    }
                    break;
                default:
                    for (int c = 0; c < words; ++c)
                    {
                        float a, b;
                        std::memcpy(&a, A + 4 * c, 4), std::memcpy(&b, B + 4 * c, 4);
                        const float r = b * t + a * (1 - t);
                        std::memcpy(out + 4 * c, &r, 4);
                    }
                }
            }
            else if (e.operation == eNearest)
                std::memcpy(out, t <= 0.5f ? A : B, size_t(words) * 4);
            else
                std::memcpy(out, e.operation == eFirst ? A : B, size_t(words) * 4);
        }
    }
}

// Formats are compared by address, so an equal layout held in another format object is not
// accepted.
bool StyleChannelHelper::Ready(const Devices::VertexBufferBuilder& output) const
{
    return mFormat && mMapped >= 1 && output.VertexFormat() == mFormat.Get();
}

// Overwrites t in the caller's records when any channel needs it. The projection is skipped if all
// operations merely copy an endpoint.
void StyleChannelHelper::ProcessChannels(Devices::VertexBufferBuilder& output, MappedVertices& mapped)
{
    if (!Ready(output))
        return;
    if (mNeedsParameter)
        CalculateInterpolation(output, mapped);
    ProcessChannelsInternal(output, mapped);
}

void StyleChannelHelper::ProcessChannels(Devices::VertexBufferBuilder& output, const Devices::LineMappings& mappings)
{
    // The final overload tests this again; checking here avoids parsing mappings for an output
    // that would be refused.
    if (!Ready(output))
        return;
    MappedVertices mapped;
    ParseLineMappings(mappings, mapped);
    ProcessChannels(output, mapped);
}

void StyleChannelHelper::ProcessChannels(Devices::VertexBufferBuilder& output, Devices::IndexBufferBuilder& indices,
                                         const Devices::LineMappings& mappings)
{
    if (!Ready(output))
        return;
    MappedVertices mapped;
    // Goes through the index list because these mapping ranges refer to index positions, not
    // vertices.
    ParseLineMappings(mappings, output.VertexCount(), indices.Indices(), indices.Count(), mapped);
    ProcessChannels(output, mapped);
}

// Returns false and leaves the stored matrix alone when the format is not fixed yet, no operation
// needs t, or the line positions are in screen space already.
bool StyleChannelHelper::CalculateScreenToModelTransform(Devices::ADrawContext& context, TraversalState& state,
                                                         Devices::IRenderItem& item)
{
    if (!mFormat || !mNeedsParameter || mLines.PositionInScreenSpace())
        return false;
    Objects::AutoPtr<Objects::SharedMatrix> world = state.GetItemMatrix(item);
    Objects::ADevMatrix inverse;
    // An item without its own matrix uses a default-constructed one here.
    inverse.SetInverse(world ? world->Matrix() : Objects::ADevMatrix());
    mScreenToModel.SetMultiply(context.ViewLocaleProjInverse(), inverse);
    return true;
}

// Same steps and conditions as the context version, but the caller supplies the matrix that leads
// out of screen space.
bool StyleChannelHelper::CalculateScreentoModelTransform(const Objects::ADevMatrix& screenMatrix,
                                                         TraversalState& state, Devices::IRenderItem& item)
{
    if (!mFormat || !mNeedsParameter || mLines.PositionInScreenSpace())
        return false;
    Objects::AutoPtr<Objects::SharedMatrix> world = state.GetItemMatrix(item);
    Objects::ADevMatrix inverse;
    inverse.SetInverse(world ? world->Matrix() : Objects::ADevMatrix());
    mScreenToModel.SetMultiply(screenMatrix, inverse);
    return true;
}

// Has no effect before AcquireFormat, because only there is it settled whether t is needed.
// Afterwards a null matrix switches the transform off, and output positions are projected as they
// are.
void StyleChannelHelper::ScreenToModel(const Objects::ADevMatrix* matrix)
{
    if (!mFormat)
        return;
    if (mNeedsParameter && matrix)
    {
        mScreenToModel = *matrix;
        mUseScreenToModel = true;
    }
    else
        mUseScreenToModel = false;
}
} // namespace Vyx::Graphics
