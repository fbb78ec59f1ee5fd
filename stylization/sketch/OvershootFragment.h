#pragma once

#include "core/style/StyleFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Graphics
{
class EditableLineBuffer;

// Lets the free ends of open polylines run "extLength" pixels past their end
// points, faded in between "minVisibleLength" and "fullVisibleLength" of the
// polyline's length; an end is moved only when its depth is above 0.5. With
// "isScreenPoint" false the positions are normalized device coordinates,
// converted to pixels, and the item gets a matrix that draws them in place.
class VYX_GRAPHICS_API OvershootFragment : public StyleFragment
{
public:
    // The inputs after "inputCacheID", in order.
    enum EParameter : int
    {
        eIsScreenPoint,
        eMinVisibleLength,
        eFullVisibleLength,
        eExtLength,
    };

    OvershootFragment();
    OvershootFragment(const OvershootFragment& other) = default;

    VYX_CLASS_IDENTITY(OvershootFragment, u"OvershootFragment", StyleFragment)
    VYX_CLONE_COPY(OvershootFragment)

    bool IsViewDependent() override { return true; }
    Devices::AParameter* Parameter(EParameter p) const;

    // Moves the open ends of the buffer's polylines (positions in pixels).
    static void Overshoot(EditableLineBuffer& lines, float minVisible, float fullVisible, float extLength);

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;
};
} // namespace Vyx::Graphics
