/*
 * Turns a raw glyph's point contours into a tree of reference-counted curves, and can duplicate
 * that tree. The constructor walks the contours in order, builds the segments and quadratics of
 * each, and files the contour under the component whose contour count is not yet used up. Both the
 * constructor and the deep copy attach children through one helper that takes a temporary
 * reference, so a child its parent refuses is freed at once.
 */
#pragma once

#include <cstdint>

#include "platform/objects/containers/ListBase.h"
#include "platform/objects/geometry/Box2.h"
#include "platform/objects/geometry/curves/BezierCurve.h"
#include "platform/objects/geometry/curves/LineSegment.h"
#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "text/fonts/outlines/TTRawGlyph.h"

namespace Vyx::Text
{

// A glyph outline of curves: its items are component lists, whose items are
// contour lists of line segments and quadratic Bezier curves (z = 0). It
// keeps the glyph's box and the frame stamp of its last use.
template <class T> class TTGlyphOutline : public Objects::ListOfCurves<T>
{
public:
    TTGlyphOutline() = default;
    explicit TTGlyphOutline(const TTRawGlyph& raw);
    TTGlyphOutline(const TTGlyphOutline&) = delete;
    TTGlyphOutline& operator=(const TTGlyphOutline&) = delete;

    // A copy that shares no curve with this one; null when out of memory.
    TTGlyphOutline* DeepCopy() const;

    const Objects::_Box2& Box() const { return mBox; }
    void Box(const Objects::_Box2& box) { mBox = box; }
    uint32_t FrameStamp() const { return mFrameStamp; }
    void FrameStamp(uint32_t stamp) { mFrameStamp = stamp; }

private:
    Objects::_Box2 mBox;
    uint32_t mFrameStamp = 0;
};

template <class T> using TTGlyphOutlineList = Objects::_ArrayList<TTGlyphOutline<T>*, Objects::RefCountedLifetime<TTGlyphOutline<T>*>>;

namespace OutlineDetail
{
template <class T> vec3<T> At(const TTCtrlPoint& p) { return vec3<T>{T(p.x), T(p.y), T(0)}; }

// The result carries no reference yet. Append accepts null, so a failed allocation here simply
// becomes false there.
template <class T> Objects::BezierCurve<T>* Quadratic(const vec3<T>& a, const vec3<T>& b, const vec3<T>& c)
{
    auto* curve = new (std::nothrow) Objects::BezierCurve<T>();
    if (!curve)
        return nullptr;
    Objects::ListOfPoints3D<T> points;
    points.Add(a);
    points.Add(b);
    points.Add(c);
    curve->Set(points);
    return curve;
}

// Adds a new curve to a list, deleting it when the list cannot hold it.
template <class T> bool Append(Objects::ListOfCurves<T>* list, Objects::Curve<T>* curve)
{
    if (!curve)
        return false;
    // With this temporary reference the release below deletes a curve the list refused, while an
    // accepted one lives on through the list.
    curve->AddRef();
    const bool added = list->Add(curve);
    curve->ReleaseRef();
    return added;
}
} // namespace OutlineDetail

template <class T> TTGlyphOutline<T>::TTGlyphOutline(const TTRawGlyph& raw)
{
    if (raw.ComponentsCount() < 1)
        return;
    Objects::ListOfCurves<T>* component = nullptr;
    int componentIndex = -1;
    int held = 0;
    for (int c = 0; c < raw.CurvesCount(); ++c)
    {
        const TTCurve* curve = raw.GetCurve(c);
        auto* contour = new (std::nothrow) Objects::ListOfCurves<T>();
        if (!contour)
            continue;
        const int n = curve->PointsCount();
        // Each step looks back one point, so the walk starts at the second. For on-curve A, B,
        // off-curve C, on-curve D and the repeated A, j = 1 gives segment A-B, j = 2 gives
        // quadratic B-C-D and moves on to j = 4, which gives segment D-A.
        for (int j = 1; j < n; ++j)
        {
            const TTCtrlPoint& p = curve->GetPoint(j);
            const TTCtrlPoint& prev = curve->GetPoint(j - 1);
            if (p.onCurve)
            {
                // The previous point is off-curve only when the contour starts with one; its curve
                // is then made at the end, from the repeated first point.
                if (prev.onCurve)
                    OutlineDetail::Append<T>(contour, new (std::nothrow) Objects::LineSegment<T>(
                                                          OutlineDetail::At<T>(prev), OutlineDetail::At<T>(p)));
                continue;
            }
            // Past the end the contour goes on at its second point (the
            // last point repeats the first).
            const int k = j + 1 < n ? j + 1 : j + 2 - n;
            // With n = 4 and an off-curve first point repeated at j = 3, k is 3 + 2 - 4 = 1, so
            // the curve runs from point 2 to point 1.
            OutlineDetail::Append<T>(contour, OutlineDetail::Quadratic<T>(OutlineDetail::At<T>(prev),
                                                                          OutlineDetail::At<T>(p),
                                                                          OutlineDetail::At<T>(curve->GetPoint(k))));
            ++j; // that point ends the curve
        }
        // Counts 2, 0, 1 with four contours: the first two fill the first component, the zero is
        // skipped, the third contour opens the last component and the fourth joins it.
        if (!component || (componentIndex < raw.ComponentsCount() && held >= raw.GetComponent(componentIndex)))
        {
            int next = componentIndex + 1;
            while (next < raw.ComponentsCount() && raw.GetComponent(next) < 1)
                ++next;
            // More contours than the components count go to the last one.
            if (next < raw.ComponentsCount() || !component)
            {
                // When every count is below one, next equals the components count and the one list
                // made here takes all contours; the index test above then keeps GetComponent in
                // range.
                componentIndex = next;
                auto* fresh = new (std::nothrow) Objects::ListOfCurves<T>();
                if (!OutlineDetail::Append<T>(this, fresh))
                {
                    contour->AddRef(); // frees it
                    contour->ReleaseRef();
                    continue;
                }
                component = fresh;
                held = 0;
            }
        }
        OutlineDetail::Append<T>(component, contour);
        ++held;
    }
    mBox = raw.GetBoundBox();
}

// Rebuilds the tree level by level. The first failure clears complete, which stops all three
// loops. The caller receives a copy that holds no reference yet.
template <class T> TTGlyphOutline<T>* TTGlyphOutline<T>::DeepCopy() const
{
    auto* copy = new (std::nothrow) TTGlyphOutline<T>();
    if (!copy)
        return nullptr;
    copy->mBox = mBox;
    copy->mFrameStamp = mFrameStamp;
    bool complete = true;
    for (int i = 0; i < this->Count() && complete; ++i)
    {
        auto* component = static_cast<Objects::ListOfCurves<T>*>((*this)[i]);
        auto* newComponent = new (std::nothrow) Objects::ListOfCurves<T>();
        // Attached before it is filled, so that releasing the copy also frees whatever was built
        // beneath it.
        complete = OutlineDetail::Append<T>(copy, newComponent);
        for (int c = 0; complete && c < component->Count(); ++c)
        {
            auto* contour = static_cast<Objects::ListOfCurves<T>*>((*component)[c]);
            auto* newContour = new (std::nothrow) Objects::ListOfCurves<T>();
            complete = OutlineDetail::Append<T>(newComponent, newContour);
            for (int k = 0; complete && k < contour->Count(); ++k)
            {
                Objects::Curve<T>* curve = (*contour)[k];
                if (auto* segment = dynamic_cast<Objects::LineSegment<T>*>(curve))
                    complete = OutlineDetail::Append<T>(
                        newContour, new (std::nothrow) Objects::LineSegment<T>(segment->Start(), segment->End()));
                else if (auto* bezier = dynamic_cast<Objects::BezierCurve<T>*>(curve))
                {
                    const auto& p = bezier->ControlPoints();
                    // Quadratic takes exactly three points, so a Bezier curve with another number
                    // fails the whole copy.
                    complete = p.size() == 3 &&
                               OutlineDetail::Append<T>(newContour, OutlineDetail::Quadratic<T>(p[0], p[1], p[2]));
                }
            }
        }
    }
    if (!complete)
    {
        // Taking and dropping a first reference deletes the partial copy.
        copy->AddRef();
        copy->ReleaseRef();
        return nullptr;
    }
    return copy;
}

} // namespace Vyx::Text
