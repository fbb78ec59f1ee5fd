#pragma once

#include <gtest/gtest.h>

#include <string>

#include "library/GFXToolkit.h"
#include "platform/devices/system/Sys.h"
#include "symbolization/engine/StylizationEngine.h"

namespace Vyx::Graphics
{
// A test with the library started (the engine in the style-engine slot).
class LibraryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(GFXToolkit::Initialize()); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }
    StylizationEngine& Engine()
    {
        StylizationEngine* e = StylizationEngine::FromSystem();
        EXPECT_NE(e, nullptr);
        return *e;
    }
};

// A dash of 4 mm every 6 mm, 0.5 mm wide, in device units.
inline const char kDashXML[] = R"(<SymbolDefinition name="Dash" units="device">
  <LineStyle repeat="6" startOffset="0" endOffset="0">
    <Polyline points="0 0 4 0" weight="0.5" color="ffff0000" startCap="round" endCap="round" join="round"/>
  </LineStyle>
</SymbolDefinition>)";
} // namespace Vyx::Graphics
