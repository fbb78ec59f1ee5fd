/*
 * Saves a simple texture as values plus a copy of its image, and loads it by writing that image to
 * a fresh file for the texture cache to read. The image is kept as a part of the scene's asset or,
 * for a host stream, in the host's storage. In a container the shared render-texture values are
 * written first; on a stream they come last, under a second class name and resource id.
 * NewResourceInstance reads past those two names, so that the shared values are next on the stream
 * when it returns.
 */
#include "serialization/textures/SimpleTextureSerializer.h"

#include <filesystem>
#include <memory>

#include "platform/data/Asset.h"
#include "platform/data/Part.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/objects/strings/KString.h"
#include "platform/storage/StorageInterfaces.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::ASimpleTexture;
namespace fs = std::filesystem;

namespace
{
// A new, empty file in "Texture/" of the extraction folder; empty when none
// can be made.
WideString FreshTextureFile()
{
    Devices::IFileHandler* files = Devices::Sys::FileHandler();
    if (!files)
        return {};
    // The unique pointers own both strings, so they are freed on the early returns too.
    std::unique_ptr<Objects::KString> root(files->ExtractionFolder());
    std::unique_ptr<Objects::KString> fresh(files->FreshFileName());
    if (!root || !fresh)
        return {};
    // The subfolder is appended without a separator, so the extraction folder's text has to end in
    // one.
    const WideString folder = WideString(root->TextData()) + u"Texture/";
    const fs::path reserved(OS::Utf16ToUtf8(fresh->TextData()));
    if (!files->PrepareFolder(folder.c_str()))
        return {};
    // Only the last component of the reserved path is kept: a fresh file "tmp/a1" moves to "a1"
    // inside the texture folder.
    const fs::path target = fs::path(OS::Utf16ToUtf8(folder)) / reserved.filename();
    std::error_code ec;
    // The reserved file is moved, not copied, so its unique name goes along and nothing stays
    // behind. The error code keeps a failed move from throwing.
    fs::rename(reserved, target, ec);
    if (ec)
    {
        // A file that could not be moved is removed, so that no empty file is left over.
        fs::remove(reserved, ec);
        return {};
    }
    return OS::Utf8ToUtf16(target.string());
}
} // namespace

