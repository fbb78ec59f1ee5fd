/*
 * Builds the keys that sort render items into shared draws, and compares and hashes them. FieldsOf
 * reads an item and its node into a plain Fields record; the protected constructor turns that
 * record into a key and, for an instanced effect, gives it an InstancingBucketKey of its own.
 * MatchKey and MultiDrawMatch both start from MatchCommon and end in MatchInstancing, and differ
 * in how they treat effect, vertex format and texture matrix in between. The two SameFields are
 * stricter tests by identity, and one of them answers before a key is made. HashCode rests on the
 * ComputeHashCode overloads, which have to follow what Compare accepts.
 */
#include "consolidation/keys/BaseBucketKey.h"

#include <typeinfo>

#include "consolidation/keys/InstancingBucketKey.h"
#include "core/nodes/ARenderNode.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/UberAdvancedMaterialEffectInstance.h"
#include "platform/devices/meshes/ConsolidateableGeom.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/ShaderStageSet.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
namespace
{
// The class of a primitive type under Compare: 0 for none.
int MatchClass(unsigned value)
{
    // Bits above the low twelve do not affect the class: 0x1004 is read as 4 and gives class 3.
    switch (value & 0xFFF)
    {
    case 1:
        return 1;
    case 2:
    case 3:
        return 2;
    case 4:
    case 5:
        return 3;
    case 7:
        return 4;
    // Unrelated values such as 0 and 6 share class 0, so Compare must not take two zeros for a
    // match.
    default:
        return 0;
    }
}

bool Is(Devices::EffectInstance* effect, Objects::UString* id)
{
    // A null effect counts as lacking the interface, so MultiDrawMatch can pass its pointers
    // unchecked.
    return effect && effect->GetInterface(id) != nullptr;
}

uint64_t PointerValue(const void* p)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}
} // namespace

BaseBucketKey::BaseBucketKey() = default;

// Either argument may be null. Without an item, the item's fields and the priority keep their
// defaults; without a node, the scheme, style graph, locale and flags do.
BaseBucketKey::Fields BaseBucketKey::FieldsOf(ARenderNode* node, Devices::IRenderItem* item)
{
    Fields f;
    if (item)
    {
        f.effect = item->EffectInst();
        f.planes = item->ClippingPlanes();
        f.drawMethod = item->DrawMethodCB();
        f.drawPass = item->DrawPassCB();
        f.styleID = item->StyleID();
        f.textureMatrix = item->TextureMatrix();
        f.stages = item->LocalShaderStageSet();
        f.priority = node ? node->Priority() : 0;
        if (Devices::IRenderGeom* geometry = item->RenderGeometry())
        {
            f.format = geometry->VertexFormat();
            f.primitiveType = geometry->PrimitiveType();
        }
        // Instancing needs both an effect that offers an instanced one and a node marked
        // SharedVertexBuffers. If either is lacking, f.instanced stays null and the key gets no
        // instancing key.
        Devices::EffectInstance* instanced = f.effect ? f.effect->InstancedEffectInst() : nullptr;
        if (instanced && node && node->Test(ItemFlag::SharedVertexBuffers))
            f.instanced = instanced;
    }
    if (!node)
        return f;
    if (node->Test(ItemFlag::HasGraphicScheme))
        f.scheme = node->LocalGraphicScheme();
    // The item's own shader stages win; the node's are a fallback.
    if (!f.stages && node->Test(ItemFlag::HasShaderStageSet))
        f.stages = node->LocalShaderStageSet();
    if (node->Test(ItemFlag::HasStyle))
        f.styleGraph = node->GetAttachmentRefCountedData(ARenderNode::StyleGraphID());
    f.locale = node->Locale();
    const unsigned long flags = node->ItemFlags();
    // The shadow and occlusion bits are the inverse of the node's No flags, while the clipping bit
    // is taken as it is. A node with none of the four item flags set gives 0x1 | 0x2 | 0x8 = 0xB.
    if (!(flags & ItemFlag::NoCastShadow))
        f.flags |= kCastShadow;
    if (!(flags & ItemFlag::NoReceiveShadow))
        f.flags |= kReceiveShadow;
    if (flags & ItemFlag::IgnoreDCClipping)
        f.flags |= kIgnoreDCClippingPlanes;
    if (!(flags & ItemFlag::NoRasterOcclusion))
        f.flags |= kRasterOcclusion;
    return f;
}

