#pragma once

#include "core/style/StyleFragment.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Symbols
{
class LineBuffer;
class StylizationParameter;
struct SE_Symbolization;
} // namespace Vyx::Symbols

namespace Vyx::Graphics
{
class LineBufferWrapper;
class LineStroke;
class StylizationEngine;

// Turns the stylized line items of screen-space lines (after the
// model-to-screen step) into line-buffer wrappers: with a "LineStyle", the
// lines its symbols lay along them (dashes, symbols), one wrapper per
// stroke; without one, the lines as they are. Inputs "LineStyle",
// "LinePattern", "LineStroke" (objects), "SymbolEngine" (the engine; the
// system's when empty), "GetEffectInstFromStroke" and "GenerateExtraDots".
// Lines still in model space are symbolized in pixels (through the item
// matrix, the view-projection and the viewport) and mapped back; their
// wrappers carry the item matrix. The styles' texts become text nodes,
// realized here: their render items (coloured by the "LineStroke" input
// when there is one) go to the output with the matrix from pixels to the
// world.
class VYX_GRAPHICS_API SymbolizationFragment : public StyleFragment
{
public:
    SymbolizationFragment();
    SymbolizationFragment(const SymbolizationFragment& other) = default;

    VYX_CLASS_IDENTITY(SymbolizationFragment, u"SymbolizationFragment", StyleFragment)
    VYX_CLONE_COPY(SymbolizationFragment)

    bool IsViewDependent() override { return false; }
    // One style-LOD bit: set when the line style's one dash repeats with a
    // gap of at most the engine's MinStyleRepeatLength pixels, so that its
    // lines are drawn plain. The key also gives the engine's renderer the
    // view's pixel size and, while unset, the context's bounds modifier the
    // widest stroke (the "LineStroke" weight, else the style's widest line).
    int GetStyleLODbitCount() override { return 1; }
    unsigned GetStyleLOD(StyleGraphContext& context) override;
    // Marks the selection state: the node's lines carry line-index mappings.
    void LineProcessed(StyleGraphContext& context) override { MarkLineIndices(context); }

    // The engine a symbolization fragment's "SymbolEngine" input holds, or
    // the system's.
    static StylizationEngine* EngineOf(const Devices::AFragment& fragment);
    // The width of the widest line of the one symbolization's line styles;
    // -1 for none or for several symbolizations.
    static double MaxLineWidth(const std::vector<Symbols::SE_Symbolization*>* symbols);
    // The key bit of one repeating dash whose gap is at most the engine's
    // MinStyleRepeatLength pixels (0 when that length is not above 0, for
    // several symbolizations or for any other pattern).
    static unsigned RepeatKey(const std::vector<Symbols::SE_Symbolization*>* symbols, StylizationEngine& engine,
                              const StyleGraphContext& context);
    // The size of one pixel of the context's view in world units (0 when the
    // context has no target or view): set on the engine's renderer.
    static double PixelSize(Devices::ADrawContext& context);

    static Objects::UString* LineStyleName();
    static Objects::UString* LinePatternName();
    static Objects::UString* LineStrokeName();
    static Objects::UString* SymbolEngineName();
    static Objects::UString* EffectFromStrokeName();
    static Objects::UString* ExtraDotsName();

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;
    // The engine of the "SymbolEngine" input, or the system's.
    StylizationEngine* Engine() const;
    Objects::ARefCounted* ObjectInput(Objects::UString* name) const;
    bool BoolInput(Objects::UString* name, bool fallback) const;
    // Applies the symbolizations to `lines` (pixels, or model space mapped
    // to pixels and back) and adds one wrapper per stroke they drew with;
    // false when the engine refused or model-space lines cannot be seen in
    // pixels (no viewport, a point behind the eye).
    bool Symbolize(StyleGraphContext& context, Symbols::LineBuffer& lines,
                   std::vector<Symbols::SE_Symbolization*>& symbols, LineStroke* strokeInput,
                   Devices::EffectInstance* effect, Devices::RenderItem* source, CacheContainer& output);
    // Realizes the text nodes the parameter holds (placed in pixels) and
    // adds their render items, placed in the world and ignoring their
    // parent transform; with a stroke, the texts take its colour. Nothing
    // without a draw context.
    static void AddTextNodes(StyleGraphContext& context, Symbols::StylizationParameter& parameter,
                             LineStroke* strokeInput, CacheContainer& output);
};

// Applies a "LinePattern" to the line-buffer wrappers of an earlier step.
class VYX_GRAPHICS_API LinePatternFragment : public SymbolizationFragment
{
public:
    LinePatternFragment();
    LinePatternFragment(const LinePatternFragment& other) = default;

    VYX_CLASS_IDENTITY(LinePatternFragment, u"LinePatternFragment", SymbolizationFragment)
    VYX_CLONE_COPY(LinePatternFragment)

    bool IsViewDependent() override { return true; }
    // One style-LOD bit, as the symbolization's, for the "LinePattern"; while
    // the bounds modifier is unset it becomes the pattern's widest line.
    unsigned GetStyleLOD(StyleGraphContext& context) override;

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;
};
} // namespace Vyx::Graphics
