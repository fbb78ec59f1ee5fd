/*
 * Turns a text run into textured quads, one render item per atlas page, and collected backgrounds
 * into coloured quads. GenerateRenderable picks a render style, has the font engine fill in glyph
 * metrics and page textures, derives the scale from raster pixels back to text units, and passes
 * it all to CreateRenderItems. Backgrounds go separately: AppendBackground gathers them and
 * GenerateBackgroundRenderItem batches them by opacity. Effects, their instances and the shared
 * instancing rectangle live in the device's caches, with a lock around each find-or-create. The
 * vertex array and background builder are unlocked members reused between calls, so calls on one
 * generator must not overlap.
 */
#include "text/render/generators/TextureBasedRenderableGenerator.h"

#include <cmath>
#include <mutex>
#include <new>
#include <vector>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferSet.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/strings/UString.h"
#include "platform/objects/threads/NamedLock.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/engine/FontEngine.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fonts/system/TrueTypeTextRunMetrics.h"
#include "text/fulltext/AFullText.h"
#include "text/model/ATextRun.h"
#include "text/render/effects/TextBackgroundEffect.h"
#include "text/render/effects/TextBackgroundEffectInstance.h"
#include "text/render/effects/TextEffect.h"
#include "text/render/effects/TextEffectInstance.h"
#include "text/render/generators/GeneratorSupport.h"
#include "text/render/items/TextRenderItem.h"
#include "text/render/items/TextRenderItemForInstancing.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{

using namespace GeneratorSupport;
using Objects::AutoPtr;

namespace
{
// The find-or-create sequences on the device caches.
std::mutex gGlyphEffectLock;
std::mutex gBackgroundEffectLock;
std::mutex gInstanceLock;

// A glyph quad of five-float vertices as two triangles, in the winding
// AppendQuad gives (counter-clockwise when `ccw`).
inline float* EmitGlyphQuad(float* out, const float* v0, const float* v1, const float* v2, const float* v3, bool ccw)
{
    // With y upward and the corners given as lower left, upper left, upper right, lower right, v0
    // v1 v2 runs clockwise. Swapping the last two corners of each triangle gives v0 v2 v1 and v0
    // v3 v2, the same quad facing the other way.
    const float* order[6] = {v0, v1, v2, v0, v2, v3};
    if (ccw)
        order[1] = v2, order[2] = v1, order[4] = v3, order[5] = v2;
    for (const float* v : order)
    {
        out[0] = v[0], out[1] = v[1], out[2] = v[2], out[3] = v[3], out[4] = v[4];
        out += 5;
    }
    return out;
}

Objects::UString* const kGlyphRectangle = Objects::Intern(u"GlyphRectangle");
Objects::UString* const kGlyphRectangleSet = Objects::Intern(u"GlyphRectangleBufferSet");
Objects::UString* const kTwoSideGlyphRectangle = Objects::Intern(u"TwoSideGlyphRectangle");
Objects::UString* const kTwoSideGlyphRectangleSet = Objects::Intern(u"TwoSideGlyphRectangleBufferSet");
} // namespace

