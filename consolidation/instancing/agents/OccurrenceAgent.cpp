#include "consolidation/instancing/agents/OccurrenceAgent.h"

#include "consolidation/filter/OccurrenceFilterWorld.h"
#include "consolidation/instancing/nodes/OccurrenceNode.h"
#include "consolidation/instancing/world/InstancingNotifier.h"
#include "consolidation/instancing/world/LODInstancingWorld.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/BaseGroupNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/Occurrence.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
namespace
{
// Whether two paths pass the same render nodes, level by level. A shared
// leaf carries one notifier per path, so this runs often: plain pointers.
bool SamePath(Vyx::Graphics::Occurrence* a, Vyx::Graphics::Occurrence* b)
{
    for (; a && b; a = a->Parent(), b = b->Parent())
        if (a != b && a->RenderNode() != b->RenderNode())
            return false;
    return a == b;
}

// Whether the node already carries a live notifier of the world for an
// occurrence of that path.
bool AlreadyFiled(ARenderNode* node, LODInstancingWorld* world, Vyx::Graphics::Occurrence* path)
{
    NotifierList* list = NotifierList::GetFromNode(node, false);
    for (int i = 0; list && i < list->Count(); ++i)
        if (auto* notifier = static_cast<InstancingNotifier*>(
                list->At(i)->GetInterface(InstancingNotifier::InterfaceID())))
            if (!notifier->NotificationComplete() && notifier->InstancingWorld() == world)
                if (OccurrenceNode* occurrence = notifier->Occurrence())
                    if (occurrence->Cell() && SamePath(occurrence->Path(), path))
                        return true;
    return false;
}
} // namespace

bool OccurrenceAgent::IsNodeSuitableForInstancingDraw(ARenderNode* node)
{
    return node && node->Style() == nullptr;
}

EAgentControl OccurrenceAgent::Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    Objects::ISpatialNode* spatial = state ? state->SpatialNode() : nullptr;
    if (!spatial || spatial->IsCell() || spatial->SpatialCell())
        return eContinue;
    ARenderNode* node = state->RenderNode();
    if (!node || !node->IsOriginal() || node->Test(ItemFlag::NeverCulled) || node->HasChildren())
        return eContinue;
    if (!node->Test(ItemFlag::SharedVertexBuffers) || !IsNodeSuitableForInstancingDraw(node))
        return eContinue;
    LODInstancingWorld* world = mWorld;
    if (!world)
        return eContinue;
    Vyx::Graphics::Occurrence* path = state->Path();
    // A creation run over a node whose change left its occurrence in place
    // (or that reaches a node already filed through another run) files
    // nothing twice.
    if (AlreadyFiled(node, world, path))
        return eSkipAgents;
    Objects::AutoPtr<OccurrenceNode> occurrence = new OccurrenceNode(*state);
    if (!occurrence.Get())
        return eSkipAgents;
    // The notifier answers to the world of the group the node is seen under,
    // else to the filter world that feeds this one (or this world itself).
    Objects::IWorld* source = world;
    if (Occurrences::OccurrenceFilterWorld* filter = world->FilterWorld())
        source = filter;
    if (ARenderNode* parent = path ? path->RenderNode() : nullptr)
        if (auto* group = static_cast<BaseGroupNode*>(parent->GetInterface(BaseGroupNode::InterfaceID())))
            if (group->World())
                source = group->World();
    auto* notifier = new (std::nothrow) InstancingNotifier(source, occurrence.Get(), world);
    NotifierList* list = NotifierList::GetFromNode(node, true);
    if (!notifier || !list || !list->Add(notifier))
    {
        // Without its notifier the occurrence could never be withdrawn.
        delete notifier;
        return eSkipAgents;
    }
    world->AddOccurrenceNode(occurrence.Get());
    return eSkipAgents;
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
