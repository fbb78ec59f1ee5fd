#include "hiddenline/depthmap/DepthFit.h"

#include <algorithm>
#include <cmath>

#include "hiddenline/raster/MeshPositions.h"
#include "platform/devices/meshes/SimpleMesh.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// How far from the bulk's centre a vertex may lie, in the bulk's scale.
constexpr double kOutlierFactor = 1000.0;
} // namespace

DepthFit::DepthFit(const Objects::ADevMatrix& viewLocaleProjection, bool perspective, double nearClip, double farClip)
    : mProjection(viewLocaleProjection), mPerspective(perspective), mNear(nearClip), mFar(farClip)
{
}

void DepthFit::AddMesh(void* object, Devices::SimpleMesh& mesh, const Objects::ADevMatrix& itemMatrix)
{
    MeshPositions positions;
    if (positions.Open(mesh) != MeshPositions::EStatus::eOk)
        return; // the passes that draw report the mesh
    const int item = static_cast<int>(mItems.size());
    mItems.push_back(object);
    const Objects::ADevMatrix& m = itemMatrix;
    const Objects::ADevMatrix& p = mProjection;
    for (int v = 0; v < positions.VertexCount(); ++v)
    {
        const float* q = positions.Position(static_cast<uint32_t>(v));
        double w[4];
        for (int c = 0; c < 4; ++c)
            w[c] = double(q[0]) * double(m(0, c)) + double(q[1]) * double(m(1, c)) + double(q[2]) * double(m(2, c)) +
                   double(m(3, c));
        double h[4];
        for (int c = 0; c < 4; ++c)
            h[c] = w[0] * double(p(0, c)) + w[1] * double(p(1, c)) + w[2] * double(p(2, c)) + w[3] * double(p(3, c));
        Vertex vertex{w[0] / w[3], w[1] / w[3], w[2] / w[3], 0.0, item, true};
        // View depth: w for a perspective projection; for an orthographic one
        // the normalized depth carried back between the planes.
        vertex.depth = mPerspective ? h[3] : mNear + (mFar - mNear) * (h[2] / h[3]);
        vertex.finite = std::isfinite(vertex.x) && std::isfinite(vertex.y) && std::isfinite(vertex.z) &&
                        std::isfinite(vertex.depth);
        mVertices.push_back(vertex);
    }
}

bool DepthFit::Solve()
{
    mKept.assign(mVertices.size(), false);
    mOutlierObjects.clear();
    // The bulk: the component-wise median point and the median of the
    // vertices' distances (largest coordinate difference) from it, a scale
    // that outliers, up to half the vertices, do not move.
    std::vector<double> values;
    double centre[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a)
    {
        values.clear();
        for (const Vertex& v : mVertices)
            if (v.finite)
                values.push_back(a == 0 ? v.x : (a == 1 ? v.y : v.z));
        if (values.empty())
            break;
        std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
        centre[a] = values[values.size() / 2];
    }
    auto distance = [&](const Vertex& v)
    { return std::max({std::fabs(v.x - centre[0]), std::fabs(v.y - centre[1]), std::fabs(v.z - centre[2])}); };
    values.clear();
    for (const Vertex& v : mVertices)
        if (v.finite)
            values.push_back(distance(v));
    double scale = 0.0;
    if (!values.empty())
    {
        std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
        scale = values[values.size() / 2];
        if (scale <= 0.0) // most vertices on one point: the nearest other one
            for (double d : values)
                scale = d > 0.0 && (scale <= 0.0 || d < scale) ? d : scale;
    }
    std::vector<bool> itemOut(mItems.size(), false);
    bool any = false;
    for (size_t i = 0; i < mVertices.size(); ++i)
    {
        const Vertex& v = mVertices[i];
        const bool kept = v.finite && (scale <= 0.0 || distance(v) <= kOutlierFactor * scale);
        mKept[i] = kept;
        if (!kept && !itemOut[size_t(v.item)])
        {
            itemOut[size_t(v.item)] = true;
            mOutlierObjects.push_back(mItems[size_t(v.item)]);
        }
        any = any || !kept;
    }
    return any;
}

bool DepthFit::Range(double& nearest, double& farthest) const
{
    bool found = false;
    for (size_t i = 0; i < mVertices.size() && i < mKept.size(); ++i)
    {
        if (!mKept[i])
            continue;
        const double d = mVertices[i].depth;
        nearest = found ? std::min(nearest, d) : d;
        farthest = found ? std::max(farthest, d) : d;
        found = true;
    }
    return found;
}
} // namespace Graphics
} // namespace Vyx
