/*
 * Defines the concrete elements that a ParticleList can hold: a template that ties one kind number
 * to one value type, and a transform class that serves two kinds with a pair of floats. Callers
 * clone, compare and assign them through the Particle interface without knowing the class. Each
 * downcast here follows a comparison of kinds, so giving one kind number to two classes would make
 * those casts invalid. Clone, NewScale and NewSkew allocate without throwing, and a null result
 * means that memory ran out.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <new>

#include "platform/objects/strings/KString.h"
#include "text/richtext/Matrix.h"
#include "text/richtext/Particle.h"

namespace Vyx::RichText::Plexa
{

// A value with its unit.
struct MeasuredValue
{
    float Value = 0.0f;
    int32_t Unit = kUnitNone;
    // Units are not converted, so equal lengths given in different units compare as unequal.
    bool operator==(const MeasuredValue& o) const { return Value == o.Value && Unit == o.Unit; }
};

// A line height: a value, its unit and the spacing mode (1 at least,
// 2 exactly, 3 multiple).
struct LineHeightValue
{
    float Value = 0.0f;
    int32_t Unit = kUnitNone;
    int32_t Mode = 1;
    bool operator==(const LineHeightValue& o) const { return Value == o.Value && Unit == o.Unit && Mode == o.Mode; }
};

struct BookmarkPair
{
    int32_t First = 0;
    int32_t Second = 0;
    bool operator==(const BookmarkPair& o) const { return First == o.First && Second == o.Second; }
};

struct RelativeMove
{
    MeasuredValue X;
    MeasuredValue Y;
    bool Flag = false;
    bool operator==(const RelativeMove& o) const { return X == o.X && Y == o.Y && Flag == o.Flag; }
};

struct EmptyValue
{
    // Kinds without data still need a value type for ValueParticle. As any two of these are equal,
    // Equals then depends on the kind alone.
    bool operator==(const EmptyValue&) const { return true; }
};

// Adds no members; it only gives the style kinds a base type of their own, apart from the location
// kinds.
class StyleParticle : public Particle
{
};
class LocationParticle : public Particle
{
};

// One kind of particle with one value. Each kind has exactly one class, so
// particles of equal kinds are of one class.
template <class Base, uint32_t K, class V> class ValueParticle final : public Base
{
public:
    using ValueType = V;
    // Gives the kind from the type alone, where Kind() needs an object.
    static constexpr uint32_t kKind = K;

    ValueParticle() = default;
    explicit ValueParticle(const V& value) : mValue(value) {}
    // The base copy resets the successor and the markup span, so a clone starts unlinked and with
    // an empty span; only the value is carried over.
    ValueParticle(const ValueParticle& other) : Base(other), mValue(other.mValue) {}

    const V& Value() const { return mValue; }
    void Value(const V& value) { mValue = value; }

    Particle* Clone() const override { return new (std::nothrow) ValueParticle(*this); }
    uint32_t Kind() const override { return K; }
    bool AssignFrom(const Particle& other) override
    {
        // The kind is tested before the cast because it is the only evidence of the other object's
        // class. On a mismatch this particle keeps its value.
        if (other.Kind() != K)
            return false;
        // Only the value is taken: this particle keeps its place in its list and its own span.
        mValue = static_cast<const ValueParticle&>(other).mValue;
        return true;
    }
    bool Equals(const Particle& other) const override
    {
        // The order matters: && stops at a different kind, before the cast could be applied to
        // another class.
        return other.Kind() == K && static_cast<const ValueParticle&>(other).mValue == mValue;
    }

private:
    V mValue{};
};

using TypefaceStyleParticle = ValueParticle<StyleParticle, kTypeface, Objects::KString>;
using IsSHXStyleParticle = ValueParticle<StyleParticle, kIsSHX, bool>;
using PitchFamilyStyleParticle = ValueParticle<StyleParticle, kPitchFamily, int32_t>;
using CharacterSetStyleParticle = ValueParticle<StyleParticle, kCharacterSet, int32_t>;
using CapSizeStyleParticle = ValueParticle<StyleParticle, kCapSize, MeasuredValue>;
using ItalicStyleParticle = ValueParticle<StyleParticle, kItalic, bool>;
using UnderlineStyleParticle = ValueParticle<StyleParticle, kUnderline, bool>;
using OverlineStyleParticle = ValueParticle<StyleParticle, kOverline, bool>;
using FontWeightStyleParticle = ValueParticle<StyleParticle, kFontWeight, int32_t>;
using FillColorStyleParticle = ValueParticle<StyleParticle, kFillColor, Color>;
using TrackingAugmentStyleParticle = ValueParticle<StyleParticle, kTrackingAugment, MeasuredValue>;
using AdvanceAlignmentStyleParticle = ValueParticle<StyleParticle, kAdvanceAlignment, MeasuredValue>;
using JustificationStyleParticle = ValueParticle<StyleParticle, kJustification, int32_t>;
using LineHeightStyleParticle = ValueParticle<StyleParticle, kLineHeight, LineHeightValue>;
// Mode 0 the end of a field, 1 an unresolved field, 2 a resolved field.
using ReferenceExpansionStyleParticle = ValueParticle<StyleParticle, kReferenceExpansion, int32_t>;

using BookmarkLocationParticle = ValueParticle<LocationParticle, kBookmark, int32_t>;
using ReturnToBookmarkLocationParticle = ValueParticle<LocationParticle, kReturnToBookmark, int32_t>;
using ConditionalReturnToBookmarkLocationParticle =
    ValueParticle<LocationParticle, kConditionalReturnToBookmark, BookmarkPair>;
using RelativeLocationParticle = ValueParticle<LocationParticle, kRelativeLocation, RelativeMove>;
using LineBreakLocationParticle = ValueParticle<LocationParticle, kLineBreakLocation, EmptyValue>;

// A scale (kind 1) or skew (kind 2) with two floats and a mode (the parser
// sets 2 for scales, 1 for skews).
class TransformParticle : public Particle
{
public:
    // The kind is not checked. Any kind other than kScaleTransform is treated as a skew by
    // BuildMatrix and IsIdentity.
    TransformParticle(uint32_t kind, float x, float y, int32_t mode) : mKind(kind), mX(x), mY(y), mMode(mode) {}
    TransformParticle(const TransformParticle& o) : Particle(o), mKind(o.mKind), mX(o.mX), mY(o.mY), mMode(o.mMode) {}

    Particle* Clone() const override { return new (std::nothrow) TransformParticle(*this); }
    uint32_t Kind() const override { return mKind; }
    // Forwards to the virtual Combine, so a derived class that overrides Combine also changes what
    // assignment does.
    bool AssignFrom(const Particle& other) override { return Combine(other); }
    bool Equals(const Particle& other) const override
    {
        if (other.Kind() != mKind)
            return false;
        const auto& o = static_cast<const TransformParticle&>(other);
        // The mode counts too: two scales by 2 and 2 with different modes are unequal, although
        // their matrices are the same.
        return o.mX == mX && o.mY == mY && o.mMode == mMode;
    }
    // Takes the other's values when the kinds are equal.
    virtual bool Combine(const Particle& other)
    {
        if (other.Kind() != mKind)
            return false;
        const auto& o = static_cast<const TransformParticle&>(other);
        mX = o.mX;
        mY = o.mY;
        mMode = o.mMode;
        return true;
    }
    // Scale: x and y on the diagonal. Skew: tan x in row 1 column 2, tan y in
    // row 2 column 1 (radians).
    virtual Matrix BuildMatrix() const
    {
        // Starts from the identity, so only two elements need writing. A scale of 2 and 3 gives
        // the diagonal 2, 3, 1; a skew of 0.5 and 0 puts about 0.546 in row 1 column 2 and leaves
        // the rest as it was.
        Matrix m;
        if (mKind == kScaleTransform)
        {
            m.At(0, 0) = mX;
            m.At(1, 1) = mY;
        }
        else
        {
            m.At(0, 1) = std::tan(mX);
            m.At(1, 0) = std::tan(mY);
        }
        return m;
    }
    virtual bool IsIdentity() const
    {
        // Judged from the stored numbers, not from the matrix, and without the mode. The neutral
        // value is 1 for a scale but 0 for a skew, because tan 0 is 0.
        return mKind == kScaleTransform ? (mX == 1.0f && mY == 1.0f) : (mX == 0.0f && mY == 0.0f);
    }

    float X() const { return mX; }
    float Y() const { return mY; }
    int32_t Mode() const { return mMode; }

private:
    uint32_t mKind;
    float mX, mY;
    int32_t mMode;
};

inline TransformParticle* NewScale(float x, float y)
{
    // The new particle belongs to the caller until a list takes it through Append, which does not
    // accept null; test the result first.
    return new (std::nothrow) TransformParticle(kScaleTransform, x, y, 2);
}
inline TransformParticle* NewSkew(float x, float y)
{
    return new (std::nothrow) TransformParticle(kSkewTransform, x, y, 1);
}

} // namespace Vyx::RichText::Plexa
