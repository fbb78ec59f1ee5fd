#pragma once

#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/math/ADevMatrix.h"

namespace Vyx::Devices
{

// The instance of a depth-map effect ("Stock_DepthMap"): plain or instanced
// depth, and the four-cascade multiview, in which one draw of an item fills
// the four quadrants of one target, cascade i through its own view and
// view-projection (the drawer sets CSM4MVCascade and the quadrant's
// viewport per cascade, see CSM4MVViewport). Type 1 writes each cascade's
// view depth scaled to its (near, far) range (Ranges); type 0 the projected
// depth; type 2 the distance from the eye over Range(). Every value lives
// in the instance's parameters and is read back from them, so an instance
// whose parameters were restored (a loaded package) answers what was set.
class VYX_DEVICES_API DepthMapEffectInstance : public EffectInstance
{
public:
    static constexpr int kCascadeCount = 4;

    explicit DepthMapEffectInstance(ARenderEffect* effect, int type = 0);
    DepthMapEffectInstance(const DepthMapEffectInstance& other) = default;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    // "DepthMapEffectInstance".
    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(DepthMapEffectInstance); }

    // What the effect hands out for "Stock_DepthMap".
    static EffectInstance* Create(ARenderEffect* effect);

    // 0 the projected depth; 1 each cascade's view depth over its range; 2
    // the distance from the eye over Range() (the same on every face of an
    // omnidirectional light's cube map).
    int Type() const;
    void Type(int type);

    // Depth bias: ConstantBias is added to the depth written, and with the
    // slope flag the depth's largest change to the next pixel as well.
    bool SlopeBiasFlag() const;
    void SlopeBiasFlag(bool on);
    float ConstantBias() const;
    void ConstantBias(float bias);
    // (near, far) of type 2's distances.
    vec2<float> Range() const;
    void Range(vec2<float> range);

    // Instanced variant: items are drawn as instances of an instanced mesh.
    bool InstancedFlag() const override;
    bool InstancedFlag(bool instanced) override;

    void CSM4MVViewMatrices(const Vyx::Objects::ADevMatrix matrices[kCascadeCount]);
    void CSM4MVViewProjMatrices(const Vyx::Objects::ADevMatrix matrices[kCascadeCount]);
    // (near, far) per cascade.
    void Ranges(const vec2<float> ranges[kCascadeCount]);
    Vyx::Objects::ADevMatrix CSM4MVViewMatrix(int cascade) const;
    Vyx::Objects::ADevMatrix CSM4MVViewProjMatrix(int cascade) const;
    vec2<float> Range(int cascade) const;
    void EnableCSM4MV(bool on);
    bool IsCSM4MVEnabled() const;
    // The cascade the next draws go to (0 to 3).
    void CSM4MVCascade(int cascade);

    // The quadrant of a width x height target that cascade i fills, as
    // (left, top, right, bottom) pixels: 0 top left, 1 top right, 2 bottom
    // left, 3 bottom right.
    static void CSM4MVViewport(int cascade, int width, int height, float ltrb[4]);

private:
    void SetCascadeMatrix(const wchar* prefix, int cascade, const Vyx::Objects::ADevMatrix& m);
    Vyx::Objects::ADevMatrix CascadeMatrix(const wchar* prefix, int cascade) const;
};

} // namespace Vyx::Devices
