#pragma once

#include <cstdint>
#include <new>

#include "platform/objects/math/Vector.h"
#include "text/styles/IStyleChangeDescriptor.h"
#include "text/styles/TextString.h"

namespace Vyx::Text
{
struct TextStyle;

// The descriptor family: each kind holds exactly one value of its type.
template <TextStyleType K, class V> class StyleChangeDescriptor final : public IStyleChangeDescriptor
{
public:
    using ValueType = V;
    static constexpr TextStyleType kType = K;

    // The value is left for Value(v) to set.
    StyleChangeDescriptor() = default;
    explicit StyleChangeDescriptor(const V& value) : mValue(value) {}
    StyleChangeDescriptor(const StyleChangeDescriptor& other) : IStyleChangeDescriptor(), mValue(other.mValue) {}
    StyleChangeDescriptor& operator=(const StyleChangeDescriptor& other)
    {
        mValue = other.mValue;
        return *this;
    }

    V Value() const { return mValue; }
    void Value(const V& value) { mValue = value; }

    TextStyleType Type() const override { return K; }
    IStyleChangeDescriptor* clone() const override { return new (std::nothrow) StyleChangeDescriptor(*this); }

private:
    V mValue{};
};

using TypefaceChangeDescriptor = StyleChangeDescriptor<TextStyleType::Typeface, TextString>;
using CharsetChangeDescriptor = StyleChangeDescriptor<TextStyleType::Charset, int32_t>;
using PitchChangeDescriptor = StyleChangeDescriptor<TextStyleType::Pitch, int32_t>;
using FamilyChangeDescriptor = StyleChangeDescriptor<TextStyleType::Family, int32_t>;
using IsSHXChangeDescriptor = StyleChangeDescriptor<TextStyleType::IsSHX, bool>;
using ColorChangeDescriptor = StyleChangeDescriptor<TextStyleType::Color, vec4<float>>;
using HeightChangeDescriptor = StyleChangeDescriptor<TextStyleType::Height, float>;
using WidthChangeDescriptor = StyleChangeDescriptor<TextStyleType::Width, float>;
using WeightChangeDescriptor = StyleChangeDescriptor<TextStyleType::Weight, uint32_t>;
using ItalicChangeDescriptor = StyleChangeDescriptor<TextStyleType::Italic, bool>;
using ObliqueAngleChangeDescriptor = StyleChangeDescriptor<TextStyleType::ObliqueAngle, float>;
using UnderlineChangeDescriptor = StyleChangeDescriptor<TextStyleType::Underline, bool>;
using StrikethroughChangeDescriptor = StyleChangeDescriptor<TextStyleType::Strikethrough, bool>;
using OverlineChangeDescriptor = StyleChangeDescriptor<TextStyleType::Overline, bool>;
using CharacterSpaceChangeDescriptor = StyleChangeDescriptor<TextStyleType::CharacterSpace, float>;
using BaselineOffsetChangeDescriptor = StyleChangeDescriptor<TextStyleType::BaselineOffset, float>;
using BackgroundColorChangeDescriptor = StyleChangeDescriptor<TextStyleType::BackgroundColor, vec4<float>>;
using OrientationChangeDescriptor = StyleChangeDescriptor<TextStyleType::Orientation, float>;

// Writes the value of a descriptor of kinds 1 to 17 into its field of
// `style`. Kind 0 (typeface) and unknown kinds change nothing and answer
// false: typefaces merge by their own rule.
bool ApplyStyleChange(const IStyleChangeDescriptor& change, TextStyle& style);

// Face-name merging. A name's main part is the text before its first comma,
// its big part the text after it.
// MergeTypefaceChange: the rule of a new typeface change meeting a stored
// one (new, old). MergeSHXTypeface: the rule of a shape-font override met
// with the base typeface (override, base).
TextString MergeTypefaceChange(const TextString& incoming, const TextString& stored);
TextString MergeSHXTypeface(const TextString& override_, const TextString& base);

} // namespace Vyx::Text
