/*
 * Implements geometry over a counted vertex buffer and an optional index buffer, along with the
 * plain fallbacks of its base interface. Counting, normal generation and strip conversion all
 * treat a mesh without indices as one that uses its vertices in order. The two operations that
 * change the data build a complete new buffer first and then swap it in through the setters, so
 * other holders of the old buffer are not affected. Buffer contents are read under the buffer's
 * own lock. The bounding box is stored separately and does not follow a later change of vertex
 * buffer by itself.
 */
#include "platform/devices/meshes/SimpleMesh.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* IRenderGeom::InterfaceID()
{
    // Ids are compared by pointer throughout, which relies on interning to give equal strings one
    // object; the static makes the lookup happen once.
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.IRenderGeom");
    return id;
}

void* IRenderGeom::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* IConsolidateableGeom::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.IConsolidateableGeom");
    return id;
}

SimpleMesh::SimpleMesh(Vyx::Objects::EPrimitiveType primitiveType, AVertexBuffer* vertices,
                       AIndexBuffer* indices, const Vyx::Objects::Box3* box)
    : mType(primitiveType)
{
    // The buffers are set before the box because ComputeBox reads mVertices. Both members start as
    // null, so these first calls release nothing.
    VertexBuffer(vertices);
    IndexBuffer(indices);
    if (box)
        mBox = *box;
    else
        ComputeBox();
}

SimpleMesh::~SimpleMesh()
{
    if (mVertices)
        mVertices->ReleaseRef();
    if (mIndices)
        mIndices->ReleaseRef();
}

Vyx::Objects::UString* SimpleMesh::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.SimpleMesh");
    return id;
}

void* SimpleMesh::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    // This interface is a second base class, so its part of the object may lie at another address
    // than `this`. The cast adjusts the pointer before it becomes a void*, after which no
    // adjustment is possible.
    if (id == IConsolidateableGeom::InterfaceID())
        return static_cast<IConsolidateableGeom*>(this);
    return IRenderGeom::GetInterface(id);
}

Vyx::Objects::UString* SimpleMesh::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::ARefCounted* SimpleMesh::GroupingKey() const
{
    // The buffer's address is the key, so two meshes with equal vertices in separate buffers do
    // not group, and replacing the buffer changes the group.
    return mVertices;
}

int SimpleMesh::VertexCount() const
{
    return mVertices ? mVertices->VertexCount() : 0;
}

AVertexFormat* SimpleMesh::VertexFormat() const
{
    return mVertices ? mVertices->VertexFormat() : nullptr;
}

int SimpleMesh::PrimitiveCount() const
{
    // Indices decide the count when there are any, since they may use a vertex several times or
    // not at all. Seven elements make 3 listed lines, 6 strip lines, 2 listed triangles with one
    // element left over, or 5 strip triangles.
    const int n = mIndices ? mIndices->ElementCount() : VertexCount();
    switch (mType & Vyx::Objects::kPrimitiveTypeMask)
    {
    case Vyx::Objects::EPRIMITIVE_POINTLIST:
    case Vyx::Objects::EPRIMITIVE_POINTSPRITE:
        return n;
    case Vyx::Objects::EPRIMITIVE_LINELIST:
        return n / 2;
    case Vyx::Objects::EPRIMITIVE_LINESTRIP:
        return n > 1 ? n - 1 : 0;
    case Vyx::Objects::EPRIMITIVE_TRIANGLELIST:
        return n / 3;
    case Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP:
    case Vyx::Objects::EPRIMITIVE_TRIANGLEFAN:
        return n > 2 ? n - 2 : 0;
    default:
        return 0;
    }
}

void SimpleMesh::VertexBuffer(AVertexBuffer* vertices)
{
    // Taking the new reference first keeps the buffer alive when the same one is set again and
    // this mesh is its only holder. The box is left as it was, so a caller who brings other
    // positions has to call ComputeBox or set a box.
    if (vertices)
        vertices->AddRef();
    if (mVertices)
        mVertices->ReleaseRef();
    mVertices = vertices;
}

void SimpleMesh::IndexBuffer(AIndexBuffer* indices)
{
    if (indices)
        indices->AddRef();
    if (mIndices)
        mIndices->ReleaseRef();
    mIndices = indices;
}