// Returns the unit rectangle that instanced text repeats for its glyphs, or null without a device
// or when a step fails. The pointer is borrowed from the device's buffer cache, so callers do not
// release it.
Devices::AVertexBuffer* TextureBasedRenderableGenerator::GetSharedVertexBuffer(Devices::AVirtualDevice* device,
                                                                               bool twoSided)
{
    if (!device)
        return nullptr;
    Objects::UString* setName = twoSided ? kTwoSideGlyphRectangleSet : kGlyphRectangleSet;
    Objects::UString* bufferName = twoSided ? kTwoSideGlyphRectangle : kGlyphRectangle;
    // Concurrent realizations on one device make the rectangle once.
    Objects::Threads::NamedLock<> guard(setName, device);
    Devices::BufferCache& cache = device->Caches().Buffers();
    if (Objects::ARefCounted* held = cache.Acquire(setName))
        if (auto* set = static_cast<Devices::VertexBufferSet*>(held->GetInterface(Devices::VertexBufferSet::InterfaceID())))
            return set->SafeBuffer(set->IndexOf(bufferName));
    // The unit quad; its texture coordinates are the corner flags instances
    // map onto their glyph's page rectangle.
    const float v0[5] = {0, 0, 0, 0, 0};
    const float v1[5] = {0, 1, 0, 0, 1};
    const float v2[5] = {1, 1, 0, 1, 1};
    const float v3[5] = {1, 0, 0, 1, 0};
    float vertices[12 * 5];
    float* cursor = AppendQuad(vertices, v0, v1, v2, v3, 5, false);
    if (twoSided)
        cursor = AppendQuad(cursor, v0, v1, v2, v3, 5, true);
    const int count = int(cursor - vertices) / 5;
    Devices::VertexBufferBuilder builder(Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFTexCoord0));
    if (!builder.SetVertexCapacity(count) || builder.AddVertices(count, vertices) < 0)
        return nullptr;
    AutoPtr<Devices::AVertexBuffer> vb(builder.ToVertexBuffer(device, 0, 3, 2, true));
    AutoPtr<Devices::VertexBufferSet> set(new (std::nothrow) Devices::VertexBufferSet(device, nullptr, 8));
    if (!vb.Get() || !set.Get())
        return nullptr;
    set->VertexFormat(vb->VertexFormat());
    set->Name(setName);
    vb->Name(bufferName);
    // The buffer joins the set before the set is cached under the name the lookup above uses, so a
    // hit there finds a set that already holds its rectangle.
    if (set->Add(vb.Get(), bufferName) < 0 || !cache.Add(bufferName, vb.Get()) || !cache.Add(setName, set.Get()))
        return nullptr;
    // The cache holds both from here on.
    return vb.Get();
}

TextureBasedRenderableGenerator::TextureBasedRenderableGenerator(Devices::ADrawContext& context) : mContext(&context)
{
    // Paired with ReleaseRef in the destructor, so the context stays alive as long as the
    // generator.
    mContext->AddRef();
    // The two formats fix the float counts used below: position and texture coordinate take 3 + 2
    // = 5 per vertex, position and colour 3 + 4 = 7. A change here must go together with the 5s
    // and 7s in the quad code.
    mGlyphFormat = Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFTexCoord0);
    mBackgroundFormat = Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFColorFloat4);
    Devices::AVirtualDevice* device = mContext->VirtualDevice();
    mLinearSampler = Devices::AcquireSamplerState(device, Objects::Intern(u"TextLinearSamplerState"));
    mPointSampler = Devices::AcquireSamplerState(device, Objects::Intern(u"PointClamp"));
}

TextureBasedRenderableGenerator::~TextureBasedRenderableGenerator()
{
    mContext->ReleaseRef();
}

int TextureBasedRenderableGenerator::SupportsMaxResolution(const TextStyle&)
{
    return int(TextGlobalSetting::GetRenderingSetting().MaximumResolution());
}

// Returns 1 with an effect borrowed from the device's cache, or 0 with effect left null. Option 2
// selects the ClearType effect; every other option shares the textured one.
Vyx_Text_Status TextureBasedRenderableGenerator::GetTextEffect(Devices::AVirtualDevice* device, int option,
                                                               Devices::ARenderEffect*& effect)
{
    effect = nullptr;
    if (!device)
        return 0;
    Objects::UString* name = option == 2 ? TextEffect::TextClearType() : TextEffect::TextTextureBased();
    std::lock_guard<std::mutex> guard(gGlyphEffectLock);
    effect = device->Caches().Effects().Find(name);
    if (effect)
        return 1;
    AutoPtr<TextEffect> made(new (std::nothrow) TextEffect(*device, option == 2 ? eTextClearType : eTextTextured));
    if (!made.Get() || !device->Caches().Effects().Add(made.Get()))
        return 0;
    effect = made.Get();
    return 1;
}

Vyx_Text_Status TextureBasedRenderableGenerator::GetBackgroundEffect(Devices::AVirtualDevice* device,
                                                                     Devices::ARenderEffect*& effect)
{
    effect = nullptr;
    if (!device)
        return 0;
    std::lock_guard<std::mutex> guard(gBackgroundEffectLock);
    effect = device->Caches().Effects().Find(TextBackgroundEffect::TextBackground());
    if (effect)
        return 1;
    AutoPtr<TextBackgroundEffect> made(new (std::nothrow) TextBackgroundEffect(*device));
    if (!made.Get() || !device->Caches().Effects().Add(made.Get()))
        return 0;
    effect = made.Get();
    return 1;
}

