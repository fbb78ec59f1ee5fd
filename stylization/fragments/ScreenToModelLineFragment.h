#pragma once

#include "core/style/StyleFragment.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Graphics
{
class EditableLineBuffer;

// The inverse of the model-to-screen step: brings stylized lines from pixels
// back to their item's model space, in a new item.
class VYX_GRAPHICS_API ScreenToModelLineFragment : public StyleFragment
{
public:
    ScreenToModelLineFragment();
    ScreenToModelLineFragment(const ScreenToModelLineFragment& other) = default;

    VYX_CLASS_IDENTITY(ScreenToModelLineFragment, u"ScreenToModelLineFragment", StyleFragment)
    VYX_CLONE_COPY(ScreenToModelLineFragment)

    bool IsViewDependent() override { return true; }

    // Maps the positions of `buffer` from pixels of a width x height target
    // back through the inverse of `model`; false (unchanged) for a singular
    // matrix or W values that do not match the vertices.
    static bool ProjectToModel(const Objects::ADevMatrix& model, float width, float height,
                               EditableLineBuffer& buffer);

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;
};

} // namespace Vyx::Graphics
