#pragma once

#include "core/style/StyleFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Graphics
{
class EditableLineBuffer;
template <class T> class StylizedLineItem;

// Strokes that run past their ends and sharp corners, in screen space: long
// polylines are extended at open ends and split at corners sharper than
// "curvatureMin" (each side overshooting), single segments at both ends
// unless they are short or point along the view. Every extension length is
// drawn from the jitter table between "extMin" and "extMax", from entry 0 for
// every item, so a run repeats its picture. Its output persists.
class VYX_GRAPHICS_API LineExtensionFragment : public StyleFragment
{
public:
    // The inputs after "inputCacheID", in order.
    enum EParameter : int
    {
        eExtMin,
        eExtMax,
        eExtFactor,
        eVisLength,
        eCurvatureMin,
        eViewCosMin,
    };
    struct Settings
    {
        float extMin = 5, extMax = 20, extFactor = 2, visLength = 10, curvatureMin = 135, viewCosMin = 45;
    };

    LineExtensionFragment();
    LineExtensionFragment(const LineExtensionFragment& other) = default;

    VYX_CLASS_IDENTITY(LineExtensionFragment, u"LineExtensionFragment", StyleFragment)
    VYX_CLONE_COPY(LineExtensionFragment)

    bool IsViewDependent() override { return true; }
    Devices::AParameter* Parameter(EParameter p) const;

    // The extended lines of a buffer (positions in pixels, depth in [0, 1]).
    static bool Extend(const EditableLineBuffer& source, const Settings& settings, EditableLineBuffer& target);

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;
};
} // namespace Vyx::Graphics
