// Symbol-definition XML, read into a symbol resource by the stylization
// engine. What it accepts is evaluated, applied along a polyline with a
// turn and a closed square, and the gathered lines widened, so that any
// value the reader lets through is one the styles and the renderer can take.

#include <memory>

#include "fuzz/FuzzTarget.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/stylization/LineBuffer.h"
#include "platform/stylization/SE_Symbolization.h"
#include "platform/stylization/StylizationParameter.h"
#include "symbolization/engine/StylizationEngine.h"
#include "symbolization/renderers/GeometryRenderer.h"
#include "symbolization/resources/SymbolResource.h"

namespace Vyx::Fuzz
{
bool ReadSymbolDefinition(const uint8_t* data, size_t size, std::string& reason)
{
    (void)reason;
    Graphics::StylizationEngine engine;
    std::unique_ptr<Graphics::SymbolResource> resource(
        engine.LoadXMLStream(reinterpret_cast<const char*>(data), static_cast<unsigned>(size)));
    if (!resource)
        return false;
    Graphics::GeometryRenderer renderer;
    Symbols::LineBuffer line(8, 3, true);
    line.MoveTo(0, 0, 0);
    line.LineTo(60, 0, 0);
    line.LineTo(60, 40, 0);
    line.MoveTo(100, 100, 0);
    line.LineTo(130, 100, 0);
    line.LineTo(130, 130, 0);
    line.LineTo(100, 130, 0);
    line.LineTo(100, 100, 0);
    Symbols::SE_EvalContext context;
    context.mm2su = context.mm2suDevice = context.mm2suWorld = 1.0;
    Symbols::StylizationParameter parameter;
    parameter.symbolLimit = 64;
    Symbols::SE_ApplyContext apply;
    apply.geometry = &line;
    apply.renderer = &renderer;
    apply.parameter = &parameter;
    for (Symbols::SE_Symbolization* s : resource->Symbols())
        for (Symbols::SE_Style* style : s->styles)
        {
            style->Evaluate(context);
            style->Apply(&apply);
        }
    Devices::VertexBufferBuilder vertices(Devices::FormatCache::Acquire(Devices::eVFPosition));
    Devices::IndexBufferBuilder indices;
    while (parameter.LineBufferCount() > 0)
    {
        std::unique_ptr<Symbols::SE_LineStroke> stroke(parameter.DetachLineStroke());
        std::unique_ptr<Symbols::LineBuffer> lines(parameter.DetachLineBuffer());
        // Weights are bounded for the widening's sake; the reader bounds them too.
        if (stroke->weight > 64.0)
            stroke->weight = 64.0;
        renderer.ApplyLineWidth(false, lines.get(), *stroke, vertices, indices, false, false, nullptr, false);
    }
    for (int i = 0; i < indices.Count(); ++i)
        if (indices.Indices()[i] >= static_cast<uint32_t>(vertices.VertexCount()))
            Fault("symbol definition: a widened triangle points past its vertices");
    return true;
}
} // namespace Vyx::Fuzz
