#pragma once

#include "foundation/Export.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Graphics
{
class LODConsolidatedWorld;

// Walks the views of a LOD-consolidated world that the scene filter chose:
// the static scene's filter node, the consolidated scene's filter node, the
// dynamic occurrences, then the dynamic scene (for every filter).
class VYX_GRAPHICS_API LODConsolidatedWorldIterator : public Objects::IWorldIterator
{
public:
    LODConsolidatedWorldIterator(LODConsolidatedWorld* world, bool staticScene, bool consolidatedScene,
                                 bool dynamicOccurrences);
    ~LODConsolidatedWorldIterator() override = default;

    void MoveFirst(vec3<float> position) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override;

private:
    LODConsolidatedWorld* mWorld;
    bool mStaticScene;
    bool mConsolidatedScene;
    bool mDynamicOccurrences;
    bool mStaticReturned = false;
    bool mConsolidatedReturned = false;
    bool mOccurrencesReturned = false;
    int mDynamicIndex = -1;
    int mOccurrenceIndex = -1;
    vec3<float> mPosition{0.0f, 0.0f, 0.0f};
};
} // namespace Graphics
} // namespace Vyx
