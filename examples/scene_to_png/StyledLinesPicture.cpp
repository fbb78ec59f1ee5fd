// styled_lines.png: lines drawn with line styles and weights through the
// stylization engine. Top: a dash-dot line style (given as symbol XML) laid
// along a wavy polyline, its dashes widened. Middle: one zigzag of weight 24
// with each of round, miter, bevel and point joins and round, square,
// triangle caps. Bottom: the same stroke through the geometry, hybrid and
// shader renderers, which must look alike.

#include <cmath>
#include <memory>
#include <vector>

#include "Example.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/stylization/LineBuffer.h"
#include "platform/stylization/SE_Symbolization.h"
#include "platform/stylization/StylizationParameter.h"
#include "symbolization/engine/StylizationEngine.h"
#include "symbolization/renderers/SymbolRenderer.h"
#include "symbolization/resources/LineBufferWrapper.h"
#include "symbolization/resources/LineStyleCache.h"

namespace Example
{
namespace
{
using Graphics::LineBufferWrapper;
using Graphics::LineStroke;
using Graphics::StylizationEngine;
using Symbols::LineBuffer;

// Both line styles repeat every 9 units. The first has a dash from 0 to 5 and a dot, a stroke of
// length 0.01 that its round caps swell to a disc about 1.2 wide. The second, shifted by 4.5, adds
// a thin upright tick, 2.4 long before its caps, near the end of each dash.
const char kDashDot[] = R"(<SymbolDefinition name="DashDot" units="device">
  <LineStyle repeat="9">
    <Polyline points="0 0 5 0" weight="1.2" color="ff1f4e9a" startCap="round" endCap="round"/>
    <Polyline points="7 0 7.01 0" weight="1.2" color="ffd0342c" startCap="round" endCap="round"/>
  </LineStyle>
  <LineStyle repeat="9" startOffset="4.5">
    <Polyline points="0 -1.2 0 1.2" weight="0.3" color="ff2a2a2a" startCap="square" endCap="square"/>
  </LineStyle>
</SymbolDefinition>)";

// Widens one buffer with the engine's active renderer and draws it.
bool DrawBuffer(Host& host, StylizationEngine& engine, ADrawContext& dc, Objects::SharedMatrix* pixels,
                LineBuffer* lines, LineStroke* stroke, EffectInstance* effect)
{
    // The wrapper is handed the buffer and the stroke, which the callers allocate or detach and do
    // not touch again. The effect stays in the caller's AutoPtr until the draw is over.
    Objects::AutoPtr<LineBufferWrapper> wrapper(
        new LineBufferWrapper(lines, stroke, effect, nullptr, new RenderItem()));
    RenderItem* item = nullptr;
    // The result comes back through item. Null means there is nothing to draw, and the callers
    // then leave it out of their count; otherwise the reference that comes with it is given up
    // after the draw.
    engine.Render(dc, wrapper.Get(), pixels, item, true, nullptr);
    if (!item)
        return false;
    item->Draw(dc);
    item->ReleaseRef();
    (void)host;
    return true;
}

// Splits 0xAARRGGBB into floats and drops the alpha: 0xff2e8b57 gives 0.18, 0.55, 0.34.
SolidEffectInstance* Colour(Host& host, uint32_t argb)
{
    return Solid(*host.device,
                 {((argb >> 16) & 0xff) / 255.0f, ((argb >> 8) & 0xff) / 255.0f, (argb & 0xff) / 255.0f},
                 eColorSourceInstance);
}
} // namespace

