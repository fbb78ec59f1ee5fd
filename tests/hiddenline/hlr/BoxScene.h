#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/hiddenline/HLRTestSupport.h"

namespace HLRTests
{
// Axis-aligned boxes seen by an orthographic camera along a direction, with
// the exact visible length of their edges: each edge is sampled finely and a
// point counts as visible when the ray from it towards the viewer passes
// through no box's inside.
struct BoxScene
{
    struct Box
    {
        vec3<float> lo, hi;
        int object;
    };
    std::vector<Box> boxes;
    vec3<double> dir; // the view direction, unit
    double window = 24.0;
    // A perspective camera at `distance` from the centre seeing the window
    // at the centre; 0: orthographic.
    double distance = 0.0;

    BoxScene(vec3<double> view, double windowWidth) : window(windowWidth)
    {
        const double n = std::sqrt(view.x * view.x + view.y * view.y + view.z * view.z);
        dir = {view.x / n, view.y / n, view.z / n};
    }
    void Add(vec3<float> lo, float size, int object) { boxes.push_back({lo, {lo.x + size, lo.y + size, lo.z + size}, object}); }

    vec3<float> Centre() const
    {
        vec3<float> lo = boxes[0].lo, hi = boxes[0].hi;
        for (const Box& b : boxes)
        {
            lo = {std::min(lo.x, b.lo.x), std::min(lo.y, b.lo.y), std::min(lo.z, b.lo.z)};
            hi = {std::max(hi.x, b.hi.x), std::max(hi.y, b.hi.y), std::max(hi.z, b.hi.z)};
        }
        return {0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z)};
    }

    vec3<double> Eye() const
    {
        const vec3<float> c = Centre();
        const double back = distance > 0.0 ? distance : 100.0;
        return {c.x - back * dir.x, c.y - back * dir.y, c.z - back * dir.z};
    }

