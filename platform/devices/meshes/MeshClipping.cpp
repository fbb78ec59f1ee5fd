/*
 * Cuts triangles or segments against a union of convex plane sets and builds new buffers from what
 * is left. Initialize works out how a vertex's streams lie end to end in one Record of 32-bit
 * words, ClipGeometry collects the sets, and Finish runs the work under a guard against memory
 * running out. FinishClipping turns the mesh into a plain list and hands each primitive to
 * ClipPrimitive, which either keeps its source indices or splits it and passes the pieces to Emit.
 * New vertices and indices gather in mNewVertices and mOutIndices and become buffers only if
 * something changed.
 */
#include "platform/devices/meshes/MeshClipping.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/Formats.h"

namespace Vyx::Devices
{

namespace
{
// A vertex counts as on a plane (inside) within this fraction of the mesh's
// size, so that primitives touching a boundary are not cut into slivers.
constexpr float kRelativeTolerance = 1e-6f;

bool IsTriangles(int type)
{
    return type == Vyx::Objects::EPRIMITIVE_TRIANGLELIST || type == Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP;
}
bool IsLines(int type)
{
    return type == Vyx::Objects::EPRIMITIVE_LINELIST || type == Vyx::Objects::EPRIMITIVE_LINESTRIP;
}
} // namespace

MeshClipping::MeshClipping() = default;
MeshClipping::~MeshClipping() = default;

// Resets everything from an earlier mesh, the plane sets included, so sets have to be added after
// this call. mUsable turns true only at the very end, which makes FinishClipping refuse a mesh
// that failed any check here.
bool MeshClipping::Initialize(AVertexBuffer* vertices, AIndexBuffer* indices, int primitiveType)
{
    mVertices = vertices;
    mIndices = indices;
    mType = primitiveType & Vyx::Objects::kPrimitiveTypeMask;
    mSets.clear();
    mVertexOutput = nullptr;
    mIndexOutput = nullptr;
    mUsable = false;
    mStreamStart.clear();
    mRecordWords = 0;
    mPositionWord = -1;
    if (!vertices || !vertices->VertexFormat() || !(IsTriangles(mType) || IsLines(mType)))
        return false;
    AVertexFormat* format = vertices->VertexFormat();
    for (int s = 0; s < vertices->StreamCount(); ++s)
    {
        // Strides count 32-bit words. With strides of 3 and 2 the streams start at words 0 and 3
        // and a record has 5 words.
        mStreamStart.push_back(mRecordWords);
        mRecordWords += format->Stride(s);
    }
    const int position = format->PositionElement();
    if (position < 0)
        return false;
    const VertexField& field = format->Field(position);
    // Either type will do because only the first three words are read as the position.
    if ((field.type != eFieldFloat3 && field.type != eFieldFloat4) || field.stream >= vertices->StreamCount())
        return false;
    mPositionWord = mStreamStart[static_cast<size_t>(field.stream)] + field.offset;
    mOutputType = IsTriangles(mType) ? Vyx::Objects::EPRIMITIVE_TRIANGLELIST : Vyx::Objects::EPRIMITIVE_LINELIST;
    mUsable = true;
    return true;
}

bool MeshClipping::ClipGeometry(int count, const Vyx::Objects::XPlane<float>* planes)
{
    if (count < 0 || (count > 0 && !planes))
        return false;
    // The set is filled aside and added whole. A set with count 0 has no plane to fail, so it
    // keeps every primitive; with no set added at all the region is empty and nothing remains.
    std::vector<vec4<float>> set;
    set.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        set.push_back(planes[i].Coefficients());
    mSets.push_back(std::move(set));
    return true;
}

// Gathers one vertex from all streams into a single record. The words are raw bits, so fields that
// are not floats travel through unchanged. The caller holds the vertex buffer's lock and has
// checked that the index is in range.
MeshClipping::Record MeshClipping::ReadVertex(uint32_t vertex) const
{
    Record record(static_cast<size_t>(mRecordWords));
    AVertexFormat* format = mVertices->VertexFormat();
    for (int s = 0; s < mVertices->StreamCount(); ++s)
    {
        const size_t stride = static_cast<size_t>(format->Stride(s));
        std::memcpy(record.data() + mStreamStart[static_cast<size_t>(s)],
                    mVertices->StreamData(s) + size_t(vertex) * stride * 4, stride * 4);
    }
    return record;
}

// Positive on the side that is kept. The result is a distance only for a plane whose normal has
// unit length, and it is compared with the tolerance as it stands.
float MeshClipping::Value(const vec4<float>& plane, const Record& record) const
{
    const float* p = record.data() + mPositionWord;
    return plane.x * p[0] + plane.y * p[1] + plane.z * p[2] + plane.w;
}

// Blends field by field, since a record mixes floats with packed data that must not be treated as
// floats. The result starts as a copy of a, so words that no field covers keep a's value.
MeshClipping::Record MeshClipping::Interpolate(const Record& a, const Record& b, float t) const
{
    Record out(a);
    AVertexFormat* format = mVertices->VertexFormat();
    for (const VertexField& field : format->Fields())
    {
        if (field.stream >= mVertices->StreamCount())
            continue;
        const int at = mStreamStart[static_cast<size_t>(field.stream)] + field.offset;
        const int words = field.SizeInWords();
        if (at < 0 || at + words > mRecordWords)
            continue;
        switch (field.type)
        {
        case eFieldFloat1:
        case eFieldFloat2:
        case eFieldFloat3:
        case eFieldFloat4:
            for (int k = 0; k < words; ++k)
                out[size_t(at + k)] = a[size_t(at + k)] + (b[size_t(at + k)] - a[size_t(at + k)]) * t;
            break;
        case eFieldUByte4Norm:
        {
            // Each byte of a colour interpolates on its own.
            uint8_t ca[4], cb[4], co[4];
            std::memcpy(ca, &a[size_t(at)], 4);
            std::memcpy(cb, &b[size_t(at)], 4);
            // Rounds to the nearest value: from 10 to 20 at t = 0.25 gives 12.5, stored as 13.
            for (int k = 0; k < 4; ++k)
                co[k] = static_cast<uint8_t>(std::lround(float(ca[k]) + (float(cb[k]) - float(ca[k])) * t));
            std::memcpy(&out[size_t(at)], co, 4);
            break;
        }
        default:
            // Integer fields cannot be blended: the nearer vertex's value.
            if (t > 0.5f)
                for (int k = 0; k < words; ++k)
                    out[size_t(at + k)] = b[size_t(at + k)];
            break;
        }
    }
    return out;
}

// Appends a finished piece as new vertices with their indices. Each piece brings its own copies,
// even of corners that were source vertices, and shares none with its neighbours.
void MeshClipping::Emit(const std::vector<Record>& piece)
{
    // New vertices are numbered after all source vertices, the same order in which FinishClipping
    // lays out the output data.
    const uint32_t base = static_cast<uint32_t>(mVertices->VertexCount() + static_cast<int>(mNewVertices.size()));
    for (const Record& r : piece)
        mNewVertices.push_back(r);
    if (mOutputType == Vyx::Objects::EPRIMITIVE_LINELIST)
    {
        mOutIndices.push_back(base);
        mOutIndices.push_back(base + 1);
        return;
    }
    // A convex piece becomes a fan.
    for (uint32_t k = 1; k + 1 < piece.size(); ++k)
    {
        mOutIndices.push_back(base);
        mOutIndices.push_back(base + k);
        mOutIndices.push_back(base + k + 1);
    }
}

// Tries the cheap case first: a primitive inside one set keeps its source indices and adds no
// vertices. Otherwise the sets take turns at splitting it, and changed is set even if several sets
// together cover it completely, because it is then made of new pieces.
void MeshClipping::ClipPrimitive(const uint32_t* corners, int cornerCount, bool& changed)
{
    std::vector<Record> primitive;
    for (int k = 0; k < cornerCount; ++k)
        primitive.push_back(ReadVertex(corners[k]));
    // The scale is the largest absolute coordinate of this primitive, but at least 1: a coordinate
    // of 500 gives a tolerance of 0.0005, and a primitive close to the origin gets 0.000001.
    float scale = 0.0f;
    for (const Record& r : primitive)
        for (int k = 0; k < 3; ++k)
            scale = std::fmax(scale, std::fabs(r[size_t(mPositionWord + k)]));
    const float tolerance = kRelativeTolerance * std::fmax(scale, 1.0f);

    // Wholly inside one set: kept as it is.
    for (const auto& set : mSets)
    {
        bool inside = true;
        for (const vec4<float>& plane : set)
            for (const Record& r : primitive)
                inside = inside && Value(plane, r) >= -tolerance;
        if (inside)
        {
            for (int k = 0; k < cornerCount; ++k)
                mOutIndices.push_back(corners[k]);
            return;
        }
    }
    changed = true;
    const bool lines = cornerCount == 2;
    // What no set has taken yet; each set takes its part and leaves the
    // pieces outside it (one per plane it cuts) for the next sets.
    std::vector<std::vector<Record>> remaining{primitive};
    for (const auto& set : mSets)
    {
        // Since a set passes on only what lies outside it, an area where two sets overlap is
        // emitted by the first one alone.
        std::vector<std::vector<Record>> outside;
        for (std::vector<Record>& piece : remaining)
        {
            std::vector<Record> current = std::move(piece);
            // Each plane splits current in two: the outer part is final for this set, the inner
            // part goes on to the next plane. What survives all planes lies inside the set.
            for (const vec4<float>& plane : set)
            {
                std::vector<Record> in, out;
                const size_t n = current.size();
                for (size_t i = 0; i < n; ++i)
                {
                    // A segment has no closing edge from its last point back to its first, unlike
                    // a polygon.
                    if (lines && i + 1 == n)
                        break;
                    const Record& a = current[i];
                    const Record& b = current[(i + 1) % n];
                    const float da = Value(plane, a), db = Value(plane, b);
                    const bool ina = da >= -tolerance, inb = db >= -tolerance;
                    if (lines)
                    {
                        // One segment: the piece on each side.
                        if (ina && inb)
                            in = {a, b};
                        else if (!ina && !inb)
                            out = {a, b};
                        else
                        {
                            // One end is inside and the other is not, so da and db differ and the
                            // divisor is not zero. With da = 3 and db = -1, t is 0.75, three
                            // quarters of the way from a to b.
                            const Record m = Interpolate(a, b, da / (da - db));
                            if (ina)
                                in = {a, m}, out = {m, b};
                            else
                                out = {a, m}, in = {m, b};
                        }
                        break;
                    }
                    if (ina)
                        in.push_back(a);
                    else
                        out.push_back(a);
                    if (ina != inb)
                    {
                        // The crossing point goes to both sides at the same place in the walk, so
                        // both parts stay closed and keep the winding.
                        const Record m = Interpolate(a, b, da / (da - db));
                        in.push_back(m);
                        out.push_back(m);
                    }
                }
                // Fewer points than this make no primitive, so such a side is dropped.
                const size_t least = lines ? 2 : 3;
                if (out.size() >= least)
                    outside.push_back(std::move(out));
                current = in.size() >= least ? std::move(in) : std::vector<Record>{};
                if (current.empty())
                    break;
            }
            if (!current.empty())
                Emit(current);
        }
        remaining = std::move(outside);
        if (remaining.empty())
            break;
    }
}

// Out of memory reports true with null outputs, which callers read as an unchanged mesh; false
// would tell them that nothing is left to draw.
bool MeshClipping::Finish()
{
    try
    {
        return FinishClipping();
    }
    catch (const std::bad_alloc&)
    {
        // The mesh is kept as it was rather than half clipped.
        Sys::Error("Out of memory while clipping a mesh.", "MeshClipping");
        mVertexOutput = nullptr;
        mIndexOutput = nullptr;
        return true;
    }
}

bool MeshClipping::FinishClipping()
{
    // Clearing the results first lets Finish run again, for instance after another set was added,
    // without mixing in old output.
    mVertexOutput = nullptr;
    mIndexOutput = nullptr;
    mNewVertices.clear();
    mOutIndices.clear();
    if (!mUsable)
        return false;
    const int vertexCount = mVertices->VertexCount();
    std::vector<uint32_t> order;
    {
        // This lock ends with the block and is taken again below for the clipping itself. The
        // vertex buffer is locked before the index buffer.
        std::lock_guard guard(mVertices->Lock());
        if (mIndices)
        {
            std::lock_guard indexGuard(mIndices->Lock());
            for (int i = 0; i < mIndices->ElementCount(); ++i)
                order.push_back(mIndices->Index(i));
        }
        else
            for (int i = 0; i < vertexCount; ++i)
                order.push_back(static_cast<uint32_t>(i));
    }
    // Strips become lists of their primitives (odd triangles turned back to
    // keep the winding).
    std::vector<uint32_t> list;
    if (mType == Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP)
    {
        // The strip 0, 1, 2, 3 becomes (0, 1, 2) and (2, 1, 3). Adding 2 to i, rather than
        // subtracting from the size, keeps strips of fewer than three indices from wrapping round.
        for (size_t i = 0; i + 2 < order.size(); ++i)
        {
            if (i % 2 == 0)
                list.insert(list.end(), {order[i], order[i + 1], order[i + 2]});
            else
                list.insert(list.end(), {order[i + 1], order[i], order[i + 2]});
        }
    }
    else if (mType == Vyx::Objects::EPRIMITIVE_LINESTRIP)
    {
        for (size_t i = 0; i + 1 < order.size(); ++i)
            list.insert(list.end(), {order[i], order[i + 1]});
    }
    else
        list = std::move(order);

    const int per = mOutputType == Vyx::Objects::EPRIMITIVE_LINELIST ? 2 : 3;
    // A strip is a change of form even when nothing is cut away.
    bool changed = mType != mOutputType;
    // Held to the end of the function, because ReadVertex and the copying below read the stream
    // data directly.
    std::lock_guard guard(mVertices->Lock());
    for (size_t first = 0; first + size_t(per) <= list.size(); first += size_t(per))
    {
        bool valid = true;
        for (int k = 0; k < per; ++k)
            valid = valid && list[first + size_t(k)] < static_cast<uint32_t>(vertexCount);
        // A primitive naming a vertex that does not exist is dropped.
        if (!valid)
        {
            changed = true;
            continue;
        }
        ClipPrimitive(&list[first], per, changed);
    }
    // Tested before changed, so that a mesh cut away completely gives false and not an empty
    // buffer.
    if (mOutIndices.empty())
        return false;
    if (!changed)
        return true;

    // The output keeps every source vertex, then the new ones.
    AVertexFormat* format = mVertices->VertexFormat();
    const int total = vertexCount + static_cast<int>(mNewVertices.size());
    // Laid out stream by stream: all vertices of the first stream, source then new, followed by
    // all of the second. Keeping the source vertices, used or not, leaves the indices of untouched
    // primitives valid.
    std::vector<float> data;
    for (int s = 0; s < mVertices->StreamCount(); ++s)
    {
        const size_t stride = static_cast<size_t>(format->Stride(s));
        const float* source = reinterpret_cast<const float*>(mVertices->StreamData(s));
        data.insert(data.end(), source, source + size_t(vertexCount) * stride);
        for (const Record& r : mNewVertices)
        {
            const float* begin = r.data() + mStreamStart[static_cast<size_t>(s)];
            data.insert(data.end(), begin, begin + stride);
        }
    }
    mVertexOutput = new AVertexBuffer(format, total, data.data(), mVertices->Usage(), mVertices->Access(),
                                      mVertices->State(), mVertices->VirtualDevice());
    // With 65536 vertices the highest index is 65535, which still fits 16 bits; one vertex more
    // needs 32.
    const bool sixteen = total <= 65536;
    std::vector<uint16_t> shortIndices;
    if (sixteen)
        for (uint32_t i : mOutIndices)
            shortIndices.push_back(static_cast<uint16_t>(i));
    mIndexOutput = new AIndexBuffer(static_cast<int>(mOutIndices.size()), sixteen ? 2 : 4,
                                    sixteen ? static_cast<const void*>(shortIndices.data())
                                            : static_cast<const void*>(mOutIndices.data()),
                                    0, 3, 2, mVertices->VirtualDevice());
    // The two buffers are given out together or not at all, since the new indices may refer to
    // vertices that only the new vertex buffer has.
    if (!mVertexOutput->IsValid() || !mIndexOutput->IsValid())
    {
        Sys::Error("Out of memory while clipping a mesh.", "MeshClipping");
        mVertexOutput = nullptr;
        mIndexOutput = nullptr;
    }
    return true;
}

} // namespace Vyx::Devices
