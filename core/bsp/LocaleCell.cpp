/*
 * Routes each node to the BSP tree of its locale and answers queries by combining the trees. Trees
 * are made on demand by the two add methods, through FindOrCreate. Finding and removing go
 * straight to one tree for a render node and try the trees in turn for other spatial nodes. Adding
 * marks the cached box stale, and WorldBox rebuilds it at the next call. SplitPendingCells does
 * the outstanding work beforehand, so it belongs after the edits and before traversals.
 */
#include "core/bsp/LocaleCell.h"

#include "core/nodes/ARenderNode.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/OS.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
namespace
{
using ListMap = Objects::_HashMap<ListOfNodes*, Objects::ALocale*>;

ARenderNode* AsRenderNode(Objects::ISpatialNode* node)
{
    // The cast from void* holds only because the id asked for is that of ARenderNode itself.
    return node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
}
} // namespace

LocaleCell::LocaleCell() = default;

// The box counts as valid from the start, so WorldBox returns it as given until the first add;
// after that the box comes from the trees alone.
LocaleCell::LocaleCell(const Objects::SBox3& box) : mBox(box) {}

LocaleCell::~LocaleCell()
{
    for (auto it = mCells.GetIterator(); it.MoveNext();)
        delete it.Current().mValue;
    mCells.Clear();
}

Objects::UString* LocaleCell::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx::Graphics::LocaleCell");
    return id;
}

void* LocaleCell::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ISpatialCell::GetInterface(id);
}

Objects::UString* LocaleCell::ClassName()
{
    return InterfaceID();
}

BSPCell* LocaleCell::CellOfLocale(Objects::ALocale* locale) const
{
    BSPCell* const* found = mCells.Find(locale);
    return found ? *found : nullptr;
}

BSPCell* LocaleCell::FindOrCreate(Objects::ALocale* locale)
{
    if (BSPCell* cell = CellOfLocale(locale))
        return cell;
    BSPCell* cell = new (std::nothrow) BSPCell(0);
    if (!cell)
        return nullptr;
    // The map owns the tree only once it is added; until then a failure has to delete it here.
    if (!mCells.TryAdd(locale, Objects::_KeyValue<BSPCell*, Objects::ALocale*>(locale, cell)))
    {
        delete cell;
        return nullptr;
    }
    return cell;
}

void LocaleCell::AddMember(ARenderNode* node)
{
    if (!node)
        return;
    if (BSPCell* cell = FindOrCreate(node->Locale()))
        cell->AddMember(node);
    mBoxValid = false;
}

// Sorts the nodes into one temporary list per locale, then hands each tree its list in a single
// AddMembers call, so a tree is looked up once per locale and not once per node. Nodes without a
// locale form a group of their own under the null key.
void LocaleCell::AddMembers(const ListOfNodes& nodes)
{
    ListMap groups(41);
    ARenderNode* const* src = nodes.Data();
    for (int i = 0; i < nodes.Count(); ++i)
    {
        ARenderNode* node = src[i];
        if (!node)
            continue;
        ListOfNodes** group = groups.Find(node->Locale());
        ListOfNodes* list = group ? *group : nullptr;
        if (!list)
        {
            list = new (std::nothrow) ListOfNodes();
            if (!list)
                continue;
            if (!groups.TryAdd(node->Locale(),
                               Objects::_KeyValue<ListOfNodes*, Objects::ALocale*>(node->Locale(), list)))
            {
                delete list;
                continue;
            }
        }
        list->Add(node);
    }
    for (auto it = groups.GetIterator(); it.MoveNext();)
    {
        ListOfNodes* list = it.Current().mValue;
        if (BSPCell* cell = FindOrCreate(it.Current().mKey))
            cell->AddMembers(*list);
        // The groups map holds plain pointers, so each list is deleted here once its tree has read
        // it.
        delete list;
    }
    mBoxValid = false;
}

Objects::SBox3 LocaleCell::WorldBox()
{
    if (mBoxValid)
        return mBox;
    // Starts from a cleared box, so nothing of an earlier box, nor of the one given at
    // construction, remains in the union.
    mBox.Clear();
    for (auto it = mCells.GetIterator(); it.MoveNext();)
        mBox.IncludeBox(it.Current().mValue->WorldBox());
    mBoxValid = true;
    return mBox;
}

