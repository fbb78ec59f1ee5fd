/*
 * Keeps a single node slot that adding, clearing, counting and iterating all work through. When a
 * node is replaced, cleared or still held at destruction, Release completes its notifiers for this
 * world, provided the world supports notification. Replacing and clearing update the slot before
 * Release runs.
 */
#include "core/worlds/SingleNodeWorld.h"

#include "core/changes/NotifierList.h"
#include "core/nodes/ARenderNode.h"
#include "platform/objects/spatial/SingletonIterator.h"

namespace Vyx
{
namespace Graphics
{
SingleNodeWorld::SingleNodeWorld(const SingleNodeWorld& other)
    : AWorld(other), NetObjectCountImpl<SingleNodeWorld>(), mNode(other.mNode.Get())
{
}

SingleNodeWorld& SingleNodeWorld::operator=(const SingleNodeWorld& other)
{
    if (this != &other)
    {
        AWorld::operator=(other);
        mNode = other.mNode.Get();
    }
    return *this;
}

SingleNodeWorld::~SingleNodeWorld()
{
    if (ARenderNode* node = mNode.Get())
        Release(node);
}

Objects::UString* SingleNodeWorld::InterfaceID()
{
    static Objects::UString* id = Objects::Intern(u"SingleNodeWorld");
    return id;
}

void* SingleNodeWorld::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AWorld::GetInterface(id);
}

Objects::UString* SingleNodeWorld::ClassName()
{
    return InterfaceID();
}

int SingleNodeWorld::Count()
{
    return mNode.Get() ? 1 : 0;
}

Objects::IWorldIterator* SingleNodeWorld::GetIterator(Objects::ESceneFilter filter)
{
    // Filter value 2 yields no iterator, so callers must test for null before walking.
    if (static_cast<int>(filter) == 2)
        return nullptr;
    return new Objects::SingletonIterator(mNode.Get());
}

void SingleNodeWorld::NodeChanged(Objects::ISpatialNode*, unsigned int flags)
{
    if (flags & ChangeFlag::WorldBoxMask)
        Invalidate();
}

void SingleNodeWorld::Release(ARenderNode* node)
{
    if (SupportsNotification())
        NotifierList::CompleteForWorld(node, this);
}

void SingleNodeWorld::Clear()
{
    // The local holder keeps the node alive after mNode lets go, because Release still needs it.
    Objects::AutoPtr<ARenderNode> held(mNode.Get());
    mNode = nullptr;
    if (held.Get())
        Release(held.Get());
}

bool SingleNodeWorld::AddNode(ARenderNode* node)
{
    Objects::AutoPtr<ARenderNode> previous(mNode.Get());
    // Adding null to an empty world also ends here, as both pointers are null.
    if (previous.Get() == node)
        return false; // already in the world
    mNode = node;
    // The replaced node no longer reports to this world.
    if (previous.Get())
        Release(previous.Get());
    return true;
}

bool SingleNodeWorld::RemoveNode(ARenderNode* node)
{
    // Without the null test, removing null from an empty world would match mNode and report
    // success.
    if (!node || mNode.Get() != node)
        return false;
    mNode = nullptr;
    return true;
}
} // namespace Graphics
} // namespace Vyx
