#pragma once

namespace Vyx::Symbols
{
// An affine map of three rows of four doubles: (x, y, z) goes to
// (m0 x + m1 y + m2 z + m3, m4 x + m5 y + m6 z + m7, m8 x + m9 y + m10 z + m11).
struct SE_Matrix
{
    double m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

    void Transform(double x, double y, double z, double& ox, double& oy, double& oz) const
    {
        ox = m[0] * x + m[1] * y + m[2] * z + m[3];
        oy = m[4] * x + m[5] * y + m[6] * z + m[7];
        oz = m[8] * x + m[9] * y + m[10] * z + m[11];
    }
    static SE_Matrix Scale(double sx, double sy)
    {
        SE_Matrix s;
        s.m[0] = sx;
        s.m[5] = sy;
        return s;
    }
};
} // namespace Vyx::Symbols
