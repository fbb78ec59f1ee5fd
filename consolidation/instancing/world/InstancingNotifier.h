#pragma once

#include "core/changes/DependencyNotifier.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
class LODInstancingWorld;
class OccurrenceNode;

// The notifier on a source node for one of its occurrences in a LOD
// instancing world: a change that affects instancing takes the occurrence
// out of its cell. It holds its occurrence, so that it never acts on one
// that is gone; the world completes the notifiers of the occurrences it
// drops.
class VYX_GRAPHICS_API InstancingNotifier : public DependencyNotifier,
                                            public Objects::NetObjectCountImpl<InstancingNotifier>
{
    VYX_NET_OBJECT_COUNT(InstancingNotifier);

public:
    // source: the world the source node answers to.
    InstancingNotifier(Objects::IWorld* source, OccurrenceNode* occurrence, LODInstancingWorld* world);
    InstancingNotifier(const InstancingNotifier& other);
    InstancingNotifier& operator=(const InstancingNotifier& other);
    ~InstancingNotifier() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    void NodeAboutToChange(ARenderNode* node, unsigned int flags) override;
    void NodeChanged(ARenderNode*, unsigned int) override {}

    OccurrenceNode* Occurrence() const;
    LODInstancingWorld* InstancingWorld() const { return mWorld; }

protected:
    // Withdraws the notifier's own occurrence, whatever the node given.
    void RemoveNodeImp(ARenderNode* node) override;

private:
    Objects::AutoPtr<OccurrenceNode> mOccurrence;
    LODInstancingWorld* mWorld;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
