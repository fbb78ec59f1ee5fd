#pragma once

#include "foundation/Export.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Graphics
{

// The names of the predefined style graphs, and the keyword they carry.
// Each is interned once, on first use.
class VYX_GRAPHICS_API StyleGraphs
{
public:
    static Objects::UString* Symbolize();
    static Objects::UString* ModelSymbolizationGraph();
    static Objects::UString* ScreenSymbolizationGraph();
    static Objects::UString* SymbolPatternGraph();
    static Objects::UString* JitterGraph();
    static Objects::UString* JitterSymbolGraph();
    static Objects::UString* LineExtGraph();
    static Objects::UString* JitterLineExtGraph();
    static Objects::UString* LineExtSymbolGraph();
    static Objects::UString* WiggleGraph();
    static Objects::UString* WiggleSymbolGraph();
    static Objects::UString* GetEdgeGraph();
    static Objects::UString* EdgeSymbolGraph();
    static Objects::UString* EdgeStrokeGraph();
    static Objects::UString* StrokeGraph();
    static Objects::UString* ExactSilhouetteGraph();
    static Objects::UString* ClippingGeometryGraph();
    static Objects::UString* ClippingGeometryGraphDouble();
    // "StyleGraph": the keyword of every predefined graph.
    static Objects::UString* SuperClassID();
};

// The names of the symbolization fragments' inputs.
class VYX_GRAPHICS_API StyleParameters
{
public:
    static Objects::UString* SymbolEngine();
    static Objects::UString* SymbolRenderer();
    static Objects::UString* LineStyle();
    static Objects::UString* LinePattern();
    static Objects::UString* LineStroke();
    static Objects::UString* GetEffectInstFromStroke();
    static Objects::UString* GenerateExtraDots();
};

} // namespace Vyx::Graphics