ESerializerState SimpleTextureSerializer::Serialize(Objects::IBaseInterface* object,
                                                    SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    IDataDriver* driver = ctx.mDriver;
    if (!driver || !object)
        return eSerializerFailure;
    // A driver without a KSL driver is treated as the stream driver; the downcast to
    // QuilletDataDriver on the next line rests on that and is made in no other case.
    const bool onStream = !driver->KSLDriver();
    Qs::IStorageBase* storage = onStream ? static_cast<QuilletDataDriver*>(driver)->SceneGraphStorage() : nullptr;
    SharedPtr<GeneralSerializer::IAsset> scene = onStream ? nullptr : driver->SceneGraphAsset();
    if (onStream)
    {
        // On a stream the simple-texture values come first, under a class
        // name and resource id of their own; a texture written before is
        // only named.
        const WideString key = AddressKey(object);
        GeneralSerializer::WriteInterfaceID(object, nullptr, ctx);
        GeneralSerializer::SetProperty(nullptr, u"ResourceID", key.c_str(), ctx);
        // The class name and resource id are already out at this point, and for a texture met
        // before they are the whole record.
        if (driver->CacheStringResource(key))
            return eSerializerAlreadyDone;
        // Tested after the check for a repeat, so a texture that is merely named again does not
        // need the storage.
        if (!storage)
        {
            driver->SaveError("A texture's image needs the host's storage beside the stream.", u"raster");
            return eSerializerFailure;
        }
    }
    else
    {
        const ESerializerState base = RenderTextureSerializer::Serialize(object, parent, ctx);
        if (base != eSerializerSuccess)
            return base;
    }
    auto* texture = static_cast<ASimpleTexture*>(object->GetInterface(ASimpleTexture::InterfaceID()));
    if (!texture || (!onStream && !scene))
        return eSerializerFailure;
    SharedPtr<IContainer> record = ctx.mContainer;
    // Null on a stream, which sends the values out bare; NewResourceInstance reads them in the
    // order written from here to LODValue.
    IContainer* c = onStream ? nullptr : record.get();
    GeneralSerializer::SetProperty(c, u"ArraySlices", texture->ArraySlices(), ctx);
    GeneralSerializer::SetProperty(c, u"MipLevels", texture->MipLevels(), ctx);
    GeneralSerializer::SetProperty(c, u"EnvMapType", texture->EnvMapType(), ctx);
    GeneralSerializer::SetProperty(c, u"MaxAvailableLevel", texture->MaxAvailableLevel(), ctx);
    GeneralSerializer::SetProperty(c, u"Priority", texture->Priority(), ctx);

    // A texture whose levels are not all its image file's (made in memory,
    // with levels, faces or slices the file has not) is written out in the
    // device's own format, which keeps every texel.
    WideString path = texture->ImageFile() ? WideString(texture->ImageFile()->Text()) : WideString();
    // True for a file that IsTextureFile accepts; such a file is stored as it is, even when the
    // texture has several levels or is not a plain 2D one.
    const bool ownFile = !path.empty() && ASimpleTexture::IsTextureFile(OS::Utf16ToUtf8(path).c_str());
    WideString temporary;
    // An ordinary image file with one 2D level is copied unchanged. The same file is written out
    // anew if the texture was given 5 levels or is of another raster kind, and a texture without
    // any file is written out in every case.
    if (path.empty() || (!ownFile && (texture->LevelsGiven() > 1 || texture->RasterKind() != Devices::eRasterKind2D)))
    {
        Devices::IFileHandler* files = Devices::Sys::FileHandler();
        std::unique_ptr<Objects::KString> fresh(files ? files->FreshFileName() : nullptr);
        if (fresh)
        {
            // The fresh file serves only to reserve a name. It is removed and the name extended,
            // so "a1" becomes "a1.dds", which the texture then writes itself.
            std::error_code ignored;
            fs::remove(fs::path(OS::Utf16ToUtf8(fresh->TextData())), ignored);
            temporary = WideString(fresh->TextData()) + u".dds";
        }
        if (temporary.empty() || !texture->WriteToFile(temporary.c_str()))
        {
            driver->SaveError("A texture cannot be written to a file of its own.", u"raster");
            return eSerializerFailure;
        }
        path = temporary;
    }
    // Derived after the path is settled, so a texture written out anew is stored under a name made
    // from its temporary file.
    const WideString image = GeneralSerializer::UniqueName(path);
    GeneralSerializer::SetProperty(c, u"Image", image.c_str(), ctx);
    // In a container these two repeat what the render-texture step has written. On a stream they
    // are needed here, since loading reads them straight after the image name.
    GeneralSerializer::SetProperty(c, u"ResizeMethod", static_cast<int>(texture->ResizeMethod()), ctx);
    GeneralSerializer::SetProperty(c, u"LODValue", texture->LODNumber(), ctx);
    // Starts as success because an image part already in the scene is used as it stands and needs
    // no copy.
    ESerializerState copied = eSerializerSuccess;
    if (onStream)
    {
        Qs::IBinaryStreamBase* stream = nullptr;
        copied = GeneralSerializer::CreateResourceFromBinaryFile(stream, storage, image.c_str(), image.c_str(),
                                                                 path.c_str());
    }
    else if (!scene->findPart(image))
    {
        SharedPtr<GeneralSerializer::IResource> part;
        copied = GeneralSerializer::CreateResourceFromBinaryFile(part, scene, image.c_str(), image.c_str(),
                                                                 path.c_str());
    }
    // Done before the outcome of the copy is looked at, so the temporary file goes away after a
    // failed copy as well.
    if (!temporary.empty())
    {
        std::error_code ignored;
        fs::remove(fs::path(OS::Utf16ToUtf8(temporary)), ignored);
    }
    if (copied != eSerializerSuccess)
    {
        driver->SaveError("The image file of a texture cannot be read; the texture is not saved.", path);
        return eSerializerFailure;
    }
    // The shared values follow once the image is stored, and their outcome becomes the result of
    // the save.
    if (onStream)
        return RenderTextureSerializer::Serialize(object, parent, ctx);
    return eSerializerSuccess;
}

