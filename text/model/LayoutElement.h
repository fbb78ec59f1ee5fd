#pragma once

#include "foundation/Export.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Text
{

// The place of a line in its column, or of a column in its text: position,
// envelope, size and paddings. All zero when new.
struct VYX_GRAPHICS_API LayoutElement
{
    vec2<float> Position{0.0f, 0.0f};
    vec2<float> Envelop{0.0f, 0.0f};
    float Height = 0.0f;
    float Width = 0.0f;
    float LeftPadding = 0.0f;
    float RightPadding = 0.0f;
    float TopPadding = 0.0f;
    float BottomPadding = 0.0f;

    void Initialize() { *this = LayoutElement(); }
    void Copy(const LayoutElement& other) { *this = other; }
    // A heap copy, or null when out of memory.
    LayoutElement* clone() const;

    float AllowedChildWidth() const { return Envelop.x - LeftPadding - RightPadding; }
    float AllowedChildHeight() const { return Envelop.y - TopPadding - BottomPadding; }
};

} // namespace Vyx::Text
