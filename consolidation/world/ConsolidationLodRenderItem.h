#pragma once

#include "consolidation/world/CandidateItemNode.h"

namespace Vyx
{
namespace Graphics
{
// A candidate of the per-LOD merging: remembers the LOD at which its item was
// realized and the item's index among its node's cached items of that LOD.
class VYX_GRAPHICS_API ConsolidationLodRenderItem : public CandidateItemNode
{
public:
    ConsolidationLodRenderItem(Devices::IRenderItem* item, ARenderNode* node, int lod, int index)
        : CandidateItemNode(item, node), mLOD(lod), mIndex(index)
    {
    }

    static Objects::UString* InterfaceID()
    {
        static Objects::UString* const id = Objects::Intern(u"ConsolidationLodRenderItem");
        return id;
    }
    void* GetInterface(Objects::UString* id) override
    {
        return id == InterfaceID() ? this : CandidateItemNode::GetInterface(id);
    }

    int LOD() const { return mLOD; }
    int ItemIndex() const { return mIndex; }

protected:
    ~ConsolidationLodRenderItem() override = default;

private:
    int mLOD;
    int mIndex;
};
} // namespace Graphics
} // namespace Vyx
