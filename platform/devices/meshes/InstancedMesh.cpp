/*
 * Draws one mesh for the instances of a reference-counted instance buffer and can present that
 * buffer's fields to the device under other semantics. OverrideInstanceFormat only stores the
 * wish; UpdateFormat builds a second vertex buffer with the same bytes and a renamed format, and
 * Draw prefers that copy while it exists. Changing the instance buffer drops the copy, so
 * UpdateFormat has to run again before the override shows. Unless the constructor was given a box,
 * each change of buffer also recomputes the model box around the placed instances.
 */
#include "platform/devices/meshes/InstancedMesh.h"

#include <vector>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/strings/UString.h"

namespace
{
// Texture sets from here on are bound by no device.
constexpr int kUnboundTexCoord = 64;
}

namespace Vyx::Devices
{

InstancedMesh::InstancedMesh(Vyx::Objects::EPrimitiveType primitiveType, AVertexBuffer* vertices,
                             AIndexBuffer* indices, BaseInstanceBuffer* instances,
                             const Vyx::Objects::Box3* box)
    : SimpleMesh(primitiveType, vertices, indices, box), mBoxGiven(box != nullptr)
{
    // Goes through the setter, which takes the reference and reads mBoxGiven, already set by the
    // initialiser list.
    InstanceBuffer(instances);
}

InstancedMesh::~InstancedMesh()
{
    // Gives back the reference held on the instance buffer.
    InstanceBuffer(nullptr);
}

Vyx::Objects::UString* InstancedMesh::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.InstancedMesh");
    return id;
}

void* InstancedMesh::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return SimpleMesh::GetInterface(id);
}

Vyx::Objects::UString* InstancedMesh::ClassName()
{
    return InterfaceID();
}

void InstancedMesh::InstanceBuffer(BaseInstanceBuffer* instances)
{
    // The new reference is taken before the old one is released, so passing the buffer already
    // held cannot destroy it in between.
    if (instances)
        instances->AddRef();
    BaseInstanceBuffer* old = mInstances;
    mInstances = instances;
    // What was drawn in the old buffer's place is made again at UpdateFormat.
    mDrawn = nullptr;
    mDrawnFrom = nullptr;
    if (old)
        old->ReleaseRef();
    if (!mBoxGiven)
        IncludeInstances();
}

void InstancedMesh::IncludeInstances()
{
    // Starts again from the mesh's own box; otherwise the box widened for the previous instances
    // would itself be transformed and grow with each call.
    ComputeBox();
    if (!mInstances || ModelBox().IsEmpty())
        return;
    const Vyx::Objects::Box3 model = ModelBox();
    Vyx::Objects::Box3 all;
    Vyx::Objects::ADevMatrix m;
    // InstanceMatrix ends the loop by returning false. All eight corners are transformed because a
    // rotation can make any of them the outermost. The bits of c choose the corner: 5 (binary 101)
    // takes the largest x, the smallest y and the largest z. A box from -1 to 1 in x, placed at 0
    // and at 10, gives -1 to 11.
    for (int j = 0; mInstances->InstanceMatrix(j, m); ++j)
        for (int c = 0; c < 8; ++c)
            all.Include(m.TransformPoint(vec3<float>{(c & 1) ? model.mMax.x : model.mMin.x,
                                                     (c & 2) ? model.mMax.y : model.mMin.y,
                                                     (c & 4) ? model.mMax.z : model.mMin.z}));
    // With no instance matrix at all, the mesh's own box stays.
    if (!all.IsEmpty())
        ModelBox(all);
}

void InstancedMesh::Draw(ADrawContext& context, int)
{
    AVirtualDevice* device = context.VirtualDevice();
    if (!device || !mInstances || !mInstances->Buffer() || mInstances->InstanceCount() <= 0)
        return;
    device->DrawMesh(context, PrimitiveType(), VertexBuffer(), IndexBuffer(),
                     mDrawn ? mDrawn.Get() : mInstances->Buffer());
}

AVertexFormat* InstancedMesh::InstanceFormat() const
{
    if (mDrawn)
        return mDrawn->VertexFormat();
    return mInstances ? mInstances->VertexFormat() : nullptr;
}

