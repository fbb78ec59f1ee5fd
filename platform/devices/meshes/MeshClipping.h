#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{
// Clips a triangle or line mesh to a region made of convex plane sets: what
// lies inside any one set (every plane's value a·x + b·y + c·z + d >= 0) is
// kept, the rest cut away. The sets count as one region (their union): a
// primitive that several sets cover is kept once. New vertices interpolate
// every field of the two vertices they lie between.
//
// Initialize, then ClipGeometry once per plane set, then Finish. Finish is
// false when nothing of the mesh remains. When every primitive lay wholly
// inside the region the mesh is unchanged and VertexOutput is null; otherwise
// VertexOutput and IndexOutput hold the clipped mesh, a list of OutputType.
// One clipper is used by one thread at a time.
class VYX_DEVICES_API MeshClipping
{
public:
    MeshClipping();
    ~MeshClipping();
    MeshClipping(const MeshClipping&) = delete;
    MeshClipping& operator=(const MeshClipping&) = delete;

    // The mesh to clip: a vertex buffer with a float position, an optional
    // index buffer and a primitive type (triangle or line list or strip).
    // False for anything else; Finish is then false too.
    bool Initialize(AVertexBuffer* vertices, AIndexBuffer* indices, int primitiveType);
    // Adds one convex plane set to the region. False for a null set with a count.
    bool ClipGeometry(int count, const Vyx::Objects::XPlane<float>* planes);
    // Clips. False when nothing remains (or the mesh was not usable).
    bool Finish();

    AVertexBuffer* VertexOutput() const { return mVertexOutput.Get(); }
    AIndexBuffer* IndexOutput() const { return mIndexOutput.Get(); }
    // The primitive type of the output: a triangle list or a line list.
    int OutputType() const { return mOutputType; }

private:
    using Record = std::vector<float>;
    bool FinishClipping();
    void ClipPrimitive(const uint32_t* corners, int cornerCount, bool& changed);
    void Emit(const std::vector<Record>& piece);
    Record ReadVertex(uint32_t vertex) const;
    Record Interpolate(const Record& a, const Record& b, float t) const;
    float Value(const vec4<float>& plane, const Record& record) const;

    Vyx::Objects::AutoPtr<AVertexBuffer> mVertices;
    Vyx::Objects::AutoPtr<AIndexBuffer> mIndices;
    int mType = 0;
    int mOutputType = 0;
    bool mUsable = false;
    std::vector<std::vector<vec4<float>>> mSets;
    // Where each stream's words start in a vertex record, and the position.
    std::vector<int> mStreamStart;
    int mRecordWords = 0;
    int mPositionWord = -1;
    // Output collected by Finish.
    std::vector<Record> mNewVertices;
    std::vector<uint32_t> mOutIndices;
    Vyx::Objects::AutoPtr<AVertexBuffer> mVertexOutput;
    Vyx::Objects::AutoPtr<AIndexBuffer> mIndexOutput;
};

} // namespace Vyx::Devices
