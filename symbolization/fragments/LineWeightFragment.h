#pragma once

#include "core/style/StyleFragment.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Graphics
{
class LineBufferWrapper;

// Turns line-buffer wrappers into drawable items: thick lines widened by the
// stylization engine's renderer, lines of at most one pixel (without
// antialiasing) as hairline line lists. Screen-space wrappers get the matrix
// that maps pixels back to the world. Input "SymbolEngine" (the system's
// engine when empty).
class VYX_GRAPHICS_API LineWeightFragment : public StyleFragment
{
public:
    LineWeightFragment();
    LineWeightFragment(const LineWeightFragment& other) = default;

    VYX_CLASS_IDENTITY(LineWeightFragment, u"LineWeightFragment", StyleFragment)
    VYX_CLONE_COPY(LineWeightFragment)

    bool IsViewDependent() override { return true; }

    // Line-list geometry of the wrapper's buffer, as an item copied from its
    // source item with its matrix and effect (a new reference), or null.
    static Devices::RenderItem* Hairlines(Devices::ADrawContext& context, LineBufferWrapper& wrapper,
                                          Objects::SharedMatrix* matrix);

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;
};
} // namespace Vyx::Graphics
