/*
 * Holds one position and turns it into a single vertex of a point list. GeometryOffset widens the
 * position to double, and both the bounding box and the sampling start from that value. A context
 * whose offset is this point's own thus gets (0,0,0), while another offset gives the position
 * relative to it.
 */
#pragma once

#include "platform/objects/containers/Lists.h"
#include "platform/objects/geometry/curves/APrimitive.h"
#include "platform/objects/geometry/curves/APrimitiveContext.h"
#include "platform/objects/spatial/IIndexBufferBuilder.h"
#include "platform/objects/spatial/IVertexBufferBuilder.h"

namespace Vyx::Objects
{
// A single point. Its geometry offset is the point itself, so that in the
// offset frame it samples to the origin.
template <class T> class Point : public APrimitive
{
public:
    Point() = default;
    explicit Point(const vec3<T>& position) : mPosition(position) {}
    Point(T x, T y, T z) : mPosition{x, y, z} {}
    Point(const Point& other) : APrimitive(other), mPosition(other.mPosition) {}
    Point& operator=(const Point& other)
    {
        APrimitive::operator=(other);
        mPosition = other.mPosition;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"Point<float>" : u"Point<double>");
        return id;
    }
    // Ids are compared as pointers, so callers must pass the interned string; an unmatched id goes
    // on to the base class.
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return APrimitive::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"Point");
        return name;
    }

    const vec3<T>& Position() const { return mPosition; }
    void Position(const vec3<T>& p) { mPosition = p; }
    T X() const { return mPosition.x; }
    void X(T v) { mPosition.x = v; }
    T Y() const { return mPosition.y; }
    void Y(T v) { mPosition.y = v; }
    T Z() const { return mPosition.z; }
    void Z(T v) { mPosition.z = v; }

    SBox3 BoundingBox() override
    {
        const vec3<double> p = GeometryOffset();
        // Both corners are the point itself, giving a box of zero size.
        return SBox3(p, p);
    }
    vec3<double> GeometryOffset() override
    {
        return {double(mPosition.x), double(mPosition.y), double(mPosition.z)};
    }
    EPrimitiveType PrimitiveType(APrimitiveContext*) override { return EPRIMITIVE_POINTLIST; }
    // Adds exactly one entry, whatever the context's level of detail.
    bool ActiveSamplingCount(ListOfInts& counts, APrimitiveContext*) override { return counts.Add(1); }
    // One position, relative to the context's offset when its offset flag is
    // set.
    bool SamplePoints(Devices::IVertexBufferBuilder* vb, Devices::IIndexBufferBuilder*, ListOfInts&,
                      APrimitiveContext* ctx) override
    {
        // Only the vertex builder is required; the index builder and the counts are not used.
        if (!vb)
            return false;
        vec3<double> p = GeometryOffset();
        // Subtracting in double, before the builder receives the value, keeps small differences
        // between large coordinates: 1000000.25 - 1000000 gives 0.25. Without a context or with
        // the flag off, the absolute position is written.
        if (ctx && ctx->OffsetFlag())
            p = {p.x - ctx->Offset().x, p.y - ctx->Offset().y, p.z - ctx->Offset().z};
        // A negative result from the builder is reported as failure.
        return vb->AddPosition(p.x, p.y, p.z) >= 0;
    }

private:
    vec3<T> mPosition{T(0), T(0), T(0)};
};

} // namespace Vyx::Objects
