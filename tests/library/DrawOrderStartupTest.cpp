/*
 * Checks through the class factory that five draw-order names are present after library start-up,
 * that repeating the draw-order start-up leaves the entry already there in place, and that a
 * single shut-down of the library takes all five names out again.
 */
#include "core/drawOrder/DrawOrderWorld.h"
#include "library/GFXToolkit.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"

#include <gtest/gtest.h>

using namespace Vyx;
using namespace Vyx::Graphics;

TEST(DrawOrderStartup, RegistersTheDrawOrderPrototypesOnceAndRemovesThemAtShutdown)
{
    const char16_t* names[] = {u"DrawOrderWorldParentAgent", u"DrawOrderWorldSetZAgent",
                               u"DrawOrderWorldTraversalState", u"DrawOrderWorldTransparencyAgent",
                               u"DrawOrderZAgent"};
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    ASSERT_TRUE(GFXToolkit::Initialize());
    for (const char16_t* name : names)
        EXPECT_TRUE(factory->Contains(Objects::Intern(name))) << OS::Utf16ToUtf8(name);
    // The entry's address is kept because a name lookup alone could not tell an untouched entry
    // from one registered afresh under the same name.
    const Objects::ClassFactoryEntry* parent = factory->Find(Objects::Intern(names[0]));
    DrawOrderWorld::Startup(); // a second start-up keeps the registered prototypes
    EXPECT_EQ(factory->Find(Objects::Intern(names[0])), parent);
    GFXToolkit::Shutdown();
    for (const char16_t* name : names)
        EXPECT_FALSE(factory->Contains(Objects::Intern(name))) << OS::Utf16ToUtf8(name);
}
