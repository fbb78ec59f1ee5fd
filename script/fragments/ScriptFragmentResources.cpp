// The files a script fragment needs beside it: the effect file of each device
// for every SetEffect path and the image of every SetTexture.

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/devices/effects/ResourceFileIterator.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/FragmentEffectPaths.h"
#include "script/fragments/ScriptFragment.h"
#include "script/fragments/ScriptFragmentResourceFile.h"
#include "script/interpreter/ScriptNames.h"

namespace Vyx
{
namespace Graphics
{
using Objects::KString;
using Objects::UString;

namespace
{
constexpr unsigned kEffectFlags = 5;
constexpr unsigned kImageFlags = 33;

// The resolved path of a file, or null.
UString* Find(const KString& path, unsigned flags)
{
    // Returns null when there is no file handler, the path is empty or nothing is found. The
    // handler's result is owned here and freed on return, so the path is interned to outlive it.
    Devices::IFileHandler* handler = Devices::Sys::FileHandler();
    if (!handler || path.IsEmpty())
        return nullptr;
    std::unique_ptr<KString> found(handler->Find(path, flags));
    return found ? Objects::Intern(*found) : nullptr;
}

bool IsEmpty(const UString* text)
{
    return !text || text->Length() == 0;
}

// Decides whether a path names one file as it stands or is a base name for the device rules. The
// comparison ignores case.
bool HasEffectExtension(const KString& path)
{
    return path.EndsWithNoCase(u".fx") || path.EndsWithNoCase(u".fxo") || path.EndsWithNoCase(u".vyxfx") ||
           path.EndsWithNoCase(u".vyxfxo");
}

// The file name and extension of a path (after its last '/' or '\').
KString FileNameOf(const KString& path)
{
    // Keeps the position after the last separator seen: for "a/b\c.dds" start becomes 2, then 4,
    // which leaves "c.dds". Without a separator the whole path is returned.
    int start = 0;
    for (int i = 0; i < path.Length(); ++i)
        if (path[i] == u'/' || path[i] == u'\\')
            start = i + 1;
    return path.SubString(start, path.Length() - start);
}

void ReportMissing()
{
    Objects::ObjModel::Error(u"The resource file is not found.", nullptr, nullptr, nullptr, 0);
}

// How one device's effect file is named: the suffix is added to the base path, and the folder is
// put in front only for the search below the effect folder.
struct DeviceRule
{
    const wchar* deviceName;
    const wchar* suffix;
    const wchar* folder;
};

const DeviceRule kDeviceRules[] = {
    {u"VirtualDeviceDx9", u".fx", u"VirtualDeviceDx9/"},
    {u"VirtualDeviceDx10", u"10.fx", u"VirtualDeviceDx10/"},
    {u"VirtualDeviceDx12", u"12.hlsl", u"VirtualDeviceDx12/"},
    {u"VirtualDeviceGLCore", u".vyxfx", u"VirtualDeviceGL4/"},
};
} // namespace

Devices::ResourceFileIterator* ScriptFragment::GetResourceFiles()
{
    // No exception leaves this method. Null can therefore mean a failed scan or a script without
    // resource files; only the failure reports an error.
    try
    {
        return ScanResourceFiles();
    }
    catch (...)
    {
        Objects::ObjModel::Error(u"Out of memory while listing the resource files of a script fragment.",
                                 nullptr, nullptr, nullptr, 0);
        return nullptr;
    }
}

// Reads the commands in list order without running them, so branches are not evaluated and
// commands on both sides of an If are scanned. Declarations and loaded effects count only for the
// commands after them.
Devices::ResourceFileIterator* ScriptFragment::ScanResourceFiles()
{
    auto records = std::make_unique<Devices::ResourceFileIterator>();
    std::vector<DeclareInfo> declared;
    static UString* const stringType = ScriptNames::StringType();
    // A fragment from a package names effect files inside its effect folders
    // only, as the interpreter reads them.
    const bool confined = FragmentEffectPaths::Confined(this);
    auto findEffect = [&](const KString& file) -> UString*
    { return confined ? FragmentEffectPaths::Find(*this, file) : Find(file, kEffectFlags); };
    // The effect variables the commands so far load: a name-only SetEffect of
    // one of them activates it again and loads no file.
    std::vector<UString*> loaded;

    for (int offset = mCommands.FirstCommandOffset(); offset >= 0;)
    {
        const SScriptCommand* c = mCommands.GetCommandByOffset(offset);
        offset = c->NextCommandOffset();
        switch (c->InternalID())
        {
        case eCommandDeclare:
            // Only string variables can hold a path. One declared without a value is kept with
            // null, so a later match still replaces the name.
            if (c->ArgCount() >= 2 && c->Arg1().Text == stringType)
                declared.push_back({c->Arg0().Text, c->ArgCount() >= 3 ? c->Arg2().Text : nullptr});
            break;
        case eCommandSetEffect:
        {
            UString* path = c->Arg1().Text;
            // With a name alone the name is the effect file (loaded into a
            // variable of that name), unless an earlier command loaded it.
            const bool nameOnly = IsEmpty(path);
            if (nameOnly)
            {
                path = c->Arg0().Text;
                // After SetEffect with variable "e" and path "blur", a SetEffect of "e" alone
                // stops here and adds no second record.
                if (IsEmpty(path) || std::find(loaded.begin(), loaded.end(), path) != loaded.end())
                    break;
                loaded.push_back(path);
            }
            else
            {
                // Without a variable name the path itself serves as the name, so a later command
                // giving just that path counts as already loaded.
                UString* variable = IsEmpty(c->Arg0().Text) ? path : c->Arg0().Text;
                if (std::find(loaded.begin(), loaded.end(), variable) == loaded.end())
                    loaded.push_back(variable);
            }
            // A path that starts with '@' is not replaced. Otherwise each declaration is compared
            // with the text as written, so the last match wins and replacements do not chain: with
            // a = "b" and b = "c", the path a becomes "b".
            if (UString* const written = path; written->Text()[0] != u'@')
                for (const DeclareInfo& d : declared)
                    if (d.name == written)
                        path = d.value;
            if (!path)
                break;
            const KString text(path);
            // Tested after the replacement above, so a path taken from a declared string is held
            // to the same limit. Only this command is dropped; the scan goes on.
            if (confined && !FragmentEffectPaths::InsideFolders(text))
            {
                Objects::ObjModel::Error(
                    u"An effect path of a fragment loaded from a package leads out of its effect folders.",
                    path->Text(), nullptr, nullptr, 0);
                break;
            }
            std::vector<UString*> files, devices;
            if (HasEffectExtension(text))
            {
                UString* found = findEffect(text);
                if (!found)
                {
                    // A name alone may name a variable loaded elsewhere.
                    if (!nameOnly)
                        ReportMissing();
                    break;
                }
                files.push_back(found);
                // Keeps both lists the same length. The null entry marks a file that is not tied
                // to a device.
                devices.push_back(nullptr);
            }
            else
            {
                // Collects one file per device where there is one. For "blur" the Dx10 rule tries
                // "blur10.fxo" and then "blur10.fx", so the name with the added "o" is preferred.
                for (const DeviceRule& rule : kDeviceRules)
                {
                    const KString candidate = text + rule.suffix;
                    UString* found = findEffect(candidate + u"o");
                    if (!found)
                        found = findEffect(candidate);
                    if (!found && ResourceFolderMode() == 1 && EffectFolder())
                    {
                        const KString rooted = KString(EffectFolder()) + rule.folder + candidate;
                        found = Find(rooted + u"o", kEffectFlags);
                        if (!found)
                            found = Find(rooted, kEffectFlags);
                    }
                    if (found)
                    {
                        files.push_back(found);
                        devices.push_back(Objects::Intern(rule.deviceName));
                    }
                }
                // The name found no file for any device, so it is taken as a variable set
                // elsewhere and passed over without an error.
                if (nameOnly && files.empty())
                    break;
            }
            // The first entry speaks for the whole list, because the two ways of filling it are
            // not mixed. The record gets a device list only when its files were found by the
            // device rules.
            const bool anyDevice = !devices.empty() && devices.front() != nullptr;
            Objects::AutoPtr<ScriptFragmentResourceFile> record =
                new ScriptFragmentResourceFile(Devices::eResourceEffect, files.data(),
                                               anyDevice ? devices.data() : nullptr, int(files.size()), path);
            if (record)
                records->Add(record.Get());
            break;
        }
        case eCommandSetTexture:
        {
            UString* image = c->Arg3().Text;
            if (IsEmpty(image))
                break;
            UString* name = nullptr;
            // The text is tried as a file path first, so an existing file takes precedence over
            // the declared strings.
            UString* file = Find(KString(image), kImageFlags);
            if (file)
                name = image;
            else if (image->Text()[0] == u'@')
                break;
            else
            {
                for (const DeclareInfo& d : declared)
                {
                    if (d.name != c->Arg1().Text)
                        continue;
                    UString* found = d.value ? Find(KString(d.value), kImageFlags) : nullptr;
                    if (!found)
                    {
                        Devices::Sys::Warning(u"Could not find specified image file.", nullptr);
                        break;
                    }
                    name = d.value;
                    file = found;
                }
            }
            if (!file)
                break;
            if (ResourceFolderMode() == 1)
            {
                // In this mode only the file name of the path found is kept and looked up again
                // below the image folder, so "textures/stone.dds" is searched there as
                // "stone.dds". The record still carries the name from the script.
                const KString rooted = KString(ImageFolder()) + FileNameOf(KString(file));
                file = Find(rooted, kImageFlags);
                if (!file)
                {
                    // No record may name a file that does not exist.
                    ReportMissing();
                    break;
                }
            }
            Objects::AutoPtr<ScriptFragmentResourceFile> record =
                new ScriptFragmentResourceFile(Devices::eResourceImage, &file, nullptr, 1, name);
            if (record)
                records->Add(record.Get());
            break;
        }
        default:
            break;
        }
    }
    if (records->Count() == 0)
        return nullptr;
    // Ownership passes to the caller here. Until then the unique_ptr frees the records if anything
    // above throws.
    return records.release();
}
} // namespace Graphics
} // namespace Vyx
