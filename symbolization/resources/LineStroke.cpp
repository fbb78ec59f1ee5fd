/*
 * Keeps one stroke record on the heap and edits it in place, so whoever holds the pointer from
 * Stroke() sees later changes. Every constructor leaves a record behind, which is why the
 * accessors use it without a null check. Millimetre weights are converted when they are set,
 * through the renderer of the engine found at that moment.
 */
#include "symbolization/resources/LineStroke.h"

#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"
#include "symbolization/engine/StylizationEngine.h"
#include "symbolization/renderers/SymbolRenderer.h"

namespace Vyx::Graphics
{
namespace
{
Symbols::SE_LineStroke* DefaultStroke()
{
    auto* s = new Symbols::SE_LineStroke();
    s->color = 0;
    s->weight = 0.0;
    s->startCap = Symbols::SE_LineCap_Round;
    s->join = Symbols::SE_LineJoin_Round;
    s->miterLimit = 5.0;
    s->endCap = Symbols::SE_LineCap_Round;
    return s;
}
} // namespace

LineStroke::LineStroke() : mId(static_cast<unsigned>(NetObjectCount())), mStroke(DefaultStroke()) {}

LineStroke::LineStroke(Symbols::SE_LineStroke* stroke)
    : mId(static_cast<unsigned>(NetObjectCount())), mStroke(stroke ? stroke : DefaultStroke())
{
}

// The record is duplicated, so changing the copy leaves the source as it was. The colour flag
// comes along, but mId is the copy's own.
LineStroke::LineStroke(const LineStroke& other)
    : Objects::ARefCounted(), Objects::NetObjectCountImpl<LineStroke>(other),
      mId(static_cast<unsigned>(NetObjectCount())), mStroke(new Symbols::SE_LineStroke(*other.mStroke)),
      mLineWeight(other.mLineWeight), mColorUnchanged(other.mColorUnchanged)
{
}

LineStroke::~LineStroke() = default;

Objects::UString* LineStroke::InterfaceID()
{
    static Objects::UString* id = Objects::Intern(u"Vyx.Graphics.LineStroke");
    return id;
}

void* LineStroke::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Objects::UString* LineStroke::ClassName()
{
    return InterfaceID();
}

void LineStroke::LineColor(uint32_t argb)
{
    // Setting the colour it already has does not count as a change; once the flag is cleared, no
    // method here sets it again.
    if (argb == mStroke->color)
        return;
    mStroke->color = argb;
    mColorUnchanged = false;
}

double LineStroke::Evaluate(double weight, SymbolRenderer* renderer)
{
    return renderer ? weight * renderer->GetScreenUnitsPerMillimeterWorld() : 0.0;
}

void LineStroke::LineWeight(double millimetres)
{
    if (millimetres < 0.0 || millimetres == mLineWeight)
        return;
    mLineWeight = millimetres;
    StylizationEngine* engine = StylizationEngine::FromSystem();
    // With 4 screen units per millimetre, 0.5 mm gives a weight of 2. Without an engine or
    // renderer the weight becomes 0, while mLineWeight still holds the millimetres.
    mStroke->weight = Evaluate(millimetres, engine ? engine->Renderer() : nullptr);
}

void LineStroke::LineWeightInDeviceUnits(double weight)
{
    if (weight < 0.0)
        return;
    mLineWeight = weight;
    mStroke->weight = weight;
}
} // namespace Vyx::Graphics
