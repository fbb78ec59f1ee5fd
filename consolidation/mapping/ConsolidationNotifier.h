#pragma once

#include "core/changes/DependencyNotifier.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "foundation/PooledAllocation.h"

namespace Vyx
{
namespace Graphics
{
class LODConsolidatedWorld;
class OccurrenceNode;

// The notifier a LOD-consolidated world hangs on a top-level node that its
// root cell files itself: a change that affects consolidation, delivered
// while the node is in transition, takes the node out of its cell.
class VYX_GRAPHICS_API ConsolidationNotifier : public DependencyNotifier,
                                               public Objects::NetObjectCountImpl<ConsolidationNotifier>
{
    VYX_NET_OBJECT_COUNT(ConsolidationNotifier);
    // One is hung on every node a LOD-consolidated world files.
    VYX_POOLED_ALLOCATION(ConsolidationNotifier, 32)

public:
    ConsolidationNotifier(Objects::IWorld* world, LODConsolidatedWorld* lodWorld);
    ConsolidationNotifier(const ConsolidationNotifier&) = default;
    ConsolidationNotifier& operator=(const ConsolidationNotifier&) = default;
    ~ConsolidationNotifier() override = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    bool IsOwner(Objects::ARefCounted* object) override;
    void NodeAboutToChange(ARenderNode* node, unsigned int flags) override;
    void NodeChanged(ARenderNode*, unsigned int) override {}
    virtual OccurrenceNode* Occurrence() const { return nullptr; }
    int CurObjectCount() const { return NetObjectCount(); }
    LODConsolidatedWorld* ConsolidatedWorld() const { return mLODWorld; }

protected:
    void RemoveNodeImp(ARenderNode* node) override;

    LODConsolidatedWorld* mLODWorld;
};
} // namespace Graphics
} // namespace Vyx
