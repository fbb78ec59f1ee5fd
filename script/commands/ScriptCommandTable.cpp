/*
 * Translates between script command identifiers, command names and argument names in both
 * directions. A constant text table, whose row index is the command identifier, is turned on first
 * use into a second table of interned strings and a map from name to identifier. The public
 * lookups check their arguments first and then read that second table, which is never changed once
 * built. They compare string pointers, not characters, so a caller must pass strings that were
 * themselves interned.
 */
#include "script/commands/ScriptCommandTable.h"

#include <unordered_map>

#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

namespace
{
struct CommandText
{
    const wchar* name;
    const wchar* arguments[ScriptCommandTable::kMaxArguments];
};

// The row index is the identifier, so the rows must keep the order of EScriptCommand: row 4 is
// AcquireBuffer because eCommandAcquireBuffer is 4. A row added in only one of the two places
// shifts the meaning of the rows after it. Argument slots that a row does not list are null.
const CommandText kCommands[ScriptCommandTable::kCommandCount] = {
    {u"Nop", {}},
    {u"UnabortableCommand_Begin___", {}},
    {u"BeginFrame", {}},
    {u"EndFrame", {}},
    {u"AcquireBuffer", {u"name", u"relSize", u"size", u"value", u"accessFlag"}},
    {u"AcquireTarget", {u"name", u"format", u"size", u"relSize", u"msaa", u"paging"}},
    {u"AssignTarget", {u"destName", u"srcName", u"format", u"size", u"relSize", u"msaa"}},
    {u"ReleaseGlobalTargets", {u"value"}},
    {u"ReleaseLocalTarget", {u"value"}},
    {u"ReleaseAll", {}},
    {u"RestoreOverrideEffect", {}},
    {u"If", {u"value"}},
    {u"IfNot", {u"value"}},
    {u"Else", {}},
    {u"EndIf", {}},
    {u"SetState", {u"name", u"value"}},
    {u"SetStateCommand", {u"commandName", u"name", u"parameter", u"value", u"index"}},
    {u"Declare", {u"name", u"type", u"value"}},
    {u"SetTarget", {u"index", u"value", u"stereoMode"}},
    {u"SetDepthStencil", {u"value", u"useDefault"}},
    {u"SetUnorderedAccessView", {u"index", u"value"}},
    {u"SetCamera", {u"value", u"index"}},
    {u"SetViewport", {u"value"}},
    {u"SetScissorRect", {u"value", u"type"}},
    {u"SetDrawMethod", {}}, // one argument, without an attribute name
    {u"SetEffect", {u"name", u"path", u"technique", u"macrolist"}},
    {u"SetFragmentEffect", {u"name", u"path", u"macrolist"}},
    {u"SetEffectParameter", {u"effect", u"name", u"value", u"type"}},
    {u"SetParameter", {u"name", u"value"}},
    {u"SetTexture", {u"effect", u"name", u"value", u"texture", u"type"}},
    {u"SetRenderer", {u"name", u"config"}},
    {u"SetRenderParameter", {u"renderer", u"name", u"value"}},
    {u"GetRenderParameter", {u"renderer", u"name", u"value"}},
    {u"Call", {u"name", u"arg0", u"arg1", u"arg2"}},
    {u"EvaluateParameter", {u"parameter", u"forceEval"}},
    {u"AddClippingPlane", {u"value"}},
    {u"RestoreClippingPlane", {}},
    {u"EnableSRGBWrite", {u"value"}},
    {u"UnabortableCommand_End___", {}},
    {u"AbortableCommand_Begin___", {}},
    {u"Clear", {u"color", u"depth", u"stencil", u"clearFlag"}},
    {u"ClearRegion", {u"color", u"depth", u"stencil", u"clearRegion", u"clearFlag"}},
    {u"CopyDepthStencil", {u"destName", u"srcName"}},
    {u"CopyTarget", {u"name", u"destName", u"srcMin", u"destMin", u"size"}},
    {u"Render", {u"name", u"useDefault", u"isTransparentPass"}},
    {u"GetCapability", {u"capabilityName", u"variableName"}},
    {u"ClearUnorderedAccessView", {u"name", u"value"}},
    {u"AbortableCommand_End___", {}},
};

// The interned counterpart of kCommands, with the same indices. The map is keyed by pointer, so it
// finds a name by identity.
struct InternedTable
{
    UString* names[ScriptCommandTable::kCommandCount];
    UString* arguments[ScriptCommandTable::kCommandCount][ScriptCommandTable::kMaxArguments];
    std::unordered_map<const UString*, int> ids;

    InternedTable()
    {
        for (int id = 0; id < ScriptCommandTable::kCommandCount; ++id)
        {
            names[id] = Objects::Intern(kCommands[id].name);
            // The bracket entries go into the map as well, so their names also resolve to
            // identifiers, such as 1 for the first one.
            ids.emplace(names[id], id);
            for (int a = 0; a < ScriptCommandTable::kMaxArguments; ++a)
                arguments[id][a] =
                    kCommands[id].arguments[a] ? Objects::Intern(kCommands[id].arguments[a]) : nullptr;
        }
    }
};

const InternedTable& Table()
{
    // A function-local static is built by the first caller while concurrent callers wait, so no
    // reader sees a half-filled table.
    static const InternedTable table;
    return table;
}
} // namespace

void ScriptCommandTable::InternNames()
{
    Table();
}

UString* ScriptCommandTable::Name(int id)
{
    if (id < 0 || id >= kCommandCount)
        return nullptr;
    return Table().names[id];
}

int ScriptCommandTable::IdOf(const UString* name)
{
    // Returns before Table(), so a null name does not cause the table to be built.
    if (!name)
        return -1;
    const InternedTable& table = Table();
    auto found = table.ids.find(name);
    return found == table.ids.end() ? -1 : found->second;
}

UString* ScriptCommandTable::ArgumentName(int id, int position)
{
    if (id < 0 || id >= kCommandCount || position < 0 || position >= kMaxArguments)
        return nullptr;
    return Table().arguments[id][position];
}

int ScriptCommandTable::ArgumentPosition(int id, const UString* argumentName)
{
    if (id < 0 || id >= kCommandCount || !argumentName)
        return -1;
    // The same argument name can sit at different positions: "size" is 2 for AcquireTarget but 3
    // for AssignTarget. Unused slots hold null and cannot match, because a null argumentName was
    // turned away above.
    const InternedTable& table = Table();
    for (int a = 0; a < kMaxArguments; ++a)
        if (table.arguments[id][a] == argumentName)
            return a;
    return -1;
}
} // namespace Graphics
} // namespace Vyx
