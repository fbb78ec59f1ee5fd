#pragma once

#include "core/changes/DependencyNotifier.h"
#include "core/states/Occurrence.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"

namespace Vyx
{
namespace Graphics
{
namespace Occurrences
{
class OccurrenceFilterWorld;

// The notifier on a group node met by a filter world's creation run: when a
// world adds or removes the group (item flag 0x40), the filter world's
// removal run takes the occurrences of the group's subtree out of the fed
// worlds.
class VYX_GRAPHICS_API GroupOccurrenceNotifier : public DependencyNotifier,
                                                 public Objects::NetObjectCountImpl<GroupOccurrenceNotifier>
{
    VYX_NET_OBJECT_COUNT(GroupOccurrenceNotifier);

public:
    GroupOccurrenceNotifier(Objects::IWorld* world, OccurrenceFilterWorld* filterWorld, Occurrence* path);
    GroupOccurrenceNotifier(const GroupOccurrenceNotifier&) = default;
    GroupOccurrenceNotifier& operator=(const GroupOccurrenceNotifier&) = default;
    ~GroupOccurrenceNotifier() override = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int CurObjectCount() const { return NetObjectCount(); }

    void NodeAboutToChange(ARenderNode* node, unsigned int flags) override;
    void NodeChanged(ARenderNode*, unsigned int) override {}

    OccurrenceFilterWorld* FilterWorld() const { return mFilterWorld; }
    Occurrence* Path() const { return mPath.Get(); }

protected:
    void RemoveNodeImp(ARenderNode* node) override;

private:
    OccurrenceFilterWorld* mFilterWorld;
    // Held, so that the path stays valid as long as the notifier.
    Objects::AutoPtr<Occurrence> mPath;
};
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