// Status 1 means done, also for a run that draws nothing. 0 means there are no usable metrics,
// device or effect, 2 that storage or a vertex buffer could not be had, and 3 that the font engine
// did not deliver a size, glyphs or metrics.
Vyx_Text_Status TextureBasedRenderableGenerator::GenerateRenderable(ATextNode* node, const ATextRun& run,
                                                                    uint32_t styleKey, uint32_t renderFlags,
                                                                    float pixelSize, Devices::ListOfRenderables& out)
{
    TrueTypeTextRunMetrics* m = UsableMetrics(run);
    if (!m)
        return 0;
    const int n = m->GlyphIndices().Count();
    if (n == 0)
        return 1;
    uint32_t renderKey = 0;
    float a = 0.0f, b = 0.0f;
    Vyx_Text_Status status = GetRenderableTextStyle(run, styleKey, renderFlags, pixelSize, renderKey, a, b);
    if (status != 1)
        return status;
    // ClearType wins when both antialias flags are set. What the font device cache answers, not
    // the request, goes to both the glyph lookup and the effect, so that raster and shader agree.
    const int requested = (renderFlags & eAntialiasClearType) ? 2 : ((renderFlags & eAntialiasGray) ? 1 : 0);
    const int option = FontDeviceCache::Instance()->GetCompatibleAntialiasOption(requested);
    Objects::_ArrayList<GlyphInfoTexture> infos;
    GlyphMetricsList metrics;
    if (!infos.SetCapacity(n) || !metrics.SetCapacity(n))
        return 2;
    // One slot per glyph in both lists, so index i means the same glyph in infos, metrics and the
    // run's own lists.
    infos.SetCount(n);
    metrics.SetCount(n);
    status = GetMetricsAndTexture(renderKey, a, b, renderFlags, option, *m, infos, metrics);
    if (status != 1)
        return status;
    Devices::AVirtualDevice* device = mContext->VirtualDevice();
    Devices::ARenderEffect* effect = nullptr;
    if (GetTextEffect(device, option, effect) != 1)
        return 0;
    const TextStyle style = StyleOf(styleKey);
    // The first raster size there is scales the run; a run with none draws nothing.
    int raster = 0;
    for (int i = 0; i < n && raster <= 0; ++i)
        raster = infos.Data()[i].RasterSize;
    // The factor from raster pixels to text units. The branches mirror those in
    // GetRenderableTextStyle, which chose the raster size, and must stay in step with them. At
    // screen resolution, height 12 with pixelSize 2 is rastered at 24 and scaled by 1/2, back to
    // 12. Fixed size keeps 1. Otherwise height 0.5 over a raster of 256 gives 1/512.
    float yScale = 1.0f;
    if (renderFlags & eScreenResolution)
        yScale = 1.0f / pixelSize;
    else if (!(renderFlags & eFixedSize))
    {
        if (raster <= 0)
            return 1;
        yScale = style.Height / float(raster);
    }
    const float xScale = yScale * style.Width;
    return CreateRenderItems(node, device, renderKey, yScale, xScale, renderFlags, infos, metrics, *m, effect, out);
}

