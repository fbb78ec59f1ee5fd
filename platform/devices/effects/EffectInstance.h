#pragma once

#include <atomic>
#include <typeinfo>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/ParameterSet.h"
#include "platform/objects/Formats.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AAttachable.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Devices
{
class ARenderEffect;
class ADrawContext;
class AVertexFormat;
class AVirtualDevice;
class TextureInstance;

// Positional access to an instance's values: index i is the effect's parameter i
// (the instance's parameters are a copy of the effect's, in the same order).
class VYX_DEVICES_API ParameterValues
{
public:
    explicit ParameterValues(AParameterSet& set) : mSet(&set) {}
    int Count() const { return mSet->Count(); }
    bool HasValue(int index) const { return (*mSet)[index] && (*mSet)[index]->IsSet(); }
    AParameter* Parameter(int index) const { return (*mSet)[index]; }
    bool AsBool(int index) const { return (*mSet)[index] && (*mSet)[index]->AsBool(); }
    bool AsBool(int index, bool v)
    {
        return Set(index, [&](AParameter& p) { p.AsBool(v); });
    }
    int AsInt(int index) const { return (*mSet)[index] ? (*mSet)[index]->AsInt() : 0; }
    bool AsInt(int index, int v)
    {
        return Set(index, [&](AParameter& p) { p.AsInt(v); });
    }
    float AsFloat(int index) const { return (*mSet)[index] ? (*mSet)[index]->AsFloat() : 0.0f; }
    bool AsFloat(int index, float v)
    {
        return Set(index, [&](AParameter& p) { p.AsFloat(v); });
    }
    bool AsFloat4(int index, float x, float y, float z, float w)
    {
        return Set(index, [&](AParameter& p) { p.AsFloat4(x, y, z, w); });
    }
    bool AsMatrix(int index, const float* rows16)
    {
        return Set(index, [&](AParameter& p) { p.AsMatrix(rows16); });
    }
    TextureInstance* AsTexture(int index) const;
    // Binds a texture instance (null unbinds); false for an index out of range.
    bool AsTexture(int index, TextureInstance* texture);

private:
    template <class F> bool Set(int index, F&& set)
    {
        AParameter* p = (*mSet)[index];
        if (!p)
            return false;
        set(*p);
        return true;
    }
    AParameterSet* mSet;
};

// The values with which an effect draws one or more items: a copy of the effect's
// parameters that the instance's owner sets. Owners may attach data to an
// instance (e.g. the layout of its instance records); a copy starts without
// attachments.
class VYX_DEVICES_API EffectInstance : public Vyx::Objects::ARefCounted,
                                       public Vyx::Objects::IClone,
                                       public Vyx::Objects::AAttachable
{
public:
    explicit EffectInstance(ARenderEffect* effect);
    EffectInstance(const EffectInstance& other);
    EffectInstance& operator=(const EffectInstance&) = delete;
    ~EffectInstance() override;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::IClone* Clone() override;

    ARenderEffect* Effect() const { return mEffect; }
    Vyx::Objects::UString* Name() const { return mName; }
    void Name(Vyx::Objects::UString* name) { mName = name; }

    // Whether items drawn with the instance must be blended, for a context and an
    // extra colour and alpha (may be null).
    virtual bool IsTransparent(const ADrawContext& context,
                               const vec4<float>* extraColorAndAlpha = nullptr) const;
    void IsTransparent(bool transparent) { mTransparent = transparent; }
    // Whether items drawn with the instance let light through their body
    // (drawn in a translucency pass of their own, which reads the context's
    // thickness map), for a context; set by the instance's owner. Not the
    // same as transparency: a translucent item need not be blended.
    virtual bool IsTranslucent(const ADrawContext& context) const
    {
        (void)context;
        return mTranslucent;
    }
    void IsTranslucent(bool translucent) { mTranslucent = translucent; }
    // The vertex format the instance draws from (canonical, from the format cache).
    virtual AVertexFormat* RequiredVertexFormat(const void* stageSet = nullptr) const;
    // The primitive type the instance draws a geometry of the given type as.
    virtual Vyx::Objects::EPrimitiveType RequiredPrimitiveType(Vyx::Objects::EPrimitiveType primitiveType,
                                                               const void* stageSet = nullptr) const
    {
        (void)stageSet;
        return primitiveType;
    }
    // Whether items drawn with it leave no trace (nothing to draw); false
    // unless set.
    virtual bool IsInvisible() const { return mInvisible; }
    void IsInvisible(bool invisible);
    // The class whose answers of IsInvisible the item change stamp covers.
    // Traversals keep an answer under the stamp only for an instance of
    // exactly that class, and ask every other instance again on each visit.
    // Each of the library's instance classes answers from the flag above and
    // names itself; a class derived from one of them that answers by itself
    // is therefore asked every time, unless it names itself too and moves the
    // stamp on (ItemChangeStamp::Changed) whenever its answer changes.
    virtual const std::type_info& StampedClass() const { return typeid(EffectInstance); }
    // Whether traversals may keep this instance's visibility under the stamp.
    bool VisibilityFollowsStamp() const { return typeid(*this) == StampedClass(); }
    // Whether items drawn with the instance take part in voxel cone tracing
    // (their surfaces are voxelized), set by the instance's owner.
    bool VoxelFlag() const { return mVoxelFlag; }
    void VoxelFlag(bool on) { mVoxelFlag = on; }
    // Set to 1 by an opaque pass that collected items drawn with the instance
    // for voxelization, so that passes drawing the collection know them; 0
    // until then. Traversal threads set it concurrently.
    int VoxelMarker() const { return mVoxelMarker.load(std::memory_order_relaxed); }
    void VoxelMarker(int marker) { mVoxelMarker.store(marker, std::memory_order_relaxed); }
    // A value object by which equal instances group together (null: by identity).
    virtual Vyx::Objects::ARefCounted* EffectValue() const { return nullptr; }

    AParameterSet& Parameters() { return mParameters; }
    const AParameterSet& Parameters() const { return mParameters; }
    ParameterValues Values() { return ParameterValues(mParameters); }
    AParameter* Parameter(Vyx::Objects::UString* name) const { return mParameters[name]; }
    // Setters by name; false when the effect declares no such parameter (nothing is reported).
    bool SetFloat(Vyx::Objects::UString* name, float v);
    bool SetFloat4(Vyx::Objects::UString* name, float x, float y, float z, float w);
    bool SetInt(Vyx::Objects::UString* name, int v);
    bool SetBool(Vyx::Objects::UString* name, bool v);
    bool SetMatrix(Vyx::Objects::UString* name, const float* rows16);

    bool ValueEquals(const EffectInstance& other) const;
    // A 64-bit value of the instance's effect and parameter values: instances
    // that are ValueEquals give the same value.
    uint64_t HashValue() const;
    // The instance that draws this one's items as instances, or null.
    virtual EffectInstance* InstancedEffectInst() const { return nullptr; }
    // Instanced drawing: whether the instance draws instances (each instance
    // record giving what its effect reads per instance), and the switch,
    // which answers whether the effect accepted it (effects without an
    // instanced variant refuse it).
    virtual bool InstancedFlag() const { return false; }
    virtual bool InstancedFlag(bool instanced)
    {
        (void)instanced;
        return false;
    }

    // The margin in pixels, on each side of an image of `size`, that an image
    // effect reads beyond the pixel it writes (a blur of radius r reads r): a
    // tile rendered for it needs that much more image around it. (0, 0) for an
    // effect that reads only its own pixel. The answer is the margin the owner
    // set, no larger than the image; effects whose reach depends on the image
    // size answer it themselves.
    virtual vec2<int> MarginSize(const vec2<int>& size) const;
    // Negative components are taken as 0.
    void SetMarginSize(const vec2<int>& margin);

    // The texture parameters, in parameter order.
    int TextureCount() const;
    // The texture instance of texture parameter t (null when unset or out of range).
    TextureInstance* Texture(int t) const;
    // Calls `visit` with Texture(0), Texture(1), ... up to the last texture
    // parameter, in one walk over the parameters: traversals ask this of
    // every item they draw.
    template <class Visit> void ForEachTexture(Visit&& visit) const
    {
        for (AParameter* p : mParameters.Items())
            if (AParameter::IsTextureType(p->Type()))
                visit(p->AsTexture());
    }

    // A local instance that stands in for this one when items are sorted and grouped
    // (held by one reference; null for none).
    void InitNestedEffectData(EffectInstance* local);
    EffectInstance* NestedLocalInstance() const { return mNestedLocal; }

protected:
    // What Clone answers for a new copy: the copy, or null (the copy given
    // back) when its parameters could not all be copied for want of memory.
    static Vyx::Objects::IClone* Completed(EffectInstance* copy);

    EffectInstance* mNestedLocal = nullptr;
    ARenderEffect* mEffect;
    Vyx::Objects::UString* mName = nullptr;
    AParameterSet mParameters;
    bool mTransparent = false;
    bool mTranslucent = false;
    bool mVoxelFlag = false;
    bool mInvisible = false;
    std::atomic<int> mVoxelMarker{0};
    vec2<int> mMargin{0, 0};
};

// The nested-effect view of an instance.
class VYX_DEVICES_API NestedEffectData
{
public:
    static EffectInstance* LocalInstance(const EffectInstance* instance)
    {
        return instance ? instance->NestedLocalInstance() : nullptr;
    }
};

} // namespace Vyx::Devices
