#pragma once

#include <mutex>

#include "platform/objects/geometry/Polyline.h"

namespace Vyx::Objects
{

// A polyline that clips: it carries a bound box, an invert flag and the plane
// sets generated for it, so that clipping code builds them once per locale.
template <class T> class ClipPolyline : public Polyline<T>
{
public:
    // One clipping plane per element (a, b, c, d).
    class ListOfFloat4 : public _ArrayList<vec4<float>>
    {
    public:
        ListOfFloat4() = default;
        ListOfFloat4(const ListOfFloat4& other) : _ArrayList<vec4<float>>(other) {}
        ListOfFloat4& operator=(const ListOfFloat4& other)
        {
            _ArrayList<vec4<float>>::operator=(other);
            return *this;
        }
        ~ListOfFloat4() override = default;
    };

    // One plane list per boundary, and the locale they were made for.
    class ListOfFloat4Sets : public _ArrayList<ListOfFloat4>
    {
    public:
        ListOfFloat4Sets() = default;
        ListOfFloat4Sets(const ListOfFloat4Sets& other)
            : _ArrayList<ListOfFloat4>(other), mLocale(other.mLocale)
        {
        }
        ListOfFloat4Sets& operator=(const ListOfFloat4Sets& other)
        {
            _ArrayList<ListOfFloat4>::operator=(other);
            mLocale = other.mLocale;
            return *this;
        }
        ~ListOfFloat4Sets() override = default;
        ALocale* mLocale = nullptr;
    };

    ClipPolyline() = default;
    ClipPolyline(const ListOfPoints3D<T>& points, bool closed) : Polyline<T>(points, closed) {}
    ClipPolyline(const ClipPolyline& other) : Polyline<T>(other), mBound(other.mBound), mInvert(other.mInvert)
    {
        // Generated plane sets are a cache of the source; the copy makes its own.
    }
    ClipPolyline& operator=(const ClipPolyline& other)
    {
        if (this != &other)
        {
            Polyline<T>::operator=(other);
            std::lock_guard<std::mutex> guard(mPlaneSetLock);
            mBound = other.mBound;
            mInvert = other.mInvert;
            ClearPlaneSetsLocked();
        }
        return *this;
    }
    ~ClipPolyline() override { ClearPlaneSets(); }

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"ClipPolyline<float>" : u"ClipPolyline<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return Polyline<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    IClone* Clone() override { return new ClipPolyline(*this); }

    SBox3& Bound() { return mBound; }
    const SBox3& Bound() const { return mBound; }
    void Bound(const SBox3& box) { mBound = box; }
    bool Invert() const { return mInvert; }
    void Invert(bool invert) { mInvert = invert; }

    // Guards the bound, the invert flag and the generated sets where
    // several users share one polyline: held while they are compared,
    // rebuilt or copied.
    std::mutex& PlaneSetLock() const { return mPlaneSetLock; }

    // The sets generated for a locale, or null. Callers sharing the
    // polyline hold PlaneSetLock while they use the result.
    ListOfFloat4Sets* GeneratedPlaneSets(const ALocale* locale) const
    {
        for (int i = 0; i < mSetCount; ++i)
            if (mSets[i]->mLocale == locale)
                return mSets[i];
        return nullptr;
    }
    // Keeps the sets (the polyline owns them from now on; they must come
    // from new). Sets for the same locale are replaced. False, with the sets
    // destroyed, when there is no room.
    bool GeneratedPlaneSets(ListOfFloat4Sets* sets)
    {
        if (!sets)
            return false;
        for (int i = 0; i < mSetCount; ++i)
            if (mSets[i]->mLocale == sets->mLocale)
            {
                if (mSets[i] != sets)
                    delete mSets[i];
                mSets[i] = sets;
                return true;
            }
        if (mSetCount == mSetCapacity)
        {
            int capacity = mSetCapacity * 2 + 2;
            auto** grown = static_cast<ListOfFloat4Sets**>(
                ::operator new(sizeof(ListOfFloat4Sets*) * size_t(capacity), ObjModel::mDefaultAllocator));
            if (!grown)
            {
                delete sets;
                return false;
            }
            for (int i = 0; i < mSetCount; ++i)
                grown[i] = mSets[i];
            VyxDelete(mSets);
            mSets = grown;
            mSetCapacity = capacity;
        }
        mSets[mSetCount++] = sets;
        return true;
    }
    void ClearPlaneSets() { ClearPlaneSetsLocked(); }
    int PlaneSetCount() const { return mSetCount; }

private:
    void ClearPlaneSetsLocked()
    {
        for (int i = 0; i < mSetCount; ++i)
            delete mSets[i];
        mSetCount = 0;
        VyxDelete(mSets);
        mSets = nullptr;
        mSetCapacity = 0;
    }

    SBox3 mBound;
    bool mInvert = false;
    ListOfFloat4Sets** mSets = nullptr;
    int mSetCount = 0;
    int mSetCapacity = 0;
    mutable std::mutex mPlaneSetLock;
};

} // namespace Vyx::Objects
