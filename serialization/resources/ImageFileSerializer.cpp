/*
 * Stores image files with their names and, on loading, writes each into the texture folder. The
 * base class does the copying and extracting; this class adds the "Name" value and picks the
 * target name.
 */
#include "serialization/resources/ImageFileSerializer.h"

#include <filesystem>
#include <memory>

#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/os/OS.h"

namespace Vyx
{
namespace Serialization
{

Objects::UString* ImageFileSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"image_file");
    return id;
}

void ImageFileSerializer::WriteRecord(FileDesc& desc, IContainer* record, SerializationContext& ctx)
{
    GeneralSerializer::SetProperty(record, u"Name", desc.FileName().TextData(), ctx);
}

ESerializerState ImageFileSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    if (!container)
        return Refuse(&ctx, "Files are read back from scene packages only.", u"");
    // WriteFile gives record and part the same key, so the container's name finds the part.
    SharedPtr<IResource> part = FindPart(container->name(), &ctx);
    if (!part)
        return eSerializerFailure;
    WideString name;
    // A missing name is allowed and replaced below; one that is present but unreadable fails the
    // load.
    if (container->property(u"Name") &&
        GeneralSerializer::GetProperty(container.get(), u"Name", name, ctx) != eSerializerSuccess)
        return eSerializerFailure;
    const WideString folder = PreparedFolder(u"Texture/", &ctx);
    if (folder.empty())
        return eSerializerFailure;
    if (name.empty())
    {
        // A new name from the file handler, taken into the texture folder.
        Devices::IFileHandler* files = Devices::Sys::FileHandler();
        std::unique_ptr<Objects::KString> fresh(files ? files->FreshFileName() : nullptr);
        if (!fresh)
            return Refuse(&ctx, "The device library cannot make a new file name.", container->name());
        // Only the file name is kept: a reserved "/tmp/vyx/a1" becomes "a1" inside "Texture/", and
        // the reserved file outside that folder is removed.
        const std::filesystem::path reserved(OS::Utf16ToUtf8(fresh->TextData()));
        name = OS::Utf8ToUtf16(reserved.filename().string());
        std::error_code ignored;
        std::filesystem::remove(reserved, ignored);
    }
    WideString path;
    return ExtractInto(*part, folder, name, path, &ctx);
}

} // namespace Serialization
} // namespace Vyx
