#include "platform/devices/meshes/analysis/MeshSmoothContour.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/analysis/MeshData.h"
#include "platform/devices/meshes/analysis/MeshEdgeMatchChannel.h"

namespace Vyx::Devices
{
namespace
{
inline double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline int Next(int c)
{
    return 3 * (c / 3) + (c % 3 + 1) % 3;
}

inline int Prev(int c)
{
    return 3 * (c / 3) + (c % 3 + 2) % 3;
}

// Mesh normals more than this angle apart at one point: a shading break.
// Normals computed for each side of a seam, or flat ones over a fine mesh,
// stay below it.
constexpr double kNormalBreakAngle = 10.0;

// The mesh's own normal stream, when its vertex buffer has one of three floats.
const float* NormalStream(const MeshData& mesh, int& stride)
{
    AVertexBuffer* vertices = mesh.VertexBuffer();
    AVertexFormat* format = vertices ? vertices->VertexFormat() : nullptr;
    const int field = format ? format->IndexOf(eUsageNormal) : -1;
    if (field < 0 || format->Field(field).type != eFieldFloat3)
        return nullptr;
    const VertexField& f = format->Field(field);
    const uint8_t* data = vertices->StreamData(f.stream);
    if (!data)
        return nullptr;
    stride = vertices->Stride(f.stream);
    return reinterpret_cast<const float*>(data) + f.offset;
}
// The point at t along the edge from a to b (smooth normals na, nb) carried
// from the chord onto the smooth surface the normals stand for: half the
// blend of its offsets to the two ends' tangent planes (Phong tessellation
// with a shape factor of 1/2), which puts a chord's points on the circle
// through its ends to second order in the angle between the normals. The
// contour then lies on the surface a mesh of a curved face approximates, not
// on the chord a little inside it, where the mesh's own faces (a cap's
// polygon, the facets in front of a back-facing one) would cover it. The
// offset is added to `moved`: it points away from the side the surface
// folds to, seen from the viewer.
vec3<float> OnSmoothEdge(const float* a, const float* na, const float* b, const float* nb, double t, double* moved)
{
    double p[3], offset[3];
    for (int i = 0; i < 3; ++i)
        p[i] = a[i] + t * (double(b[i]) - a[i]);
    double da = 0.0, db = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        da += (p[i] - a[i]) * na[i];
        db += (p[i] - b[i]) * nb[i];
    }
    for (int i = 0; i < 3; ++i)
    {
        offset[i] = -0.5 * ((1.0 - t) * da * na[i] + t * db * nb[i]);
        moved[i] += offset[i];
    }
    return vec3<float>{float(p[0] + offset[0]), float(p[1] + offset[1]), float(p[2] + offset[2])};
}

// The twin of every corner, with the boundary edges of a seam whose
// positions were computed twice (their ends apart by rounding only, 1e-6 of
// the model's size, run the other way by another face) paired as the exact
// silhouette pairs them: the smooth normals then reach across the seam.
std::vector<int> Twins(const MeshData& mesh, const MeshEdgeMatchChannel& match)
{
    std::vector<int> twin(match.Twins(), match.Twins() + match.CornerCount());
    std::vector<int> open;
    double size = 0;
    for (int c = 0; c < match.CornerCount(); ++c)
        if (twin[size_t(c)] == MeshEdgeMatchChannel::kBoundary)
        {
            open.push_back(c);
            const float* p = mesh.Position(mesh.Corner(c));
            size = std::max({size, std::fabs(double(p[0])), std::fabs(double(p[1])), std::fabs(double(p[2]))});
        }
    const double tolerance = 1e-6 * 2 * size;
    auto start = [&](int c) { return mesh.Position(mesh.Corner(c)); };
    auto end = [&](int c) { return mesh.Position(mesh.Corner(Next(c))); };
    auto near = [&](const float* a, const float* b)
    {
        return std::fabs(double(a[0]) - b[0]) <= tolerance && std::fabs(double(a[1]) - b[1]) <= tolerance &&
               std::fabs(double(a[2]) - b[2]) <= tolerance;
    };
    auto mid = [&](int c) { return (double(start(c)[0]) + end(c)[0]) * 0.5; };
    std::sort(open.begin(), open.end(), [&](int a, int b) { return mid(a) < mid(b); });
    for (size_t i = 0; i < open.size(); ++i)
    {
        const int c = open[i];
        if (twin[size_t(c)] != MeshEdgeMatchChannel::kBoundary || near(start(c), end(c)))
            continue;
        for (size_t j = i + 1; j < open.size() && mid(open[j]) - mid(c) <= tolerance; ++j)
        {
            const int d = open[j];
            if (twin[size_t(d)] != MeshEdgeMatchChannel::kBoundary || c / 3 == d / 3 || !near(start(c), end(d)) ||
                !near(end(c), start(d)))
                continue;
            twin[size_t(c)] = d;
            twin[size_t(d)] = c;
            break;
        }
    }
    return twin;
}
} // namespace

