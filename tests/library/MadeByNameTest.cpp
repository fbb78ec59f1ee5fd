// Every class the library registers may be made by name from outside input (a
// graph node, a renderer or agent name, a stored fragment): what the factory
// makes must be the caller's own object, never the prototype or another
// shared instance, so that destroying it harms nothing. The stylization
// engine, one per process and held by the system, is the exception.

#include "library/GFXToolkit.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IDelete.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vyx;

namespace
{
// Gives back an object made by name, as its maker would.
void GiveBack(Objects::IClone* made)
{
    if (auto* counted = dynamic_cast<Objects::ARefCounted*>(made))
    {
        counted->AddRef();
        counted->ReleaseRef();
    }
    else if (auto* deletable = dynamic_cast<Objects::IDelete*>(made))
        deletable->Delete();
    else
        delete made;
}
} // namespace

TEST(MadeByName, EveryRegisteredClassGivesNewObjectsThatItsMakerMayDestroy)
{
    ASSERT_TRUE(Graphics::GFXToolkit::Initialize());
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    const auto names = factory->Names();
    ASSERT_GT(names.size(), 50u);
    int made = 0;
    for (Objects::UString* name : names)
    {
        const std::string text = OS::Utf16ToUtf8(name->Text());
        const Objects::ClassFactoryEntry* entry = factory->Find(name);
        ASSERT_NE(entry, nullptr) << text;
        Objects::IClone* first = factory->Create(name);
        if (!first)
            continue; // the class refuses to be made by name
        ++made;
        if (text == "StylizationEngine")
        {
            // The one process-wide instance: its clones are the engine itself,
            // which the system's style-engine slot holds, so giving it back
            // destroys nothing.
            EXPECT_EQ(first, entry->prototype);
            EXPECT_EQ(first->Clone(), first);
            GiveBack(first);
            EXPECT_EQ(dynamic_cast<Objects::IBaseInterface*>(first), Devices::Sys::StyleEngine());
            continue;
        }
        EXPECT_NE(first, entry->prototype) << text;
        Objects::IClone* second = first->Clone();
        EXPECT_NE(second, first) << text;
        EXPECT_NE(second, entry->prototype) << text;
        if (second == first || second == entry->prototype)
            second = nullptr; // never destroy what is not ours, even when the check fails
        if (first != entry->prototype)
            GiveBack(first);
        GiveBack(second);
    }
    EXPECT_GT(made, 50);
    EXPECT_EQ(factory->Create(Objects::Intern(u"SystemFragmentManager")), nullptr);
    EXPECT_TRUE(Graphics::GFXToolkit::Shutdown());
    EXPECT_EQ(Graphics::GFXToolkit::UseCount(), 0);
    // Start-up after it works again: nothing it holds was destroyed by a maker.
    ASSERT_TRUE(Graphics::GFXToolkit::Initialize());
    EXPECT_NE(factory->Find(Objects::Intern(u"SystemFragmentManager")), nullptr);
    EXPECT_TRUE(Graphics::GFXToolkit::Shutdown());
}