BaseBucketKey::BaseBucketKey(ARenderNode* node, Devices::IRenderItem* item)
{
    const Fields f = FieldsOf(node, item);
    mEffectInst = f.effect;
    mClippingPlanes = f.planes;
    mDrawMethodCB = f.drawMethod;
    mDrawPassCB = f.drawPass;
    mStyleID = f.styleID;
    mTextureMatrix = f.textureMatrix;
    mLocalShaderStageSet = f.stages;
    mPriority = f.priority;
    mVertexFormat = f.format;
    mPrimitiveType = f.primitiveType;
    mLocalGraphicScheme = f.scheme;
    mStyleGraph = f.styleGraph;
    mLocale = f.locale;
    mFlags = f.flags;
    // FieldsOf sets f.instanced only when both node and item exist, so item is used below without
    // a null check.
    if (f.instanced)
    {
        // The instancing key receives this while the constructor still runs, which works because
        // it just stores the pointer. If the allocation fails, the key goes on without one and
        // MatchKey compares the ordinary effects.
        mInstancingKey = new (std::nothrow) InstancingBucketKey(this);
        if (mInstancingKey)
        {
            mInstancingKey->InstancedEffectInst(f.instanced);
            // Instances draw from the vertex buffer's instanced buffer (text
            // repeats a shared glyph rectangle), or, when it names none, from
            // the shared buffer itself. A geometry that cannot be
            // consolidated leaves them empty.
            Devices::IRenderGeom* geometry = item->RenderGeometry();
            auto* consolidateable =
                geometry ? static_cast<Devices::IConsolidateableGeom*>(
                               geometry->GetInterface(Devices::IConsolidateableGeom::InterfaceID()))
                         : nullptr;
            if (consolidateable)
            {
                Devices::AVertexBuffer* vertices = consolidateable->SafeVertexBuffer();
                Devices::AVertexBuffer* shape = vertices ? vertices->InstancedBuffer() : nullptr;
                mInstancingKey->InstancedVertexBuffer(shape ? shape : vertices);
                // The geometry's indices name its own vertices, not the shape's.
                if (Devices::AIndexBuffer* indices = shape ? nullptr : consolidateable->SafeIndexBuffer())
                    mInstancingKey->InstancedIndexBuffer(indices);
            }
        }
    }
}

// The instancing pointer is null from its member initializer, so CopyFrom finds nothing to delete
// here.
BaseBucketKey::BaseBucketKey(const BaseBucketKey& other)
    : IDelete(), IBaseInterface(), NetObjectCountImpl<BaseBucketKey>(other)
{
    CopyFrom(other);
}

