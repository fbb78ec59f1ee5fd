#pragma once

#include "platform/objects/Formats.h"
#include "platform/objects/geometry/curves/APrimitive.h"
#include "platform/objects/geometry/curves/PrimitiveEnums.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/IClone.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class ListOfInts;

// The handedness in which primitives generate geometry, for the process.
struct VYX_OBJECTS_API GlobalPrimitiveSetting
{
    static bool mIsLeftHanded;
};

// The state one realization samples with: the primitive in work, the offset
// its samples are written relative to (while the offset flag is set), the
// geometric level of detail (0..15), the handedness and the tessellation
// mode. Built on the stack per realization.
class VYX_OBJECTS_API APrimitiveContext : public IClone
{
public:
    APrimitiveContext();
    APrimitiveContext(const APrimitiveContext& other);
    APrimitiveContext& operator=(const APrimitiveContext& other);
    ~APrimitiveContext() override;

    IClone* Clone() override;

    bool IsLeftHanded() const { return mLeftHanded; }
    void IsLeftHanded(bool on) { mLeftHanded = on; }
    ETessellateMode TessellateMode() const { return mMode; }
    void TessellateMode(ETessellateMode mode) { mMode = mode; }
    const vec3<double>& Offset() const { return mOffset; }
    void Offset(const vec3<double>& offset) { mOffset = offset; }
    bool OffsetFlag() const { return mOffsetFlag; }
    void OffsetFlag(bool on) { mOffsetFlag = on; }
    int GeomLOD() const { return mGeomLOD; }
    void GeomLOD(int lod) { mGeomLOD = lod < 0 ? 0 : (lod > 15 ? 15 : lod); }

    APrimitive* ActivePrimitive() const { return mActive.Get(); }
    void ActivePrimitive(APrimitive* primitive) { mActive = primitive; }

    // The active primitive's answers for this context (false / undefined
    // without one).
    bool ActiveSamplingCount(ListOfInts& counts);
    EPrimitiveType PrimitiveType();
    bool SamplePoints(Devices::IVertexBufferBuilder* vb, Devices::IIndexBufferBuilder* ib,
                      ListOfInts& counts);

    // A sampling count scaled by the level of detail when the mode asks for
    // it, never below `minimum`.
    int ScaledCount(int count, int minimum) const;

private:
    AutoPtr<APrimitive> mActive;
    vec3<double> mOffset{0.0, 0.0, 0.0};
    int mGeomLOD = 15;
    ETessellateMode mMode = eTessellateByLOD;
    bool mOffsetFlag = false;
    bool mLeftHanded;
};

} // namespace Vyx::Objects
