/*
 * Exercises the rich-text model classes directly: the generator registry, the style description,
 * the transform list and a run nested in another. The registry is one shared instance that already
 * holds generators when the test starts, so its test measures from the starting count and takes
 * its own generators out again. The other tests work on local objects and leave nothing behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/mtext/MTextGenerator.h"
#include "text/richtext/Elements.h"
#include "text/richtext/UniverseElement.h"

using namespace Vyx;
using namespace Vyx::RichText::Plexa;

namespace
{
// A generator that has a name and refuses to make or destroy sinks and parsers. It keeps the
// pointer it is given, so the name must outlive it, as the string literals used here do.
class NamedGenerator : public IGenerator
{
public:
    explicit NamedGenerator(const wchar* name) : mName(name) {}
    const wchar* Name() const override { return mName; }
    const wchar* Description() const override { return u"test"; }
    Status CreateSink(ISink**) override { return kNotSupported; }
    Status CreateParser(IParser**) override { return kNotSupported; }
    Status DestroySink(ISink*) override { return kNotSupported; }
    Status DestroyParser(IParser*) override { return kNotSupported; }
    Status Detach() override { return kOk; }

private:
    const wchar* mName;
};
} // namespace

TEST(UniverseElement, EightUniqueNamesAndCompactSlots)
{
    UniverseElement& u = UniverseElement::Instance();
    ASSERT_NE(u.Find(u"TEXT_MTEXT", 10), nullptr); // registered at load
    // This is a different object from the one registered at load, so the refusal shows that the
    // clash is judged by name.
    NamedGenerator duplicate(u"TEXT_MTEXT");
    EXPECT_EQ(u.Register(&duplicate), kAlreadyRegistered);

    const wchar* names[] = {u"G1", u"G2", u"G3", u"G4", u"G5", u"G6", u"G7", u"G8"};
    // The registry is handed the addresses of these elements, so the vector is filled before the
    // first Register; growing it later would move them.
    std::vector<NamedGenerator> generators;
    for (const wchar* n : names)
        generators.emplace_back(n);
    const int start = u.Count();
    int registered = 0;
    for (auto& g : generators)
        if (u.Register(&g) == kOk)
            ++registered;
    EXPECT_EQ(start + registered, UniverseElement::kSlots);
    // If the table filled early, the last generator never got in and is refused for lack of room.
    // If all eight got in, the name clash is reported although the table is full. With one
    // generator at load and eight slots, seven go in and kUniverseFull is expected.
    EXPECT_EQ(u.Register(&generators.back()), registered < 8 ? kUniverseFull : kAlreadyRegistered);

    // Unregistering the first test generator keeps every live generator in
    // range (the generators registered at load stay).
    IGenerator* second = u.At(start);
    IGenerator* third = u.At(start + 1);
    EXPECT_EQ(u.Unregister(second), kOk);
    // Removal closes the gap: the generator that was at start + 1 now sits at start.
    EXPECT_EQ(u.At(start), third);
    EXPECT_EQ(u.Unregister(second), kNotRegistered);
    EXPECT_EQ(u.Find(second->Name(), 2), nullptr);
    for (int i = 0; i < u.Count(); ++i)
        EXPECT_NE(u.At(i), nullptr);
    EXPECT_EQ(u.At(u.Count()), nullptr);
    // Nine characters of a ten-character name find nothing, so a prefix is not a match.
    EXPECT_EQ(u.Find(u"TEXT_MTEX", 9), nullptr);

    // The generators die with this test, so none may stay registered. Those already out, such as
    // second, only answer an error, which is ignored.
    for (auto& g : generators)
        u.Unregister(&g);
    EXPECT_EQ(u.Count(), start);
    EXPECT_NE(u.Find(u"TEXT_MTEXT", 10), nullptr);
}

TEST(StyleDescriptionElement, MergeUpdatesInPlaceAndRemoveTellsAbsence)
{
    StyleDescriptionElement d;
    EXPECT_EQ(d.Merge(FillColorStyleParticle(0xFFFF0000)), kOk);
    // Merging a kind that is already present changes its value and answers kUpdated, so the walk
    // below still counts one particle.
    EXPECT_EQ(d.Merge(FillColorStyleParticle(0xFF00FF00)), kUpdated);
    int count = 0;
    for (Particle* p = d.First(); p; p = p->Next())
        ++count;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(static_cast<FillColorStyleParticle*>(d.Find(kFillColor))->Value(), 0xFF00FF00u);
    EXPECT_EQ(d.Remove(kItalic), kNothingToRemove);
    EXPECT_EQ(d.Remove(kFillColor), kOk);
    EXPECT_EQ(d.First(), nullptr);
}

TEST(TransformElement, IdentityParticlesLeaveTheMatrixAndMaskEmpty)
{
    TransformElement t;
    // No skew and a scale of 1 are identity values: they are accepted but set no bit in the mask.
    t.Set(TransformParticle(kSkewTransform, 0.0f, 0.0f, 1));
    t.Set(TransformParticle(kScaleTransform, 1.0f, 1.0f, 2));
    EXPECT_TRUE(t.Composed().IsIdentity());
    EXPECT_EQ(t.KindMask(), 0u);

    t.Set(TransformParticle(kScaleTransform, 2.0f, 1.0f, 2));
    EXPECT_EQ(t.KindMask(), uint32_t(kScaleTransform));
    EXPECT_EQ(t.Composed().At(0, 0), 2.0f);
    t.Set(TransformParticle(kSkewTransform, 0.5f, 0.0f, 1));
    EXPECT_EQ(t.KindMask(), uint32_t(kScaleTransform | kSkewTransform));
    // In list order: the skew (set first) times the scale.
    EXPECT_FLOAT_EQ(t.Composed().At(0, 1), std::tan(0.5f));
    // The skew has first row (1, tan 0.5) and the scale is diag(2, 1), so their product starts
    // with (2, tan 0.5). The opposite order would give 2 * tan 0.5 as the second entry.
    EXPECT_FLOAT_EQ(t.Composed().At(0, 0), 2.0f);
    t.Reset(TransformParticle(kScaleTransform, 1.0f, 1.0f, 2));
    EXPECT_EQ(t.KindMask(), uint32_t(kSkewTransform));
    int changes = 0;
    for (Particle* p = t.FirstChange(); p; p = p->Next())
        ++changes;
    // Four Set calls and one Reset leave one change each, identity values included.
    EXPECT_EQ(changes, 5);
}

TEST(TextRunElement, ANestedRunStartsFromItsParent)
{
    TextRunElement parent;
    parent.Style().Add(ItalicStyleParticle(true));
    parent.TransformOf().Set(TransformParticle(kScaleTransform, 3.0f, 1.0f, 2));
    TextRunElement child(&parent);
    EXPECT_EQ(child.Structure()->Depth(), 1);
    EXPECT_NE(child.Style().Description().Find(kItalic), nullptr);
    // The inherited italic is part of the child's description but does not count as a change made
    // by the child.
    EXPECT_EQ(child.Style().FirstChange(), nullptr);
    EXPECT_EQ(child.TransformOf().KindMask(), uint32_t(kScaleTransform));
}
