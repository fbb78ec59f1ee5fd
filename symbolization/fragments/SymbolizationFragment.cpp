/*
 * Applies line styles to line geometry and hands on the results as line-buffer wrappers.
 * ProcessAttribute takes a line buffer from a stylized line item and passes it to Symbolize, which
 * runs the engine in pixel space and maps model-space results back through PixelMap; texts from
 * the same run go through AddTextNodes. If styling is off or refused, the lines go out unstyled in
 * one wrapper. LinePatternFragment feeds such wrappers through Symbolize again with a second
 * style. GetStyleLOD stores the current pixel size in the engine's renderer, where the key
 * computations, LineWeightFragment's among them, read it.
 */
#include "symbolization/fragments/SymbolizationFragment.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/nodes/AttributeCache.h"
#include "core/nodes/AttributeLODList.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraphContext.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/stylization/LineBuffer.h"
#include "platform/stylization/SE_Symbolization.h"
#include "platform/stylization/StylizationParameter.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "symbolization/engine/StylizationEngine.h"
#include "symbolization/renderers/SymbolRenderer.h"
#include "symbolization/resources/LineBufferWrapper.h"
#include "symbolization/resources/LineStyle.h"
#include "symbolization/resources/LineStroke.h"
#include "text/nodes/ATextNode.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Graphics
{
namespace
{
Objects::UString* InternedName(const char16_t* text)
{
    return Objects::Intern(text);
}

void AddInput(Devices::AFragment* fragment, Objects::UString* name, Devices::AParameter::EType type)
{
    Objects::AutoPtr<Devices::InParameter> p = new Devices::InParameter(fragment, name, type);
    fragment->Inputs().Add(p.Get());
}

LineStyle* StyleOf(Objects::ARefCounted* object)
{
    return object ? static_cast<LineStyle*>(object->GetInterface(LineStyle::InterfaceID())) : nullptr;
}

// Gives a pointer to the resource's own list, not a copy, so it is good only while the style keeps
// that resource. It is null when the object is absent, is no line style or has no resource;
// callers test for that.
std::vector<Symbols::SE_Symbolization*>* SymbolsOf(Objects::ARefCounted* object)
{
    LineStyle* style = StyleOf(object);
    SymbolResource* resource = style ? style->SymbolRes() : nullptr;
    return resource ? &resource->Symbols() : nullptr;
}

// Pixel lines under a style bound to the screen are laid just in front of
// the near plane: every point's depth becomes the single-precision 1e-6.
// Model-space lines keep their depth, which places them in the world.
void FlattenScreenSpaceLines(const StyleGraphContext& context, Objects::ARefCounted* styleObject,
                             Symbols::LineBuffer& lines)
{
    const LineStyle* style = StyleOf(styleObject);
    // Both conditions are needed: the context must be in screen space and the style bound to it.
    // The points are changed in place, so the new depth remains even if the engine then refuses
    // the lines and they are drawn plain.
    if (!context.isScreenSpace || !style || !style->IsScreenSpace())
        return;
    constexpr double kScreenDepth = double(1e-6f);
    for (int i = 0; i < lines.PointCount(); ++i)
        lines.PointAt(i).z = kScreenDepth;
}

// Maps model-space lines to pixels and back, so that line styles (whose
// lengths are pixels) lay their symbols along what is seen. The map is the
// item matrix, the view-projection and the viewport, in double precision;
// it is projective, so points the styles place on a projected segment map
// back onto the model segment.
class PixelMap
{
public:
    // Fails for an empty viewport or a combined matrix that cannot be inverted; the map must not
    // be used then. The viewport step flips y: at 800 by 600, device point (-1, 1) becomes pixel
    // (0, 0) and (1, -1) becomes (800, 600).
    bool Build(const Objects::ADevMatrix& item, Devices::ADrawContext& dc)
    {
        const vec2<int> size = dc.ViewportSize();
        if (size.x < 1 || size.y < 1)
            return false;
        Objects::ADevMatrix viewport;
        viewport.M11(0.5f * float(size.x));
        viewport.M41(0.5f * float(size.x));
        viewport.M22(-0.5f * float(size.y));
        viewport.M42(0.5f * float(size.y));
        double a[4][4], b[4][4], c[4][4];
        const Objects::ADevMatrix& vp = dc.ViewLocaleProjMatrix();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                a[r][k] = item(r, k), b[r][k] = vp(r, k), c[r][k] = viewport(r, k);
        // Points are row vectors here, so the leftmost matrix acts first: item, then
        // view-projection, then viewport. Swapping the factors would give another map.
        double ab[4][4];
        Multiply(a, b, ab);
        Multiply(ab, c, mForward);
        return Invert(mForward, mInverse);
    }
    // False when a point lies on or behind the eye plane.
    bool ToPixels(Symbols::LineBuffer& lines) const { return Apply(mForward, lines); }
    // The same test on the fourth coordinate works for the way back. A point whose forward w was 5
    // was divided by 5, so the inverse gives it a w of 0.2, and dividing by that restores the
    // model point.
    bool ToModel(Symbols::LineBuffer& lines) const { return Apply(mInverse, lines); }

private:
    // The result must not be the same array as a or b, since it is cleared and filled while both
    // are still being read.
    static void Multiply(const double a[4][4], const double b[4][4], double out[4][4])
    {
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
            {
                out[r][k] = 0.0;
                for (int j = 0; j < 4; ++j)
                    out[r][k] += a[r][j] * b[j][k];
            }
    }
    // Gauss-Jordan elimination on the matrix with an identity beside it: once the left half has
    // become the identity, the right half holds the inverse. On failure the output array is left
    // unwritten.
    static bool Invert(const double m[4][4], double out[4][4])
    {
        double w[4][8];
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 8; ++k)
                w[r][k] = k < 4 ? m[r][k] : (k - 4 == r ? 1.0 : 0.0);
        for (int col = 0; col < 4; ++col)
        {
            int pivot = col;
            for (int r = col + 1; r < 4; ++r)
                if (std::fabs(w[r][col]) > std::fabs(w[pivot][col]))
                    pivot = r;
            // The row with the largest entry in this column is taken as pivot, which limits
            // rounding errors and avoids dividing by a zero on the diagonal. If even that entry is
            // practically zero, the matrix has no inverse.
            if (std::fabs(w[pivot][col]) < 1e-300)
                return false;
            std::swap(w[pivot], w[col]);
            // The divisor is copied first because the loop overwrites this very element; f below
            // is copied for the same reason.
            const double d = w[col][col];
            for (double& x : w[col])
                x /= d;
            for (int r = 0; r < 4; ++r)
                if (r != col)
                {
                    const double f = w[r][col];
                    for (int k = 0; k < 8; ++k)
                        w[r][k] -= f * w[col][k];
                }
        }
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                out[r][k] = w[r][k + 4];
        return true;
    }
    // Transforms the points in place and stops at the first bad one, with the earlier points
    // already changed. A buffer that fails is therefore of no further use, and Symbolize passes in
    // either a copy or a piece that it then drops.
    static bool Apply(const double m[4][4], Symbols::LineBuffer& lines)
    {
        for (int i = 0; i < lines.PointCount(); ++i)
        {
            Symbols::LineBuffer::Point& p = lines.PointAt(i);
            const double z = lines.TwoD() ? 0.0 : p.z;
            double h[4];
            for (int k = 0; k < 4; ++k)
                h[k] = p.x * m[0][k] + p.y * m[1][k] + z * m[2][k] + m[3][k];
            // Written as a negated comparison so that a NaN in the fourth coordinate fails too. A
            // w at or below zero would otherwise flip the point through the eye and place it on
            // the wrong side of the picture.
            if (!(h[3] > 1e-12) || !std::isfinite(h[0]) || !std::isfinite(h[1]) || !std::isfinite(h[2]))
                return false;
            p.x = h[0] / h[3], p.y = h[1] / h[3], p.z = h[2] / h[3];
        }
        return true;
    }

    double mForward[4][4] = {}, mInverse[4][4] = {};
};

// Lines drawn without their style: the style's key bit is set (its dashes
// would be too close to tell apart), the node is at its coarsest level, or
// its box is a point.
bool DrawnPlain(const StyleGraphContext& context)
{
    // Without a traversal state there is neither key, level nor box to judge by, so the style is
    // applied.
    TraversalState* state = context.traversalState;
    if (!state)
        return false;
    const Objects::SBox3& box = state->CurrentBox();
    return (state->StyleLOD() & 1u) != 0 || state->LOD() == 0 || (!box.IsEmpty() && box.Radius() < 1e-6);
}

// The matrix of a source item: the state's view of it, else its own.
Objects::AutoPtr<Objects::SharedMatrix> ItemMatrix(StyleGraphContext& context, Devices::RenderItem* item)
{
    // The result is not null: with no item, or an item without a matrix, it is the identity, so
    // Symbolize can read it without a test.
    Objects::SharedMatrix* matrix = nullptr;
    if (item)
        matrix = context.traversalState ? context.traversalState->GetItemMatrix(*item) : item->WorldMatrix();
    if (matrix)
        return Objects::AutoPtr<Objects::SharedMatrix>(matrix);
    return Objects::AutoPtr<Objects::SharedMatrix>(Objects::SharedMatrix::Identity());
}
} // namespace