BaseBucketKey& BaseBucketKey::operator=(const BaseBucketKey& other)
{
    // CopyFrom deletes the target's instancing key before it reads the source's, so copying a key
    // onto itself would lose it.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void BaseBucketKey::CopyFrom(const BaseBucketKey& other)
{
    mEffectInst = other.mEffectInst.Get();
    mLocalGraphicScheme = other.mLocalGraphicScheme.Get();
    mVertexFormat = other.mVertexFormat.Get();
    mClippingPlanes = other.mClippingPlanes.Get();
    mStyleGraph = other.mStyleGraph.Get();
    mTextureMatrix = other.mTextureMatrix.Get();
    mLocalShaderStageSet = other.mLocalShaderStageSet.Get();
    mLocale = other.mLocale;
    mPrimitiveType = other.mPrimitiveType;
    mFlags = other.mFlags;
    mDrawMethodCB = other.mDrawMethodCB;
    mDrawPassCB = other.mDrawPassCB;
    mPriority = other.mPriority;
    mStyleID = other.mStyleID;
    mIsMultiDrawIndirect = other.mIsMultiDrawIndirect;
    // The copy owns an instancing key of its own with the same buffers.
    if (mInstancingKey)
        mInstancingKey->Delete();
    // Without this, a source that has no instancing key would leave a pointer to the one just
    // deleted.
    mInstancingKey = nullptr;
    if (const InstancingBucketKey* source = other.mInstancingKey)
    {
        // The destructor deletes the instancing key, so handing over the source's pointer would
        // delete it twice.
        mInstancingKey = new (std::nothrow) InstancingBucketKey(this);
        if (mInstancingKey)
        {
            mInstancingKey->InstancedVertexBuffer(source->InstancedVertexBuffer());
            mInstancingKey->InstancedEffectInst(source->InstancedEffectInst());
            mInstancingKey->InstancedIndexBuffer(source->InstancedIndexBuffer());
        }
    }
}

BaseBucketKey::~BaseBucketKey()
{
    if (mInstancingKey)
        mInstancingKey->Delete();
}

Objects::UString* BaseBucketKey::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.BaseBucketKey");
    return id;
}

void* BaseBucketKey::GetInterface(Objects::UString* id)
{
    // Ids are compared by address, so the caller has to pass the interned string itself, not an
    // equal copy.
    return id == InterfaceID() ? this : nullptr;
}

Objects::UString* BaseBucketKey::ClassName()
{
    return InterfaceID();
}

// Asks the counted object for its graph under the same id by which FieldsOf fetched the attachment
// from the node; null when the key holds no graph.
StyleGraph* BaseBucketKey::StyleGraph() const
{
    Objects::ARefCounted* graph = mStyleGraph.Get();
    return graph ? static_cast<Graphics::StyleGraph*>(graph->GetInterface(ARenderNode::StyleGraphID()))
                 : nullptr;
}

// Planes, scheme, shader stages and style graph are compared by address, so two objects with equal
// content still keep items apart. Effect, vertex format, texture matrix and locale are left to the
// callers.
bool BaseBucketKey::MatchCommon(const BaseBucketKey& o) const
{
    return mFlags == o.mFlags && mDrawMethodCB == o.mDrawMethodCB && mDrawPassCB == o.mDrawPassCB &&
           mPriority == o.mPriority && mStyleID == o.mStyleID &&
           mClippingPlanes.Get() == o.mClippingPlanes.Get() &&
           mLocalGraphicScheme.Get() == o.mLocalGraphicScheme.Get() &&
           mLocalShaderStageSet.Get() == o.mLocalShaderStageSet.Get() &&
           Compare(mPrimitiveType, o.mPrimitiveType) && mStyleGraph.Get() == o.mStyleGraph.Get();
}

bool BaseBucketKey::MatchInstancing(const BaseBucketKey& o) const
{
    // A key without an instancing key sets no condition on the other's, so matching is not
    // symmetric: a plain key can accept an instancing one, while an instancing key refuses a plain
    // one.
    if (!mInstancingKey)
        return true;
    return mInstancingKey->MatchKey(o.mInstancingKey);
}

// The vertex formats may be different objects of equal value, but texture matrix and locale must
// be the same object in both keys.
bool BaseBucketKey::MatchKey(const BaseBucketKey* other) const
{
    if (!other || !MatchCommon(*other))
        return false;
    if (!Compare(mVertexFormat.Get(), other->mVertexFormat.Get()))
        return false;
    if (mTextureMatrix.Get() != other->mTextureMatrix.Get())
        return false;
    // With an instancing key the instanced effect instance decides instead.
    if (!mInstancingKey && !Compare(mEffectInst.Get(), other->mEffectInst.Get()))
        return false;
    if (mLocale != other->mLocale)
        return false;
    return MatchInstancing(*other);
}

