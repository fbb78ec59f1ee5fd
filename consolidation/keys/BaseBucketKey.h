#pragma once

#include <cstdint>

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/drawing/RenderItem.h"

namespace Vyx
{
namespace Devices
{
class AVertexFormat;
class GraphicScheme;
class ShaderStageSet;
} // namespace Devices

namespace Graphics
{
class ARenderNode;
class InstancingBucketKey;
class StyleGraph;
class TraversalState;

// The key that decides which render items may be drawn together: merged into
// one mesh, batched into one multi-draw mesh or drawn as instances of one
// buffer. Built from an item and the node that owns it; items whose keys
// match share a bin or a bucket. Owned by the bin or bucket it describes.
class VYX_GRAPHICS_API BaseBucketKey : public Objects::IDelete,
                                       public Objects::IBaseInterface,
                                       public Objects::NetObjectCountImpl<BaseBucketKey>
{
public:
    using DrawMethodFn = Devices::IRenderItem::DrawMethodCallback;
    using DrawPassFn = Devices::IRenderItem::DrawPassCallback;

    static constexpr uint64_t HASH_SEED = 23;
    static constexpr uint64_t HASH_PRIME_NUM = 37;

    // Bits of the flag byte.
    static constexpr unsigned char kCastShadow = 0x1;
    static constexpr unsigned char kReceiveShadow = 0x2;
    static constexpr unsigned char kIgnoreDCClippingPlanes = 0x4;
    static constexpr unsigned char kRasterOcclusion = 0x8;

    // The empty key: the default prototype of the worlds.
    BaseBucketKey();
    // Copies every field; an owned instancing key is copied, never shared.
    BaseBucketKey(const BaseBucketKey& other);
    BaseBucketKey& operator=(const BaseBucketKey& other);
    ~BaseBucketKey() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    void Delete() override { delete this; }
    static int CurObjectCount() { return NetObjectCount(); }

    // Whether an item with key other may join the bin whose key is this one.
    virtual bool MatchKey(const BaseBucketKey* other) const;
    // Whether a bin with key other may join the multi-draw batch of this key.
    virtual bool MultiDrawMatch(const BaseBucketKey* other) const;
    virtual BaseBucketKey* GenerateKey(ARenderNode* node, Devices::IRenderItem* item, TraversalState* state);
    // A new key of the item, owned by the caller (null when memory is short).
    virtual BaseBucketKey* GenerateKey(ARenderNode* node, Devices::IRenderItem* item);
    virtual BaseBucketKey* NewKey();
    virtual uint64_t HashCode() const;
    // Whether other is a plain key (no subclass, no instancing key) whose
    // every field is this plain key's own, object for object: such keys hash
    // alike and match alike, so a lookup of one may stand for the other.
    bool SameFields(const BaseBucketKey& other) const;

    // What the key of one item of a node holds, read without taking
    // references: a plain prototype's GenerateKey makes a key of exactly
    // these fields.
    struct Fields
    {
        Devices::EffectInstance* effect = nullptr;
        Objects::APlaneSetBase* planes = nullptr;
        DrawMethodFn drawMethod = nullptr;
        DrawPassFn drawPass = nullptr;
        unsigned char styleID = 0;
        Objects::SharedMatrix* textureMatrix = nullptr;
        Devices::ShaderStageSet* stages = nullptr;
        int priority = 0;
        Devices::AVertexFormat* format = nullptr;
        Objects::EPrimitiveType primitiveType = Objects::EPrimitiveType(0);
        // The effect the items are drawn as instances of (the key then owns
        // an instancing key), or null.
        Devices::EffectInstance* instanced = nullptr;
        Devices::GraphicScheme* scheme = nullptr;
        Objects::ARefCounted* styleGraph = nullptr;
        Objects::ALocale* locale = nullptr;
        unsigned char flags = 0;
    };
    static Fields FieldsOf(ARenderNode* node, Devices::IRenderItem* item);
    // SameFields with the key a plain prototype would make of the fields,
    // answered without making it.
    bool SameFields(const Fields& fields) const;
    // Whether this prototype's GenerateKey makes plain keys (it is no
    // subclass).
    bool MakesPlainKeys() const;

    Devices::EffectInstance* EffectInst() const { return mEffectInst.Get(); }
    Devices::GraphicScheme* LocalGraphicScheme() const { return mLocalGraphicScheme.Get(); }
    Devices::AVertexFormat* VertexFormat() const { return mVertexFormat.Get(); }
    Objects::APlaneSetBase* ClippingPlanes() const { return mClippingPlanes.Get(); }
    Graphics::StyleGraph* StyleGraph() const;
    // The counted object of the style graph, as a node attaches it.
    Objects::ARefCounted* StyleGraphObject() const { return mStyleGraph.Get(); }
    Objects::SharedMatrix* TextureMatrix() const { return mTextureMatrix.Get(); }
    void TextureMatrix(Objects::SharedMatrix* matrix) { mTextureMatrix = matrix; }
    Devices::ShaderStageSet* LocalShaderStageSet() const { return mLocalShaderStageSet.Get(); }
    Objects::ALocale* Locale() const { return mLocale; }
    Objects::EPrimitiveType PrimitiveType() const { return mPrimitiveType; }
    bool CastShadow() const { return (mFlags & kCastShadow) != 0; }
    bool ReceiveShadow() const { return (mFlags & kReceiveShadow) != 0; }
    bool IgnoreDCClippingPlanes() const { return (mFlags & kIgnoreDCClippingPlanes) != 0; }
    bool RasterOcclusion() const { return (mFlags & kRasterOcclusion) != 0; }
    unsigned char FlagByte() const { return mFlags; }
    DrawMethodFn DrawMethodCB() const { return mDrawMethodCB; }
    DrawPassFn DrawPassCB() const { return mDrawPassCB; }
    InstancingBucketKey* InstancingKey() const { return mInstancingKey; }
    int Priority() const { return mPriority; }
    unsigned char StyleID() const { return mStyleID; }
    bool IsMultiDrawIndirect() const { return mIsMultiDrawIndirect; }
    void IsMultiDrawIndirect(bool on) { mIsMultiDrawIndirect = on; }

    static bool Compare(Objects::EPrimitiveType a, Objects::EPrimitiveType b);
    static bool Compare(Devices::AVertexFormat* a, Devices::AVertexFormat* b);
    static bool Compare(Devices::EffectInstance* a, Devices::EffectInstance* b);
    static uint64_t ComputeHashCode(Objects::EPrimitiveType type);
    static uint64_t ComputeHashCode(Devices::AVertexFormat* format);
    static uint64_t ComputeHashCode(Devices::EffectInstance* effect);
    static uint64_t CombineHashCode(uint64_t h, uint64_t v) { return h * HASH_PRIME_NUM + v; }

protected:
    // The key of one item of a node; either may be null.
    BaseBucketKey(ARenderNode* node, Devices::IRenderItem* item);

private:
    // The tests MatchKey and MultiDrawMatch share (their steps 1 to 10).
    bool MatchCommon(const BaseBucketKey& other) const;
    bool MatchInstancing(const BaseBucketKey& other) const;
    void CopyFrom(const BaseBucketKey& other);

    Objects::AutoPtr<Devices::EffectInstance> mEffectInst;
    Objects::AutoPtr<Devices::GraphicScheme> mLocalGraphicScheme;
    Objects::AutoPtr<Devices::AVertexFormat> mVertexFormat;
    Objects::AutoPtr<Objects::APlaneSetBase> mClippingPlanes;
    // The style graph's counted object (the graph class comes with line
    // stylization); compared and hashed by identity.
    Objects::AutoPtr<Objects::ARefCounted> mStyleGraph;
    Objects::AutoPtr<Objects::SharedMatrix> mTextureMatrix;
    Objects::AutoPtr<Devices::ShaderStageSet> mLocalShaderStageSet;
    Objects::ALocale* mLocale = nullptr;
    Objects::EPrimitiveType mPrimitiveType = Objects::EPrimitiveType(0);
    unsigned char mFlags = 0;
    DrawMethodFn mDrawMethodCB = nullptr;
    DrawPassFn mDrawPassCB = nullptr;
    InstancingBucketKey* mInstancingKey = nullptr;
    int mPriority = 0;
    unsigned char mStyleID = 0;
    bool mIsMultiDrawIndirect = false;

    VYX_NET_OBJECT_COUNT(BaseBucketKey);
};
} // namespace Graphics
} // namespace Vyx
