#pragma once

#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IDelete.h"
#include "platform/os/ObjectsExport.h"

#include <atomic>
#include <cstdint>

namespace Vyx::Objects
{
class UString;

// Attachments under interned keys, one per key, of three kinds:
// - plain data: not owned, stored as it is;
// - IDelete data: owned, destroyed (Delete) when its entry is replaced or
//   removed, or the object dies;
// - reference-counted data: gains a reference when added or set and loses
//   it when replaced, removed or the object dies. It may be null.
// Each getter answers only data of its own kind (null otherwise). Add
// refuses a key that is present (false, the data stays with the caller); Set
// refuses a key that is absent. The operations are guarded by a lock of the
// object, so threads may attach to one object at once.
//
// Copying copies the plain and the reference-counted attachments (taking new
// references); IDelete attachments are not copied, so no data ends up with
// two owners.
class VYX_OBJECTS_API AAttachable
{
public:
    AAttachable() = default;
    AAttachable(const AAttachable& other);
    AAttachable& operator=(const AAttachable& other);
    virtual ~AAttachable();

    enum EAttachmentKind
    {
        eNone = 0,
        ePlain = 1,
        eIDelete = 2,
        eRefCounted = 3
    };

    // Plain data.
    bool AddAttachment(UString* key, void* data);
    bool SetAttachment(UString* key, void* data);
    void* GetAttachment(UString* key) const;
    void* GetAttachmentData(UString* key) const { return GetAttachment(key); }

    // IDelete data.
    bool AddIDeleteAttachment(UString* key, IDelete* data);
    bool SetIDeleteAttachment(UString* key, IDelete* data);
    IDelete* GetAttachmentIDeleteData(UString* key) const;

    // Reference-counted data.
    bool AddRefCountedAttachment(UString* key, ARefCounted* data);
    bool SetRefCountedAttachment(UString* key, ARefCounted* data);
    ARefCounted* GetAttachmentRefCountedData(UString* key) const;

    // Removes the entry of any kind (destroying IDelete data, releasing
    // reference-counted data); false when there is none.
    bool RemoveAttachment(UString* key);
    void RemoveAllAttachments();

    bool HasAttachment(UString* key) const;
    EAttachmentKind AttachmentKind(UString* key) const;
    int AttachmentCount() const;

private:
    struct Entry
    {
        UString* key;
        void* data;
        EAttachmentKind kind;
    };
    // The entries, in one block made at the first attachment; a block for
    // the first two entries comes from a pool (`pooled`).
    struct Block
    {
        int count;
        int capacity : 31;
        bool pooled : 1;
        Entry entries[1];
    };
    // Holds the object's lock while it lives; `block` is the entries' block
    // (null before the first attachment), which Add may replace.
    class Locked;
    static int Find(const Block* block, UString* key);
    bool Add(UString* key, void* data, EAttachmentKind kind);
    bool Set(UString* key, void* data, EAttachmentKind kind);
    void* Get(UString* key, EAttachmentKind kind) const;
    static void Drop(const Entry& entry);
    // A block for `capacity` entries (null when memory is refused), and its
    // release.
    static Block* AllocateBlock(int capacity);
    static void FreeBlock(Block* block);
    void CopyFrom(const AAttachable& other);

    // The block's address and, in its lowest bit (free in a block's
    // alignment), the lock: one word, as most objects never take an
    // attachment.
    mutable std::atomic<uintptr_t> mWord{0};
};
} // namespace Vyx::Objects
