/*
 * Turns a whole text into render items by walking its runs and handing each to one generator.
 * Initialize has to come first, as it makes the generators; BuildLodTable then adds one ladder
 * entry for each of them, GenerateRenderable fills one level, and GenerateBackground gathers the
 * rectangles of all runs into a separate target. Shape-font runs leave the ladder for a generator
 * and target of their own. Glyph items and decoration lines of a run end up under the same slant
 * and offset.
 */
#include "text/render/generators/RenderableGeneratorFacade.h"

#include <cmath>
#include <new>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "text/fulltext/AFullText.h"
#include "text/model/ATextRun.h"
#include "text/model/ATextRunMetrics.h"
#include "text/model/TextLine.h"
#include "text/render/generators/GeneratorSupport.h"
#include "text/render/generators/GeometryBasedRenderableGenerator.h"
#include "text/render/generators/GreekingRenderableGenerator.h"
#include "text/render/generators/SHBasedRenderableGenerator.h"
#include "text/render/generators/ShaderBasedSmoothRenderableGenerator.h"
#include "text/render/generators/TextureBasedRenderableGenerator.h"

namespace Vyx::Text
{

using namespace GeneratorSupport;
using Objects::AutoPtr;

RenderableGeneratorFacade::RenderableGeneratorFacade(Devices::ADrawContext& context, ATextNode* node)
    : mContext(&context), mNode(node)
{
    // The context is held by a counted reference, while the node is a bare pointer that is only
    // passed on to the generators.
    mContext->AddRef();
}

RenderableGeneratorFacade::~RenderableGeneratorFacade()
{
    // The generators were built on this context, so they are destroyed before the facade gives up
    // its reference to it.
    mGenerators.clear();
    mShapeFontGenerators.clear();
    mBackground.reset();
    mContext->ReleaseRef();
}

void RenderableGeneratorFacade::AddGenerator(std::vector<std::unique_ptr<IRenderableGenerator>>& list,
                                             std::unique_ptr<IRenderableGenerator> generator)
{
    if (!generator)
        return;
    // Limits are compared for a default style, so the order does not depend on any text.
    const TextStyle style;
    const int m = generator->SupportsMaxResolution(style);
    size_t at = list.size();
    // The search runs back from the end and stops at an equal limit. With limits 5 and 20 in the
    // list, a new 10 goes between them and a new 20 goes last.
    while (at > 0 && list[at - 1]->SupportsMaxResolution(style) > m)
        --at;
    list.insert(list.begin() + std::ptrdiff_t(at), std::move(generator));
}

int RenderableGeneratorFacade::Initialize(uint32_t textFlags)
{
    // Once there are generators, a further call changes nothing, whatever flags it brings.
    if (!mGenerators.empty())
        return 1;
    Devices::ADrawContext& dc = *mContext;
    try
    {
        // Geometry text gets one generator for each curve sample count, and that count later
        // becomes its level in the ladder.
        if (textFlags & eGeometryText)
            for (int mode : {2, 4, 8, 12})
                AddGenerator(mGenerators, std::make_unique<GeometryBasedRenderableGenerator>(dc, mode));
        else if (textFlags & eLevelsOfDetail)
        {
            // The order of these three calls does not matter, since AddGenerator sorts by limit.
            AddGenerator(mGenerators, std::make_unique<GreekingRenderableGenerator>(dc));
            AddGenerator(mGenerators, std::make_unique<TextureBasedRenderableGenerator>(dc));
            AddGenerator(mGenerators, std::make_unique<ShaderBasedSmoothRenderableGenerator>(dc));
        }
        else if (textFlags & eSmoothGlyphs)
            AddGenerator(mGenerators, std::make_unique<ShaderBasedSmoothRenderableGenerator>(dc));
        else
            AddGenerator(mGenerators, std::make_unique<TextureBasedRenderableGenerator>(dc));
        // The background has a generator of its own, outside the ladder, so its collected
        // rectangles are independent of the level being drawn.
        mBackground = std::make_unique<TextureBasedRenderableGenerator>(dc);
        AddGenerator(mShapeFontGenerators, std::make_unique<SHBasedRenderableGenerator>(dc.VirtualDevice()));
    }
    catch (...)
    {
        // Out of memory: the generators made so far serve.
    }
    return 1;
}

// Adds to the ladder without emptying it, so the cache is expected to come with an empty one. The
// entries get only a level here; their runs are made by GenerateRenderable.
int RenderableGeneratorFacade::BuildLodTable(AFullText* text, TextLodCache* cache)
{
    if (!text || !cache)
        return 1;
    const TextStyle style = StyleOf(text->DefaultTextStyleKey());
    // Initialize makes either geometry generators only or none at all, so the first one answers
    // for the list and the static_cast below can rely on it.
    const bool geometry = !mGenerators.empty() &&
                          dynamic_cast<GeometryBasedRenderableGenerator*>(mGenerators.front().get()) != nullptr;
    for (auto& generator : mGenerators)
    {
        int level = 0;
        if (geometry)
            level = static_cast<GeometryBasedRenderableGenerator*>(generator.get())->Mode();
        else
        {
            const int m = generator->SupportsMaxResolution(style);
            // The factor is 1 / ln 2, so the level is the whole part of the base-2 logarithm of
            // the pixel limit: a limit of 100 gives 6.64 and so level 6. Limits above 10000 all
            // share level 15.
            level = m > 10000 ? 15 : int(std::floor(float(std::log(float(m))) * 1.442695f));
        }
        auto entry = std::make_unique<LodRenderableTextRun>();
        entry->Level = level;
        size_t at = cache->Ladder.size();
        while (at > 0 && cache->Ladder[at - 1]->Level > level)
            --at;
        // This is the same stable insertion as in AddGenerator, so while levels rise with the
        // generators' order, a ladder position equals the generator index that GenerateRenderable
        // takes.
        cache->Ladder.insert(cache->Ladder.begin() + std::ptrdiff_t(at), std::move(entry));
    }
    cache->ShapeFontRun.Level = 15;
    cache->ShapeFontRun.Runs.reset();
    cache->BackgroundRun.Level = 15;
    cache->BackgroundRun.Runs.reset();
    return 1;
}

int RenderableGeneratorFacade::GenerateRenderable(AFullText* text, uint32_t levelIndex, uint32_t renderFlags,
                                                  float pixelSize, LodRenderableTextRun* target,
                                                  LodRenderableTextRun* shapeFontTarget)
{
    if (!target)
        return 1;
    // The target gets a new list before anything else, so items of an earlier call are gone even
    // when there is no text to draw.
    target->Runs.reset(new (std::nothrow) std::vector<std::unique_ptr<RenderableTextRun>>());
    if (shapeFontTarget)
        shapeFontTarget->Runs.reset(new (std::nothrow) std::vector<std::unique_ptr<RenderableTextRun>>());
    if (!text || !target->Runs)
        return 1;
    for (ATextRun* run = text->BeginTextRun(); run && run != text->EndTextRun(); run = run->NextTextRun())
    {
        const uint32_t key = run->GetTextStyleKey(text->DefaultTextStyleKey());
        const TextStyle style = StyleOf(key);
        IRenderableGenerator* generator = nullptr;
        LodRenderableTextRun* into = target;
        // Shape-font runs ignore levelIndex and go to their own target. Without that target, its
        // list or a generator they are skipped, while the other runs go on.
        if (style.IsSHX)
        {
            if (!shapeFontTarget || !shapeFontTarget->Runs || mShapeFontGenerators.empty())
                continue;
            generator = mShapeFontGenerators.front().get();
            into = shapeFontTarget;
        }
        else if (levelIndex < mGenerators.size())
            generator = mGenerators[levelIndex].get();
        // A levelIndex past the last generator leaves this null, and the run gets no entry.
        if (!generator)
            continue;
        auto entry = std::unique_ptr<RenderableTextRun>(new (std::nothrow) RenderableTextRun());
        if (!entry)
            continue;
        // The status is not looked at: a run that yields no items still takes an entry in the
        // list.
        GenerateRunRenderables(*run, key, renderFlags, pixelSize, *generator, *entry);
        try
        {
            into->Runs->push_back(std::move(entry));
        }
        catch (...)
        {
            // Out of memory: the entry is dropped.
        }
    }
    return 1;
}

Vyx_Text_Status RenderableGeneratorFacade::GenerateRunRenderables(const ATextRun& run, uint32_t key,
                                                                  uint32_t renderFlags, float pixelSize,
                                                                  IRenderableGenerator& generator,
                                                                  RenderableTextRun& entry)
{
    const Vyx_Text_Status status = generator.GenerateRenderable(mNode, run, key, renderFlags, pixelSize, entry.Items);
    // A run of tabs only can come back with status 1 and no items, and it still goes on to its
    // decoration lines.
    if (status != 1)
        return status;
    ATextRunMetrics* m = run.TextRunMetrics();
    if (!m)
        return 1;
    // This points into the run's metrics, so the entry's origins may be read only while those
    // metrics live.
    entry.GlyphOrigins = &m->GlyphOrigins();
    // The lines have to join the items before the loop below, or they would miss the slant and
    // offset given to the glyphs. The extra offsets are a tenth of the descent and ascent.
    AddDecorationLines(run, key, renderFlags, entry.Items, m->Descent() / 10.0f, m->Ascent() / 10.0f);
    const TextStyle style = StyleOf(key);
    Objects::ADevMatrix placement; // identity
    // Shape-font strokes come slanted from their device: they are not sheared again.
    if (!style.IsSHX && std::fabs(style.ObliqueAngle) > 1e-6f)
        placement.M21(float(std::tan(double(style.ObliqueAngle) * 3.14159265358979323846 / 180.0)));
    placement.M41(m->OutlineOffset().x);
    placement.M42(m->OutlineOffset().y);
    for (int i = 0; i < entry.Items.Count(); ++i)
    {
        Devices::IRenderItem* item = entry.Items[i];
        Objects::ADevMatrix current;
        // A generator may have given the item a matrix already; it is combined with the placement,
        // not replaced. An item without one starts from identity.
        if (Objects::SharedMatrix* world = item->WorldMatrix())
            current = world->Matrix();
        AutoPtr<Objects::SharedMatrix> matrix(
            new (std::nothrow) Objects::SharedMatrix(Objects::ADevMatrix::Multiply(current, placement)));
        if (matrix.Get())
            item->WorldMatrix(matrix.Get());
    }
    return 1;
}

void RenderableGeneratorFacade::AddDecorationLines(const ATextRun& run, uint32_t key, uint32_t renderFlags,
                                                   Devices::ListOfRenderables& items, float underlineOffset,
                                                   float overlineOffset)
{
    const TextStyle style = StyleOf(key);
    if (!style.Underline && !style.Overline && !style.Strikethrough)
        return;
    ATextRunMetrics* m = run.TextRunMetrics();
    Devices::AVirtualDevice* device = mContext->VirtualDevice();
    if (!m || !device)
        return;
    const Objects::_Box2& e = m->ExtentBox();
    float x0 = 0.0f, x1 = 0.0f;
    // An extent box that was never grown has its minimum above its maximum; both line ends then
    // stay at 0 instead of taking those huge values.
    if (!(e.mMin.x > 1e30f && e.mMax.x < -1e30f))
    {
        // The line covers at least the span from the origin to the advance. A box from 0.5 to 9
        // with an advance of 10 gives 0 to 10, and one from -1 to 11 gives -1 to 11.
        x0 = std::fmin(0.0f, e.mMin.x);
        x1 = std::fmax(e.mMax.x, m->Advance());
    }
    std::vector<float> lines;
    auto line = [&](float y)
    {
        const float v[6] = {x0, y, 0.0f, x1, y, 0.0f};
        lines.insert(lines.end(), v, v + 6);
    };
    // With a descent of -2 and so an offset of -0.2, the underline lies at -2.2, but at -0.7 for a
    // shape font, where only a quarter of the descent counts.
    if (style.Underline)
        line(style.IsSHX ? m->Descent() * 0.25f + underlineOffset : underlineOffset + m->Descent());
    if (style.Overline)
        line(overlineOffset + m->Ascent());
    // Halfway between descent and ascent: -2 and 8 put the line at 3.
    if (style.Strikethrough)
        line((m->Descent() + m->Ascent()) * 0.5f);
    // All lines share one buffer. Each adds two points, so three lines make 18 floats or 6
    // vertices, and the line-list mesh keeps them apart.
    Devices::VertexBufferBuilder builder(Devices::FormatCache::Acquire(Devices::eVFPosition));
    builder.AddVertices(int(lines.size() / 3), lines.data());
    AutoPtr<Devices::AVertexBuffer> vb(builder.ToVertexBuffer(device, 0, 3, 2, true));
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    if (!vb.Get() || !effect)
        return;
    AutoPtr<Devices::SimpleMesh> mesh(new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_LINELIST, vb.Get()));
    // Unlike the greeking and shape-font generators, this makes a new instance for each run and
    // does not go through the instance cache.
    AutoPtr<Devices::EffectInstance> made(effect->NewInstance());
    auto* solid = made.Get() ? static_cast<Devices::SolidEffectInstance*>(
                                   made->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                             : nullptr;
    AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem());
    if (!mesh.Get() || !solid || !item.Get())
        return;
    solid->TextureAlphaFlag(true);
    solid->Color(vec3<float>{style.Color.x, style.Color.y, style.Color.z});
    solid->Opacity(style.Color.w);
    solid->UseDrawOrderZ((renderFlags & eDrawOrderZ) != 0);
    item->RenderGeometry(mesh.Get());
    item->EffectInst(made.Get());
    items.Add(item.Get());
}

