/*
 * Builds, multiplies, inverts and compares 4 x 4 matrices. A new matrix starts as the identity, so
 * the builders set only the elements that differ. Results go to a separate matrix or working
 * array, except in TransformPoint, whose input and output must not overlap.
 */
#include "platform/devices/DevMatrix4.h"

#include <cmath>
#include <cstring>

namespace Vyx::Devices
{

DevMatrix4 DevMatrix4::FromRows(const float* rows16)
{
    DevMatrix4 r;
    std::memcpy(r.m, rows16, sizeof(r.m));
    return r;
}

DevMatrix4 DevMatrix4::Translation(float x, float y, float z)
{
    DevMatrix4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

DevMatrix4 DevMatrix4::Scaling(float x, float y, float z)
{
    DevMatrix4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

// Translation(1, 2, 3) * Scaling(2, 2, 2) has 2, 4, 6 in elements 12 to 14: the move is scaled
// too.
DevMatrix4 DevMatrix4::operator*(const DevMatrix4& o) const
{
    DevMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i * 4 + j] = ((m[i * 4 + 0] * o.m[0 * 4 + j] + m[i * 4 + 1] * o.m[1 * 4 + j]) +
                              m[i * 4 + 2] * o.m[2 * 4 + j]) +
                             m[i * 4 + 3] * o.m[3 * 4 + j];
    return r;
}

bool DevMatrix4::Inverse(DevMatrix4& out) const
{
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    // The left half starts as this matrix and the right half as the identity; once the left is
    // reduced to the identity, the right holds the inverse.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            a[i][j] = m[i * 4 + j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c)
    {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-30)
        {
            out = DevMatrix4();
            return false;
        }
        if (pivot != c)
            for (int j = 0; j < 8; ++j)
                std::swap(a[c][j], a[pivot][j]);
        const double inv = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j)
            a[c][j] *= inv;
        for (int r = 0; r < 4; ++r)
        {
            if (r == c || a[r][c] == 0.0)
                continue;
            // Kept in a variable because the loop turns a[r][c] into 0 while later columns still
            // need the factor.
            const double f = a[r][c];
            for (int j = 0; j < 8; ++j)
                a[r][j] -= f * a[c][j];
        }
    }
    // Written only after all reading is done, so out may be this matrix itself.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i * 4 + j] = static_cast<float>(a[i][j + 4]);
    return true;
}

bool DevMatrix4::IsIdentity() const
{
    return *this == DevMatrix4();
}

void DevMatrix4::TransformPoint(const float in[3], float out[4]) const
{
    // There is no division by w.
    for (int j = 0; j < 4; ++j)
        out[j] = ((in[0] * m[0 * 4 + j] + in[1] * m[1 * 4 + j]) + in[2] * m[2 * 4 + j]) + m[3 * 4 + j];
}

bool DevMatrix4::operator==(const DevMatrix4& o) const
{
    // Exact comparison without tolerance: 0 equals -0, and a NaN makes a matrix unequal even to
    // itself.
    for (int i = 0; i < 16; ++i)
        if (m[i] != o.m[i])
            return false;
    return true;
}

} // namespace Vyx::Devices
