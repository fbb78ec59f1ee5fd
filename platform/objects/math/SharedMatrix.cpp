/*
 * Implements a reference-counted matrix whose clones and inverses are new objects, so making them
 * leaves the source as it was. The shared identity is one static object that is counted normally
 * but outlives its last release. The tests for identity and similarity only read the elements.
 */
#include "platform/objects/math/SharedMatrix.h"

#include <cmath>
#include <new>

#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
namespace
{
// The shared identity lives in static storage and is never deleted.
class IdentityMatrix final : public SharedMatrix
{
public:
    int ReleaseRef() override
    {
        // Counts are kept exactly (many threads hold the identity at once),
        // but the last release does not destroy.
        const int count = DropRef();
        return count > 0 ? count : 0;
    }
    void Delete() override {}
};
} // namespace

SharedMatrix* SharedMatrix::Identity()
{
    static IdentityMatrix* const identity = []
    {
        alignas(IdentityMatrix) static unsigned char storage[sizeof(IdentityMatrix)];
        // Built in a raw buffer, so no destructor is registered for program exit and the pointer
        // stays usable during static teardown.
        return new (storage) IdentityMatrix();
    }();
    return identity;
}

UString* SharedMatrix::InterfaceID()
{
    static UString* const id = Intern(u"Vyx.Objects.SharedMatrix");
    return id;
}

void* SharedMatrix::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

UString* SharedMatrix::ClassName()
{
    return InterfaceID();
}

int SharedMatrix::ReleaseRef()
{
    return ARefCounted::ReleaseRef();
}

IClone* SharedMatrix::Clone()
{
    SharedMatrix* copy = new SharedMatrix(mMatrix);
    return copy;
}

bool SharedMatrix::IsIdentity() const
{
    return this == Identity() || mMatrix.IsIdentity();
}

bool SharedMatrix::IsOrthogonal() const
{
    if (IsPerspective())
        return false;
    double rows[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r][c] = mMatrix(r, c);
    auto dot = [&](int a, int b)
    { return rows[a][0] * rows[b][0] + rows[a][1] * rows[b][1] + rows[a][2] * rows[b][2]; };
    double l0 = dot(0, 0);
    double l1 = dot(1, 1);
    double l2 = dot(2, 2);
    // A zero first row would make the tolerance 0, and an all-zero 3 x 3 would then pass every
    // test below.
    if (l0 == 0.0)
        return false;
    // The dot products of a row with itself are squared lengths, so the tolerance scales with
    // them: a uniform scale of 100 gives l0 = 10000 and a tolerance of 0.1.
    const double tolerance = 1e-5 * l0;
    return std::fabs(l1 - l0) <= tolerance && std::fabs(l2 - l0) <= tolerance &&
           std::fabs(dot(0, 1)) <= tolerance && std::fabs(dot(0, 2)) <= tolerance &&
           std::fabs(dot(1, 2)) <= tolerance;
}

SharedMatrix* SharedMatrix::Inverse() const
{
    ADevMatrix inverse;
    if (!inverse.SetInverse(mMatrix))
        return nullptr;
    return new SharedMatrix(inverse);
}
} // namespace Vyx::Objects