bool BaseBucketKey::SameFields(const BaseBucketKey& o) const
{
    // Both sides must be exactly this class, because a subclass may override MatchKey and HashCode
    // and equal fields would then prove nothing.
    if (typeid(*this) != typeid(BaseBucketKey) || typeid(o) != typeid(BaseBucketKey))
        return false;
    if (mInstancingKey || o.mInstancingKey)
        return false;
    // Primitive types 2 and 3 pass Compare but differ here, so a false result does not mean that
    // MatchKey would fail.
    return mEffectInst.Get() == o.mEffectInst.Get() && mVertexFormat.Get() == o.mVertexFormat.Get() &&
           mTextureMatrix.Get() == o.mTextureMatrix.Get() && mLocale == o.mLocale &&
           mPrimitiveType == o.mPrimitiveType && mIsMultiDrawIndirect == o.mIsMultiDrawIndirect &&
           mFlags == o.mFlags && mDrawMethodCB == o.mDrawMethodCB && mDrawPassCB == o.mDrawPassCB &&
           mPriority == o.mPriority && mStyleID == o.mStyleID &&
           mClippingPlanes.Get() == o.mClippingPlanes.Get() &&
           mLocalGraphicScheme.Get() == o.mLocalGraphicScheme.Get() &&
           mLocalShaderStageSet.Get() == o.mLocalShaderStageSet.Get() && mStyleGraph.Get() == o.mStyleGraph.Get();
}

bool BaseBucketKey::MakesPlainKeys() const
{
    // The typeid of the dereferenced pointer is the dynamic class, so a subclass answers false
    // through this inherited method.
    return typeid(*this) == typeid(BaseBucketKey);
}

bool BaseBucketKey::SameFields(const Fields& f) const
{
    // A key made from fields starts with mIsMultiDrawIndirect false, so a key that has it set
    // cannot equal one.
    if (typeid(*this) != typeid(BaseBucketKey) || mInstancingKey || mIsMultiDrawIndirect)
        return false;
    // Fields with an instanced effect would produce a key that owns an instancing key, which is
    // not a plain one.
    return !f.instanced && mEffectInst.Get() == f.effect && mVertexFormat.Get() == f.format &&
           mTextureMatrix.Get() == f.textureMatrix && mLocale == f.locale &&
           mPrimitiveType == f.primitiveType && mFlags == f.flags && mDrawMethodCB == f.drawMethod &&
           mDrawPassCB == f.drawPass && mPriority == f.priority && mStyleID == f.styleID &&
           mClippingPlanes.Get() == f.planes && mLocalGraphicScheme.Get() == f.scheme &&
           mLocalShaderStageSet.Get() == f.stages && mStyleGraph.Get() == f.styleGraph;
}

// Vertex format and texture matrix are not compared, so a batch may take in bins that differ in
// them.
bool BaseBucketKey::MultiDrawMatch(const BaseBucketKey* other) const
{
    if (!other || !MatchCommon(*other))
        return false;
    Devices::EffectInstance* mine = mEffectInst.Get();
    Devices::EffectInstance* theirs = other->mEffectInst.Get();
    const bool bothBasic = Is(mine, Devices::BasicMaterialEffectInstance::InterfaceID()) &&
                           Is(theirs, Devices::BasicMaterialEffectInstance::InterfaceID());
    // This side is one-way: an uber effect here accepts whatever effect the other key has, as long
    // as it has one, but an uber effect in the other key does not help a basic one here.
    const bool uberAcceptsAny =
        Is(mine, Devices::UberAdvancedMaterialEffectInstance::InterfaceID()) && theirs;
    if (!bothBasic && !uberAcceptsAny)
        return false;
    if (mLocale != other->mLocale)
        return false;
    return MatchInstancing(*other);
}

// The traversal state is not used. The call below is virtual, so a subclass that overrides the
// two-argument form is reached through this one too.
BaseBucketKey* BaseBucketKey::GenerateKey(ARenderNode* node, Devices::IRenderItem* item, TraversalState*)
{
    return GenerateKey(node, item);
}

BaseBucketKey* BaseBucketKey::GenerateKey(ARenderNode* node, Devices::IRenderItem* item)
{
    return new (std::nothrow) BaseBucketKey(node, item);
}