Objects::UString* SymbolizationFragment::LineStyleName()
{
    // The name is interned on the first call and the same pointer is returned from then on. C++
    // guards the initialization of a local static, so threads may make that first call together.
    // The other name functions work alike.
    static Objects::UString* const n = InternedName(u"LineStyle");
    return n;
}
Objects::UString* SymbolizationFragment::LinePatternName()
{
    static Objects::UString* const n = InternedName(u"LinePattern");
    return n;
}
Objects::UString* SymbolizationFragment::LineStrokeName()
{
    static Objects::UString* const n = InternedName(u"LineStroke");
    return n;
}
Objects::UString* SymbolizationFragment::SymbolEngineName()
{
    static Objects::UString* const n = InternedName(u"SymbolEngine");
    return n;
}
Objects::UString* SymbolizationFragment::EffectFromStrokeName()
{
    static Objects::UString* const n = InternedName(u"GetEffectInstFromStroke");
    return n;
}
Objects::UString* SymbolizationFragment::ExtraDotsName()
{
    static Objects::UString* const n = InternedName(u"GenerateExtraDots");
    return n;
}

SymbolizationFragment::SymbolizationFragment()
{
    NameAs(u"SymbolizationFragment");
    FirstInputCacheID(StylizedLineItem<float>::InterfaceID());
    FirstOutputCacheID(InterfaceID());
    OutputPersistent(true);
    AddInput(this, LineStyleName(), Devices::AParameter::eCountedObject);
    AddInput(this, LinePatternName(), Devices::AParameter::eCountedObject);
    AddInput(this, SymbolEngineName(), Devices::AParameter::ePointer);
    AddInput(this, LineStrokeName(), Devices::AParameter::eCountedObject);
    AddInput(this, EffectFromStrokeName(), Devices::AParameter::eBool);
    AddInput(this, ExtraDotsName(), Devices::AParameter::eBool);
    // The lookup finds the parameter only because it was added just above. Its default is true,
    // matching the fallback that BoolInput gets for this name where wrappers are made.
    if (Devices::AParameter* dots = Input(ExtraDotsName()))
    {
        dots->AsBool(true);
        dots->Flags(dots->Flags() | 0x10000040);
    }
}

