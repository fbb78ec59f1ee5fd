#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class ListOfNodes;

// A region of space that holds render nodes and is itself a spatial node: a
// traversal tests its box like any other node's and descends into it through
// its iterator.
class VYX_GRAPHICS_API ISpatialCell : public Objects::ISpatialNode, public Objects::HeapOperators
{
public:
    ISpatialCell() = default;
    ISpatialCell(const ISpatialCell& other) = default;
    ISpatialCell& operator=(const ISpatialCell& other) = default;
    ~ISpatialCell() override = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    bool IsCell() override { return true; }
    Objects::SBox3 WorldBox() override = 0;
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override = 0;
    using Objects::ISpatialNode::GetIterator;
    bool HasChildren() override { return true; }
    bool IsOriginal() override { return false; }
    ISpatialCell* SpatialCell() override { return this; }

    virtual int MemberCount() = 0;
    virtual int TotalMemberCount() = 0;
    virtual void AddMember(ARenderNode* node) = 0;
    // AddMember for every entry of the list, in order.
    virtual void AddMembers(const ListOfNodes& nodes);
    virtual ISpatialCell* FindCellContainingNode(Objects::ISpatialNode* node) = 0;
    virtual bool RemoveFromTree(Objects::ISpatialNode* node) = 0;
    virtual bool RemoveMember(int index) = 0;
    virtual bool RemoveMember(ARenderNode* node) = 0;
    virtual void RemoveAllMembers() = 0;
    virtual int TotalInteriorCellCount() = 0;
    virtual int TotalLeafCellCount() = 0;
    virtual float GeometricProbability() = 0;
    virtual float TotalProbabilityCost() = 0;
    virtual ARenderNode* Member(int index) = 0;
    virtual bool IsLeaf() = 0;
    virtual int ChildCount() = 0;
    virtual ISpatialCell* Child(int index) = 0;
    // Debug output of the cell (recurse into children, verbose); nothing here.
    virtual void Dump(bool recurse, bool verbose);
};
} // namespace Graphics
} // namespace Vyx
