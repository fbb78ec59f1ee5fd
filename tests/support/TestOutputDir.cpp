/*
 * Finds the output folder from the running program's own path and makes scratch folders per
 * process beneath it.
 */
#include "tests/support/TestOutputDir.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace VyxTest
{
const char* OutputDir()
{
    // Worked out once, on the first call; the static string outlives the callers, so the returned
    // pointer stays valid.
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

std::filesystem::path ScratchDir(const std::string& stem)
{
    const std::filesystem::path dir =
        std::filesystem::path(OutputDir()) / "scratch" / (stem + "_" + std::to_string(::getpid()));
    std::error_code error;
    // Clears what an earlier call, or an old process with the same id, left behind. Errors aren't
    // reported: the path is returned either way.
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directories(dir, error);
    return dir;
}
} // namespace VyxTest