// The stored pointer is read back as an IBaseInterface, so whoever binds the input has to store it
// as that type. The system's engine is used only when nothing is bound; a bound object without the
// engine interface does not lead to it.
StylizationEngine* SymbolizationFragment::EngineOf(const Devices::AFragment& fragment)
{
    Devices::AParameter* p = fragment.EffectiveInput(SymbolEngineName());
    auto* bound = p ? static_cast<Objects::IBaseInterface*>(p->AsPointer()) : nullptr;
    if (bound)
        return static_cast<StylizationEngine*>(bound->GetInterface(StylizationEngine::InterfaceID()));
    return StylizationEngine::FromSystem();
}

StylizationEngine* SymbolizationFragment::Engine() const
{
    return EngineOf(*this);
}

// The value -1 means that no width is known: the list does not hold exactly one symbolization, or
// that one has no line style. LinePatternFragment::GetStyleLOD tests for this very value. Line
// widths of 2 and 5 give 5.
double SymbolizationFragment::MaxLineWidth(const std::vector<Symbols::SE_Symbolization*>* symbols)
{
    double widest = -1.0;
    if (!symbols || symbols->size() != 1 || !(*symbols)[0])
        return widest;
    for (const Symbols::SE_Style* style : (*symbols)[0]->styles)
        if (style && style->RenderStyleType() == Symbols::SE_RenderStyle_Line)
            widest = std::max(widest, style->LineWidth());
    return widest;
}

