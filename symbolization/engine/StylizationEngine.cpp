/*
 * Turns line buffers into triangle meshes wrapped in render items, and symbol definitions from XML
 * into symbol resources. A lazily made active renderer, kept with its type and a per-type cache,
 * serves both ways of rendering. One applies the styles of a symbolization, which receive that
 * renderer in a context. The other widens a wrapped line buffer itself, with a private clone of
 * the renderer run twice: first into counters for the sizes, then into builders of those sizes.
 * The XML loaders all parse first and then go through LoadSymbol.
 */
#include "symbolization/engine/StylizationEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "foundation/LineMeshCounters.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/LineMappings.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "platform/stylization/LineBuffer.h"
#include "platform/stylization/SE_StyleVisitor.h"
#include "platform/stylization/StylizationParameter.h"
#include "platform/symbols/SAX2Parser.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "stylization/lines/StyleChannelHelper.h"
#include "symbolization/engine/IndexBufferCounter.h"
#include "symbolization/engine/VertexBufferCounter.h"
#include "symbolization/renderers/GeometryRenderer.h"
#include "symbolization/renderers/HybridRenderer.h"
#include "symbolization/renderers/ShaderRenderer.h"
#include "symbolization/renderers/ShaderRendererItem.h"
#include "symbolization/resources/LineBufferWrapper.h"
#include "symbolization/resources/SymbolResource.h"

