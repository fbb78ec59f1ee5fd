#pragma once

#include <memory>

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/stylization/SE_LineStroke.h"

namespace Vyx::Graphics
{
class SymbolRenderer;

// A stroke (colour, weight, caps, join, miter limit) over the stylization
// library's record; the value of the style-graph input "LineStroke".
// Weights set in millimetres become screen units through the engine's
// renderer (its dpi); device-unit weights are taken as they are.
class VYX_GRAPHICS_API LineStroke : public Objects::ARefCounted, public Objects::NetObjectCountImpl<LineStroke>
{
    VYX_NET_OBJECT_COUNT(LineStroke);

public:
    LineStroke();
    // Adopts the record (a new default one for null).
    explicit LineStroke(Symbols::SE_LineStroke* stroke);
    LineStroke(const LineStroke& other);
    LineStroke& operator=(const LineStroke&) = delete;
    ~LineStroke() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    unsigned Id() const { return mId; }
    Symbols::SE_LineStroke* Stroke() const { return mStroke.get(); }

    uint32_t LineColor() const { return mStroke->color; }
    void LineColor(uint32_t argb);
    bool ColorUnchanged() const { return mColorUnchanged; }
    // Millimetres: ignored when negative or unchanged; the stroke weight
    // becomes w times the engine renderer's screen units per millimetre.
    double LineWeight() const { return mLineWeight; }
    void LineWeight(double millimetres);
    // Screen units, taken as they are (ignored when negative).
    void LineWeightInDeviceUnits(double weight);
    Symbols::SE_LineCap LineCap() const { return mStroke->startCap; }
    void LineCap(Symbols::SE_LineCap cap) { mStroke->startCap = mStroke->endCap = cap; }
    Symbols::SE_LineCap LineStartCap() const { return mStroke->startCap; }
    void LineStartCap(Symbols::SE_LineCap cap) { mStroke->startCap = cap; }
    Symbols::SE_LineCap LineEndCap() const { return mStroke->endCap; }
    void LineEndCap(Symbols::SE_LineCap cap) { mStroke->endCap = cap; }
    Symbols::SE_LineJoin LineJoin() const { return mStroke->join; }
    void LineJoin(Symbols::SE_LineJoin join) { mStroke->join = join; }
    double MiterLimit() const { return mStroke->miterLimit; }
    void MiterLimit(double limit) { mStroke->miterLimit = limit; }

    // w millimetres in the renderer's world screen units (0 without one).
    static double Evaluate(double weight, SymbolRenderer* renderer);

private:
    unsigned mId;
    std::unique_ptr<Symbols::SE_LineStroke> mStroke;
    double mLineWeight = 0.0;
    bool mColorUnchanged = true;
};
} // namespace Vyx::Graphics
