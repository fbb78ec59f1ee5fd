#pragma once

#include <cmath>

#include "platform/objects/containers/Lists.h"
#include "platform/objects/geometry/ListOfPoints3D.h"
#include "platform/objects/geometry/curves/APrimitive.h"
#include "platform/objects/geometry/curves/APrimitiveContext.h"
#include "platform/objects/geometry/curves/ParamInterval.h"
#include "platform/objects/spatial/IIndexBufferBuilder.h"
#include "platform/objects/spatial/IVertexBufferBuilder.h"

namespace Vyx::Objects
{
// A curve that samples into a line strip. Its sampling count is the number
// of samples of the whole curve; a closed curve's samples repeat its first
// point last. A fillable curve asks the node that draws it to fill its
// outline.
template <class T> class Curve : public APrimitive
{
public:
    Curve() = default;
    Curve(const Curve& other)
        : APrimitive(other), mSampling(other.mSampling), mFillable(other.mFillable), mInterval(other.mInterval)
    {
    }
    Curve& operator=(const Curve& other)
    {
        APrimitive::operator=(other);
        mSampling = other.mSampling;
        mFillable = other.mFillable;
        mInterval = other.mInterval;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"Curve<float>" : u"Curve<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return APrimitive::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }

    bool Fillable() const { return mFillable; }
    void Fillable(bool on) { mFillable = on; }
    int SamplingCount() const { return mSampling; }
    // A new count also drops the shared twin, which samples with the old one.
    void SamplingCount(int count)
    {
        count = count < 0 ? 0 : count;
        if (count != mSampling)
        {
            mSampling = count;
            this->ResetShared();
        }
    }
    virtual bool IsClosed() const { return false; }
    // The curve's parameter range, kept with it (and stored with it).
    const ParamInterval<T>& Interval() const { return mInterval; }
    ParamInterval<T>& Interval() { return mInterval; }
    // Every curve answers for its own data.
    bool HasFiniteData() const override = 0;

    // `count` points of the curve into `points` (which is cleared first), in
    // model coordinates; false (and no points) for a curve that cannot be
    // sampled. The context is not read by the curves here.
    virtual bool GetSamplePoints(int count, ListOfPoints3D<T>& points, APrimitiveContext* ctx) = 0;

    // The number of samples for a context: the sampling count scaled by the
    // context's level of detail, at least the fewest that still show the
    // curve (2 open, 4 closed).
    virtual int ActiveCount(APrimitiveContext* ctx)
    {
        const int minimum = IsClosed() ? 4 : 2;
        if (mSampling <= 0)
            return 0;
        return ctx ? ctx->ScaledCount(mSampling, minimum) : (mSampling < minimum ? minimum : mSampling);
    }

    bool ActiveSamplingCount(ListOfInts& counts, APrimitiveContext* ctx) override
    {
        return counts.Add(ActiveCount(ctx));
    }

    // Samples the curve as a line strip (no indices), relative to the
    // context's offset when its offset flag is set.
    bool SamplePoints(Devices::IVertexBufferBuilder* vb, Devices::IIndexBufferBuilder*, ListOfInts& counts,
                      APrimitiveContext* ctx) override
    {
        if (!vb)
            return false;
        const int count = counts.Count() > 0 ? counts[0] : ActiveCount(ctx);
        ListOfPoints3D<T> points;
        if (count <= 0 || !GetSamplePoints(count, points, ctx) || points.Count() == 0)
            return false;
        return WritePoints(vb, points, ctx);
    }

protected:
    static bool WritePoints(Devices::IVertexBufferBuilder* vb, ListOfPoints3D<T>& points,
                            APrimitiveContext* ctx)
    {
        if (ctx && ctx->OffsetFlag())
        {
            const vec3<double>& o = ctx->Offset();
            for (int i = 0; i < points.Count(); ++i)
            {
                vec3<T>& p = points.Data()[i];
                p = {T(double(p.x) - o.x), T(double(p.y) - o.y), T(double(p.z) - o.z)};
            }
        }
        return vb->AddPositions(points.Count(), reinterpret_cast<const T*>(points.Data())) >= 0;
    }

    // The box of a set of points (empty for none).
    static SBox3 BoxOf(const vec3<T>* points, int count)
    {
        SBox3 box;
        for (int i = 0; i < count; ++i)
            box.IncludePoint(vec3<double>{double(points[i].x), double(points[i].y), double(points[i].z)});
        return box;
    }

    static vec3<double> Widen(const vec3<T>& p) { return {double(p.x), double(p.y), double(p.z)}; }

    static bool Finite(T v) { return std::isfinite(double(v)); }
    static bool Finite(const vec3<T>& p) { return Finite(p.x) && Finite(p.y) && Finite(p.z); }
    static bool AllFinite(const vec3<T>* points, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            if (!Finite(points[i]))
                return false;
        return true;
    }

private:
    int mSampling = 32;
    bool mFillable = false;
    ParamInterval<T> mInterval;
};

} // namespace Vyx::Objects
