#pragma once

// The folder tests write their files to: test-output beside the bin folder
// that holds the running test program (<build>/bin/test_x writes to
// <build>/test-output), found at run time. No build folder's path is compiled
// into a test, so the normal and the sanitizer build compile the very same
// test objects (and the compiler cache serves the second build from the
// first). Every test source sees this header through the build (-include).
#include <filesystem>
#include <string>

namespace VyxTest
{
const char* OutputDir();

// A fresh, empty folder for one test's files: <output>/scratch/<stem>_<pid>.
// It lies inside the build, so concurrent builds never share it, and the
// process id keeps the test programs ctest runs side by side apart. Made
// empty on each call; left in place afterwards for inspection.
std::filesystem::path ScratchDir(const std::string& stem);
}

#define VYX_TEST_OUTPUT_DIR (::VyxTest::OutputDir())