Vyx_Text_Status TextureBasedRenderableGenerator::GetRenderableTextStyle(const ATextRun& run, uint32_t styleKey,
                                                                        uint32_t renderFlags, float pixelSize,
                                                                        uint32_t& renderKey, float& a, float& b)
{
    const TextStyle original = StyleOf(styleKey);
    TextStyle copy = original;
    const float e = run.LineEscapement();
    // The line's escapement turns the glyphs too, so it goes into the raster: orientation 10 on a
    // line at 30 is rastered at 40, with the escapement set to match.
    copy.Orientation += e;
    copy.Escapement = copy.Orientation;
    // The decoration lines are not part of the glyph rasters, so they are cleared and cannot split
    // otherwise equal styles into separate render keys.
    copy.Underline = copy.Strikethrough = copy.Overline = false;
    // The raster height follows the size on screen, held to 2048 pixels: at pixelSize 3, height
    // 100 gives 300 and height 1000 gives 2048.
    if (renderFlags & eScreenResolution)
        copy.Height = std::fmin(copy.Height * pixelSize, 2048.0f);
    else if (!(renderFlags & eFixedSize))
    {
        FontEngine* engine = TextSystem::Instance()->GetFontEngine();
        int size = 0;
        if (!engine || engine->AcquireGlyphFullSize(styleKey, size) != 1)
            return 3;
        // Atlases serve up to the maximum resolution: a face's full size (its
        // units per em, thousands of pixels) would give glyphs larger than a page.
        const int maximum = int(TextGlobalSetting::GetRenderingSetting().MaximumResolution());
        // A full size of 2048 under a maximum of 512 becomes 512. A maximum of 0 or less means no
        // cap.
        copy.Height = float(size > maximum && maximum > 0 ? maximum : size);
    }
    renderKey = TextStyleCache::Instance()->Key(copy);
    // Both angles are in degrees and serve GetMetricsAndTexture. Without a parent line,
    // orientation 30 with escapement 30 gives a = 0, so no glyph is shifted there; with a parent
    // line the escapement is not taken off and a stays 30. b adds the line's escapement to the
    // style's: 10 + 30 = 40.
    a = original.Orientation - (run.ParentLine() ? 0.0f : original.Escapement);
    b = e + original.Escapement;
    return 1;
}

Vyx_Text_Status TextureBasedRenderableGenerator::GetMetricsAndTexture(uint32_t renderKey, float a, float b,
                                                                      uint32_t renderFlags, int option,
                                                                      TrueTypeTextRunMetrics& m,
                                                                      Objects::_ArrayList<GlyphInfoTexture>& infos,
                                                                      GlyphMetricsList& metrics)
{
    FontEngine* engine = TextSystem::Instance()->GetFontEngine();
    if (!engine || engine->Acquire(renderKey, (renderFlags & (eFixedSize | eScreenResolution)) != 0, option,
                                   m.GlyphIndices(), metrics, infos) != 1)
        return 3;
    // The cast drops the fraction, so an a strictly between -1 and 1 counts as unturned and skips
    // the second lookup. Past this test a has no further part; the shift below depends on b.
    if (int(a) == 0)
        return 1;
    int raster = 0;
    for (int i = 0; i < infos.Count() && raster <= 0; ++i)
        raster = infos.Data()[i].RasterSize;
    // The shift is measured on the upright glyphs at the size the rasters really have, so that it
    // is in the same pixels as the metrics it is added to.
    TextStyle copy = StyleOf(renderKey);
    copy.Orientation = 0.0f;
    if (raster > 0)
        copy.Height = float(raster);
    const uint32_t k = TextStyleCache::Instance()->Key(copy);
    GlyphMetricsList unrotated;
    unrotated.SetCapacity(m.GlyphIndices().Count());
    unrotated.SetCount(m.GlyphIndices().Count());
    FontMetrics font;
    if (engine->Acquire(k, m.GlyphIndices(), unrotated) != 1 || engine->Acquire(k, font) != 1)
        return 3;
    const float s = std::sin(b * 3.1415927f / 180.0f), c = std::cos(b * 3.1415927f / 180.0f);
    for (int i = 0; i < metrics.Count() && i < unrotated.Count(); ++i)
    {
        // u reaches from the pen to the middle of the black box; v is half the line advance plus
        // the glyph's origin height. With AWidth 2, BlackBoxX 20, VerticalAdvance 40 and
        // GlyphOriginY 16, u = 12 and v = 36. At b = 0 the origin moves by +36 in x and -12 in y,
        // at b = 90 by +12 and +36.
        const float u = unrotated.Data()[i].BlackBoxX * 0.5f + unrotated.Data()[i].AWidth;
        const float v = float(font.VerticalAdvance) * 0.5f + unrotated.Data()[i].GlyphOriginY;
        metrics.Data()[i].GlyphOriginX += s * u + c * v;
        metrics.Data()[i].GlyphOriginY += -c * u + s * v;
    }
    return 1;
}

