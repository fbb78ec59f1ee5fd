#pragma once

#include <cmath>

#include "platform/objects/containers/ListBase.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/spatial/IIndexBufferBuilder.h"
#include "platform/objects/spatial/IVertexBufferBuilder.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
// The builders an arrow head samples into, one of each per part.
using ListOfVertexBuilders = _ArrayList<Devices::IVertexBufferBuilder*>;
using ListOfIndexBuilders = _ArrayList<Devices::IIndexBufferBuilder*>;

// A two-dimensional arrow head in the x-y plane: a triangle with its tip at
// the start point, pointing along a direction, of a length (tip to back)
// and a width (across the back). It is drawn as its outline (a line list)
// and, when filled, first as a counter-clockwise triangle: one part each.
// Samples are relative to the start point.
template <class T> class ArrowHead2D : public ARefCounted
{
public:
    ArrowHead2D() = default;
    ArrowHead2D(const vec3<T>& start, const vec2<T>& direction, T length, T width, bool filled)
        : mStart(start), mDirection(direction), mLength(length), mWidth(width), mFilled(filled)
    {
    }
    ArrowHead2D(const ArrowHead2D& other)
        : ARefCounted(other), mStart(other.mStart), mDirection(other.mDirection), mLength(other.mLength),
          mWidth(other.mWidth), mFilled(other.mFilled)
    {
    }
    ArrowHead2D& operator=(const ArrowHead2D& other)
    {
        mStart = other.mStart;
        mDirection = other.mDirection;
        mLength = other.mLength;
        mWidth = other.mWidth;
        mFilled = other.mFilled;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"ArrowHead2D<float>" : u"ArrowHead2D<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return ARefCounted::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }

    const vec3<T>& StartPoint() const { return mStart; }
    void StartPoint(const vec3<T>& p) { mStart = p; }
    const vec2<T>& Direction() const { return mDirection; }
    void Direction(const vec2<T>& d) { mDirection = d; }
    T Length() const { return mLength; }
    void Length(T length) { mLength = length; }
    T Width() const { return mWidth; }
    void Width(T width) { mWidth = width; }
    bool Filled() const { return mFilled; }
    void Filled(bool on) { mFilled = on; }

    // The fill (when filled), then the outline.
    virtual int PartCount() const { return mFilled ? 2 : 1; }
    // The box of the three corners, in model coordinates.
    virtual SBox3 BoundingBox() const
    {
        vec3<double> corners[3];
        Corners(corners);
        SBox3 box;
        for (const vec3<double>& c : corners)
            box.IncludePoint(
                vec3<double>{c.x + double(mStart.x), c.y + double(mStart.y), c.z + double(mStart.z)});
        return box;
    }
    // Fills the builders of each part (the lists hold PartCount() of each, in
    // part order); the normals face +Z where the builders' format has them.
    // False when a builder is missing.
    virtual bool SamplePoints(ListOfVertexBuilders& vertices, ListOfIndexBuilders& indices) const
    {
        const int parts = PartCount();
        if (vertices.Count() < parts || indices.Count() < parts)
            return false;
        vec3<double> corners[3];
        Corners(corners);
        for (int part = 0; part < parts; ++part)
        {
            Devices::IVertexBufferBuilder* vb = vertices[part];
            Devices::IIndexBufferBuilder* ib = indices[part];
            if (!vb || !ib)
                return false;
            const int base = vb->VertexCount();
            for (const vec3<double>& c : corners)
            {
                const int v = vb->AddPosition(c.x, c.y, c.z);
                if (v >= 0)
                    vb->SetNormal(v, 0.0f, 0.0f, 1.0f);
            }
            const uint32_t b = uint32_t(base);
            if (mFilled && part == 0)
            {
                ib->SetPrimitiveType(EPRIMITIVE_TRIANGLELIST);
                ib->AddTriangle(b, b + 1, b + 2);
            }
            else
            {
                ib->SetPrimitiveType(EPRIMITIVE_LINELIST);
                const uint32_t lines[6] = {b, b + 1, b + 1, b + 2, b + 2, b};
                ib->AddIndices(6, lines, 0);
            }
        }
        return true;
    }

private:
    // Tip, then the back corners in counter-clockwise order, relative to the
    // start point. A zero direction points along +X.
    void Corners(vec3<double> (&corners)[3]) const
    {
        double dx = double(mDirection.x), dy = double(mDirection.y);
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0)
        {
            dx /= length;
            dy /= length;
        }
        else
        {
            dx = 1.0;
            dy = 0.0;
        }
        const double l = double(mLength), h = 0.5 * double(mWidth);
        corners[0] = {0.0, 0.0, 0.0};
        corners[1] = {-dx * l - dy * h, -dy * l + dx * h, 0.0};
        corners[2] = {-dx * l + dy * h, -dy * l - dx * h, 0.0};
    }

    vec3<T> mStart{T(0), T(0), T(0)};
    vec2<T> mDirection{T(1), T(0)};
    T mLength = T(1);
    T mWidth = T(1);
    bool mFilled = true;
};

} // namespace Vyx::Objects