    // The camera: 100 units back from the boxes' centre (or `distance` for a
    // perspective one), up +z.
    Objects::AutoPtr<Devices::ARenderCamera> Camera() const
    {
        const vec3<float> c = Centre();
        const vec3<double> e = Eye();
        const vec3<float> eye{float(e.x), float(e.y), float(e.z)};
        const float fov = float(2.0 * std::atan(0.5 * window / std::max(distance, 1e-9)));
        return Objects::MakeShared<Devices::ARenderCamera>(
            new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(eye, c, {0.0f, 0.0f, 1.0f})),
            new Objects::SharedMatrix(
                distance > 0.0 ? Objects::ADevMatrix::ComputeFOVProjection(fov, 1.0f, 1.0f, 300.0f, true)
                               : Objects::ADevMatrix::ComputeOrthoProjection(float(window), float(window), 1.0f,
                                                                             300.0f, true)));
    }

    // Whether the ray from p towards the viewer runs through the inside of a
    // box (before the eye, for a perspective camera).
    bool Hidden(const vec3<double>& p) const
    {
        const double eps = 1e-9;
        vec3<double> toViewer{-dir.x, -dir.y, -dir.z};
        double reach = 1e30;
        if (distance > 0.0)
        {
            const vec3<double> e = Eye();
            toViewer = {e.x - p.x, e.y - p.y, e.z - p.z};
            reach = std::sqrt(toViewer.x * toViewer.x + toViewer.y * toViewer.y + toViewer.z * toViewer.z);
            toViewer = {toViewer.x / reach, toViewer.y / reach, toViewer.z / reach};
        }
        for (const Box& b : boxes)
        {
            double t0 = eps, t1 = reach;
            const double o[3] = {p.x, p.y, p.z}, d[3] = {toViewer.x, toViewer.y, toViewer.z};
            const double lo[3] = {b.lo.x, b.lo.y, b.lo.z}, hi[3] = {b.hi.x, b.hi.y, b.hi.z};
            bool empty = false;
            for (int k = 0; k < 3 && !empty; ++k)
            {
                if (std::fabs(d[k]) < 1e-15)
                {
                    empty = o[k] <= lo[k] || o[k] >= hi[k];
                    continue;
                }
                double a = (lo[k] - o[k]) / d[k], c = (hi[k] - o[k]) / d[k];
                if (a > c)
                    std::swap(a, c);
                t0 = std::max(t0, a);
                t1 = std::min(t1, c);
                empty = t0 >= t1 - 1e-9;
            }
            if (!empty)
                return true;
        }
        return false;
    }

    // The projected visible length of the edges of box `only` (every box: -1;
    // `inSpace`: their length in space, for either camera).
    double VisibleLength(int only = -1, bool inSpace = false) const
    {
        double total = 0.0;
        const int steps = 4000;
        for (size_t k = 0; k < boxes.size(); ++k)
        {
            if (only >= 0 && size_t(only) != k)
                continue;
            const Box& b = boxes[k];
            for (int axis = 0; axis < 3; ++axis)
                for (int side = 0; side < 4; ++side)
                {
                    double a[3] = {b.lo.x, b.lo.y, b.lo.z}, e[3] = {b.lo.x, b.lo.y, b.lo.z};
                    const double hi[3] = {b.hi.x, b.hi.y, b.hi.z};
                    const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
                    a[o1] = e[o1] = (side & 1) ? hi[o1] : a[o1];
                    a[o2] = e[o2] = (side & 2) ? hi[o2] : a[o2];
                    e[axis] = hi[axis];
                    const double along[3] = {axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0};
                    const double c = along[0] * dir.x + along[1] * dir.y + along[2] * dir.z;
                    const double projected = (e[axis] - a[axis]) * (inSpace ? 1.0 : std::sqrt(1.0 - c * c));
                    int visible = 0;
                    for (int s = 0; s < steps; ++s)
                    {
                        const double f = (s + 0.5) / steps;
                        const vec3<double> p{a[0] + f * (e[0] - a[0]), a[1] + f * (e[1] - a[1]), a[2] + f * (e[2] - a[2])};
                        visible += Hidden(p) ? 0 : 1;
                    }
                    total += projected * visible / steps;
                }
        }
        return total;
    }

    // Every box as a node of 12 triangles and a node of its 12 edges
    // (`separate`), or all boxes in one triangle node and one line node.
    void AddTo(HLRRig& rig, bool separate, bool zeroIds = false) const
    {
        const std::vector<uint32_t> faces = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                             2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
        const std::vector<uint32_t> edges = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 1, 3, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};
        std::vector<float> v;
        std::vector<uint32_t> f, e;
        for (const Box& b : boxes)
        {
            if (separate)
            {
                v.clear();
                f.clear();
                e.clear();
            }
            const uint32_t base = uint32_t(v.size() / 3);
            for (int i = 0; i < 8; ++i)
                v.insert(v.end(), {(i & 1) ? b.hi.x : b.lo.x, (i & 2) ? b.hi.y : b.lo.y, (i & 4) ? b.hi.z : b.lo.z});
            for (uint32_t i : faces)
                f.push_back(base + i);
            for (uint32_t i : edges)
                e.push_back(base + i);
            if (separate)
            {
                rig.AddMesh(Objects::EPRIMITIVE_TRIANGLELIST, v, zeroIds ? 0 : b.object, f);
                rig.AddMesh(Objects::EPRIMITIVE_LINELIST, v, zeroIds ? 0 : b.object, e);
            }
        }
        if (!separate)
        {
            rig.AddMesh(Objects::EPRIMITIVE_TRIANGLELIST, v, zeroIds ? 0 : 1, f);
            rig.AddMesh(Objects::EPRIMITIVE_LINELIST, v, zeroIds ? 0 : 1, e);
        }
    }

    // The length in space of what the host received.
    double ReceivedLengthInSpace(const CollectingOutput& output) const { return LengthInSpace(output); }

    // The projected length of what the host received, in world units.
    double ReceivedLength(const CollectingOutput& output) const
    {
        double total = 0.0;
        for (const Received& r : output.items)
            for (size_t i = 0; i + 1 < r.points.size(); i += 2)
                total += 0.5 * window *
                         std::hypot(double(r.points[i + 1].x - r.points[i].x), double(r.points[i + 1].y - r.points[i].y));
        return total;
    }
};
} // namespace HLRTests
