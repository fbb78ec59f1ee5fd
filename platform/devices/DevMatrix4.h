#pragma once

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{

// A 4 x 4 float matrix as the device uses it: rows of 4 floats, points as row
// vectors (p' = p M), so a world-view-projection is World x View x Projection
// and the translation lies in elements 12, 13, 14.
struct VYX_DEVICES_API DevMatrix4
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static DevMatrix4 Identity() { return DevMatrix4(); }
    static DevMatrix4 FromRows(const float* rows16);
    static DevMatrix4 Translation(float x, float y, float z);
    static DevMatrix4 Scaling(float x, float y, float z);

    float& operator()(int row, int col) { return m[row * 4 + col]; }
    float operator()(int row, int col) const { return m[row * 4 + col]; }

    // this x other (this applied first to row vectors).
    DevMatrix4 operator*(const DevMatrix4& other) const;
    // The inverse; false (and identity) when the matrix is singular.
    bool Inverse(DevMatrix4& out) const;
    bool IsIdentity() const;
    // Row vector (x, y, z, 1) times the matrix; out receives x, y, z, w.
    void TransformPoint(const float in[3], float out[4]) const;
    bool operator==(const DevMatrix4& other) const;
};

} // namespace Vyx::Devices
