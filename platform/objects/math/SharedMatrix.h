#pragma once

#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
// A reference-counted float 4 x 4 (row vectors, translation in row 4). New
// matrices are the identity. Users treat shared matrices as values that
// never change once handed out: to change one, copy it first.
// Identity() is one process-wide object that callers recognise by pointer.
class VYX_OBJECTS_API SharedMatrix : public ARefCounted, public IClone
{
public:
    SharedMatrix() = default;
    explicit SharedMatrix(const ADevMatrix& matrix) : mMatrix(matrix) {}
    SharedMatrix(const SharedMatrix& other) : ARefCounted(other), IClone(), mMatrix(other.mMatrix) {}
    SharedMatrix& operator=(const SharedMatrix& other)
    {
        mMatrix = other.mMatrix;
        return *this;
    }

    // The shared identity. It is never destroyed; references taken on it
    // are counted like any others.
    static SharedMatrix* Identity();

    static UString* InterfaceID();
    void* GetInterface(UString* id) override;
    UString* ClassName() override;
    int ReleaseRef() override;
    IClone* Clone() override;

    const ADevMatrix& Matrix() const { return mMatrix; }
    ADevMatrix& Matrix() { return mMatrix; }
    operator const ADevMatrix&() const { return mMatrix; }
    void Set(const ADevMatrix& matrix) { mMatrix = matrix; }

#define VYX_SHAREDMATRIX_ELEMENT(r, c)                                                                       \
    float M##r##c() const                                                                                    \
    {                                                                                                        \
        return mMatrix.M##r##c();                                                                            \
    }                                                                                                        \
    void M##r##c(float v)                                                                                    \
    {                                                                                                        \
        mMatrix.M##r##c(v);                                                                                  \
    }
    VYX_SHAREDMATRIX_ELEMENT(1, 1)
    VYX_SHAREDMATRIX_ELEMENT(1, 2)
    VYX_SHAREDMATRIX_ELEMENT(1, 3)
    VYX_SHAREDMATRIX_ELEMENT(1, 4)
    VYX_SHAREDMATRIX_ELEMENT(2, 1)
    VYX_SHAREDMATRIX_ELEMENT(2, 2)
    VYX_SHAREDMATRIX_ELEMENT(2, 3)
    VYX_SHAREDMATRIX_ELEMENT(2, 4)
    VYX_SHAREDMATRIX_ELEMENT(3, 1)
    VYX_SHAREDMATRIX_ELEMENT(3, 2)
    VYX_SHAREDMATRIX_ELEMENT(3, 3)
    VYX_SHAREDMATRIX_ELEMENT(3, 4)
    VYX_SHAREDMATRIX_ELEMENT(4, 1)
    VYX_SHAREDMATRIX_ELEMENT(4, 2)
    VYX_SHAREDMATRIX_ELEMENT(4, 3)
    VYX_SHAREDMATRIX_ELEMENT(4, 4)
#undef VYX_SHAREDMATRIX_ELEMENT

    // True when the elements are exactly the identity's (the shared identity
    // object always is).
    bool IsIdentity() const;
    // True when the matrix is a similarity: the rows of the upper 3 x 3 are
    // mutually perpendicular and of equal length (relative tolerance 1e-5),
    // and the matrix is affine (M14 = M24 = M34 = 0). Such a matrix keeps
    // spheres spheres.
    bool IsOrthogonal() const;
    bool IsPerspective() const
    {
        return M14() != 0.0f || M24() != 0.0f || M34() != 0.0f;
    }
    // Element-wise equality with a device matrix.
    bool Equals(const ADevMatrix& matrix) const
    {
        return mMatrix == matrix;
    }
    bool Equals(const SharedMatrix* other) const
    {
        return other && mMatrix == other->mMatrix;
    }

    // this = a x b (a applied first).
    void SetMultiply(const ADevMatrix& a, const ADevMatrix& b)
    {
        mMatrix.SetMultiply(a, b);
    }
    // A new matrix holding the inverse, or null when singular or out of
    // memory. The caller owns the new object (count 0).
    SharedMatrix* Inverse() const;

private:
    ADevMatrix mMatrix;
};
} // namespace Vyx::Objects
