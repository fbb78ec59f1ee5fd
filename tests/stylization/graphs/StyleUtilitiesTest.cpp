/*
 * Checks the text that DescribeAttributeCaches writes about a fragment's input and output cache
 * IDs. The test runs it on one path without and then with a context, and compares the file's
 * contents after both calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/objects/strings/KString.h"
#include "stylization/graphs/StyleUtilities.h"
#include "tests/core/style/StyleTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so a missing file shows up as a failed
    // comparison.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(StyleUtilities, DescribeAttributeCachesAppendsIdsCutAt399Characters)
{
    const std::string path = std::string(VYX_TEST_OUTPUT_DIR) + "/describe_attribute_caches.txt";
    // The function appends, so text left by an earlier run would come first and break the
    // comparison.
    std::remove(path.c_str());
    const Objects::KString widePath(std::u16string(path.begin(), path.end()).c_str());

    Testing::CountingFragment fragment(u"Described");
    const std::u16string longID(500, u'x');
    // The first ID is longer than the limit and the second shorter. Among the outputs the
    // fragment's own name stands in the first place, while Attached passes through.
    fragment.Input(StyleFragment::InputCacheID())
        ->AsUStringArray({Objects::Intern(longID.c_str()), Objects::Intern(u"Attached")});

    // Without a context: no input-type line.
    StyleUtilities::DescribeAttributeCaches(widePath, &fragment, nullptr);
    const std::string cut(399, 'x');
    EXPECT_EQ(ReadAll(path), "Describing Attribute Caches for StyleFragment Described\n"
                             "Input Cache IDs (2):\n  " +
                                 cut +
                                 "\n  Attached\n"
                                 "Output Cache IDs (2):\n  Described\n  Attached\n");

    // With one: appended after the first description.
    Testing::StyleRun run;
    run.state->InputType(Objects::Intern(u"Vyx.Graphics.StylizedLineItem<float>"));
    StyleUtilities::DescribeAttributeCaches(widePath, &fragment, &run.context);
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.find("Describing"), 0u);
    EXPECT_NE(text.find("Describing", 1), std::string::npos);
    const std::string last = "  Attached\nInputType from context: Vyx.Graphics.StylizedLineItem<float>\n";
    // Checked first, since the unsigned subtraction below would wrap around on a shorter text.
    ASSERT_GT(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);

    // A folder that does not exist: nothing written, nothing thrown.
    StyleUtilities::DescribeAttributeCaches(Objects::KString(u"/nonexistent-folder/x.txt"), &fragment, &run.context);
}

} // namespace Vyx::Graphics