BaseBucketKey* BaseBucketKey::NewKey()
{
    return new (std::nothrow) BaseBucketKey();
}

bool BaseBucketKey::Compare(Objects::EPrimitiveType a, Objects::EPrimitiveType b)
{
    if (a == b)
        return true;
    const int ca = MatchClass(static_cast<unsigned>(a));
    // Values 4 and 5 both give class 3 and match; 1 and 2 give classes 1 and 2 and do not.
    return ca != 0 && ca == MatchClass(static_cast<unsigned>(b));
}

bool BaseBucketKey::Compare(Devices::AVertexFormat* a, Devices::AVertexFormat* b)
{
    // Null matches null alone, and ValueEquals is not reached with a null on either side.
    if (!a || !b)
        return a == b;
    return a == b || a->ValueEquals(*b);
}

bool BaseBucketKey::Compare(Devices::EffectInstance* a, Devices::EffectInstance* b)
{
    if (!a || !b)
        return a == b;
    // Different instances need equal names as well as equal values.
    return a == b || (a->Name() == b->Name() && a->ValueEquals(*b));
}

// Types 2 and 3, and likewise 4 and 5, share a value because Compare matches them; separate values
// would send matching keys to different hashes.
uint64_t BaseBucketKey::ComputeHashCode(Objects::EPrimitiveType type)
{
    switch (static_cast<unsigned>(type))
    {
    case 1:
        return 0;
    case 2:
    case 3:
        return 1;
    case 4:
    case 5:
        return 2;
    case 7:
        return 3;
    case 14:
        return 4;
    // Types such as 6 and 9 meet here although Compare tells them apart, so an equal hash does not
    // prove a match.
    default:
        return 5;
    }
}

uint64_t BaseBucketKey::ComputeHashCode(Devices::AVertexFormat* format)
{
    if (!format)
        return 0;
    // A format with 2 streams and 5 fields gives 2 + 32 * 5 = 162. Formats with the same counts
    // collide and are left to Compare.
    const int32_t value = format->StreamCount() + 32 * format->FieldCount();
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

uint64_t BaseBucketKey::ComputeHashCode(Devices::EffectInstance* effect)
{
    return effect ? effect->HashValue() : 0;
}

uint64_t BaseBucketKey::HashCode() const
{
    // Each step computes h * 37 + v and wraps at 64 bits, so the order of the fields matters: a
    // null effect first gives 23 * 37 + 0 = 851. The multi-draw flag and the instancing key are
    // not hashed.
    uint64_t h = HASH_SEED;
    h = CombineHashCode(h, ComputeHashCode(mEffectInst.Get()));
    h = CombineHashCode(h, PointerValue(mLocalGraphicScheme.Get()));
    h = CombineHashCode(h, PointerValue(mLocalShaderStageSet.Get()));
    // Hashed by content, not by address, since Compare accepts distinct formats of equal value.
    h = CombineHashCode(h, ComputeHashCode(mVertexFormat.Get()));
    h = CombineHashCode(h, ComputeHashCode(mPrimitiveType));
    h = CombineHashCode(h, PointerValue(mLocale));
    h = CombineHashCode(h, PointerValue(mStyleGraph.Get()));
    h = CombineHashCode(h, mFlags);
    h = CombineHashCode(h, PointerValue(reinterpret_cast<const void*>(mDrawMethodCB)));
    h = CombineHashCode(h, PointerValue(reinterpret_cast<const void*>(mDrawPassCB)));
    h = CombineHashCode(h, mStyleID);
    // Sign extension turns a priority of -1 into the largest 64-bit value, which in wrapping
    // arithmetic subtracts 1.
    h = CombineHashCode(h, static_cast<uint64_t>(static_cast<int64_t>(mPriority)));
    h = CombineHashCode(h, PointerValue(mClippingPlanes.Get()));
    h = CombineHashCode(h, PointerValue(mTextureMatrix.Get()));
    return h;
}
} // namespace Graphics
} // namespace Vyx
