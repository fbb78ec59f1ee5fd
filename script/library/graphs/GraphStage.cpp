/*
 * Finds fragment ports by name or index and lets a graph builder check a whole step before
 * changing anything. Acquire, Require, In, Out and Out0 each record a failure in one shared flag,
 * so a builder can make all its lookups first and test Ok once. It must call Keep on success
 * before the stage goes out of scope, because the destructor otherwise discards the acquired
 * fragments.
 */
#include "script/library/graphs/GraphStage.h"

#include <string>

#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/system/Sys.h"
#include "script/library/ScriptFragmentHelper.h"

namespace Vyx
{
namespace Utilities
{
namespace
{
// Gives warnings a printable placeholder when a name is null.
std::u16string Text(Objects::UString* name)
{
    return name ? std::u16string(name->Text()) : std::u16string(u"(no name)");
}
} // namespace

Devices::InParameter* InputOf(Devices::AFragment* fragment, Objects::UString* name)
{
    if (!fragment || !name)
        return nullptr;
    // A negative index means that no input has this name, and the result is then null.
    const int index = fragment->Inputs().IndexOfName(name);
    Devices::AParameter* p = index >= 0 ? fragment->Input(index) : nullptr;
    return p ? static_cast<Devices::InParameter*>(p->GetInterface(Devices::InParameter::InterfaceID()))
             : nullptr;
}

Devices::OutParameter* OutputOf(Devices::AFragment* fragment, Objects::UString* name)
{
    if (!fragment || !name)
        return nullptr;
    const int index = fragment->Outputs().IndexOfName(name);
    // Goes through the index overload, which repeats the range check and does the interface
    // lookup.
    return index >= 0 ? OutputOf(fragment, index) : nullptr;
}

Devices::OutParameter* OutputOf(Devices::AFragment* fragment, int index)
{
    Devices::AParameter* p =
        fragment && index >= 0 && index < fragment->OutputCount() ? fragment->Output(index) : nullptr;
    return p ? static_cast<Devices::OutParameter*>(p->GetInterface(Devices::OutParameter::InterfaceID()))
             : nullptr;
}

void DiscardFragment(Devices::AFragment* fragment)
{
    if (fragment && fragment->RefCount() == 0)
    {
        // A new fragment has a count of 0, so there is no reference to release yet. Taking one and
        // dropping it moves the count from 0 to 1 and back, and that release destroys the
        // fragment.
        fragment->AddRef();
        fragment->ReleaseRef();
    }
}

GraphStage::~GraphStage()
{
    if (mKept)
        return;
    // Fragments that something already references are skipped by DiscardFragment.
    for (Devices::AFragment* f : mAcquired)
        DiscardFragment(f);
}

Devices::AFragment* GraphStage::Acquire(Objects::UString* name)
{
    Devices::AFragment* f = ScriptFragmentHelper::AcquireFragment(name);
    if (!f)
    {
        // Nothing sets the flag back to true, so one failure fails the stage for good, even if
        // later lookups succeed.
        mOk = false;
        const std::u16string message = u"The fragment \"" + Text(name) + u"\" could not be acquired; its stage is left out.";
        Devices::Sys::Warning(message.c_str(), mBuilder);
        return nullptr;
    }
    // Only fragments acquired here are recorded; one passed to Require is never discarded by the
    // stage.
    mAcquired.push_back(f);
    return f;
}

void GraphStage::Require(Devices::AFragment* fragment, Objects::UString* name)
{
    if (fragment)
        return;
    mOk = false;
    const std::u16string message = u"The fragment \"" + Text(name) + u"\" could not be acquired; its stage is left out.";
    Devices::Sys::Warning(message.c_str(), mBuilder);
}

void GraphStage::Missing(Devices::AFragment* fragment, Objects::UString* port, const char* kind)
{
    // Set before the null test, so a null fragment still fails the stage but adds no second
    // warning.
    mOk = false;
    if (!fragment)
        return;
    // Only the first letter of kind is tested: "input" selects the input wording, anything else
    // the output wording.
    const std::u16string k = kind[0] == 'i' ? u"input" : u"output";
    const std::u16string message = u"The fragment \"" + Text(fragment->Name()) + u"\" has no " + k + u" \"" +
                                   Text(port) + u"\"; its stage is left out.";
    Devices::Sys::Warning(message.c_str(), mBuilder);
}

Devices::InParameter* GraphStage::In(Devices::AFragment* fragment, Objects::UString* port)
{
    Devices::InParameter* p = InputOf(fragment, port);
    if (!p)
        Missing(fragment, port, "input");
    return p;
}

Devices::OutParameter* GraphStage::Out(Devices::AFragment* fragment, Objects::UString* port)
{
    Devices::OutParameter* p = OutputOf(fragment, port);
    if (!p)
        Missing(fragment, port, "output");
    return p;
}

Devices::OutParameter* GraphStage::Out0(Devices::AFragment* fragment)
{
    Devices::OutParameter* p = OutputOf(fragment, 0);
    if (!p)
    {
        // The text "0" serves only the warning; the lookup itself goes by index.
        static Objects::UString* const first = Objects::Intern(u"0");
        Missing(fragment, first, "output");
    }
    return p;
}
} // namespace Utilities
} // namespace Vyx
