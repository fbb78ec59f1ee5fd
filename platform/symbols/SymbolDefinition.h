#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/symbols/SymbolsExport.h"

namespace JexaModel
{
// A polyline of a line style: points in millimetres (x along the line, y
// across it), stroked with a weight in millimetres.
struct PolylinePrimitiveDefinition
{
    std::vector<double> xy; // x0, y0, x1, y1, ...
    double weight = 0.0;
    uint32_t color = 0xff000000u; // ARGB
    int startCap = 1, join = 2, endCap = 1;
    double miterLimit = 5.0;
};

// A text placed along a line style (millimetres, degrees).
struct TextPrimitiveDefinition
{
    std::wstring text;
    double x = 0.0, y = 0.0;
    double height = 2.0;
    std::wstring font = L"Arial";
    uint32_t color = 0xff000000u;
    int styleFlags = 0; // bit 0 bold, 1 italic, 2 underline, 3 overline
    double angle = 0.0;
    double oblique = 0.0;
};

// One line style of a symbol: its primitives repeated along the line every
// `repeat` millimetres from `startOffset`, none closer than `endOffset` to
// the line's end.
struct LineStyleDefinition
{
    double repeat = 0.0;
    double startOffset = 0.0;
    double endOffset = 0.0;
    std::vector<PolylinePrimitiveDefinition> polylines;
    std::vector<TextPrimitiveDefinition> texts;
};

// A parsed symbol definition: a name, the units its sizes are given in
// (size context: 0 world millimetres, 1 device millimetres) and its line
// styles.
class VYX_SYMBOLS_API SymbolDefinition
{
public:
    const std::wstring& GetName() const { return mName; }
    void SetName(const std::wstring& name) { mName = name; }
    int GetSizeContext() const { return mSizeContext; }
    void SetSizeContext(int context) { mSizeContext = context; }
    std::vector<LineStyleDefinition>& LineStyles() { return mLineStyles; }
    const std::vector<LineStyleDefinition>& LineStyles() const { return mLineStyles; }

private:
    std::wstring mName;
    int mSizeContext = 1;
    std::vector<LineStyleDefinition> mLineStyles;
};
} // namespace JexaModel
