#include "primitives/contour/ContourNormalize.h"

#include "primitives/contour/ContourGeometry.h"

#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace Vyx::Tarvik
{

bool ZR_Splice_Rings(ZR_Graph_Vertex* a, ZR_Graph_Vertex* b)
{
    for (ZR_Graph_Vertex* v = a;;)
    {
        if (v == b)
            return false;
        v = v->mRingNext;
        if (v == a)
            break;
    }
    ZR_Graph_Vertex* an = a->mRingNext;
    ZR_Graph_Vertex* bn = b->mRingNext;
    a->mRingNext = bn;
    bn->mRingPrev = a;
    b->mRingNext = an;
    an->mRingPrev = b;
    return true;
}

namespace
{

constexpr int32_t kTraced = 8;

class Normalizer
{
public:
    Normalizer(ZR_Contour_Set_Data* set, ZR_Contour_Processing_Info* info)
        : mSet(set), mInfo(info), mAxisU(info->mAxisU), mAxisV(info->mAxisV)
    {
    }
    ~Normalizer();

    ZR_Contour_Set_Data* Run();

private:
    double U(const ZR_Graph_Vertex* v) const { return ZR_Coord(v->mPoint, mAxisU); }
    double V(const ZR_Graph_Vertex* v) const { return ZR_Coord(v->mPoint, mAxisV); }
    double U(const ZR_Point& p) const { return ZR_Coord(p, mAxisU); }
    double V(const ZR_Point& p) const { return ZR_Coord(p, mAxisV); }

    bool BuildGraph();
    void FindOverlaps();
    void FindCrossings();
    void UnifyRingPoints();
    void Classify(ZR_Graph_Edge* e);
    int32_t Crossing(const ZR_Graph_Edge* g, double mu, double mv, bool alongV) const;
    ZR_Contour_Set_Data* Trace();

    bool OverlapEdges(const ZR_Graph_Edge* e, const ZR_Graph_Edge* f) const;
    bool CrossEdges(const ZR_Graph_Edge* e, const ZR_Graph_Edge* f, double& s, double& r, ZR_Point& x) const;
    ZR_Graph_Vertex* SplitEdge(ZR_Graph_Edge* e, const ZR_Point& p);
    ZR_Graph_Vertex* SplitRangeAt(ZR_Graph_Vertex* from, ZR_Graph_Vertex* to, const ZR_Point& p);
    double ParamAlong(const ZR_Graph_Edge* e, const ZR_Point& p) const;
    static bool SamePlace(const ZR_Graph_Vertex* a, const ZR_Graph_Vertex* b);
    static bool SameRing(const ZR_Graph_Edge* e, const ZR_Graph_Edge* f);
    static void JoinRings(ZR_Graph_Edge* e, ZR_Graph_Edge* f);
    static bool Adjacent(const ZR_Graph_Edge* e, const ZR_Graph_Edge* f);
    bool Keep(const ZR_Graph_Edge* e) const
    {
        return e && (e->mClass0 == 1 || e->mClass0 == 2) && e->mClass1 == 3;
    }

    template <typename F> void ForEdges(ZR_Graph_Contour* c, F&& f)
    {
        for (ZR_Graph_Edge* e = c->mFirst->mOut;; e = e->mEnd->mOut)
        {
            f(e);
            if (mFailed || e->mEnd == c->mFirst)
                break;
        }
    }

    ZR_Contour_Set_Data* mSet;
    ZR_Contour_Processing_Info* mInfo;
    int32_t mAxisU;
    int32_t mAxisV;
    ZR_Graph_Contour* mContours = nullptr;
    int32_t mEdgeCount = 0;
    int64_t mEdgeLimit = 0; // edges the splits may make at most
    bool mFailed = false;
};

Normalizer::~Normalizer()
{
    while (mContours)
    {
        ZR_Graph_Contour* c = mContours;
        mContours = c->mNext;
        ZR_Graph_Vertex* v = c->mFirst;
        while (v)
        {
            ZR_Graph_Edge* out = v->mOut;
            ZR_Graph_Vertex* next = out ? out->mEnd : nullptr;
            delete out;
            delete v;
            v = next == c->mFirst ? nullptr : next;
        }
        delete c;
    }
}

bool Normalizer::BuildGraph()
{
    ZR_Graph_Contour** tail = &mContours;
    int32_t base = 0;
    for (int32_t ci = 0; ci < mSet->mContourCount; ++ci)
    {
        int32_t count = mSet->mCounts[ci] > 0 ? mSet->mCounts[ci] : 0;
        if (base + count > mSet->mPointCount)
            break;
        const ZR_Point* pts = mSet->mPoints + base;
        base += count;
        if (count < 3)
            continue;
        auto sameUV = [&](const ZR_Point& a, const ZR_Point& b) { return U(a) == U(b) && V(a) == V(b); };
        int32_t begin = 0;
        while (count - begin > 2 && sameUV(pts[begin], pts[count - 1]))
            ++begin;
        if (count - begin <= 2)
            continue;

        // Distinct consecutive points become vertices, each with its outgoing
        // edge.
        ZR_Graph_Vertex* first = nullptr;
        ZR_Graph_Vertex* last = nullptr;
        int32_t vertices = 0;
        for (int32_t i = begin; i < count; ++i)
        {
            if (last && sameUV(last->mPoint, pts[i]))
                continue;
            ZR_Graph_Vertex* v = new (std::nothrow) ZR_Graph_Vertex();
            ZR_Graph_Edge* e = v ? new (std::nothrow) ZR_Graph_Edge() : nullptr;
            if (!e)
            {
                delete v;
                mFailed = true;
                break;
            }
            v->mPoint = pts[i];
            v->mInputFirst = v;
            v->mOut = e;
            e->mStart = v;
            if (last)
            {
                last->mOut->mEnd = v;
                v->mIn = last->mOut;
            }
            else
                first = v;
            last = v;
            ++vertices;
        }
        if (first)
        {
            last->mOut->mEnd = first;
            first->mIn = last->mOut;
        }
        if (!first)
            continue;
        ZR_Graph_Contour* c = new (std::nothrow) ZR_Graph_Contour();
        if (!c)
            mFailed = true;
        if (mFailed || vertices < 3)
        {
            // Too few distinct points to bound an area (or no memory).
            for (ZR_Graph_Vertex* v = first; v;)
            {
                ZR_Graph_Vertex* next = v->mOut->mEnd;
                delete v->mOut;
                delete v;
                v = next == first ? nullptr : next;
            }
            delete c;
            if (mFailed)
                return false;
            continue;
        }
        c->mFirst = first;
        for (ZR_Graph_Vertex* v = first;;)
        {
            v->mInputLast = v->mOut->mEnd;
            ++mEdgeCount;
            v = v->mOut->mEnd;
            if (v == first)
                break;
        }
        *tail = c;
        tail = &c->mNext;
    }
    return true;
}

bool Normalizer::SamePlace(const ZR_Graph_Vertex* a, const ZR_Graph_Vertex* b)
{
    for (const ZR_Graph_Vertex* v = a;;)
    {
        if (v == b)
            return true;
        v = v->mRingNext;
        if (v == a)
            return false;
    }
}

bool Normalizer::SameRing(const ZR_Graph_Edge* e, const ZR_Graph_Edge* f)
{
    for (const ZR_Graph_Edge* g = e;;)
    {
        if (g == f)
            return true;
        g = g->mRingNext;
        if (g == e)
            return false;
    }
}

void Normalizer::JoinRings(ZR_Graph_Edge* e, ZR_Graph_Edge* f)
{
    if (SameRing(e, f))
        return;
    ZR_Graph_Edge* en = e->mRingNext;
    ZR_Graph_Edge* fn = f->mRingNext;
    e->mRingNext = fn;
    fn->mRingPrev = e;
    f->mRingNext = en;
    en->mRingPrev = f;
}

bool Normalizer::Adjacent(const ZR_Graph_Edge* e, const ZR_Graph_Edge* f)
{
    const ZR_Graph_Vertex* es = e->mStart;
    const ZR_Graph_Vertex* fs = f->mStart;
    return es->mInputLast == fs->mInputFirst || fs->mInputLast == es->mInputFirst;
}

double Normalizer::ParamAlong(const ZR_Graph_Edge* e, const ZR_Point& p) const
{
    double du = U(e->mEnd) - U(e->mStart), dv = V(e->mEnd) - V(e->mStart);
    if (std::fabs(du) >= std::fabs(dv))
        return du == 0.0 ? 0.0 : (U(p) - U(e->mStart)) / du;
    return (V(p) - V(e->mStart)) / dv;
}

// Inserts a vertex at p into e and into every edge coincident with it; the
// pieces keep their coincidence rings. Returns the vertex inserted into e.
ZR_Graph_Vertex* Normalizer::SplitEdge(ZR_Graph_Edge* e, const ZR_Point& p)
{
    std::vector<ZR_Graph_Edge*> members;
    for (ZR_Graph_Edge* g = e;;)
    {
        members.push_back(g);
        g = g->mRingNext;
        if (g == e)
            break;
    }
    double eu = U(e->mEnd) - U(e->mStart), ev = V(e->mEnd) - V(e->mStart);
    std::vector<ZR_Graph_Edge*> nearStart, nearEnd;
    ZR_Graph_Vertex* result = nullptr;
    ZR_Graph_Vertex* previous = nullptr;
    for (ZR_Graph_Edge* g : members)
    {
        double param = ParamAlong(g, p);
        ZR_Graph_Vertex* v = new (std::nothrow) ZR_Graph_Vertex();
        ZR_Graph_Edge* piece = v ? new (std::nothrow) ZR_Graph_Edge() : nullptr;
        if (!piece)
        {
            delete v;
            mFailed = true;
            return result;
        }
        ZR_Graph_Vertex* s = g->mStart;
        v->mPoint = p;
        v->mOperand = g->mOperand;
        v->mInputFirst = s->mInputFirst;
        v->mInputLast = s->mInputLast;
        float endT = g->mEnd->mInputFirst == s->mInputFirst ? g->mEnd->mT : 1.0f;
        v->mT = float(s->mT + param * (double(endT) - s->mT));
        piece->mClass0 = g->mClass0;
        piece->mClass1 = g->mClass1;
        piece->mOperand = g->mOperand;
        piece->mTouched = g->mTouched;
        piece->mStart = v;
        piece->mEnd = g->mEnd;
        g->mEnd->mIn = piece;
        g->mEnd = v;
        v->mIn = g;
        v->mOut = piece;
        ++mEdgeCount;
        if (previous)
            ZR_Splice_Rings(previous, v);
        previous = v;
        if (g == e)
            result = v;
        bool sameWay = (U(piece->mEnd) - U(g->mStart)) * eu + (V(piece->mEnd) - V(g->mStart)) * ev > 0.0;
        (sameWay ? nearStart : nearEnd).push_back(g);
        (sameWay ? nearEnd : nearStart).push_back(piece);
    }
    for (std::vector<ZR_Graph_Edge*>* ring : {&nearStart, &nearEnd})
    {
        size_t n = ring->size();
        for (size_t i = 0; i < n; ++i)
        {
            (*ring)[i]->mRingNext = (*ring)[(i + 1) % n];
            (*ring)[(i + 1) % n]->mRingPrev = (*ring)[i];
        }
    }
    return result;
}

// The vertex at p on the chain of pieces from vertex from to vertex to,
// splitting a piece when p lies inside one; null when p lies outside.
ZR_Graph_Vertex* Normalizer::SplitRangeAt(ZR_Graph_Vertex* from, ZR_Graph_Vertex* to, const ZR_Point& p)
{
    for (int32_t guard = 0; guard <= mEdgeCount && !mFailed; ++guard)
    {
        ZR_Graph_Edge* piece = from->mOut;
        double a = ParamAlong(piece, p);
        if (std::fabs(a) <= 1e-6)
            return piece->mStart;
        if (std::fabs(a - 1.0) <= 1e-6)
            return piece->mEnd;
        if (a > 1e-6 && a < 1.0 - 1e-6)
            return SplitEdge(piece, p);
        if (a < 0.0 || piece->mEnd == to)
            return nullptr;
        from = piece->mEnd;
    }
    return nullptr;
}

bool Normalizer::OverlapEdges(const ZR_Graph_Edge* e, const ZR_Graph_Edge* f) const
{
    auto len2 = [this](const ZR_Graph_Edge* g)
    {
        double du = U(g->mEnd) - U(g->mStart), dv = V(g->mEnd) - V(g->mStart);
        return du * du + dv * dv;
    };
    const ZR_Graph_Edge* ref = len2(e) >= len2(f) ? e : f;
    const ZR_Graph_Edge* other = ref == e ? f : e;
    double du = U(ref->mEnd) - U(ref->mStart), dv = V(ref->mEnd) - V(ref->mStart);
    double dl = std::sqrt(du * du + dv * dv);
    if (dl == 0.0)
        return false;
    for (const ZR_Graph_Vertex* p : {other->mStart, other->mEnd})
    {
        // Direction from the farther end of the reference to the point.
        double su = U(p) - U(ref->mStart), sv = V(p) - V(ref->mStart);
        double tu = U(p) - U(ref->mEnd), tv = V(p) - V(ref->mEnd);
        double qu = su, qv = sv;
        if (tu * tu + tv * tv > su * su + sv * sv)
            qu = tu, qv = tv;
        double ql = std::sqrt(qu * qu + qv * qv);
        if (ql == 0.0)
            continue;
        if (std::fabs((du * qv - dv * qu) / (dl * ql)) > 2e-6)
            return false;
    }
    double a0 = ParamAlong(ref, other->mStart->mPoint);
    double a1 = ParamAlong(ref, other->mEnd->mPoint);
    if (a0 <= 1e-6 && a1 <= 1e-6)
        return false;
    if (a0 >= 0.999999 && a1 >= 0.999999)
        return false;
    return true;
}

bool Normalizer::CrossEdges(const ZR_Graph_Edge* e, const ZR_Graph_Edge* f, double& s, double& r,
                            ZR_Point& x) const
{
    double deu = U(e->mEnd) - U(e->mStart), dev = V(e->mEnd) - V(e->mStart);
    double dfu = U(f->mEnd) - U(f->mStart), dfv = V(f->mEnd) - V(f->mStart);
    double det = dfu * dev - dfv * deu;
    if (std::fabs(det) < 1e-6)
        return false;
    double wu = U(f->mStart) - U(e->mStart), wv = V(f->mStart) - V(e->mStart);
    s = (wv * dfu - wu * dfv) / det;
    r = (wv * deu - wu * dev) / det;
    if (s < -1e-6 || s > 1.000001 || r < -1e-6 || r > 1.000001)
        return false;
    // The point is interpolated along f's input edge, crossed with e's input
    // edge: pieces of split edges end at rounded points, and crossings found
    // on them would drift further off the edges with each split.
    const ZR_Graph_Vertex* ea = e->mStart->mInputFirst;
    const ZR_Graph_Vertex* eb = e->mStart->mInputLast;
    const ZR_Graph_Vertex* fa = f->mStart->mInputFirst;
    const ZR_Graph_Vertex* fb = f->mStart->mInputLast;
    double along = r;
    const ZR_Point* a = &f->mStart->mPoint;
    const ZR_Point* b = &f->mEnd->mPoint;
    if (ea && eb && fa && fb)
    {
        double ieu = U(eb) - U(ea), iev = V(eb) - V(ea);
        double ifu = U(fb) - U(fa), ifv = V(fb) - V(fa);
        double idet = ifu * iev - ifv * ieu;
        if (std::fabs(idet) >= 1e-6)
        {
            double iwu = U(fa) - U(ea), iwv = V(fa) - V(ea);
            along = (iwv * ieu - iwu * iev) / idet;
            a = &fa->mPoint;
            b = &fb->mPoint;
        }
    }
    x = ZR_Point{float(a->x + along * (double(b->x) - a->x)), float(a->y + along * (double(b->y) - a->y)),
                 float(a->z + along * (double(b->z) - a->z))};
    return true;
}

void Normalizer::FindOverlaps()
{
    for (ZR_Graph_Contour* ci = mContours; ci && !mFailed; ci = ci->mNext)
        for (ZR_Graph_Contour* cj = ci; cj && !mFailed; cj = cj->mNext)
            ForEdges(
                ci,
                [&](ZR_Graph_Edge* e)
                {
                    auto test = [&](ZR_Graph_Edge* f)
                    {
                        if (f == e || SameRing(e, f) || !OverlapEdges(e, f))
                            return;
                        ZR_Graph_Vertex* es = e->mStart;
                        ZR_Graph_Vertex* ee = e->mEnd;
                        ZR_Graph_Vertex* fs = f->mStart;
                        ZR_Graph_Vertex* fe = f->mEnd;
                        // Split each edge at the other's ends and tie the pieces
                        // that lie on the shared stretch together.
                        for (ZR_Graph_Vertex* fv : {fs, fe})
                            if (ZR_Graph_Vertex* v = SplitRangeAt(es, ee, fv->mPoint))
                                ZR_Splice_Rings(v, fv);
                        for (ZR_Graph_Vertex* ev : {es, ee})
                            if (ZR_Graph_Vertex* v = SplitRangeAt(fs, fe, ev->mPoint))
                                ZR_Splice_Rings(v, ev);
                        // The pieces run from es to ee and from fs to fe; the
                        // counters only guard against a broken chain.
                        int32_t outer = 0;
                        for (ZR_Graph_Vertex* pv = es; pv != ee && !mFailed && outer++ <= mEdgeCount;
                             pv = pv->mOut->mEnd)
                        {
                            ZR_Graph_Edge* pe = pv->mOut;
                            int32_t inner = 0;
                            for (ZR_Graph_Vertex* qv = fs; qv != fe && inner++ <= mEdgeCount;
                                 qv = qv->mOut->mEnd)
                            {
                                ZR_Graph_Edge* pf = qv->mOut;
                                if ((SamePlace(pe->mStart, pf->mStart) && SamePlace(pe->mEnd, pf->mEnd)) ||
                                    (SamePlace(pe->mStart, pf->mEnd) && SamePlace(pe->mEnd, pf->mStart)))
                                {
                                    JoinRings(pe, pf);
                                    pe->mTouched = pf->mTouched = true;
                                }
                            }
                        }
                        e->mTouched = f->mTouched = true;
                        mInfo->mSelfIntersection = 1;
                    };
                    if (cj == ci)
                    {
                        for (ZR_Graph_Edge* f = e->mEnd->mOut; f->mStart != ci->mFirst && !mFailed;
                             f = f->mEnd->mOut)
                            test(f);
                    }
                    else
                        ForEdges(cj, test);
                });
}

void Normalizer::FindCrossings()
{
    for (ZR_Graph_Contour* ci = mContours; ci && !mFailed; ci = ci->mNext)
        for (ZR_Graph_Contour* cj = ci; cj && !mFailed; cj = cj->mNext)
            ForEdges(ci,
                     [&](ZR_Graph_Edge* e)
                     {
                         auto test = [&](ZR_Graph_Edge* f)
                         {
                             // Edges that already meet at an end cross nowhere else
                             // (collinear ones are the overlap search's business).
                             if (f == e || Adjacent(e, f) || SamePlace(e->mStart, f->mStart) ||
                                 SamePlace(e->mStart, f->mEnd) || SamePlace(e->mEnd, f->mStart) ||
                                 SamePlace(e->mEnd, f->mEnd))
                                 return;
                             if (mEdgeCount > mEdgeLimit)
                             {
                                 // Rounding keeps splitting nearly parallel edges.
                                 mFailed = true;
                                 return;
                             }
                             double s, r;
                             ZR_Point x;
                             if (!CrossEdges(e, f, s, r, x))
                                 return;
                             ZR_Graph_Vertex* ve =
                                 s <= 1e-5 ? e->mStart : (s >= 1.0 - 1e-5 ? e->mEnd : SplitEdge(e, x));
                             ZR_Graph_Vertex* vf =
                                 r <= 1e-5 ? f->mStart : (r >= 1.0 - 1e-5 ? f->mEnd : SplitEdge(f, x));
                             if (!ve || !vf)
                                 return;
                             if (ZR_Splice_Rings(ve, vf))
                             {
                                 e->mTouched = f->mTouched = true;
                                 mInfo->mSelfIntersection = 1;
                             }
                         };
                         if (cj == ci)
                         {
                             for (ZR_Graph_Edge* f = e->mEnd->mOut; f->mStart != ci->mFirst && !mFailed;
                                  f = f->mEnd->mOut)
                                 test(f);
                         }
                         else
                             ForEdges(cj, test);
                     });
}

// The vertices joined at one place can hold points a rounding step apart
// (each crossing point is interpolated along another edge); they all take one
// point, an input vertex's when the ring has one, so that the traced contours
// meet exactly where the edges do.
void Normalizer::UnifyRingPoints()
{
    for (ZR_Graph_Contour* c = mContours; c; c = c->mNext)
        ForEdges(c,
                 [&](ZR_Graph_Edge* e)
                 {
                     ZR_Graph_Vertex* v = e->mStart;
                     if (v->mRingNext == v)
                         return;
                     ZR_Graph_Vertex* keep = v;
                     for (ZR_Graph_Vertex* w = v->mRingNext; w != v && keep->mInputFirst != keep;
                          w = w->mRingNext)
                         if (w->mInputFirst == w)
                             keep = w;
                     for (ZR_Graph_Vertex* w = v->mRingNext; w != v; w = w->mRingNext)
                         w->mPoint = keep->mPoint;
                     v->mPoint = keep->mPoint;
                 });
}

// Contribution of edge g to the winding counter of a ray from (mu, mv),
// running along -u, or along +v when alongV is set.
int32_t Normalizer::Crossing(const ZR_Graph_Edge* g, double mu, double mv, bool alongV) const
{
    double su = U(g->mStart), sv = V(g->mStart), eu = U(g->mEnd), ev = V(g->mEnd);
    if (!alongV)
    {
        if ((sv > mv) == (ev > mv))
            return 0;
        double x = su + (mv - sv) * (eu - su) / (ev - sv);
        if (!(x < mu))
            return 0;
        return ev > sv ? 1 : -1;
    }
    if ((su > mu) == (eu > mu))
        return 0;
    double y = sv + (mu - su) * (ev - sv) / (eu - su);
    if (!(y > mv))
        return 0;
    return eu > su ? 1 : -1;
}

void Normalizer::Classify(ZR_Graph_Edge* e)
{
    if (e->mClass0 != 0 && e->mClass1 != 0)
        return;
    double mu = 0.5 * (U(e->mStart) + U(e->mEnd));
    double mv = 0.5 * (V(e->mStart) + V(e->mEnd));
    bool alongV = !(std::fabs(V(e->mEnd) - V(e->mStart)) > std::fabs(U(e->mEnd) - U(e->mStart)));
    const bool evenOdd = mInfo->mFillRule == 0;
    auto add = [evenOdd](int32_t counter, int32_t crossing)
    {
        if (crossing == 0)
            return counter;
        return evenOdd ? 1 - counter : counter + crossing;
    };
    int32_t near = 0;
    for (ZR_Graph_Contour* c = mContours; c; c = c->mNext)
        ForEdges(c,
                 [&](ZR_Graph_Edge* g)
                 {
                     if (!SameRing(e, g))
                         near = add(near, Crossing(g, mu, mv, alongV));
                 });
    int32_t far = near;
    for (ZR_Graph_Edge* g = e;;)
    {
        double su = U(g->mStart), sv = V(g->mStart), eu = U(g->mEnd), ev = V(g->mEnd);
        far = add(far, alongV ? (eu > su ? 1 : -1) : (ev > sv ? 1 : -1));
        g = g->mRingNext;
        if (g == e)
            break;
    }
    int32_t cls = near != 0 && far != 0 ? 4 : (near != 0 ? 2 : (far != 0 ? 1 : 4));
    for (ZR_Graph_Edge* g = e;;)
    {
        g->mClass0 = cls;
        g->mClass1 = 3; // no second operand: outside it on both sides
        g = g->mRingNext;
        if (g == e)
            break;
    }
}

ZR_Contour_Set_Data* Normalizer::Trace()
{
    std::vector<int32_t> counts;
    std::vector<ZR_Point> points;
    auto markTraced = [](ZR_Graph_Edge* e)
    {
        for (ZR_Graph_Edge* g = e;;)
        {
            g->mClass0 = g->mClass1 = kTraced;
            g = g->mRingNext;
            if (g == e)
                break;
        }
    };
    bool gaveUp = false;
    for (ZR_Graph_Contour* c = mContours; c && !gaveUp; c = c->mNext)
        ForEdges(c,
                 [&](ZR_Graph_Edge* start)
                 {
                     if (gaveUp || !Keep(start))
                         return;
                     ZR_Graph_Edge* e = start;
                     bool forward = true;
                     int32_t n = 0;
                     for (int32_t steps = 0;; ++steps)
                     {
                         if (steps > mEdgeCount)
                         {
                             gaveUp = true;
                             return;
                         }
                         markTraced(e);
                         ZR_Graph_Vertex* v = forward ? e->mEnd : e->mStart;
                         points.push_back(v->mPoint);
                         ++n;
                         ZR_Graph_Edge* next = forward ? v->mOut : v->mIn;
                         if (next == start)
                             break;
                         if (Keep(next))
                         {
                             e = next;
                             continue;
                         }
                         ZR_Graph_Edge* found = nullptr;
                         for (ZR_Graph_Vertex* w = v->mRingNext; w != v; w = w->mRingNext)
                         {
                             if (Keep(w->mOut))
                             {
                                 found = w->mOut;
                                 forward = true;
                                 break;
                             }
                             if (Keep(w->mIn))
                             {
                                 found = w->mIn;
                                 forward = false;
                                 break;
                             }
                         }
                         if (found)
                         {
                             e = found;
                             continue;
                         }
                         bool closes = false;
                         for (ZR_Graph_Vertex* w = v;;)
                         {
                             if (w->mOut == start || w->mIn == start)
                                 closes = true;
                             w = w->mRingNext;
                             if (w == v)
                                 break;
                         }
                         if (!closes)
                         {
                             gaveUp = true;
                             return;
                         }
                         break;
                     }
                     counts.push_back(n);
                 });
    if (gaveUp)
    {
        ZR_Contour_Set_Data* copy =
            new (std::nothrow) ZR_Contour_Set_Data(mSet->mContourCount, mSet->mCounts, mSet->mPoints, true);
        if (copy)
            copy->mFillRule = 2;
        return copy;
    }
    return new (std::nothrow) ZR_Contour_Set_Data(int32_t(counts.size()), counts.data(),
                                                  points.empty() ? nullptr : points.data(), true);
}

ZR_Contour_Set_Data* Normalizer::Run()
{
    if (!BuildGraph())
        return nullptr;
    // Every pair of input edges crosses at most once, splitting both.
    mEdgeLimit = int64_t(mEdgeCount) * mEdgeCount + 2 * int64_t(mEdgeCount);
    if (mInfo->mSelfIntersection != 0)
    {
        FindOverlaps();
        if (!mFailed)
            FindCrossings();
        if (!mFailed)
            UnifyRingPoints();
        if (mInfo->mSelfIntersection == -1)
            mInfo->mSelfIntersection = 0;
    }
    if (mFailed)
        return nullptr;
    bool interior = false;
    for (ZR_Graph_Contour* c = mContours; c; c = c->mNext)
        ForEdges(c,
                 [&](ZR_Graph_Edge* e)
                 {
                     Classify(e);
                     if (e->mClass0 == 4)
                         interior = true;
                     // An even number of coincident edges cancels out under
                     // the even-odd rule, so the set cannot be kept as it is.
                     int32_t coincident = 1;
                     for (ZR_Graph_Edge* g = e->mRingNext; g != e; g = g->mRingNext)
                         ++coincident;
                     if (coincident % 2 == 0)
                         interior = true;
                 });
    if (!interior)
        return new (std::nothrow)
            ZR_Contour_Set_Data(mSet->mContourCount, mSet->mCounts, mSet->mPoints, true);
    return Trace();
}

} // namespace

ZR_Contour_Set_Data* ZR_Normalize_Contours(ZR_Contour_Set_Data* set, int32_t)
{
    if (!set)
        return nullptr;
    if (set->mFillRule == 0)
        return new (std::nothrow) ZR_Contour_Set_Data(set->mContourCount, set->mCounts, set->mPoints, true);
    if (!set->mPoints || set->mPointCount <= 0 || !set->mCounts)
        return new (std::nothrow) ZR_Contour_Set_Data(0, nullptr, nullptr, true);
    if (!ZR_All_Finite(set->mPointCount, set->mPoints))
        return nullptr;
    ZR_Contour_Processing_Info_S* info = set->ProcessingInfo();
    if (!info)
        return nullptr;
    if (info->mAxisU == -1)
        ZR_Choose_Axes(info, set->mPointCount, set->mPoints);
    info->mFillRule = set->mFillRule;
    Normalizer normalizer(set, info);
    return normalizer.Run();
}

} // namespace Vyx::Tarvik