unsigned SymbolizationFragment::RepeatKey(const std::vector<Symbols::SE_Symbolization*>* symbols,
                                          StylizationEngine& engine, const StyleGraphContext& context)
{
    // A minimum that is zero, negative or NaN turns the key off. Like MaxLineWidth, this works for
    // a list of exactly one symbolization.
    const double shortest = engine.MinStyleRepeatLength();
    if (!(shortest > 0.0) || !symbols || symbols->size() != 1 || !(*symbols)[0])
        return 0;
    // The analysis is made when the style is evaluated, before threads share
    // it: read here only.
    const Symbols::SE_Symbolization& symbolization = *(*symbols)[0];
    if (!symbolization.repeatAnalysed || !symbolization.repeating)
        return 0;
    double unitsPerPixel = 1.0;
    if (!context.isScreenSpace)
        if (SymbolRenderer* renderer = engine.Renderer())
            unitsPerPixel = renderer->GetScreenUnitsPerPixel();
    // The engine's minimum length is in pixels and is converted to the units of the lines before
    // comparing. With a minimum of 4 pixels and 0.5 units per pixel the limit is 2 units: a repeat
    // gap of 1.5 sets the bit and one of 3 does not.
    return unitsPerPixel * shortest >= symbolization.repeatGap ? 1u : 0u;
}

// Gives the width of one pixel in view units, or 0 when it cannot be told; the caller then keeps
// the value the renderer already has.
double SymbolizationFragment::PixelSize(Devices::ADrawContext& context)
{
    Devices::AVirtualDevice* device = context.VirtualDevice();
    Devices::ATarget* target = device ? device->RenderTarget(0) : nullptr;
    if (!target)
        return 0.0;
    const vec2<int> viewport = context.ViewportSize();
    const double width = viewport.x > 0 ? double(viewport.x) : double(target->Width());
    Objects::ADevMatrix projection;
    if (Objects::SharedMatrix* shared = context.ProjMatrix())
        projection = shared->Matrix();
    // With these three entries at zero, w does not depend on the position, so a pixel has the same
    // size at every depth. An M11 of 0.02 and a width of 800 pixels give 2 / 16 = 0.125 units.
    if (projection(0, 3) == 0.0f && projection(1, 3) == 0.0f && projection(2, 3) == 0.0f)
    {
        // Orthographic: the view is 2 / M11 wide.
        const double scale = std::fabs(double(projection(0, 0)) * width);
        return scale != 0.0 ? 2.0 / scale : 0.0;
    }
    Objects::ADevMatrix inverse(projection);
    if (!inverse.Invert())
        return 0.0;
    // In perspective the size depends on depth; this is the size at device depth 0, found by
    // unprojecting a step of 2 / width and dividing by the w there. With inverse entries 0.5 and
    // 10 and a width of 1000 it is 1 / 10000 = 0.0001 units.
    const double perspective = double(inverse(3, 3)) * width;
    return perspective != 0.0 ? std::fabs(double(inverse(0, 0)) * 2.0 / perspective) : 0.0;
}

unsigned SymbolizationFragment::GetStyleLOD(StyleGraphContext& context)
{
    // The pixel size goes to the renderer first, because RepeatKey at the end of this method
    // already reads it for model-space lines.
    StylizationEngine* engine = Engine();
    if (engine && context.drawContext)
        if (SymbolRenderer* renderer = engine->Renderer())
            if (const double pixel = PixelSize(*context.drawContext); pixel > 0.0)
                renderer->SetScreenUnitsPerPixel(pixel);
    std::vector<Symbols::SE_Symbolization*>* symbols = SymbolsOf(ObjectInput(LineStyleName()));
    if (context.boundsModifier <= 0.0)
    {
        auto* strokeObject = ObjectInput(LineStrokeName());
        auto* stroke =
            strokeObject ? static_cast<LineStroke*>(strokeObject->GetInterface(LineStroke::InterfaceID())) : nullptr;
        // An explicit stroke decides the width before the style does, even without an engine. If
        // the style's width is unknown, the modifier becomes -1, which a later LinePatternFragment
        // takes as leave to fill in its own.
        if (stroke && stroke->Stroke())
            context.boundsModifier = stroke->Stroke()->weight;
        else if (!engine)
            return 0;
        else if (ObjectInput(LineStyleName()))
            context.boundsModifier = MaxLineWidth(symbols);
    }
    if (!engine || !symbols)
        return 0;
    return RepeatKey(symbols, *engine, context);
}

