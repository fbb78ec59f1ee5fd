// line_effects.png: a lattice of three-segment figures and rows of dashed
// polylines, every one a geometry node of its own drawn with one of two line
// effects, in a LOD-consolidated world that merges the items of each effect
// into one mesh; the counting agent tells how many draws that took.

#include <cmath>
#include <cstdio>
#include <vector>

#include "Example.h"

#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "core/nodes/GeometryNode.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/lines/PatternedPolylineEffectInstance.h"
#include "platform/devices/effects/lines/SolidLineSegmentEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/objects/math/SharedMatrix.h"

namespace Example
{
namespace
{
// Quads of four vertices per segment with corner codes 0 to 3: segments
// hold start and end; polylines the points before, at the start, at the end
// and after, then the distances along the line and the corner code.
SimpleMesh* LineMesh(const std::vector<vec3<float>>& points, bool polyline)
{
    AVertexFormat f;
    f.AddField(VertexField(eFieldFloat3, eUsagePosition, 0, 0));
    for (int i = 0; i < (polyline ? 3 : 1); ++i)
        f.AddField(VertexField(eFieldFloat3, eUsageTexCoord, 3 + 3 * i, i));
    if (polyline)
        f.AddField(VertexField(eFieldFloat2, eUsageTexCoord, 12, 3));
    f.AddField(VertexField(eFieldFloat1, eUsageTexCoord, polyline ? 14 : 6, polyline ? 4 : 1));
    std::vector<float> data;
    std::vector<uint16_t> indices;
    auto put = [&](const vec3<float>& p) { data.insert(data.end(), {p.x, p.y, p.z}); };
    float distance = 0.0f;
    const size_t segments = points.size() - 1;
    for (size_t s = 0; s < segments; ++s)
    {
        const vec3<float>& a = points[s];
        const vec3<float>& b = points[s + 1];
        const vec3<float> d = b - a;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        for (int corner = 0; corner < 4; ++corner)
        {
            if (polyline)
                put(s > 0 ? points[s - 1] : a);
            put(a);
            put(b);
            if (polyline)
            {
                put(s + 2 < points.size() ? points[s + 2] : b);
                data.insert(data.end(), {distance, distance + length});
            }
            data.push_back(float(corner));
        }
        distance += length;
        const auto v = static_cast<uint16_t>(4 * s);
        for (uint16_t i : {0, 1, 2, 2, 1, 3})
            indices.push_back(static_cast<uint16_t>(v + i));
    }
    AVertexBuffer* vb =
        BufferCache::CreateVertexBuffer(FormatCache::Acquire(f), static_cast<int>(4 * segments), data.data());
    AIndexBuffer* ib = BufferCache::CreateIndexBuffer(static_cast<int>(indices.size()), 0, indices.data());
    return new SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb, ib);
}
} // namespace

Outcome DrawLineEffects(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    Objects::AutoPtr<SolidLineSegmentEffectInstance> segments(SolidLineSegmentEffectInstance::Acquire(*device));
    Objects::AutoPtr<PatternedPolylineEffectInstance> dashed(PatternedPolylineEffectInstance::Acquire(*device));
    if (!segments || !dashed)
        return {false, "the line effects do not load"};
    segments->Color({0.15f, 0.3f, 0.6f});
    segments->LineWidth(2.0f);
    dashed->Color({0.85f, 0.3f, 0.1f});
    dashed->LineWidth(4.0f);
    dashed->DashLength(0.6f);
    dashed->GapLength(0.3f);
    Objects::AutoPtr<Graphics::LODConsolidatedWorld> world = new Graphics::LODConsolidatedWorld();
    std::vector<Objects::AutoPtr<Graphics::GeometryNode>> nodes;
    auto add = [&](EffectInstance* effect, SimpleMesh* mesh, const vec3<float>& at, bool standard)
    {
        Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
        auto* item = new RenderItem(effect, mesh);
        if (standard)
            item->DrawMethodCB(&DrawManager::StdDraw);
        node->RenderItem(item);
        node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(at)), true);
        world->Add(node.Get());
        nodes.push_back(node);
    };
    // A lattice of figures of three segments, one node each.
    int items = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 6; ++j, ++items)
            add(segments.Get(), LineMesh({{-0.4f, -0.4f, 0}, {0.4f, 0.4f, 0}, {0.4f, -0.4f, 0}, {-0.4f, 0.4f, 0}}, false),
                {float(i) - 4.5f, float(j) * 0.9f - 3.0f, 0.0f}, false);
    // Waves of dashes above them.
    for (int k = 0; k < 3; ++k, ++items)
    {
        std::vector<vec3<float>> wave;
        for (int s = 0; s <= 24; ++s)
            wave.push_back({float(s) * 0.4f - 4.8f, 0.5f * std::sin(float(s) * 0.6f + float(k)), 0.0f});
        add(dashed.Get(), LineMesh(wave, true), {0.0f, 2.8f + 0.9f * float(k), 0.0f}, true);
    }

    auto* counter = new DrawCountAgent();
    Graphics::ListOfAgents* agents = StandardAgents(counter);
    if (!agents)
        return {false, "a standard agent is missing"};
    Graphics::APipeline pipeline;
    pipeline.Agents(agents);
    Objects::AutoPtr<ARenderCamera> camera =
        LookAt({0.0f, 0.5f, -14.0f}, {0.0f, 0.5f, 0.0f}, 0.8f, float(host.width) / float(host.height), 0.5f, 100.0f);
    const float paper[4] = {0.96f, 0.95f, 0.92f, 1.0f};
    // The first frame merges the cells; the second draws the merged meshes.
    DrawFrame(host, world.Get(), *camera, pipeline, paper);
    counter->Reset();
    DrawFrame(host, world.Get(), *camera, pipeline, paper);
    if (counter->Items() == 0)
        return {false, "nothing was drawn"};
    if (!SavePicture(host, "line_effects.png"))
        return {false, "line_effects.png could not be written"};
    char note[200];
    std::snprintf(note, sizeof note, "%d line items of two line effects drawn as %d render items", items,
                  counter->Items());
    return {true, note};
}
} // namespace Example
