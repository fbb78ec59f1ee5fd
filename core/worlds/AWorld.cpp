#include "core/worlds/AWorld.h"

#include "core/changes/DependencyNotifier.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/ARenderNode.h"
#include "core/worlds/WorldBoxes.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
ARenderNode* AsRenderNode(Objects::ISpatialNode* node)
{
    return node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
}
} // namespace

AWorld::AWorld(const AWorld& other)
    : IWorld(), AAttachable(), NetObjectCountImpl<AWorld>(),
      mSupportsNotification(other.mSupportsNotification),
      mWorldBoxInvalidateCount(other.mWorldBoxInvalidateCount),
      mCachedBoxParameter(other.mCachedBoxParameter), mCachedBoxMode(other.mCachedBoxMode),
      mCachedBox(other.mCachedBox), mCachedBoxValid(other.mCachedBoxValid)
{
}

AWorld& AWorld::operator=(const AWorld& other)
{
    mSupportsNotification = other.mSupportsNotification;
    mWorldBoxInvalidateCount = other.mWorldBoxInvalidateCount;
    mCachedBoxParameter = other.mCachedBoxParameter;
    mCachedBoxMode = other.mCachedBoxMode;
    mCachedBox = other.mCachedBox;
    mCachedBoxValid = other.mCachedBoxValid;
    return *this;
}

bool AWorld::Add(Objects::ISpatialNode* spatial)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return false;
    Invalidate();
    if (!SupportsNotification())
        return AddNode(node);
    node->SetFlags(ItemFlag::InTransition, true);
    bool added = AddNode(node);
    node->SetFlags(ItemFlag::InTransition, false);
    // The notifier is hung only on a node the world took: a refused node keeps
    // its notifiers as they were.
    if (added)
    {
        if (NotifierList* list = NotifierList::GetFromNode(node, true))
        {
            DependencyNotifier* notifier = DependencyNotifier::New(static_cast<Objects::IWorld*>(this));
            if (notifier && !list->Add(notifier))
                delete notifier;
        }
    }
    return added;
}

bool AWorld::Remove(Objects::ISpatialNode* spatial)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return false;
    Invalidate();
    if (!SupportsNotification())
        return RemoveNode(node);
    node->SetFlags(ItemFlag::InTransition, true);
    NotifierList::CompleteForWorld(node, this);
    bool removed = RemoveNode(node);
    node->SetFlags(ItemFlag::InTransition, false);
    return removed;
}

Objects::SBox3 AWorld::WorldBox(double parameter, unsigned int mode)
{
    // The mode selects which nodes count, so it is part of the cache key.
    if (mCachedBoxValid && parameter == mCachedBoxParameter && mode == mCachedBoxMode)
        return mCachedBox;
    mCachedBox = WorldBoxes::GetWorldBox(parameter, mode, this, false);
    mCachedBoxParameter = parameter;
    mCachedBoxMode = mode;
    mCachedBoxValid = true;
    return mCachedBox;
}

void AWorld::NodeAboutToChange(Objects::ISpatialNode*, unsigned int) {}

void AWorld::NodeChanged(Objects::ISpatialNode*, unsigned int) {}

void AWorld::SupportsNotification(bool on)
{
    if (on != mSupportsNotification && Count() == 0)
        mSupportsNotification = on;
}
} // namespace Graphics
} // namespace Vyx
