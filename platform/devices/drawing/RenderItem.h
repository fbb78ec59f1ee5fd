#pragma once

#include <cstdint>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"

namespace Vyx::Objects
{
class APlaneSetBase;
class SharedMatrix;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class ADrawContext;
class EffectInstance;
class IRenderGeom;
class ShaderStageSet;

// What the library draws: geometry, an effect instance, a world matrix and drawing
// properties.
class VYX_DEVICES_API IRenderItem : public Vyx::Objects::ARefCounted, public Vyx::Objects::IClone
{
public:
    using DrawPassCallback = void (*)(ADrawContext& context, const EffectInstance& instance);

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    virtual IRenderGeom* RenderGeometry() const = 0;
    virtual void RenderGeometry(IRenderGeom* geometry) = 0;
    virtual EffectInstance* EffectInst() const = 0;
    virtual void EffectInst(EffectInstance* instance) = 0;
    // Held by one reference; null means the identity.
    virtual Vyx::Objects::SharedMatrix* WorldMatrix() const = 0;
    virtual void WorldMatrix(Vyx::Objects::SharedMatrix* world) = 0;
    virtual Vyx::Objects::APlaneSetBase* ClippingPlanes() const = 0;
    virtual void ClippingPlanes(Vyx::Objects::APlaneSetBase* planes) = 0;
    virtual bool IgnoreDCClippingPlanes() const = 0;
    virtual void IgnoreDCClippingPlanes(bool ignore) = 0;
    virtual bool IgnoreParentTransform() const = 0;
    virtual void IgnoreParentTransform(bool ignore) = 0;
    virtual uint16_t SubMaterialID() const = 0;
    virtual void SubMaterialID(uint16_t id) = 0;
    virtual int16_t SubRenderIndex() const = 0;
    virtual void SubRenderIndex(int16_t index) = 0;
    virtual int32_t ObjectID() const = 0;
    virtual void ObjectID(int32_t id) = 0;
    virtual uint8_t StyleID() const = 0;
    virtual void StyleID(uint8_t id) = 0;
    virtual DrawPassCallback DrawPassCB() const = 0;
    virtual void DrawPassCB(DrawPassCallback callback) = 0;
    // Draws the item on the context's device: with the draw-pass callback when one is
    // set, else its geometry with the context's override instance or its own.
    virtual void Draw(ADrawContext& context, bool flag = false) = 0;

    // Slots with defaults, for items that derive from the interface.
    using DrawMethodCallback = void (*)(ADrawContext& context);
    // Orders items of equal effect; 0 unless set.
    virtual uint64_t SortKey() const { return 0; }
    virtual DrawMethodCallback DrawMethodCB() const { return nullptr; }
    // Whether the geometry may lack channels the effect needs (checked before drawing).
    virtual bool NeedsMissingChannels() const { return false; }
    // Called once the missing channels were asked for.
    virtual void ValidateMissingChannels() {}
    virtual ShaderStageSet* LocalShaderStageSet() const { return nullptr; }
    virtual bool RenderHidden() const { return false; }
    virtual bool Unselectable() const { return false; }
    // The texture-coordinate transform of the item; null for none.
    virtual Vyx::Objects::SharedMatrix* TextureMatrix() const { return nullptr; }
    // The merged item that draws this item's geometry, or null; not held (the
    // merged item unlinks its sources when it goes).
    virtual IRenderItem* ConsolidatedGeom() const { return nullptr; }
    virtual void ConsolidatedGeom(IRenderItem* merged) { (void)merged; }
};

struct RenderItemExtras;

// The default render item. Derivable: the slots a derived item does not need answer
// 0, false or null. Packed: geometry, effect instance, matrix, object id,
// style id and flags are held in the item; the properties most items leave
// at their defaults (clipping planes, sub-material and sub-render ids, sort
// key, callbacks, merged item) in a `RenderItemExtras` made when one is first
// set.
class VYX_DEVICES_API RenderItem : public IRenderItem
{
public:
    RenderItem();
    RenderItem(EffectInstance* instance, IRenderGeom* geometry, DrawPassCallback callback = nullptr);
    RenderItem(const RenderItem& other);
    RenderItem& operator=(const RenderItem&) = delete;
    ~RenderItem() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    Vyx::Objects::IClone* Clone() override;

    IRenderGeom* RenderGeometry() const override { return mGeometry; }
    void RenderGeometry(IRenderGeom* geometry) override;
    EffectInstance* EffectInst() const override { return mEffect; }
    void EffectInst(EffectInstance* instance) override;
    Vyx::Objects::SharedMatrix* WorldMatrix() const override { return mWorld; }
    void WorldMatrix(Vyx::Objects::SharedMatrix* world) override;
    Vyx::Objects::APlaneSetBase* ClippingPlanes() const override;
    void ClippingPlanes(Vyx::Objects::APlaneSetBase* planes) override;
    bool IgnoreDCClippingPlanes() const override { return mIgnoreDCPlanes; }
    void IgnoreDCClippingPlanes(bool ignore) override { mIgnoreDCPlanes = ignore; }
    bool IgnoreParentTransform() const override { return mIgnoreParent; }
    void IgnoreParentTransform(bool ignore) override { mIgnoreParent = ignore; }
    uint16_t SubMaterialID() const override;
    void SubMaterialID(uint16_t id) override;
    int16_t SubRenderIndex() const override;
    void SubRenderIndex(int16_t index) override;
    int32_t ObjectID() const override { return mObjectId; }
    void ObjectID(int32_t id) override { mObjectId = id; }
    uint8_t StyleID() const override { return mStyle; }
    void StyleID(uint8_t id) override { mStyle = id; }
    DrawPassCallback DrawPassCB() const override;
    void DrawPassCB(DrawPassCallback callback) override;
    bool RenderHidden() const override { return mHidden; }
    void RenderHidden(bool hidden) { mHidden = hidden; }
    bool Unselectable() const override { return mUnselectable; }
    void Unselectable(bool b) { mUnselectable = b; }
    uint64_t SortKey() const override;
    void SortKey(uint64_t key);
    DrawMethodCallback DrawMethodCB() const override;
    void DrawMethodCB(DrawMethodCallback callback);
    // New items check their geometry once against what their effect needs,
    // and again once they are given another geometry or effect.
    bool NeedsMissingChannels() const override { return mNeedsChannels; }
    void ValidateMissingChannels() override { mNeedsChannels = false; }
    void NeedsMissingChannels(bool needs);
    IRenderItem* ConsolidatedGeom() const override;
    void ConsolidatedGeom(IRenderItem* merged) override;

    void Draw(ADrawContext& context, bool flag = false) override;
    // Takes over the whole state of another item (geometry, effect, matrix, properties).
    void Copy(const RenderItem& other);
    // Back to a default item.
    void Reset();

private:
    // The extras, made on the first call; null when out of memory (reported).
    RenderItemExtras* MakeExtras();
    // Sets a property kept in the extras, made only for a value other than the default.
    template <class T> void SetExtra(T RenderItemExtras::*field, T value);

    IRenderGeom* mGeometry = nullptr;
    EffectInstance* mEffect = nullptr;
    Vyx::Objects::SharedMatrix* mWorld = nullptr;
    RenderItemExtras* mExtras = nullptr;
    int32_t mObjectId = 0;
    uint8_t mStyle = 0;
    // Each flag a traversal may write (the first two) has a byte of its own;
    // the host's flags share one.
    bool mIgnoreDCPlanes = false;
    bool mNeedsChannels = true;
    bool mIgnoreParent : 1 = false, mHidden : 1 = false, mUnselectable : 1 = false;
};

} // namespace Vyx::Devices
