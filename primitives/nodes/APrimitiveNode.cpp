/*
 * Turns a node's primitive into render items and keeps them usable as the effect and level of
 * detail change. RealizeNode drives it: it turns away non-finite models, prepares a context, then
 * either samples the model through RealizeBuffer into a new item for the attribute cache, or
 * refreshes the items already there. Sharable models are sampled from a twin into buffers that the
 * device caches under APrimitiveKey names; other models get buffers of their own. Both paths use
 * ComputeMissingChannel to add vertex channels the effect needs and the buffer lacks.
 */
#include "primitives/nodes/APrimitiveNode.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferSet.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/MeshSupplement.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/containers/Lists.h"
#include "platform/objects/threads/NamedLock.h"
#include "primitives/nodes/APrimitiveKey.h"

namespace Vyx
{
namespace Graphics
{
using Devices::ADrawContext;
using Devices::AIndexBuffer;
using Devices::AVertexBuffer;
using Objects::APrimitive;
using Objects::APrimitiveContext;
using Objects::AutoPtr;
using Objects::SBox3;
using Objects::SharedMatrix;
using Objects::UString;

// The hooks are static, so one setting serves all nodes; a null hook is not called. The first can
// also stop a realization through its return value.
APrimitiveNode::RealizeHook APrimitiveNode::mPreRealizationCB = nullptr;
APrimitiveNode::RealizeHook APrimitiveNode::mPostRealizationCB = nullptr;
APrimitiveNode::BufferHook APrimitiveNode::mPostRealizePrimitiveBufferCB = nullptr;

APrimitiveNode::APrimitiveNode()
{
    Attributes(AttributeCache::New());
}

APrimitiveNode::APrimitiveNode(const APrimitiveNode& other)
    : PlacedNode<ARenderNode>(other), NetObjectCountImpl<APrimitiveNode>(other), mEffect(other.mEffect.Get()),
      mStyleID(other.mStyleID), mModel(other.mModel.Get())
{
    // Without an attribute cache StoreItem would drop its item, so a copy that got none from its
    // base makes one.
    if (!Attributes())
        Attributes(AttributeCache::New());
}

APrimitiveNode& APrimitiveNode::operator=(const APrimitiveNode& other)
{
    if (this == &other)
        return *this;
    PlacedNode<ARenderNode>::operator=(other);
    mModel = other.mModel.Get();
    mEffect = other.mEffect.Get();
    mStyleID = other.mStyleID;
    return *this;
}

APrimitiveNode::~APrimitiveNode()
{
    mWorldMatrix = nullptr;
    mEffect = nullptr;
    mModel = nullptr;
}

UString* APrimitiveNode::InterfaceID()
{
    static UString* const id = Objects::Intern(u"APrimitiveNode");
    return id;
}

void* APrimitiveNode::GetInterface(UString* id)
{
    // The result is a void pointer, so the cast to the base has to happen here: the caller casts
    // back to the type it asked for, and a base may lie at another address than the whole object.
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id && id == InterfaceID())
        return this;
    return ARenderNode::GetInterface(id);
}

UString* APrimitiveNode::ClassName()
{
    return InterfaceID();
}

UString* APrimitiveNode::StockSolidName()
{
    static UString* const name = Objects::Intern(u"Stock_Solid");
    return name;
}

void APrimitiveNode::Model(APrimitive* model)
{
    // The old origin has to be read before mModel changes, since GeometryOrigin works from the
    // current model.
    const vec3<double> o1 = GeometryOrigin();
    mModel = model;
    const vec3<double> o2 = GeometryOrigin();
    SharedMatrix* current = mWorldMatrix.Get();
    if (!current)
        return; // placed when a matrix is first given
    // The matrix moves by the difference of the origins: from (2, 0, 0) to (5, 0, 0) the offset is
    // (3, 0, 0).
    SharedMatrix* moved = OffsetWorldMatrix(current, vec3<double>{o2.x - o1.x, o2.y - o1.y, o2.z - o1.z});
    if (moved != current)
    {
        mWorldMatrix = moved;
        SetFlags(ItemFlag::WorldBoxValid, false);
    }
}

SBox3 APrimitiveNode::WorldBox()
{
    return CachedWorldBox(
        [this]
        {
            // A model that is not finite has no box, so that it enters no
            // spatial cell.
            APrimitive* model = mModel.Get();
            return model && model->HasFiniteData() ? model->BoundingBox() : SBox3();
        });
}

Objects::IWorldIterator* APrimitiveNode::GetIterator(Objects::ESceneFilter)
{
    return nullptr;
}

vec3<double> APrimitiveNode::GeometryOrigin()
{
    // A model that is not finite gives no origin, so that the node's world
    // matrix stays finite until a finite model comes.
    APrimitive* model = mModel.Get();
    return model && model->HasFiniteData() ? model->GeometryOffset() : vec3<double>{0.0, 0.0, 0.0};
}

// A null result means the node keeps private buffers; a twin means its buffers can be used by
// other nodes as well. A style on the node rules sharing out, whatever the model allows.
APrimitive* APrimitiveNode::GetSharableModel(APrimitive* model)
{
    return model && IsModelSharable(model) ? model->SharedPrimitive(true) : nullptr;
}

bool APrimitiveNode::IsModelSharable(APrimitive* model)
{
    return model && model->IsSharable() && !Test(ItemFlag::HasStyle);
}

// The key is named after the twin when there is one, which lets nodes with different models meet
// on the same buffers. The context needs its active primitive set first. The result is null when
// memory runs out, and the caller takes the first reference.
APrimitiveKey* APrimitiveNode::ActivePrimitiveKey(APrimitiveContext* ctx, ADrawContext& dc,
                                                  TraversalState& ts)
{
    APrimitive* active = ctx->ActivePrimitive();
    APrimitive* shared = GetSharableModel(active);
    return new (std::nothrow) APrimitiveKey(shared ? shared : active, ctx, dc, ts);
}

Devices::EffectInstance* APrimitiveNode::ActiveEffectInstance(ADrawContext&)
{
    return EffectInst();
}

bool APrimitiveNode::ActivatePrimitiveContext(APrimitiveContext* ctx, ADrawContext&, TraversalState& ts)
{
    // This sets the context up for private sampling, with the offset on. The code that samples a
    // twin turns the flag off on a clone, so the caller's context stays as it is set here.
    ctx->GeomLOD(ts.GeomLOD());
    ctx->Offset(GeometryOrigin());
    ctx->OffsetFlag(true);
    return true;
}

bool APrimitiveNode::SamplePoints(APrimitive* model, Devices::IVertexBufferBuilder* vb,
                                  Devices::IIndexBufferBuilder* ib, Objects::ListOfInts& counts,
                                  APrimitiveContext* ctx)
{
    return model ? model->SamplePoints(vb, ib, counts, ctx) : false;
}

int APrimitiveNode::RealizationLOD(TraversalState& ts)
{
    // A node without levels of detail gives the same number whatever the traversal asks for, so an
    // item stored in one pass is looked up under the same level in the next.
    return HasLODs() ? ts.GeomLOD() : 15;
}

bool APrimitiveNode::GetBaseCacheContainer(ADrawContext&, TraversalState& ts, CacheContainer& container)
{
    AttributeCache* cache = Attributes();
    return cache && cache->GetCacheContainer(container, AttributeLODList::BaseDataID(),
                                             AttributeLODList::UnstylizedID(), RealizationLOD(ts), 1);
}

bool APrimitiveNode::RealizeModelMatrix(APrimitiveContext* ctx, SharedMatrix* m, ADrawContext&)
{
    // The twin, or null for a private model, goes along because the buffers hold the samples of
    // whichever of the two was used.
    if (APrimitive* p = ctx->ActivePrimitive())
        p->RealizeModelMatrix(m, GetSharableModel(p), ctx);
    return true;
}

Devices::AVirtualDevice* APrimitiveNode::DeviceOf(ADrawContext& dc)
{
    return dc.VirtualDevice();
}

// This is more than a query: a node without an effect is given an instance of the stock solid
// effect here, and keeps it. RealizeNode relies on that when it reads the active effect after the
// buffers are made.
Devices::AVertexFormat* APrimitiveNode::RequiredVertexFormat(ADrawContext& dc)
{
    if (!ActiveEffectInstance(dc))
    {
        // The effect comes from the draw context's device; without a device
        // the node stays without one and needs positions only.
        if (Devices::AVirtualDevice* device = DeviceOf(dc))
            if (Devices::ARenderEffect* effect =
                    device->Caches().Effects().Acquire(StockSolidName(), nullptr))
                if (Devices::EffectInstance* instance = effect->NewInstance())
                    EffectInst(instance);
    }
    // An override on the draw context decides the format ahead of the node's own effect, though
    // the render item still stores the node's own.
    Devices::EffectInstance* decider = dc.OverrideEffectInstance();
    if (!decider)
        decider = ActiveEffectInstance(dc);
    return decider ? decider->RequiredVertexFormat(nullptr) : Devices::FormatCache::Acquire(1);
}

void APrimitiveNode::RemoveBaseData()
{
    if (AttributeCache* cache = Attributes())
        cache->ClearIDs(AttributeLODList::BaseDataID(), nullptr, -1, 1);
}

bool APrimitiveNode::RefuseNonFiniteModel()
{
    APrimitive* model = mModel.Get();
    if (!model || model->HasFiniteData())
    {
        // A finite model, or none, rearms the message, so a later bad model is reported again.
        // Relaxed order is enough because the flag guards no other data.
        mNonFiniteReported.store(false, std::memory_order_relaxed);
        return false;
    }
    // The exchange lets just one caller see false, so repeated passes or parallel threads report
    // the same bad model once.
    if (!mNonFiniteReported.exchange(true))
        Devices::Sys::Error(u"A primitive node's geometry has a value that is not finite; it is not drawn.",
                            ClassName() ? ClassName()->Text() : u"");
    // Items from an earlier finite model would otherwise stay in the cache and go on being drawn.
    RemoveBaseData();
    SetFlags(ItemFlag::FullyRealized, true);
    return true;
}

void APrimitiveNode::StoreItem(Devices::IRenderItem* item, int lod)
{
    if (AttributeCache* cache = Attributes())
        cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(), AsRefCounted(item),
                        lod, false, 1);
}