// Finds the instance that draws one page in one colour. The node's callback is asked first, then
// the cache, and a new one is made last. Supplied and new instances go through set; a cached one
// did so when it was made.
AutoPtr<Devices::EffectInstance> TextureBasedRenderableGenerator::GetTextEffectInstance(ATextNode* node,
                                                                                Devices::AVirtualDevice* device,
                                                                                Devices::ARenderEffect* effect,
                                                                                uint32_t renderFlags,
                                                                                const TextStyle& style,
                                                                                Devices::ASimpleTexture* page)
{
    std::lock_guard<std::mutex> guard(gInstanceLock);
    Objects::KString key(page && page->Name() ? page->Name()->Text() : u"");
    key += u"_";
    // Three bits: draw order 4, instancing 2, extra colour 1, so draw order with instancing gives
    // 6. Other flags do not enter the name, except through the sampler choice, which adds a suffix
    // below.
    key += int(((renderFlags & eDrawOrderZ) ? 4 : 0) + ((renderFlags & eInstanced) ? 2 : 0) +
               (style.UseExtraColor ? 1 : 0));
    key += u"_";
    key += int(ColorValue(style.Color));
    // At fixed size, or at screen resolution when the text faces the screen and is not stretched,
    // raster pixels are meant to land one to one on screen pixels, and point sampling keeps their
    // edges sharp. Other text resamples the page and needs the linear sampler.
    const bool point = (renderFlags & eFixedSize) ||
                       ((renderFlags & eScreenResolution) && !(renderFlags & eNotScreenAligned) && style.Width == 1.0f);
    Devices::ASamplerState* sampler = point ? mPointSampler : mLinearSampler;
    if (point)
        key += u"_PSamp";
    auto set = [&](TextEffectInstance& instance)
    {
        AutoPtr<Devices::TextureInstance> texture(new (std::nothrow) Devices::TextureInstance());
        if (texture.Get())
        {
            texture->TheTexture(page);
            texture->SamplerState(sampler);
            instance.Texture(texture.Get());
        }
        instance.Color(vec3<float>{style.Color.x, style.Color.y, style.Color.z});
        instance.Opacity(style.Color.w);
        instance.UseExtraColor(style.UseExtraColor);
        instance.UseDrawOrderZ((renderFlags & eDrawOrderZ) != 0);
        // The clone is taken after the setters, so the instanced variant starts from the same
        // texture, colour and opacity and differs in its flag.
        if (renderFlags & eInstanced)
            if (auto* clone = static_cast<TextEffectInstance*>(instance.Clone()))
            {
                clone->InstancedFlag(true);
                instance.InstancedEffectInst(clone);
            }
    };
    if (AutoPtr<Devices::EffectInstance> supplied = FromCallback(node, effect, key, device); supplied.Get())
    {
        if (auto* text = static_cast<TextEffectInstance*>(supplied->GetInterface(TextEffectInstance::InterfaceID())))
            set(*text);
        return supplied;
    }
    Objects::UString* name = Objects::Intern(key.TextData());
    Devices::EffectInstanceCache& cache = device->Caches().EffectInstances();
    // An instance of the name serves only when it samples this very page;
    // otherwise a new one takes the name (the items that hold the old one
    // keep it).
    if (Devices::EffectInstance* found = TextEffectInstance::CachedFor(cache, name, page))
        return AutoPtr<Devices::EffectInstance>(found);
    AutoPtr<Devices::EffectInstance> made(effect->NewInstance());
    auto* text = made.Get() ? static_cast<TextEffectInstance*>(made->GetInterface(TextEffectInstance::InterfaceID()))
                            : nullptr;
    if (!text)
        return AutoPtr<Devices::EffectInstance>();
    set(*text);
    // The name has to be on the instance before Add, which is given nothing else to file it under.
    made->Name(name);
    cache.Add(made.Get());
    return made;
}

