#pragma once

#include "core/worlds/AWorld.h"
#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Devices
{
class VertexBufferBuilder;
} // namespace Devices

namespace Graphics
{
class AAgent;
class BaseBucketKey;
class GeometryNode;
class TraversalState;

namespace Occurrences
{
class AOccurrenceNode;
class OccurrenceFilterWorld;

// The world of occurrence nodes: the creation agents of a derived world turn
// every suitable occurrence of a host's node into an occurrence node and hand
// it to AddOccurrenceNode.
class VYX_GRAPHICS_API AOccurrenceWorld : public AWorld
{
public:
    AOccurrenceWorld() = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    int Count() override { return 0; }
    void NodeAboutToChange(Objects::ISpatialNode*, unsigned int) override {}
    void NodeChanged(Objects::ISpatialNode*, unsigned int) override {}

    virtual AAgent* AcquireOccurrenceCreationAgent() = 0;
    virtual AAgent* AcquireOccurrenceRemovalAgent() = 0;
    // Hooks called for every merged item; the draw-order worlds use them.
    virtual void UpdateInstancingMesh(TraversalState* state, Devices::EffectInstance* effect,
                                      Devices::VertexBufferBuilder& builder, int first, int count);
    virtual bool UpdateResolvedNode(GeometryNode* node, TraversalState* state, BaseBucketKey* key,
                                    Devices::IRenderItem* item);
    virtual void AddOccurrenceNode(AOccurrenceNode* node) = 0;

    // The filter world that feeds this one (not held); null by default.
    OccurrenceFilterWorld* FilterWorld() const { return mFilterWorld; }
    void FilterWorld(OccurrenceFilterWorld* world) { mFilterWorld = world; }

protected:
    ~AOccurrenceWorld() override = default;
    bool AddNode(ARenderNode*) override { return false; }
    bool RemoveNode(ARenderNode*) override { return false; }

private:
    OccurrenceFilterWorld* mFilterWorld = nullptr;
};
} // namespace Occurrences

// The occurrence worlds that one filter world feeds, each held by a reference.
class VYX_GRAPHICS_API ListOfOccurrenceWorld
    : public Objects::_ArrayList<Occurrences::AOccurrenceWorld*,
                                 Objects::RefCountedLifetime<Occurrences::AOccurrenceWorld*>>
{
public:
    ListOfOccurrenceWorld() = default;
    ListOfOccurrenceWorld(const ListOfOccurrenceWorld& other) = default;
    virtual ~ListOfOccurrenceWorld() = default;
};
} // namespace Graphics
} // namespace Vyx
