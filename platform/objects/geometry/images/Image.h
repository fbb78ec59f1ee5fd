#pragma once

#include "platform/objects/geometry/curves/Curve.h"
#include "platform/objects/geometry/images/ImageAttribute.h"
#include "platform/objects/geometry/surfaces/BoundedPlane.h"
#include "platform/objects/geometry/surfaces/Surface.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Objects
{
// A picture placed in the scene: its geometry is a surface (a bounded plane
// carries the picture as texture coordinates) or a closed curve that is
// filled, and its image attribute says where the pixels come from.
template <class T> class Image : public ARefCounted
{
public:
    Image() = default;
    Image(Surface<T>* surface, ImageAttribute* attribute) : mSurface(surface), mAttribute(attribute) {}
    Image(Curve<T>* curve, ImageAttribute* attribute) : mCurve(curve), mAttribute(attribute) {}
    Image(const Image& other)
        : ARefCounted(other), mSurface(other.mSurface.Get()), mCurve(other.mCurve.Get()),
          mAttribute(other.mAttribute.Get())
    {
    }
    Image& operator=(const Image& other)
    {
        mSurface = other.mSurface.Get();
        mCurve = other.mCurve.Get();
        mAttribute = other.mAttribute.Get();
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"Image<float>" : u"Image<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return ARefCounted::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }

    Surface<T>* SurfaceModel() const { return mSurface.Get(); }
    void SurfaceModel(Surface<T>* surface) { mSurface = surface; }
    Curve<T>* CurveModel() const { return mCurve.Get(); }
    void CurveModel(Curve<T>* curve) { mCurve = curve; }
    ImageAttribute* ImageAttr() const { return mAttribute.Get(); }
    void ImageAttr(ImageAttribute* attribute) { mAttribute = attribute; }

    // The box of the surface, else of the curve; empty without either.
    SBox3 BoundingBox() const
    {
        if (Surface<T>* s = mSurface.Get())
            return s->BoundingBox();
        if (Curve<T>* c = mCurve.Get())
            return c->BoundingBox();
        return SBox3();
    }

    // Samples the surface into the builders: positions relative to the
    // origin, a triangle list and, where the format has them, normals and,
    // over a bounded plane, texture coordinates that put the picture's first
    // row at the plane's far V edge (u along U, v = 0 at origin + V); the
    // picture repeats `repeat` times across the plane each way (1: once).
    // False without a surface or when it cannot be sampled.
    bool SamplePoints(Devices::IVertexBufferBuilder* vb, Devices::IIndexBufferBuilder* ib, T repeat,
                      const vec3<double>& origin) const
    {
        Surface<T>* s = mSurface.Get();
        if (!s || !vb)
            return false;
        int nu = s->SamplingCountU(), nv = s->SamplingCountV();
        nu = nu < 2 ? 2 : nu;
        nv = nv < 2 ? 2 : nv;
        const int first = vb->VertexCount();
        if (!s->GetSamplePoints(vb, ib, nu, nv, origin, false))
            return false;
        if (dynamic_cast<BoundedPlane<T>*>(s))
            for (int j = 0; j < nv; ++j)
                for (int i = 0; i < nu; ++i)
                    if (!vb->SetTexCoord2D(first + j * nu + i, float(repeat) * float(i) / float(nu - 1),
                                           float(repeat) * (1.0f - float(j) / float(nv - 1))))
                        return true; // a format without texture coordinates
        return true;
    }

private:
    AutoPtr<Surface<T>> mSurface;
    AutoPtr<Curve<T>> mCurve;
    AutoPtr<ImageAttribute> mAttribute;
};

} // namespace Vyx::Objects