namespace Vyx::Graphics
{
namespace
{
// Each wchar_t is taken as one whole code point and written in one to four bytes. For example
// U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
std::string Utf8Path(const wchar_t* text)
{
    std::string out;
    for (; *text; ++text)
    {
        uint32_t c = static_cast<uint32_t>(*text);
        // Surrogates and values above 0x10FFFF have no UTF-8 form. They become U+FFFD, which the
        // three-byte branch below writes as EF BF BD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800)
            out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        else
            out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

// A parse that failed is reported with its reason.
SymbolResource* Finish(JexaParser::SAX2Parser& parser, StylizationEngine& engine, bool throughVirtual)
{
    if (!parser.GetSucceeded())
    {
        Devices::Sys::Warning(("A symbol definition could not be read: " + parser.GetErrorMessage()).c_str());
        return nullptr;
    }
    // The parser is a local of the calling loader and dies on return, so the definition is
    // detached from it before it is passed on.
    JexaModel::SymbolDefinition* definition = parser.DetachSymbolDefinition();
    // The plain call dispatches virtually, so a subclass that overrides LoadSymbol sees the
    // definitions loaded from files. The qualified call, used for the stream loaders, stays with
    // this class's version whatever the object's type.
    return throughVirtual ? engine.LoadSymbol(definition) : engine.StylizationEngine::LoadSymbol(definition);
}

// Works on a copy, so the base format, which other users may hold, is not changed. The extended
// format comes from the format cache.
Devices::AVertexFormat* ChannelFormat(Devices::AVertexFormat* base, bool stream6, bool stream7, bool lineLength)
{
    Devices::AVertexFormat f(*base);
    auto add = [&](int type, int usage, int index)
    {
        // A usage and index pair that the base already has is kept as it is, so no field appears
        // twice in the format.
        if (f.IndexOf(usage, index) < 0)
            f.AddField(Devices::VertexField(type, usage, -1, index));
    };
    if (stream6)
        add(Devices::eFieldFloat3, Devices::eUsageTexCoord, GeometryRenderer::kStream6);
    if (stream7)
        add(Devices::eFieldFloat3, Devices::eUsageTexCoord, GeometryRenderer::kStream7);
    if (lineLength)
        add(Devices::eFieldFloat1, GeometryRenderer::kLineLengthUsage, GeometryRenderer::kLineLengthIndex);
    return Devices::FormatCache::Acquire(f);
}
} // namespace

StylizationEngine::StylizationEngine() = default;

// The renderers are shared with the other engine, not cloned: both caches point at the same
// objects. The reference-counted base is default-constructed, so the count is not copied.
StylizationEngine::StylizationEngine(const StylizationEngine& other)
    : Objects::IClone(), Objects::ARefCounted(), mType(other.mType), mActive(other.mActive),
      mRegenerate(other.mRegenerate), mMinRepeat(other.mMinRepeat), mSymbolLimit(other.mSymbolLimit)
{
    for (int i = 0; i < 5; ++i)
        Objects::HoldIn(mRenderers[i], other.mRenderers[i]);
}

StylizationEngine& StylizationEngine::operator=(const StylizationEngine& other)
{
    // Without this test a self-assignment would empty the cache first and then copy the emptied
    // slots back.
    if (this == &other)
        return *this;
    ReleaseCache();
    for (int i = 0; i < 5; ++i)
        Objects::HoldIn(mRenderers[i], other.mRenderers[i]);
    mType = other.mType;
    mActive = other.mActive;
    mRegenerate = other.mRegenerate;
    mMinRepeat = other.mMinRepeat;
    mSymbolLimit = other.mSymbolLimit;
    return *this;
}

StylizationEngine::~StylizationEngine()
{
    // The active renderer is dropped separately from the cache because one set through
    // Renderer(SymbolRenderer*) sits in no slot.
    mActive = nullptr;
    ReleaseCache();
}

// Empties the slots only; mActive and mType stay as they are. The assignment overwrites both
// afterwards, and the destructor has already cleared mActive.
void StylizationEngine::ReleaseCache()
{
    for (SymbolRenderer*& r : mRenderers)
        Objects::HoldIn(r, static_cast<SymbolRenderer*>(nullptr));
}

Objects::UString* StylizationEngine::InterfaceID()
{
    static Objects::UString* id = Objects::Intern(u"Vyx.Graphics.StylizationEngine");
    return id;
}

// Ids are compared as pointers, not by text, so callers must pass the interned id. The result is a
// void pointer, which a caller may cast back only to the type that the id names.
void* StylizationEngine::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    // The cast comes before the conversion to void*, since the IStyleEngine base may lie at
    // another address than the engine itself.
    if (id == IStyleEngine::InterfaceID())
        return static_cast<IStyleEngine*>(this);
    return ARefCounted::GetInterface(id);
}

Objects::ARefCounted* StylizationEngine::ActiveStyleRenderer()
{
    return Renderer();
}

Objects::UString* StylizationEngine::ClassName()
{
    return InterfaceID();
}

// Answers null when the system's style-engine slot is empty or its object does not answer to this
// class's id. The subsystem's start function fills the slot.
StylizationEngine* StylizationEngine::FromSystem()
{
    Objects::IBaseInterface* engine = Devices::Sys::StyleEngine();
    return engine ? static_cast<StylizationEngine*>(engine->GetInterface(InterfaceID())) : nullptr;
}

// This counter and the next read static totals, not values kept per engine. The widening Render
// feeds them once for each mesh it builds.
uint32_t StylizationEngine::MeshCounter()
{
    return LineMeshCounters::Meshes();
}

uint32_t StylizationEngine::VertexCounter()
{
    return LineMeshCounters::Vertices();
}

void StylizationEngine::ResetCounters()
{
    LineMeshCounters::Reset();
}

// Makes the renderer of a type active and records the type. A renderer already in the cache is
// reused, so switching back and forth between types does not build new ones. An unsupported type
// only gives a warning: the previous renderer and type stay in force, and that renderer is
// returned.
SymbolRenderer* StylizationEngine::ActivateRenderer(ERendererType type)
{
    if (type == eRendererNone)
    {
        mActive = nullptr;
        RendererType(eRendererNone);
        return nullptr;
    }
    // The range test comes before the lookup so that a type outside the cache never indexes the
    // array.
    const bool cached = type >= 1 && type <= 4;
    if (cached && mRenderers[type])
    {
        mActive = mRenderers[type];
        RendererType(type);
        return mActive.Get();
    }
    SymbolRenderer* made = nullptr;
    switch (type)
    {
    case eRendererGeometry:
        made = new GeometryRenderer();
        break;
    case eRendererShader:
        made = new ShaderRenderer();
        break;
    case eRendererHybrid:
        made = new HybridRenderer();
        break;
    default:
        Devices::Sys::Warning("Renderer type not supported!");
        break;
    }
    if (!made)
    {
        // Nothing is activated; a value outside the cache is left out of it.
        return mActive.Get();
    }
    // The index is not checked here. A case added to the switch above needs an enum value below 5,
    // the number of slots.
    Objects::HoldIn(mRenderers[type], made);
    mActive = made;
    RendererType(type);
    return made;
}

// The given renderer is not put in the cache, so the engine's hold on it ends as soon as another
// renderer is activated.
void StylizationEngine::Renderer(SymbolRenderer* renderer)
{
    mActive = renderer;
    RendererType(eRendererExternal);
}

SymbolRenderer* StylizationEngine::Renderer()
{
    // A type that is set while no renderer is active gets its renderer here, on first use. With
    // eRendererNone the answer stays null.
    if (!mActive && mType != eRendererNone)
        ActivateRenderer(mType);
    return mActive.Get();
}

// The visitor converts a composite, so the single definition is wrapped in an instance and that in
// a local composite. The definition is adopted on the way, so a caller should not go on using its
// pointer. Null input gives null.
SymbolResource* StylizationEngine::LoadSymbol(JexaModel::SymbolDefinition* definition)
{
    if (!definition)
        return nullptr;
    JexaModel::CompositeSymbolization composite;
    auto* instance = new JexaModel::SymbolInstance();
    instance->AdoptSymbolDefinition(definition);
    instance->SetUsageContext(2);
    composite.GetSymbolCollection()->Adopt(instance);
    Symbols::SE_StyleVisitor visitor(nullptr, nullptr);
    auto* resource = new SymbolResource();
    visitor.Convert(resource->Symbols(), &composite);
    return resource;
}

SymbolResource* StylizationEngine::LoadXML(const char* path)
{
    if (!path)
        return nullptr;
    JexaParser::SAX2Parser parser;
    parser.ParseFile(path);
    return Finish(parser, *this, true);
}

SymbolResource* StylizationEngine::LoadXML(const wchar_t* path)
{
    if (!path)
        return nullptr;
    JexaParser::SAX2Parser parser;
    parser.ParseFile(Utf8Path(path));
    return Finish(parser, *this, true);
}

SymbolResource* StylizationEngine::LoadXMLStream(const char* text, unsigned int length)
{
    if (!text)
        return nullptr;
    JexaParser::SAX2Parser parser;
    parser.ParseString(text, length);
    return Finish(parser, *this, false);
}

SymbolResource* StylizationEngine::LoadXMLStream(const wchar_t* text, unsigned int length)
{
    if (!text)
        return nullptr;
    JexaParser::SAX2Parser parser;
    parser.ParseString(text, length);
    return Finish(parser, *this, false);
}

// The context arrives untyped and the cast is unchecked, so it must really point to an
// SE_ApplyContext. The styles run in list order, all with the same context, and null entries are
// skipped.
void StylizationEngine::ApplyStyles(Symbols::SE_Symbolization* symbolization, void* applyContext)
{
    if (!symbolization)
        return;
    auto* context = static_cast<Symbols::SE_ApplyContext*>(applyContext);
    for (Symbols::SE_Style* style : symbolization->styles)
        if (style)
            style->Apply(context);
}

// True means that the styles were applied, not that any of them drew something. False means that
// an argument or the renderer was missing and nothing ran.
bool StylizationEngine::Render(Symbols::LineBuffer* buffer, Symbols::StylizationParameter* parameter,
                               Symbols::SE_Symbolization* symbolization)
{
    SymbolRenderer* renderer = Renderer();
    if (!renderer || !buffer || !parameter || !symbolization)
        return false;
    Symbols::SE_ApplyContext context;
    context.geometry = buffer;
    context.renderer = renderer;
    context.parameter = parameter;
    ApplyStyles(symbolization, &context);
    return true;
}

bool StylizationEngine::Render(Symbols::LineBuffer* buffer, Symbols::StylizationParameter* parameter,
                               std::vector<Symbols::SE_Symbolization*>* symbolizations)
{
    SymbolRenderer* renderer = Renderer();
    if (!renderer || !buffer || !parameter || !symbolizations)
        return false;
    Symbols::SE_ApplyContext context;
    context.geometry = buffer;
    context.renderer = renderer;
    context.parameter = parameter;
    // One context serves the whole list, so a change that a style makes to it is seen by the
    // symbolizations after it. Null entries are skipped by ApplyStyles, and an empty list still
    // answers true.
    for (Symbols::SE_Symbolization* s : *symbolizations)
        ApplyStyles(s, &context);
    return true;
}

// Snaps thin lines to fixed weights, judged by the wrapper's stroke and not by the value passed
// in. A line weight of 0.7 gives 0, 1.5 gives 1, and at 3 the passed weight is left alone. Render
// uses it for antialiased lines only.
void StylizationEngine::AdjustLineWeight(LineBufferWrapper& wrapper, double& weight)
{
    LineStroke* stroke = wrapper.GetLineStroke();
    if (!stroke)
        return;
    const float w = static_cast<float>(stroke->LineWeight());
    if (w <= 1.0f)
        weight = 0.0;
    else if (w <= 2.0f)
        weight = 1.0;
}

// Every early return leaves item untouched, so a caller that passes null can tell that nothing was
// made. On success item is overwritten without releasing what it held, and the caller owns one
// reference to the new item.
void StylizationEngine::Render(Devices::ADrawContext& context, LineBufferWrapper* wrapper,
                               Objects::SharedMatrix* world, Devices::RenderItem*& item, bool screenSpace,
                               const Objects::ADevMatrix* screenToModel)
{
    SymbolRenderer* active = Renderer();
    if (!active || !wrapper || !wrapper->GetLineBuffer() || !wrapper->GetLineStroke() ||
        !wrapper->GetLineStroke()->Stroke())
        return;
    Devices::AVirtualDevice* device = context.VirtualDevice();
    Symbols::LineBuffer* lines = wrapper->GetLineBuffer();
    // The widening's own copy of the stroke and of the renderer: the
    // wrapper's stroke and the engine's renderer may serve other threads.
    Symbols::SE_LineStroke stroke = *wrapper->GetLineStroke()->Stroke();
    Objects::AutoPtr<SymbolRenderer> renderer(active->CloneRenderer());
    // Lines in pixels are widened in pixels, whatever the view's pixel size
    // in world units that the symbolization gave the engine's renderer.
    if (screenSpace)
        renderer->SetScreenUnitsPerPixel(1.0);

    // Stays null when there is no effect or it is not a solid one; antialiasing and line-length
    // detail are then both off.
    auto* solid = wrapper->EffectInst()
                      ? static_cast<Devices::SolidEffectInstance*>(
                            wrapper->EffectInst()->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                      : nullptr;
    const bool antialias = solid && solid->AntialiasEnabled();
    const bool lineLength = solid && solid->LineLengthLODEnabled();
    const bool hybrid = RendererType() == eRendererHybrid;
    Objects::AutoPtr<Devices::LineMappings> mappings;
    // Mappings are made only for buffers that carry contour or segment triples, and are tagged
    // with the buffer's address. The channel carrying further down depends on them.
    if (lines->HasContourTriples() || lines->HasSegmentTriples())
        mappings = new Devices::LineMappings(reinterpret_cast<uintptr_t>(lines));

    Devices::AVertexFormat* format = renderer->AcquireVertexFormat(context);
    const bool extrude = antialias || hybrid;
    // Only the local stroke gets the snapped weight. It then drives both widening passes, the
    // extrusion half width and the bounds.
    if (extrude && antialias)
    {
        double weight = stroke.weight;
        AdjustLineWeight(*wrapper, weight);
        stroke.weight = weight;
    }
    // Antialiasing asks for both extra streams, a hybrid renderer without it for stream 7 alone.
    // The line length field is independent of both.
    if (format && (extrude || lineLength))
        format = ChannelFormat(format, antialias, extrude, lineLength);
    if (!format)
        return;

    // With a line mapping, the source item's other channels (colours,
    // texture coordinates, ...) are carried onto the widened vertices: the
    // helper lays out the source fields, then the renderer's own (which it
    // leaves to the renderer).
    auto* stylized = wrapper->GetRenderItem()
                         ? static_cast<StylizedLineItem<float>*>(wrapper->GetRenderItem()->GetInterface(
                               StylizedLineItem<float>::InterfaceID()))
                         : nullptr;
    std::unique_ptr<StyleChannelHelper> channels;
    if (mappings && stylized && stylized->GetEditableLineBuffer().VertexCount() > 0)
    {
        EditableLineBuffer& source = stylized->GetEditableLineBuffer();
        channels = std::make_unique<StyleChannelHelper>(source);
        const auto& sourceFields = source.GetVertexFormat().Fields();
        const auto& ownFields = format->Fields();
        Devices::AVertexFormat* carried = nullptr;
        if (channels->IncludeChannels(sourceFields.data(), int(sourceFields.size()), StyleChannelHelper::eDefault) &&
            channels->IncludeChannels(ownFields.data(), int(ownFields.size()), StyleChannelHelper::eSkip))
            carried = channels->AcquireFormat(device);
        // If no source channel could be mapped, the renderer's own format stays and the helper is
        // dropped, which also skips the channel step after the widening.
        if (carried && channels->MappedCount() > 0)
            format = carried;
        else
            channels.reset();
    }

    // The effect instance of the item: the wrapper's, or, when extrusion
    // changes it, the item's own copy (the wrapper's may be shared by lines
    // of other weights).
    Objects::AutoPtr<Devices::EffectInstance> effect(wrapper->EffectInst());
    // Covers two cases: a hybrid renderer needs extrusion turned on, and any other renderer needs
    // it turned off if the wrapper's effect still has it enabled.
    if (solid && (hybrid || solid->ExtrusionEnabled()))
    {
        Objects::IClone* copy = solid->Clone();
        auto* own = copy ? static_cast<Devices::SolidEffectInstance*>(
                               static_cast<Devices::EffectInstance*>(copy)->GetInterface(
                                   Devices::SolidEffectInstance::InterfaceID()))
                         : nullptr;
        if (own)
        {
            own->ExtrusionEnabled(hybrid);
            float hw = static_cast<float>(stroke.weight) * 0.5f;
            // An antialiased line keeps a half width of at least 0.5. One snapped to weight 0
            // would otherwise have none, while a weight of 3 gives 1.5 and is not affected.
            if (antialias)
                hw = std::max(hw, 0.5f);
            own->ExtrusionHalfWidth(hw);
            effect = own;
        }
    }

    // The sizing pass. Its arguments must match those of the real pass below, or the builders get
    // the wrong capacity. Only the mappings differ: they are null here, so that they are recorded
    // once and not twice.
    VertexBufferCounter vertexCount;
    IndexBufferCounter indexCount;
    renderer->ApplyLineWidth(context, lines, stroke, vertexCount, indexCount, antialias, lineLength, nullptr,
                             screenSpace);
    if (vertexCount.VertexCount() <= 0)
        return;
    Devices::VertexBufferBuilder vertices(vertexCount.VertexCount(), format);
    // Room for at least one triangle is requested, even if the sizing pass counted no indices.
    Devices::IndexBufferBuilder indices(std::max(indexCount.Count(), 3), false);
    renderer->ApplyLineWidth(context, lines, stroke, vertices, indices, antialias, lineLength, mappings.Get(),
                             screenSpace);
    if (vertices.VertexCount() < 1)
        return;
    // Must follow the second pass, because it works on the finished vertices, indices and
    // mappings. The helper exists only where mappings does, so the dereference holds.
    if (channels)
    {
        channels->ScreenToModel(screenToModel);
        channels->ProcessChannels(vertices, indices, *mappings);
    }
    Objects::AutoPtr<Devices::AVertexBuffer> vb(vertices.ToVertexBuffer(device, 0, 3, 2, true));
    Objects::AutoPtr<Devices::AIndexBuffer> ib(indices.ToIndexBuffer(device, false, 0, 3, 2, true));
    if (!vb)
        return;

    // Bounds: the line's box widened by the weight in x and y.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int i = 0; i < lines->PointCount(); ++i)
    {
        const Symbols::LineBuffer::Point& p = lines->PointAt(i);
        // The z of a two-dimensional buffer is not read; its box lies flat at 0.
        const double v[3] = {p.x, p.y, lines->TwoD() ? 0.0 : p.z};
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
    }
    // The margin is the whole weight on each side, not half of it. A lone point at (10, 20) with
    // weight 4 gives a box from (6, 16) to (14, 24). The z range is not widened.
    const double w = stroke.weight;
    const Objects::Box3 box(
        vec3<float>{static_cast<float>(lo[0] - w), static_cast<float>(lo[1] - w), static_cast<float>(lo[2])},
        vec3<float>{static_cast<float>(hi[0] + w), static_cast<float>(hi[1] + w), static_cast<float>(hi[2])});
    Objects::AutoPtr<Devices::SimpleMesh> mesh(
        new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), ib.Get(), &box));
    // Counted after the last early return, so attempts that gave no mesh do not show in the
    // counters.
    LineMeshCounters::CountMesh(static_cast<uint32_t>(vertices.VertexCount()));
    if (mappings && mappings->Count() > 0)
        mesh->LineIndexMapping(mappings.Get());

