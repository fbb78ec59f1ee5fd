#include "tests/support/TestOutputDir.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace VyxTest
{
const char* OutputDir()
{
    static const std::string folder = []
    {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        // A program outside a build's bin folder writes under the current
        // folder instead.
        const std::filesystem::path root =
            error ? std::filesystem::current_path(error) : program.parent_path().parent_path();
        const std::filesystem::path out = root / "test-output";
        std::filesystem::create_directories(out, error);
        return out.string();
    }();
    return folder.c_str();
}
} // namespace VyxTest