void SimpleMesh::ComputeBox()
{
    // Starting from an empty box means that a mesh without usable positions ends up empty and does
    // not keep stale bounds.
    mBox = Vyx::Objects::Box3();
    if (!mVertices || !mVertices->VertexFormat())
        return;
    const AVertexFormat* f = mVertices->VertexFormat();
    const int i = f->PositionElement();
    if (i < 0)
        return;
    const VertexField& field = f->Field(i);
    if (field.type != eFieldFloat3 && field.type != eFieldFloat4)
        return;
    std::lock_guard guard(mVertices->Lock());
    const uint8_t* data = mVertices->StreamData(field.stream);
    // Strides and offsets are counted in 32-bit words, hence the factor 4 to reach bytes. With a
    // stride of 8 and an offset of 3, vertex 2 is read at byte 2 * 32 + 12 = 76.
    const size_t stride = static_cast<size_t>(f->Stride(field.stream)) * 4;
    for (int v = 0; v < mVertices->VertexCount(); ++v)
    {
        // Three floats are taken for either accepted type, so the fourth of a Float4 has no part
        // in the box. Every vertex counts, even one that no index refers to.
        float p[3];
        std::memcpy(p, data + static_cast<size_t>(v) * stride + static_cast<size_t>(field.offset) * 4,
                    sizeof(p));
        mBox.Include(vec3<float>{p[0], p[1], p[2]});
    }
}

void SimpleMesh::Draw(ADrawContext& context, int)
{
    if (AVirtualDevice* device = context.VirtualDevice())
        device->DrawMesh(context, mType, mVertices, mIndices);
}

} // namespace Vyx::Devices

namespace Vyx::Devices
{

bool IRenderGeom::ComputeMissingVertexData(AVertexFormat* format, float)
{
    // This fallback creates no channels: it agrees only when no format is asked for or the
    // geometry's format already has the same bits.
    return !format || (VertexFormat() && VertexFormat()->FormatBits() == format->FormatBits());
}

bool IRenderGeom::CanConsolidatePrimitiveType() const
{
    // Masking drops the higher bits of the type, so flags stored there do not change the answer.
    switch (PrimitiveType() & 0xFFF)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 14:
        return true;
    default:
        return false;
    }
}

bool IRenderGeom::ConvertPrimitiveType(Vyx::Objects::EPrimitiveType primitiveType)
{
    // No conversion is made here; the answer is true only if the geometry is already of the wanted
    // kind, with the bits outside the mask ignored on both sides.
    return (PrimitiveType() & Vyx::Objects::kPrimitiveTypeMask) ==
           (primitiveType & Vyx::Objects::kPrimitiveTypeMask);
}

std::vector<uint32_t> SimpleMesh::DrawIndices() const
{
    std::vector<uint32_t> out;
    try
    {
        if (mIndices)
        {
            // The lock is held over the whole loop, so the element count and the indices belong to
            // one state of the buffer.
            std::lock_guard guard(mIndices->Lock());
            out.reserve(static_cast<size_t>(mIndices->ElementCount()));
            for (int i = 0; i < mIndices->ElementCount(); ++i)
                out.push_back(mIndices->Index(i));
        }
        else
        {
            const int n = VertexCount();
            out.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                out.push_back(static_cast<uint32_t>(i));
        }
    }
    catch (...)
    {
        // The mesh is then drawn, split or measured as if it had no primitives.
        out.clear();
        Sys::Error("Out of memory: the mesh's indices cannot be listed.", "SimpleMesh");
    }
    return out;
}

