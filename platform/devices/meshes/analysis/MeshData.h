#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/meshes/MeshSupplement.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{
class AIndexBuffer;
class AVertexBuffer;
class MeshDualVerticesChannel;
class MeshEdgeMatchChannel;
class MeshVertexFaceChannel;

// The analysis of one triangle mesh: its triangle list (strips and fans are
// converted), which triangles are usable, which vertices are welded together
// at equal positions, and the channels built over that on demand: the faces
// of every vertex, the twin corner of every corner and the dual vertices that
// silhouettes are found from.
//
// A triangle is usable when its three indices lie inside the vertex buffer,
// its positions are finite, its three corners are three different welded
// vertices and its normal is not zero. Unusable triangles keep their place in
// the numbering but take part in no channel.
//
// The mesh data holds references to both buffers and reads them in place;
// they must not change while it is in use (RefersTo tells a changed buffer).
class VYX_DEVICES_API MeshData : public Objects::ARefCounted
{
public:
    MeshData();
    ~MeshData() override;

    // False (and an empty mesh) without a vertex buffer with positions, or
    // for a primitive type that is not made of triangles. Without an index
    // buffer the vertices are taken in order.
    bool Initialize(AIndexBuffer* indices, AVertexBuffer* vertices, Objects::EPrimitiveType type);
    // Welds vertices whose positions are equal (0.0 and -0.0 count as equal).
    // Only a tolerance of 0 is supported; others answer false.
    bool InitializeVertexBindings(double tolerance);

    MeshVertexFaceChannel* BuildVertexFaceChannel();
    MeshEdgeMatchChannel* BuildEdgeMatchChannel();
    MeshDualVerticesChannel* BuildDualVerticesChannel();
    MeshVertexFaceChannel* VertexFaceChannel() const { return mVertexFace.get(); }
    // Frees the vertex-face channel once the edge match, its only reader, is
    // built; asking for it again builds it again.
    void ReleaseVertexFaceChannel();
    MeshEdgeMatchChannel* EdgeMatchChannel() const { return mEdgeMatch.get(); }
    MeshDualVerticesChannel* DualVerticesChannel() const { return mDual.get(); }

    int TriangleCount() const { return static_cast<int>(mValid.size()); }
    int VertexCount() const { return mVertexCount; }
    // The triangle list the analysis reads (the source's own buffer for a
    // triangle list, a converted one otherwise).
    AIndexBuffer* IndexBuffer() const { return mTriangles.Get(); }
    AVertexBuffer* VertexBuffer() const { return mVertices.Get(); }
    // The buffers given to Initialize.
    AIndexBuffer* SourceIndexBuffer() const { return mSourceIndices.Get(); }
    // True while this analysis describes exactly these buffers, unchanged.
    bool RefersTo(const AVertexBuffer* vertices, const AIndexBuffer* indices) const;

    // The welding: vertex table and binding.
    const MeshSupplement& Supplement() const { return mSupplement; }

    uint32_t Corner(int corner) const { return mCornerData[size_t(corner)]; }
    const uint32_t* Corners() const { return mCornerData; }
    // The welded vertex at every corner, -1 throughout an unusable triangle.
    const int* WeldedCorners() const { return mWeldedCorners.data(); }
    bool IsValidFace(int face) const { return mValid[size_t(face)] != 0; }
    // One byte a triangle, not 0 for a usable one.
    const uint8_t* ValidFaces() const { return mValid.data(); }
    // The welded representative of a vertex-buffer vertex (-1 when it takes no part).
    int Welded(uint32_t v) const { return mSupplement.Binding().Representative(int(v)); }
    const float* Position(uint32_t v) const { return mPositions + size_t(v) * size_t(mStride); }

private:
    bool ReadTriangles(AIndexBuffer* indices, Objects::EPrimitiveType type);

    Objects::AutoPtr<AVertexBuffer> mVertices;
    Objects::AutoPtr<AIndexBuffer> mSourceIndices;
    Objects::AutoPtr<AIndexBuffer> mTriangles;
    uint64_t mVertexRevision = 0, mIndexRevision = 0;
    int mVertexCount = 0;
    const float* mPositions = nullptr; // the position stream, read in place
    int mStride = 0;                   // floats per vertex of that stream
    std::vector<uint32_t> mCorners;    // the list widened or converted, when the source is not one of 32 bits
    const uint32_t* mCornerData = nullptr; // 3 per triangle: the source's own indices or mCorners
    std::vector<int> mWeldedCorners;
    std::vector<uint8_t> mValid;
    bool mBound = false;
    MeshSupplement mSupplement;
    std::unique_ptr<MeshVertexFaceChannel> mVertexFace;
    std::unique_ptr<MeshEdgeMatchChannel> mEdgeMatch;
    std::unique_ptr<MeshDualVerticesChannel> mDual;
};
} // namespace Vyx::Devices
