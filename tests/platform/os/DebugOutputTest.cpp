/*
 * Checks that wide and narrow debug text reaches the installed sink, and no longer does once the
 * previous sink is back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/os/DebugOutput.h"

namespace
{
void Capture(const Vyx::wchar* text, void* out)
{
    static_cast<std::u16string*>(out)->append(text);
}
} // namespace

TEST(DebugOutput, GoesToTheInstalledSink)
{
    std::u16string captured;
    Vyx::OS::DebugSink previous = Vyx::OS::SetDebugSink(&Capture, &captured);
    OutputDebugStringW(u"cell 1\n");
    // The bytes C3 A4 are UTF-8 for U+00E4, which the sink receives as one unit.
    OutputDebugStringA("cell \xc3\xa4\n");
    // A null text adds nothing to the capture.
    OutputDebugStringW(nullptr);
    Vyx::OS::SetDebugSink(previous, nullptr);
    EXPECT_EQ(captured, u"cell 1\ncell \u00e4\n");
    OutputDebugStringW(u"not captured\n");
    EXPECT_EQ(captured, u"cell 1\ncell \u00e4\n");
}