int RenderableGeneratorFacade::GenerateBackground(AFullText* text, LodRenderableTextRun* target, uint32_t renderFlags)
{
    if (!target)
        return 1;
    // Rectangles are gathered from all runs first, and one request after the loop turns them into
    // items.
    if (text && mBackground)
        for (ATextRun* run = text->BeginTextRun(); run && run != text->EndTextRun(); run = run->NextTextRun())
            if (ATextRunMetrics* m = run->TextRunMetrics())
                AppendRunBackground(*run, StyleOf(run->GetTextStyleKey(text->DefaultTextStyleKey())),
                                    m->OutlineOffset().x, m->OutlineOffset().y);
    target->Runs.reset(new (std::nothrow) std::vector<std::unique_ptr<RenderableTextRun>>());
    if (!mBackground)
        return 1;
    auto entry = std::unique_ptr<RenderableTextRun>(new (std::nothrow) RenderableTextRun());
    if (!entry || !mBackground->GenerateBackgroundRenderItem(mNode, entry->Items, renderFlags))
    {
        Objects::ObjModel::Error(u"Error in RenderableGeneratorFacade::GenerateRenderable: rendering background failure.");
        return 0;
    }
    // When no items come back, the list stays empty instead of getting an empty entry.
    if (entry->Items.Count() > 0 && target->Runs)
        target->Runs->push_back(std::move(entry));
    return 1;
}

