// Kept inputs whose answer is itself the fault they showed: the targets
// must refuse them (a reader that answered "accepted" there read damage as
// content).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

namespace
{
namespace fs = std::filesystem;

// Each target has a folder of its own below this one, named as the target is.
const fs::path kCrashers = fs::path(VYX_DATA_DIR).parent_path() / "fuzz" / "crashers";

TEST(KeptInputs, ThoseThatShowedDamageReadAsContentAreRefused)
{
    // The first name of a pair serves twice: FindTarget looks the target up by it, and it is the
    // folder that holds the file.
    const std::pair<const char*, const char*> refused[] = {
        {"package_zip", "part_of_another_crc.vyx"},
        {"package_zip", "part_that_is_not_a_store.vyx"},
        {"world_package", "draworder_counts_wrap_to_the_records.vyx"},
        {"world_package", "part_claims_a_thousand_times_its_bytes.vyx"},
        {"host_stream", "draworder_counts_wrap_to_the_records.zip"},
    };
    for (const auto& [name, file] : refused)
    {
        SCOPED_TRACE(std::string(name) + "/" + file);
        const Vyx::Fuzz::Target* target = Vyx::Fuzz::FindTarget(name);
        ASSERT_NE(target, nullptr);
        std::ifstream in(kCrashers / name / file, std::ios::binary);
        // A file that did not open would read as no bytes at all, and the target might refuse
        // those for a reason that has nothing to do with the kept input.
        ASSERT_TRUE(in);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const Vyx::Fuzz::Answer answer = Vyx::Fuzz::Run(*target, bytes.data(), bytes.size());
        EXPECT_FALSE(answer.accepted) << answer.reports;
        // Refusing is not enough; the refusal must also come with a report.
        EXPECT_TRUE(Vyx::Fuzz::Answered(answer)) << "refused without a report";
    }
}
} // namespace
