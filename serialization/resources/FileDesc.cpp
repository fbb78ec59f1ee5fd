/*
 * Builds file descriptors and answers interface queries by comparing interned ids; a type hands an
 * id it does not know to its base.
 */
#include "serialization/resources/FileDesc.h"

#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Serialization
{

FileDesc::FileDesc(const wchar* id, const wchar* path) : mFileID(id), mFilePath(path) {}

FileDesc::FileDesc(const wchar* id, const wchar* name, const wchar* path)
    : mFileID(id), mFileName(name), mFilePath(path)
{
}

Objects::UString* FileDesc::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Serialization.FileDesc");
    return id;
}

void* FileDesc::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : IBaseInterface::GetInterface(id);
}

Objects::UString* EffectBlobFileDesc::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Serialization.EffectBlobFileDesc");
    return id;
}

void* EffectBlobFileDesc::GetInterface(Objects::UString* id)
{
    // Passing on to FileDesc lets an effect blob descriptor answer the plain FileDesc id as well,
    // which is what FileResourceSerializer::Descriptor asks for.
    return id == InterfaceID() ? this : FileDesc::GetInterface(id);
}

} // namespace Serialization
} // namespace Vyx