Objects::ARefCounted* SymbolizationFragment::ObjectInput(Objects::UString* name) const
{
    Devices::AParameter* p = EffectiveInput(name);
    return p ? p->AsCountedObject() : nullptr;
}

bool SymbolizationFragment::BoolInput(Objects::UString* name, bool fallback) const
{
    Devices::AParameter* p = EffectiveInput(name);
    return p ? p->AsBool() : fallback;
}

// False means that nothing was added to the output, so the caller can still put out the unstyled
// lines without drawing them twice. True means the run was made, even if pieces were dropped on
// the way back.
bool SymbolizationFragment::Symbolize(StyleGraphContext& context, Symbols::LineBuffer& lines,
                                      std::vector<Symbols::SE_Symbolization*>& symbols, LineStroke* strokeInput,
                                      Devices::EffectInstance* effect, Devices::RenderItem* source,
                                      CacheContainer& output)
{
    StylizationEngine* engine = Engine();
    if (!engine)
        return false;
    // Model-space lines are symbolized in pixels and the results mapped
    // back; their wrappers keep the item matrix.
    PixelMap map;
    std::unique_ptr<Symbols::LineBuffer> pixels;
    Objects::AutoPtr<Objects::SharedMatrix> matrix;
    // For screen-space lines the matrix stays null and the wrappers carry none; LineWeightFragment
    // builds the pixel-to-world matrix itself.
    if (!context.isScreenSpace)
    {
        matrix = ItemMatrix(context, source);
        if (!context.drawContext || !map.Build(matrix->Matrix(), *context.drawContext))
            return false;
        // The projection works on a copy, so the caller's lines are still in model space if this
        // or the engine run fails.
        pixels = std::make_unique<Symbols::LineBuffer>(lines);
        if (!map.ToPixels(*pixels))
            return false;
    }
    Symbols::StylizationParameter parameter;
    // Set for model-space lines too, since by now they have been projected to pixels.
    parameter.screenSpace = true;
    parameter.symbolLimit = engine->SymbolLimit();
    // Pieces then name their source segments, so that the source item's
    // channels can follow them through the widening.
    parameter.mappingFlag = lines.HasSegmentTriples();
    // The lines are in pixels and the styles were evaluated for the screen;
    // applying them reads nothing of the renderer's per-call state, so
    // traversal threads may symbolize at once.
    if (!engine->Render(pixels ? pixels.get() : &lines, &parameter, &symbols))
        return false;
    const bool fromStroke = BoolInput(EffectFromStrokeName(), false);
    const bool extraDots = BoolInput(ExtraDotsName(), true);
    while (parameter.LineBufferCount() > 0)
    {
        // A stroke given as input replaces the ones the styles produced. Otherwise the stroke is
        // detached in the same turn as its buffer, and both before the loop can skip a piece, so
        // that strokes and buffers stay paired.
        Objects::AutoPtr<LineStroke> stroke(strokeInput ? strokeInput
                                                        : new LineStroke(parameter.DetachLineStroke()));
        std::unique_ptr<Symbols::LineBuffer> buffer(parameter.DetachLineBuffer());
        // A piece that cannot be mapped back is dropped alone; the remaining pieces still go out.
        if (pixels && !map.ToModel(*buffer))
            continue;
        Objects::AutoPtr<Devices::EffectInstance> own;
        Devices::EffectInstance* lineEffect = effect;
        // With an input stroke the caller has already settled the effect, so this applies to
        // strokes from the styles only. The acquired effect comes with a reference and the smart
        // pointer adds its own, hence the release. If none is acquired, the piece gets a null
        // effect, not the one passed in.
        if (fromStroke && !strokeInput && context.drawContext)
        {
            own = AcquireEffectInst(*context.drawContext, stroke->Stroke());
            if (own)
                own->ReleaseRef();
            lineEffect = own.Get();
        }
        // The wrapper takes over the line buffer here, and the unique pointer gives it up.
        Objects::AutoPtr<LineBufferWrapper> wrapper(
            new LineBufferWrapper(buffer.release(), stroke.Get(), lineEffect, matrix.Get(), source));
        wrapper->ExtraDots(extraDots);
        output.AddAttribute(wrapper.Get());
    }
    AddTextNodes(context, parameter, strokeInput, output);
    return true;
}