bool SimpleMesh::ComputeMissingVertexData(AVertexFormat* format, float)
{
    AVertexFormat* have = VertexFormat();
    // Asking for no format succeeds even without vertices, as there is nothing to add; asking for
    // one without vertices to extend fails.
    if (!format || !have)
        return format == nullptr;
    bool missing = false;
    // Channels are matched by usage and usage index alone. A channel present with a different
    // field type does not count as missing and by itself causes no rebuild.
    for (const VertexField& f : format->Fields())
        missing = missing || have->IndexOf(f.usage, f.usageIndex) < 0;
    if (!missing)
        return true;
    // The mesh keeps the channels it has: the new format is the one asked for
    // with the mesh's other fields after it (a mesh drawn once with an effect
    // that reads fewer channels would otherwise lose its colours).
    AVertexFormat* target = nullptr;
    try
    {
        // The fields are added to a copy, so the caller's format stays as it was.
        AVertexFormat wanted(*format);
        for (const VertexField& f : have->Fields())
            if (wanted.IndexOf(f.usage, f.usageIndex) < 0)
            {
                // The field keeps its usage and type, but its old offset and stream described the
                // old layout and are reset before it joins the new one.
                VertexField kept = f;
                kept.offset = -1;
                kept.stream = 0;
                wanted.AddField(kept);
            }
        target = FormatCache::Acquire(wanted);
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory: the mesh is unchanged and the caller hears false.
        return false;
    }
    if (!target)
        return false;
    // Every field the new format shares with the old one is copied; the others start
    // from their defaults.
    const int n = VertexCount();
    VertexBufferBuilder out(target);
    if (!out.SetVertexCount(n))
        return false;
    {
        // The old vertices stay locked while they are copied; the scope ends before normals are
        // computed and the new buffer is made.
        std::lock_guard guard(mVertices->Lock());
        for (const VertexField& f : target->Fields())
        {
            const int src = have->IndexOf(f.usage, f.usageIndex);
            for (int v = 0; v < n; ++v)
            {
                // Words are copied only between fields of equal type, because nothing here
                // converts one type to another. A channel whose type differs is treated like a
                // missing one and gets its default.
                if (src >= 0 && have->Field(src).type == f.type)
                {
                    const VertexField& sf = have->Field(src);
                    const uint8_t* from = mVertices->StreamData(sf.stream) +
                                          (static_cast<size_t>(v) * have->Stride(sf.stream) + sf.offset) * 4;
                    float value[4] = {0, 0, 0, 0};
                    std::memcpy(value, from, static_cast<size_t>(sf.SizeInWords()) * 4);
                    out.SetField(v, f.usage, f.usageIndex, value, f.SizeInWords());
                }
                else if (f.usage == eUsageColor)
                    out.SetColor(v, 0xFFFFFFFFu);
                else if (f.usage == eUsageDrawOrder)
                {
                    // Draw order needs an explicit 1, whereas missing texture coordinates are left
                    // as the builder made them.
                    const float one = 1.0f;
                    out.SetField(v, f.usage, f.usageIndex, &one, 1);
                }
            }
        }
    }
    // Normals the mesh already had were copied above, so they are computed only where there were
    // none.
    if (target->Contains(eUsageNormal) && !have->Contains(eUsageNormal))
    {
        // Area-weighted face normals, summed at each vertex.
        std::vector<float> normals;
        try
        {
            normals.assign(static_cast<size_t>(n) * 3, 0.0f);
        }
        catch (...)
        {
            // Out of memory: no normals are made and the caller hears false; the mesh is unchanged.
            return false;
        }
        const std::vector<uint32_t> idx = DrawIndices();
        const int type = mType & Vyx::Objects::kPrimitiveTypeMask;
        const int pos = target->PositionElement();
        // Positions are read from the builder's new stream, not the old buffer. The pointer is to
        // floats, so stride and offset in words apply directly, without the factor 4.
        const float* stream = out.Stream(target->Field(pos).stream);
        const int stride = target->Stride(target->Field(pos).stream);
        auto position = [&](uint32_t v)
        { return stream + static_cast<size_t>(v) * stride + target->Field(pos).offset; };
        auto face = [&](uint32_t a, uint32_t b, uint32_t c)
        {
            // A triangle that names a vertex beyond the buffer is skipped, which keeps the reads
            // of positions and the writes to `normals` in range.
            if (a >= static_cast<uint32_t>(n) || b >= static_cast<uint32_t>(n) ||
                c >= static_cast<uint32_t>(n))
                return;
            const float *pa = position(a), *pb = position(b), *pc = position(c);
            const float u[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
            const float w[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
            // The cross product is left unnormalised because its length is twice the triangle's
            // area, which gives the weighting. Corners (0,0,0), (2,0,0) and (0,2,0) give (0,0,4)
            // for an area of 2.
            const float nn[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                 u[0] * w[1] - u[1] * w[0]};
            for (uint32_t v : {a, b, c})
                for (int k = 0; k < 3; ++k)
                    normals[v * 3 + static_cast<uint32_t>(k)] += nn[k];
        };
        // Odd strip triangles swap their first two corners so that all normals face the same way:
        // indices 0, 1, 2, 3 give (0,1,2) and (2,1,3).
        if (type == Vyx::Objects::EPRIMITIVE_TRIANGLELIST)
            for (size_t i = 0; i + 2 < idx.size(); i += 3)
                face(idx[i], idx[i + 1], idx[i + 2]);
        else if (type == Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP)
            for (size_t i = 0; i + 2 < idx.size(); ++i)
                (i % 2) ? face(idx[i + 1], idx[i], idx[i + 2]) : face(idx[i], idx[i + 1], idx[i + 2]);
        for (int v = 0; v < n; ++v)
        {
            float* nv = &normals[static_cast<size_t>(v) * 3];
            const float len = std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]);
            // A zero sum, from a vertex in no counted triangle or from faces that cancel out,
            // cannot be normalised; it gets +Z, which avoids a division by zero.
            if (len > 0.0f)
                out.SetNormal(v, nv[0] / len, nv[1] / len, nv[2] / len);
            else
                out.SetNormal(v, 0.0f, 0.0f, 1.0f);
        }
    }
    // The new buffer takes over the device, usage, access and state of the old one. Until this
    // succeeds the mesh has not been touched.
    AVertexBuffer* replaced = out.ToVertexBuffer(mVertices->VirtualDevice(), mVertices->Usage(),
                                                 mVertices->Access(), mVertices->State());
    if (!replaced)
        return false;
    // Vertex count and order are unchanged, so the index buffer still fits, and the box needs no
    // update.
    VertexBuffer(replaced);
    return true;
}

