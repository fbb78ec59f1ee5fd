/*
 * Computes and caches a group's world box by transforming the box of its children with the group's
 * matrix. Both matrix setters clear WorldBoxValid, so the next query rebuilds the box, while the
 * setter that takes a box fills the cache directly. One query asks the world for its box and the
 * other walks the spatial node of the traversal state; they share mCachedWorldBox and the flag.
 */
#include "core/nodes/GroupNode.h"

#include "core/states/TraversalState.h"
#include "core/worlds/WorldBoxes.h"

namespace Vyx
{
namespace Graphics
{
using Objects::SBox3;
using Objects::SharedMatrix;
using Objects::UString;

namespace
{
constexpr unsigned int kGroupChildrenMode = 0x10000000;
}

GroupNode::GroupNode()
{
    SetFlags(ItemFlag::NoCulling, false);
}

// The copy points at the same matrix object as its source, not at a duplicate of it.
GroupNode::GroupNode(const GroupNode& other)
    : BaseGroupNode(other), NetObjectCountImpl<GroupNode>(other), mWorldMatrix(other.mWorldMatrix.Get()),
      mCachedWorldBox(other.mCachedWorldBox)
{
}

GroupNode& GroupNode::operator=(const GroupNode& other)
{
    if (this == &other)
        return *this;
    BaseGroupNode::operator=(other);
    mWorldMatrix = other.mWorldMatrix.Get();
    mCachedWorldBox = other.mCachedWorldBox;
    return *this;
}

GroupNode::~GroupNode()
{
    mWorldMatrix = nullptr;
}

UString* GroupNode::InterfaceID()
{
    static UString* id = Objects::Intern(u"GroupNode");
    return id;
}

void* GroupNode::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    return BaseGroupNode::GetInterface(id);
}

UString* GroupNode::ClassName()
{
    return InterfaceID();
}

void GroupNode::WorldMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy)
{
    mWorldMatrix = CombineOriginAndWorld(matrix, strategy);
    SetFlags(ItemFlag::WorldBoxValid, false);
}

void GroupNode::WorldMatrix(SharedMatrix* matrix, bool)
{
    mWorldMatrix = matrix;
    SetFlags(ItemFlag::WorldBoxValid, false);
}

SBox3 GroupNode::Transformed(SBox3 box, SharedMatrix* matrix) const
{
    // An empty box has no corners to transform and is returned as it came. A null matrix acts like
    // an identity.
    if (matrix && !IsEmptyBox(box))
        TransformBox(box, DeviceMatrixOf(*matrix));
    return box;
}

SBox3 GroupNode::WorldBox()
{
    if (!Test(ItemFlag::WorldBoxValid))
    {
        // Without a world the group holds nothing: the box is empty, never a
        // stale one transformed again.
        Objects::IWorld* world = World();
        SBox3 box = world ? world->WorldBox(0.0, kGroupChildrenMode) : SBox3();
        WorldMatrixIsFinite(mWorldMatrix.Get());
        mCachedWorldBox = Transformed(box, mWorldMatrix.Get());
        SetFlags(ItemFlag::WorldBoxValid, true);
    }
    return mCachedWorldBox;
}

SBox3 GroupNode::WorldBox(Devices::ADrawContext& dc, TraversalState& state)
{
    if (Test(ItemFlag::WorldBoxValid))
        return mCachedWorldBox;
    SBox3 box;
    int status = 0;
    Objects::ISpatialNode* node = state.SpatialNode();
    // Without a node or an iterator the walk is skipped and status stays 0, so the empty box is
    // cached as valid.
    if (Objects::IWorldIterator* it =
            node ? node->GetIterator(static_cast<Objects::ESceneFilter>(0)) : nullptr)
    {
        status = WorldBoxes::GetBoxFromIterator(it, &dc, &state, &box, kGroupChildrenMode, false);
        it->Delete();
    }
    // The group's matrix applies whatever the walk's status; only the
    // validity of the cache depends on it.
    SharedMatrix* matrix = BaseGroupNode::WorldMatrix(dc, state);
    if (status == 0)
        WorldMatrixIsFinite(matrix);
    mCachedWorldBox = Transformed(box, matrix);
    // After a non-zero status the flag stays clear: the caller gets this box for now, and the next
    // call walks the children again.
    if (status == 0)
        SetFlags(ItemFlag::WorldBoxValid, true);
    return mCachedWorldBox;
}

bool GroupNode::HasWorldBox()
{
    Objects::IWorld* world = World();
    // Answered from the count alone, without computing a box.
    return world && world->Count() >= 1;
}

void GroupNode::WorldBox(const SBox3& box)
{
    // The box is stored as given, without applying mWorldMatrix, so it must already be in world
    // space.
    mCachedWorldBox = box;
    SetFlags(ItemFlag::WorldBoxValid, true);
}
} // namespace Graphics
} // namespace Vyx
