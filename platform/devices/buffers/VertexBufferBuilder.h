#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/spatial/IVertexBufferBuilder.h"

namespace Vyx::Objects
{
class ADevMatrix;
}

namespace Vyx::Devices
{
class AVertexFormat;
class AVertexBuffer;
class AVirtualDevice;

// Collects vertices of one vertex format (one array per stream) and makes vertex
// buffers from them. Its operations are virtual so that counting builders can
// derive from it.
class VYX_DEVICES_API VertexBufferBuilder : public IVertexBufferBuilder
{
public:
    VertexBufferBuilder();
    explicit VertexBufferBuilder(AVertexFormat* format);
    VertexBufferBuilder(int capacity, AVertexFormat* format);
    VertexBufferBuilder(const VertexBufferBuilder&) = delete;
    VertexBufferBuilder& operator=(const VertexBufferBuilder&) = delete;
    ~VertexBufferBuilder() override;

    // Changing the format clears the vertices.
    virtual void SetVertexFormat(AVertexFormat* format);
    virtual AVertexFormat* VertexFormat() const { return mFormat; }

    void Clear() override;
    int VertexCount() const override { return mCount; }
    bool SetVertexCount(int count) override;
    int VertexCapacity() const override { return mCapacity; }
    bool SetVertexCapacity(int capacity) override;

    int AddPosition(float x, float y, float z) override;
    int AddPosition(double x, double y, double z) override;
    int AddPositions(int count, const float* xyz) override;
    int AddPositions(int count, const double* xyz) override;

    bool SetPosition(int vertex, float x, float y, float z) override;
    bool SetNormal(int vertex, float x, float y, float z) override;
    bool SetTexCoord2D(int vertex, float u, float v) override;
    bool SetColor(int vertex, uint32_t argb) override;
    virtual bool SetColor4(int vertex, float r, float g, float b, float a);
    virtual bool SetTexCoord(int vertex, int set, float u, float v);
    // Writes `count` floats into the field of (usage, usage index) of a vertex.
    virtual bool SetField(int vertex, int usage, int usageIndex, const float* values, int count);

    // Adds one vertex whose stream-0 data (one stride of floats) is copied; other
    // streams are zeroed. Returns its index, or -1.
    virtual int AddVertex(const float* data);
    // Adds n vertices, stream after stream (n strides of each). Returns the first index, or -1.
    virtual int AddVertices(int n, const float* data);

    // The vertex that the per-vertex setters without an index address.
    virtual void CurrentVertex(int vertex) { mCurrent = vertex; }
    virtual int CurrentVertex() const { return mCurrent; }
    // Channels of the current vertex (zeros when the format has no such channel).
    virtual vec3<float> Position() const;
    virtual vec3<float> Normal() const;
    virtual vec2<float> TexCoord2D() const;
    // Sets the draw-order channel of the current vertex (the last added one unless
    // CurrentVertex chose another); false when the format has no such channel.
    virtual bool DrawOrderZ(float z);

    // Stride of a stream in floats, and its data.
    virtual int Stride(int stream = 0) const;
    virtual float* Stream(int stream);
    virtual const float* Stream(int stream) const;
    int StreamCount() const { return static_cast<int>(mStreams.size()); }

    // Appends the vertices of a buffer of the same format, positions (and normals)
    // transformed by the matrix when one is given. Returns the first new index, or -1.
    virtual int AppendVertexBuffer(AVertexBuffer* buffer, const Vyx::Objects::ADevMatrix* matrix = nullptr);
    virtual int AppendVertexBufferBuilder(const VertexBufferBuilder& other);
    // Inserts the vertices of a builder of the same format before vertex `at`
    // (0 to VertexCount()); the later vertices move up. Returns `at`, or -1
    // (nothing changed) for another format, a position outside the builder or
    // want of memory.
    virtual int InsertVertexBufferBuilder(const VertexBufferBuilder& other, int at);

    // A vertex buffer holding the vertices (the builder keeps them); null when empty
    // or out of memory.
    virtual AVertexBuffer* ToVertexBuffer(AVirtualDevice* device = nullptr, int usage = 0, int access = 3,
                                          int state = 2, bool keepData = true);

private:
    bool Grow(int needed);
    template <class T> void WritePositions(int first, int count, const T* xyz);
    float* FieldPointer(int vertex, int usage, int usageIndex, int& size);
    // A vertex's three-value field of the usage (index 0) and the floats
    // from one vertex's field to the next; null when there is none.
    float* FieldRun(int vertex, int usage, size_t& step);
    vec4<float> Read(int usage, int usageIndex) const;

    AVertexFormat* mFormat = nullptr;
    std::vector<std::vector<float>> mStreams;
    int mCount = 0;
    int mCapacity = 0;
    int mCurrent = -1;
};

} // namespace Vyx::Devices
