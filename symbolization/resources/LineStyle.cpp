/*
 * Prepares a symbol's styles for drawing at one scale and tracks when they were last used.
 * Evaluate hands the renderer's unit factors to each style, then AnalyseRepeat notes on the
 * symbolization whether it is a simple repeated dash. Both write into the resource, so a style
 * needs one of its own. Evaluate and SymbolRes() refresh the stamp that DisposeOld compares.
 */
#include "symbolization/resources/LineStyle.h"

#include "platform/objects/strings/UString.h"
#include "symbolization/renderers/SymbolRenderer.h"

namespace Vyx::Graphics
{
LineStyle::LineStyle(SymbolResource* resource, double scaleX, double scaleY, bool screenSpace)
    : mId(static_cast<unsigned>(NetObjectCount())), mResource(resource), mScaleX(scaleX), mScaleY(scaleY),
      mScreenSpace(screenSpace)
{
}

LineStyle::~LineStyle() = default;

Objects::UString* LineStyle::InterfaceID()
{
    static Objects::UString* id = Objects::Intern(u"Vyx.Graphics.LineStyle");
    return id;
}

void* LineStyle::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Objects::UString* LineStyle::ClassName()
{
    return InterfaceID();
}

SymbolResource* LineStyle::SymbolRes()
{
    mStamp.Touch();
    return mResource.get();
}

void LineStyle::SymbolRes(SymbolResource* resource)
{
    if (resource != mResource.get())
        mResource.reset(resource);
}

void LineStyle::Evaluate(SymbolRenderer* renderer)
{
    if (!renderer || !mResource)
        return;
    Symbols::SE_EvalContext context;
    context.xform = Symbols::SE_Matrix::Scale(mScaleX, mScaleY);
    context.mm2suDevice = renderer->GetScreenUnitsPerMillimeterDevice();
    context.mm2suWorld = renderer->GetScreenUnitsPerMillimeterWorld();
    context.px2su = renderer->GetScreenUnitsPerPixel();
    context.fontEngine = renderer->GetRSFontEngine();
    for (Symbols::SE_Symbolization* s : mResource->Symbols())
    {
        if (!s)
            continue;
        // The size context picks the millimetre factor for each symbolization: 0 means world, any
        // other value device. It has to be set again on each pass because one context serves them
        // all.
        context.mm2su = s->sizeContext != 0 ? context.mm2suDevice : context.mm2suWorld;
        for (Symbols::SE_Style* style : s->styles)
            if (style)
                style->Evaluate(context);
        // Comes after the styles are evaluated, since the gap is measured on the render style.
        AnalyseRepeat(*s);
    }
    mStamp.Touch();
}

bool LineStyle::DisposeOld(int stamp, int maxAge)
{
    // The cache's own reference counts as one, so a count of 2 or more means somebody else still
    // holds the style. The age test is strict: at stamp 1000 with a limit of 600, a style last
    // used in frame 400 stays and one from frame 399 goes.
    return RefCount() < 2 && stamp - mStamp.Frame() > maxAge;
}

void LineStyle::AnalyseRepeat(Symbols::SE_Symbolization& symbolization)
{
    // The result is reset first, so each early return below means "not repeating" and a second
    // evaluation cannot keep an old gap.
    symbolization.repeatAnalysed = true;
    symbolization.repeating = false;
    symbolization.repeatGap = 0.0;
    if (symbolization.styles.size() != 1 || !symbolization.styles[0])
        return;
    const Symbols::SE_Style& style = *symbolization.styles[0];
    if (style.RenderStyleType() != Symbols::SE_RenderStyle_Line)
        return;
    const Symbols::SE_RenderLineStyle& render = *style.GetRenderStyle();
    if (render.PrimitiveCount() != 1 || render.polylines.size() != 1)
        return;
    const Symbols::SE_RenderPolyline& dash = render.polylines[0];
    if (dash.flags != 0 || dash.xy.size() < 2)
        return;
    // Coordinates are stored as x, y pairs, so the odd indexes are the y values; one that is not 0
    // takes the dash off the line.
    for (size_t i = 1; i < dash.xy.size(); i += 2)
        if (dash.xy[i] != 0.0)
            return;
    // The second to last number is the x of the last point. For points 0, 0, 3, 0 and a repeat of
    // 5 the gap is 5 - 3 = 2.
    symbolization.repeatGap = render.repeat - dash.xy[dash.xy.size() - 2];
    symbolization.repeating = true;
}
} // namespace Vyx::Graphics