bool APrimitiveNode::FindBufferFromCache(AutoPtr<AVertexBuffer>& vb, AutoPtr<AIndexBuffer>& ib,
                                         APrimitiveContext* ctx, ADrawContext& dc, TraversalState& ts)
{
    // Both results are cleared first, so a miss cannot hand back what the caller held before.
    vb = nullptr;
    ib = nullptr;
    Devices::AVirtualDevice* device = DeviceOf(dc);
    AutoPtr<APrimitiveKey> key(ActivePrimitiveKey(ctx, dc, ts));
    if (!device || !key.Get())
        return false;
    Devices::BufferCache& cache = device->Caches().Buffers();
    // The cache hands back plain ref-counted objects, so GetInterface checks the kind. The vertex
    // entry is a buffer set, with the buffer itself under the standard channel, while the index
    // entry is the buffer directly. An entry of another kind counts as not found.
    if (Objects::ARefCounted* found = cache.Acquire(key->VertexBuffer()))
        if (auto* set = static_cast<Devices::VertexBufferSet*>(
                found->GetInterface(Devices::VertexBufferSet::InterfaceID())))
            vb = set->SafeBuffer(set->IndexOf(Devices::VertexBufferSet::StandardChannel()));
    if (Objects::ARefCounted* found = cache.Acquire(key->IndexBuffer()))
        ib = static_cast<AIndexBuffer*>(found->GetInterface(AIndexBuffer::InterfaceID()));
    // Vertices alone make a hit, since geometry may have no indices.
    return vb.Get() != nullptr;
}

