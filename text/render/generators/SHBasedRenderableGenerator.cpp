/*
 * Draws shape-font text as line segments, one mesh and one render item for each run.
 * GenerateRenderable finds the effect instance and the font device for the style, then calls
 * GenerateVertices for each character; that replays the character into a list of lines, circles
 * and arcs and appends them, scaled and placed, to the run's vertex builder. Status 1 means done,
 * even with nothing to draw, 0 that metrics, effect or font are not usable, and 2 that the mesh or
 * item could not be made.
 */
#include "text/render/generators/SHBasedRenderableGenerator.h"

#include <algorithm>
#include <climits>
#include <new>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/geometry/ListOfPoints3D.h"
#include "platform/objects/strings/UString.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/outlines/VyxSHDraw.h"
#include "text/fonts/system/SHXTextRunMetrics.h"
#include "text/model/ATextRun.h"
#include "text/model/ATextRunMetrics.h"
#include "text/render/generators/GeneratorSupport.h"

namespace Vyx::Text
{

using namespace GeneratorSupport;
using Objects::AutoPtr;

// The device is kept as a bare pointer without a reference taken here, and it may be null:
// GenerateRenderable then returns 0.
SHBasedRenderableGenerator::SHBasedRenderableGenerator(Devices::AVirtualDevice* device)
    : mDevice(device), mFormat(Devices::FormatCache::Acquire(Devices::eVFPosition))
{
}

// There is no upper size, so a single generator serves shape-font text at each level.
int SHBasedRenderableGenerator::SupportsMaxResolution(const TextStyle&) { return INT_MAX; }

Vyx_Text_Status SHBasedRenderableGenerator::GenerateRenderable(ATextNode* node, const ATextRun& run,
                                                               uint32_t styleKey, uint32_t renderFlags, float,
                                                               Devices::ListOfRenderables& out)
{
    ATextRunMetrics* any = UsableAnyMetrics(run);
    // The type number is tested first because the static_cast itself checks nothing; metrics of
    // another kind end in status 0.
    auto* m = any && any->Type() == 2 ? static_cast<SHXTextRunMetrics*>(any) : nullptr;
    if (!m)
        return 0;
    // Tabs are left out of the glyph count: 5 characters with 2 tabs leave 3 to draw.
    const int n = run.StringLength() - run.TabCount();
    if (n <= 0)
        return 1;
    if (!mDevice)
        return 0;
    Devices::ARenderEffect* effect = mDevice->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    if (!effect)
        return 0;
    const TextStyle style = StyleOf(styleKey);

    // The name has to tell apart all settings made below. Bit 0 is set for the extra colour, so
    // with no render flags the key ends in _1 with it and in _0 without it.
    const uint32_t number = renderFlags | (style.UseExtraColor ? 0x1u : 0u);
    Objects::KString key(u"SolidSH_");
    key += int(ColorValue(style.Color));
    if (renderFlags & eInstanced)
        key += u"_Inst";
    if (renderFlags & eDrawOrderZ)
        key += u"_IsDrawOrder";
    key += u"_";
    key += int(number);
    auto set = [&](Devices::SolidEffectInstance& s)
    {
        s.TextureAlphaFlag(true);
        s.Color(vec3<float>{style.Color.x, style.Color.y, style.Color.z});
        s.Opacity(style.Color.w);
        s.UseDrawOrderZ((renderFlags & eDrawOrderZ) != 0);
        if (style.UseExtraColor)
            s.ColorSource(Devices::eColorSourceInstance);
    };
    // The host is asked first. Its instance is set up again on each call, while one found in the
    // cache is taken as it is, because its name already stands for the same settings.
    AutoPtr<Devices::EffectInstance> instance = FromCallback(node, effect, key, mDevice);
    if (instance.Get())
    {
        if (auto* s = static_cast<Devices::SolidEffectInstance*>(
                instance->GetInterface(Devices::SolidEffectInstance::InterfaceID())))
            set(*s);
    }
    else
    {
        Objects::UString* name = Objects::Intern(key.TextData());
        Devices::EffectInstanceCache& cache = mDevice->Caches().EffectInstances();
        instance = cache.Acquire(name);
        if (!instance.Get())
        {
            AutoPtr<Devices::EffectInstance> made(effect->NewInstance());
            auto* s = made.Get() ? static_cast<Devices::SolidEffectInstance*>(
                                       made->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                                 : nullptr;
            if (!s)
                return 0;
            set(*s);
            // The name goes on before the cache gets the instance, since the lookup above is by
            // name.
            made->Name(name);
            instance = cache.Acquire(made.Get());
        }
    }
    if (!instance.Get())
        return 0;

    // The device's strokes carry the style's width factor already (as the run
    // metrics measure them): both axes take three quarters of the height.
    const float ySize = style.Height * 3.0f * 0.25f;
    const float xSize = ySize;
    FontDeviceCache* devices = FontDeviceCache::Instance();
    // The cast also turns away a device of another kind, which is reported in the same way as
    // having none.
    auto* font = devices ? dynamic_cast<ASHFontDevice*>(devices->Acquire(styleKey)) : nullptr;
    if (!font)
    {
        Objects::ObjModel::Error(u"Error in SHBasedRenderableGenerator::GenerateRenderable: acquiring the font device fails.");
        return 0;
    }
    Devices::VertexBufferBuilder builder(mFormat);
    // A run outside any line counts as horizontal.
    const bool vertical = run.ParentLine() && !run.IsHorizontalBaseline();
    const WideCharList& characters = m->Characters();
    const std::vector<bool>& valid = m->CharacterValid();
    // The shortest of the three lengths bounds the loop, so neither the characters nor the origins
    // are read past their end: 5 glyphs with 4 origins draw 4.
    const int count = std::min({n, characters.Count(), m->GlyphOrigins().Count()});
    for (int i = 0; i < count; ++i)
        GenerateVertices(characters.Data()[i], size_t(i) < valid.size() && valid[size_t(i)], vertical,
                         m->GlyphOrigins().Data()[i], xSize, ySize, font, builder);
    // A run whose characters have no strokes is done without an item, and no empty buffer is made.
    if (builder.VertexCount() == 0)
        return 1;

    AutoPtr<Devices::AVertexBuffer> vb(builder.ToVertexBuffer(mDevice, 0, 3, 2, true));
    const Objects::_Box2& e = m->ExtentBox();
    // The bounds come from the metrics' extent box, flat at z 0, and are not measured from the
    // vertices.
    const Objects::Box3 box(vec3<float>{e.mMin.x, e.mMin.y, 0.0f}, vec3<float>{e.mMax.x, e.mMax.y, 0.0f});
    AutoPtr<Devices::SimpleMesh> mesh(
        vb.Get() ? new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_LINELIST, vb.Get(), nullptr, &box)
                 : nullptr);
    if (!mesh.Get())
        return 2;
    AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem());
    if (!item.Get())
        return 2;
    item->RenderGeometry(mesh.Get());
    item->EffectInst(instance.Get());
    out.Add(item.Get());
    return 1;
}