// Adds one item per distinct page to out, since an effect instance carries a single page texture.
// Glyphs on pages A, B, A give two items, with two quads and one. Items added before a failure
// stay in out.
Vyx_Text_Status TextureBasedRenderableGenerator::CreateRenderItems(
    ATextNode* node, Devices::AVirtualDevice* device, uint32_t renderKey, float yScale, float xScale,
    uint32_t renderFlags, const Objects::_ArrayList<GlyphInfoTexture>& infos, const GlyphMetricsList& metrics,
    TrueTypeTextRunMetrics& m, Devices::ARenderEffect* effect, Devices::ListOfRenderables& out)
{
    std::vector<Devices::ASimpleTexture*> pages;
    // A glyph with no texture joins no page and is not drawn. Pages keep the order in which the
    // glyphs first use them.
    for (int i = 0; i < infos.Count(); ++i)
        if (Devices::ASimpleTexture* t = infos.Data()[i].Texture)
        {
            bool seen = false;
            for (Devices::ASimpleTexture* p : pages)
                seen = seen || p == t;
            if (!seen)
                pages.push_back(t);
        }
    if (pages.empty())
        return 1;
    const TextStyle style = StyleOf(renderKey);
    const TextStyle runStyle = StyleOf(m.StyleKey());
    const bool fusion = node && node->FullText() && node->FullText()->IsFusionEqualDistribution();
    const bool twoSided = (renderFlags & eTwoSided) != 0;
    const bool instanced = (renderFlags & eInstanced) != 0;
    const int perQuad = twoSided ? 12 : 6;
    // Each page's mesh gets the box of the whole run, flat at z = 0, rather than bounds of its
    // own.
    const Objects::_Box2& extent = m.ExtentBox();
    const Objects::Box3 box(vec3<float>{extent.mMin.x, extent.mMin.y, 0.0f}, vec3<float>{extent.mMax.x, extent.mMax.y, 0.0f});
    Devices::AVertexBuffer* shared = instanced ? GetSharedVertexBuffer(device, twoSided) : nullptr;
    if (instanced && !shared)
        return 2;
    for (Devices::ASimpleTexture* page : pages)
    {
        int count = 0;
        // This test must match the one in the fill loop, because the vertex count comes from
        // floats and not from where the cursor ends. 10 two-sided glyphs take 10 * 12 * 5 = 600
        // floats.
        for (int i = 0; i < infos.Count(); ++i)
            count += infos.Data()[i].Texture == page;
        // The generator's vertex array grows to the largest page and is reused.
        const size_t floats = size_t(count) * size_t(perQuad) * 5;
        try
        {
            if (mQuadVertices.size() < floats)
                mQuadVertices.resize(floats);
        }
        catch (...)
        {
            // Out of memory: the page's glyphs are not drawn.
            return 2;
        }
        AutoPtr<TextRenderItem> item;
        AutoPtr<TextRenderItemForInstancing> instancedItem;
        std::unique_ptr<TextRenderItemForInstancing::CharacterInfoList> characters;
        if (instanced)
        {
            instancedItem = new (std::nothrow) TextRenderItemForInstancing();
            characters.reset(new (std::nothrow) TextRenderItemForInstancing::CharacterInfoList());
            if (!instancedItem.Get() || !characters)
                return 2;
        }
        else
        {
            item = new (std::nothrow) TextRenderItem();
            if (!item.Get())
                return 2;
        }
        float* cursor = mQuadVertices.data();
        // Which winding counts as front depends on the device system, so the first quad takes that
        // winding and the back quad of two-sided text the reverse.
        const bool frontCCW = Devices::Sys::FrontIsCounterClockwise();
        for (int i = 0; i < infos.Count(); ++i)
        {
            const GlyphInfoTexture& info = infos.Data()[i];
            if (info.Texture != page)
                continue;
            const GlyphMetrics& g = metrics.Data()[i];
            const vec2<float> p =
                i < m.GlyphOrigins().Count() ? m.GlyphOrigins().Data()[i] : vec2<float>{0.0f, 0.0f};
            float x0 = xScale * g.GlyphOriginX + p.x;
            // Takes off the scaled left bearing under equal distribution. x1 is built from x0, so
            // the quad moves as a whole: an x0 of 11.5 less 4 * 0.5 becomes 9.5, and the width
            // stays.
            if (fusion && !instanced && i < m.GlyphMetricsOf().Count())
                x0 -= m.GlyphMetricsOf().Data()[i].AWidth * m.Scale();
            // GlyphOriginY is the top of the black box, so the bottom lies one box height lower.
            // With yScale 0.5, origin 16, box height 20 and p.y 100, y0 = 98 and y1 = 108.
            const float y0 = (g.GlyphOriginY - g.BlackBoxY) * yScale + p.y;
            const float x1 = xScale * g.BlackBoxX + x0;
            const float y1 = g.GlyphOriginY * yScale + p.y;
            // Box holds left, top, right and bottom in texture coordinates, so the lower corners
            // v0 and v3 take Box[3] and the upper ones Box[1].
            const float v0[5] = {x0, y0, 0, info.Box[0], info.Box[3]};
            const float v1[5] = {x0, y1, 0, info.Box[0], info.Box[1]};
            const float v2[5] = {x1, y1, 0, info.Box[2], info.Box[1]};
            const float v3[5] = {x1, y0, 0, info.Box[2], info.Box[3]};
            cursor = EmitGlyphQuad(cursor, v0, v1, v2, v3, frontCCW);
            if (twoSided)
                cursor = EmitGlyphQuad(cursor, v0, v1, v2, v3, !frontCCW);
            if (instanced)
            {
                CharacterInfo c;
                c.Width = g.BlackBoxX * xScale;
                c.Height = g.BlackBoxY * yScale;
                c.X = x0;
                c.Y = y0;
                c.ULeft = info.Box[0];
                c.VBottom = info.Box[3];
                c.URight = info.Box[2];
                c.VTop = info.Box[1];
                characters->Add(c);
            }
            else
                item->GlyphIndices().Add(i);
        }
        // The page's buffer takes the quads straight from the array (what the
        // glyph builder would hand it, without a copy of its own).
        const int vertexCount = int(floats / 5);
        AutoPtr<Devices::AVertexBuffer> vb(new (std::nothrow) Devices::AVertexBuffer(
            mGlyphFormat, vertexCount, mQuadVertices.data(), 0, 3, 2, instanced ? nullptr : device));
        if (vb.Get() && !vb->IsValid())
            vb = nullptr;
        if (!vb.Get())
            return 2;
        // Instanced drawing repeats the shared rectangle in place of the page's quads.
        if (instanced)
            vb->InstancedBuffer(shared);
        AutoPtr<Devices::SimpleMesh> mesh(
            new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), nullptr, &box));
        if (!mesh.Get())
            return 2;
        AutoPtr<Devices::EffectInstance> instance =
            GetTextEffectInstance(node, device, effect, renderFlags, runStyle, page);
        Devices::RenderItem* made = instanced ? static_cast<Devices::RenderItem*>(instancedItem.Get()) : item.Get();
        made->RenderGeometry(mesh.Get());
        made->EffectInst(instance.Get());
        // release hands the character list over to the item; until here the unique_ptr frees it on
        // an early return.
        if (instanced)
            instancedItem->Characters(characters.release());
        out.Add(made);
    }
    (void)style;
    return 1;
}