    Devices::RenderItem* made = nullptr;
    Devices::RenderItem* source = wrapper->GetRenderItem();
    // A shader renderer supplies its own effect for the stroke, so this branch does not take the
    // one prepared above.
    if (RendererType() == eRendererShader)
    {
        auto* shaderItem = new ShaderRendererItem();
        // The source is copied first, so that the effect, geometry and transform set afterwards
        // replace the copied ones.
        if (source)
            shaderItem->Copy(*source);
        Devices::EffectInstance* lineEffect = device ? renderer->AcquireEffectInst(*device, stroke) : nullptr;
        shaderItem->EffectInst(lineEffect);
        // Gives up the reference that came with the acquired effect, now that the item has been
        // given it.
        if (lineEffect)
            lineEffect->ReleaseRef();
        made = shaderItem;
    }
    else
    {
        made = new Devices::RenderItem();
        if (source)
            made->Copy(*source);
        made->EffectInst(effect.Get());
    }
    // This is the reference handed to the caller through item.
    made->AddRef();
    made->RenderGeometry(mesh.Get());
    made->WorldMatrix(world);
    // The world matrix passed in is to place the mesh alone, without a parent's transform on top.
    made->IgnoreParentTransform(true);
    item = made;
}

// Combines the matrix with a map from pixels, y pointing down, to the range -1 to 1, y pointing
// up. In an 800 by 600 viewport x = 400 gives 2 / 800 * 400 - 1 = 0, y = 0 gives 1 and y = 600
// gives -1.
void StylizationEngine::AddScreenToNDCTransform(Devices::ADrawContext& context, Objects::SharedMatrix* matrix)
{
    if (!matrix)
        return;
    const vec2<int> size = context.ViewportSize();
    const float width = static_cast<float>(size.x), height = static_cast<float>(size.y);
    // An empty viewport would divide by zero below, so the matrix is left unchanged.
    if (width < 1e-6f || height < 1e-6f)
        return;
    Objects::ADevMatrix n;
    n.M11(2.0f / width);
    n.M41(-1.0f);
    n.M22(-2.0f / height);
    n.M42(1.0f);
    matrix->Set(Objects::ADevMatrix::Multiply(n, matrix->Matrix()));
}

// The answer depends on the device's current cull mode and on which winding the system treats as
// front. Without a device there is nothing to compare, and the order is not flipped.
bool StylizationEngine::CheckFlipOrientation(Devices::ADrawContext& context)
{
    Devices::AVirtualDevice* device = context.VirtualDevice();
    if (!device)
        return false;
    return SymbolRenderer::ReverseFor(device->RasterizerState().cullMode, Devices::Sys::FrontIsCounterClockwise());
}

// Copies the points and descriptors into the containers that TessellateSausage takes and leaves
// the geometry to it.
bool StylizationEngine::TessellateStroke(Devices::ADrawContext& context, Devices::VertexBufferBuilder& vertices,
                                         Devices::IndexBufferBuilder& indices, Devices::LineMappings& mappings,
                                         const std::vector<vec3<float>>& points, Objects::SharedMatrix* world,
                                         Objects::ALocale* locale, float width, bool screenSpace,
                                         const float* textureMatrix, bool endCaps,
                                         const Objects::SegmentIndexDescList& descriptors)
{
    Objects::ListOfPoints3D<float> list;
    // A failed reservation ends the call before anything has been written to the builders or the
    // mappings.
    if (!list.SetCapacity(int(points.size())))
        return false;
    for (const vec3<float>& p : points)
        list.Add(p);
    SegmentIndexDescList segments;
    for (int i = 0; i < descriptors.Count(); ++i)
        segments.push_back({int(descriptors[i].mFirstVertex), int(descriptors[i].mSecondVertex),
                            int(descriptors[i].mSourceSegment)});
    // Without descriptors a null pointer is passed instead of an empty list, which keeps "no
    // segments given" distinct from a list of segments.
    return TessellateSausage<float>(context, vertices, indices, &mappings, &list, world, locale, width, screenSpace,
                                    textureMatrix, endCaps, descriptors.Count() > 0 ? &segments : nullptr);
}
} // namespace Vyx::Graphics