void SymbolizationFragment::AddTextNodes(StyleGraphContext& context, Symbols::StylizationParameter& parameter,
                                         LineStroke* strokeInput, CacheContainer& output)
{
    if (parameter.TextNodeCount() == 0)
        return;
    // The texts were placed in pixels: their nodes are drawn through the
    // matrix from pixels to the world (pixels to device coordinates, then
    // the inverse view-projection).
    Objects::AutoPtr<Objects::SharedMatrix> pixelsToWorld;
    if (context.drawContext)
    {
        pixelsToWorld = new Objects::SharedMatrix(context.drawContext->ViewLocaleProjInverse());
        StylizationEngine::AddScreenToNDCTransform(*context.drawContext, pixelsToWorld.Get());
    }
    // A node is realized in the traversal's state; without one, in a state
    // of its own.
    TraversalState* state = context.traversalState;
    TraversalState* own = state ? nullptr : TraversalState::NewTraversalState(static_cast<TraversalState*>(nullptr));
    if (!state)
        state = own;
    while (parameter.TextNodeCount() > 0)
    {
        // The holder takes its reference before the detached one is released; in the reverse order
        // the node could be destroyed between the two steps.
        Objects::ARefCounted* detached = parameter.DetachTextNode();
        Objects::AutoPtr<Objects::ARefCounted> hold(detached);
        detached->ReleaseRef();
        auto* node = static_cast<Text::ATextNode*>(detached->GetInterface(Text::ATextNode::InterfaceID()));
        // Without a draw context there is no matrix to place texts with, so the loop just takes
        // out and releases the remaining nodes.
        if (!node || !pixelsToWorld || !state)
            continue;
        if (strokeInput && strokeInput->Stroke())
        {
            // The color is packed as alpha, red, green, blue from the top byte down, while the
            // text style wants red, green, blue, alpha as fractions. 0x80FF0000 becomes 1, 0, 0
            // and an alpha of 128 / 255, about 0.5.
            const uint32_t argb = strokeInput->Stroke()->color;
            Text::TextStyle style = node->DefaultTextStyle();
            style.Color = {float((argb >> 16) & 0xFFu) / 255.0f, float((argb >> 8) & 0xFFu) / 255.0f,
                           float(argb & 0xFFu) / 255.0f, float(argb >> 24) / 255.0f};
            node->DefaultTextStyle(style);
        }
        Objects::ADevMatrix placed;
        if (Objects::SharedMatrix* m = node->WorldMatrix())
            placed = m->Matrix();
        // The node's own placement acts first and the step from pixels to the world second. Color
        // and matrix are set before the node is realized, so that the items read from its cache
        // below are made with them.
        Objects::AutoPtr<Objects::SharedMatrix> world(
            new Objects::SharedMatrix(Objects::ADevMatrix::Multiply(placed, pixelsToWorld->Matrix())));
        node->WorldMatrix(world.Get(), true);
        node->RealizeNode(*context.drawContext, *state, nullptr);
        Graphics::CacheContainer container;
        AttributeCache* cache = node->Attributes();
        if (!cache || !cache->GetClosestCacheContainer(container, AttributeLODList::BaseDataID(),
                                                       AttributeLODList::UnstylizedID(), 15, 1))
            continue;
        for (int i = 0; i < container.Count(); ++i)
        {
            Objects::ARefCounted* entry = container[i];
            auto* item = entry ? static_cast<Devices::IRenderItem*>(
                                     entry->GetInterface(Devices::IRenderItem::InterfaceID()))
                               : nullptr;
            if (!item)
                continue;
            Objects::ADevMatrix local;
            if (Objects::SharedMatrix* m = item->WorldMatrix())
                local = m->Matrix();
            // The item's matrix now holds the whole way to the world, from its local placement
            // through the node's. Parent transforms are switched off so that they are not applied
            // on top.
            Objects::AutoPtr<Objects::SharedMatrix> itemWorld(
                new Objects::SharedMatrix(Objects::ADevMatrix::Multiply(local, world->Matrix())));
            item->WorldMatrix(itemWorld.Get());
            item->IgnoreParentTransform(true);
            output.AddAttribute(entry);
        }
    }
    // The loop has no early return, so a state created here is deleted on every normal way out.
    if (own)
        own->Delete();
}

