#pragma once

#include "consolidation/lod/nodes/LODConsolidationNode.h"

namespace Vyx
{
namespace Graphics
{
// The consolidation node of a cell's text members (the front range of the
// member list). Unlike the plain node it has its LOD computed, from the box
// of its largest member, so its consolidation pipeline has no LOD agent.
class VYX_GRAPHICS_API TextLODConsolidationNode : public LODConsolidationNode,
                                                  public Objects::NetObjectCountImpl<TextLODConsolidationNode>
{
    VYX_NET_OBJECT_COUNT(TextLODConsolidationNode);

public:
    explicit TextLODConsolidationNode(LODConsolidationCell* cell);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    const Objects::SBox3* LODBox() override;
    // The schema of the text nodes it consolidates (the text system's),
    // asked of its first text member that has one; null without members.
    ILODMapSchema* LODMapSchema() override;
    void AddNode(ARenderNode* node) override;
    void RemoveNode(ARenderNode* node) override;
    int CellMemberStart() override { return 0; }
    int CellMemberCount() override;

protected:
    ~TextLODConsolidationNode() override;
    bool KeepsRealizeAgent(AAgent* agent) override;

private:
    Objects::SBox3* mLODBoxCache = nullptr;
    bool mLODBoxValid = true;
};
} // namespace Graphics
} // namespace Vyx
