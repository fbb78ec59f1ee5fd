/*
 * Applies single attribute changes to a text style and merges typeface names that consist of two
 * parts split at the first comma. ApplyStyleChange picks the style member from the descriptor's
 * type. The two merge functions take the overriding name first and the earlier one second; a
 * leading comma in the overriding name means that the earlier first part is kept.
 */
#include "text/styles/StyleChangeDescriptors.h"

#include "text/styles/TextStyle.h"

namespace Vyx::Text
{
namespace
{
template <class D> const D& As(const IStyleChangeDescriptor& change)
{
    // Unchecked cast: a descriptor's Type() must agree with its class, or the wrong object layout
    // is read.
    return static_cast<const D&>(change);
}

int FirstComma(const TextString& s)
{
    return s.Find(u",");
}

TextString BigPart(const TextString& s)
{
    const int comma = FirstComma(s);
    // For "txt,big" the comma is at 3, so the part starts at 4 and has 7 - 3 - 1 = 3 characters:
    // "big". Without a comma it is empty.
    return comma < 0 ? TextString() : TextString(s.SubString(comma + 1, s.Length() - comma - 1));
}

TextString MainPart(const TextString& s)
{
    const int comma = FirstComma(s);
    return comma < 0 ? s : TextString(s.SubString(0, comma));
}

// A name whose only comma is its last character.
bool EndsWithOnlyComma(const TextString& s)
{
    // "a," qualifies, with the comma at 1 and length 2; "a,b," does not, since its first comma is
    // not the last character.
    const int comma = FirstComma(s);
    return comma >= 0 && comma == s.Length() - 1;
}
} // namespace

bool ApplyStyleChange(const IStyleChangeDescriptor& c, TextStyle& s)
{
    switch (c.Type())
    {
    case TextStyleType::Charset: s.Charset = As<CharsetChangeDescriptor>(c).Value(); return true;
    case TextStyleType::Pitch: s.Pitch = As<PitchChangeDescriptor>(c).Value(); return true;
    case TextStyleType::Family: s.Family = As<FamilyChangeDescriptor>(c).Value(); return true;
    case TextStyleType::IsSHX: s.IsSHX = As<IsSHXChangeDescriptor>(c).Value(); return true;
    case TextStyleType::Color: s.Color = As<ColorChangeDescriptor>(c).Value(); return true;
    case TextStyleType::Height: s.Height = As<HeightChangeDescriptor>(c).Value(); return true;
    case TextStyleType::Width: s.Width = As<WidthChangeDescriptor>(c).Value(); return true;
    case TextStyleType::Weight: s.Weight = As<WeightChangeDescriptor>(c).Value(); return true;
    case TextStyleType::Italic: s.Italic = As<ItalicChangeDescriptor>(c).Value(); return true;
    case TextStyleType::ObliqueAngle: s.ObliqueAngle = As<ObliqueAngleChangeDescriptor>(c).Value(); return true;
    case TextStyleType::Underline: s.Underline = As<UnderlineChangeDescriptor>(c).Value(); return true;
    case TextStyleType::Strikethrough: s.Strikethrough = As<StrikethroughChangeDescriptor>(c).Value(); return true;
    case TextStyleType::Overline: s.Overline = As<OverlineChangeDescriptor>(c).Value(); return true;
    case TextStyleType::CharacterSpace: s.CharacterSpace = As<CharacterSpaceChangeDescriptor>(c).Value(); return true;
    case TextStyleType::BaselineOffset: s.BaselineOffset = As<BaselineOffsetChangeDescriptor>(c).Value(); return true;
    case TextStyleType::BackgroundColor:
        s.BackgroundColor = As<BackgroundColorChangeDescriptor>(c).Value();
        return true;
    case TextStyleType::Orientation: s.Orientation = As<OrientationChangeDescriptor>(c).Value(); return true;
    // A type without a case leaves the style unchanged, and false tells the caller so.
    default: return false;
    }
}

TextString MergeTypefaceChange(const TextString& n, const TextString& o)
{
    // Also true when there is no comma at all (a negative index), so "arial" over "txt,big" gives
    // plain "arial".
    if (FirstComma(n) != 0)
    {
        // A trailing comma asks for the earlier second part: "txt," over "simplex,big" gives
        // "txt,big".
        if (EndsWithOnlyComma(n) && FirstComma(o) >= 0)
            return TextString(n + BigPart(o));
        return n;
    }
    // ",big" over "txt,old" gives "txt,big". A lone "," over the same name gives "txt,", which
    // drops the second part.
    if (FirstComma(o) >= 0)
        return TextString(MainPart(o) + n);
    return TextString(o + n);
}

TextString MergeSHXTypeface(const TextString& t, const TextString& b)
{
    if (FirstComma(t) != 0)
    {
        if (EndsWithOnlyComma(t) && FirstComma(b) >= 0)
            return TextString(t + BigPart(b));
        return t;
    }
    // Tested before the lone comma, so "," over "txt" gives "txt,".
    if (FirstComma(b) < 0)
        return TextString(b + t);
    // Differs from MergeTypefaceChange: a lone comma over "txt,old" keeps the whole name instead
    // of dropping "old".
    if (t == u",")
        return b;
    return TextString(MainPart(b) + t);
}

} // namespace Vyx::Text