bool APrimitiveNode::RealizeBuffer(AutoPtr<AVertexBuffer>& vb, AutoPtr<AIndexBuffer>& ib,
                                   Objects::EPrimitiveType& type, APrimitiveContext* ctx, ADrawContext& dc,
                                   TraversalState& ts)
{
    // The context must arrive with an active primitive; RealizeNode sets it before the call.
    AutoPtr<APrimitive> p(ctx->ActivePrimitive());
    vb = nullptr;
    ib = nullptr;
    Devices::VertexBufferBuilder vertices;
    Devices::IndexBufferBuilder indices(64, false);
    Devices::AVirtualDevice* device = DeviceOf(dc);
    APrimitive* shared = GetSharableModel(p.Get());
    // The counts come from the primitive that is going to be sampled, the same choice the key
    // makes, so the key describes the buffers it names.
    Objects::ListOfInts counts;
    (shared ? shared : p.Get())->ActiveSamplingCount(counts, ctx);
    const uint32_t have = p->SupportedChannels();
    Devices::AVertexFormat* required = RequiredVertexFormat(dc);
    // With no required format only bit 1, the positions, is asked for.
    const uint32_t req = required ? required->FormatBits(false) : 1u;
    type = p->PrimitiveType(ctx);

    // With req 7 and have 3, a private buffer is sampled with channels 3, and the remaining 4 is
    // left to ComputeMissingChannel. Bit 1 is set in any case, since positions are always needed.
    if (!shared)
    {
        // Private buffers, with the channels the effect needs that the
        // primitive can sample.
        vertices.SetVertexFormat(Devices::FormatCache::Acquire((req & have) | 1u));
        SamplePoints(p.Get(), &vertices, &indices, counts, ctx);
        vb = Objects::AutoPtr<AVertexBuffer>(vertices.ToVertexBuffer(device, 0, 3, 2, true));
        if (indices.Count() > 0)
        {
            type = indices.PrimitiveType();
            ib = indices.ToIndexBuffer(device, false, 0, 3, 2, true);
        }
    }
    else if (!FindBufferFromCache(vb, ib, ctx, dc, ts))
    {
        // Shared buffers: sampled with every channel the primitive can give,
        // from the twin, in the twin's own frame.
        vertices.SetVertexFormat(Devices::FormatCache::Acquire(have | 1u));
        // The flag is changed on a clone because the caller goes on using ctx, for the missing
        // channels and the model matrix, and needs the offset still on.
        std::unique_ptr<APrimitiveContext> copy(static_cast<APrimitiveContext*>(ctx->Clone()));
        if (copy)
            copy->OffsetFlag(false);
        SamplePoints(shared, &vertices, &indices, counts, copy ? copy.get() : ctx);
        vb = vertices.ToVertexBuffer(device, 0, 3, 2, true);
        AutoPtr<APrimitiveKey> key(ActivePrimitiveKey(ctx, dc, ts));
        // Without a device or a key the new buffers are not cached, but this node still uses them.
        if (device && key.Get() && vb.Get())
        {
            Devices::BufferCache& cache = device->Caches().Buffers();
            // The indices enter the cache before the vertex set. FindBufferFromCache reports a hit
            // as soon as the vertices are there, so a set added first could be found without its
            // indices.
            if (indices.Count() > 0)
            {
                ib = indices.ToIndexBuffer(device, false, 0, 3, 2, true);
                if (ib.Get())
                {
                    ib->Name(key->IndexBuffer());
                    cache.Add(ib->Name(), ib.Get());
                }
                type = indices.PrimitiveType();
            }
            // Two names are in play: the set carries the key's name, by which the cache finds it,
            // and the buffer carries the channel's name, by which it is found inside the set.
            vb->Name(Devices::VertexBufferSet::StandardChannel());
            AutoPtr<Devices::VertexBufferSet> set(
                new (std::nothrow) Devices::VertexBufferSet(device, vb->VertexFormat(), 8));
            if (set.Get())
            {
                set->Name(key->VertexBuffer());
                set->Add(vb.Get(), vb->Name());
                cache.Add(set->Name(), set.Get());
            }
        }
    }
    // This runs for cached buffers too: they hold what the primitive can sample, which may be less
    // than this node's effect needs.
    if (vb.Get())
        ComputeMissingChannel(vb, ib.Get(), type, ctx, dc, ts);
    if (mPostRealizePrimitiveBufferCB)
        mPostRealizePrimitiveBufferCB(dc, ts, this, vb, ib, type, ctx);
    // True comes back even when no vertex buffer was made, so the caller tests vb instead.
    return true;
}

