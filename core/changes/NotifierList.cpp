/*
 * Keeps the notifiers of a node in a list attached to that node, made on first demand by
 * GetFromNode. Notifiers are normally retired in two steps: they are marked complete during a
 * walk, and the destructor of the iterator compacts the list and deletes them. Iterators find
 * their place again by pointer, so the list may change under them.
 */
#include "core/changes/NotifierList.h"

#include "core/nodes/ARenderNode.h"

#include "platform/objects/model/ObjModel.h"

#include <atomic>
#include <mutex>
#include <new>

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

namespace
{
UString* NotifierListKey()
{
    static UString* id = Intern(u"NotifierList");
    return id;
}
} // namespace

UString* NotifierList::InterfaceID()
{
    static UString* id = Intern(u"NotifierList");
    return id;
}

void* NotifierList::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    return Objects::IBaseInterface::GetInterface(id);
}

UString* NotifierList::ClassName()
{
    return InterfaceID();
}

void NotifierList::Delete()
{
    delete this;
}

NotifierList::~NotifierList()
{
    for (int i = 0; i < mNotifiers.Count(); ++i)
        delete mNotifiers[i];
}

NotifierList* NotifierList::GetFromNode(ARenderNode* node, bool create)
{
    return GetFromNode(node, create, NotifierListKey());
}

NotifierList* NotifierList::GetFromNode(ARenderNode* node, bool create, UString* key)
{
    if (!node)
        return nullptr;
    // The downcast is unchecked, so nothing but a NotifierList may be attached under this key.
    if (Objects::IDelete* data = node->GetAttachmentIDeleteData(key))
        return static_cast<NotifierList*>(data);
    if (!create)
        return nullptr;
    NotifierList* list = new NotifierList();
    if (!list)
        return nullptr;
    // The node takes the list over only if the attachment succeeds; otherwise it is still ours to
    // delete.
    if (!node->AddIDeleteAttachment(key, list))
    {
        delete list;
        return nullptr;
    }
    return list;
}

bool NotifierList::Add(DependencyNotifier* notifier)
{
    // On false the caller still owns the notifier.
    return notifier && mNotifiers.Add(notifier);
}

void NotifierList::Remove(DependencyNotifier* notifier)
{
    const int i = mNotifiers.IndexOf(notifier);
    if (i < 0)
        return;
    mNotifiers.RemoveAt(i);
    delete notifier;
}

NotifierList::Iterator* NotifierList::GetIterator()
{
    // The caller must delete the iterator, for its destructor is what compacts the list.
    return new Iterator(this);
}

void NotifierList::Compact()
{
    // Kept notifiers slide down in place and keep their order: [A, B, C] with B complete deletes
    // B, writes C to slot 1 and truncates to 2.
    DependencyNotifier** notifiers = mNotifiers.Data();
    int kept = 0;
    for (int i = 0; i < mNotifiers.Count(); ++i)
    {
        DependencyNotifier* notifier = notifiers[i];
        if (notifier->NotificationComplete())
            delete notifier;
        else
            notifiers[kept++] = notifier;
    }
    mNotifiers.Truncate(kept);
}

void NotifierList::CompleteForWorld(ARenderNode* node, Objects::IWorld* world)
{
    NotifierList* list = GetFromNode(node, false);
    if (!list)
        return;
    Iterator it(list);
    while (it.MoveNext())
    {
        DependencyNotifier* notifier = it.Current();
        if (notifier->World() == world)
        {
            notifier->RemoveNodeImp(node);
            notifier->SetNotificationComplete();
        }
    }
}

// ---------------------------------------------------------------------------
// NotifierList::Iterator

namespace
{
// Iterators come from one fixed-block pool, made again when the foundation's
// release count has changed since it was made.
Objects::IFixedBlockAllocator* IteratorPool()
{
    static std::atomic<Objects::IFixedBlockAllocator*> pool{nullptr};
    static std::atomic<int> generation{0};
    static std::mutex mutex;
    int now = Objects::ObjModel::mReleaseCount.load(std::memory_order_relaxed);
    Objects::IFixedBlockAllocator* current = pool.load(std::memory_order_acquire);
    if (current && generation.load(std::memory_order_relaxed) == now)
        return current;
    std::lock_guard<std::mutex> lock(mutex);
    // Looked at again under the lock, as another thread may have made the pool meanwhile.
    current = pool.load();
    if (!current || generation.load() != now)
    {
        Objects::IFixedBlockAllocatorCreator* creator =
            Objects::ObjModel::mConcurrentFixedBlockAllocatorCreator;
        current = creator ? creator->Create(Objects::HeapManager::mDefaultHeapHandle,
                                            sizeof(NotifierList::Iterator), 32, -1)
                          : nullptr;
        // The generation goes first, and the release store of the pool publishes it: a thread that
        // acquires the new pointer also sees its generation.
        generation.store(now);
        pool.store(current, std::memory_order_release);
    }
    return current;
}
} // namespace

void* NotifierList::Iterator::operator new(size_t size) noexcept
{
    // The pool's blocks fit exactly one Iterator, so another size goes to the heap. As this
    // operator is noexcept, a null result makes the new expression yield null without running the
    // constructor.
    Objects::IFixedBlockAllocator* pool = size == sizeof(Iterator) ? IteratorPool() : nullptr;
    if (pool)
        return pool->Allocate();
    return Objects::HeapOperators::operator new(size);
}

void NotifierList::Iterator::operator delete(void* p) noexcept
{
    if (!p)
        return;
    Objects::IFixedBlockAllocator* pool = IteratorPool();
    if (pool)
        pool->Free(p);
    else
        Objects::HeapOperators::operator delete(p);
}

NotifierList::Iterator::~Iterator()
{
    if (mList)
        mList->Compact();
}

void NotifierList::Iterator::Delete()
{
    delete this;
}

bool NotifierList::Iterator::MoveNext()
{
    const int count = mList->mNotifiers.Count();
    int next;
    // The quick case: the walk has not begun, or the current notifier is still in its slot.
    if (mIndex < count && (mIndex < 0 || mList->mNotifiers[mIndex] == mCurrent))
    {
        next = mIndex + 1;
    }
    else
    {
        next = mIndex + 1;
        // The list has shifted, so the current notifier is looked up by address. Standing on B in
        // [A, B, C] at index 1, if A is removed B is found at 0 and the walk goes on with C at 1.
        for (int j = 0; j < count; ++j)
        {
            if (mList->mNotifiers[j] == mCurrent)
            {
                next = j + 1;
                break;
            }
        }
    }
    mIndex = next;
    // The count is read anew on each call, so notifiers appended during the walk are visited too.
    if (next >= count)
        return false;
    mCurrent = mList->mNotifiers[next];
    return true;
}
} // namespace Graphics
} // namespace Vyx
