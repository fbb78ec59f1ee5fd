/*
 * Keeps visible flags per status and path in a binary search tree attached to each render node.
 * Find turns the path key and the status's serial into one key, makes the root record on first use
 * and then walks or extends the tree. Records are never removed singly; they go when the root is
 * deleted, so a flag pointer from the tree is good only as long as the node's attachment.
 */
#include "pipeline/occlusion/OcclusionStatus.h"

#include <atomic>
#include <new>

#include "core/nodes/ARenderNode.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
std::atomic<uint64_t> gNextSerial{1};

// One record of a node's visibility history: a search tree by key whose root
// is the node's attachment.
class RenderNodeVisibilityAttachment : public Objects::IDelete
{
public:
    explicit RenderNodeVisibilityAttachment(uint64_t key) : mKey(key) {}
    // Each record owns its two subtrees, so deleting the root frees the whole history.
    ~RenderNodeVisibilityAttachment() override
    {
        delete mLeft;
        delete mRight;
    }
    void Delete() override { delete this; }

    // Walks down without a lock and takes one only to add a missing child, so lookups of known
    // keys do not block each other. Returns null only when a new record cannot be allocated.
    bool* Find(uint64_t key)
    {
        RenderNodeVisibilityAttachment* record = this;
        for (;;)
        {
            if (key == record->mKey)
                return &record->mVisible;
            std::atomic<RenderNodeVisibilityAttachment*>& child =
                key < record->mKey ? record->mLeft : record->mRight;
            RenderNodeVisibilityAttachment* next = child.load(std::memory_order_acquire);
            if (!next)
            {
                std::lock_guard<std::mutex> lock(record->mLock);
                // Read again under the lock: another thread may have added this child since the
                // first look, and then the walk goes on from its record.
                next = child.load(std::memory_order_acquire);
                if (!next)
                {
                    next = new (std::nothrow) RenderNodeVisibilityAttachment(key);
                    if (!next)
                        return nullptr;
                    // The release store pairs with the acquire loads above, so a thread that sees
                    // the pointer also sees the record's key and flag.
                    child.store(next, std::memory_order_release);
                    return &next->mVisible;
                }
            }
            record = next;
        }
    }

    int Count() const
    {
        int n = 1;
        if (auto* l = mLeft.load())
            n += l->Count();
        if (auto* r = mRight.load())
            n += r->Count();
        return n;
    }

private:
    uint64_t mKey;
    // A record starts visible, so a node without any result yet is not taken for occluded.
    bool mVisible = true;
    std::atomic<RenderNodeVisibilityAttachment*> mLeft{nullptr};
    std::atomic<RenderNodeVisibilityAttachment*> mRight{nullptr};
    std::mutex mLock;
};

RenderNodeVisibilityAttachment* RootOf(ARenderNode* node)
{
    Objects::IDelete* data = node->GetAttachmentIDeleteData(OcclusionStatus::AttachmentKey());
    return data ? static_cast<RenderNodeVisibilityAttachment*>(data) : nullptr;
}
} // namespace

Objects::UString* OcclusionStatus::AttachmentKey()
{
    static Objects::UString* const key = Intern(u"OcclusionStatus");
    return key;
}

OcclusionStatus::OcclusionStatus() : mSerial(gNextSerial.fetch_add(1)) {}

OcclusionStatus::OcclusionStatus(const OcclusionStatus& other)
    : ARefCounted(other), NetObjectCountImpl(other), mSerial(gNextSerial.fetch_add(1))
{
}

// For one status, different path keys always give different keys, as the sum wraps and the xor can
// be undone. Serial 1 with path key 0 gives 0x9E3779F9 ^ 1 = 0x9E3779F8.
uint64_t OcclusionStatus::Key(uint64_t p) const
{
    const uint64_t s = mSerial;
    return ((s * 64) + p + 0x9E3779B9ull + (s >> 2)) ^ s;
}

// Each step mixes in the hash so far, so the order of the nodes counts. The key is built from node
// addresses and holds only while those nodes stay where they are.
uint64_t OcclusionStatus::PathKey(ARenderNode* const* chain, int count)
{
    uint64_t h = 0;
    for (int i = 0; i < count; ++i)
        h ^= reinterpret_cast<uintptr_t>(chain[i]) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

bool OcclusionStatus::Find(bool*& flag, ARenderNode* node, uint64_t pathKey)
{
    const uint64_t key = Key(pathKey);
    RenderNodeVisibilityAttachment* root = RootOf(node);
    if (!root)
    {
        auto* created = new (std::nothrow) RenderNodeVisibilityAttachment(key);
        if (created && node->AddIDeleteAttachment(AttachmentKey(), created))
            root = created;
        else
        {
            // Another thread attached the first record meanwhile.
            delete created;
            root = RootOf(node);
        }
    }
    // Stands in when no record could be made, so that callers can dereference the flag without a
    // null check.
    static bool sFallback = true;
    bool* found = root ? root->Find(key) : nullptr;
    flag = found ? found : &sFallback;
    return true;
}

bool OcclusionStatus::SetVisible(bool* const& flag, bool visible)
{
    if (*flag == visible)
        return false;
    *flag = visible;
    return true;
}

bool OcclusionStatus::IsVisible(ARenderNode* node, uint64_t pathKey)
{
    bool* flag = nullptr;
    Find(flag, node, pathKey);
    return *flag;
}

int OcclusionStatus::RecordCount(ARenderNode* node)
{
    RenderNodeVisibilityAttachment* root = RootOf(node);
    return root ? root->Count() : 0;
}
} // namespace Graphics
} // namespace Vyx
