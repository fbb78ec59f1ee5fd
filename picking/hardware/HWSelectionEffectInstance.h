#pragma once

#include <utility>
#include <vector>

#include "foundation/Export.h"
#include "picking/hardware/HWSelectionEffect.h"
#include "picking/hardware/IHWSelectionEffectInstance.h"
#include "platform/devices/effects/EffectInstance.h"

namespace Vyx
{
namespace Graphics
{
// The per-item values of the hardware selection effect, addressed by position:
// 0 the item's first id, 1 ids per instance, 2 vertex colours, 3 instanced, 4
// simple instanced draw, 5 to 8 object, face, edge and vertex level, 9 the
// background colour, 10 front faces counter-clockwise, 11 the texture
// coordinate where instance data starts. Setters answer the value set.
class VYX_GRAPHICS_API HWSelectionEffectInstance : public Devices::EffectInstance,
                                                   public IHWSelectionEffectInstance
{
public:
    enum EPosition : int
    {
        ePrimitiveBase = 0,
        eInstancePrimitiveCount,
        eVertexColor,
        eInstanced,
        eSimpleInstancedDraw,
        eObjectLevel,
        eFaceLevel,
        eEdgeLevel,
        eVertexLevel,
        eBackgroundColor,
        eFrontIsCCW,
        eStartTexcoord,
        ePositionCount
    };

    HWSelectionEffectInstance(HWSelectionEffect& effect, unsigned id);
    HWSelectionEffectInstance(const HWSelectionEffectInstance& other);
    ~HWSelectionEffectInstance() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(HWSelectionEffectInstance); }
    unsigned InstanceId() const { return mId; }

    bool IsTransparent(const Devices::ADrawContext&, const vec4<float>* = nullptr) const override
    {
        return false;
    }

    int RenderItemPrimitiveBase() const { return Int(ePrimitiveBase); }
    int RenderItemPrimitiveBase(int v) { return Int(ePrimitiveBase, v); }
    int InstancePrimitiveCount() const { return Int(eInstancePrimitiveCount); }
    int InstancePrimitiveCount(int v) { return Int(eInstancePrimitiveCount, v); }
    bool UseVertexColor() const { return Bool(eVertexColor); }
    bool UseVertexColor(bool v) { return Bool(eVertexColor, v); }
    bool InstancedFlag() const override { return Bool(eInstanced); }
    bool InstancedFlag(bool v) override { return Bool(eInstanced, v); }
    bool UseSimpleInstancedDraw() const { return Bool(eSimpleInstancedDraw); }
    bool UseSimpleInstancedDraw(bool v) { return Bool(eSimpleInstancedDraw, v); }
    bool ObjectLevelSelection() const { return Bool(eObjectLevel); }
    bool ObjectLevelSelection(bool v) { return Bool(eObjectLevel, v); }
    bool FaceLevelSelection() const { return Bool(eFaceLevel); }
    bool FaceLevelSelection(bool v) { return Bool(eFaceLevel, v); }
    bool EdgeLevelSelection() const { return Bool(eEdgeLevel); }
    bool EdgeLevelSelection(bool v) { return Bool(eEdgeLevel, v); }
    bool VertexLevelSelection() const { return Bool(eVertexLevel); }
    bool VertexLevelSelection(bool v) { return Bool(eVertexLevel, v); }
    bool UseBackgroundColor() const { return Bool(eBackgroundColor); }
    bool UseBackgroundColor(bool v) { return Bool(eBackgroundColor, v); }
    bool FrontIsCCW() const { return Bool(eFrontIsCCW); }
    bool FrontIsCCW(bool v) { return Bool(eFrontIsCCW, v); }
    int StartTexcoord() const { return Int(eStartTexcoord); }
    int StartTexcoord(int v) { return Int(eStartTexcoord, v); }

    void UpdateValues(const HWSelectionState& state) override;
    // Vertex colours, instancing and the background colour off, ids from 0,
    // instance data from texture coordinate 1; the level and winding stay.
    void Reset() override;

    // The specialization key of the current values.
    HWSelectionKey ComputeSpecializationKey() const;
    // The instance of the effect's specialization for the current values that
    // draws this item: the per-draw ids copied into it (only when they changed
    // since the last copy, or with `force`). Null when the specialization
    // cannot be made.
    Devices::EffectInstance* SpecializedInstance(bool force = false);

private:
    bool Bool(int position) const;
    bool Bool(int position, bool v);
    int Int(int position) const;
    int Int(int position, int v);
    Devices::AParameter* At(int position) const;

    struct Specialized
    {
        HWSelectionKey key;
        Objects::AutoPtr<Devices::EffectInstance> instance;
        int base = -1, count = -1;
    };
    HWSelectionEffect* mSelectionEffect;
    unsigned mId;
    std::vector<Specialized> mSpecialized;
};
} // namespace Graphics
} // namespace Vyx
