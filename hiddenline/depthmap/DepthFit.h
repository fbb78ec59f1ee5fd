#pragma once

#include <vector>

#include "foundation/Export.h"
#include "platform/objects/math/ADevMatrix.h"

namespace Vyx
{
namespace Devices
{
class SimpleMesh;
}

namespace Graphics
{
// The depth range of what a hidden-line run draws, fitted to its vertices
// with outliers left out: a vertex that is not finite, or that lies farther
// from the bulk of the vertices than a thousand times the bulk's size, would
// stretch the near and far planes until the map's depths lose their
// precision. The bulk's size is the median distance of the vertices from
// their median point. Fed one mesh at a time by the engine in its fitting
// mode.
class VYX_GRAPHICS_API DepthFit
{
public:
    // The view-locale projection of the camera the range is measured in.
    DepthFit(const Objects::ADevMatrix& viewLocaleProjection, bool perspective, double nearClip, double farClip);

    // The mesh's vertices through the item matrix (item to view locale).
    void AddMesh(void* object, Devices::SimpleMesh& mesh, const Objects::ADevMatrix& itemMatrix);
    // Sorts the vertices out; true when any was left out.
    bool Solve();
    // The view depths of the vertices kept (after Solve; false when none).
    bool Range(double& nearest, double& farthest) const;
    // The objects of the items with a vertex left out, once each.
    const std::vector<void*>& OutlierObjects() const { return mOutlierObjects; }

private:
    struct Vertex
    {
        double x, y, z, depth;
        int item;
        bool finite;
    };
    std::vector<Vertex> mVertices;
    std::vector<void*> mItems;
    std::vector<void*> mOutlierObjects;
    std::vector<bool> mKept;
    Objects::ADevMatrix mProjection;
    bool mPerspective;
    double mNear, mFar;
};
} // namespace Graphics
} // namespace Vyx
