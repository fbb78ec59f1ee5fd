#pragma once

#include <vector>

#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{
class AStructuredBuffer;
class UberAdvancedMaterialEffectInstance;

// The instance of "Stock_MultiDrawCorvelMaterial", which draws the draws of
// one indirect multi-draw mesh, each with its own material: the materials sit
// in a material buffer (read by the effect as a shader storage block named
// "Materials"), and each draw's instance record gives its material's index.
// Index 0 is the default material (AddDefaultEffect); each uber-advanced
// material added gets the next index and keeps it, its record rewritten from
// its current values whenever it is added again.
class VYX_DEVICES_API MultiDrawCorvelMaterialEffectInstance : public EffectInstance
{
public:
    // Materials a buffer holds.
    static constexpr int kMaterialCapacity = 400;

    explicit MultiDrawCorvelMaterialEffectInstance(ARenderEffect* effect);
    // A copy shares the material buffer and starts with the same materials.
    MultiDrawCorvelMaterialEffectInstance(const MultiDrawCorvelMaterialEffectInstance& other) = default;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(MultiDrawCorvelMaterialEffectInstance); }

    // The buffer of the materials: a structured buffer of at least
    // kMaterialCapacity records; anything else is refused (false) and the
    // instance keeps none. The materials known so far are written into it.
    bool MaterialBuffer(Vyx::Objects::ARefCounted* buffer);
    AStructuredBuffer* MaterialBuffer() const;
    // Whether the source can be drawn by this instance: an uber-advanced
    // material already listed, or one more for which the buffer has room.
    bool CanAdd(EffectInstance* source) const;
    // The source's material index (a new one when it is not listed yet), its
    // record written from its values; -1 when CanAdd is false.
    int AddSourceEffect(UberAdvancedMaterialEffectInstance* source);
    // Lists the default material at index 0 (once, before any source); 0, or
    // -1 without a buffer or when sources are listed already.
    int AddDefaultEffect();
    int MaterialCount() const { return static_cast<int>(mMaterials.size()); }
    // The source listed at an index (null for the default material or an
    // index outside the list).
    EffectInstance* MaterialAt(int index) const;
    // The vertex layout of the uber-advanced material.
    AVertexFormat* RequiredVertexFormat(const void* stageSet = nullptr) const override;

    static EffectInstance* Create(ARenderEffect* effect);

private:
    int IndexOf(const EffectInstance* source) const;
    void WriteRecord(int index);

    // Index i draws with material i; a null entry is the default material.
    std::vector<Vyx::Objects::AutoPtr<EffectInstance>> mMaterials;
    bool mHasDefault = false;
};

} // namespace Vyx::Devices