// Copies four corners, so the array must hold at least that many, with corners 0 and 2 diagonal to
// each other. The item waits in mBackground for GenerateBackgroundRenderItem, which reads the list
// without emptying it.
bool TextureBasedRenderableGenerator::AppendBackground(const vec2<float>* corners, const vec4<float>& color)
{
    BackgroundItem item;
    for (int i = 0; i < 4; ++i)
        item.Corners[i] = corners[i];
    item.Color = color;
    mBackground.Add(item);
    return true;
}

AutoPtr<Devices::EffectInstance> TextureBasedRenderableGenerator::GetBackgroundEffectInstance(ATextNode* node,
                                                                                      Devices::AVirtualDevice* device,
                                                                                      Devices::ARenderEffect* effect,
                                                                                      uint32_t renderFlags,
                                                                                      bool translucent)
{
    std::lock_guard<std::mutex> guard(gInstanceLock);
    // Colour is left out of the name because it travels in the vertices. Four names therefore
    // serve all backgrounds: draw order adds 2 and translucency 1, so both together give
    // TextBackground_3.
    Objects::KString key(u"TextBackground_");
    key += int(((renderFlags & eDrawOrderZ) ? 2 : 0) + (translucent ? 1 : 0));
    auto set = [&](TextBackgroundEffectInstance& instance)
    {
        instance.UseDrawOrderZ((renderFlags & eDrawOrderZ) != 0);
        instance.Translucent(translucent);
    };
    if (AutoPtr<Devices::EffectInstance> supplied = FromCallback(node, effect, key, device); supplied.Get())
    {
        if (auto* b = static_cast<TextBackgroundEffectInstance*>(
                supplied->GetInterface(TextBackgroundEffectInstance::InterfaceID())))
            set(*b);
        return supplied;
    }
    Objects::UString* name = Objects::Intern(key.TextData());
    Devices::EffectInstanceCache& cache = device->Caches().EffectInstances();
    if (Devices::EffectInstance* found = cache.Acquire(name))
        return AutoPtr<Devices::EffectInstance>(found);
    AutoPtr<Devices::EffectInstance> made(effect->NewInstance());
    auto* b = made.Get() ? static_cast<TextBackgroundEffectInstance*>(
                               made->GetInterface(TextBackgroundEffectInstance::InterfaceID()))
                         : nullptr;
    if (!b)
        return AutoPtr<Devices::EffectInstance>();
    set(*b);
    made->Name(name);
    return AutoPtr<Devices::EffectInstance>(cache.Acquire(made.Get()));
}

