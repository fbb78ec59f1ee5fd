#pragma once

#include <memory>
#include <vector>

#include "serialization/nodes/WorldSerializer.h"

namespace Vyx
{
namespace Graphics
{
class DrawOrderWorld;
}
namespace Serialization
{
// A draw-order world: its container as any world's, with "MaxCount",
// "MinDelta" and "Segments" (per segment index the count of its members,
// -1 for a hole) before the node records, which follow segment by segment,
// each segment from the back to the front. Loading makes a new world with
// those steps and adds every node at the front of the world while its
// segment is the front one, so that segments, order and depths come back as
// saved. Only node records are written (no render items).
class VYX_GRAPHICS_API DrawOrderWorldSerializer : public WorldSerializer
{
public:
    void BeginPass(SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new DrawOrderWorldSerializer(); }
    DrawOrderWorldSerializer();
    ~DrawOrderWorldSerializer() override;

    // The most segment entries a stored world may name.
    static constexpr uint32_t kMaxSegments = 65536;

protected:
    ESerializerState WriteLayout(Objects::IWorld& world, IContainer* container, int mode,
                                 SerializationContext& ctx) override;
    Objects::IWorld* PublishedWorld(Objects::IWorld& world) override;
    ESerializerState ReadLayout(Objects::IWorld& world, IContainer* container, int mode,
                                SerializationContext& ctx) override;
    ESerializerState NextNode(Objects::IWorld& world, SerializationContext& ctx) override;
    ESerializerState FinishLayout(Objects::IWorld& world, SerializationContext& ctx) override;

private:
    // The layout of a world being loaded; nested draw-order worlds stack.
    struct Layout
    {
        std::vector<int> members; // per segment index; -1 for a hole
        size_t made = 0;          // segment entries made so far
        size_t segment = 0;       // the segment the next node goes to
        int placed = 0;           // nodes placed in that segment
    };
    // Makes the segments below `end` that the layout names and that are not
    // made yet.
    static void MakeSegments(Graphics::DrawOrderWorld& world, Layout& layout, size_t end);

    // The nodes of a world being saved, in record order, and the world that
    // walks them; nested draw-order worlds stack.
    struct Published;
    std::vector<std::unique_ptr<Published>> mPublished;
    std::vector<Layout> mLayouts;
};
} // namespace Serialization
} // namespace Vyx
