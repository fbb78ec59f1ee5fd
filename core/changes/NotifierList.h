#pragma once

#include "core/CoreTypes.h"
#include "core/changes/DependencyNotifier.h"
#include "foundation/Export.h"
#include "foundation/InlineFirstList.h"
#include "foundation/PooledAllocation.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;

// The notifiers of one node, attached under "NotifierList"; owns them.
// Most nodes hear of one world only, through one or two notifiers (a world
// that files a node into views of its own hangs a second one): the list holds
// two in place, and lists come from a pool, so that filing a node in a world
// makes no heap allocation for its list.
class VYX_GRAPHICS_API NotifierList : public Objects::IDelete,
                                      public Objects::IBaseInterface,
                                      public Objects::NetObjectCountImpl<NotifierList>
{
    // One per node that any world or group depends on.
    VYX_POOLED_ALLOCATION(NotifierList, 32)

public:
    // Walks a list robustly: the list may change while it is walked. The end
    // of a walk deletes the notifiers marked complete.
    class VYX_GRAPHICS_API Iterator : public Objects::IDelete
    {
    public:
        explicit Iterator(NotifierList* list) : mList(list) {}
        ~Iterator() override;
        void Delete() override;
        bool MoveNext();
        DependencyNotifier* Current() const { return mCurrent; }

        static void* operator new(size_t size) noexcept;
        static void operator delete(void* p) noexcept;

    private:
        int mIndex = -1;
        DependencyNotifier* mCurrent = nullptr;
        NotifierList* mList;
    };

    NotifierList() = default;
    // A copy starts empty: a list owns its notifiers and must not share them.
    NotifierList(const NotifierList&) : NotifierList() {}
    NotifierList& operator=(const NotifierList&) { return *this; }
    ~NotifierList() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    void Delete() override;

    static NotifierList* GetFromNode(ARenderNode* node, bool create);
    static NotifierList* GetFromNode(ARenderNode* node, bool create, Objects::UString* key);

    bool Add(DependencyNotifier* notifier);
    void Remove(DependencyNotifier* notifier);
    Iterator* GetIterator();
    int Count() const { return mNotifiers.Count(); }
    DependencyNotifier* At(int i) const { return mNotifiers[i]; }

    // Marks complete, after RemoveNodeImp, every notifier of the node whose world
    // is `world` (with null, every notifier without a world); the walk's end
    // deletes them.
    static void CompleteForWorld(ARenderNode* node, Objects::IWorld* world);

private:
    void Compact();

    InlineFirstList<DependencyNotifier*, 2> mNotifiers;

    VYX_NET_OBJECT_COUNT(NotifierList);
};
} // namespace Graphics
} // namespace Vyx
