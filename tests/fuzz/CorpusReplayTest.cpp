// Replays every seed and every kept input of fuzz/ through the same entry
// point as its fuzz target, so that the normal and the sanitizer builds run
// them on every change. A reader must answer: accept, or refuse with a
// report; the files the library wrote itself it must accept. Faults the targets check themselves (a round trip that changes
// what was read) end the run.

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

const fs::path kFuzzFolder = fs::path(VYX_DATA_DIR).parent_path() / "fuzz";

std::vector<uint8_t> Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CorpusReplay : public ::testing::TestWithParam<std::string>
{
};

TEST_P(CorpusReplay, EveryKeptInputIsAnswered)
{
    const Vyx::Fuzz::Target* target = Vyx::Fuzz::FindTarget(GetParam());
    ASSERT_NE(target, nullptr);
    int replayed = 0;
    for (const char* kind : {"corpus", "crashers"})
    {
        const fs::path folder = kFuzzFolder / kind / GetParam();
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder))
        {
            if (!entry.is_regular_file())
                continue;
            SCOPED_TRACE(entry.path().string());
            const std::vector<uint8_t> bytes = Bytes(entry.path());
            const Vyx::Fuzz::Answer answer = Vyx::Fuzz::Run(*target, bytes.data(), bytes.size());
            EXPECT_TRUE(Vyx::Fuzz::Answered(answer)) << "refused without a report";
            // What the library wrote itself (fuzz_write_seeds) it reads.
            const std::string name = entry.path().filename().string();
            if (name.rfind("lib_", 0) == 0 || name.rfind("seed_", 0) == 0)
            {
                EXPECT_TRUE(answer.accepted) << "the library's own file is refused";
            }
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "every target has a seed corpus";
}

std::vector<std::string> TargetNames()
{
    std::vector<std::string> names;
    for (const Vyx::Fuzz::Target& t : Vyx::Fuzz::Targets())
        names.push_back(t.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
} // namespace
