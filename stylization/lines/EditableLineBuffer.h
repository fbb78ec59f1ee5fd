#pragma once

#include <vector>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/ClassIdentity.h"
#include "platform/objects/model/IClone.h"
#include "stylization/lines/ChannelDesc.h"
#include "stylization/lines/PolylineDesc.h"

namespace Vyx::Symbols
{
class LineBuffer;
}
namespace Vyx::Devices
{
class AVertexFormat;
class AVirtualDevice;
class IRenderGeom;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class LineConnectivity;
class LineSegmentIterator;

// Polylines over one vertex array whose data is kept per vertex field in
// channels (structure of arrays), with one W value per vertex and, per
// polyline, optional segment descriptors naming the source geometry.
//
// Every channel holds VertexCount() elements and the W channel as many
// values; polylines cover contiguous, disjoint vertex ranges in order. A
// vertex is appended to every channel or to none.
class VYX_GRAPHICS_API EditableLineBuffer : public Objects::ARefCounted, public Objects::IClone
{
public:
    explicit EditableLineBuffer(Devices::AVertexFormat* format = nullptr);
    EditableLineBuffer(const EditableLineBuffer& other);
    // A buffer of the lines of a line-list or line-strip mesh (a LOD mesh
    // gives its best mesh), following the connectivity when one is given.
    EditableLineBuffer(Devices::IRenderGeom& geometry, LineConnectivity* connectivity);
    EditableLineBuffer& operator=(const EditableLineBuffer&) = delete;
    ~EditableLineBuffer() override;

    VYX_CLASS_IDENTITY(EditableLineBuffer, u"Vyx.Graphics.EditableLineBuffer", ARefCounted)
    VYX_CLONE_COPY(EditableLineBuffer)

    // Channels. A channel is refused (false, it stays the caller's) when
    // null, when its element count differs from the vertex count of a buffer
    // that has channels, or when its usage is there already.
    bool AddVertexChannel(ChannelDesc* channel);
    bool RemoveVertexChannel(int usage);
    ChannelDesc& VertexChannel(int index) { return *mChannels[static_cast<size_t>(index)]; }
    const ChannelDesc& VertexChannel(int index) const { return *mChannels[static_cast<size_t>(index)]; }
    // The channel of a usage; null when absent.
    ChannelDesc* VertexChannelOfUsage(int usage);
    int ChannelCount() const { return static_cast<int>(mChannels.size()); }
    Devices::AVertexFormat& GetVertexFormat() const { return *mFormat; }
    // Bytes of one vertex in the buffer's layout.
    int VertexBytes() const;

    // Building. Vertices are in the buffer's layout; a vertex size below
    // VertexBytes() adds nothing.
    void MoveTo(const void* vertex, int vertexBytes, const float* w);
    void LineTo(const void* vertex, int vertexBytes, const float* w);
    void LineTo(const void* vertex, int vertexBytes, const float* w, unsigned first, unsigned second,
                unsigned segment);
    void Close();
    void Close(unsigned first, unsigned second, unsigned segment);
    // Appends `count` consecutive vertices as one polyline (W values 1.0);
    // nothing for null vertices or fewer than two.
    void AddPolyline(const void* vertices, int count, bool closed);
    void AddPolyline(const void* vertices, int count, bool closed, const Objects::SegmentIndexDescList& indices);
    void AddLineSegment(const void* vertices);
    void AddLineSegment(const void* vertices, const Objects::SegmentIndexDesc& index);
    // Back to no channels, no vertices, no polylines (the screen-space flag stays).
    void Reset();

    // Reading.
    int VertexCount() const { return mVertexCount; }
    Objects::_ArrayList<float>& WChannel() { return mW; }
    const Objects::_ArrayList<float>& WChannel() const { return mW; }
    std::vector<PolylineDesc>& Polylines() { return mPolylines; }
    const std::vector<PolylineDesc>& Polylines() const { return mPolylines; }
    int GetLineSegmentCount() const;
    void GetVertex(int index, void* out, unsigned outBytes, int vertexBytes, float* w) const;
    void Interpolate(int i0, int i1, float t, void* out, int outBytes, float* w) const;
    LineSegmentIterator GetLineSegmentIterator() const;
    bool PositionInScreenSpace() const { return mScreenSpace; }
    void PositionInScreenSpace(bool on) { mScreenSpace = on; }

    // A line-list mesh of the buffer's segments (indexed: one vertex per
    // buffer vertex and index pairs), with the segments' descriptors as line
    // mappings; null without a device, a vertex or a polyline. The caller
    // holds the one reference.
    Devices::IRenderGeom* GenerateRenderGeom(Devices::AVirtualDevice* device, bool indexed);
    // The polylines as a stylization line buffer; null without positions.
    // The caller owns it.
    Symbols::LineBuffer* GenerateLineBuffer() const;
    // Inserts counts[s] evenly spaced vertices into segment s; `counts` holds
    // one entry per segment. False (unchanged) when memory is short or the
    // counts do not match the segments.
    bool RefineAllSegmentsUniformly(const std::vector<int>& counts);

private:
    // Appends one vertex to every channel and its W value, or nothing.
    bool AppendVertex(const char* vertex, float w);
    bool Reserve(int vertices);
    void RebuildFormat();
    void BuildFromMesh(Devices::IRenderGeom& geometry, LineConnectivity* connectivity);

    std::vector<ChannelDesc*> mChannels;
    Objects::_ArrayList<float> mW;
    Devices::AVertexFormat* mFormat = nullptr;
    std::vector<PolylineDesc> mPolylines;
    int mVertexCount = 0;
    bool mScreenSpace = false;
};

// A cursor over every segment of a buffer in segment order: polylines in
// order; within one (start, start+1) .. (end-1, end), then (end, start) when
// closed. It borrows the buffer and must be placed with MoveFirst.
class VYX_GRAPHICS_API LineSegmentIterator
{
public:
    explicit LineSegmentIterator(const EditableLineBuffer* buffer = nullptr) : mBuffer(buffer) {}

    void MoveFirst() { mPolyline = -1; }
    bool MoveNext();
    int GetPolylineIndex() const { return mPolyline; }
    bool Closed() const { return Current().closed; }
    bool AtPolylineStart() const { return mVertex == Current().start; }
    bool AtPolylineEnd() const;
    void GetLineSegment(int& i0, int& i1) const;
    void GetLineSegment(void* outA, unsigned bytesA, void* outB, unsigned bytesB, int vertexBytes, float* wA,
                        float* wB) const;
    bool HasSegmentMappingInfo() const { return Current().segmentIndices.Count() > 0; }
    const Objects::SegmentIndexDesc& GetSegmentIndexDesc() const;

private:
    const PolylineDesc& Current() const { return mBuffer->Polylines()[static_cast<size_t>(mPolyline)]; }

    const EditableLineBuffer* mBuffer;
    int mPolyline = -1;
    int mVertex = 0;
};
} // namespace Vyx::Graphics
