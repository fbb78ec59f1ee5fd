/*
 * Carries the notice that a node or group is about to change, and later that it has changed, to
 * the world and up through the parent groups. A notifier links one listed node to a source, which
 * is a world, a group or another node, and the kind stored at construction decides how that source
 * is cast later. The two notices work as a pair: the first takes a reference on the source and the
 * second gives it back. For groups, the GroupChanging flag marks the time between the two and
 * keeps the upward walk from entering a group twice.
 */
#include "core/changes/DependencyNotifier.h"

#include "core/changes/NotifierList.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/BaseGroupNode.h"

#include "platform/objects/model/ObjModel.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace Vyx
{
namespace Graphics
{
using Objects::ARefCounted;
using Objects::UString;

namespace
{
int KindOf(ARefCounted* source)
{
    if (!source)
        return DependencyNotifier::eOther;
    // Groups must be tested before render nodes: a group is a render node too, so the other order
    // would lose its group kind.
    if (source->GetInterface(BaseGroupNode::InterfaceID()))
        return DependencyNotifier::eGroupNode;
    if (source->GetInterface(ARenderNode::InterfaceID()))
        return DependencyNotifier::eRenderNode;
    if (source->GetInterface(Objects::IWorld::InterfaceID()))
        return DependencyNotifier::eWorld;
    return DependencyNotifier::eOther;
}
} // namespace

DependencyNotifier::DependencyNotifier(Objects::IWorld* world) : mSource(world), mSourceKind(eWorld) {}

// A null node still gets the kind eRenderNode, so the accessors also test mSource.
DependencyNotifier::DependencyNotifier(ARenderNode* node)
    : mSource(node ? static_cast<ARefCounted*>(node) : nullptr),
      mSourceKind(node && node->GetInterface(BaseGroupNode::InterfaceID()) ? eGroupNode : eRenderNode)
{
}

DependencyNotifier::DependencyNotifier(ARefCounted* source) : mSource(source), mSourceKind(KindOf(source)) {}

DependencyNotifier::~DependencyNotifier() = default;

DependencyNotifier* DependencyNotifier::New(Objects::IWorld* world)
{
    return new DependencyNotifier(world);
}

DependencyNotifier* DependencyNotifier::New(ARenderNode* node)
{
    return new DependencyNotifier(node);
}

DependencyNotifier* DependencyNotifier::New(ARefCounted* source)
{
    return new DependencyNotifier(source);
}

UString* DependencyNotifier::InterfaceID()
{
    static UString* id = Intern(u"DependencyNotifier");
    return id;
}

void* DependencyNotifier::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    return Objects::IBaseInterface::GetInterface(id);
}

UString* DependencyNotifier::ClassName()
{
    return InterfaceID();
}

BaseGroupNode* DependencyNotifier::Group() const
{
    if (mSourceKind != eGroupNode || !mSource)
        return nullptr;
    // The casts are unchecked and rely on mSourceKind; they go through ARenderNode because mSource
    // is held as an ARefCounted.
    return static_cast<BaseGroupNode*>(static_cast<ARenderNode*>(mSource));
}

ARenderNode* DependencyNotifier::RenderNode() const
{
    if (!(mSourceKind & 1) || !mSource)
        return nullptr;
    return static_cast<ARenderNode*>(mSource);
}

Objects::IWorld* DependencyNotifier::World() const
{
    if (mSourceKind == eWorld)
        return static_cast<Objects::IWorld*>(mSource);
    if (BaseGroupNode* group = Group())
        return group->World();
    return nullptr;
}

void DependencyNotifier::NodeAboutToChange(ARenderNode* node, unsigned int flags)
{
    // This reference is held until NodeChanged, so each call here needs exactly one matching call
    // there.
    if (mSource)
        mSource->AddRef();
    if (Objects::IWorld* world = (mSourceKind == eWorld || mSourceKind == eGroupNode) ? World() : nullptr)
        world->NodeAboutToChange(node, flags);
}

void DependencyNotifier::NodeChanged(ARenderNode* node, unsigned int flags)
{
    if (Objects::IWorld* world = (mSourceKind == eWorld || mSourceKind == eGroupNode) ? World() : nullptr)
        world->NodeChanged(node, flags);
    // Released last, because the world above is reached through mSource, which this release may
    // destroy.
    if (mSource)
        mSource->ReleaseRef();
}

void DependencyNotifier::RemoveNode(ARenderNode* node)
{
    RemoveNodeImp(node);
    mNotificationComplete = 1;
}

void DependencyNotifier::GroupAboutToChange(BaseGroupNode* group, unsigned int flags)
{
    if (!group || group->Test(ItemFlag::GroupChanging))
        return;
    // Set before the walk, so with two parents under one grandparent, the second path finds the
    // grandparent already flagged and doesn't walk it again.
    group->SetFlags(ItemFlag::GroupChanging, true);
    NotifierList* list = NotifierList::GetFromNode(group, false);
    // The flag stays set even without a list; GroupChanged clears it.
    if (!list)
        return;
    NotifierList::Iterator it(list); // the walk's end deletes completed notifiers
    while (it.MoveNext())
    {
        DependencyNotifier* notifier = it.Current();
        notifier->NodeAboutToChange(group, flags);
        if (notifier->mSourceKind == eGroupNode)
        {
            BaseGroupNode* parent = notifier->Group();
            if (parent && !parent->Test(ItemFlag::GroupChanging))
                GroupAboutToChange(parent, flags);
        }
    }
}

bool DependencyNotifier::GroupChanged(BaseGroupNode* group, unsigned int flags, bool stopAtChild)
{
    if (!group)
        return true;
    if (stopAtChild && group->Test(ItemFlag::InTransition))
        return false;
    // Done before the flag test below, so the box is invalidated even when no GroupAboutToChange
    // came first.
    if (flags & ChangeFlag::WorldBoxMask)
        group->SetFlags(ItemFlag::WorldBoxValid, false);
    // Without the flag there is no open notice here, and walking on would release references that
    // were never taken.
    if (!group->Test(ItemFlag::GroupChanging))
        return true;
    NotifierList* list = NotifierList::GetFromNode(group, false);
    if (!list)
    {
        group->SetFlags(ItemFlag::GroupChanging, false);
        return true;
    }
    bool result = true;
    {
        NotifierList::Iterator it(list);
        while (it.MoveNext())
        {
            DependencyNotifier* notifier = it.Current();
            notifier->NodeChanged(group, flags);
            if (notifier->mSourceKind == eGroupNode)
            {
                BaseGroupNode* parent = notifier->Group();
                if (parent && parent->Test(ItemFlag::GroupChanging))
                    result = GroupChanged(parent, flags, stopAtChild);
                // Leaving at the first false keeps a later parent's result from overwriting it.
                if (!result)
                    break;
            }
        }
    }
    group->SetFlags(ItemFlag::GroupChanging, false);
    return result;
}
} // namespace Graphics
} // namespace Vyx