void InstancedMesh::OverrideInstanceFormat(AVertexFormat* format)
{
    // An existing mDrawn keeps its old semantics until UpdateFormat runs.
    mOverride = format;
}

bool InstancedMesh::UpdateFormat()
{
    AVertexBuffer* buffer = mInstances ? mInstances->Buffer() : nullptr;
    AVertexFormat* own = buffer ? buffer->VertexFormat() : nullptr;
    // Nothing to rename, so the instance buffer itself is drawn; this counts as success.
    if (!mOverride || !own)
    {
        mDrawn = nullptr;
        mDrawnFrom = nullptr;
        return true;
    }
    // The drawn format: the buffer's fields in their places, those the
    // override names under its semantics.
    Vyx::Objects::AutoPtr<AVertexFormat> format = Vyx::Objects::MakeShared<AVertexFormat>();
    if (!format)
        return false;
    // Walks the buffer's fields, not the override's, so an override field that matches no place
    // adds nothing, though it still claims its semantic. A field matched by place is renamed even
    // when another override field claims its old semantic.
    for (const VertexField& field : own->Fields())
    {
        const VertexField* renamed = nullptr;
        bool taken = false;
        for (const VertexField& o : mOverride->Fields())
        {
            // Usage codes may carry flags above their low byte.
            if (o.stream == field.stream && o.offset == field.offset && o.type == field.type)
                renamed = &o;
            else if ((o.usage & 0xFF) == (field.usage & 0xFF) && o.usageIndex == field.usageIndex)
                taken = true;
        }
        if (renamed)
        {
            VertexField f = field;
            // Flags above the low byte stay the buffer's own: usage 0x105 renamed to 0x03 becomes
            // 0x103.
            f.usage = (field.usage & ~0xFF) | (renamed->usage & 0xFF);
            f.usageIndex = renamed->usageIndex;
            f.name = renamed->name;
            format->AddField(f);
        }
        else if (!taken)
            format->AddField(field);
        else
        {
            // Kept in its place (so its stream keeps its stride) under a
            // texture set no device binds.
            VertexField f = field;
            f.usage = eUsageTexCoord;
            // Adding the number of fields so far keeps these indices distinct: a displaced first
            // field gets 64, a displaced third one 66.
            f.usageIndex = kUnboundTexCoord + format->FieldCount();
            f.name = nullptr;
            format->AddField(f);
        }
    }
    // The same buffer under an equal format is drawn as it was made.
    if (mDrawn && mDrawnFrom == buffer && mDrawnRevision == buffer->Revision() && mDrawn->VertexFormat() &&
        mDrawn->VertexFormat()->ValueEquals(*format))
        return true;
    // Dropped before the rebuild, so that on a failure below Draw falls back to the instance
    // buffer under its own format.
    mDrawn = nullptr;
    mDrawnFrom = nullptr;
    // Every field keeps its place, so each stream keeps its stride.
    for (int s = 0; s < own->StreamCount(); ++s)
        if (format->Stride(s) != own->Stride(s))
            return false;
    std::vector<uint8_t> bytes;
    {
        // The lock covers just the copying. Streams are laid end to end in stream order: sizes of
        // 1600 and 800 bytes give 2400, the second starting at 1600.
        std::lock_guard guard(buffer->Lock());
        try
        {
            for (int s = 0; s < buffer->StreamCount(); ++s)
                bytes.insert(bytes.end(), buffer->StreamData(s), buffer->StreamData(s) + buffer->StreamSize(s));
        }
        catch (...)
        {
            return false;
        }
    }
    Vyx::Objects::AutoPtr<AVertexBuffer> drawn = Vyx::Objects::MakeShared<AVertexBuffer>(
        format.Get(), buffer->VertexCount(), bytes.data(), buffer->Usage(), buffer->Access(), buffer->State(),
        buffer->VirtualDevice());
    if (!drawn || !drawn->IsValid())
        return false;
    // Buffer and revision are noted with the copy; a later UpdateFormat compares both to tell
    // whether the bytes must be copied again.
    mDrawn = drawn;
    mDrawnFrom = buffer;
    mDrawnRevision = buffer->Revision();
    return true;
}

} // namespace Vyx::Devices
