/*
 * Copies, compares and clones style values. Copy construction runs through assignment and Clone
 * through copy construction, so one field list serves them all. TextStyleCache finds stored styles
 * by this equality: a field added to the struct belongs in the assignment, in operator== and in
 * that cache's hash, or copies lose it and lookups disagree with the comparison.
 */
#include "text/styles/TextStyle.h"

#include <cmath>
#include <new>

#include "platform/objects/strings/UString.h"

namespace Vyx::Text
{
namespace
{
// Ten of these make one hash cell in TextStyleCache, so the two change together. It matters for
// tiny values only: near 3.0 neighbouring floats already lie about 2.4e-7 apart, so two heights
// there are equal only when identical.
constexpr float kTolerance = 1e-10f;
}

TextStyle::TextStyle() : Typeface(u"Times New Roman") {}

TextStyle::TextStyle(const TextStyle& other) : Objects::IDelete(), Objects::IBaseInterface()
{
    *this = other;
}

TextStyle& TextStyle::operator=(const TextStyle& other)
{
    if (&other == this)
        return *this;
    Typeface = other.Typeface;
    Charset = other.Charset;
    Pitch = other.Pitch;
    Family = other.Family;
    IsSHX = other.IsSHX;
    Color = other.Color;
    UseExtraColor = other.UseExtraColor;
    Height = other.Height;
    Weight = other.Weight;
    Width = other.Width;
    CharacterSpace = other.CharacterSpace;
    Italic = other.Italic;
    ObliqueAngle = other.ObliqueAngle;
    Underline = other.Underline;
    Strikethrough = other.Strikethrough;
    Overline = other.Overline;
    BaselineOffset = other.BaselineOffset;
    BackgroundColor = other.BackgroundColor;
    Orientation = other.Orientation;
    Escapement = other.Escapement;
    return *this;
}

// Within the tolerance, and reflexive: an infinity equals itself and NaN
// equals NaN, so that a style holding one still equals its own copy (the
// style table would otherwise store a new copy at every lookup).
bool TextStyle::Equal(float a, float b)
{
    // The plain == is needed beside the tolerance test: infinity minus infinity is NaN, which is
    // below no tolerance.
    return a == b || std::fabs(a - b) < kTolerance || (std::isnan(a) && std::isnan(b));
}

bool TextStyle::Equal(double a, double b)
{
    return a == b || std::fabs(a - b) < double(kTolerance) || (std::isnan(a) && std::isnan(b));
}

bool TextStyle::Same(float a, float b)
{
    // No tolerance here: the cache hashes ObliqueAngle by its exact bits, so nearly equal angles
    // counted as equal could land in different buckets.
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool TextStyle::Equal(const vec4<float>& a, const vec4<float>& b)
{
    return Equal(a.x, b.x) && Equal(a.y, b.y) && Equal(a.z, b.z) && Equal(a.w, b.w);
}

bool TextStyle::operator==(const TextStyle& o) const
{
    return Typeface == o.Typeface && Equal(Charset, o.Charset) && Equal(Pitch, o.Pitch) &&
           Equal(Family, o.Family) && IsSHX == o.IsSHX && Equal(Color, o.Color) && Equal(Height, o.Height) &&
           Equal(Width, o.Width) && Weight == o.Weight && Italic == o.Italic && Same(ObliqueAngle, o.ObliqueAngle) &&
           Underline == o.Underline && Strikethrough == o.Strikethrough && Overline == o.Overline &&
           Equal(BaselineOffset, o.BaselineOffset) && Equal(CharacterSpace, o.CharacterSpace) &&
           Equal(BackgroundColor, o.BackgroundColor) && Equal(Orientation, o.Orientation) &&
           Equal(Escapement, o.Escapement) && UseExtraColor == o.UseExtraColor;
}

TextStyle* TextStyle::Clone() const
{
    TextStyle* copy = new (std::nothrow) TextStyle(*this);
    // A copy whose face name could not be stored is no copy.
    if (copy && copy->Typeface != Typeface)
    {
        copy->Delete();
        return nullptr;
    }
    return copy;
}

Objects::UString* TextStyle::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"TextStyle");
    return id;
}

Objects::UString* TextStyle::ClassName()
{
    return InterfaceID();
}

void* TextStyle::GetInterface(Objects::UString* id)
{
    // Compares pointers, not text, so an id has to be the interned string itself.
    if (id && id == InterfaceID())
        return this;
    return Objects::IBaseInterface::GetInterface(id);
}

} // namespace Vyx::Text
