#pragma once

#include "core/style/StyleFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Graphics
{
// The entry step of most style graphs: wraps each line render item (line
// list or strip) of a node as a StylizedLineItem<float>, with the node's
// line connectivity for it; other items pass through. Its output persists.
class VYX_GRAPHICS_API ToStylizationDataTypeFragment : public StyleFragment
{
public:
    ToStylizationDataTypeFragment();
    ToStylizationDataTypeFragment(const ToStylizationDataTypeFragment& other) = default;

    VYX_CLASS_IDENTITY(ToStylizationDataTypeFragment, u"ToStylizationDataTypeFragment", StyleFragment)
    VYX_CLONE_COPY(ToStylizationDataTypeFragment)

    bool IsViewDependent() override { return false; }

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;
};
} // namespace Vyx::Graphics
