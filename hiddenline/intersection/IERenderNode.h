#pragma once

#include <tbb/spin_mutex.h>

#include <vector>

#include "core/nodes/GeometryNode.h"
#include "core/states/Occurrence.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Graphics::IntersectionEdges
{
// The segments of one occurrence pair as a line-list mesh, held in a
// world's node; each side knows the occurrence entry that produced it
// (side 1 is none for a self-intersection; both are none once deleted).
class VYX_GRAPHICS_API IERenderNode : public GeometryNode, public Objects::NetObjectCountImpl<IERenderNode>
{
public:
    struct EdgesMapEntry;
    // One occurrence of a render node and the result nodes it takes part in.
    struct OccurrenceMapEntry
    {
        ARenderNode* mRenderNode = nullptr; // the attribute's owner, not counted
        Objects::AutoPtr<Occurrence> mOccurrence;
        std::vector<EdgesMapEntry> mEdges;
    };
    // A result node and the side this entry's occurrence takes in its pair.
    struct EdgesMapEntry
    {
        Objects::AutoPtr<IERenderNode> mNode;
        int mSide = 0;
    };

    IERenderNode();

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::SBox3 WorldBox() override;
    using GeometryNode::WorldBox;
    // The segments are in world space of the node's locale: the state takes
    // the identity matrix and that locale.
    Devices::EWorldBoxStatus RealizeWorldBox(Devices::ADrawContext& dc, TraversalState& state) override;
    // Result nodes are never hit by picking.
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc,
                                             const Devices::SelectionContext& context, TraversalState& state,
                                             Devices::IIntersectionList* list) override;
    Objects::SharedMatrix* WorldMatrix() override;
    using GeometryNode::WorldMatrix;
    Objects::ADevMatrix WorldMatrixWithoutOrigin() override;
    void EffectInst(Devices::EffectInstance* effect) override;
    Devices::EffectInstance* EffectInst() override;

    int SceneStamp(int side) const { return mSceneStamps[side & 1]; }
    void SceneStamp(int side, int value) { mSceneStamps[side & 1] = value; }
    void ClearOccurrences() { mOccurrences[0] = mOccurrences[1] = nullptr; }
    bool Deleted() const { return mOccurrences[0] == nullptr; }
    bool IsSelfIntersection() const { return mOccurrences[1] == nullptr; }
    OccurrenceMapEntry* OccurrenceReference(int side) const { return mOccurrences[side & 1]; }
    void OccurrenceReference(int side, OccurrenceMapEntry* entry) { mOccurrences[side & 1] = entry; }
    // False (outputs null) for a side other than 0 or 1 or one without entry.
    bool GetNodeOccurrence(int side, ARenderNode*& node, Occurrence*& occurrence) const;
    // Draws with `effect` when it is set and (forced or the node has no
    // effect of its own), otherwise with the node's own.
    void SelectEffectInst(Devices::EffectInstance* effect, bool force);
    // Draws with `style` (a style graph), or with the style graph the node
    // had before the first selection when none is given.
    void SelectStyleGraph(Objects::ARefCounted* style);
    tbb::spin_mutex& SyncRoot() { return mSyncRoot; }

protected:
    ~IERenderNode() override;

private:
    OccurrenceMapEntry* mOccurrences[2] = {nullptr, nullptr};
    Objects::AutoPtr<Devices::EffectInstance> mOwnEffect;
    Objects::AutoPtr<Objects::ARefCounted> mSelectedStyle; // the style graph last selected
    Objects::AutoPtr<Objects::ARefCounted> mSavedStyle;    // the node's own, while one is selected
    int mSceneStamps[2] = {0, 0};
    tbb::spin_mutex mSyncRoot;

    VYX_NET_OBJECT_COUNT(IERenderNode);
};
} // namespace Vyx::Graphics::IntersectionEdges
