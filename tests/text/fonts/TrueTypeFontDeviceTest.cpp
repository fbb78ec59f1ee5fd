/*
 * Creates font devices by name and checks what they report for DejaVu faces, from status and
 * metrics to kerning pairs and raw outlines. Make asks the factory for a device and sets its
 * style, since the queries depend on typeface and height. The figures expected here belong to the
 * DejaVu fonts, so those must be installed for the tests to pass.
 */
#include <gtest/gtest.h>

#include <memory>

#include "text/fonts/devices/FontDeviceFactory.h"
#include "text/fonts/outlines/TTGlyphOutline.h"

using namespace Vyx;
using namespace Vyx::Text;

namespace
{
// Frees a device through its own Delete(), so no delete expression is applied to the interface.
// unique_ptr skips the call for a null pointer.
struct DeviceDeleter
{
    void operator()(IFontDevice* d) const { d->Delete(); }
};
using Device = std::unique_ptr<IFontDevice, DeviceDeleter>;

Device Make(const char16_t* name, const char16_t* face, float height)
{
    Device device(CreateFontDevice(Objects::Intern(name)));
    // An unknown name gives null, which is passed on unstyled for the caller to test.
    if (device)
    {
        TextStyle style;
        style.Typeface = face;
        style.Height = height;
        device->TextStyle(style);
    }
    return device;
}
} // namespace

TEST(TrueTypeFontDevice, NamesServeFacesAndReportSubstitutes)
{
    EXPECT_EQ(CreateFontDevice(Objects::Intern(u"NoSuchFontDevice")), nullptr);
    EXPECT_EQ(CreateFontDevice(nullptr), nullptr);
    for (const char16_t* name : {u"GDIFontDevice", u"FreeTypeFontDevice"})
    {
        Device sans = Make(name, u"DejaVu Sans", 12.0f);
        ASSERT_TRUE(sans);
        EXPECT_NE(sans->QueryFontStatus(), IFontDevice::kFailure);
        EXPECT_EQ(sans->QueryGlyphFullSize(), 2048u);
    }
    Device times = Make(u"GDIFontDevice", u"Times New Roman", 12.0f);
    // kFailure here still leaves a usable device: its style then names the substitute face instead
    // of the requested one.
    EXPECT_EQ(times->QueryFontStatus(), IFontDevice::kFailure);
    EXPECT_TRUE(times->TextStyle().Typeface == u"DejaVu Serif");
}

TEST(TrueTypeFontDevice, CloneServesAnotherHeightOfTheFace)
{
    Device small = Make(u"FreeTypeFontDevice", u"DejaVu Sans", 10.0f);
    ASSERT_NE(small->QueryFontStatus(), IFontDevice::kFailure);
    Device big(small->Clone());
    ASSERT_TRUE(big);
    TextStyle style = small->TextStyle();
    style.Height = 30.0f;
    big->TextStyle(style);
    ASSERT_NE(big->QueryFontStatus(), IFontDevice::kFailure);
    FontMetrics a, b;
    ASSERT_EQ(small->QueryFontMetrics(a), 0u);
    ASSERT_EQ(big->QueryFontMetrics(b), 0u);
    EXPECT_EQ(a.ReferenceHeight, 10);
    EXPECT_EQ(b.ReferenceHeight, 30);
    // Tripling the height triples the ascent. An error of 0.5 in a grows to 1.5, and b can add
    // 0.5, hence the tolerance of 2.
    EXPECT_NEAR(b.Ascent, 3 * a.Ascent, 2);
}

TEST(TrueTypeFontDevice, GlyphsKerningAndRawOutlines)
{
    // The height equals the face's full size of 2048, so metrics come out in font units, such as
    // 1401 for the advance of A.
    Device device = Make(u"GDIFontDevice", u"DejaVu Sans", 2048.0f);
    const char16_t text[] = u"AV\x4E00";
    uint16_t idx[3] = {};
    // A character without a glyph does not fail the call; its slot gets kMissingGlyph.
    ASSERT_EQ(device->QueryGlyphIndices(text, 3, idx), 0);
    EXPECT_EQ(idx[2], IFontDevice::kMissingGlyph);
    GlyphMetrics m;
    ASSERT_NE(device->QueryGlyphMetrics(idx[0], m), IFontDevice::kFailure);
    EXPECT_NEAR(m.CellIncX, 1401.0f, 1e-3);
    EXPECT_EQ(device->QueryGlyphMetrics(0xFFFF, m), IFontDevice::kFailure);

    uint32_t count = 0;
    // The null buffer asks for the count alone; the second call fills an array of that size.
    ASSERT_NE(device->QueryKerningPairs(count, nullptr), IFontDevice::kFailure);
    ASSERT_GT(count, 0u);
    std::vector<KerningPair> pairs(count);
    ASSERT_EQ(device->QueryKerningPairs(count, pairs.data()), count);
    bool av = false;
    for (const KerningPair& p : pairs)
        av = av || (p.First == u'A' && p.Second == u'V' && p.Amount < 0);
    EXPECT_TRUE(av);

    TTRawGlyph raw;
    GlyphMetrics rm;
    const char16_t o = u'O';
    uint16_t oi = 0;
    device->QueryGlyphIndices(&o, 1, &oi);
    ASSERT_EQ(device->QueryTTRawGlyph(oi, rm, raw), 0);
    // The letter O has an outer and an inner contour, both in one component.
    EXPECT_EQ(raw.CurvesCount(), 2);
    ASSERT_EQ(raw.ComponentsCount(), 1);
    EXPECT_EQ(raw.GetComponent(0), 2);
    Objects::AutoPtr<TTGlyphOutline<float>> outline(new TTGlyphOutline<float>(raw));
    ASSERT_EQ(outline->Count(), 1);
    EXPECT_EQ(static_cast<Objects::ListOfCurves<float>*>((*outline)[0])->Count(), 2);
    EXPECT_NEAR(outline->Box().Height(), rm.BlackBoxY, 1.0f);
    EXPECT_EQ(device->QueryTTRawGlyph(1000000, rm, raw), -1);

    FontUnicodeRanges ranges;
    ASSERT_EQ(device->QueryUnicodeRanges(ranges), 0);
    EXPECT_GT(ranges.CharactersCovered, 1000u);
    FontBasicInfoList list;
    Objects::KString face(u"DejaVu Serif");
    ASSERT_TRUE(device->EnumFontsW(1, &face, list));
    ASSERT_GT(list.Count(), 0);
    EXPECT_TRUE(list.Data()[0].Family == u"DejaVu Serif");
}
