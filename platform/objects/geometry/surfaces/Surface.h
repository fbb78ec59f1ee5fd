#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/objects/containers/Lists.h"
#include "platform/objects/geometry/curves/APrimitive.h"
#include "platform/objects/geometry/curves/APrimitiveContext.h"
#include "platform/objects/spatial/IIndexBufferBuilder.h"
#include "platform/objects/spatial/IVertexBufferBuilder.h"

namespace Vyx::Objects
{
// A surface sampled as a grid of U x V points into a triangle list, with a
// normal per point. Each kind evaluates its grid (EvaluateGrid); the base
// writes positions, normals and indices. The grid runs U fastest; a kind
// orders its parameters so that the u and v directions cross along its
// outward normal, and the triangles then wind counter-clockwise seen from
// outside (clockwise when the context is left-handed).
template <class T> class Surface : public APrimitive
{
public:
    // The EVertexFormat bits of positions and normals.
    static constexpr uint32_t kPositionChannel = 0x1;
    static constexpr uint32_t kNormalChannel = 0x2;

    Surface() = default;
    Surface(int samplingU, int samplingV) : mSamplingU(Clamp(samplingU)), mSamplingV(Clamp(samplingV)) {}
    Surface(const Surface& other)
        : APrimitive(other), mSamplingU(other.mSamplingU), mSamplingV(other.mSamplingV),
          mIntervalU(other.mIntervalU), mIntervalV(other.mIntervalV)
    {
    }
    Surface& operator=(const Surface& other)
    {
        APrimitive::operator=(other);
        mSamplingU = other.mSamplingU;
        mSamplingV = other.mSamplingV;
        mIntervalU = other.mIntervalU;
        mIntervalV = other.mIntervalV;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"Surface<float>" : u"Surface<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return APrimitive::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }

    int SamplingCountU() const { return mSamplingU; }
    int SamplingCountV() const { return mSamplingV; }
    // New counts drop the shared twin, which samples with the old ones.
    void SamplingCountU(int n) { SetCount(mSamplingU, n); }
    void SamplingCountV(int n) { SetCount(mSamplingV, n); }
    // The parameter ranges the grid spans, where a kind reads them (the
    // free-form surfaces map their domain onto them).
    const vec2<T>& IntervalU() const { return mIntervalU; }
    const vec2<T>& IntervalV() const { return mIntervalV; }
    void IntervalU(const vec2<T>& range) { mIntervalU = range; }
    void IntervalV(const vec2<T>& range) { mIntervalV = range; }

    uint32_t SupportedChannels() const override { return kPositionChannel | kNormalChannel; }
    EPrimitiveType PrimitiveType(APrimitiveContext*) override { return EPRIMITIVE_TRIANGLELIST; }

    // The grid for a context: each count scaled by the level of detail, not
    // below the fewest that still show the surface. A surface that cannot be
    // sampled appends 0 and 0.
    bool ActiveSamplingCount(ListOfInts& counts, APrimitiveContext* ctx) override
    {
        int nu = 0, nv = 0;
        ActiveCounts(ctx, nu, nv);
        return counts.Add(nu) && counts.Add(nv);
    }
    void ActiveCounts(APrimitiveContext* ctx, int& nu, int& nv)
    {
        if (!CanSample())
        {
            nu = nv = 0;
            return;
        }
        nu = ctx ? ctx->ScaledCount(mSamplingU, MinimumU()) : Max(mSamplingU, MinimumU());
        nv = ctx ? ctx->ScaledCount(mSamplingV, MinimumV()) : Max(mSamplingV, MinimumV());
    }

    bool SamplePoints(Devices::IVertexBufferBuilder* vb, Devices::IIndexBufferBuilder* ib, ListOfInts& counts,
                      APrimitiveContext* ctx) override
    {
        int nu = 0, nv = 0;
        if (counts.Count() >= 2)
        {
            nu = counts[0];
            nv = counts[1];
        }
        else
            ActiveCounts(ctx, nu, nv);
        const bool offset = ctx && ctx->OffsetFlag();
        return GetSamplePoints(vb, ib, nu, nv, offset ? ctx->Offset() : vec3<double>{0.0, 0.0, 0.0},
                               ctx ? ctx->IsLeftHanded() : GlobalPrimitiveSetting::mIsLeftHanded);
    }

    // Samples an nu x nv grid into the builders, positions relative to
    // `origin`, with normals when the vertex format has them and a triangle
    // list when an index builder is given. False (and nothing added) for a
    // surface that cannot be sampled or a grid below 2 x 2.
    bool GetSamplePoints(Devices::IVertexBufferBuilder* vb, Devices::IIndexBufferBuilder* ib, int nu, int nv,
                         const vec3<double>& origin, bool leftHanded)
    {
        if (!vb || nu < 2 || nv < 2 || !CanSample())
            return false;
        const size_t n = size_t(nu) * size_t(nv);
        Scratch& s = ThreadScratch();
        s.positions.resize(n);
        s.normals.resize(n);
        if (!EvaluateGrid(nu, nv, s.positions.data(), s.normals.data()))
            return false;
        if (origin.x != 0.0 || origin.y != 0.0 || origin.z != 0.0)
            for (vec3<T>& p : s.positions)
                p = {T(double(p.x) - origin.x), T(double(p.y) - origin.y), T(double(p.z) - origin.z)};
        const int first = vb->AddPositions(int(n), reinterpret_cast<const T*>(s.positions.data()));
        if (first < 0)
            return false;
        // A format without normals answers false to the first one.
        for (size_t i = 0; i < n; ++i)
        {
            const vec3<T>& m = s.normals[i];
            if (!vb->SetNormal(first + int(i), float(m.x), float(m.y), float(m.z)))
                break;
        }
        if (!ib)
            return true;
        ib->SetPrimitiveType(EPRIMITIVE_TRIANGLELIST);
        GridIndices(nu, nv, leftHanded, s.indices);
        return ib->AddIndices(int(s.indices.size()), s.indices.data(), uint32_t(first));
    }

    // Writes the nu x nv grid points (U fastest) and unit normals in model
    // coordinates; false when the surface cannot be sampled.
    virtual bool EvaluateGrid(int nu, int nv, vec3<T>* positions, vec3<T>* normals) = 0;
    // Whether the surface's data describe something to sample.
    virtual bool CanSample() const { return true; }

    // The triangles of an nu x nv grid, two per cell.
    static void GridIndices(int nu, int nv, bool leftHanded, std::vector<uint32_t>& out)
    {
        out.clear();
        if (nu < 2 || nv < 2)
            return;
        out.reserve(size_t(nu - 1) * size_t(nv - 1) * 6);
        for (int j = 0; j + 1 < nv; ++j)
            for (int i = 0; i + 1 < nu; ++i)
            {
                const uint32_t a = uint32_t(j * nu + i), b = a + 1, c = b + uint32_t(nu),
                               d = a + uint32_t(nu);
                if (leftHanded)
                    out.insert(out.end(), {a, c, b, a, d, c});
                else
                    out.insert(out.end(), {a, b, c, a, c, d});
            }
    }

protected:
    virtual int MinimumU() const { return 2; }
    // The cosines and sines of n angles evenly around a full turn, the last
    // one exactly the first (a per-thread table: cos at 2 i, sin at 2 i + 1).
    static const double* Ring(int n)
    {
        static thread_local std::vector<double> ring;
        static thread_local int count = 0;
        if (count == n)
            return ring.data();
        ring.resize(size_t(n) * 2);
        for (int i = 0; i < n; ++i)
        {
            const double a = i + 1 == n ? 0.0 : 6.283185307179586476925286766559 * double(i) / double(n - 1);
            ring[size_t(2 * i)] = std::cos(a);
            ring[size_t(2 * i + 1)] = std::sin(a);
        }
        count = n;
        return ring.data();
    }
    virtual int MinimumV() const { return 2; }

    static vec3<double> Widen(const vec3<T>& p) { return {double(p.x), double(p.y), double(p.z)}; }

private:
    struct Scratch
    {
        std::vector<vec3<T>> positions;
        std::vector<vec3<T>> normals;
        std::vector<uint32_t> indices;
    };
    // Per-thread arrays that grow to the largest grid sampled.
    static Scratch& ThreadScratch()
    {
        static thread_local Scratch scratch;
        return scratch;
    }
    static int Clamp(int n) { return n < 2 ? 2 : n; }
    static int Max(int a, int b) { return a > b ? a : b; }
    void SetCount(int& slot, int n)
    {
        n = Clamp(n);
        if (n != slot)
        {
            slot = n;
            this->ResetShared();
        }
    }

    int mSamplingU = 32;
    int mSamplingV = 16;
    vec2<T> mIntervalU{T(0), T(1)};
    vec2<T> mIntervalV{T(0), T(1)};
};

} // namespace Vyx::Objects
