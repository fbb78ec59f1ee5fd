#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
// Where the effect files a fragment names may be read from. A fragment loaded
// from a fragment library or a scene package carries paths written by
// whoever made the package: they are read only inside the effect folders (the
// shader folder the fragment's files were extracted into, and the library's
// effect folders). Fragments made in code, by the library or a host, look
// files up as they are given.
class VYX_GRAPHICS_API FragmentEffectPaths
{
public:
    // True for a fragment that came from package input.
    static bool Confined(Devices::AFragment* fragment);
    // False for an absolute path, a path with a drive letter and a path that
    // climbs above its start: a confined fragment may not name them.
    static bool InsideFolders(const Objects::KString& path);
    // The full path of the effect file `file` (a path with its extension) for a
    // confined fragment: the file of that name in the fragment's shader folder
    // or its device folders first, then the path inside the library's effect
    // folders; null when there is none or the path may not be named.
    static Objects::UString* Find(const Devices::AFragment& fragment, const Objects::KString& file);
};
} // namespace Graphics
} // namespace Vyx
