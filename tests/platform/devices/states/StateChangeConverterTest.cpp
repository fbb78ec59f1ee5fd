/*
 * Checks the conversion of state names, given as text, to the integers the device uses. One table
 * pairs a converter with an input and the number expected, and one loop calls each row through its
 * function pointer. The rows include names in differing letter case, flags joined by a bar, an
 * unknown name and a null text.
 */
#include <string>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/states/StateChangeConverter.h"
#include "platform/os/OS.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(StateChangeConverterTest, ScriptNamesGiveTheDeviceNumbers)
{
    struct
    {
        // All converters share this signature and return a plain int, so enum values and bit masks
        // fit in one column: "Red | Alpha" gives 9, two of the four bits in the 15 of "All".
        int (*convert)(const Vyx::wchar*);
        const char16_t* text;
        int value;
    } cases[] = {
        {&StateChangeConverter::StringToStateChangeOp, u"FillMode", 1},
        {&StateChangeConverter::StringToStateChangeOp, u"depthfunction", 27},
        {&StateChangeConverter::StringToStateChangeOp, u"ReferenceStencil", 31},
        {&StateChangeConverter::StringToStateChangeOp, u"Bogus", 0},
        {&StateChangeConverter::StringToFillMode, u"Solid", eFillSolid},
        {&StateChangeConverter::StringToFillMode, u"WIREFRAME", eFillWireframe},
        {&StateChangeConverter::StringToCullMode, u"Back", eCullBack},
        {&StateChangeConverter::StringToColorWriteEnable, u"Red | Alpha", 9},
        {&StateChangeConverter::StringToColorWriteEnable, u"All", 15},
        {&StateChangeConverter::StringToBlend, u"InvSrcAlpha", eBlendInvSrcAlpha},
        {&StateChangeConverter::StringToBlend, u"BlendFactor", eBlendFactor},
        {&StateChangeConverter::StringToBlendOperation, u"Add", eBlendOpAdd},
        {&StateChangeConverter::StringToCompare, u"LessEqual", eCompareLessEqual},
        {&StateChangeConverter::StringToCompare, u"Always", eCompareAlways},
        {&StateChangeConverter::StringToStencilOperation, u"Replace", eStencilReplace},
        {&StateChangeConverter::StringToStencilOperation, nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.convert(c.text), c.value)
            << (c.text ? Vyx::OS::Utf16ToUtf8(c.text) : std::string("(null)"));
}

} // namespace DeviceTests
