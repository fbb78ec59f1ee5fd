#pragma once

#include "core/style/StyleFragment.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Graphics
{
class EditableLineBuffer;

// Moves stylized lines from their item's model space into screen space
// (pixels, origin top-left, y down, z the depth in [0, 1), W 1.0): projects
// every vertex with the item's matrix and the view-projection, clips in
// homogeneous coordinates and maps to the viewport. The input item is not
// touched: the projection works on a scratch copy of its buffer.
class VYX_GRAPHICS_API ModelToScreenLineFragment : public StyleFragment
{
public:
    ModelToScreenLineFragment();
    ModelToScreenLineFragment(const ModelToScreenLineFragment& other) = default;

    VYX_CLASS_IDENTITY(ModelToScreenLineFragment, u"ModelToScreenLineFragment", StyleFragment)
    VYX_CLONE_COPY(ModelToScreenLineFragment)

    static Objects::UString* SymbolEngineName();
    bool IsViewDependent() override { return true; }
    // The regenerate setting of the stylization engine bound to the
    // "SymbolEngine" input (false without one).
    bool ForceRegenerate() override;

    // Projects, clips and maps `source` into `target` (empty, same format)
    // for an item placed by `model` (model x view-projection), for a target
    // of width x height pixels.
    static void ProjectToScreen(const Objects::ADevMatrix& model, bool perspective, float width, float height,
                                const EditableLineBuffer& source, EditableLineBuffer& target);

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;
};

} // namespace Vyx::Graphics
