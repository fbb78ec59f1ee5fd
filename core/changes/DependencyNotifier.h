#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class BaseGroupNode;

// One dependency of a node: a world or a group that must hear of its changes.
class VYX_GRAPHICS_API DependencyNotifier : public Objects::IBaseInterface,
                                            public Objects::HeapOperators,
                                            public Objects::NetObjectCountImpl<DependencyNotifier>
{
    // A world hangs one on every node it takes in: made from a pool (derived
    // notifiers of other sizes go to the default allocator, or to pools of
    // their own).
    VYX_POOLED_ALLOCATION(DependencyNotifier, 32)

public:
    enum ESourceKind
    {
        eOther = 0,
        eRenderNode = 1,
        eGroupNode = 3,
        eWorld = 4,
    };

    explicit DependencyNotifier(Objects::IWorld* world);
    explicit DependencyNotifier(ARenderNode* node);
    explicit DependencyNotifier(Objects::ARefCounted* source);
    DependencyNotifier(const DependencyNotifier&) = default;
    DependencyNotifier& operator=(const DependencyNotifier&) = default;
    virtual ~DependencyNotifier();

    // Allocation that answers null instead of throwing.
    static DependencyNotifier* New(Objects::IWorld* world);
    static DependencyNotifier* New(ARenderNode* node);
    static DependencyNotifier* New(Objects::ARefCounted* source);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    virtual bool IsOwner(Objects::ARefCounted* object) { return object == mSource; }
    virtual void NodeAboutToChange(ARenderNode* node, unsigned int flags);
    virtual void NodeChanged(ARenderNode* node, unsigned int flags);

    Objects::ARefCounted* Source() const { return mSource; }
    int SourceKind() const { return mSourceKind; }
    BaseGroupNode* Group() const;
    ARenderNode* RenderNode() const;
    Objects::IWorld* World() const;
    bool NotificationComplete() const { return mNotificationComplete != 0; }

    void RemoveNode(ARenderNode* node);
    void SetNotificationComplete() { mNotificationComplete = 1; }

    static void GroupAboutToChange(BaseGroupNode* group, unsigned int flags);
    static bool GroupChanged(BaseGroupNode* group, unsigned int flags, bool stopAtChild);

protected:
    friend class NotifierList;
    virtual void RemoveNodeImp(ARenderNode*) {}

private:
    Objects::ARefCounted* mSource = nullptr;
    unsigned char mNotificationComplete = 0;
    int mSourceKind = eOther;

    VYX_NET_OBJECT_COUNT(DependencyNotifier);
};
} // namespace Graphics
} // namespace Vyx
