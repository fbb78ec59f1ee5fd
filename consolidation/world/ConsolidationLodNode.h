#pragma once

#include <vector>

#include "consolidation/world/ConsolidationNode.h"
#include "platform/objects/threads/SpinMutex.h"

namespace Vyx
{
namespace Graphics
{
class ConsolidatedWorld;

// A merged node of the per-LOD merging: its geometry (a ConsolidationLodMesh)
// answers as an LODMesh with one merged mesh per LOD it was asked for; a
// traversal at a finer LOD than it holds builds that LOD from its sources,
// once, under the node's lock, while other passes may draw the levels it
// held before.
class VYX_GRAPHICS_API ConsolidationLodNode : public ConsolidationNode
{
public:
    ConsolidationLodNode(ConsolidationBucket* bucket, BaseBucketKey* key, ConsolidatedWorld* world);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    void RealizeNode(Devices::ADrawContext& dc, TraversalState& state, Objects::IWorldIterator** it) override;

    virtual void AddSourceStats(int lod, int vertexCount);
    virtual int EffectiveMaxLod() const { return mEffectiveMaxLod; }
    const std::vector<int>& SourceLODs() const { return mSourceLODs; }
    bool WasNodeDeleted() const { return mWasNodeDeleted; }
    void WasNodeDeleted(bool on) { mWasNodeDeleted = on; }

protected:
    ~ConsolidationLodNode() override = default;
    void AppendLODConsolidation(Devices::ADrawContext& dc, TraversalState& state,
                                Objects::IWorldIterator** it);

private:
    std::vector<int> mSourceLODs;
    std::vector<int> mSourceVertexCounts;

public:
    // The LOD each source record was built from, in source order.
    std::vector<int> mSourceRecordLODs;

private:
    int mEffectiveMaxLod = -1;
    ConsolidatedWorld* mWorld;
    bool mWasNodeDeleted = false;
    // Held while a LOD is appended (a copy gets a free one).
    Objects::Threads::SpinMutex mAppendLock;
};
} // namespace Graphics
} // namespace Vyx
