#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/geometry/Box2.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextString.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Objects
{
template <class T> class ListOfCurves;
}

namespace Vyx::Text
{
class ATextRun;

// The text content of a text node: its markup, default style (a style key),
// world matrix and extent, and its state on the road from markup to laid-out
// glyphs.
class VYX_GRAPHICS_API AFullText
{
public:
    enum FullTextState : int32_t
    {
        kNotParsed = 0,
        kParsed = 1,
        kLaidOut = 2,
    };
    // Flag bits.
    static constexpr uint32_t kExtentSet = 0x1;
    static constexpr uint32_t kPositionsDone = 0x2;
    // The characters its faces lack were reported (once a parse).
    static constexpr uint32_t kMissingGlyphsReported = 0x4;

    AFullText();
    virtual ~AFullText() = default;

    // 0 single, 1 common.
    virtual int32_t Type() const = 0;
    virtual AFullText* clone() const = 0;
    // A laid-out text goes back to parsed; extent and position flags go.
    virtual void InvalidLayout();
    // InvalidLayout, then not parsed.
    virtual void InvalidParse();
    virtual ATextRun* BeginTextRun() const = 0;
    virtual ATextRun* EndTextRun() const = 0;
    // A new list of every run's glyph outlines (the caller owns it), or null.
    virtual Objects::ListOfCurves<float>* OutlineCurves() = 0;
    virtual float GetMaximumHeightOfTextRuns() const = 0;

    bool IsFixedSize() const { return mIsFixedSize; }
    void IsFixedSize(bool v) { mIsFixedSize = v; }
    bool IsFusionEqualDistribution() const { return mIsFusionEqualDistribution; }
    void IsFusionEqualDistribution(bool v) { mIsFusionEqualDistribution = v; }
    int32_t State() const { return mState; }
    void State(int32_t state) { mState = state; }
    void SetFlags(uint32_t bits, bool on) { mFlags = on ? (mFlags | bits) : (mFlags & ~bits); }
    bool TestFlags(uint32_t bits) const { return (mFlags & bits) != 0; }

    uint32_t DefaultTextStyleKey() const { return mDefaultTextStyleKey; }
    void DefaultTextStyleKey(uint32_t key);
    // The style of the key (read under the style cache's lock).
    TextStyle DefaultTextStyle() const;
    // Interns the style and keeps its key; 2 when the style cannot be stored
    // (the key is then unchanged).
    Vyx_Text_Status DefaultTextStyle(const TextStyle& style);

    const Objects::_Box2& Extent() const { return mExtent; }
    Objects::_Box2& Extent() { return mExtent; }
    void Extent(const Objects::_Box2& box);

    Objects::SharedMatrix* WorldMatrix() const { return mWorldMatrix.Get(); }
    void WorldMatrix(Objects::SharedMatrix* matrix) { mWorldMatrix = matrix; }

    const TextString& MarkupString() const { return mMarkupString; }
    void MarkupString(const wchar* text);
    void MarkupString(const wchar* text, int count);

protected:
    AFullText(const AFullText& other);
    // The base part of assignment: shares the world matrix.
    void AssignBase(const AFullText& other);
    // A new list of curves that `run`'s metrics fill; false when a run has no
    // metrics or its outlines fail.
    bool AppendOutlines(ATextRun* run, Objects::ListOfCurves<float>& out) const;
    // Height of a run's style, for the default style key.
    float RunHeight(const ATextRun* run) const;

    bool mIsFixedSize = false;
    bool mIsFusionEqualDistribution = false;
    int32_t mState = kNotParsed;
    uint32_t mFlags = 0;
    uint32_t mDefaultTextStyleKey = kInvalidStyleKey;
    Objects::_Box2 mExtent;
    Objects::AutoPtr<Objects::SharedMatrix> mWorldMatrix;
    TextString mMarkupString;
};

} // namespace Vyx::Text
