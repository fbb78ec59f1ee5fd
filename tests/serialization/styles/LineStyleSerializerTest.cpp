#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "library/GFXToolkit.h"
#include "serialization/styles/LineStyleSerializer.h"
#include "symbolization/resources/LineStyle.h"
#include "symbolization/resources/LineStyleCache.h"
#include "symbolization/resources/SymbolResource.h"
#include "tests/serialization/LooksTestSupport.h"

namespace SerializationTests
{
namespace
{
using Graphics::LineStyle;
using Graphics::LineStyleCache;
namespace fs = std::filesystem;

const char kDash[] = R"(<SymbolDefinition name="Dash" units="device">
  <LineStyle repeat="6" startOffset="0" endOffset="0">
    <Polyline points="0 0 4 0" weight="0.5" color="ffff0000"/>
  </LineStyle>
</SymbolDefinition>)";

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The library started (the process's line-style cache and the engine that
// loads symbols), its symbol folder a fresh one holding "dash.xml".
class LineStyleFixture : public PackageFixture
{
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        ASSERT_TRUE(Graphics::GFXToolkit::Initialize());
        cache = LineStyleSerializer::ProcessCache();
        ASSERT_NE(cache, nullptr);
        // One folder per process: ctest runs each test in a process of its
        // own, several at once, and a fixture's address is the same in each
        // of them where the heap is laid out alike (under ThreadSanitizer), so
        // only the process id keeps one test's tear-down from removing the
        // folder another test is reading.
        static int serial = 0;
        folder = fs::temp_directory_path() /
                 ("vyx_linestyle_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "dash.xml", std::ios::binary) << kDash;
        previous = cache->SymbolFolder();
        cache->SymbolFolder(folder.string());
    }
    void TearDown() override
    {
        if (cache)
            cache->SymbolFolder(previous);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        Graphics::GFXToolkit::Shutdown();
        PackageFixture::TearDown();
    }
    LineStyleCache* cache = nullptr;
    fs::path folder;
    std::string previous;
};

TEST(LineStyleSerializerNames, TheFileIsTheNameBeforeItsSettingsAndTheIdIsItMadeSafe)
{
    EXPECT_EQ(LineStyleSerializer::FileName(u"sub/dash.xmlScaleX1ScaleY1WrapMode10"), u"sub/dash.xml");
    EXPECT_EQ(LineStyleSerializer::FileName(u"plain"), u"plain");
    EXPECT_EQ(LineStyleSerializer::StyleID(u"a&b.c/d:e?f[g\\h]i"), u"a_b_c_d_e_f_g_h_i");
}

// Two styles of one file at two scales: the file is stored once, the two
// load as two styles of the process's cache, their pattern written into the
// cache's own folder.
TEST_F(LineStyleFixture, LineStylesCarryTheirPatternFileIntoThePackageAndBack)
{
    LineStyle* small = cache->Acquire(L"dash.xml", 1.0, 1.0, Graphics::eSymbolWrap1, false, true);
    LineStyle* large = cache->Acquire(L"dash.xml", 2.0, 3.0, Graphics::eSymbolWrap1, false, false);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    ASSERT_TRUE(Save({small, large}));
    auto scene = package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene");
    auto patterns = scene ? scene->findAsset(u"LinePattern") : nullptr;
    ASSERT_TRUE(patterns);
    ASSERT_TRUE(patterns->findPart(u"dash_xml"));

    // Loading must not depend on the original file.
    fs::remove(folder / "dash.xml");
    auto* first = As<LineStyle>(Load(LineStyle::InterfaceID(), 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ScaleX(), 1.0);
    EXPECT_TRUE(first->IsScreenSpace());
    ASSERT_NE(first->SymbolRes(), nullptr);
    EXPECT_FALSE(first->SymbolRes()->Symbols().empty());
    auto* second = As<LineStyle>(Load(LineStyle::InterfaceID(), 1));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->ScaleX(), 2.0);
    EXPECT_EQ(second->ScaleY(), 3.0);
    EXPECT_FALSE(second->IsScreenSpace());
    EXPECT_EQ(Read(folder / "LinePattern" / "dash_xml"), kDash);

    // A record naming a file the package does not hold makes no style.
    // (Texts are stored as UTF-16 in hexadecimal: "dash_xml" becomes "no_file_".)
    EditPart(u"line_style", "64006100730068005f0078006d006c00", "6e006f005f00660069006c0065005f00");
    EXPECT_EQ(Load(LineStyle::InterfaceID(), 0), nullptr);
}

// A value of another type or size is reported and refuses the style before
// the cache takes it.
TEST_F(LineStyleFixture, AStyleWithAValueOfAnotherTypeIsRefused)
{
    LineStyle* style = cache->Acquire(L"dash.xml", 1.0, 1.0, Graphics::eSymbolWrap1, false, true);
    ASSERT_NE(style, nullptr);
    ASSERT_TRUE(Save({style}));
    EditPart(u"line_style", "n=\"IsScreenSpace\" t=\"7\">01", "n=\"IsScreenSpace\" t=\"7\">02");
    ErrorCapture errors;
    EXPECT_EQ(Load(LineStyle::InterfaceID(), 0), nullptr);
    EXPECT_TRUE(errors.Mentions(u"IsScreenSpace")) << errors.Text();
}

// Names that make one id ("a.xml" and "a_xml") are refused, not stored as
// one pattern.
TEST_F(LineStyleFixture, TwoFilesOfOneStoredNameAreNotMixedUp)
{
    fs::copy_file(folder / "dash.xml", folder / "dash_xml");
    LineStyle* dotted = cache->Acquire(L"dash.xml", 1.0, 1.0, Graphics::eSymbolWrap1, false, true);
    LineStyle* underscored = cache->Acquire(L"dash_xml", 1.0, 1.0, Graphics::eSymbolWrap1, false, true);
    ASSERT_NE(dotted, nullptr);
    ASSERT_NE(underscored, nullptr);
    EXPECT_FALSE(Save({dotted, underscored}));
}
} // namespace
} // namespace SerializationTests