// The cache makes the texture from its image file, so the values that can be judged without the
// image are read and checked before a file is created. The rest, such as the mip count, wait until
// the image's size is known.
Objects::IBaseInterface* SimpleTextureSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                      SerializationContext& ctx)
{
    IDataDriver* driver = ctx.mDriver;
    if (!driver)
        return nullptr;
    IContainer* c = container.get();
    // A present value of the wrong type, and a value missing from a stream,
    // refuse the texture; an integer missing from a container keeps the
    // value the texture is made with.
    auto read = [&](ESerializerState s, const wchar* key)
    {
        // Unlike its counterpart for the shared values, this reports the error itself, since a
        // method that returns a pointer has no state to hand back.
        if (s == eSerializerSuccess || (!ctx.mReadStream && c && !c->property(key)))
            return true;
        GeneralSerializer::BadInput(ctx, "A texture's value cannot be read.", key);
        return false;
    };
    // These stand when a container lacks the key. A mip count of 0 means as many levels as the
    // image brings.
    int slices = 1, mips = 0, envMap = 0, maxLevel = 0, priority = 0;
    int resize = Devices::eResizeNone, lod = 0;
    WideString image;
    // The tests run left to right and stop at the first failure, which is also the order in which
    // a stream is consumed.
    if (!read(GeneralSerializer::GetProperty(c, u"ArraySlices", slices, ctx), u"ArraySlices") ||
        !read(GeneralSerializer::GetProperty(c, u"MipLevels", mips, ctx), u"MipLevels") ||
        !read(GeneralSerializer::GetProperty(c, u"EnvMapType", envMap, ctx), u"EnvMapType") ||
        !read(GeneralSerializer::GetProperty(c, u"MaxAvailableLevel", maxLevel, ctx), u"MaxAvailableLevel") ||
        !read(GeneralSerializer::GetProperty(c, u"Priority", priority, ctx), u"Priority"))
        return nullptr;
    // The image name has no fallback: missing or empty, it refuses the texture for containers and
    // streams alike.
    if (GeneralSerializer::GetProperty(c, u"Image", image, ctx) != eSerializerSuccess || image.empty())
    {
        GeneralSerializer::BadInput(ctx, "A texture names no image.", u"Image");
        return nullptr;
    }
    // Read here to move past them on a stream and to check the resize method; neither is set on
    // the texture in this method.
    if (!read(GeneralSerializer::GetProperty(c, u"ResizeMethod", resize, ctx), u"ResizeMethod") ||
        !read(GeneralSerializer::GetProperty(c, u"LODValue", lod, ctx), u"LODValue"))
        return nullptr;
    if (slices < 1 || slices > kMaxArraySlices)
    {
        GeneralSerializer::BadInput(ctx, "A texture's number of array slices is out of range.", u"ArraySlices");
        return nullptr;
    }
    if (envMap < 0)
    {
        GeneralSerializer::BadInput(ctx, "A texture's environment-map type is negative.", u"EnvMapType");
        return nullptr;
    }
    if (!Devices::ARenderTexture::IsResizeMethod(resize))
    {
        GeneralSerializer::BadInput(ctx, "A texture names a resize method there is none of.", u"ResizeMethod");
        return nullptr;
    }

    // The image: a part of the scene's asset, or a binary stream of the
    // scene's host storage.
    const bool onStream = !driver->KSLDriver();
    // At most one of the two gets set, and the copying below chooses its source by which one it
    // is.
    SharedPtr<GeneralSerializer::IResource> part;
    Qs::IBinaryReadStream* stream = nullptr;
    if (onStream)
    {
        Qs::IStorageBase* storage = static_cast<QuilletDataDriver*>(driver)->SceneGraphStorage();
        stream = storage ? storage->OpenBinaryReadStream(image.c_str()) : nullptr;
    }
    else if (SharedPtr<GeneralSerializer::IAsset> scene = driver->SceneGraphAsset())
        part = scene->findPart(image);
    if (!part && !stream)
    {
        GeneralSerializer::BadInput(ctx, "A texture names an image the scene does not hold.", u"Image");
        return nullptr;
    }
    const WideString file = FreshTextureFile();
    // Failure is the starting value, so having no file to write to ends in the same refusal as a
    // failed copy.
    ESerializerState copied = eSerializerFailure;
    if (!file.empty())
    {
        // The stream is rewound first, so the copy does not depend on where the stream stands when
        // it is opened.
        if (stream)
            copied = stream->Seek(0) ? GeneralSerializer::CreateBinaryFileFromResource(file.c_str(), stream)
                                     : eSerializerFailure;
        else
            copied = GeneralSerializer::CreateBinaryFileFromResource(file.c_str(), part->readStream().get());
    }
    if (copied != eSerializerSuccess)
    {
        GeneralSerializer::BadInput(ctx, "The image of a texture cannot be written out.", u"Image");
        return nullptr;
    }
    Devices::ADrawContext* dc = driver->DrawContext();
    Devices::AVirtualDevice* device = dc ? dc->VirtualDevice() : nullptr;
    Devices::DevCacheManager* caches = device ? &device->Caches() : Devices::Sys::Caches();
    // The fresh file's path is the cache key, so this load gets an entry of its own instead of
    // sharing one with another load of the same image.
    Objects::UString* cacheName = Objects::Intern(file);
    ASimpleTexture* texture = caches ? caches->Textures().Acquire(cacheName) : nullptr;
    // A texture refused for its values leaves neither the cache nor the file.
    auto refuse = [&](const char* message, const wchar* key) -> Objects::IBaseInterface*
    {
        // The failures below all leave through here, so the error is reported, the cache entry
        // dropped and the extracted file deleted together. The entry is removed only if a texture
        // was acquired.
        GeneralSerializer::BadInput(ctx, message, key);
        if (texture && caches)
            caches->Textures().Remove(cacheName);
        std::error_code ignored;
        fs::remove(fs::path(OS::Utf16ToUtf8(file)), ignored);
        return nullptr;
    };
    if (!texture)
        return refuse("The image of a texture cannot be read.", u"Image");
    // Must come before the checks below, which need the real number of levels.
    if (mips == 0)
        mips = texture->MipLevels();
    // Depth counts for volume textures alone; others pass 1. With a full chain of 9 levels, a
    // stored count of 9 passes and 10 is refused.
    const int chain = ASimpleTexture::FullChain(texture->Width(), texture->Height(),
                                                texture->IsVolume() ? texture->Depth() : 1);
    if (mips < 1 || mips > chain)
        return refuse("A texture has more mip levels than its size allows.", u"MipLevels");
    // Levels count from 0, so a texture with 5 of them accepts 0 to 4.
    if (maxLevel < 0 || maxLevel >= mips)
        return refuse("A texture's highest available level is not one of its levels.", u"MaxAvailableLevel");
    // Environment maps are cube maps.
    if (envMap != 0 && !texture->IsCube())
        return refuse("A texture is stored as an environment map but its image is not a cube map.",
                      u"EnvMapType");
    // The number of levels is set before FinishMipLevels is asked to complete them.
    if (!texture->MipLevels(mips))
        return refuse("There is no room for a texture's mip levels.", u"MipLevels");
    texture->ArraySlices(slices);
    texture->EnvMapType(envMap);
    texture->MaxAvailableLevel(maxLevel);
    texture->Priority(priority);
    // A single level is the image itself and needs no finishing.
    if (mips >= 2 && !texture->FinishMipLevels())
        return refuse("A texture's mip levels cannot be made from its image.", u"MipLevels");
    if (ctx.mReadStream)
    {
        // The device-texture values follow under a class name and resource
        // id of their own.
        WideString className, resource;
        // Neither text is used; reading them brings the stream to the shared values that Serialize
        // wrote last.
        if (GeneralSerializer::ReadInterfaceID(nullptr, className, ctx) != eSerializerSuccess ||
            GeneralSerializer::GetProperty(nullptr, u"ResourceID", resource, ctx) != eSerializerSuccess)
            return refuse("A texture's stream ends before its device values.", u"interface_id");
    }
    return texture;
}

} // namespace Serialization
} // namespace Vyx
