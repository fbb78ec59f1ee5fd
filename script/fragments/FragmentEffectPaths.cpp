// The effect folders of fragments loaded from packages.

#include "script/fragments/FragmentEffectPaths.h"

#include <memory>

#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"

namespace Vyx
{
namespace Graphics
{
using Objects::KString;
using Objects::UString;

namespace
{
constexpr unsigned kEffectFlags = 5;

// The folders of the shader folder that extraction writes into: the folder
// itself (files that serve every device), the device class name and the
// OpenGL device's effect folder.
const wchar* const kShaderSubfolders[] = {u"", u"VirtualDeviceGLCore/", u"VirtualDeviceGL4/"};

UString* FindFile(const KString& path, unsigned flags)
{
    Devices::IFileHandler* handler = Devices::Sys::FileHandler();
    if (!handler || path.IsEmpty())
        return nullptr;
    std::unique_ptr<KString> found(handler->Find(path, flags));
    return found ? Objects::Intern(*found) : nullptr;
}

KString FileNameOf(const KString& path)
{
    int start = 0;
    for (int i = 0; i < path.Length(); ++i)
        if (path[i] == u'/' || path[i] == u'\\')
            start = i + 1;
    return path.SubString(start, path.Length() - start);
}

bool IsLetter(wchar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
} // namespace

bool FragmentEffectPaths::Confined(Devices::AFragment* fragment)
{
    if (!fragment)
        return false;
    auto* proc =
        static_cast<Devices::AProcFragment*>(fragment->GetInterface(Devices::AProcFragment::InterfaceID()));
    return proc && proc->Creation() == Devices::AProcFragment::eLoaded;
}

bool FragmentEffectPaths::InsideFolders(const KString& path)
{
    const int n = path.Length();
    if (n == 0)
        return true;
    if (path[0] == u'/' || path[0] == u'\\' || (n >= 2 && path[1] == u':' && IsLetter(path[0])))
        return false;
    // Count the depth step by step: a ".." at depth 0 leaves the folder.
    int depth = 0;
    for (int start = 0; start <= n;)
    {
        int end = start;
        while (end < n && path[end] != u'/' && path[end] != u'\\')
            ++end;
        const KString part = path.SubString(start, end - start);
        if (part == u"..")
        {
            if (--depth < 0)
                return false;
        }
        else if (!part.IsEmpty() && !(part == u"."))
            ++depth;
        start = end + 1;
    }
    return true;
}

UString* FragmentEffectPaths::Find(const Devices::AFragment& fragment, const KString& file)
{
    if (file.IsEmpty() || !InsideFolders(file))
        return nullptr;
    // Extraction keeps the file name only, in the shader folder or a device
    // folder of it.
    if (UString* folder = fragment.EffectFolder(); folder && folder->Length() > 0)
    {
        KString base(folder);
        if (base[base.Length() - 1] != u'/' && base[base.Length() - 1] != u'\\')
            base = base + u"/";
        const KString name = FileNameOf(file);
        for (const wchar* sub : kShaderSubfolders)
            if (UString* found = FindFile(base + sub + name, kEffectFlags))
                return found;
    }
    return FindFile(file, kEffectFlags | Devices::IFileHandler::kFindInsideEffectFolders);
}
} // namespace Graphics
} // namespace Vyx