bool SymbolizationFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                             CacheContainer& output)
{
    auto* item = entry ? static_cast<StylizedLineItem<float>*>(
                             entry->GetInterface(StylizedLineItem<float>::InterfaceID()))
                       : nullptr;
    if (!item)
    {
        output.AddAttribute(entry);
        return true;
    }
    std::unique_ptr<Symbols::LineBuffer> lines(item->GetEditableLineBuffer().GenerateLineBuffer());
    // An item that gives no line buffer is consumed without output.
    if (!lines)
        return true;
    auto* strokeObject = ObjectInput(LineStrokeName());
    LineStroke* stroke =
        strokeObject ? static_cast<LineStroke*>(strokeObject->GetInterface(LineStroke::InterfaceID())) : nullptr;
    Devices::EffectInstance* effect = item->EffectInst();
    Objects::AutoPtr<Devices::EffectInstance> own;
    // The smart pointer is declared outside this block because the plain effect pointer is used
    // until the end of the method. As in Symbolize, a failed acquisition leaves a null effect.
    if (stroke && BoolInput(EffectFromStrokeName(), false) && context.drawContext)
    {
        own = AcquireEffectInst(*context.drawContext, stroke->Stroke());
        if (own)
            own->ReleaseRef();
        effect = own.Get();
    }
    Objects::ARefCounted* style = ObjectInput(LineStyleName());
    std::vector<Symbols::SE_Symbolization*>* symbols = SymbolsOf(style);
    const bool styled = symbols && !symbols->empty() && !DrawnPlain(context);
    if (styled)
        FlattenScreenSpaceLines(context, style, *lines);
    // Symbolize only borrows the buffer, so after a refusal it can still be released into the
    // plain wrapper below.
    if (styled &&
        Symbolize(context, *lines, *symbols, stroke, effect, item, output))
        return true;
    // No style, lines drawn plain, or the engine refused: the lines as they are.
    Objects::AutoPtr<Objects::SharedMatrix> matrix;
    if (!context.isScreenSpace)
        matrix = ItemMatrix(context, item);
    Objects::AutoPtr<LineBufferWrapper> wrapper(
        new LineBufferWrapper(lines.release(), stroke, effect, matrix.Get(), item));
    wrapper->ExtraDots(BoolInput(ExtraDotsName(), true));
    output.AddAttribute(wrapper.Get());
    return true;
}

LinePatternFragment::LinePatternFragment()
{
    NameAs(u"LinePatternFragment");
    // Taking SymbolizationFragment's output as input makes this a second styling stage, which
    // works on wrappers in place of stylized line items.
    FirstInputCacheID(SymbolizationFragment::InterfaceID());
    FirstOutputCacheID(InterfaceID());
}

bool LinePatternFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                           CacheContainer& output)
{
    auto* wrapper =
        entry ? static_cast<LineBufferWrapper*>(entry->GetInterface(LineBufferWrapper::InterfaceID())) : nullptr;
    Objects::ARefCounted* pattern = ObjectInput(LinePatternName());
    std::vector<Symbols::SE_Symbolization*>* symbols = SymbolsOf(pattern);
    const bool styled = wrapper && wrapper->GetLineBuffer() && symbols && !symbols->empty() && !DrawnPlain(context);
    if (styled)
        FlattenScreenSpaceLines(context, pattern, *wrapper->GetLineBuffer());
    // The styled test has to stay first: it guarantees that the wrapper, its buffer and the
    // symbols exist before they are dereferenced. The wrapper's own stroke is passed as input
    // stroke, so the first stage's stroke, if any, prevails over the pattern's. On success the new
    // wrappers take the place of the entry; otherwise the entry goes on.
    if (!styled ||
        !Symbolize(context, *wrapper->GetLineBuffer(), *symbols, wrapper->GetLineStroke(), wrapper->EffectInst(),
                   wrapper->GetRenderItem(), output))
        output.AddAttribute(entry);
    return true;
}

unsigned LinePatternFragment::GetStyleLOD(StyleGraphContext& context)
{
    StylizationEngine* engine = Engine();
    Objects::ARefCounted* pattern = ObjectInput(LinePatternName());
    // The pattern has a say only while the width is still marked unknown by exactly -1. A width
    // set by an earlier stage is kept, and the key bit is then 0.
    if (context.boundsModifier != -1.0 || !engine || !pattern)
        return 0;
    std::vector<Symbols::SE_Symbolization*>* symbols = SymbolsOf(pattern);
    context.boundsModifier = MaxLineWidth(symbols);
    return RepeatKey(symbols, *engine, context);
}
} // namespace Vyx::Graphics
