#include "platform/devices/buffers/VertexBufferBuilder.h"

#include <cstring>

#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/math/ADevMatrix.h"

namespace Vyx::Devices
{

VertexBufferBuilder::VertexBufferBuilder() = default;

VertexBufferBuilder::VertexBufferBuilder(AVertexFormat* format)
{
    SetVertexFormat(format);
}

VertexBufferBuilder::VertexBufferBuilder(int capacity, AVertexFormat* format)
{
    SetVertexFormat(format);
    SetVertexCapacity(capacity);
}

VertexBufferBuilder::~VertexBufferBuilder()
{
    if (mFormat)
        mFormat->ReleaseRef();
}

void VertexBufferBuilder::SetVertexFormat(AVertexFormat* format)
{
    if (format)
        format->AddRef();
    if (mFormat)
        mFormat->ReleaseRef();
    mFormat = format;
    mStreams.clear();
    mStreams.resize(format ? static_cast<size_t>(format->StreamCount()) : 0);
    mCount = 0;
    mCapacity = 0;
    mCurrent = -1;
}

void VertexBufferBuilder::Clear()
{
    for (auto& s : mStreams)
        s.clear();
    mCount = 0;
    mCurrent = -1;
}

bool VertexBufferBuilder::Grow(int needed)
{
    if (needed < 0)
        return false;
    try
    {
        for (size_t s = 0; s < mStreams.size(); ++s)
            mStreams[s].resize(static_cast<size_t>(needed) * static_cast<size_t>(Stride(static_cast<int>(s))),
                               0.0f);
    }
    catch (...)
    {
        // Out of memory: the streams go back to the vertices already held and the caller hears false.
        for (size_t s = 0; s < mStreams.size(); ++s)
            mStreams[s].resize(static_cast<size_t>(mCount) *
                               static_cast<size_t>(Stride(static_cast<int>(s))));
        return false;
    }
    if (needed > mCapacity)
        mCapacity = needed;
    return true;
}

bool VertexBufferBuilder::SetVertexCount(int count)
{
    if (!mFormat || count < 0 || !Grow(count))
        return false;
    mCount = count;
    if (mCurrent >= mCount)
        mCurrent = mCount - 1;
    return true;
}

bool VertexBufferBuilder::SetVertexCapacity(int capacity)
{
    if (capacity < 0)
        return false;
    mCapacity = capacity;
    // A counting builder announces a huge capacity; storage grows only with the vertices.
    if (capacity < 0x1000000 && mFormat)
    {
        try
        {
            for (size_t s = 0; s < mStreams.size(); ++s)
                mStreams[s].reserve(static_cast<size_t>(capacity) *
                                    static_cast<size_t>(Stride(static_cast<int>(s))));
        }
        catch (...)
        {
            // Out of memory: the capacity is only a hint; the caller hears false and storage grows with the
            // vertices.
            return false;
        }
    }
    return true;
}

int VertexBufferBuilder::Stride(int stream) const
{
    return mFormat ? mFormat->Stride(stream) : 0;
}

float* VertexBufferBuilder::Stream(int stream)
{
    if (stream < 0 || stream >= StreamCount())
        return nullptr;
    return mStreams[static_cast<size_t>(stream)].data();
}

const float* VertexBufferBuilder::Stream(int stream) const
{
    if (stream < 0 || stream >= StreamCount())
        return nullptr;
    return mStreams[static_cast<size_t>(stream)].data();
}

float* VertexBufferBuilder::FieldRun(int vertex, int usage, size_t& step)
{
    // The field is looked up once for its place and its stream's stride.
    if (!mFormat || vertex < 0 || vertex >= mCount)
        return nullptr;
    const int i = mFormat->IndexOf(usage, 0);
    if (i < 0)
        return nullptr;
    const VertexField& f = mFormat->Field(i);
    if (f.SizeInWords() < 3)
        return nullptr;
    step = static_cast<size_t>(Stride(f.stream));
    return mStreams[static_cast<size_t>(f.stream)].data() + static_cast<size_t>(vertex) * step + f.offset;
}

float* VertexBufferBuilder::FieldPointer(int vertex, int usage, int usageIndex, int& size)
{
    if (!mFormat || vertex < 0 || vertex >= mCount)
        return nullptr;
    const int i = mFormat->IndexOf(usage, usageIndex);
    if (i < 0)
        return nullptr;
    const VertexField& f = mFormat->Field(i);
    size = f.SizeInWords();
    return mStreams[static_cast<size_t>(f.stream)].data() + static_cast<size_t>(vertex) * Stride(f.stream) +
           f.offset;
}

vec4<float> VertexBufferBuilder::Read(int usage, int usageIndex) const
{
    vec4<float> out{0.0f, 0.0f, 0.0f, 0.0f};
    int size = 0;
    const float* p = const_cast<VertexBufferBuilder*>(this)->FieldPointer(mCurrent, usage, usageIndex, size);
    if (p)
        std::memcpy(&out, p, sizeof(float) * static_cast<size_t>(size < 4 ? size : 4));
    return out;
}

vec3<float> VertexBufferBuilder::Position() const
{
    const vec4<float> v = Read(eUsagePosition, 0);
    return {v.x, v.y, v.z};
}

vec3<float> VertexBufferBuilder::Normal() const
{
    const vec4<float> v = Read(eUsageNormal, 0);
    return {v.x, v.y, v.z};
}

vec2<float> VertexBufferBuilder::TexCoord2D() const
{
    const vec4<float> v = Read(eUsageTexCoord, 0);
    return {v.x, v.y};
}

bool VertexBufferBuilder::SetField(int vertex, int usage, int usageIndex, const float* values, int count)
{
    int size = 0;
    float* p = FieldPointer(vertex, usage, usageIndex, size);
    if (!p)
        return false;
    std::memcpy(p, values, sizeof(float) * static_cast<size_t>(count < size ? count : size));
    return true;
}

int VertexBufferBuilder::AddPosition(float x, float y, float z)
{
    if (!mFormat || !Grow(mCount + 1))
        return -1;
    const int v = mCount++;
    mCurrent = v;
    SetPosition(v, x, y, z);
    return v;
}

int VertexBufferBuilder::AddPosition(double x, double y, double z)
{
    return AddPosition(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

int VertexBufferBuilder::AddPositions(int count, const float* xyz)
{
    if (!mFormat || count < 0 || !xyz || !Grow(mCount + count))
        return -1;
    const int first = mCount;
    mCount += count;
    WritePositions(first, count, xyz);
    mCurrent = mCount - 1;
    return first;
}

int VertexBufferBuilder::AddPositions(int count, const double* xyz)
{
    if (!mFormat || count < 0 || !xyz || !Grow(mCount + count))
        return -1;
    const int first = mCount;
    mCount += count;
    WritePositions(first, count, xyz);
    mCurrent = mCount - 1;
    return first;
}

// The position field is found once for all the vertices written.
template <class T> void VertexBufferBuilder::WritePositions(int first, int count, const T* xyz)
{
    int size = 0;
    float* p = count > 0 ? FieldPointer(first, eUsagePosition, 0, size) : nullptr;
    if (!p)
        return;
    const int stride = Stride(mFormat->Field(mFormat->PositionElement()).stream);
    const int n = size < 3 ? size : 3;
    for (int i = 0; i < count; ++i, p += stride)
        for (int k = 0; k < n; ++k)
            p[k] = static_cast<float>(xyz[3 * i + k]);
}

bool VertexBufferBuilder::SetPosition(int vertex, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    return SetField(vertex, eUsagePosition, 0, v, 3);
}

bool VertexBufferBuilder::SetNormal(int vertex, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    return SetField(vertex, eUsageNormal, 0, v, 3);
}

bool VertexBufferBuilder::SetTexCoord2D(int vertex, float u, float v)
{
    return SetTexCoord(vertex, 0, u, v);
}

bool VertexBufferBuilder::SetTexCoord(int vertex, int set, float u, float v)
{
    const float t[2] = {u, v};
    return SetField(vertex, eUsageTexCoord, set, t, 2);
}

bool VertexBufferBuilder::SetColor(int vertex, uint32_t argb)
{
    int size = 0;
    float* p = FieldPointer(vertex, eUsageColor, 0, size);
    if (!p)
        return false;
    const int i = mFormat->IndexOf(eUsageColor, 0);
    if (mFormat->Field(i).type == eFieldUByte4Norm)
    {
        std::memcpy(p, &argb, 4);
        return true;
    }
    const float c[4] = {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                        ((argb >> 24) & 0xFF) / 255.0f};
    std::memcpy(p, c, sizeof(float) * static_cast<size_t>(size < 4 ? size : 4));
    return true;
}

bool VertexBufferBuilder::SetColor4(int vertex, float r, float g, float b, float a)
{
    if (!mFormat)
        return false;
    const int i = mFormat->IndexOf(eUsageColor, 0);
    if (i >= 0 && mFormat->Field(i).type == eFieldUByte4Norm)
    {
        auto byte = [](float f)
        {
            f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
            return static_cast<uint32_t>(f * 255.0f + 0.5f);
        };
        return SetColor(vertex, (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b));
    }
    const float c[4] = {r, g, b, a};
    return SetField(vertex, eUsageColor, 0, c, 4);
}

int VertexBufferBuilder::AddVertex(const float* data)
{
    return AddVertices(1, data);
}

int VertexBufferBuilder::AddVertices(int n, const float* data)
{
    if (!mFormat || n < 0)
        return -1;
    bool appendable = data != nullptr;
    for (size_t s = 0; s < mStreams.size() && appendable; ++s)
        appendable = mStreams[s].size() ==
                     static_cast<size_t>(mCount) * static_cast<size_t>(Stride(static_cast<int>(s)));
    if (appendable)
    {
        // Given vertices are copied in once, without clearing the room first.
        try
        {
            const float* from = data;
            for (size_t s = 0; s < mStreams.size(); ++s)
            {
                const size_t floats = static_cast<size_t>(Stride(static_cast<int>(s))) * static_cast<size_t>(n);
                mStreams[s].insert(mStreams[s].end(), from, from + floats);
                from += floats;
            }
        }
        catch (...)
        {
            // Out of memory: the streams go back to the vertices already held and the caller hears -1.
            for (size_t s = 0; s < mStreams.size(); ++s)
                mStreams[s].resize(static_cast<size_t>(mCount) *
                                   static_cast<size_t>(Stride(static_cast<int>(s))));
            return -1;
        }
        if (mCount + n > mCapacity)
            mCapacity = mCount + n;
        const int first = mCount;
        mCount += n;
        mCurrent = mCount - 1;
        return first;
    }
    if (!Grow(mCount + n))
        return -1;
    const int first = mCount;
    mCount += n;
    if (data)
    {
        for (size_t s = 0; s < mStreams.size(); ++s)
        {
            const size_t stride = static_cast<size_t>(Stride(static_cast<int>(s)));
            std::memcpy(mStreams[s].data() + static_cast<size_t>(first) * stride, data,
                        sizeof(float) * stride * static_cast<size_t>(n));
            data += stride * static_cast<size_t>(n);
        }
    }
    mCurrent = mCount - 1;
    return first;
}

bool VertexBufferBuilder::DrawOrderZ(float z)
{
    return SetField(mCurrent, eUsageDrawOrder, 0, &z, 1);
}

namespace
{
// Four floats in one register: a transformed vertex's sums for all its
// coordinates go through the same operations, in the same order, as one
// coordinate's sums alone (each lane is computed on its own, contraction off).
typedef float Lanes __attribute__((vector_size(16)));

// Transforms `n` points `step` floats apart as ADevMatrix::TransformPoint does.
void TransformPositions(float* p, int n, size_t step, const Vyx::Objects::ADevMatrix& matrix)
{
    Lanes row[4];
    for (int r = 0; r < 4; ++r)
        row[r] = Lanes{matrix(r, 0), matrix(r, 1), matrix(r, 2), matrix(r, 3)};
    for (int v = 0; v < n; ++v, p += step)
    {
        const Lanes t = ((p[0] * row[0] + p[1] * row[1]) + p[2] * row[2]) + row[3];
        const float d = t[3] != 0.0f ? t[3] : 1.0f;
        const Lanes q = t / d;
        p[0] = q[0];
        p[1] = q[1];
        p[2] = q[2];
    }
}

// Transforms `n` normals `step` floats apart by the inverse's transpose.
void TransformNormals(float* p, int n, size_t step, const Vyx::Objects::ADevMatrix& inverse)
{
    Lanes column[3];
    for (int c = 0; c < 3; ++c)
        column[c] = Lanes{inverse(0, c), inverse(1, c), inverse(2, c), 0.0f};
    for (int v = 0; v < n; ++v, p += step)
    {
        const Lanes q = (p[0] * column[0] + p[1] * column[1]) + p[2] * column[2];
        p[0] = q[0];
        p[1] = q[1];
        p[2] = q[2];
    }
}
} // namespace

int VertexBufferBuilder::AppendVertexBuffer(AVertexBuffer* buffer, const Vyx::Objects::ADevMatrix* matrix)
{
    AVertexFormat* format = buffer ? buffer->VertexFormat() : nullptr;
    if (!format || !mFormat || (format != mFormat && !format->ValueEquals(*mFormat)))
        return -1;
    const int n = buffer->VertexCount();
    const int first = mCount;
    // Streams that hold exactly the vertices take the new ones at their end,
    // growing by doubling, without clearing the room first.
    bool exact = true;
    for (size_t s = 0; s < mStreams.size() && exact; ++s)
        exact = mStreams[s].size() == static_cast<size_t>(mCount) * static_cast<size_t>(Stride(static_cast<int>(s)));
    if (exact)
    {
        try
        {
            for (int s = 0; s < StreamCount(); ++s)
            {
                const size_t floats = static_cast<size_t>(Stride(s)) * static_cast<size_t>(n);
                const float* from = floats ? reinterpret_cast<const float*>(buffer->StreamData(s)) : nullptr;
                std::vector<float>& to = mStreams[static_cast<size_t>(s)];
                if (from)
                    to.insert(to.end(), from, from + floats);
                else
                    to.resize(to.size() + floats, 0.0f);
            }
        }
        catch (...)
        {
            // Out of memory: the streams go back to the vertices already held and the caller hears -1.
            for (size_t s = 0; s < mStreams.size(); ++s)
                mStreams[s].resize(static_cast<size_t>(mCount) * static_cast<size_t>(Stride(static_cast<int>(s))));
            return -1;
        }
        if (mCount + n > mCapacity)
            mCapacity = mCount + n;
        mCount += n;
    }
    else
    {
        if (!Grow(mCount + n))
            return -1;
        mCount += n;
        for (int s = 0; s < StreamCount(); ++s)
        {
            const size_t bytes = buffer->StreamSize(s);
            if (bytes)
                std::memcpy(mStreams[static_cast<size_t>(s)].data() + static_cast<size_t>(first) * Stride(s),
                            buffer->StreamData(s), bytes);
        }
    }
    if (matrix && n > 0)
    {
        // Each field is found once; its vertices are a stride apart.
        size_t step = 0;
        if (float* position = FieldRun(first, eUsagePosition, step))
            TransformPositions(position, n, step, *matrix);
        // Normals go through the inverse transpose (computed only when the
        // vertices have normals).
        if (float* normal = FieldRun(first, eUsageNormal, step))
            TransformNormals(normal, n, step, Vyx::Objects::ADevMatrix::Invert(*matrix));
    }
    mCurrent = mCount - 1;
    return first;
}

int VertexBufferBuilder::AppendVertexBufferBuilder(const VertexBufferBuilder& other)
{
    if (!mFormat || !other.mFormat || !other.mFormat->ValueEquals(*mFormat))
        return -1;
    const int n = other.mCount;
    if (!Grow(mCount + n))
        return -1;
    const int first = mCount;
    mCount += n;
    for (int s = 0; s < StreamCount(); ++s)
    {
        const size_t stride = static_cast<size_t>(Stride(s));
        if (n)
            std::memcpy(mStreams[static_cast<size_t>(s)].data() + static_cast<size_t>(first) * stride,
                        other.mStreams[static_cast<size_t>(s)].data(),
                        sizeof(float) * stride * static_cast<size_t>(n));
    }
    mCurrent = mCount - 1;
    return first;
}

int VertexBufferBuilder::InsertVertexBufferBuilder(const VertexBufferBuilder& other, int at)
{
    if (!mFormat || !other.mFormat || !other.mFormat->ValueEquals(*mFormat) || at < 0 || at > mCount)
        return -1;
    const int n = other.mCount;
    const int old = mCount;
    if (!Grow(mCount + n))
        return -1;
    mCount += n;
    for (int s = 0; s < StreamCount(); ++s)
    {
        const size_t stride = static_cast<size_t>(Stride(s));
        float* data = mStreams[static_cast<size_t>(s)].data();
        if (n == 0)
            continue;
        std::memmove(data + static_cast<size_t>(at + n) * stride, data + static_cast<size_t>(at) * stride,
                     sizeof(float) * stride * static_cast<size_t>(old - at));
        std::memcpy(data + static_cast<size_t>(at) * stride, other.mStreams[static_cast<size_t>(s)].data(),
                    sizeof(float) * stride * static_cast<size_t>(n));
    }
    mCurrent = mCount - 1;
    return at;
}

AVertexBuffer* VertexBufferBuilder::ToVertexBuffer(AVirtualDevice* device, int usage, int access, int state,
                                                   bool)
{
    if (!mFormat || mCount <= 0)
        return nullptr;
    // One stream is handed over as it is; several are laid one after another.
    std::vector<float> all;
    const float* data = nullptr;
    if (StreamCount() == 1 && mStreams[0].size() >= static_cast<size_t>(mCount) * static_cast<size_t>(Stride(0)))
        data = mStreams[0].data();
    else
    {
        try
        {
            for (int s = 0; s < StreamCount(); ++s)
                all.insert(all.end(), mStreams[static_cast<size_t>(s)].begin(),
                           mStreams[static_cast<size_t>(s)].begin() + static_cast<long>(mCount) * Stride(s));
        }
        catch (...)
        {
            // Out of memory: no buffer is made and the caller hears null; the builder keeps its vertices.
            return nullptr;
        }
        data = all.data();
    }
    AVertexBuffer* vb = new AVertexBuffer(mFormat, mCount, data, usage, access, state, device);
    if (vb && !vb->IsValid())
    {
        delete vb;
        return nullptr;
    }
    return vb;
}

} // namespace Vyx::Devices
