#pragma once

#include "core/style/StyleFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Graphics
{
// Makes sure every triangle mesh carries the vertex data silhouettes are
// found from (normals): a mesh that lacks them is replaced by a copy of its
// item over a completed vertex buffer, sharing its indices. Other items pass
// through. Its output persists.
class VYX_GRAPHICS_API SilhouetteDataFragment : public StyleFragment
{
public:
    SilhouetteDataFragment();
    SilhouetteDataFragment(const SilhouetteDataFragment& other) = default;

    VYX_CLASS_IDENTITY(SilhouetteDataFragment, u"SilhouetteDataFragment", StyleFragment)
    VYX_CLONE_COPY(SilhouetteDataFragment)

    bool IsViewDependent() override { return false; }

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;
};
} // namespace Vyx::Graphics
