#pragma once

#include "core/bsp/BSPCell.h"
#include "foundation/Export.h"
#include "platform/objects/containers/HashTable.h"
#include "platform/objects/spatial/ASynchronizedWorldIterator.h"

namespace Vyx
{
namespace Graphics
{
// A root cell for nodes of several coordinate locales: one BSP tree per
// locale (the null locale included), so that nodes of different locales never
// share a cell. The trees are owned and live as long as the cell.
class VYX_GRAPHICS_API LocaleCell : public ISpatialCell
{
public:
    using CellMap = Objects::_HashMap<BSPCell*, Objects::ALocale*>;

    // Walks the locale trees in map order.
    class VYX_GRAPHICS_API Iterator : public Objects::ASynchronizedWorldIterator
    {
    public:
        explicit Iterator(CellMap* cells) : mCells(cells), mCursor(cells) {}
        void MoveFirst(vec3<float> eye) override;
        Objects::ISpatialNode* MoveNext() override;

    private:
        CellMap* mCells;
        CellMap::Iterator mCursor;
    };

    LocaleCell();
    explicit LocaleCell(const Objects::SBox3& box);
    LocaleCell(const LocaleCell&) = delete;
    LocaleCell& operator=(const LocaleCell&) = delete;
    ~LocaleCell() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::SBox3 WorldBox() override;
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using ISpatialCell::GetIterator;

    int MemberCount() override { return 0; }
    int TotalMemberCount() override;
    void AddMember(ARenderNode* node) override;
    void AddMembers(const ListOfNodes& nodes) override;
    ISpatialCell* FindCellContainingNode(Objects::ISpatialNode* node) override;
    bool RemoveFromTree(Objects::ISpatialNode* node) override;
    bool RemoveMember(int) override { return false; }
    bool RemoveMember(ARenderNode*) override { return false; }
    void RemoveAllMembers() override {}
    int TotalInteriorCellCount() override;
    int TotalLeafCellCount() override;
    float GeometricProbability() override { return 0.0f; }
    float TotalProbabilityCost() override { return 0.0f; }
    ARenderNode* Member(int) override { return nullptr; }
    bool IsLeaf() override { return mCells.Count() == 0; }
    int ChildCount() override { return mCells.Count(); }
    ISpatialCell* Child(int index) override;
    void Dump(bool recurse, bool verbose) override;

    // Splits the pending cells of every locale tree and finds the box, so
    // that traversals starting afterwards only read the cell.
    void SplitPendingCells();
    // The tree of a locale, or null when no node of that locale was added.
    BSPCell* CellOfLocale(Objects::ALocale* locale) const;

private:
    BSPCell* FindOrCreate(Objects::ALocale* locale);

    Objects::SBox3 mBox;
    CellMap mCells{41};
    bool mBoxValid = true;
};
} // namespace Graphics
} // namespace Vyx