namespace
{
// A buffer of `format` whose fields come, per usage, from `sampled` when it
// has that usage and from `current` otherwise; both hold the same vertices.
// Null when a field has no source or memory runs out.
AutoPtr<AVertexBuffer> MergeChannels(Devices::AVertexFormat* format, AVertexBuffer& sampled,
                                     AVertexBuffer& current)
{
    const int count = current.VertexCount();
    AutoPtr<AVertexBuffer> merged = new (std::nothrow) AVertexBuffer(
        format, count, nullptr, current.Usage(), current.Access(), current.State(), current.VirtualDevice());
    if (!merged)
        return nullptr;
    for (int f = 0; f < format->FieldCount(); ++f)
    {
        const Devices::VertexField& to = format->Field(f);
        // A field present in both buffers is taken from the fresh sampling.
        AVertexBuffer* from = sampled.VertexFormat()->IndexOf(to.usage, to.usageIndex) >= 0 ? &sampled : &current;
        Devices::AVertexFormat* fromFormat = from->VertexFormat();
        const int fi = fromFormat->IndexOf(to.usage, to.usageIndex);
        // Fields are copied as raw words without conversion, so the types have to match exactly.
        if (fi < 0 || fromFormat->Field(fi).type != to.type)
            return nullptr;
        const Devices::VertexField& field = fromFormat->Field(fi);
        const uint8_t* src = from->StreamData(field.stream);
        // The stream is mapped and unmapped for each field, because several fields may lie in one
        // stream and it must not be mapped twice at once.
        auto* dst = static_cast<uint8_t*>(merged->Map(to.stream, Devices::eMapWrite));
        // A missing source is accepted only when there are no vertices to copy. A stream already
        // mapped has to be unmapped before leaving.
        if (!dst || (!src && count > 0))
        {
            if (dst)
                merged->UnMap(to.stream);
            return nullptr;
        }
        // Strides and offsets count words of 4 bytes. With a stride of 6 words and an offset of 3,
        // the field of vertex 2 starts at byte (2 * 6 + 3) * 4 = 60, and a field of 3 words copies
        // 12 bytes.
        const size_t words = size_t(to.SizeInWords()), inStride = size_t(from->Stride(field.stream)),
                     outStride = size_t(merged->Stride(to.stream));
        for (int v = 0; v < count; ++v)
            std::memcpy(dst + (size_t(v) * outStride + size_t(to.offset)) * 4,
                        src + (size_t(v) * inStride + size_t(field.offset)) * 4, words * 4);
        merged->UnMap(to.stream);
    }
    // The name has to survive the exchange, since ComputeMissingChannel locks by it.
    merged->Name(current.Name());
    return merged;
}
} // namespace

