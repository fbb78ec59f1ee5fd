/*
 * Keeps what a render list needs beside its nodes: the flags and a spatial tree built over the
 * nodes handed to Compile. NotCompiled clears the compiled flag but leaves the old tree standing
 * until Compile or DestroyRoot deletes it, so a tree can be present and out of date.
 */
#include "pipeline/lists/RenderListState.h"

#include "core/bsp/BSPCell.h"
#include "core/bsp/ISpatialCell.h"
#include "core/bsp/LocaleCell.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx
{
namespace Graphics
{

RenderListState::RenderListState(void* owner, int acceleration)
    : mOwner(owner), mListID(int(Objects::ObjModel::NextUID())), mAcceleration(acceleration)
{
}

// The tree is not taken over: each state deletes its own root, and a shared one would be deleted
// twice.
RenderListState::RenderListState(const RenderListState& other)
    : mFlags(other.mFlags & ~eRenderListCompiled), mOwner(other.mOwner),
      mListID(int(Objects::ObjModel::NextUID())), mAcceleration(other.mAcceleration), mCost(other.mCost)
{
}

RenderListState& RenderListState::operator=(const RenderListState& other)
{
    if (&other == this)
        return *this;
    mFlags = other.mFlags & ~eRenderListCompiled;
    mOwner = other.mOwner;
    mListID = other.mListID;
    mAcceleration = other.mAcceleration;
    mCost = other.mCost;
    mWasNoCulling = other.mWasNoCulling;
    // The old tree was built over the nodes this list had before the assignment.
    DestroyRoot();
    mSettling.Changed();
    return *this;
}

void RenderListState::DestroyRoot()
{
    delete mRoot;
    mRoot = nullptr;
}

void RenderListState::Acceleration(int type)
{
    // Setting the present kind again keeps the compiled tree.
    if (type == mAcceleration)
        return;
    NotCompiled();
    mAcceleration = type;
}

void RenderListState::Compile(const ListOfNodes& nodes)
{
    // The old tree goes even when no new one follows, so an empty list is compiled with a null
    // root.
    DestroyRoot();
    if (mAcceleration != 0 && nodes.Count() >= 1)
    {
        ISpatialCell* root = mAcceleration == 1 ? static_cast<ISpatialCell*>(new BSPCell(0))
                                                : static_cast<ISpatialCell*>(new LocaleCell());
        if (root)
        {
            root->AddMembers(nodes);
            // Every cell is split now, before traversals reach the tree: a
            // cell split during a traversal changes while others read it.
            if (mAcceleration == 1)
                static_cast<BSPCell*>(root)->SplitPendingCells();
            else
                static_cast<LocaleCell*>(root)->SplitPendingCells();
            mRoot = root;
        }
    }
    mFlags |= eRenderListCompiled;
}

float RenderListState::Cost()
{
    if (!(mFlags & eRenderListCompiled))
        return 1.0f;
    if (mCost > 0.0f)
        return mCost;
    float cost = 0.0f;
    // A total of 12 at probability 0.5 with 8 members gives 12 / (0.5 * 8) = 3; without a tree the
    // cost is 0.
    if (mRoot)
        cost = mRoot->TotalProbabilityCost() /
               (mRoot->GeometricProbability() * float(mRoot->TotalMemberCount()));
    mCost = cost;
    return cost;
}

} // namespace Graphics
} // namespace Vyx