bool SimpleMesh::ConvertPrimitiveType(Vyx::Objects::EPrimitiveType primitiveType)
{
    const int from = mType & Vyx::Objects::kPrimitiveTypeMask;
    const int to = primitiveType & Vyx::Objects::kPrimitiveTypeMask;
    if (from == to)
        return true;
    const std::vector<uint32_t> idx = DrawIndices();
    // Three times the index count exceeds what either conversion emits: a strip of 5 gives 9
    // triangle indices or 8 line indices, against 15.
    IndexBufferBuilder ib(static_cast<int>(idx.size() * 3));
    if (from == Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP && to == Vyx::Objects::EPRIMITIVE_TRIANGLELIST)
    {
        // Every other triangle of a strip is turned round, so that all keep the strip's winding.
        for (size_t i = 0; i + 2 < idx.size(); ++i)
            if (!((i % 2) ? ib.AddTriangle(idx[i + 1], idx[i], idx[i + 2])
                          : ib.AddTriangle(idx[i], idx[i + 1], idx[i + 2])))
                return false;
    }
    else if (from == Vyx::Objects::EPRIMITIVE_LINESTRIP && to == Vyx::Objects::EPRIMITIVE_LINELIST)
    {
        // Each inner point ends one line and starts the next, so it is written twice: 4, 5, 6
        // becomes 4, 5, 5, 6.
        for (size_t i = 0; i + 1 < idx.size(); ++i)
            if (!ib.AddIndex(idx[i]) || !ib.AddIndex(idx[i + 1]))
                return false;
    }
    else
        return false;
    AIndexBuffer* indices = ib.ToIndexBuffer(mVertices ? mVertices->VirtualDevice() : nullptr);
    if (!indices && !idx.empty() && idx.size() > 2)
        return false;
    IndexBuffer(indices);
    // Only the masked bits are replaced, so flags in the rest of the type survive the conversion.
    // The type changes together with the indices, since list indices read as a strip would draw
    // other shapes.
    mType = static_cast<Vyx::Objects::EPrimitiveType>((mType & ~Vyx::Objects::kPrimitiveTypeMask) | to);
    return true;
}

} // namespace Vyx::Devices
