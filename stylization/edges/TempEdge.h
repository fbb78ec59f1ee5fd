#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Export.h"
#include "platform/objects/Formats.h"
#include "platform/objects/containers/ArrayOfSets.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"
#include "stylization/edges/Edge.h"

namespace Vyx::Objects
{
class ALocale;
}
namespace Vyx::Devices
{
class ADrawContext;
class AIndexBuffer;
class AVertexBuffer;
class FaceWrapper;
class MeshData;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class LineConnectivity;

// The edge topology of one triangle mesh, built once, and the feature edges
// (hanging edges, creases, shading-normal breaks, non-manifold edges) and
// contours asked of it frame after frame. Each kind of request keeps its last inputs and marks
// its selection in the edge flags, so an unchanged request walks only the
// marked edges. Edge 0 is a default record: real edges start at 1, so a
// signed edge index (+e walked from start to end, -e backwards) is never 0.
//
// Not thread-safe: one request at a time on one object.
class VYX_GRAPHICS_API TempEdge
{
public:
    TempEdge();
    TempEdge(const TempEdge& other);
    TempEdge& operator=(const TempEdge& other);
    ~TempEdge();

    // Builds the topology; triangle strips and fans are read as triangles.
    // Returns true (an unusable mesh gives an edge table of the default
    // record only).
    bool Initialize(Devices::AVertexBuffer* vertices, Devices::AIndexBuffer* indices,
                    Objects::EPrimitiveType type = Objects::EPRIMITIVE_TRIANGLELIST);
    // True while the topology was built from exactly these buffers, unchanged.
    bool Describes(const Devices::AVertexBuffer* vertices, const Devices::AIndexBuffer* indices) const;

    // Angles in degrees; -1 switches a test off. False for a mesh without edges.
    bool GetFeatureEdges(Devices::ADrawContext& context, const Objects::ADevMatrix& model, bool includeHangingEdges,
                         float creaseAngle, float shadingNormalAngle, std::vector<vec3<float>>& positions,
                         std::vector<uint32_t>& colors, LineConnectivity& connectivity, bool doClipping,
                         float joinStrokeAngle);
    bool GetContour(Devices::ADrawContext& context, const Objects::ADevMatrix& model, bool excludeFeatureEdges,
                    bool includeHangingEdges, bool excludeContourCreviceEdges, bool flipParity,
                    std::vector<vec3<float>>& positions, LineConnectivity& connectivity, bool doClipping,
                    float joinAngle, bool joinEdges);

    // The per-plane steps of homogeneous clipping, on clip-space points
    // (x, y, z, w); false when the segment is rejected (flags then 4).
    static bool ClipW(const float* p0, const float* p1, float minW, ClipInfo& info);
    // The six planes x >= -w, x < w, y >= -w, y < w, z >= 0, z < w.
    static bool ClipXYZ(const float* p0, const float* p1, const float factors[6], ClipInfo& info);
    static bool ClipAxis(const float* p0, const float* p1, int axis, float k, bool keepAbove, ClipInfo& info);

    int EdgeCount() const { return static_cast<int>(mKeys.size()); }
    // A copy of edge e, with its current flags.
    Edge GetEdge(int e) const;
    int BondVertex(int v) const { return mBond[size_t(v)]; }
    const int* GetAdjEdges(int vertex, int& count) const;
    vec3<float> GetPosition(int vertex) const;
    vec3<float> GetPosition(int face, int corner) const;
    vec3<float> GetNormal(int face, int corner) const;
    uint32_t EdgeColor(int face, int corner) const;
    float CosCreaseAngle(int a, int b) const;
    float CosShadingNormalAngle(int a, int b) const;
    float CosEdgeAngle(int a, int b) const;

private:
    friend struct ConstructEdgesTask;
    friend struct ConstructBondVtxMapTask;

