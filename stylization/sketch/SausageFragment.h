#pragma once

#include <vector>

#include "core/style/StyleFragment.h"
#include "platform/objects/containers/Lists.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Devices
{
class ARenderEffect;
}

namespace Vyx::Graphics
{
// Textured ribbons: every polyline of a stylized line item is cut into
// strokes at sharp corners, each stroke becomes a band "lineWeight" pixels
// wide textured with one cell of a stroke atlas (by its length class and a
// running variant), and the item becomes one triangle-list item drawn with
// the ribbon effect in "strokeColor" at "strokeOpacity".
//
// Each item gets its own effect instance (the effect is compiled once per
// fragment, under a process-wide lock), and the strokes of an item reserve
// their variant numbers from "accIndex" under that lock, so items run on
// several threads neither share colours nor skip or repeat variants.
class VYX_GRAPHICS_API SausageFragment : public StyleFragment
{
public:
    // The inputs after "inputCacheID", in order.
    enum EParameter : int
    {
        eDrawEndcaps,
        eLineWeight,
        eIsNDCPoint,
        eTexture,
        eStrokeColor,
        eStrokeOpacity,
        eMinLength,
        eAccIndex,
    };
    struct Stroke
    {
        std::vector<vec3<float>> points;
        Objects::SegmentIndexDescList descriptors;
    };

    SausageFragment();
    SausageFragment(const SausageFragment& other);
    ~SausageFragment() override;

    VYX_CLASS_IDENTITY(SausageFragment, u"SausageFragment", StyleFragment)
    VYX_CLONE_COPY(SausageFragment)

    bool IsViewDependent() override { return true; }
    Devices::AParameter* Parameter(EParameter p) const;

    // The ribbon effect's text for a device class name ("VirtualDeviceGLCore"
    // gets GLSL in the effect-file format, other devices the shader-model-2 text).
    static const char* EffectText(const char16_t* deviceClass);
    // The texture transform of atlas entry k (0..14): rows (s,0,0), (0,1/16,t), (0,0,1).
    static const float* AtlasTransform(int k);
    // The length class (0, 3, 6, 9, 12) of a stroke of length L.
    static int LengthClass(float length);
    // The atlas entry of a stroke: its class plus the counter's non-negative remainder by 3.
    static int AtlasEntry(int lengthClass, int counter);
    // Cuts the next stroke of points from `start`; the index the next stroke
    // starts at, or -1. Polylines without descriptors are cut alike.
    static int NextStroke(const std::vector<vec3<float>>& points, const Objects::SegmentIndexDescList& descriptors,
                          int start, float width, Stroke& stroke);

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;

private:
    Devices::ARenderEffect* Effect(Devices::ADrawContext& context);

    Objects::AutoPtr<Devices::ARenderEffect> mEffect;
};
} // namespace Vyx::Graphics
