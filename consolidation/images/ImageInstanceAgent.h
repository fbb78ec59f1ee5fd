#pragma once

#include <mutex>
#include <vector>

#include "consolidation/images/ImageInstanceKey.h"
#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class AVertexFormat;
class EffectInstance;
class SimpleMesh;
class VertexBufferBuilder;
} // namespace Devices

namespace Graphics
{
class GeometryNode;
template <class T> class ImageNode2;

// Takes the image nodes of a pass that show a picture on a flat rectangle
// out of the normal drawing, groups them by picture, graphic scheme and
// locale, and draws each group at the end of the pass as one instanced unit
// quad: one record (the node's placement and colour) per node, and an
// effect instance of the group's own that carries the group's texture.
// Nodes are filed from any traversal thread.
class VYX_GRAPHICS_API ImageInstanceAgent : public AAgent
{
public:
    ImageInstanceAgent();

    VYX_CLASS_IDENTITY(ImageInstanceAgent, u"ImageInstanceAgent", IBaseInterface)
    VYX_CLONE_NEW(ImageInstanceAgent)

    // The state attribute flag that keeps a state's node out of the groups.
    static constexpr unsigned int kNotInstanced = 0x200;
    // Buckets of each group map.
    static constexpr int kBucketCount = 41;
    // Floats of one instance record: four matrix rows, then the colour.
    static constexpr int kRecordFloats = 19;

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    using AAgent::EndPass;
    TraversalState* GetDeferred(Devices::ADrawContext& dc) override;
    using AAgent::GetDeferred;

    // The instance record of a node: the 16 floats of
    // Translation(plane origin - geometry origin), its x scaled by U.x and its
    // y by V.y, times the node's world matrix; then the colour.
    template <class T> static bool InstanceRecord(ImageNode2<T>* node, float* record);

    // The image nodes filed so far in this pass.
    int FiledCount() const;
    int GroupCount() const;

protected:
    ~ImageInstanceAgent() override;

private:
    // The nodes of one precision, by key; each group keeps its nodes alive
    // until it is drawn.
    template <class T> struct Groups
    {
        struct Group
        {
            ImageInstanceKey* key = nullptr;
            std::vector<Objects::AutoPtr<ImageNode2<T>>> nodes;
        };
        std::vector<Group> buckets[kBucketCount];
        int count = 0;
        int nodes = 0;
        std::mutex lock;

        // Files the node under the key (which the groups own from now on).
        void File(ImageInstanceKey* key, ImageNode2<T>* node);
        void Clear();
    };

    template <class T> EAgentControl File(Groups<T>& groups, ImageNode2<T>* node);
    template <class T> void DrawGroups(Devices::ADrawContext& dc, Groups<T>& groups, TraversalState* state);
    // Draws one group's nodes into the state as one render item.
    template <class T>
    void DrawGroup(Devices::ADrawContext& dc, const ImageInstanceKey& key,
                   std::vector<Objects::AutoPtr<ImageNode2<T>>>& nodes, TraversalState* state);
    bool MakeQuad(Devices::ADrawContext& dc);

    Groups<double> mDoubleGroups;
    Groups<float> mFloatGroups;
    Objects::AutoPtr<Devices::EffectInstance> mSolidEffect;
    Objects::AutoPtr<Devices::SimpleMesh> mQuad;
    Objects::AutoPtr<Devices::AVertexFormat> mInstanceFormat;
    Devices::VertexBufferBuilder* mInstanceBuilder = nullptr;
    Objects::AutoPtr<GeometryNode> mPlaceholder;
};
} // namespace Graphics
} // namespace Vyx