void LocaleCell::SplitPendingCells()
{
    for (auto it = mCells.GetIterator(); it.MoveNext();)
        it.Current().mValue->SplitPendingCells();
    // Called for its effect on the cache: later calls find the box valid and write nothing until
    // the next add.
    WorldBox();
}

Objects::IWorldIterator* LocaleCell::GetIterator(Objects::ESceneFilter)
{
    // The filter is not used. The iterator yields the trees, not their nodes, and points into this
    // cell's map, so the cell must outlive it.
    return new Iterator(&mCells);
}

int LocaleCell::TotalMemberCount()
{
    int total = 0;
    for (auto it = mCells.GetIterator(); it.MoveNext();)
        total += it.Current().mValue->TotalMemberCount();
    return total;
}

int LocaleCell::TotalInteriorCellCount()
{
    if (mCells.Count() == 0)
        return 0;
    // Counts this cell as an interior one above its trees. Trees with 3 and 0 interior cells give
    // 1 + 3 + 0 = 4.
    int total = 1;
    for (auto it = mCells.GetIterator(); it.MoveNext();)
        total += it.Current().mValue->TotalInteriorCellCount();
    return total;
}

int LocaleCell::TotalLeafCellCount()
{
    // With no trees the cell itself is the one leaf, in agreement with IsLeaf.
    if (mCells.Count() == 0)
        return 1;
    int total = 0;
    for (auto it = mCells.GetIterator(); it.MoveNext();)
        total += it.Current().mValue->TotalLeafCellCount();
    return total;
}

ISpatialCell* LocaleCell::Child(int index)
{
    BSPCell** cell = mCells.ValueAt(index);
    return cell ? *cell : nullptr;
}

ISpatialCell* LocaleCell::FindCellContainingNode(Objects::ISpatialNode* node)
{
    if (!node)
        return nullptr;
    // A render node is looked for only in the tree of its present locale, so it must still have
    // the locale it was added under.
    if (ARenderNode* render = AsRenderNode(node))
    {
        BSPCell* cell = CellOfLocale(render->Locale());
        return cell ? cell->FindCellContainingNode(node) : nullptr;
    }
    for (auto it = mCells.GetIterator(); it.MoveNext();)
        if (ISpatialCell* found = it.Current().mValue->FindCellContainingNode(node))
            return found;
    return nullptr;
}

bool LocaleCell::RemoveFromTree(Objects::ISpatialNode* node)
{
    if (!node)
        return false;
    // The same rule as in FindCellContainingNode: the locale at removal selects the tree, so a
    // node has to be removed before its locale changes.
    if (ARenderNode* render = AsRenderNode(node))
    {
        BSPCell* cell = CellOfLocale(render->Locale());
        return cell ? cell->RemoveFromTree(node) : false;
    }
    for (auto it = mCells.GetIterator(); it.MoveNext();)
        if (it.Current().mValue->RemoveFromTree(node))
            return true;
    return false;
}

void LocaleCell::Dump(bool recurse, bool verbose)
{
    wchar text[1000];
    if (mCells.Count() == 0)
        OutputDebugStringW(u">LocaleCell is leaf\n");
    else
    {
        OS::swprintf_s(text, 1000, u"LocaleCell interior node with %d children:\n", mCells.Count());
        OutputDebugStringW(text);
    }
    if (verbose)
    {
        // May rebuild the cached box, so a verbose dump can write to the cell.
        const Objects::SBox3 b = WorldBox();
        OS::swprintf_s(text, 1000, u">  BOX: %f %f %f to %f %f %f\n", b.mMin.x, b.mMin.y, b.mMin.z, b.mMax.x,
                       b.mMax.y, b.mMax.z);
        OutputDebugStringW(text);
    }
    if (recurse)
        for (auto it = mCells.GetIterator(); it.MoveNext();)
            it.Current().mValue->Dump(recurse, verbose);
}

// Rewinds to the start of the map; the eye position does not affect the order.
void LocaleCell::Iterator::MoveFirst(vec3<float>)
{
    mCursor = CellMap::Iterator(mCells);
}

Objects::ISpatialNode* LocaleCell::Iterator::MoveNext()
{
    if (!mCursor.MoveNext())
        return nullptr;
    return mCursor.Current().mValue;
}
} // namespace Graphics
} // namespace Vyx
