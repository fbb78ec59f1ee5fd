#pragma once

#include "foundation/Export.h"
#include "script/library/graphs/GraphBuildEnums.h"

namespace Vyx
{
namespace Devices
{
class AFragment;
}
namespace Utilities
{
// The lines of a rendering graph: silhouettes and creases when their widths are above 0, their own
// anti-aliasing, and strokes when a stroke graph is set (not owned; only tested for null).
class VYX_GRAPHICS_API EdgesBuildState
{
public:
    EdgesBuildState() = default;
    EdgesBuildState(const EdgesBuildState&) = default;
    EdgesBuildState& operator=(const EdgesBuildState&) = default;
    virtual ~EdgesBuildState() = default;

    float silhouetteWidth() const { return mSilhouetteWidth; }
    void silhouetteWidth(float value) { mSilhouetteWidth = value; }
    float edgeWidth() const { return mEdgeWidth; }
    void edgeWidth(float value) { mEdgeWidth = value; }
    EAntiAliasingAlgorithm mlaa() const { return mMlaa; }
    void mlaa(EAntiAliasingAlgorithm value) { mMlaa = value; }
    Devices::AFragment* strokeGraph() const { return mStrokeGraph; }
    void strokeGraph(Devices::AFragment* value) { mStrokeGraph = value; }

private:
    float mSilhouetteWidth = 0.0f;
    float mEdgeWidth = 0.0f;
    EAntiAliasingAlgorithm mMlaa = eAntiAliasingNone;
    Devices::AFragment* mStrokeGraph = nullptr;
};
} // namespace Utilities
} // namespace Vyx
