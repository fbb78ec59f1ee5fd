#pragma once

#include <atomic>

#include "platform/objects/Formats.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Devices
{
class IVertexBufferBuilder;
class IIndexBufferBuilder;
} // namespace Vyx::Devices

namespace Vyx::Objects
{
class APrimitiveContext;
class ListOfInts;
class SharedMatrix;

// A mathematical primitive that samples itself into the device builders.
//
// Geometry is given in model coordinates; the primitive's geometry offset
// (its first point, its centre) is the origin of the frame its samples are
// written in when the context asks for it (the context's offset flag), so
// that large coordinates stay exact in single precision. A sharable primitive
// has a shape-only twin (SharedPrimitive) that all primitives of the same
// kind and shape sample alike; RealizeModelMatrix then gives the matrix that
// places the twin's samples where this primitive's would be.
class VYX_OBJECTS_API APrimitive : public ARefCounted
{
public:
    APrimitive() = default;
    APrimitive(const APrimitive& other);
    APrimitive& operator=(const APrimitive& other);
    ~APrimitive() override;

    static UString* InterfaceID();
    void* GetInterface(UString* id) override;
    UString* ClassName() override;

    // One name per kind and shape: primitives that sample alike share it.
    virtual UString* Name() = 0;
    // Fills m with the matrix from the shared twin's samples to this
    // primitive's (in the offset frame); leaves m alone without a twin.
    virtual bool RealizeModelMatrix(SharedMatrix* m, APrimitive* shared, APrimitiveContext* ctx);
    // The shape-only twin, made once and owned by this primitive; null for a
    // primitive that is not sharable.
    virtual APrimitive* SharedPrimitive(bool create);
    // The EVertexFormat bits the sampling can fill (positions by default).
    virtual uint32_t SupportedChannels() const;
    virtual SBox3 BoundingBox() = 0;
    virtual bool SamplePoints(Devices::IVertexBufferBuilder* vb, Devices::IIndexBufferBuilder* ib,
                              ListOfInts& counts, APrimitiveContext* ctx) = 0;
    virtual EPrimitiveType PrimitiveType(APrimitiveContext* ctx);
    // Clears nothing: appends this primitive's sampling counts for the context.
    virtual bool ActiveSamplingCount(ListOfInts& counts, APrimitiveContext* ctx) = 0;
    virtual bool IsSharable() const;
    virtual vec3<double> GeometryOffset() = 0;
    // Whether every number that defines the primitive is finite: one with a
    // NaN or an infinite value has nothing to draw and no box.
    virtual bool HasFiniteData() const;

protected:
    // The twin, made by `make` on first use; two threads asking at once keep
    // the first one made.
    template <class F> APrimitive* SharedOnce(F make)
    {
        APrimitive* held = mShared.load(std::memory_order_acquire);
        if (held)
            return held;
        APrimitive* made = make();
        if (!made)
            return nullptr;
        made->AddRef();
        if (mShared.compare_exchange_strong(held, made, std::memory_order_acq_rel))
            return made;
        made->ReleaseRef();
        return held;
    }
    // Drops the twin after a change of shape.
    void ResetShared();

private:
    std::atomic<APrimitive*> mShared{nullptr};
};

} // namespace Vyx::Objects