bool MeshSmoothContour::Build(const MeshData& mesh)
{
    mFaces.clear();
    mPlanes.clear();
    mCreases.clear();
    mSharedPoints.clear();
    mSharedStart.clear();
    mSharedFaces.clear();
    const MeshEdgeMatchChannel* match = mesh.EdgeMatchChannel();
    if (!match)
        return false;
    const int faces = mesh.TriangleCount();
    try
    {
        // Unit face normals and the angle at every corner.
        std::vector<double> normal(size_t(faces) * 3, 0.0), angle(size_t(faces) * 3, 0.0);
        for (int f = 0; f < faces; ++f)
        {
            if (!mesh.IsValidFace(f))
                continue;
            double p[3][3];
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 3; ++i)
                    p[k][i] = mesh.Position(mesh.Corner(3 * f + k))[i];
            const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double w[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
            double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            const double length = std::sqrt(Dot(n, n));
            for (int i = 0; i < 3; ++i)
                normal[size_t(f) * 3 + i] = n[i] / length;
            for (int k = 0; k < 3; ++k)
            {
                const double* a = p[k];
                const double* b = p[(k + 1) % 3];
                const double* c = p[(k + 2) % 3];
                const double x[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const double y[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                const double lengths = std::sqrt(Dot(x, x) * Dot(y, y));
                angle[size_t(3 * f + k)] = lengths > 0 ? std::acos(std::clamp(Dot(x, y) / lengths, -1.0, 1.0)) : 0.0;
            }
        }

        // Every corner's edge: whether the fan of a vertex stops there (a
        // boundary, no edge, or a crease), and the creases themselves.
        int normalStride = 0;
        const float* meshNormals = NormalStream(mesh, normalStride);
        const double cosBreak = std::cos(kNormalBreakAngle * M_PI / 180.0);
        auto normalsDiffer = [&](uint32_t a, uint32_t b)
        {
            if (!meshNormals || a == b)
                return false;
            const float* m = meshNormals + size_t(a) * size_t(normalStride);
            const float* n = meshNormals + size_t(b) * size_t(normalStride);
            const double u[3] = {m[0], m[1], m[2]}, w[3] = {n[0], n[1], n[2]};
            const double lengths = std::sqrt(Dot(u, u) * Dot(w, w));
            return lengths > 0 && Dot(u, w) < cosBreak * lengths;
        };
        const double cosCrease = std::cos(kCreaseAngle * M_PI / 180.0);
        const int corners = 3 * faces;
        std::vector<uint8_t> stop(size_t(corners), 1);
        std::vector<int> compact(size_t(faces), -1);
        int usable = 0;
        for (int f = 0; f < faces; ++f)
            if (mesh.IsValidFace(f))
                compact[size_t(f)] = usable++;
        const std::vector<int> twin = Twins(mesh, *match);
        for (int c = 0; c < corners; ++c)
        {
            const int t = twin[size_t(c)];
            if (t < 0)
                continue;
            const int f = c / 3, g = t / 3;
            // The twin runs the same edge the other way: its next corner is c's vertex.
            const bool crease = Dot(&normal[size_t(f) * 3], &normal[size_t(g) * 3]) < cosCrease ||
                                normalsDiffer(mesh.Corner(c), mesh.Corner(Next(t))) ||
                                normalsDiffer(mesh.Corner(Next(c)), mesh.Corner(t));
            stop[size_t(c)] = crease ? 1 : 0;
            if (crease && t < c)
            {
                Crease e{};
                const float* a = mesh.Position(mesh.Corner(c));
                const float* b = mesh.Position(mesh.Corner(Next(c)));
                std::copy(a, a + 3, e.a);
                std::copy(b, b + 3, e.b);
                e.f = compact[size_t(f)];
                e.g = compact[size_t(g)];
                mCreases.push_back(e);
            }
        }

        mSharedStart.push_back(0);
        for (int e = 0; e < match->SharedEdgeCount(); ++e)
        {
            const int c = match->SharedEdgeCorner(e);
            const float *a = mesh.Position(mesh.Corner(c)), *b = mesh.Position(mesh.Corner(Next(c)));
            mSharedPoints.insert(mSharedPoints.end(), {a[0], a[1], a[2], b[0], b[1], b[2]});
            int count;
            const int* on = match->SharedEdgeFaces(e, count);
            for (int i = 0; i < count; ++i)
                mSharedFaces.push_back(compact[size_t(on[i])]);
            mSharedStart.push_back(int(mSharedFaces.size()));
        }

        // Smooth normals: around the corner's vertex both ways, up to a stop.
        mFaces.resize(size_t(usable) * kFaceStride);
        mPlanes.resize(size_t(usable) * 4);
        const int maxSteps = corners; // a fan never holds more corners than the mesh
        for (int f = 0; f < faces; ++f)
        {
            if (!mesh.IsValidFace(f))
                continue;
            float* out = &mFaces[size_t(compact[size_t(f)]) * kFaceStride];
            for (int k = 0; k < 3; ++k)
            {
                const int c = 3 * f + k;
                double sum[3] = {0, 0, 0};
                auto add = [&](int corner)
                {
                    const double w = angle[size_t(corner)];
                    for (int i = 0; i < 3; ++i)
                        sum[i] += w * normal[size_t(corner / 3) * 3 + i];
                };
                add(c);
                bool closed = false;
                // One way: across the edge that ends at the vertex.
                for (int cur = c, steps = 0; steps < maxSteps; ++steps)
                {
                    const int p = Prev(cur);
                    if (stop[size_t(p)])
                        break;
                    const int t = twin[size_t(p)]; // starts at the vertex
                    if (t == c)
                    {
                        closed = true;
                        break;
                    }
                    add(t);
                    cur = t;
                }
                // The other way: across the edge that starts at the vertex.
                for (int cur = c, steps = 0; !closed && steps < maxSteps; ++steps)
                {
                    if (stop[size_t(cur)])
                        break;
                    const int t = Next(twin[size_t(cur)]);
                    if (t == c)
                        break;
                    add(t);
                    cur = t;
                }
                double length = std::sqrt(Dot(sum, sum));
                if (!(length > 0))
                {
                    std::copy(&normal[size_t(f) * 3], &normal[size_t(f) * 3] + 3, sum);
                    length = 1.0;
                }
                const float* p = mesh.Position(mesh.Corner(c));
                for (int i = 0; i < 3; ++i)
                {
                    out[3 * k + i] = p[i];
                    out[9 + 3 * k + i] = float(sum[i] / length);
                }
            }
            double* plane = &mPlanes[size_t(compact[size_t(f)]) * 4];
            const double p0[3] = {out[0], out[1], out[2]};
            std::copy(&normal[size_t(f) * 3], &normal[size_t(f) * 3] + 3, plane);
            plane[3] = Dot(plane, p0);
        }
    }
    catch (const std::bad_alloc&)
    {
        mFaces.clear();
        mPlanes.clear();
        mCreases.clear();
        mSharedPoints.clear();
        mSharedStart.clear();
        mSharedFaces.clear();
        return false;
    }
    return true;
}

template <class Facing>
void MeshSmoothContour::Collect(const Facing& facing, std::vector<vec3<float>>& list, bool creases) const
{
    const size_t faces = mFaces.size() / kFaceStride;
    for (size_t f = 0; f < faces; ++f)
    {
        const float* face = &mFaces[f * kFaceStride];
        double s[3];
        unsigned front = 0;
        for (int k = 0; k < 3; ++k)
        {
            s[k] = facing.AtCorner(face + 3 * k, face + 9 + 3 * k);
            front |= unsigned(s[k] > 0.0) << k;
        }
        if (front == 0 || front == 7)
            continue;
        // The zero crossings on the two edges whose ends face opposite ways.
        vec3<float> ends[2];
        double moved[3] = {0.0, 0.0, 0.0};
        int found = 0;
        for (int k = 0; k < 3; ++k)
        {
            const int j = (k + 1) % 3;
            if (((front >> k) ^ (front >> j)) & 1u)
            {
                const double t = s[k] / (s[k] - s[j]);
                ends[found++] =
                    OnSmoothEdge(face + 3 * k, face + 9 + 3 * k, face + 3 * j, face + 9 + 3 * j, t, moved);
            }
        }
        if (ends[0].x != ends[1].x || ends[0].y != ends[1].y || ends[0].z != ends[1].z)
        {
            // Oriented so that, seen by the viewer, the side the surface
            // folds to near the contour (where its faces, turned to the
            // viewer or away, lie in the view) is to the segment's left:
            // the carrying onto the surface moved the ends away from it.
            // Where the surface is flat and nothing moved, the side of a
            // corner facing the viewer.
            const double d[3] = {double(ends[1].x) - ends[0].x, double(ends[1].y) - ends[0].y,
                                 double(ends[1].z) - ends[0].z};
            const int k = (front & 1u) ? 0 : ((front & 2u) ? 1 : 2);
            const float* p = face + 3 * k;
            const double corner[3] = {p[0] - double(ends[0].x), p[1] - double(ends[0].y), p[2] - double(ends[0].z)};
            const bool flat = Dot(moved, moved) <= 1e-12 * Dot(d, d);
            const double* w = flat ? corner : moved;
            const double c[3] = {d[1] * w[2] - d[2] * w[1], d[2] * w[0] - d[0] * w[2], d[0] * w[1] - d[1] * w[0]};
            const bool left = flat ? facing.Toward(p, c) > 0.0 : facing.Toward(p, c) < 0.0;
            list.push_back(left ? ends[0] : ends[1]);
            list.push_back(left ? ends[1] : ends[0]);
        }
    }
    for (const Crease& e : mCreases)
        if (creases && facing.Face(&mPlanes[size_t(e.f) * 4]) != facing.Face(&mPlanes[size_t(e.g) * 4]))
        {
            list.push_back(vec3<float>{e.a[0], e.a[1], e.a[2]});
            list.push_back(vec3<float>{e.b[0], e.b[1], e.b[2]});
        }
    for (size_t e = 0; e + 1 < mSharedStart.size(); ++e)
    {
        const int first = mSharedStart[e], end = mSharedStart[e + 1];
        const bool front = facing.Face(&mPlanes[size_t(mSharedFaces[size_t(first)]) * 4]);
        bool mixed = false;
        for (int i = first + 1; i < end && !mixed; ++i)
            mixed = facing.Face(&mPlanes[size_t(mSharedFaces[size_t(i)]) * 4]) != front;
        if (mixed)
        {
            const float* p = &mSharedPoints[e * 6];
            list.push_back(vec3<float>{p[0], p[1], p[2]});
            list.push_back(vec3<float>{p[3], p[4], p[5]});
        }
    }
}

bool MeshSmoothContour::GetPerspContour(const vec3<float>& eye, std::vector<vec3<float>>& list, bool creases) const
{
    if (!std::isfinite(eye.x) || !std::isfinite(eye.y) || !std::isfinite(eye.z))
        return false;
    struct Facing
    {
        double e[3];
        double AtCorner(const float* p, const float* n) const
        {
            return n[0] * (e[0] - p[0]) + n[1] * (e[1] - p[1]) + n[2] * (e[2] - p[2]);
        }
        bool Face(const double* plane) const { return Dot(plane, e) - plane[3] > 0.0; }
        double Toward(const float* p, const double* v) const
        {
            return v[0] * (e[0] - p[0]) + v[1] * (e[1] - p[1]) + v[2] * (e[2] - p[2]);
        }
    } facing{{eye.x, eye.y, eye.z}};
    Collect(facing, list, creases);
    return true;
}

bool MeshSmoothContour::GetOrthoContour(const vec3<float>& direction, std::vector<vec3<float>>& list,
                                        bool creases) const
{
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z))
        return false;
    struct Facing
    {
        double d[3];
        double AtCorner(const float*, const float* n) const { return -(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]); }
        bool Face(const double* plane) const { return Dot(plane, d) < 0.0; }
        double Toward(const float*, const double* v) const { return -Dot(v, d); }
    } facing{{direction.x, direction.y, direction.z}};
    Collect(facing, list, creases);
    return true;
}
} // namespace Vyx::Devices
