/*
 * Keeps nine floats row by row and does the arithmetic through At, which turns a row and a column
 * into one index.
 */
#pragma once

namespace Vyx::RichText::Plexa
{

// A 3 x 3 float matrix, row-major; new matrices are the identity.
class Matrix
{
public:
    Matrix() = default;
    virtual ~Matrix() = default;
    Matrix(const Matrix&) = default;
    Matrix& operator=(const Matrix&) = default;

    // Both arguments must be 0 to 2, since nothing checks them. At(1, 2) is m[5].
    float& At(int row, int column) { return m[row * 3 + column]; }
    float At(int row, int column) const { return m[row * 3 + column]; }
    bool IsIdentity() const
    {
        // The comparison is exact: a diagonal element that rounding left at 0.9999999 makes the
        // answer false.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (At(r, c) != (r == c ? 1.0f : 0.0f))
                    return false;
        return true;
    }
    // this × other.
    Matrix Multiply(const Matrix& o) const
    {
        Matrix out;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                float s = 0.0f;
                for (int k = 0; k < 3; ++k)
                    s += At(r, k) * o.At(k, c);
                out.At(r, c) = s;
            }
        return out;
    }

private:
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

} // namespace Vyx::RichText::Plexa
