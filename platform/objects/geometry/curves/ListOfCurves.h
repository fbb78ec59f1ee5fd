/*
 * Draws several curves as one primitive by handing each request on to the curves in list order.
 * ActiveSamplingCount gathers their counts, and SamplePoints consumes counts in that same order,
 * fetches each curve's points into a scratch list and writes them as vertices with index pairs.
 * The bounding box is recomputed from the curves on each call, so later changes to a held curve
 * show up in it and in the geometry offset.
 */
#pragma once

#include "platform/objects/geometry/curves/Curve.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Objects
{
// A list of curves that is itself a curve: each curve keeps its own
// sampling, and the list samples them one after the other as a line list
// (no segment joins two curves). Its geometry offset is the centre of the
// box of all its curves, so appending a curve may move it.
template <class T> class ListOfCurves : public Curve<T>
{
public:
    ListOfCurves() = default;
    // A shallow copy: the new list refers to the same curve objects, so a change made to a curve
    // through one list is seen through the other.
    ListOfCurves(const ListOfCurves& other) : Curve<T>(other)
    {
        for (int i = 0; i < other.mCurves.Count(); ++i)
            mCurves.Add(other.mCurves.Data()[i]);
    }
    ListOfCurves& operator=(const ListOfCurves& other) = delete;

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"ListOfCurves<float>" : u"ListOfCurves<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return Curve<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"ListOfCurves");
        return name;
    }

    int Count() const { return mCurves.Count(); }
    // An empty list counts as finite.
    bool HasFiniteData() const override
    {
        for (int i = 0; i < mCurves.Count(); ++i)
            if (!mCurves.Data()[i]->HasFiniteData())
                return false;
        return true;
    }
    // An index outside 0 to Count() - 1 gives null. The caller gets a plain pointer with no
    // reference added for it.
    Curve<T>* operator[](int i) const { return i >= 0 && i < mCurves.Count() ? mCurves.Data()[i] : nullptr; }
    // Appends a curve (a reference is taken); false for null.
    bool Add(Curve<T>* curve) { return curve && mCurves.Add(curve); }

    bool ActiveSamplingCount(ListOfInts& counts, APrimitiveContext* ctx) override
    {
        for (int i = 0; i < mCurves.Count(); ++i)
            if (!mCurves.Data()[i]->ActiveSamplingCount(counts, ctx))
                return false;
        return true;
    }
    // Every curve's points in turn, joined.
    bool GetSamplePoints(int, ListOfPoints3D<T>& points, APrimitiveContext* ctx) override
    {
        points.Clear();
        ListOfPoints3D<T> part;
        for (int i = 0; i < mCurves.Count(); ++i)
        {
            Curve<T>* c = mCurves.Data()[i];
            // The count argument is ignored, as each curve is sampled at its own active count. A
            // curve that fails is left out, and the result is false only if no points were
            // gathered at all.
            if (!c->GetSamplePoints(c->ActiveCount(ctx), part, ctx))
                continue;
            for (int k = 0; k < part.Count(); ++k)
                points.Add(part.Data()[k]);
        }
        return points.Count() > 0;
    }
    EPrimitiveType PrimitiveType(APrimitiveContext*) override { return EPRIMITIVE_LINELIST; }
    bool SamplePoints(Devices::IVertexBufferBuilder* vb, Devices::IIndexBufferBuilder* ib, ListOfInts& counts,
                      APrimitiveContext* ctx) override
    {
        if (!vb || !ib)
            return false;
        ListOfPoints3D<T> part;
        bool any = false;
        int k = 0;
        for (int i = 0; i < mCurves.Count(); ++i)
        {
            Curve<T>* c = mCurves.Data()[i];
            // When counts runs out, the curve's own active count is used, so an empty counts list
            // still draws.
            const int count = k < counts.Count() ? counts[k] : c->ActiveCount(ctx);
            ++k;
            // A segment needs two points, so a shorter curve adds neither vertices nor indices.
            if (!c->GetSamplePoints(count, part, ctx) || part.Count() < 2)
                continue;
            // Taken before the points are written, so that indices start at this curve's first
            // vertex. With 5 vertices present and 3 new points, the pairs are 5,6 and 6,7; nothing
            // links vertex 4 to 5.
            const int first = vb->VertexCount();
            if (!Curve<T>::WritePoints(vb, part, ctx))
                return false;
            for (int j = 0; j + 1 < part.Count(); ++j)
                if (!ib->AddIndex(uint32_t(first + j)) || !ib->AddIndex(uint32_t(first + j + 1)))
                    return false;
            any = true;
        }
        ib->SetPrimitiveType(EPRIMITIVE_LINELIST);
        return any;
    }
    SBox3 BoundingBox() override
    {
        SBox3 box;
        for (int i = 0; i < mCurves.Count(); ++i)
            box.IncludeBox(mCurves.Data()[i]->BoundingBox());
        return box;
    }
    vec3<double> GeometryOffset() override
    {
        SBox3 box = BoundingBox();
        // Without any extent there is no centre to take, so the offset falls back to the origin.
        return box.IsEmpty() ? vec3<double>{0.0, 0.0, 0.0} : box.Center();
    }

private:
    // Add refuses null, which is why the loops above use the entries unchecked.
    _ArrayList<Curve<T>*, RefCountedLifetime<Curve<T>*>> mCurves;
};

} // namespace Vyx::Objects
