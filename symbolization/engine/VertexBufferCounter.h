/*
 * Stands in for a real vertex builder where just the number of vertices matters. The adding
 * methods advance one running count and return the index of the first vertex added, while the
 * setters accept their values and drop them. Nothing written can be read back: position, normal
 * and texture coordinate come back as zeros.
 */
#pragma once

#include <climits>

#include "platform/devices/buffers/VertexBufferBuilder.h"

namespace Vyx::Graphics
{
// A vertex builder that only counts: the engine's first widening pass sizes
// the buffers with it. Its capacity is INT_MAX, by which the emitters know
// they need not compute positions.
class VertexBufferCounter : public Devices::VertexBufferBuilder
{
public:
    void Clear() override { mCount = 0, mCurrent = 0; }
    int VertexCount() const override { return mCount; }
    bool SetVertexCount(int count) override { return mCount = count, true; }
    int VertexCapacity() const override { return INT_MAX; }
    bool SetVertexCapacity(int) override { return true; }
    void CurrentVertex(int vertex) override { mCurrent = vertex; }
    // After Clear the stored index is 0, which would pass for a real vertex, so an empty counter
    // answers -1 instead.
    int CurrentVertex() const override { return mCount == 0 ? -1 : mCurrent; }
    int AddPosition(float, float, float) override { return mCurrent = mCount++; }
    int AddPosition(double, double, double) override { return mCurrent = mCount++; }
    int AddPositions(int count, const float*) override { return Added(count); }
    int AddPositions(int count, const double*) override { return Added(count); }
    int AddVertex(const float*) override { return mCurrent = mCount++; }
    int AddVertices(int count, const float*) override { return Added(count); }
    bool SetPosition(int, float, float, float) override { return true; }
    bool SetNormal(int, float, float, float) override { return true; }
    bool SetTexCoord2D(int, float, float) override { return true; }
    bool SetColor(int, uint32_t) override { return true; }
    bool SetColor4(int, float, float, float, float) override { return true; }
    bool SetTexCoord(int, int, float, float) override { return true; }
    bool SetField(int, int, int, const float*, int) override { return true; }
    vec3<float> Position() const override { return {0.0f, 0.0f, 0.0f}; }
    vec3<float> Normal() const override { return {0.0f, 0.0f, 0.0f}; }
    vec2<float> TexCoord2D() const override { return {0.0f, 0.0f}; }

private:
    // Counts a block and makes its last vertex current, but returns the index of its first: with 5
    // vertices counted, a block of 3 returns 5, leaves the count at 8 and the current vertex at 7.
    int Added(int count)
    {
        const int first = mCount;
        mCount += count;
        mCurrent = mCount - 1;
        return first;
    }

    int mCount = 0;
    int mCurrent = 0;
};
} // namespace Vyx::Graphics
