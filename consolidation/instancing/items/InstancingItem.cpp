#include "consolidation/instancing/items/InstancingItem.h"

#include "consolidation/instancing/items/InstanceRecordBuffer.h"
#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

#include <mutex>

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
namespace
{
// Instance buffers are read with these map arguments.
constexpr int kReadAccess = 1;
constexpr int kReadState = 32;

Devices::InstancedMesh* AsInstancedMesh(Devices::IRenderGeom* geometry)
{
    return geometry ? static_cast<Devices::InstancedMesh*>(
                          geometry->GetInterface(Devices::InstancedMesh::InterfaceID()))
                    : nullptr;
}
} // namespace

InstancingItem::InstancingItem(InstancingBin* bin) : mBin(bin) {}

InstancingItem::InstancingItem(const InstancingItem& other)
    : RenderItem(other), NetObjectCountImpl(other), mBin(other.mBin),
      mContainsInvalidSegment(other.mContainsInvalidSegment), mSegments(other.mSegments)
{
}

InstancingItem::~InstancingItem()
{
    for (int i = 0; i < mSegments.Count(); ++i)
        if (InstancingSegment* segment = mSegments[i]; segment && segment->Item() == this)
            segment->Item(nullptr);
}

Objects::UString* InstancingItem::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"InstancingItem");
    return id;
}

void* InstancingItem::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return RenderItem::GetInterface(id);
}

Objects::UString* InstancingItem::ClassName()
{
    return InterfaceID();
}

bool InstancingItem::AddSegment(InstancingSegment* segment)
{
    if (!segment || !mSegments.Add(segment))
        return false;
    segment->Item(this);
    return true;
}

void InstancingItem::Update()
{
    if (mContainsInvalidSegment)
        (void)Consolidate();
    mContainsInvalidSegment = false;
}

bool InstancingItem::Consolidate()
{
    const int count = mSegments.Count();
    if (count == 0)
        return true;
    Devices::InstancedMesh* mesh = AsInstancedMesh(RenderGeometry());
    Devices::BaseInstanceBuffer* instances = mesh ? mesh->InstanceBuffer() : nullptr;
    Devices::AVertexBuffer* old = instances ? instances->Buffer() : nullptr;
    Devices::AVertexFormat* format = old ? old->VertexFormat() : nullptr;
    ListOfInstancingSegment kept;
    if (!format)
    {
        // No records to keep: only the valid segments stay listed.
        for (int i = 0; i < count; ++i)
            if (mSegments[i]->IsValid() && !kept.Add(mSegments[i]))
                return false;
        mSegments = kept;
        return true;
    }
    Devices::VertexBufferBuilder builder;
    builder.SetVertexFormat(format);
    const int stride = format->Stride(0);
    const int total = old->VertexCount();
    // The old records stay mapped while the runs of valid ones are copied.
    bool ok = true;
    {
        std::lock_guard guard(old->Lock());
        const auto* data = static_cast<const float*>(old->Map(0, kReadAccess, 0, 0, kReadState));
        if (!data)
            return false;
        int runStart = -1;
        int runLength = 0;
        uint32_t position = 0;
        auto flush = [&]()
        {
            if (runLength > 0 &&
                builder.AddVertices(runLength, data + static_cast<size_t>(runStart) * stride) < 0)
                ok = false;
            runStart = -1;
            runLength = 0;
        };
        for (int i = 0; i < count && ok; ++i)
        {
            InstancingSegment* segment = mSegments[i];
            if (!segment->IsValid())
            {
                // Dropped: it no longer names this item.
                segment->Item(nullptr);
                flush();
                continue;
            }
            const int n = static_cast<int>(segment->Count());
            // A segment naming records the buffer does not hold is a bug;
            // its records are dropped rather than read past the buffer.
            if (static_cast<int64_t>(segment->First()) + n > total)
            {
                segment->Item(nullptr);
                flush();
                continue;
            }
            if (runStart >= 0 && runStart + runLength != static_cast<int>(segment->First()))
                flush();
            if (runStart < 0)
                runStart = static_cast<int>(segment->First());
            runLength += n;
            if (!kept.Add(segment))
                ok = false;
        }
        if (ok)
            flush();
        old->UnMap(0, 0, 0);
        if (ok)
        {
            // Positions are moved only once every record was copied.
            for (int i = 0; i < kept.Count(); ++i)
            {
                kept[i]->MoveTo(position);
                position += kept[i]->Count();
            }
        }
    }
    if (!ok)
        return false;
    if (builder.VertexCount() == 0)
    {
        mSegments = kept;
        RenderGeometry(nullptr);
        return true;
    }
    Objects::AutoPtr<Devices::AVertexBuffer> records(builder.ToVertexBuffer(nullptr, 0, 3, 2, true));
    Objects::AutoPtr<Devices::BaseInstanceBuffer> buffer(InstanceRecordBuffer::Wrap(records.Get()));
    if (!buffer)
        return false;
    mSegments = kept;
    mesh->InstanceBuffer(buffer.Get());
    return true;
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
