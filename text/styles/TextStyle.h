#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/IBaseInterface.h"
#include "platform/objects/model/IDelete.h"
#include "text/styles/TextString.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Text
{

// A character style: face, character set, size, weight, colours, decorations
// and angles. A value: it owns its typeface string and nothing else.
struct VYX_GRAPHICS_API TextStyle : public Objects::IDelete, public Objects::IBaseInterface
{
    using CharSetType = int32_t;

    TextStyle();
    TextStyle(const TextStyle& other);
    TextStyle& operator=(const TextStyle& other);
    ~TextStyle() override = default;

    // Field by field; floats within 1e-10, ObliqueAngle exactly; an infinity
    // equals itself and NaN equals NaN, so a style always equals its copy.
    bool operator==(const TextStyle& other) const;
    bool operator!=(const TextStyle& other) const { return !(*this == other); }

    // A heap copy, or null when out of memory.
    TextStyle* Clone() const;

    static Objects::UString* InterfaceID();
    Objects::UString* ClassName() override;
    void* GetInterface(Objects::UString* id) override;

    TextString Typeface;
    CharSetType Charset = 1;
    int32_t Pitch = 0;
    int32_t Family = 0;
    bool IsSHX = false;
    vec4<float> Color{0.0f, 0.0f, 0.0f, 1.0f};
    bool UseExtraColor = false;
    float Height = 3.0f;
    uint32_t Weight = 400;
    float Width = 1.0f;
    float CharacterSpace = 1.0f;
    bool Italic = false;
    float ObliqueAngle = 0.0f;
    bool Underline = false;
    bool Strikethrough = false;
    bool Overline = false;
    float BaselineOffset = 0.0f;
    vec4<float> BackgroundColor{1.0f, 1.0f, 1.0f, 0.0f};
    float Orientation = 0.0f;
    float Escapement = 0.0f;

private:
    static bool Equal(int a, int b) { return a == b; }
    static bool Equal(float a, float b);
    static bool Equal(double a, double b);
    // Exactly equal (0 and -0 alike), or both NaN.
    static bool Same(float a, float b);
    static bool Equal(const vec4<float>& a, const vec4<float>& b);
};

} // namespace Vyx::Text
