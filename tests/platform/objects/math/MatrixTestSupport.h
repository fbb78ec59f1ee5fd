#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>

#include "platform/objects/math/ADevMatrix.h"

// Matrices written row by row, and their comparison within a tolerance.
namespace
{
using Vyx::Objects::ADevMatrix;

inline ADevMatrix Rows(std::initializer_list<float> v)
{
    return ADevMatrix(std::data(v));
}
inline void ExpectNear(const ADevMatrix& a, const ADevMatrix& b, float tol = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tol) << r << "," << c;
}
} // namespace
