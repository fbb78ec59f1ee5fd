#pragma once

#include "foundation/Export.h"
#include "platform/devices/fonts/FontFaceRecords.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/geometry/Box2.h"
#include "text/fonts/outlines/TTCurve.h"

namespace Vyx::Text
{

// A glyph outline as the font device hands it over: closed contours, the
// contour being filled, the ink box and the contour count of each component.
// It owns its contours, so it cannot be copied.
class VYX_GRAPHICS_API TTRawGlyph : public Devices::IGlyphOutlineSink
{
public:
    TTRawGlyph();
    ~TTRawGlyph() override;
    TTRawGlyph(const TTRawGlyph&) = delete;
    TTRawGlyph& operator=(const TTRawGlyph&) = delete;

    void AddPoint(const TTCtrlPoint& p);
    const TTCtrlPoint& LastPoint() const { return mCurrent->LastPoint(); }
    // Closes the current contour: fewer than two points drop it, two keep it
    // as it is, more get the first point again; `reverse` turns it round.
    void CloseCurve(bool reverse);
    TTCurve* GetCurve(int i) const { return i >= 0 && i < mCurves.Count() ? mCurves.Data()[i] : nullptr; }
    int CurvesCount() const { return mCurves.Count(); }

    void SetBoundBox(float minX, float minY, float maxX, float maxY) { mBox = Objects::_Box2(minX, minY, maxX, maxY); }
    const Objects::_Box2& GetBoundBox() const { return mBox; }
    // The box is the one the device set.
    void CalculateBoundingBox() {}

    void AddComponent(int contourCount) { mComponents.Add(contourCount); }
    int GetComponent(int i) const { return mComponents.Data()[i]; }
    int ComponentsCount() const { return mComponents.Count(); }

    // Deletes the contours, clears the current one and the components; the
    // box stays.
    void Clear();

    // What the font device calls.
    void OutlinePoint(float x, float y, bool onCurve) override { AddPoint(TTCtrlPoint(x, y, onCurve)); }
    void OutlineContourEnd() override { CloseCurve(false); }
    void OutlineComponent(int contourCount) override { AddComponent(contourCount); }
    void OutlineBox(float minX, float minY, float maxX, float maxY) override { SetBoundBox(minX, minY, maxX, maxY); }

private:
    Objects::_ArrayList<TTCurve*> mCurves;
    TTCurve* mCurrent = nullptr;
    Objects::_Box2 mBox;
    Objects::_ArrayList<int32_t> mComponents;
};

} // namespace Vyx::Text
