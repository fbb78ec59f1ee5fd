#pragma once

#include "core/changes/DependencyNotifier.h"
#include "core/states/Occurrence.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"

namespace Vyx
{
namespace Graphics
{
class LODConsolidatedWorld;

// The notifier on a group node of a subtree filed into a LOD-consolidated
// world, with the group occurrence path above it: a change that affects
// consolidation flushes the world's occurrences of the group's subtree.
class VYX_GRAPHICS_API ConsolidationGroupNotifier
    : public DependencyNotifier,
      public Objects::NetObjectCountImpl<ConsolidationGroupNotifier>
{
    VYX_NET_OBJECT_COUNT(ConsolidationGroupNotifier);

public:
    ConsolidationGroupNotifier(Objects::IWorld* world, LODConsolidatedWorld* lodWorld, Occurrence* path);
    ConsolidationGroupNotifier(const ConsolidationGroupNotifier&) = default;
    ConsolidationGroupNotifier(ConsolidationGroupNotifier&& other) noexcept;
    ConsolidationGroupNotifier& operator=(const ConsolidationGroupNotifier&) = default;
    ConsolidationGroupNotifier& operator=(ConsolidationGroupNotifier&& other) noexcept;
    ~ConsolidationGroupNotifier() override = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    bool IsOwner(Objects::ARefCounted* object) override;
    void NodeAboutToChange(ARenderNode* node, unsigned int flags) override;
    void NodeChanged(ARenderNode*, unsigned int) override {}

    Occurrence* Path() const { return mPath.Get(); }
    LODConsolidatedWorld* ConsolidatedWorld() const { return mLODWorld; }
    int CurObjectCount() const { return NetObjectCount(); }

protected:
    void RemoveNodeImp(ARenderNode* node) override;

private:
    LODConsolidatedWorld* mLODWorld;
    Objects::AutoPtr<Occurrence> mPath;
};
} // namespace Graphics
} // namespace Vyx
