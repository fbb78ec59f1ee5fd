#pragma once

#include "core/bsp/BSPCell.h"
#include "core/bsp/CellSettling.h"
#include "core/nodes/RenderNodeList.h"
#include "core/worlds/AWorld.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// The general-purpose spatial world: its nodes live in a lazily split tree of
// BSP cells, except those that must never be culled, which it keeps apart in
// a list and hands to the traversal after the tree.
class VYX_GRAPHICS_API BSPWorld : public AWorld, public Objects::NetObjectCountImpl<BSPWorld>
{
public:
    BSPWorld();
    // A copy holds a copy of the source's tree and never-culled nodes. It is
    // whole or nothing: when memory runs out part of the way, a world made
    // as a copy is empty and an assigned one keeps what it held, and
    // CopyFailed says so.
    BSPWorld(const BSPWorld& other);
    BSPWorld& operator=(const BSPWorld& other);
    bool CopyFailed() const { return mCopyFailed; }

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    int Count() override;
    // The root cell first, then the never-culled nodes in the order added;
    // null for the scene filter 2. Several traversals may iterate the world
    // at once, on any threads, between edits: the first to start after
    // nodes were added splits every cell that has a split pending, while the
    // others wait, so no traversal reads a cell that another is splitting.
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using AWorld::GetIterator;
    // A change that moves a node's box takes it out before the update and
    // files it again after; one that changes its never-culled bits moves it
    // between the tree and the list. A node the world does not hold is left
    // out.
    void NodeAboutToChange(Objects::ISpatialNode* node, unsigned int flags) override;
    void NodeChanged(Objects::ISpatialNode* node, unsigned int flags) override;
    void Clear() override;

    BSPCell* Root() const { return mRoot; }
    const RenderNodeList& NoCullingItems() const { return mNoCullingItems; }

protected:
    ~BSPWorld() override;
    bool AddNode(ARenderNode* node) override;
    bool RemoveNode(ARenderNode* node) override;
    bool RemoveFromBSP(ARenderNode* node);
    bool RemoveFromNoCullingItems(ARenderNode* node);

private:
    friend class BSPWorldIterator;

    // False, with the world unchanged, when memory runs out.
    bool CopyNodes(const BSPWorld& other);

    BSPCell* mRoot = nullptr;
    RenderNodeList mNoCullingItems;
    int mLiveNoCullingCount = 0;
    // Serializes closing the never-culled list's holes between traversals
    // that start at once.
    Objects::Threads::SpinMutex mCompressLock;
    // Changed when a leaf takes nodes: the next traversal splits the
    // pending cells first.
    CellSettling mSettling;
    bool mWasNoCulling = false;
    // The last node NodeAboutToChange did not find in the tree, which the
    // matching NodeChanged leaves out; null once that has run.
    ARenderNode* mNotHeld = nullptr;
    bool mCopyFailed = false;

    VYX_NET_OBJECT_COUNT(BSPWorld);
};

// Yields the world's root cell, then its never-culled nodes.
class VYX_GRAPHICS_API BSPWorldIterator : public Objects::IWorldIterator
{
public:
    explicit BSPWorldIterator(BSPWorld* world) : mWorld(world) {}
    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override;

private:
    BSPWorld* mWorld;
    int mIndex = -1;
};
} // namespace Graphics
} // namespace Vyx
