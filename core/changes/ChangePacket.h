#pragma once

#include "core/CoreTypes.h"
#include "core/nodes/ItemFlags.h"
#include "core/nodes/RenderNodeList.h"
#include "foundation/Export.h"

#include <tbb/concurrent_vector.h>
#include <tbb/spin_mutex.h>

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class BaseGroupNode;
class Billboard;
class GeometryNode;

// A deferred edit of one render node.
class VYX_GRAPHICS_API IChangePacket : public Objects::ARefCounted,
                                       public Objects::NetObjectCountImpl<IChangePacket>
{
public:
    IChangePacket() = default;
    IChangePacket(const IChangePacket&) = delete;
    IChangePacket& operator=(const IChangePacket&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    virtual int CurObjectCount();
    virtual ARenderNode* Node() = 0;
    virtual bool UpdateNode() = 0;
    // Folds the later packet into this one; returns this packet.
    virtual IChangePacket& MergeChanges(IChangePacket& later) = 0;
    virtual Objects::Threads::SpinMutex& Mutex() { return mMutex; }

    unsigned int ChangeType() const { return mChangeType; }
    void ChangeType(unsigned int flags) { mChangeType = flags; }

    static unsigned int AffectsInstancing(unsigned int flags) { return flags & ChangeFlag::InstancingMask; }
    static unsigned int AffectsMultiDraw(unsigned int flags) { return flags & ChangeFlag::MultiDrawMask; }
    static unsigned int AffectsConsolidation(unsigned int flags)
    {
        return flags & ChangeFlag::ConsolidationMask;
    }
    static unsigned int AffectsWorldBox(unsigned int flags) { return flags & ChangeFlag::WorldBoxMask; }

protected:
    ~IChangePacket() override = default;

    unsigned int mChangeType = 0;
    Objects::Threads::SpinMutex mMutex;

    VYX_NET_OBJECT_COUNT(IChangePacket);
};

// The standard packet of any render node.
class VYX_GRAPHICS_API ChangePacket : public IChangePacket
{
public:
    explicit ChangePacket(ARenderNode* node);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    ARenderNode* Node() override;
    bool UpdateNode() override;
    IChangePacket& MergeChanges(IChangePacket& later) override;

    void NewMatrix(Objects::SharedMatrix* matrix);
    Objects::SharedMatrix* NewMatrix() const { return mNewMatrix.Get(); }
    void NewDoubleMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy);
    const mat4<double>* NewDoubleMatrix() const { return mNewDoubleMatrix; }
    Objects::ALocaleStrategy* LocaleStrategy() const { return mLocaleStrategy; }
    void NewBoundingBox(const Objects::SBox3& box) { mNewBoundingBox = box; }
    const Objects::SBox3& NewBoundingBox() const { return mNewBoundingBox; }
    void NewClipPlanes(Objects::XPlaneSet<float>* planes);
    Objects::XPlaneSet<float>* NewClipPlanes() const { return mNewClipPlanes.Get(); }
    void NewLocalGraphicScheme(Devices::GraphicScheme* scheme) { mNewLocalGraphicScheme = scheme; }
    Devices::GraphicScheme* NewLocalGraphicScheme() const { return mNewLocalGraphicScheme.Get(); }
    void NewBillboard(Billboard* billboard);
    Billboard* NewBillboard() const { return mNewBillboard.Get(); }
    void DrawOrderNode(ARenderNode* node);
    ARenderNode* DrawOrderNode() const { return mDrawOrderNode.Get(); }

protected:
    ~ChangePacket() override;

    Objects::AutoPtr<ARenderNode> mNode;
    Objects::AutoPtr<Objects::SharedMatrix> mNewMatrix;
    mat4<double>* mNewDoubleMatrix = nullptr;
    Objects::ALocaleStrategy* mLocaleStrategy = nullptr;
    Objects::SBox3 mNewBoundingBox;
    Objects::AutoPtr<Objects::XPlaneSet<float>> mNewClipPlanes;
    Objects::AutoPtr<Devices::GraphicScheme> mNewLocalGraphicScheme;
    Objects::AutoPtr<Billboard> mNewBillboard;
    Objects::AutoPtr<ARenderNode> mDrawOrderNode;
};

// The packet of a geometry node: also a new mesh and a new effect instance.
class VYX_GRAPHICS_API ItemChangePacket : public ChangePacket
{
public:
    explicit ItemChangePacket(GeometryNode* node);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    bool UpdateNode() override;
    IChangePacket& MergeChanges(IChangePacket& later) override;

