/*
 * Joins loose line segments into polylines by a greedy walk. The ends of all segments go into a
 * hash table keyed by their exact x-y bits; then each segment not yet taken starts a chain that
 * grows from its end and afterwards from its start, asking Follow for the next segment at each
 * joint. The used flags are the state they share: a segment is marked as soon as a chain takes it,
 * so it lands in one polyline only and a closed loop comes to a stop.
 */
#include "platform/devices/meshes/LineSupplement.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>

namespace Vyx::Devices
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// The x-y position of a point as an exact key.
uint64_t KeyOf(const vec3<float>& p)
{
    // -0 and +0 are the same point.
    const float x = p.x == 0.0f ? 0.0f : p.x, y = p.y == 0.0f ? 0.0f : p.y;
    // The bits are compared, not the values, so two ends meet only when both coordinates are
    // identical; there is no tolerance here.
    uint32_t bx, by;
    std::memcpy(&bx, &x, 4);
    std::memcpy(&by, &y, 4);
    return (uint64_t(bx) << 32) | by;
}

struct Joiner
{
    const std::vector<vec3<float>>& points; // two per segment
    // Both ends of a segment are entered, so a chain can enter it from either side.
    std::unordered_multimap<uint64_t, int> ends; // key -> point index
    std::vector<char> used;
    // Cosine of the largest turn allowed at a joint; a larger cosine means a straighter path.
    double minCos;

    // The straightest unused segment leaving `at` in direction (dx, dy), or
    // -1; `other` gets the index of its far end.
    int Follow(const vec3<float>& at, double dx, double dy, int& other)
    {
        const double len = std::sqrt(dx * dx + dy * dy);
        int best = -1;
        double bestCos = -2.0;
        auto range = ends.equal_range(KeyOf(at));
        for (auto it = range.first; it != range.second; ++it)
        {
            const int p = it->second, s = p / 2;
            if (used[size_t(s)])
                continue;
            // The points of segment s are 2s and 2s + 1, so flipping the lowest bit gives the
            // other end: 6 and 7 are partners.
            const int q = p ^ 1;
            const double ex = double(points[size_t(q)].x) - double(at.x), ey = double(points[size_t(q)].y) - double(at.y);
            const double elen = std::sqrt(ex * ex + ey * ey);
            // A segment with no length in x-y has no direction. It is never picked as a
            // continuation, and as a seed it stays a polyline of two points.
            if (len == 0.0 || elen == 0.0)
                continue;
            const double c = (dx * ex + dy * ey) / (len * elen);
            if (c >= minCos && c > bestCos)
            {
                bestCos = c;
                best = s;
                other = q;
            }
        }
        return best;
    }
};
} // namespace

bool LineSupplement::JoinLineListInXYProj(const float* xyz, int vertexCount,
                                          std::vector<std::vector<vec3<float>>>& polylines, float breakAngle)
{
    polylines.clear();
    if (vertexCount < 0 || (vertexCount > 0 && !xyz))
        return false;
    try
    {
        // With an odd vertexCount the last point has no partner and is ignored.
        const int segments = vertexCount / 2;
        std::vector<vec3<float>> points(size_t(segments) * 2);
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
        // For breakAngle 30, minCos is about 0.866: a turn of 20 degrees (0.940) joins, one of 45
        // degrees (0.707) does not.
        Joiner joiner{points, {}, std::vector<char>(size_t(segments), 0),
                      std::cos(double(breakAngle) * kPi / 180.0)};
        joiner.ends.reserve(points.size());
        for (int p = 0; p < int(points.size()); ++p)
            joiner.ends.emplace(KeyOf(points[size_t(p)]), p);
        for (int s = 0; s < segments; ++s)
        {
            if (joiner.used[size_t(s)])
                continue;
            joiner.used[size_t(s)] = 1;
            std::vector<vec3<float>> forward{points[size_t(2 * s)], points[size_t(2 * s + 1)]};
            // Forwards from the segment's end, then backwards from its start.
            for (int pass = 0; pass < 2; ++pass)
            {
                std::vector<vec3<float>> grown;
                // The first segment turned round, so that the last two points again give the
                // direction of travel, now out of its start.
                if (pass == 1)
                    grown.assign({forward[1], forward[0]});
                std::vector<vec3<float>>& chain = pass == 0 ? forward : grown;
                for (;;)
                {
                    const vec3<float>& last = chain[chain.size() - 1];
                    const vec3<float>& before = chain[chain.size() - 2];
                    int other = -1;
                    const int next = joiner.Follow(last, double(last.x) - double(before.x),
                                                   double(last.y) - double(before.y), other);
                    if (next < 0)
                        break;
                    joiner.used[size_t(next)] = 1;
                    chain.push_back(points[size_t(other)]);
                }
                if (pass == 1 && grown.size() > 2)
                {
                    // grown runs from the start backwards: reverse its new part in front.
                    std::vector<vec3<float>> joined(grown.rbegin(), grown.rend() - 2);
                    // With grown = {P1, P0, A, B} the part in front is B, A, and the result runs
                    // B, A, P0, P1 and onwards.
                    joined.insert(joined.end(), forward.begin(), forward.end());
                    forward.swap(joined);
                }
            }
            polylines.push_back(std::move(forward));
        }
    }
    catch (const std::bad_alloc&)
    {
        polylines.clear();
        return false;
    }
    return true;
}
} // namespace Vyx::Devices