Outcome DrawStyledLines(Host& host)
{
    StylizationEngine* engine = StylizationEngine::FromSystem();
    if (!engine)
        return {false, "no stylization engine"};
    VirtualDeviceGLCore* device = host.device;
    device->BindTargets(1, &host.colour, host.depth);
    const float paper[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device->Clear(eClearAll, paper, 1.0f, 0);
    ADrawContext dc(device);
    // The size has to be set before AddScreenToNDCTransform builds the pixel matrix from this
    // context.
    dc.ViewportSize(host.width, host.height);
    Objects::AutoPtr<Objects::SharedMatrix> pixels(new Objects::SharedMatrix());
    StylizationEngine::AddScreenToNDCTransform(dc, pixels.Get());
    int items = 0;

    // The dash-dot style along a wave, at 96 dpi.
    engine->ActivateRenderer(Graphics::eRendererGeometry);
    Graphics::SymbolRenderer* renderer = engine->Renderer();
    renderer->SetDpi(96.0);
    Graphics::LineStyleCache cache;
    Objects::AutoPtr<Graphics::LineStyle> style;
    {
        Graphics::LineStyle* made =
            cache.Acquire<char>(kDashDot, sizeof kDashDot - 1, 1.0, 1.0, Graphics::eSymbolWrapUnchanged, true);
        if (!made)
            return {false, "the line style does not load"};
        // The AutoPtr takes its own reference before the one from Acquire is given back; the other
        // way round the style could be gone before it is held.
        style = made;
        made->ReleaseRef();
    }
    LineBuffer wave(128, 3, true);
    for (int i = 0; i <= 120; ++i)
    {
        const double x = 40.0 + i * 4.7, y = 80.0 + 30.0 * std::sin(i * 0.09);
        if (i == 0)
            wave.MoveTo(x, y, 0.0);
        else
            wave.LineTo(x, y, 0.0);
    }
    Symbols::StylizationParameter parameter;
    if (!engine->Render(&wave, &parameter, &style->SymbolRes()->Symbols()))
        return {false, "the line style does not apply"};
    // Each pass detaches a stroke and its buffer, and the loop ends when no buffers are left. The
    // colour comes from the stroke, so dashes, dots and ticks keep the colours of the XML.
    while (parameter.LineBufferCount() > 0)
    {
        auto* stroke = new LineStroke(parameter.DetachLineStroke());
        LineBuffer* dashes = parameter.DetachLineBuffer();
        Objects::AutoPtr<SolidEffectInstance> colour(Colour(host, stroke->LineColor()));
        if (DrawBuffer(host, *engine, dc, pixels.Get(), dashes, stroke, colour.Get()))
            ++items;
    }

    // Joins and caps on a zigzag of weight 24.
    const Symbols::SE_LineJoin joins[] = {Symbols::SE_LineJoin_Round, Symbols::SE_LineJoin_Miter,
                                          Symbols::SE_LineJoin_Bevel, Symbols::SE_LineJoin_Point};
    // There are four joins but three caps, so round comes twice: with the round join and with the
    // point join.
    const Symbols::SE_LineCap caps[] = {Symbols::SE_LineCap_Round, Symbols::SE_LineCap_Square,
                                        Symbols::SE_LineCap_Triangle, Symbols::SE_LineCap_Round};
    for (int k = 0; k < 4; ++k)
    {
        auto* zigzag = new LineBuffer(4, 3, true);
        const double x0 = 50.0 + k * 150.0;
        zigzag->MoveTo(x0, 260.0, 0.0);
        zigzag->LineTo(x0 + 35.0, 190.0, 0.0);
        zigzag->LineTo(x0 + 70.0, 260.0, 0.0);
        zigzag->LineTo(x0 + 105.0, 200.0, 0.0);
        auto* stroke = new LineStroke();
        stroke->LineWeightInDeviceUnits(24.0);
        stroke->LineJoin(joins[k]);
        stroke->LineCap(caps[k]);
        // The limit concerns the miter join. Taken as miter length over line width, the two
        // corners of the zigzag come to about 2.2 and 2.1, far below 40, so they stay pointed.
        stroke->MiterLimit(40.0);
        Objects::AutoPtr<SolidEffectInstance> colour(Colour(host, 0xff2e8b57u));
        if (DrawBuffer(host, *engine, dc, pixels.Get(), zigzag, stroke, colour.Get()))
            ++items;
    }

    // One stroke through each renderer.
    const Graphics::ERendererType types[] = {Graphics::eRendererGeometry, Graphics::eRendererHybrid,
                                             Graphics::eRendererShader};
    for (int k = 0; k < 3; ++k)
    {
        // DrawBuffer widens with whichever renderer is active, so the switch has to come before
        // it.
        engine->ActivateRenderer(types[k]);
        auto* line = new LineBuffer(3, 3, true);
        const double x0 = 70.0 + k * 190.0;
        line->MoveTo(x0, 420.0, 0.0);
        line->LineTo(x0 + 70.0, 340.0, 0.0);
        line->LineTo(x0 + 140.0, 420.0, 0.0);
        auto* stroke = new LineStroke();
        stroke->LineWeightInDeviceUnits(18.0);
        stroke->LineColor(0xffc0392bu);
        Objects::AutoPtr<SolidEffectInstance> colour(Colour(host, 0xffc0392bu));
        if (DrawBuffer(host, *engine, dc, pixels.Get(), line, stroke, colour.Get()))
            ++items;
    }
    // The engine comes from the system and outlives this function, so the geometry renderer is
    // made active again. The pointer fetched at the start is that renderer, and its resolution is
    // set to 48 dpi, the value the labelled line of the symbols picture is described at.
    engine->ActivateRenderer(Graphics::eRendererGeometry);
    renderer->SetDpi(48.0);
    if (!SavePicture(host, "styled_lines.png"))
        return {false, "the picture cannot be written"};
    return {true, std::to_string(items) + " widened line items"};
}
} // namespace Example