void RenderableGeneratorFacade::AppendRunBackground(const ATextRun& run, const TextStyle& style, float ox, float oy)
{
    // A background with practically no opacity would not show, so it gets no rectangle.
    if (style.BackgroundColor.w < 1e-6f)
        return;
    ATextRunMetrics* m = run.TextRunMetrics();
    if (!m)
        return;
    const float theta = (run.LineEscapement() + style.Escapement) * 3.1415927f / 180.0f;
    // The line's and the style's angles add up. At 90 degrees the sine is 1 and the cosine 0, so
    // text runs along +y and its up direction is -x.
    const float s = std::sin(theta), c = std::cos(theta);
    const vec2<float> up{-s, c}, along{c, s};
    const float w = m->Advance();
    vec2<float> p[4];
    auto at = [&](float d) { return vec2<float>{ox + d * up.x, oy + d * up.y}; };
    // Within a line the height comes from the line, not the run, so neighbouring runs of different
    // sizes get bands of equal height.
    if (const TextLine* line = run.ParentLine())
    {
        p[0] = at(line->Descent());
        p[1] = at(line->Ascent());
        // Runs of a reversed vertical line stand before their origin; runs of
        // horizontal lines, right to left ones too, after it.
        if (line->BaselineDirection() != 0 && !line->IsHorizontalBaseline())
        {
            // The far corners take the origin side before the near ones are moved back by the
            // advance; the other order would lose the origin. The corner order stays start bottom,
            // start top, end top, end bottom.
            p[2] = p[1], p[3] = p[0];
            p[0] = {p[0].x - w * along.x, p[0].y - w * along.y};
            p[1] = {p[1].x - w * along.x, p[1].y - w * along.y};
        }
        else
        {
            p[2] = {p[1].x + w * along.x, p[1].y + w * along.y};
            p[3] = {p[0].x + w * along.x, p[0].y + w * along.y};
        }
    }
    else
    {
        p[0] = at(m->Descent());
        p[1] = at(m->Ascent());
        p[2] = {p[1].x + w * along.x, p[1].y + w * along.y};
        p[3] = {p[0].x + w * along.x, p[0].y + w * along.y};
    }
    if (std::fabs(style.ObliqueAngle) > 1e-6f)
    {
        // The rectangle is widened on the side the glyphs lean to. With 15 degrees, an ascent of
        // 10 and no escapement, the two end corners move 2.68 to the right; a negative angle moves
        // the start corners left instead.
        const float t = std::tan(style.ObliqueAngle * 3.1415927f / 180.0f) * m->Ascent();
        const float d = c * t;
        if (t <= 0.0f)
            p[0].x += d, p[1].x += d;
        else
            p[2].x += d, p[3].x += d;
    }
    mBackground->AppendBackground(p, style.BackgroundColor);
}

} // namespace Vyx::Text
