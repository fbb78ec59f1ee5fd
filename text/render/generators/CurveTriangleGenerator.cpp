/*
 * Turns a text run into one render item of triangles whose curved edges the fragment stage shades.
 * Glyph metrics and geometry come from the font engine, are moved and scaled to the run's glyph
 * origins, then written as seven-float vertices into a buffer. The subclass decides which effect
 * instance draws them and may change the geometry mode asked of the engine. The vertex builder is
 * kept between calls and refilled each time, so one generator must not run two calls at once.
 */
#include "text/render/generators/CurveTriangleGenerator.h"

#include <cmath>
#include <new>
#include <vector>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/geometry/Box3.h"
#include "text/fonts/engine/FontEngine.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fonts/system/TrueTypeTextRunMetrics.h"
#include "text/model/ATextRun.h"
#include "text/render/generators/GeneratorSupport.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{

using namespace GeneratorSupport;
using Objects::AutoPtr;

CurveTriangleGenerator::CurveTriangleGenerator(Devices::ADrawContext& context, int mode) : mContext(&context), mMode(mode)
{
    // The reference taken here is released in the destructor, which keeps the context valid for
    // every call in between.
    mContext->AddRef();
}

CurveTriangleGenerator::~CurveTriangleGenerator()
{
    mContext->ReleaseRef();
}

