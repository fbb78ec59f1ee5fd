/*
 * Turns the callbacks of a running script into events and markers on the device. StartProcedure
 * opens an event with the fragment's name and EndFragment closes it, while RunCommand finds the
 * current command by its position and sets a marker for a few chosen command names. The callbacks
 * share no state but the device pointer, so the pairing of events rests on both ends applying the
 * same test to the fragment.
 */
#include "script/debug/PixScriptFragmentPlugIn.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"

namespace Vyx
{
namespace Utilities
{
using Graphics::ScriptFragment;
using Graphics::SScriptCommand;

namespace
{
ScriptFragment* AsScript(Devices::AFragment* fragment)
{
    return fragment ? static_cast<ScriptFragment*>(fragment->GetInterface(ScriptFragment::InterfaceID()))
                    : nullptr;
}

// Decides both whether an event is opened and whether it is closed. A name that changed between
// empty and non-empty during a run would leave the two unbalanced.
bool HasName(const ScriptFragment* script)
{
    return script->Name() && script->Name()->Length() > 0;
}

bool HasText(const Graphics::Argument& argument)
{
    return argument.Text && argument.Text->Length() > 0;
}

// The command at `position` of the list: successor links followed that many
// times, stopping at the last command.
const SScriptCommand* CommandAt(const ScriptFragment& script, int position)
{
    const Graphics::SScriptCommands& commands = script.Commands();
    int offset = commands.FirstCommandOffset();
    // A negative first offset means an empty list, which has no record to return.
    if (offset < 0)
        return nullptr;
    const SScriptCommand* command = commands.GetCommandByOffset(offset);
    // Each call walks from the head, so the cost grows with the position. With three commands,
    // position 5 follows two links and stops at the third.
    for (int i = 0; i < position && command->NextCommandOffset() >= 0; ++i)
        command = commands.GetCommandByOffset(command->NextCommandOffset());
    return command;
}
} // namespace

void PixScriptFragmentPlugIn::StartFragment(Devices::AFragment*, void*) {}

void PixScriptFragmentPlugIn::StartProcedure(Devices::AFragment* fragment, void*)
{
    ScriptFragment* script = AsScript(fragment);
    if (mDevice && script && HasName(script))
        mDevice->BeginEvent(script->Name()->Text());
}

void PixScriptFragmentPlugIn::EndFragment(Devices::AFragment* fragment, void*)
{
    ScriptFragment* script = AsScript(fragment);
    if (mDevice && script && HasName(script))
        mDevice->EndEvent();
}

// The last parameter, the skipping flag, is ignored, so a skipped command gets the same marker as
// one that runs.
void PixScriptFragmentPlugIn::RunCommand(Devices::AFragment* fragment, void*, int position, bool)
{
    ScriptFragment* script = AsScript(fragment);
    if (!mDevice || !script)
        return;
    const SScriptCommand* command = CommandAt(*script, position);
    if (!command || !command->Name())
        return;
    // Interned once, on the first call that gets this far; after that, choosing a marker takes
    // only pointer comparisons.
    static Objects::UString* const render = Objects::Intern(u"Render");
    static Objects::UString* const clear = Objects::Intern(u"Clear");
    static Objects::UString* const clearRegion = Objects::Intern(u"ClearRegion");
    static Objects::UString* const setEffect = Objects::Intern(u"SetEffect");
    static Objects::UString* const declare = Objects::Intern(u"Declare");

    Objects::UString* name = command->Name();
    if (name == render)
        mDevice->SetMarker(u"Script: Render");
    else if (name == clear)
        mDevice->SetMarker(u"Script: Clear");
    else if (name == clearRegion)
        mDevice->SetMarker(u"Script: ClearRegion");
    else if (name == setEffect || name == declare)
    {
        Objects::StringBuilder text(256);
        if (name == setEffect)
        {
            text.Append(u"Script: Set Effect ");
            // The path names the file best; a name-only command names it by the name.
            const Graphics::Argument& file = HasText(command->Arg1()) ? command->Arg1() : command->Arg0();
            // The extension is added to whichever text was chosen: path "post/blur" gives "Script:
            // Set Effect post/blur.fx". With neither path nor name, the marker is just the prefix.
            if (HasText(file))
            {
                text.Append(file.Text->Text());
                text.Append(u".fx");
            }
        }
        else
        {
            text.Append(u"Script: Declare ");
            if (HasText(command->Arg0()))
                text.Append(command->Arg0().Text->Text());
        }
        mDevice->SetMarker(text.Text());
    }
}
} // namespace Utilities
} // namespace Vyx
