#pragma once

#include "consolidation/mapping/ConsolidationNotifier.h"

namespace Vyx
{
namespace Graphics
{
// The notifier on a node seen under a group occurrence: it names the
// occurrence node made for that appearance, which it takes out of its cell
// (or out of the world's dynamic occurrences) when the node changes.
class VYX_GRAPHICS_API OccurrenceConsolidationNotifier
    : public ConsolidationNotifier,
      public Objects::NetObjectCountImpl<OccurrenceConsolidationNotifier>
{
    VYX_NET_OBJECT_COUNT(OccurrenceConsolidationNotifier);

public:
    OccurrenceConsolidationNotifier(Objects::IWorld* world, OccurrenceNode* occurrence,
                                    LODConsolidatedWorld* lodWorld);
    OccurrenceConsolidationNotifier(const OccurrenceConsolidationNotifier&) = default;
    OccurrenceConsolidationNotifier& operator=(const OccurrenceConsolidationNotifier&) = default;
    ~OccurrenceConsolidationNotifier() override = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    OccurrenceNode* Occurrence() const override { return mOccurrence; }
    int CurObjectCount() const { return NetObjectCount(); }

protected:
    void RemoveNodeImp(ARenderNode* node) override;

private:
    OccurrenceNode* mOccurrence;
};
} // namespace Graphics
} // namespace Vyx