// Returns 1 when the item was added or there was nothing to draw, 0 when the run has no usable
// metrics or a mode 0 generator gets no instance, 2 when storage or the item's objects cannot be
// made, and 3 when the font engine is absent or fails. The item is added last, so a failed call
// leaves the output list as it was.
Vyx_Text_Status CurveTriangleGenerator::GenerateRenderable(ATextNode* node, const ATextRun& run, uint32_t styleKey,
                                                           uint32_t renderFlags, float, Devices::ListOfRenderables& out)
{
    TrueTypeTextRunMetrics* m = UsableMetrics(run);
    if (!m)
        return 0;
    const int n = m->GlyphIndices().Count();
    if (n == 0)
        return 1;
    const TextStyle style = StyleOf(styleKey);
    TextStyle copy = style;
    const float e = run.LineEscapement();
    copy.Orientation += e;
    copy.Escapement += e;
    FontEngine* engine = TextSystem::Instance()->GetFontEngine();
    if (!engine)
        return 3;
    // Without the fixed-size flag the glyphs are requested at the engine's full size and scaled to
    // the style's height below, so the height in the key no longer depends on the run's.
    if (!(renderFlags & eFixedSize))
    {
        int size = 0;
        if (engine->AcquireGlyphFullSize(styleKey, size) != 1)
            return 3;
        copy.Height = float(size);
    }
    const uint32_t renderKey = TextStyleCache::Instance()->Key(copy);
    const float a = style.Orientation - (run.ParentLine() ? 0.0f : style.Escapement);
    const float b = copy.Escapement;
    Objects::_ArrayList<GlyphInfoGeometry> infos;
    GlyphMetricsList metrics;
    if (!infos.SetCapacity(n) || !metrics.SetCapacity(n))
        return 2;
    // All lists get one entry per glyph index, since the loops below read them by the same i.
    infos.SetCount(n);
    metrics.SetCount(n);
    if (engine->Acquire(CacheMode(), renderKey, m->GlyphIndices(), metrics, infos) != 1)
        return 3;
    // The cast drops the fraction, so a difference under one degree either way, such as 0.9, skips
    // the correction.
    if (int(a) != 0)
    {
        TextStyle flat = StyleOf(renderKey);
        flat.Orientation = 0.0f;
        const uint32_t k = TextStyleCache::Instance()->Key(flat);
        GlyphMetricsList unrotated;
        unrotated.SetCapacity(n);
        unrotated.SetCount(n);
        FontMetrics font;
        if (engine->Acquire(k, m->GlyphIndices(), unrotated) != 1 || engine->Acquire(k, font) != 1)
            return 3;
        const float s = std::sin(b * 3.1415927f / 180.0f), c = std::cos(b * 3.1415927f / 180.0f);
        for (int i = 0; i < n; ++i)
        {
            const float u = unrotated.Data()[i].BlackBoxX * 0.5f + unrotated.Data()[i].AWidth;
            const float v = float(font.VerticalAdvance) * 0.5f + unrotated.Data()[i].GlyphOriginY;
            // Adds the offset (u, v) turned by the escapement angle b. At b = 0, s is 0 and c is
            // 1, so X grows by v and Y shrinks by u.
            metrics.Data()[i].GlyphOriginX += s * u + c * v;
            metrics.Data()[i].GlyphOriginY += -c * u + s * v;
        }
    }
    // Place the triangles: geometry is built at the cache's height and scaled to the run's.
    const TextStyle keyStyle = StyleOf(renderKey);
    std::vector<Triangle> triangles;
    for (int i = 0; i < n; ++i)
    {
        const GlyphInfoGeometry& info = infos.Data()[i];
        if (!info.TriangleList || info.BuildHeight <= 0.0f)
            continue;
        // A style height of 24 with geometry built at 2048 gives 24 / 2048, about 0.0117. The
        // width factor stretches x alone.
        const float yScale = style.Height / info.BuildHeight;
        const float xScale = yScale * keyStyle.Width;
        const GlyphMetrics& g = metrics.Data()[i];
        const vec2<float> p = i < m->GlyphOrigins().Count() ? m->GlyphOrigins().Data()[i] : vec2<float>{0, 0};
        const float tx = xScale * g.GlyphOriginX + p.x;
        const float ty = (g.GlyphOriginY - g.BlackBoxY) * yScale + p.y;
        for (int t = 0; t < info.TriangleList->Count(); ++t)
        {
            Triangle placed = info.TriangleList->Data()[t];
            for (int k = 0; k < 3; ++k)
            {
                // The box corner is subtracted before scaling so that it lands exactly on (tx,
                // ty). With a corner at 100, scale 0.5 and tx 30, a point at 110 goes to 35.
                placed.Points[2 * k] = (placed.Points[2 * k] - info.Box[0]) * xScale + tx;
                placed.Points[2 * k + 1] = (placed.Points[2 * k + 1] - info.Box[1]) * yScale + ty;
            }
            triangles.push_back(placed);
        }
    }
    // A run with no outlines, such as one of spaces, ends here as a success before any instance is
    // requested.
    if (triangles.empty())
        return 1;
    AutoPtr<Devices::EffectInstance> instance = AcquireInstance(node, styleKey, renderFlags);
    if (!instance.Get())
        return mMode == 0 ? 0 : 1;
    const bool twoSided = (renderFlags & eTwoSided) != 0;
    const bool ccw = Devices::Sys::FrontIsCounterClockwise();
    std::vector<float> vertices;
    vertices.reserve(triangles.size() * 3 * 7 * (twoSided ? 2 : 1));
    auto emit = [&](const Triangle& t, bool flipped)
    {
        const float solid = t.Kind == Triangle::eInterior ? 1.0f : 0.0f;
        const float side = t.Kind == Triangle::eCurveOutward ? 1.0f : 0.0f;
        // Flipping swaps the last two corners. Since k also picks the curve coordinates, each
        // point keeps its own in either winding.
        const int order[3] = {0, flipped ? 2 : 1, flipped ? 1 : 2};
        for (int k : order)
        {
            // The integer division matters: corners 0, 1 and 2 get (0, 0), (0.5, 0) and (1, 1).
            // Both end points then satisfy u^2 - v = 0 and lie on the curve, while the middle one
            // gives 0.25.
            const float v[7] = {t.Points[2 * k], t.Points[2 * k + 1], 0.0f, float(k) * 0.5f, float(k / 2), solid, side};
            vertices.insert(vertices.end(), v, v + 7);
        }
    };
    for (const Triangle& t : triangles)
    {
        // Inward curve triangles are taken to be wound opposite to the other kinds, so exactly one
        // of the two groups is flipped for either front-face setting.
        const bool flipped = (t.Kind == Triangle::eCurveInward) != ccw;
        emit(t, flipped);
        if (twoSided)
            emit(t, !flipped);
    }
    // Position takes three floats and the two texture coordinate sets two each. That must add up
    // to the seven floats emit writes per vertex.
    Devices::AVertexFormat* format =
        Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFTexCoord0 | (Devices::eVFTexCoord0 << 1));
    if (!mBuilder)
        mBuilder.reset(new (std::nothrow) Devices::VertexBufferBuilder(format));
    if (!mBuilder)
        return 2;
    mBuilder->SetVertexFormat(format);
    mBuilder->Clear();
    const int count = int(vertices.size() / 7);
    if (mBuilder->VertexCapacity() < count && !mBuilder->SetVertexCapacity(count))
        return 2;
    mBuilder->AddVertices(count, vertices.data());
    AutoPtr<Devices::AVertexBuffer> vb(mBuilder->ToVertexBuffer(mContext->VirtualDevice(), 0, 3, 2, true));
    // The bounds come from the run's extents, not from the placed triangles.
    const Objects::_Box2& extent = m->ExtentBox();
    const Objects::Box3 box(vec3<float>{extent.mMin.x, extent.mMin.y, 0.0f},
                            vec3<float>{extent.mMax.x, extent.mMax.y, 0.0f});
    AutoPtr<Devices::SimpleMesh> mesh(
        vb.Get() ? new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), nullptr, &box)
                 : nullptr);
    AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem());
    if (!mesh.Get() || !item.Get())
        return 2;
    item->RenderGeometry(mesh.Get());
    item->EffectInst(instance.Get());
    out.Add(item.Get());
    return 1;
}

} // namespace Vyx::Text