// Turns the collected rectangles into at most two items, opaque first and translucent second. An
// empty list succeeds without touching device or effect. On false, an opaque item that was already
// added stays in out.
bool TextureBasedRenderableGenerator::GenerateBackgroundRenderItem(ATextNode* node, Devices::ListOfRenderables& out,
                                                                   uint32_t renderFlags)
{
    if (mBackground.Count() == 0)
        return true;
    Devices::AVirtualDevice* device = mContext->VirtualDevice();
    if (!mBackgroundBuilder)
        mBackgroundBuilder.reset(new (std::nothrow) Devices::VertexBufferBuilder(mBackgroundFormat));
    Devices::ARenderEffect* effect = nullptr;
    if (!mBackgroundBuilder || GetBackgroundEffect(device, effect) != 1)
        return false;
    const bool twoSided = (renderFlags & eTwoSided) != 0;
    std::vector<float> arrays[2];
    Objects::Box3 boxes[2];
    for (int i = 0; i < mBackground.Count(); ++i)
    {
        const BackgroundItem& item = mBackground.Data()[i];
        // Alpha 1 goes to batch 0 and alpha 0.5 to batch 1. The limit just under 1 lets an opaque
        // colour with a tiny rounding error still count as opaque.
        const int which = item.Color.w <= 0.999999f ? 1 : 0;
        float v[4][7];
        for (int k = 0; k < 4; ++k)
        {
            // Glyph quads lie at z = 0; the small offset keeps backgrounds out of their plane,
            // where equal depths would compete.
            v[k][0] = item.Corners[k].x, v[k][1] = item.Corners[k].y, v[k][2] = 0.00005f;
            v[k][3] = item.Color.x, v[k][4] = item.Color.y, v[k][5] = item.Color.z, v[k][6] = item.Color.w;
        }
        // Two diagonal corners are enough to span a rectangle whose sides follow the axes.
        boxes[which].Include(vec3<float>{v[0][0], v[0][1], v[0][2]});
        boxes[which].Include(vec3<float>{v[2][0], v[2][1], v[2][2]});
        float quad[12 * 7];
        float* end = AppendQuad(quad, v[0], v[1], v[2], v[3], 7, false);
        if (twoSided)
            end = AppendQuad(end, v[0], v[1], v[2], v[3], 7, true);
        arrays[which].insert(arrays[which].end(), quad, end);
    }
    for (int which = 0; which < 2; ++which)
    {
        if (arrays[which].empty())
            continue;
        const int count = int(arrays[which].size() / 7);
        mBackgroundBuilder->SetVertexFormat(mBackgroundFormat);
        // The builder serves both batches and later calls. Without Clear the opaque vertices would
        // be drawn a second time with the translucent instance. Its capacity is raised only when
        // the batch does not fit.
        mBackgroundBuilder->Clear();
        if (mBackgroundBuilder->VertexCapacity() < count && !mBackgroundBuilder->SetVertexCapacity(count))
            return false;
        mBackgroundBuilder->AddVertices(count, arrays[which].data());
        AutoPtr<Devices::EffectInstance> instance =
            GetBackgroundEffectInstance(node, device, effect, renderFlags, which == 1);
        AutoPtr<Devices::AVertexBuffer> vb(mBackgroundBuilder->ToVertexBuffer(device, 0, 3, 2, true));
        if (!vb.Get())
            return false;
        AutoPtr<Devices::SimpleMesh> mesh(
            new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), nullptr, &boxes[which]));
        AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem());
        if (!mesh.Get() || !item.Get())
            return false;
        item->RenderGeometry(mesh.Get());
        item->EffectInst(instance.Get());
        out.Add(item.Get());
    }
    return true;
}

} // namespace Vyx::Text
