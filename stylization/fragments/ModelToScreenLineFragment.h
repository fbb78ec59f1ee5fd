#pragma once

#include "core/style/StyleFragment.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Symbols
{
class LineBuffer;
}

namespace Vyx::Graphics
{
class EditableLineBuffer;
class ISymbolLines;

// Moves stylized lines from their item's model space into screen space
// (pixels, origin top-left, y down, z the depth in [0, 1), W 1.0): projects
// every vertex with the item's matrix and the view-projection, clips in
// homogeneous coordinates and maps to the viewport. The input item is not
// touched: the projection works on a scratch copy of its buffer. The line
// buffers of the symbolization's wrappers are projected in double
// precision, cut at the near plane only, into a new wrapper.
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

    // Projects the contours of `source` by `model` (model x view-projection)
    // into `target`: cut where the projected W is 1e-5, divided by W and
    // mapped to a viewport of width x height pixels (x and y stay in device
    // units when it has no size), attribute triples carried along.
    static void ProjectSymbolLines(const Objects::ADevMatrix& model, float width, float height,
                                   const Symbols::LineBuffer& source, Symbols::LineBuffer& target);

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;

private:
    bool ProcessSymbolLines(StyleGraphContext& context, Objects::ARefCounted* entry, ISymbolLines& symbol,
                            const Symbols::LineBuffer& lines, CacheContainer& output);
};

} // namespace Vyx::Graphics