// Returns true only when vb now points to another buffer. The caller must then put it back where
// the old one was used, as RealizeNode does with the cached mesh.
bool APrimitiveNode::ComputeMissingChannel(AutoPtr<AVertexBuffer>& vb, AIndexBuffer* ib,
                                           Objects::EPrimitiveType type, APrimitiveContext* ctx,
                                           ADrawContext& dc, TraversalState& ts)
{
    Devices::AVertexFormat* required = RequiredVertexFormat(dc);
    if (!vb.Get() || !required || !vb->VertexFormat())
        return false;
    const uint32_t req = required->FormatBits(false);
    const uint32_t have = vb->VertexFormat()->FormatBits(false);
    // With req 15, have 3 and prim 5, missing is 12. The primitive can give 4 of it, so it is
    // sampled with channels 5 and merged into a buffer with channels 7. The 8 that is left goes to
    // the supplement, which is asked for format 15.
    const uint32_t missing = req & ~have;
    if (missing == 0)
        return false;
    // Without a primitive prim is 0, so all missing channels go to the supplement and the sampling
    // branch, which uses ctx and p, is not entered.
    APrimitive* p = ctx ? ctx->ActivePrimitive() : nullptr;
    const uint32_t prim = p ? p->SupportedChannels() : 0u;
    uint32_t fromPrimitive = missing & prim;
    // Another node may complete the same shared buffer: one at a time, under
    // the buffer's name (a private buffer has none and takes no lock).
    Objects::Threads::NamedLock<Objects::Threads::Lock> lock(vb->Name());
    bool replaced = false;
    if (fromPrimitive != 0)
    {
        // The primitive samples the channels again, exactly (a sphere's
        // normals are its own, not averaged faces); they join the buffer's
        // channels when the sampling gives the same vertices.
        ActivatePrimitiveContext(ctx, dc, ts);
        Devices::AVertexFormat* sampledFormat = Devices::FormatCache::Acquire((have & prim) | fromPrimitive | 1u);
        Devices::VertexBufferBuilder vertices;
        Devices::IndexBufferBuilder indices(64, false);
        vertices.SetVertexFormat(sampledFormat);
        APrimitive* shared = GetSharableModel(p);
        Objects::ListOfInts counts;
        (shared ? shared : p)->ActiveSamplingCount(counts, ctx);
        AutoPtr<AVertexBuffer> sampled;
        if (shared)
        {
            // A shared buffer is sampled from the twin, in the twin's frame.
            std::unique_ptr<APrimitiveContext> copy(static_cast<APrimitiveContext*>(ctx->Clone()));
            if (copy)
                copy->OffsetFlag(false);
            SamplePoints(shared, &vertices, &indices, counts, copy ? copy.get() : ctx);
        }
        else
            SamplePoints(p, &vertices, &indices, counts, ctx);
        sampled = vertices.ToVertexBuffer(DeviceOf(dc), 0, 3, 2, true);
        Devices::AVertexFormat* combined = Devices::FormatCache::Acquire(have | fromPrimitive);
        // Equal vertex counts are the test for a matching sampling. On a mismatch nothing is
        // merged, and fromPrimitive falls to 0 so that the supplement is asked for all missing
        // channels.
        AutoPtr<AVertexBuffer> merged = sampled.Get() && combined && sampled->VertexCount() == vb->VertexCount()
                                            ? MergeChannels(combined, *sampled, *vb)
                                            : nullptr;
        if (merged)
        {
            vb = merged.Get();
            replaced = true;
        }
        else
            fromPrimitive = 0; // left to the supplement below
    }
    // The call stands before "|| replaced" on purpose: the other way round, a merge that succeeded
    // would short-circuit it and leave the remaining channels out.
    if ((missing & ~fromPrimitive) != 0)
        replaced = ComputeMissingExternalChannel(vb, ib, Devices::FormatCache::Acquire(have | req), type, ctx, dc,
                                                 ts, true) ||
                   replaced;
    return replaced;
}