    GeometryNode* Item() const;
    void NewMesh(Devices::IRenderGeom* mesh);
    Devices::IRenderGeom* NewMesh() const { return mNewMesh.Get(); }
    void NewEffectInstance(Devices::EffectInstance* effect);
    Devices::EffectInstance* NewEffectInstance() const { return mNewEffectInstance.Get(); }

protected:
    ~ItemChangePacket() override = default;

private:
    Objects::AutoPtr<Devices::IRenderGeom> mNewMesh;
    Objects::AutoPtr<Devices::EffectInstance> mNewEffectInstance;
};

// The packet of a group node: children to add and to remove.
class VYX_GRAPHICS_API GroupChangePacket : public ChangePacket
{
public:
    explicit GroupChangePacket(BaseGroupNode* group);

    bool UpdateNode() override;
    IChangePacket& MergeChanges(IChangePacket& later) override;

    void ChildToAdd(ARenderNode* child);
    void ChildToRemove(ARenderNode* child);
    const RenderNodeList& ChildrenToAdd() const { return mChildrenToAdd; }
    const RenderNodeList& ChildrenToRemove() const { return mChildrenToRemove; }

protected:
    ~GroupChangePacket() override;
    void UpdateChangeType();

private:
    BaseGroupNode* Group();
    static void MoveInto(RenderNodeList& into, RenderNodeList& cancel, ARenderNode* child);

    RenderNodeList mChildrenToAdd;
    RenderNodeList mChildrenToRemove;
};

using ListOfPackets = Objects::_ArrayList<IChangePacket*>;
// The pending packets in the order they arrived; many threads append at once.
using ListOfChangePacket = tbb::concurrent_vector<Objects::AutoPtr<IChangePacket>>;

struct NodePointerHash
{
    // The node's address, mixed so that aligned addresses spread over the buckets.
    static size_t hash(ARenderNode* node)
    {
        size_t h = reinterpret_cast<size_t>(node);
        h ^= h >> 17;
        h *= 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }
    static bool equal(ARenderNode* a, ARenderNode* b) { return a == b; }
};

// The pending packets of one node, at most one per packet class. It is only
// touched under the index's write accessor, so it needs no locking of its own;
// the common case of one packet needs no allocation.
class VYX_GRAPHICS_API PendingPackets
{
public:
    PendingPackets() = default;
    PendingPackets(const PendingPackets& other);
    PendingPackets& operator=(const PendingPackets& other);
    ~PendingPackets() { delete mMore; }

    int Count() const { return (mFirst.Get() ? 1 : 0) + (mMore ? mMore->Count() : 0); }
    IChangePacket* At(int i) const { return i == 0 ? mFirst.Get() : (*mMore)[i - 1]; }
    void Set(int i, IChangePacket* packet);
    void Reset()
    {
        mFirst = nullptr;
        delete mMore;
        mMore = nullptr;
    }
    bool Add(IChangePacket* packet);

private:
    Objects::AutoPtr<IChangePacket> mFirst;
    Objects::_ListBase<IChangePacket*, Objects::RefCountedLifetime<IChangePacket*>>* mMore = nullptr;
};

// The object manager's per-node index of pending packets: a hash table split
// into shards, each guarded by its own spin lock, so that all work on one
// node's entry (merging included) is exclusive while other nodes proceed.
// Clearing keeps the storage for the next round of edits.
class VYX_GRAPHICS_API ChangeListHashTable
{
public:
    ChangeListHashTable() = default;
    ChangeListHashTable(const ChangeListHashTable& other);
    ChangeListHashTable& operator=(const ChangeListHashTable& other);
    ~ChangeListHashTable();

    // Calls fn(entry, inserted) with the node's entry, made when absent, while
    // holding the entry's shard exclusively. False when no entry can be made.
    template <class F> bool WithEntry(ARenderNode* node, F&& fn)
    {
        Shard& shard = mShards[ShardOf(node)];
        tbb::spin_mutex::scoped_lock lock(shard.mutex);
        bool inserted = false;
        PendingPackets* entry = shard.FindOrInsert(node, inserted);
        if (!entry)
            return false;
        fn(*entry, inserted);
        return true;
    }
    bool Erase(ARenderNode* node);
    // Drops every entry (their packets lose the index's references).
    void Clear();
    size_t Size() const;

private:
    static constexpr int kShards = 64;
    struct Slot
    {
        ARenderNode* key = nullptr;
        PendingPackets value;
    };
    struct Shard
    {
        tbb::spin_mutex mutex;
        Slot* slots = nullptr;
        size_t capacity = 0; // a power of two
        size_t count = 0;
        PendingPackets* FindOrInsert(ARenderNode* node, bool& inserted);
        bool Grow();
        void CopyFrom(const Shard& other);
        void Clear();
        ~Shard();
    };
    static size_t ShardOf(ARenderNode* node) { return (NodePointerHash::hash(node) >> 58) & (kShards - 1); }

    Shard mShards[kShards];
};
} // namespace Graphics
} // namespace Vyx