// Appends to the builder without clearing it, which is how the characters of a run gather in one
// buffer.
void SHBasedRenderableGenerator::GenerateVertices(char16_t character, bool valid, bool vertical,
                                                  vec2<float> position, float xSize, float ySize,
                                                  ASHFontDevice* device, Devices::VertexBufferBuilder& builder)
{
    if (!device)
        return;
    // Each character starts with an empty drawing, so strokes of the one before are not repeated.
    VyxSHDraw draw;
    device->DrawCharacter(character, valid, vertical, &draw);
    // Scaling comes before the move, so the glyph origin is not scaled itself. With a size of 9
    // and an origin at (20, 0), the point (0.5, 1) lands at (24.5, 9).
    auto add = [&](const vec3<float>& p)
    { builder.AddPosition(p.x * xSize + position.x, p.y * ySize + position.y, p.z); };
    const ListOfLineSegments& lines = draw.Lines();
    for (int i = 0; i < lines.Count(); ++i)
    {
        add(lines.Data()[i].Start());
        add(lines.Data()[i].End());
    }
    Objects::ListOfPoints3D<float> points;
    // A line list needs both ends of each segment, so inner points are written twice: 4 points
    // become 3 segments and 6 vertices. Fewer than 2 points add nothing.
    auto polyline = [&]()
    {
        for (int k = 0; k + 1 < points.Count(); ++k)
        {
            add(points.Data()[k]);
            add(points.Data()[k + 1]);
        }
    };
    const ListOfCircles& circles = draw.Circles();
    for (int i = 0; i < circles.Count(); ++i)
    {
        Objects::Circle<float> circle = circles.Data()[i];
        // A circle that cannot be sampled is left out and the rest of the character is still
        // drawn; arcs below are handled alike.
        if (circle.GetSamplePoints(kCircleSamples, points, nullptr))
            polyline();
    }
    const ListOfCircleArcs& arcs = draw.Arcs();
    for (int i = 0; i < arcs.Count(); ++i)
    {
        Objects::CircleArc<float> arc = arcs.Data()[i];
        if (arc.GetSamplePoints(kArcSamples, points, nullptr))
            polyline();
    }
}

} // namespace Vyx::Text
