// Editable line buffers from line meshes, and back to line-list meshes and
// stylization line buffers.

#include <cstdint>
#include <array>
#include <cstring>
#include <vector>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/LineMappings.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/stylization/LineBuffer.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "stylization/lines/LineConnectivity.h"

namespace Vyx::Graphics
{
namespace
{
// Passed as the vertex size to MoveTo and LineTo so that their check against VertexBytes()
// succeeds; the vertices given with it are already in the buffer's layout.
constexpr int kAnySize = 99999999;

// Finds the mesh to read, going through the best mesh of a LOD mesh first. Null unless it has
// vertices, a vertex buffer, a line-list or line-strip type and a position field, so BuildFromMesh
// need not test these again.
Devices::SimpleMesh* LineMeshOf(Devices::IRenderGeom& geometry)
{
    Devices::IRenderGeom* g = &geometry;
    if (auto* lod = static_cast<Devices::LODMesh*>(g->GetInterface(Devices::LODMesh::InterfaceID())))
        g = lod->BestMesh();
    auto* mesh = g ? static_cast<Devices::SimpleMesh*>(g->GetInterface(Devices::SimpleMesh::InterfaceID()))
                   : nullptr;
    if (!mesh || mesh->VertexCount() <= 0 || !mesh->VertexBuffer())
        return nullptr;
    // Only the low twelve bits of the primitive type take part in the comparison.
    const int type = static_cast<int>(mesh->PrimitiveType()) & 0xfff;
    if (type != Objects::EPRIMITIVE_LINELIST && type != Objects::EPRIMITIVE_LINESTRIP)
        return nullptr;
    Devices::AVertexFormat* format = mesh->VertexFormat();
    return format && format->Contains(Devices::eUsagePosition) ? mesh : nullptr;
}

// The vertices of a buffer as one interleaved array, with its format.
struct Vertices
{
    Objects::AutoPtr<Devices::AVertexFormat> format;
    const char* data = nullptr;
    std::vector<char> interleaved;
    int count = 0;
    int bytes = 0; // per vertex
};

// Fills `out` in one of two ways. A single stream is left mapped and read in place, and the caller
// must unmap it after use; several streams are copied into one interleaved array and unmapped
// here. When it returns false, nothing is left mapped.
bool ReadVertices(Devices::AVertexBuffer& buffer, Vertices& out)
{
    out.count = buffer.VertexCount();
    if (buffer.StreamCount() < 2)
    {
        out.format = buffer.VertexFormat();
        out.data = static_cast<const char*>(buffer.Map(0, Devices::eMapRead, 0, 0, 0x20));
        // Strides and field offsets count 4-byte words; `bytes` is in bytes.
        out.bytes = buffer.Stride(0) * 4;
        if (!out.data)
            buffer.UnMap(0, 0, 0);
        return out.data != nullptr;
    }
    Devices::AVertexFormat combined;
    // Each stream's fields start where the previous stream's end. Strides of 3 and 2 words give
    // bases 0 and 3 and a combined stride of 5, so a field at offset 0 of the second stream moves
    // to offset 3.
    std::vector<int> base(size_t(buffer.StreamCount()), 0);
    int stride = 0;
    for (int s = 0; s < buffer.StreamCount(); ++s)
    {
        base[size_t(s)] = stride;
        stride += buffer.Stride(s);
    }
    for (const Devices::VertexField& f : buffer.VertexFormat()->Fields())
    {
        if (f.stream < 0 || f.stream >= buffer.StreamCount())
            return false;
        Devices::VertexField field = f;
        field.offset = f.offset + base[size_t(f.stream)];
        field.stream = 0;
        combined.AddField(field);
    }
    // `combined` lives on the stack, so the format that outlasts this call has to come from the
    // cache.
    out.format = Devices::FormatCache::Acquire(combined);
    if (!out.format)
        return false;
    out.bytes = stride * 4;
    out.interleaved.assign(size_t(out.count) * size_t(out.bytes), 0);
    for (int s = 0; s < buffer.StreamCount(); ++s)
    {
        const char* data = static_cast<const char*>(buffer.Map(s, Devices::eMapRead, 0, 0, 0x20));
        const size_t width = size_t(buffer.Stride(s)) * 4;
        if (data)
            for (int v = 0; v < out.count; ++v)
                std::memcpy(out.interleaved.data() + size_t(v) * size_t(out.bytes) + size_t(base[size_t(s)]) * 4,
                            data + size_t(v) * width, width);
        // Unmapped before the null test, so that a failed map is also paired with its unmap.
        buffer.UnMap(s, 0, 0);
        if (!data)
            return false;
    }
    // Points into the vector beside it, so it holds only while `interleaved` is neither resized
    // nor destroyed.
    out.data = out.interleaved.data();
    return true;
}
} // namespace

EditableLineBuffer::EditableLineBuffer(Devices::IRenderGeom& geometry, LineConnectivity* connectivity)
{
    mFormat = new Devices::AVertexFormat();
    mFormat->AddRef();
    BuildFromMesh(geometry, connectivity);
}

// Creates the channels from the source format and then takes one of three routes: the runs of the
// connectivity when one is given, over vertices or over indices; chaining of the pairs of a line
// list; or a single polyline for a strip. Each route repacks the vertices and hands them to the
// ordinary building methods. A geometry that cannot be read leaves the buffer without channels.
void EditableLineBuffer::BuildFromMesh(Devices::IRenderGeom& geometry, LineConnectivity* connectivity)
{
    Devices::SimpleMesh* mesh = LineMeshOf(geometry);
    if (!mesh)
        return;
    Devices::AVertexBuffer& vb = *mesh->VertexBuffer();
    Vertices source;
    const bool single = vb.StreamCount() < 2;
    if (!ReadVertices(vb, source))
        return;
    // Keeps the single stream mapped until the function returns, whichever route it leaves by,
    // because `source.data` points straight into it. It is set up only after ReadVertices
    // succeeds, as a failed read has already unmapped.
    struct Unmap
    {
        Devices::AVertexBuffer& vb;
        bool single;
        ~Unmap()
        {
            if (single)
                vb.UnMap(0, 0, 0);
        }
    } unmap{vb, single};

    // The channels start empty, so their element counts agree at zero and the vertex count stays
    // zero until the first append.
    for (const Devices::VertexField& field : source.format->Fields())
    {
        auto* channel = new ChannelDesc(field, 128);
        if (!AddVertexChannel(channel))
            channel->Delete();
    }
    // Our channels are packed in field order; read each field of a source
    // vertex from its place in the source layout.
    const int ownBytes = VertexBytes();
    // At least one byte, so that there is a real address even for a layout without fields.
    std::vector<char> scratch(size_t(ownBytes > 0 ? ownBytes : 1));
    // Returns the same scratch memory on each call, so the result must be copied or appended
    // before the next call.
    auto repack = [&](const char* vertex) -> const char*
    {
        for (int k = 0; k < mFormat->FieldCount(); ++k)
            std::memcpy(scratch.data() + mFormat->Field(k).offset * 4,
                        vertex + source.format->Field(k).offset * 4, size_t(mFormat->Field(k).SizeInMemory()));
        return scratch.data();
    };
    const int n = source.count;
    auto vertexAt = [&](int v) { return source.data + int64_t(v) * source.bytes; };
    const float one = 1.0f;
    const int type = static_cast<int>(mesh->PrimitiveType()) & 0xfff;
    Devices::AIndexBuffer* ib = mesh->IndexBuffer();

    if (connectivity && !ib)
    {
        // The connectivity's runs over the vertex positions.
        unsigned s = 0;
        for (int k = 0; k < connectivity->PolylineCount(); ++k)
        {
            const int first = connectivity->GetPolyline(k)[0], last = connectivity->GetPolyline(k)[1];
            std::vector<int> points;
            // A run names the first and last position of consecutive line-list pairs. Each pair
            // gives its start point, and the last pair its end as well: positions 0 to 5 yield 0,
            // 2, 4, 5, which is three segments over four points.
            for (int v = first; v < last; v += 2)
                points.push_back(v);
            points.push_back(last);
            bool inRange = true;
            for (int v : points)
                inRange = inRange && v >= 0 && v < n;
            if (points.size() < 2 || !inRange)
                continue; // too short, or positions outside the vertices
            const bool closed = connectivity->IsClosed(k);
            // Read before the run is appended, so that the descriptors can name the vertex numbers
            // this run is about to receive in the buffer.
            const int start = mVertexCount;
            const int end = start + static_cast<int>(points.size()) - 1;
            Objects::SegmentIndexDescList descriptors;
            for (int v = start; v < end; ++v)
                descriptors.Add({unsigned(v), unsigned(v + 1), s++});
            // The closing segment's descriptor goes last, where the segment order expects it.
            if (closed)
                descriptors.Add({unsigned(end), unsigned(start), s++});
            std::vector<char> run(points.size() * size_t(ownBytes));
            for (size_t i = 0; i < points.size(); ++i)
                std::memcpy(run.data() + i * size_t(ownBytes), repack(vertexAt(points[i])), size_t(ownBytes));
            AddPolyline(run.data(), static_cast<int>(points.size()), closed, descriptors);
        }
        return;
    }

    // Index values and the vertex each line-list position names. An index
    // outside the vertices is left out with its pair (or strip position).
    std::vector<uint32_t> idx;
    if (ib)
    {
        const void* mapped = ib->Map(Devices::eMapRead, 0, 0, 0x20);
        if (!mapped)
        {
            ib->UnMap(0, 0);
            return;
        }
        // An element format of 2 means 16-bit indices; they are widened so that the rest of the
        // code handles one type.
        const bool shortIndices = ib->ElementFormat() == 2;
        idx.resize(size_t(ib->ElementCount()));
        for (int i = 0; i < ib->ElementCount(); ++i)
            idx[size_t(i)] = shortIndices ? static_cast<const uint16_t*>(mapped)[i]
                                          : static_cast<const uint32_t*>(mapped)[i];
        ib->UnMap(0, 0);
    }
    else
    {
        // Without an index buffer position i names vertex i, which lets the list and strip routes
        // below ignore the difference.
        idx.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            idx[size_t(i)] = uint32_t(i);
    }
    auto valid = [&](uint32_t v) { return v < uint32_t(n); };
    // Compares whole source vertices byte by byte, so two vertices at one position that differ in
    // another field are not the same.
    auto same = [&](uint32_t a, uint32_t b) { return std::memcmp(vertexAt(int(a)), vertexAt(int(b)), size_t(source.bytes)) == 0; };

    if (connectivity && ib)
    {
        // The connectivity's runs over the index positions.
        unsigned s = 0;
        for (int k = 0; k < connectivity->PolylineCount(); ++k)
        {
            const int first = connectivity->GetPolyline(k)[0], last = connectivity->GetPolyline(k)[1];
            std::vector<int> points;
            for (int p = first; p < last; p += 2)
                points.push_back(p);
            points.push_back(last);
            bool inRange = true;
            // Both the position in the index array and the vertex it names must exist; one bad
            // point drops the whole run.
            for (int p : points)
                inRange = inRange && p >= 0 && p < int(idx.size()) && valid(idx[size_t(p)]);
            if (points.size() < 2 || !inRange)
                continue;
            const bool closed = connectivity->IsClosed(k);
            Objects::SegmentIndexDescList descriptors;
            // Descriptors name source vertices through the index values, and `s` numbers the
            // segments across the kept runs. With indices 4 5 5 6 6 7 and a run from 0 to 5, the
            // points are vertices 4, 5, 6, 7 and the descriptors (4, 5, 0), (5, 6, 1), (6, 7, 2).
            for (size_t i = 0; i + 1 < points.size(); ++i)
                descriptors.Add({idx[size_t(points[i])], idx[size_t(points[i + 1])], s++});
            if (closed)
                descriptors.Add({idx[size_t(points.back())], idx[size_t(points.front())], s++});
            std::vector<char> run(points.size() * size_t(ownBytes));
            for (size_t i = 0; i < points.size(); ++i)
                std::memcpy(run.data() + i * size_t(ownBytes), repack(vertexAt(int(idx[size_t(points[i])]))),
                            size_t(ownBytes));
            AddPolyline(run.data(), static_cast<int>(points.size()), closed, descriptors);
        }
        return;
    }

    // Joins pairs into polylines while each one starts at the index the previous one ended with.
    // The pairs 0 1, 1 2, 2 0 become MoveTo 0, LineTo 1, LineTo 2 and Close: three vertices and
    // three segments, not a fourth vertex repeating the first.
    if (type == Objects::EPRIMITIVE_LINELIST)
    {
        bool havePrevious = false;
        uint32_t previous = 0, startIndex = 0;
        const size_t pairs = idx.size() / 2;
        for (size_t k = 0; k < pairs; ++k)
        {
            const uint32_t a = idx[2 * k], b = idx[2 * k + 1];
            // A pair with equal indices has no length; it is skipped without ending the chain.
            if (a == b)
                continue;
            if (!valid(a) || !valid(b))
            {
                havePrevious = false; // the chain breaks at a pair that names no vertices
                continue;
            }
            // Continuation is judged by index alone. Equal vertices under different indices start
            // a new polyline here, although they do count as a match when closing.
            if (!havePrevious || a != previous)
            {
                MoveTo(repack(vertexAt(int(a))), kAnySize, &one);
                LineTo(repack(vertexAt(int(b))), kAnySize, &one, a, b, unsigned(k));
                startIndex = a;
            }
            else
            {
                // A chain that returns to its start closes only if the next pair does not carry on
                // from there. With 0 1, 1 2, 2 0, 0 3 the third pair appends vertex 0 again and
                // the result is one open polyline of five vertices.
                const bool nextContinues = k + 1 < pairs && idx[2 * k + 2] == b;
                if (nextContinues || (b != startIndex && !same(b, startIndex)))
                    LineTo(repack(vertexAt(int(b))), kAnySize, &one, a, b, unsigned(k));
                else
                    Close(a, startIndex, unsigned(k));
            }
            previous = b;
            havePrevious = true;
        }
        return;
    }

    // Line strip: one polyline over the index positions.
    std::vector<uint32_t> strip;
    for (uint32_t v : idx)
        if (valid(v))
            strip.push_back(v);
    int m = static_cast<int>(strip.size());
    bool closed = false;
    // A strip that ends on its first vertex is closed and loses the repeated end: 0 1 2 0 keeps
    // three vertices, with descriptors (0, 1, 0), (1, 2, 1) and (2, 0, 2). Two equal vertices
    // alone are not taken as closed.
    if (m > 2 && same(strip.front(), strip.back()))
    {
        closed = true;
        --m;
    }
    if (m < 2)
        return;
    Objects::SegmentIndexDescList descriptors;
    // The segment number is the position among the kept strip vertices, after invalid indices have
    // been left out.
    for (int i = 0; i + 1 < m; ++i)
        descriptors.Add({strip[size_t(i)], strip[size_t(i + 1)], unsigned(i)});
    if (closed)
        descriptors.Add({strip[size_t(m - 1)], strip[0], unsigned(m - 1)});
    std::vector<char> run(size_t(m) * size_t(ownBytes));
    for (int i = 0; i < m; ++i)
        std::memcpy(run.data() + size_t(i) * size_t(ownBytes), repack(vertexAt(int(strip[size_t(i)]))),
                    size_t(ownBytes));
    AddPolyline(run.data(), m, closed, descriptors);
}

// Indexed output stores each buffer vertex once and refers to it by index pairs; otherwise each
// segment writes its own two vertices, so shared ones are repeated. An open polyline of four
// vertices takes 4 vertices and 6 indices in the first form and 6 vertices in the second.
Devices::IRenderGeom* EditableLineBuffer::GenerateRenderGeom(Devices::AVirtualDevice* device, bool indexed)
{
    if (!device || mVertexCount < 1 || mPolylines.empty())
        return nullptr;
    const int bytes = VertexBytes();
    Objects::AutoPtr<Devices::AVertexFormat> format = Devices::FormatCache::Acquire(*mFormat);
    if (!format)
        return nullptr;
    Devices::AIndexBuffer* ib = nullptr;
    Devices::AVertexBuffer* vb = nullptr;
    if (indexed)
    {
        Devices::VertexBufferBuilder builder(mVertexCount, format.Get());
        if (builder.StreamCount() <= 1)
        {
            // Held as floats, so the size is in 4-byte units, while GetVertex writes whole
            // vertices at byte offsets.
            std::vector<float> data(size_t(mVertexCount) * size_t(bytes / 4));
            for (int v = 0; v < mVertexCount; ++v)
                GetVertex(v, reinterpret_cast<char*>(data.data()) + size_t(v) * size_t(bytes), unsigned(bytes), bytes,
                          nullptr);
            builder.AddVertices(mVertexCount, data.data());
        }
        vb = builder.ToVertexBuffer(device, 0, 3, 2, true);
        // Twice the vertex count is enough: a closed polyline has as many segments as vertices and
        // an open one has one fewer, with two indices per segment.
        Devices::IndexBufferBuilder indices(mVertexCount * 2, false);
        for (const PolylineDesc& p : mPolylines)
        {
            for (int i = p.start; i < p.end; ++i)
            {
                indices.AddIndex(uint32_t(i));
                indices.AddIndex(uint32_t(i + 1));
            }
            if (p.closed)
            {
                indices.AddIndex(uint32_t(p.end));
                indices.AddIndex(uint32_t(p.start));
            }
        }
        ib = indices.ToIndexBuffer(device, device->Caps().sixteenBitIndices, 0, 3, 2, true);
    }
    else
    {
        const int n = GetLineSegmentCount();
        Devices::VertexBufferBuilder builder(2 * n, format.Get());
        if (builder.StreamCount() <= 1 && n > 0)
        {
            std::vector<float> data(size_t(2 * n) * size_t(bytes / 4));
            char* out = reinterpret_cast<char*>(data.data());
            LineSegmentIterator it = GetLineSegmentIterator();
            it.MoveFirst();
            // Segment s fills the vertex slots 2s and 2s + 1.
            for (size_t s = 0; it.MoveNext(); ++s)
                it.GetLineSegment(out + 2 * s * size_t(bytes), unsigned(bytes), out + (2 * s + 1) * size_t(bytes),
                                  unsigned(bytes), bytes, nullptr, nullptr);
            builder.AddVertices(2 * n, data.data());
        }
        vb = builder.ToVertexBuffer(device, 0, 3, 2, true);
    }
    if (!vb)
    {
        // No mesh will take over the index buffer on this path, so it is released here.
        if (ib)
            ib->Delete();
        return nullptr;
    }
    vb->State(vb->State() | Devices::eResourceDynamic);
    auto* mesh = new Devices::SimpleMesh(Objects::EPRIMITIVE_LINELIST, vb, ib, nullptr);
    // This is the one reference handed to the caller.
    mesh->AddRef();

    Objects::AutoPtr<Devices::LineMappings> mappings = new Devices::LineMappings();
    int m = 0;
    LineSegmentIterator it = GetLineSegmentIterator();
    it.MoveFirst();
    while (it.MoveNext())
    {
        if (!it.HasSegmentMappingInfo())
            continue;
        const Objects::SegmentIndexDesc& d = it.GetSegmentIndexDesc();
        Devices::LineMappings::Record r;
        r.firstOutput = m;
        r.lastOutput = m + 1;
        r.sourceVertex0 = int(d.mFirstVertex);
        r.sourceVertex1 = int(d.mSecondVertex);
        r.lineIndex = int(d.mSourceSegment);
        mappings->Add(r);
        m += 2;
    }
    // Without any descriptor the mesh gets no mapping at all. The key is this buffer's address,
    // which identifies the source only while the buffer exists.
    if (mappings->Count() > 0)
    {
        mappings->SourceKey(reinterpret_cast<uintptr_t>(this));
        mesh->LineIndexMapping(mappings.Get());
    }
    return mesh;
}

// Passes on positions, closing and descriptors; W values and the other channels are not carried
// over.
Symbols::LineBuffer* EditableLineBuffer::GenerateLineBuffer() const
{
    const int position = mFormat->IndexOf(Devices::eUsagePosition);
    // A position is read as three floats, so elements under 12 bytes are refused.
    if (position < 0 || mChannels[size_t(position)]->Stride() < 12)
        return nullptr;
    const ChannelDesc& c = *mChannels[size_t(position)];
    auto* out = new Symbols::LineBuffer(mVertexCount, 3, false);
    auto point = [&](int i)
    {
        float p[3];
        std::memcpy(p, c.Stream() + int64_t(i) * c.Stride(), sizeof p);
        return std::array<double, 3>{p[0], p[1], p[2]};
    };
    for (const PolylineDesc& p : mPolylines)
    {
        const bool described = p.segmentIndices.Count() > 0;
        auto s = point(p.start);
        out->MoveTo(s[0], s[1], s[2]);
        for (int i = p.start + 1; i <= p.end; ++i)
        {
            auto q = point(i);
            // Index of the segment that ends at vertex i: with a start of 4, vertex 5 ends segment
            // 0. A polyline with fewer descriptors than segments gets plain lines for the rest.
            const int k = i - p.start - 1;
            if (described && k < p.segmentIndices.Count())
            {
                const Objects::SegmentIndexDesc& d = p.segmentIndices[k];
                out->LineTo(q[0], q[1], q[2], int(d.mFirstVertex), int(d.mSecondVertex), int(d.mSourceSegment));
            }
            else
                out->LineTo(q[0], q[1], q[2]);
        }
        if (p.closed)
        {
            // The closing segment follows the end - start ordinary ones, so for the range 4..6 it
            // has index 2.
            const int k = p.end - p.start;
            if (described && k < p.segmentIndices.Count())
            {
                const Objects::SegmentIndexDesc& d = p.segmentIndices[k];
                out->Close(int(d.mFirstVertex), int(d.mSecondVertex), int(d.mSourceSegment));
            }
            else
                out->Close();
        }
    }
    return out;
}
} // namespace Vyx::Graphics