bool APrimitiveNode::ComputeMissingExternalChannel(AutoPtr<AVertexBuffer>& vb, AIndexBuffer* ib,
                                                   Devices::AVertexFormat* format, Objects::EPrimitiveType type,
                                                   APrimitiveContext*, ADrawContext&, TraversalState&, bool b)
{
    AVertexBuffer* v = vb.Get();
    // The pointer v goes in by address and may come back changed. The same pointer means that no
    // new buffer was made, which counts as no replacement.
    if (!v || !format || !Devices::MeshSupplement::ComputeMissingData(&v, format, ib, type, b, false) ||
        v == vb.Get())
        return false;
    AutoPtr<AVertexBuffer> completed(v);
    // The name is read before vb is reassigned, because that may release the last reference to the
    // old buffer.
    completed->Name(vb->Name());
    vb = completed.Get();
    return true;
}

void APrimitiveNode::RealizeNode(ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator** it)
{
    // This comes first so that no value that is not finite reaches the context, the box or the
    // sampling.
    if (RefuseNonFiniteModel())
        return;
    const int lod = RealizationLOD(ts);
    APrimitiveContext ctx;
    ActivatePrimitiveContext(&ctx, dc, ts);
    // A skip leaves at once: the node is not marked fully realized and the closing hook does not
    // run.
    if (mPreRealizationCB && mPreRealizationCB(dc, ts, it, this, &ctx) == ePrimitiveNodeSkip)
        return;

    bool forced = false;
    if (!Test(ItemFlag::GeometryRealized))
    {
        // The old items go before the cache is queried below, so stale geometry is not picked up
        // for reuse.
        RemoveBaseData();
        forced = true;
    }
    AutoPtr<APrimitive> model(SampledModel());
    CacheContainer container;
    const bool cached = GetBaseCacheContainer(dc, ts, container) && container.Count() > 0;
    if (model.Get() && (!cached || forced))
    {
        ctx.ActivePrimitive(model.Get());
        AutoPtr<APrimitiveKey> key;
        SBox3 box;
        if (APrimitive* shared = GetSharableModel(model.Get()))
        {
            // Only shared geometry gets a key; for a private model it stays null, and so does the
            // lock name below.
            key = ActivePrimitiveKey(&ctx, dc, ts);
            box = shared->BoundingBox();
            const vec3<double> o = shared->GeometryOffset();
            box.Translate(vec3<double>{-o.x, -o.y, -o.z});
        }
        else
        {
            box = model->BoundingBox();
            const vec3<double> o = model->GeometryOffset();
            // The box moves into the frame of the geometry origin: an x range of 100 to 104 with
            // an origin at 102 becomes -2 to 2.
            box.Translate(vec3<double>{-o.x, -o.y, -o.z});
        }
        // Narrowing to float comes after the origin is subtracted in double. Near 1e9 neighbouring
        // floats lie 64 apart, so narrowing first could collapse a small box far from zero.
        Objects::Box3 narrow =
            box.IsEmpty()
                ? Objects::Box3()
                : Objects::Box3(vec3<float>{float(box.mMin.x), float(box.mMin.y), float(box.mMin.z)},
                                vec3<float>{float(box.mMax.x), float(box.mMax.y), float(box.mMax.z)});
        // Nodes with the same key take turns: the second one waits, then finds the first one's
        // buffers in the cache instead of sampling again. The lock is held to the end of this
        // block, and ComputeMissingChannel may take its own lock inside it, so the two must keep
        // this order.
        Objects::Threads::NamedLock<Objects::Threads::Lock> lock(key.Get() ? key->VertexBuffer() : nullptr);
        AutoPtr<AVertexBuffer> vb;
        AutoPtr<AIndexBuffer> ib;
        Objects::EPrimitiveType type = Objects::EPRIMITIVE_LINESTRIP;
        RealizeBuffer(vb, ib, type, &ctx, dc, ts);
        if (vb.Get())
        {
            AutoPtr<SharedMatrix> m(new (std::nothrow) SharedMatrix());
            if (m.Get())
                RealizeModelMatrix(&ctx, m.Get(), dc);
            // An identity result is swapped for the common identity object, so the item does not
            // keep a matrix of its own.
            SharedMatrix* itemMatrix = !m.Get() || m->IsIdentity() ? SharedMatrix::Identity() : m.Get();
            AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem());
            AutoPtr<Devices::SimpleMesh> mesh(new (std::nothrow) Devices::SimpleMesh(
                type, vb.Get(), ib.Get(), box.IsEmpty() ? nullptr : &narrow));
            if (item.Get() && mesh.Get())
            {
                item->RenderGeometry(mesh.Get());
                item->WorldMatrix(itemMatrix);
                // The effect is read only now because RealizeBuffer may just have given the node
                // its stock effect.
                item->EffectInst(ActiveEffectInstance(dc));
                if (Test(ItemFlag::IgnoreDCClipping))
                    item->IgnoreDCClippingPlanes(true);
                item->ClippingPlanes(ClippingPlanes());
                item->StyleID(mStyleID);
                // The item is stored last, after the settings above, since other threads may draw
                // it once it is in the cache.
                StoreItem(item.Get(), lod);
            }
        }
    }
    else if (model.Get() && cached)
    {
        // Reuse: the cached item takes the current effect and style id and
        // any channel the effect now needs. In a parallel pass other threads
        // may draw the cached item, so a clone is edited and swapped in.
        ctx.ActivePrimitive(model.Get());
        const bool parallel = dc.IsParallelPass();
        Devices::ListOfRenderables clones(parallel ? container.Count() : 0);
        for (int i = 0; i < container.Count(); ++i)
        {
            Objects::ARefCounted* entry = container[i];
            Devices::IRenderItem* item = entry ? AsRenderItem(entry) : nullptr;
            if (!item)
                continue;
            // The pointer holds the cached item, or its clone in a parallel pass, so the edits
            // below read the same in both cases.
            AutoPtr<Devices::IRenderItem> edited(item);
            if (parallel)
            {
                auto* clone = dynamic_cast<Devices::IRenderItem*>(item->Clone());
                if (!clone)
                    continue;
                edited = clone;
                clones.Add(clone);
            }
            edited->EffectInst(ActiveEffectInstance(dc));
            edited->StyleID(mStyleID);
            Devices::IRenderGeom* geometry = edited->RenderGeometry();
            auto* mesh = geometry ? static_cast<Devices::SimpleMesh*>(
                                        geometry->GetInterface(Devices::SimpleMesh::InterfaceID()))
                                  : nullptr;
            if (mesh)
            {
                AutoPtr<AVertexBuffer> vb(mesh->VertexBuffer());
                // vb is a local reference that the call may point at a completed buffer; the mesh
                // takes it over only then.
                if (ComputeMissingChannel(vb, mesh->IndexBuffer(), mesh->PrimitiveType(), &ctx, dc, ts))
                    mesh->VertexBuffer(vb.Get());
            }
        }
        if (parallel && clones.Count() > 0)
        {
            container.ClearAll();
            for (int i = 0; i < clones.Count(); ++i)
                container.AddAttribute(AsRefCounted(clones[i]));
        }
    }
    // The hook and the flag below are also reached when there was no model or no buffer came out,
    // so the flag alone does not prove that an item exists.
    if (mPostRealizationCB)
        mPostRealizationCB(dc, ts, it, this, &ctx);
    SetFlags(ItemFlag::FullyRealized, true);
}
} // namespace Graphics
} // namespace Vyx