    void ConstructEdges(const Devices::MeshData& mesh);
    void ConstructBondVtxMap(const Devices::MeshData& mesh);
    void ConstructAdjacentEdges();
    // Marks the contours seen from the eye point (perspective) or along the
    // direction in mContours, appending their ends to positions when given.
    void SelectContours(const float* eyeOrDirection, bool perspective, bool excludeFeatureEdges,
                        bool includeHangingEdges, bool excludeContourCreviceEdges, bool flipParity,
                        std::vector<vec3<float>>* positions);
    void ClearEdges();
    bool ResizeEdges(size_t count);
    void ConnectEdges(std::vector<int>& selected, std::vector<int>& chains, std::vector<int>& ranges,
                      const float* joinCosine) const;
    void ClipEdges(Devices::ADrawContext& context, const Objects::ADevMatrix& model, const std::vector<int>& chains,
                   std::vector<ClippedEdge>& clipped) const;
    void ReconnectEdges(const std::vector<int>& chains, const std::vector<ClippedEdge>& clipped,
                        const std::vector<int>& ranges, std::vector<vec3<float>>& positions,
                        LineConnectivity& connectivity) const;
    void BuildPolylines(const std::vector<int>& chains, const std::vector<int>& ranges,
                        std::vector<vec3<float>>& positions, LineConnectivity& connectivity) const;
    bool MapPositions();
    void UnmapPositions();
    static bool IsPerspective(const Devices::ADrawContext& context);

    int StartOf(int e) const { return mKeys[size_t(e)].startVertex; }
    int EndOf(int e) const { return mKeys[size_t(e)].endVertex; }

    int mVertexCount = 0;
    bool mHasNormals = false;
    // The edge table, field by field (index 0 the default record), so that
    // each pass streams only what it reads: a contour pass reads an edge's
    // key and faces (the end vertex is in the key, as reading it apart for
    // the edges emitted would miss the cache at each of them). The shading
    // cosines exist only for a mesh with normals, the colours only for one
    // with a colour stream.
    struct EdgeKey
    {
        int32_t startVertex;
        int32_t endVertex;
        int32_t adjacentFace;
    };
    std::vector<EdgeKey> mKeys;
    std::vector<int32_t> mEdgeFaces;
    std::vector<float> mCosCrease;
    std::vector<float> mCosShading;
    std::vector<uint32_t> mEdgeColors;
    // The flags of the edges but the contour mark (one byte an edge), and
    // the last contour selection, in ascending order, in its place.
    std::vector<uint8_t> mKeyFlags;
    std::vector<int> mContours;
    Objects::ArrayOfSets mAdjacency;
    std::vector<vec3<float>> mFaceNormals;
    std::vector<int> mBond;
    Objects::AutoPtr<Devices::AVertexBuffer> mVertices;
    Objects::AutoPtr<Devices::AIndexBuffer> mIndices;
    uint64_t mVertexRevision = 0, mIndexRevision = 0;
    Devices::FaceWrapper* mFaceWrapper = nullptr;
    const float* mPositions = nullptr;
    int mPositionStride = 0, mPositionOffset = 0, mPositionStream = -1;
    const float* mNormals = nullptr;
    int mNormalStride = 0, mNormalOffset = 0;
    const uint32_t* mColors = nullptr;
    int mColorStride = 0, mColorOffset = 0;
    bool mHasColors = false;

    struct FeatureCache
    {
        bool valid = false;
        bool hanging = true;
        float creaseAngle = -1;
        float shadingNormalAngle = -1;
    } mFeatureCache;
    // Counts the feature selections made, so that a contour selection that
    // left out feature edges knows when those marks changed.
    uint32_t mFeatureGeneration = 0;
    struct ContourCache
    {
        bool valid = false;
        bool excludeFeature = true;
        bool hanging = false, crevice = false, parity = false;
        float eye[3] = {0, 0, 0};
        Objects::ALocale* locale = nullptr;
        float direction[3] = {0, 0, 0};
        bool perspective = false;
        uint32_t featureGeneration = 0;
    } mContourCache;
};
} // namespace Vyx::Graphics
