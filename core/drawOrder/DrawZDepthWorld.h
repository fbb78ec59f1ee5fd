#pragma once

#include "core/drawOrder/BaseDrawOrderWorld.h"

namespace Vyx
{
namespace Graphics
{
// The draw-order world in which the host states the order itself: each node
// gets a segment index, a draw-order depth inside that segment and an
// optional depth span that bounds how far its items and children reach
// below that depth. Segments come into being when a node names them.
class VYX_GRAPHICS_API DrawZDepthWorld : public BaseDrawOrderWorld
{
public:
    DrawZDepthWorld(Devices::AVirtualDevice* device, int acceleration, bool consolidated,
                    bool relativeToParent, float nodeMinDelta, float itemMinDelta);
    // With the consolidation key the segments' own worlds copy (owned).
    DrawZDepthWorld(Devices::AVirtualDevice* device, int acceleration, bool consolidated,
                    bool relativeToParent, BaseBucketKey* key, float nodeMinDelta, float itemMinDelta);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    DrawZDepthSegment* CreateSegment() override;

    // Puts a node that is not in the world into segment `segmentIndex` at
    // depth z; false for a null node, a node already in the world or a
    // negative index.
    virtual bool Add(ARenderNode* node, int segmentIndex, float z, float span);
    using AWorld::Add;
    // Moves a node of the world to another segment and depth; false for a
    // node outside the world or a negative index (the node then stays where
    // it was).
    virtual bool UpdateZDepth(ARenderNode* node, int segmentIndex, float z, float span);

protected:
    ~DrawZDepthWorld() override = default;
    // Segment 0, at the back, with no span.
    bool AddNode(ARenderNode* node) override;
    virtual bool AddNode(ARenderNode* node, int segmentIndex, float z, float span);
};
} // namespace Graphics
} // namespace Vyx
