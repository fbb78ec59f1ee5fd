/*
 * Supplies the shared name strings under which style graphs and fragment inputs are looked up. One
 * macro generates all the accessors, each holding its interned string in a function-local static,
 * so nothing depends on the initialization order of globals. StyleRegistration.cpp uses the graph
 * accessors both as factory keys and, by their address, to recognise a table row.
 */
#include "stylization/graphs/StyleGraphs.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics
{

// Expands to a complete member function definition, so its uses take no semicolon. The static is
// initialized on the first call, which C++ makes thread-safe, and later calls return the same
// pointer.
#define VYX_INTERNED_NAME(Class, Accessor, text)                                                             \
    Objects::UString* Class::Accessor()                                                                      \
    {                                                                                                        \
        static Objects::UString* const name = Objects::Intern(text);                                         \
        return name;                                                                                         \
    }

// The string is the key, not the accessor's name, and the two can differ: LineExtGraph() returns
// "LineExtensionGraph" and SuperClassID() returns "StyleGraph". Changing a string changes the name
// a graph is registered and found under.
VYX_INTERNED_NAME(StyleGraphs, Symbolize, u"Symbolize")
VYX_INTERNED_NAME(StyleGraphs, ModelSymbolizationGraph, u"ModelSymbolizationGraph")
VYX_INTERNED_NAME(StyleGraphs, ScreenSymbolizationGraph, u"ScreenSymbolizationGraph")
VYX_INTERNED_NAME(StyleGraphs, SymbolPatternGraph, u"SymbolPatternGraph")
VYX_INTERNED_NAME(StyleGraphs, JitterGraph, u"JitterGraph")
VYX_INTERNED_NAME(StyleGraphs, JitterSymbolGraph, u"JitterSymbolGraph")
VYX_INTERNED_NAME(StyleGraphs, LineExtGraph, u"LineExtensionGraph")
VYX_INTERNED_NAME(StyleGraphs, JitterLineExtGraph, u"JitterLineExtensionGraph")
VYX_INTERNED_NAME(StyleGraphs, LineExtSymbolGraph, u"LineExtensionSymbolGraph")
VYX_INTERNED_NAME(StyleGraphs, WiggleGraph, u"WiggleGraph")
VYX_INTERNED_NAME(StyleGraphs, WiggleSymbolGraph, u"WiggleSymbolGraph")
VYX_INTERNED_NAME(StyleGraphs, GetEdgeGraph, u"GetEdgeGraph")
VYX_INTERNED_NAME(StyleGraphs, EdgeSymbolGraph, u"EdgeSymbolGraph")
VYX_INTERNED_NAME(StyleGraphs, EdgeStrokeGraph, u"EdgeStrokeGraph")
VYX_INTERNED_NAME(StyleGraphs, StrokeGraph, u"StrokeGraph")
VYX_INTERNED_NAME(StyleGraphs, ExactSilhouetteGraph, u"ExactSilhouetteGraph")
VYX_INTERNED_NAME(StyleGraphs, ClippingGeometryGraph, u"ClippingGeometryGraph")
VYX_INTERNED_NAME(StyleGraphs, ClippingGeometryGraphDouble, u"ClippingGeometryGraphDouble")
VYX_INTERNED_NAME(StyleGraphs, SuperClassID, u"StyleGraph")

VYX_INTERNED_NAME(StyleParameters, SymbolEngine, u"SymbolEngine")
VYX_INTERNED_NAME(StyleParameters, SymbolRenderer, u"SymbolRenderer")
VYX_INTERNED_NAME(StyleParameters, LineStyle, u"LineStyle")
VYX_INTERNED_NAME(StyleParameters, LinePattern, u"LinePattern")
VYX_INTERNED_NAME(StyleParameters, LineStroke, u"LineStroke")
VYX_INTERNED_NAME(StyleParameters, GetEffectInstFromStroke, u"GetEffectInstFromStroke")
VYX_INTERNED_NAME(StyleParameters, GenerateExtraDots, u"GenerateExtraDots")

#undef VYX_INTERNED_NAME

} // namespace Vyx::Graphics
